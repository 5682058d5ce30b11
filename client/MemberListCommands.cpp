/*
 * Exports the signed-in user's kind 1 groups and buddies to a file and imports such a file again.
 * Both menu handlers get a path from ChooseFile and stop on an empty one, then hand it to
 * SaveMemberList or LoadMemberList, which can also be called directly. Saving gathers both lists
 * into one Contents value before anything is written. Importing compares the file with the lists
 * held by UserInfo and sends a request for what is missing, without editing those lists itself.
 */
#include "client/MemberListCommands.h"

#include "client/MainWindow.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/MemberListFile.h"
#include "core/UserInfo.h"
#include "core/uMyDialogs.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QHash>
#include <memory>

namespace {

QString T(const char *text)
{
    return QString::fromUtf8(text);
}

// Unreadable and None yield an empty text because LoadMemberList deals with both before calling
// this. With no default case, a compiler can warn when a new refusal is left out.
QString RefusalText(MemberListFile::Refusal refusal)
{
    using R = MemberListFile::Refusal;
    switch (refusal) {
    case R::NotAList:
        return T("멤버 목록 파일 정보가 올바르지 않습니다.");
    case R::NoMessenger:
        return T("멤버 목록 파일 정보가 올바르지 않습니다. (No Exist Node - Messenger)");
    case R::WrongName:
        return T("해당 메신저의 멤버 목록 파일이 아닙니다. (Name)");
    case R::WrongCode:
        return T("해당 메신저의 멤버 목록 파일이 아닙니다. (Code)");
    case R::NoGroup:
        return T("멤버 목록 파일 정보가 올바르지 않습니다. (No Exist Node - Group)");
    case R::NoBuddy:
        return T("멤버 목록 파일 정보가 올바르지 않습니다. (No Exist Node - Buddy)");
    case R::None:
    case R::Unreadable:
        break;
    }
    return {};
}

// One value serves groups and buddies alike: it filters both lists on saving and marks lookups and
// requests on importing.
constexpr int BuddyGroupKind = 1;

} // namespace

TMemberListCommands &TFrm_Main_Orlin::MemberLists()
{
    // Created on first use. The constructor makes the window its QObject parent, so the window
    // deletes it.
    if (!FMemberLists)
        FMemberLists = new TMemberListCommands(*this);
    return *FMemberLists;
}

const QString TMemberListCommands::Filter = QString::fromUtf8("Tavin군 메신저 멤버 목록 (*.nbl)|*.nbl");

TMemberListCommands::TMemberListCommands(TFrm_Main_Orlin &window)
    : QObject(&window)
    , FWindow(window)
{
    // The lambda keeps a reference to the window, which stays valid because this object is the
    // window's child.
    ChooseFile = [&window](bool save, const QString &defaultName) {
        std::unique_ptr<TMyOpenDialog> dialog(save ? new TMySaveDialog(&window) : new TMyOpenDialog(&window));
        dialog->Filter = Filter;
        dialog->FileName = defaultName;
        dialog->DefaultExt = save ? QStringLiteral(".nbl") : QStringLiteral("*.nbl");
        if (save)
            dialog->Options |= TMyOpenDialog::ofOverwritePrompt;
        // Cancelling gives an empty string, which both menu handlers take as "do nothing".
        return dialog->Execute() ? dialog->FileName : QString();
    };
}

QString TMemberListCommands::DefaultFileName()
{
    if (!UserInfo)
        return {};
    return UserInfo->UserName + QLatin1Char('(') + UserInfo->LoginID + T(")님의 멤버 목록") + QStringLiteral(".nbl");
}

void TMemberListCommands::MI_Buddy_ListSaveClick()
{
    // Calling an empty std::function would throw, so an unset ChooseFile counts as a cancelled
    // dialog.
    const QString fileName = ChooseFile ? ChooseFile(true, DefaultFileName()) : QString();
    if (fileName.isEmpty())
        return;
    // Success is announced here, while a failed write has already been reported by SaveMemberList.
    if (SaveMemberList(fileName))
        FWindow.PostShowMessage(TFrm_Main_Orlin::MainCaption, T("멤버 목록이 저장되었습니다."));
}

bool TMemberListCommands::SaveMemberList(const QString &fileName)
{
    if (fileName.isEmpty() || !UserInfo)
        return false;
    MemberListFile::Contents contents;
    // LoadMemberList passes the same tag and identification text to Read, so both places must keep
    // using the same sources.
    contents.ProductName = TFrm_Main_Orlin::MessengerTag;
    contents.Code = QString::fromLatin1(FWindow.IdentificationText());
    contents.UID = UserInfo->LoginID;
    const TGroupInfoList &groups = UserInfo->GroupList();
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupInfo &g = *groups.Item(i);
        // Groups and buddies of other kinds stay out of the file. The records hold CP949 bytes,
        // hence the conversion to QString.
        if (g.Kind() == BuddyGroupKind)
            contents.Groups.push_back({Cp949::toUnicode(g.GroupID()), Cp949::toUnicode(g.Name()),
                                       Cp949::toUnicode(g.ParentID()), BuddyGroupKind});
    }
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    for (int i = 0; i < buddies.Count(); ++i) {
        const TBuddyInfo &b = *buddies.Item(i);
        if (b.Kind() == BuddyGroupKind)
            contents.Buddies.push_back(
                {Cp949::toUnicode(b.UID()), Cp949::toUnicode(b.GroupID()), Cp949::toUnicode(b.Name()), BuddyGroupKind});
    }
    // Written whole or not at all: a failed save leaves an older file as it was.
    QString error;
    if (!platform::writeWholeFile(fileName, MemberListFile::Write(contents), &error)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.SaveMemberList > ") + fileName + QStringLiteral(": ") + error);
        FWindow.PostShowMessage(TFrm_Main_Orlin::MainCaption, T("멤버 목록 저장이 실패했습니다. ") + error);
        return false;
    }
    return true;
}

