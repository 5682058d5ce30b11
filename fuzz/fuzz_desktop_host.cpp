// Drives the desktop host module with arbitrary calls from arbitrary users over a scripted desktop
// and the recording input sink: requests, group changes, messages read from the bytes, parameter
// changes, send cycles and stored parameters. Nothing may crash or leak, and a user that never
// joined one of the host's groups gets no answer and touches nothing here.

#include "FuzzSupport.h"
#include "platform/InputSink.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopHost.h"
#include "tests/fakes/RecordingPortalClient.h"

#include <QCoreApplication>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

const std::array<QString, 3> Users = {QStringLiteral("v0"), QStringLiteral("v1"), QStringLiteral("stranger")};

class Reader
{
public:
    Reader(const uint8_t *data, size_t size)
        : data_(data)
        , size_(size)
    {}
    bool AtEnd() const { return at_ >= size_; }
    // Gives 0 past the end, so a step that lacks bytes runs with zeros instead of being dropped.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray Bytes()
    {
        const size_t n = std::min<size_t>(Byte(), size_ - std::min(at_, size_));
        QByteArray bytes(reinterpret_cast<const char *>(data_ + at_), qsizetype(n));
        at_ += n;
        return bytes;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// Builds a call from the bytes, or gives null when an even form byte is followed by bytes that do
// not read as a function call. Odd forms take one byte more than even ones, for the field. Form
// 75, three bytes and field byte 14 give "key" (37 % 12 = 1) with the integer field "p" (14 % 12 =
// 2) set to 3 * -7 = -21.
std::unique_ptr<TRmtFunctionInfo> Message(Reader &in)
{
    const uint8_t form = in.Byte();
    const QByteArray bytes = in.Bytes();
    if (form % 2 == 0) {
        try {
            std::unique_ptr<TRmtValue> value = TRmtValue::FromCode(bytes);
            // Only a value of this kind may be cast down. The caller owns the copy, and value
            // frees the original.
            if (value && value->GetType() == TRmtValueKind::FunctionCall)
                return std::unique_ptr<TRmtFunctionInfo>(static_cast<TRmtFunctionInfo *>(value->copyOf().release()));
        } catch (const std::exception &) {
        }
        return nullptr;
    }
    static const char *names[] = {"desk", "key", "mouse", "chgdesk", "gethostparams", "dialog", "cbrd", "gcbrd",
                                  "keyraw", "lockinputs", "ChangeHangul", "refreshdesk"};
    static const char *fields[] = {"d", "u", "p", "s", "x", "w", "color", "frame", "M", "m", "locked", "lw"};
    auto call = std::make_unique<TRmtFunctionInfo>(QString::fromLatin1(names[(form >> 1) % 12]));
    const QString field = QString::fromLatin1(fields[in.Byte() % 12]);
    switch (form >> 6) {
    case 0:
        call->SetString(field, bytes);
        break;
    case 1:
        call->SetInteger(field, int(bytes.size()) * (form % 3 == 0 ? -7 : 13));
        break;
    case 2:
        call->SetBoolean(field, !bytes.isEmpty());
        break;
    default:
        call->SetText(field, QString::fromLatin1(bytes));
    }
    return call;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_desktop_host";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QImage screen(40, 20, QImage::Format_RGB32);
    screen.fill(Qt::gray);
    auto source = std::make_shared<platform::ScriptedFrameSource>(screen);
    auto sink = std::make_shared<platform::RecordingInputSink>();
    bool strangerTouched = false;
    QByteArray clipboard;
    TRmtPDesktopHostServices services;
    // Every capture the host creates shares the one source and the one sink.
    services.CreateCapture = [&] { return std::make_unique<TRmtScreenCapture>(source, sink); };
    std::int64_t now = 1;
    services.Now = [&] { return now; };
    // Time moves only here. Waits cost no real time, and the same input gives the same run.
    services.Sleep = [&](int ms) { now += ms; };
    services.Clipboard.Read = [&] { return clipboard; };
    services.Clipboard.Write = [&](const QByteArray &set) { clipboard = set; };
    // The answer comes back before AskAccess returns. It refuses v1, whom OnQueryAccess lets
    // through, while the stranger is refused there, so the two refusals are met by different
    // users.
    services.AskAccess = [](const QString &user, TRmtPDesktopHostServices::AccessAnswer answer) {
        answer(user != Users[1]);
    };
    QString from;
    // Once set, the flag stays set. It goes by the user of the current step, whatever kind of step
    // that is.
    const auto touched = [&] { strangerTouched |= from == Users[2]; };
    services.ShowNotice = [&](const QString &text) {
        touched();
        FUZZ_CHECK(text.size() <= TRmtPDesktopHost::DialogTextLimit);
    };
    services.PostToMainWindow = [&](quint32, qintptr) { touched(); };
    RecordingPortalClient client(QStringLiteral("host"));
    // Declared after everything the service lambdas capture by reference, so those variables
    // outlive it.
    TRmtPDesktopHost host(services);
    host.SetClient(&client);
    host.OnQueryAccess = [](TRmtPModule *, const QString &user, bool &allow) { allow = user != Users[2]; };

    Reader in(data, size);
    while (!in.AtEnd()) {
        const uint8_t op = in.Byte();
        // Has to be set before the call below, since the services read it while the host runs.
        from = Users[in.Byte() % Users.size()];
        const QString group = op & 0x10 ? QStringLiteral("desk") : QStringLiteral("idesk");
        // The stranger is never put in a group: it only sends.
        const QString member = from == Users[2] ? Users[0] : from;
        try {
            switch (op % 10) {
            case 0:
                host.HandleUserJoinedMyGroup(nullptr, group, member);
                break;
            case 1:
                host.HandleUserLeftMyGroup(nullptr, group, member);
                break;
            case 2:
            case 3:
                if (auto call = Message(in))
                    host.HandleDataReceived(nullptr, from, call.get());
                break;
            case 4:
                // Done may come without a start, and a start may be repeated.
                op & 0x20 ? host.HandleReceiveDone(nullptr) : host.HandleReceiveStart(nullptr);
                break;
            case 5:
                // Preparing depends on the check but executing does not, so the host also meets
                // SendExecute with nothing prepared.
                if (host.SendCheck(nullptr))
                    host.SendPrepare(nullptr);
                host.SendExecute(nullptr);
                break;
            case 6:
                // Operation 36 has bit 0x20 and starts the host; operation 6 lacks it and clears
                // the users.
                op & 0x20 ? host.HandleStart(nullptr, nullptr) : host.ClearActiveUsers();
                break;
            case 7:
                host.GConfirmAllLogins = op & 0x20;
                // The remainders keep the values at 0 to 20 here and 0 to 12 for the colour limit
                // before the casts. The restart comes last, when all settings are in place.
                host.SetGFrameRate(TrdFrameRate(in.Byte() % 21));
                host.SetGColorLowLimit(TrdLowColorLimit(in.Byte() % 13));
                host.CaptureRestart();
                break;
            case 8: {
                TRmtValue params;
                TRmtRecord *record = params.NewRecord();
                // Unlike in case 7 the bytes are not reduced, so stored numbers up to 255 reach
                // HandleParams.
                record->SetInteger(QStringLiteral("FrameRate"), in.Byte());
                record->SetInteger(QStringLiteral("ColorLimit"), in.Byte());
                record->SetBoolean(QStringLiteral("NoViewDesktop"), op & 0x20);
                // Set before HandleParams, so that the call runs under the new setting.
                host.GwStoreParams = op & 0x40;
                host.HandleParams(nullptr, &params);
                break;
            }
            default:
                // View and control are switched independently: operation 89 has bit 0x40 but not
                // 0x20, so control is allowed without view.
                host.SetGAllowView(op & 0x20);
                host.SetGAllowControl(op & 0x40);
                break;
            }
        } catch (const std::exception &) {
        }
        // Stands outside the try block, so a step that threw is checked as well.
        FUZZ_CHECK(!strangerTouched);
    }
    // The messages can ask for host parameters with "gethostparams", and the stranger may send
    // that too; no such reply may be on record for it.
    for (const QString &code : client.SentTo(Users[2]))
        FUZZ_CHECK(!code.startsWith(QStringLiteral("FC=hostparams")));
    return 0;
}
