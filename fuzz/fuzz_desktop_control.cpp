// Drives the viewer's desktop control module with arbitrary calls from arbitrary users: group
// changes, messages read from the bytes, requests, input, clipboard, batches and link changes,
// with links that record what reaches them. Nothing may crash or leak, a window opens or gets
// screen data only for a host the viewer asked, and the viewer never adds anyone to a group.

#include "FuzzSupport.h"
#include "remote/Modules/rmtpDesktopControl.h"
#include "tests/fakes/RecordingPortalClient.h"

#include <QCoreApplication>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>

namespace {

// Turns the input into steps: each takes an operation byte and a user byte, then whatever more the
// operation needs, and calls the module directly. Asked is the test's own model of the opened
// hosts. The steps keep it up to date, and the links look their host up in it when the module
// opens them or hands them screen data. A refusal thrown by the module ends only that step. When
// the bytes run out, links still held are released and the client's record is searched.
const std::array<QString, 4> Users = {QStringLiteral("h0"), QStringLiteral("H1"), QStringLiteral("h2"),
                                      QStringLiteral("h3")};

// Which hosts the viewer asked, as the module should see it.
std::set<QString> Asked;

// Takes the place of a viewer window. The module calls it with no word of who was asked, so it
// looks up its own user name in Asked, which is at file scope for that reason.
class CheckingLink : public TRmtAbsPDesktopControlUI
{
public:
    void Call_LogOut(QObject *) override {}
    void Call_Error(QObject *) override {}
    // Asked holds lower-case names, so the host H1 is looked up as "h1" whichever case the link's
    // name has.
    void Call_Open(QObject *) override { FUZZ_CHECK(Asked.count(UserName().toLower()) == 1); }
    void Call_Close(QObject *) override {}
    void Call_Data(QObject *, const QByteArray &screen, const QByteArray &cursor) override
    {
        FUZZ_CHECK(Asked.count(UserName().toLower()) == 1);
        // Either part may be empty, but a call that carries neither fails.
        FUZZ_CHECK(!screen.isEmpty() || !cursor.isEmpty());
    }
    void Call_Command(int) override {}
};

class Reader
{
public:
    Reader(const uint8_t *data, size_t size)
        : data_(data)
        , size_(size)
    {}
    bool AtEnd() const { return at_ >= size_; }
    // Past the end this gives 0, so a step cut short still runs: a lone last byte 4 opens h0.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The length comes first in a single byte, so a field has at most 255 bytes. The result is a
    // copy of the input.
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

// A message: either the bytes read as a call's code, or a known name with one field of the bytes.
std::unique_ptr<TRmtFunctionInfo> Message(Reader &in)
{
    // One byte makes all the choices. With form 75 and five bytes: odd, so a known name; 37 % 4 =
    // 1 gives "cbrd", 9 % 7 = 2 gives "cur", 75 >> 6 = 1 makes it an integer, and as 75 divides by
    // 3 the value is -5.
    const uint8_t form = in.Byte();
    const QByteArray bytes = in.Bytes();
    if (form % 2 == 0) {
        try {
            std::unique_ptr<TRmtValue> value = TRmtValue::FromCode(bytes);
            // The kind check is what makes the downcast valid. The copy's ownership passes to the
            // returned pointer, while value frees the original.
            if (value && value->GetType() == TRmtValueKind::FunctionCall)
                return std::unique_ptr<TRmtFunctionInfo>(static_cast<TRmtFunctionInfo *>(value->copyOf().release()));
        } catch (const std::exception &) {
        }
        // Null tells the caller to skip the step; the bytes are used up all the same.
        return nullptr;
    }
    static const char *names[] = {"desk", "cbrd", "hostparams", "gcbrd"};
    static const char *fields[] = {"init", "next", "cur", "s", "color", "EncoderClassName", "monitors"};
    auto call = std::make_unique<TRmtFunctionInfo>(QString::fromLatin1(names[(form >> 1) % 4]));
    const QString field = QString::fromLatin1(fields[(form >> 3) % 7]);
    switch (form >> 6) {
    case 0:
        call->SetString(field, bytes);
        break;
    case 1:
        call->SetInteger(field, bytes.size() * (form % 3 == 0 ? -1 : 1));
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
    static char name[] = "fuzz_desktop_control";
    static char *argv[] = {name, nullptr};
    // Built on the first input and kept for the whole process. Qt keeps referring to argc and
    // argv, so they are static too.
    static QCoreApplication app(argc, argv);

    // The set outlives a run, so hosts left from the previous input would hide a wrong open in
    // this one.
    Asked.clear();
    QByteArray clipboard;
    RecordingPortalClient client;
    // Declared after the client and the clipboard it is given, and before the links, so it is
    // destroyed between them.
    TRmtPDesktopControl module;
    module.SetClient(&client);
    module.Clipboard.Read = [&clipboard] {
        return clipboard;
    };
    module.Clipboard.Write = [&clipboard](const QByteArray &set) {
        clipboard = set;
    };
    // Access is refused to h3 and granted to the other three, so both answers occur.
    module.OnQueryAccess = [](TRmtPModule *, const QString &user, bool &allow) {
        allow = user != Users[3];
    };
    std::array<CheckingLink, 5> links;
    std::vector<TRmtAbsPDesktopControlUI *> held;

    Reader in(data, size);
    while (!in.AtEnd()) {
        const uint8_t op = in.Byte();
        const QString &user = Users[in.Byte() % Users.size()];
        // 3 and 16 share no factor, so every operation meets every group: 0, 16 and 32 all join,
        // to "idesk", "desk" and "file".
        const QString group = QStringList{"idesk", "desk", "file"}.at(op % 3);
        try {
            switch (op % 16) {
            case 0:
                module.HandleJoinedUsersGroup(nullptr, group, user);
                break;
            case 1:
                module.HandleLeftUsersGroup(nullptr, group, user);
                break;
            case 2:
            case 3:
                if (auto call = Message(in))
                    module.HandleDataReceived(nullptr, user, call.get());
                break;
            case 4:
                // The host counts as asked only once Open has returned; if Open throws, it is not
                // entered.
                module.Open(user);
                Asked.insert(user.toLower());
                break;
            case 5:
                // The host still counts as asked while Close runs, and no longer afterwards.
                module.Close(user);
                Asked.erase(user.toLower());
                break;
            case 6:
                module.Get_Clipboard(user);
                break;
            case 7:
                clipboard = in.Bytes();
                module.Send_Clipboard(user);
                break;
            case 8: {
                const uint8_t key = in.Byte();
                // The mask and shift leave just Qt's Shift, Control and Alt bits, 0x02000000 to
                // 0x08000000.
                const auto shift = Qt::KeyboardModifiers(int(in.Byte() & 0x0E) << 24);
                const QString text = QString::fromLatin1(in.Bytes());
                if (op & 0x10)
                    module.Send_KeyDown(user, op & 0x20, key, shift, key << 16, nullptr, text);
                else
                    module.Send_KeyUp(user, op & 0x20, key, shift, key << 16, nullptr, text);
                break;
            }
            case 9: {
                // Five links for four users, so two links can carry the same name.
                CheckingLink &link = links[in.Byte() % links.size()];
                if (link.Module() && op & 0x10)
                    link.UnlinkAndClose();
                else if (!link.Module() || op & 0x20)
                    link.SetUserName(user);
                // Runs after either branch, so a link just closed can be attached again in the
                // same step.
                link.SetModule(op & 0x40 ? nullptr : &module);
                break;
            }
            case 10:
                // Each successful hold adds one entry, and each entry is released once, here in
                // case 11 or after the loop.
                if (TRmtAbsPDesktopControlUI *ui = module.HoldUI(user))
                    held.push_back(ui);
                break;
            case 11:
                if (!held.empty()) {
                    module.ReleaseUI(held.back());
                    held.pop_back();
                }
                break;
            case 12:
                module.ClearActiveUsers();
                Asked.clear();
                break;
            case 13:
                // Asked stays as it is: hosts opened before a log-out or an error still count as
                // asked.
                op & 0x10 ? module.HandleLogOut(nullptr) : module.HandleError(nullptr, nullptr);
                break;
            case 14:
                // The three calls come in any order, so a batch may end without having begun. Bit
                // 0x40 decides between a user and an empty name.
                if (op & 0x10)
                    module.ChgDesktop_Begin();
                else if (op & 0x20)
                    module.ChgDesktop_ColorLimit(in.Byte(), op & 0x40 ? user : QString());
                else
                    module.ChgDesktop_End(op & 0x40 ? user : QString());
                break;
            default:
                // op >> 6 is 0 to 3, which gives the button values 1, 2, 4 or 8.
                module.Send_MouseDown(user, in.Byte(), in.Byte(), {}, Qt::MouseButton(1 << (op >> 6)));
                module.HostParams(user);
            }
        } catch (const ERmtError &) {
            // The module's own refusals (a batch without a user, a link without a name).
        }
    }
    // Must come before the function ends, because the links and then the module are destroyed
    // there.
    while (!held.empty()) {
        module.ReleaseUI(held.back());
        held.pop_back();
    }
    // The viewer never puts a user into one of its groups.
    for (const QString &line : client.Sent())
        FUZZ_CHECK(!line.startsWith(QStringLiteral("add ")));
    return 0;
}