void TMemberListCommands::MI_Buddy_ListLoadClick()
{
    const QString fileName = ChooseFile ? ChooseFile(false, DefaultFileName()) : QString();
    if (!fileName.isEmpty())
        LoadMemberList(fileName);
}

void TMemberListCommands::LoadMemberList(const QString &fileName)
{
    const auto fail = [this](const QString &message) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("Load Buddy List > ") + message);
        FWindow.PostShowMessage(TFrm_Main_Orlin::MainCaption, T("멤버 목록 가져오기가 실패했습니다. ") + message);
    };
    if (!UserInfo)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Tested before readAll, so an oversized file is not pulled into memory. A file of exactly
    // MaxFileBytes is accepted.
    if (file.size() > MemberListFile::MaxFileBytes)
        return fail(QStringLiteral("the file is too large"));
    const MemberListFile::ReadResult read = MemberListFile::Read(file.readAll(), TFrm_Main_Orlin::MessengerTag,
                                                                 QString::fromLatin1(FWindow.IdentificationText()));
    // An unreadable file has its own detail text and is logged through fail; the other refusals
    // have fixed texts and are shown without a log entry.
    if (read.Error == MemberListFile::Refusal::Unreadable)
        return fail(read.Detail);
    if (read.Error != MemberListFile::Refusal::None)
        return FWindow.PostShowMessage(TFrm_Main_Orlin::MainCaption, RefusalText(read.Error));

    const TGroupInfoList &groups = UserInfo->GroupList();
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    const QByteArray teamCode = FWindow.TeamCurCode();
    // The file's buddies by the group they are listed under, in file order.
    QHash<QString, std::vector<const MemberListFile::BuddyNode *>> byGroup;
    // The hash holds pointers into read.File.Buddies, so read must stay alive and unchanged until
    // the loop below ends.
    for (const MemberListFile::BuddyNode &buddy : read.File.Buddies)
        byGroup[buddy.GID].push_back(&buddy);
    bool requested = false;
    for (const MemberListFile::GroupNode &group : read.File.Groups) {
        // A group without buddies gets an empty vector here and is still requested below if the
        // user lacks it.
        const std::vector<const MemberListFile::BuddyNode *> members = byGroup.value(group.GID);
        // Buddy groups carry no organisation code: a group not found under the chart's code is
        // looked for under none, so an existing group is never asked for a second time.
        const QByteArray name = Cp949::fromUnicode(group.Name);
        const TGroupInfo *own = groups.FindGroupByName(teamCode, name, BuddyGroupKind);
        if (!own && !teamCode.isEmpty())
            own = groups.FindGroupByName(QByteArray(), name, BuddyGroupKind);
        // Groups are matched by name, so the ids may differ. If the file lists "Friends" as 7 and
        // the user's "Friends" is 12, the buddies under 7 are checked against and requested for
        // group 12.
        if (own) {
            for (const MemberListFile::BuddyNode *buddy : members) {
                const QByteArray id = Cp949::fromUnicode(buddy->BID);
                // The lookup covers this one group, so a buddy the user has in another group is
                // still requested here.
                if (buddies.FindBuddy(id, own->GroupID(), KindSet({BuddyGroupKind})))
                    continue;
                // Set before sending, so a failed request does not lead to the message that
                // everything is already present.
                requested = true;
                // A result of zero or less ends this group's requests; the loop then goes on to
                // the file's next group.
                if (FWindow.SendBAD(buddy->BID.toUtf8(), Cp949::toUnicode(own->GroupID()).toUtf8(), "1", 0) <= 0)
                    break;
            }
            continue;
        }
        TArrBuddyInfo newMembers;
        // The records carry just the id and the kind; the buddy's name from the file is not passed
        // on.
        for (const MemberListFile::BuddyNode *buddy : members) {
            TBuddyInfo record;
            record.SetUID(Cp949::fromUnicode(buddy->BID));
            record.SetKind(BuddyGroupKind);
            newMembers.push_back(record);
        }
        requested = true;
        // The group's buddies are added once its answer names the new group.
        FWindow.SendGAD("1", group.Name.toUtf8(), group.PGID.toUtf8(), newMembers, "1");
    }
    if (!requested)
        FWindow.PostShowMessage(TFrm_Main_Orlin::MainCaption,
                                T("파일에 있는 멤버가 모두 메신저 멤버 목록에 추가되어있습니다."));
}
