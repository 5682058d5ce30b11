/*
 * Loads one copy of the plug-in library for each side and catches the host calls of both through
 * one hook. The module handle in a call tells which side made it; Relay turns the call into a
 * start or a message for the opposite side, delivered once the event loop runs. Invite opens kim's
 * form and names the partners; lee's form comes only when kim's request is relayed. Own follows
 * each side's form and decides whether a code can still be delivered.
 */
#pragma once
// Two copies of the remote-control library, the requester's ("kim") and the invited side's
// ("lee"), joined by a small host that relays each one's codes to the other as the messengers do.
#include "PlugInFixture.h"

#include <QMessageBox>

namespace plugintest {

inline QString T(const char *text)
{
    return QString::fromUtf8(text);
}

struct Side
{
    Side(const QByteArray &id, const QByteArray &name)
        : Id(id)
        , Name(name)
    {}
    QByteArray Id, Name;
    PlugInCopy Copy{BuiltPlugIn("107", "Quarn"), QStringLiteral("Quarn")};
    Library Lib;
    QWidget *Own = nullptr; // this side's form while it lasts
};

class Quarn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScratchRoot();
        HostCalls().clear();
        ASSERT_TRUE(kim.Lib.Load(kim.Copy.LibraryPath)) << dlerror();
        ASSERT_TRUE(lee.Lib.Load(lee.Copy.LibraryPath)) << dlerror();
        // Hooked up only after both libraries are loaded, because Relay tells the sides apart by
        // Lib.Module.
        OnHostCall() = [this](const HostCall &call) {
            Relay(call);
        };
    }
    void TearDown() override
    {
        // The hook goes first, so that calls made while closing are no longer relayed to the
        // partner.
        OnHostCall() = nullptr;
        for (Side *side : {&kim, &lee})
            side->Lib.Message(nullptr, PlugIn::PIM_CLOSE);
        // The forms run code of the libraries, so they should be gone before Unload takes that
        // code away.
        Spin([] { return TopLevels("frm_Quarn").isEmpty(); });
        for (Side *side : {&kim, &lee}) {
            for (const platform::ProgramWindowRef &window : platform::FindWindows())
                if (window.ClassName == QLatin1String("THostMainForm") ||
                    window.ClassName == QLatin1String("TControlMainForm"))
                    platform::StartedProcess(window.Pid).kill();
            side->Lib.Unload();
        }
        for (QWidget *box : TopLevels("PlugInMessage"))
            delete box;
    }

    Side &Other(std::uintptr_t module) { return module == kim.Lib.Module ? lee : kim; }
    Side &Own(std::uintptr_t module) { return module == kim.Lib.Module ? kim : lee; }

    // What the two messengers do with a code: a request starts the partner's plug-in for the
    // invitation and answers "started" (10); every other code reaches the partner as message 5.
    void Relay(const HostCall &call)
    {
        if (call.Code == PlugIn::PCB_CLOSED) {
            Own(call.Module).Own = nullptr;
            return;
        }
        if (call.Code != PlugIn::PCB_LAUNCH && call.Code != PlugIn::PCB_LAUNCHCLOSED)
            return;
        Side *from = &Own(call.Module);
        Side *to = &Other(call.Module);
        // PCB_LAUNCHCLOSED reaches the partner as code 3; for PCB_LAUNCH the code is the number in
        // Str.
        const int code = call.Code == PlugIn::PCB_LAUNCHCLOSED ? 3 : int(call.Str);
        // Read at once and not in the timer, since the log may grow until then. Only lee's first
        // PCB_LAUNCHCLOSED counts: "after" if the log already has 2028, else "before".
        if (call.Code == PlugIn::PCB_LAUNCHCLOSED && host2028AtSessionEnd.isEmpty() && from == &lee)
            host2028AtSessionEnd = lee.Copy.Read(QStringLiteral("OrlinHost.log")).contains("2028") ? "after" : "before";
        const QByteArray session = call.Text;
        // Put off to the event loop, so the partner's library is not entered from inside the call
        // being relayed. The values are copied because call is only a reference.
        QTimer::singleShot(0, [this, from, to, code, session] {
            if (code == 0) {
                to->Lib.Start(&RecordingCallback, 2, session.constData(), to->Id.constData(), to->Name.constData());
                // The partner's form is found by exclusion: with two sides, it is the one that is
                // not the sender's.
                for (QWidget *form : TopLevels("frm_Quarn"))
                    if (form != from->Own)
                        to->Own = form;
                const QByteArray peer = PersonRecord(from->Id, from->Name);
                to->Lib.Message(session.constData(), PlugIn::PIM_PEERINFO,
                                reinterpret_cast<std::intptr_t>(peer.constData()));
                const QByteArray answerer = PersonRecord(to->Id, to->Name);
                from->Lib.Message(session.constData(), PlugIn::PIM_LAUNCHREPLY,
                                  reinterpret_cast<std::intptr_t>(answerer.constData()), 10);
                return;
            }
            if (!to->Own)
                return;
            const QByteArray sender = PersonRecord(from->Id, from->Name);
            to->Lib.Message(session.constData(), PlugIn::PIM_LAUNCHREPLY,
                            reinterpret_cast<std::intptr_t>(sender.constData()), code);
        });
    }

    // The requester picks its partner.
    void Invite(const QByteArrayList &partners, const QByteArray &status = "ONL")
    {
        ASSERT_NE(kim.Lib.StartAs(0, "S1", kim.Id.constData(), kim.Name.constData()), 0);
        kim.Own = TopLevels("frm_Quarn").value(0);
        QByteArray records;
        for (const QByteArray &id : partners)
            records += PersonRecord(id, id == "lee" ? QByteArray("Lee") : id, status);
        // The list only points into records, which must stay unchanged until Message returns. The
        // records lie end to end, and partners.size() tells how many there are.
        TPlugInRecordList list{partners.size(), reinterpret_cast<const std::uint8_t *>(records.constData())};
        kim.Lib.Message("S1", PlugIn::PIM_BUDDIES, reinterpret_cast<std::intptr_t>(&list));
    }
    template<class W> W *Control(Side &side, const char *name)
    {
        // Null when the side has no form as well as when the form has no such child.
        return side.Own ? side.Own->findChild<W *>(QLatin1String(name)) : nullptr;
    }
    static QString MessageText()
    {
        const QList<QWidget *> boxes = TopLevels("PlugInMessage");
        return boxes.isEmpty() ? QString() : static_cast<QMessageBox *>(boxes.last())->text();
    }

    Side kim{"kim", "Kim"};
    Side lee{"lee", "Lee"};
    QString host2028AtSessionEnd;
};

} // namespace plugintest
