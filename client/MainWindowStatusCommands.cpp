// Presence on the session server: the user's own (CSN), the buddies' (BSN) and an organisation
// whose link went down (SSS); the batcher of buddy-status requests and the manual refresh; the
// deferred tree repaint of the answers; and the long-lived objects of the session commands.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MainWindowErrors.h"
#include "client/RequestBSN.h"
#include "client/SessionCommandLine.h"
#include "client/StatusChange.h"
#include "client/TeamChart.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "core/LogThread.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "core/uListFormBase.h"
#include "core/uNotifyPopup.h"
#include "core/uType.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/MSList.h"

#include <QSet>
#include <exception>
#include <utility>

namespace {

// Turns presence answers of the session server into changes of the buddy list, the trees, the open
// windows and the plug-ins, and sends the user's own changes and requests the other way.
// CreateSessionCommands builds the three helper objects; methods that use them test for null
// first, so a call made too early does nothing. ReceiveBSN and ReceiveSSS share one path: the list
// is changed first, the changed rows follow, and the collected status records are broadcast at the
// end. Tree repaints are requested from the refresh helper, not done on the spot.
const QString BuddyLoggedInText = QStringLiteral("님이 로그인했습니다.");
// Login pop-ups beyond this many would bury the screen after a mass login.
constexpr int MaxLoginPopups = 5;
// Tm_LogonAfter's tag once the post-login phase is over.
constexpr int LogonAfterDone = 10;

} // namespace

// UserInfo is dereferenced for the request batcher, so it must exist before this call. The hooks
// and callbacks capture the window itself, so none of the three objects may be used after the
// window is gone.
void TFrm_Main_Orlin::CreateSessionCommands()
{
    TStatusChange::THooks hooks;
    hooks.HasOpenWork = [this] {
        return HasOpenWork();
    };
    hooks.AskYesNo = [this](const QString &question) {
        return AskYesNo(MainCaption, question);
    };
    hooks.CloseOpenWork = [this] {
        CloseOpenWork();
    };
    // The same line goes to the session server and then to the message-server list. Without a list
    // the session server still gets it.
    hooks.SendToAll = [this](const QByteArray &line) {
        SendSessionLine(line);
        if (FMSList)
            FMSList->SendTextByBas(QStringLiteral("-1"), 0, line);
    };
    FStatusChange = std::make_unique<TStatusChange>(std::move(hooks));
    // The batcher hands its collected ids back through this callback, so SendBSN stays the place
    // where the command line is built.
    FRequestBSN = new TRequestBSN(
        *UserInfo,
        [this](const QByteArray &ids, const QByteArray &withMessage, const QByteArray &flag) {
            SendBSN(ids, withMessage, flag);
        },
        this);
    // The page index is passed as a function because the user can change tabs after this call; a
    // plain number would stay at the page shown now.
    FTreeRefresh = new TMainTreeviewRefresh([this] { return CenterPageIndex(); }, this);
}

void TFrm_Main_Orlin::SendSessionLine(const QByteArray &line)
{
    // A link that cannot send drops the line, as every request of a lost session.
    if (FSocket_SS)
        FSocket_SS->SendTextByBas(line, 0);
}

// The views are registered again on each request because the organisation chart is created
// separately and may not exist yet. Without it the buddy tree is still registered and refreshed.
void TFrm_Main_Orlin::RequestTreeRefresh()
{
    if (!FTreeRefresh)
        return;
    FTreeRefresh->SetPageViews(0, {FTV_Buddy});
    if (FTeamChart)
        FTreeRefresh->SetPageViews(TMainCenterPages::TS_Team, {FTeamChart->TV_Team(), FTeamChart->TV_Team2()});
    FTreeRefresh->RequestTreeRefresh();
}

// A page index of 0 or 1 leads to a request; from 2 upwards nothing is asked for.
void TFrm_Main_Orlin::RefreshShownTree()
{
    if (CenterPageIndex() < 2)
        RequestTreeRefresh();
}

// BuddyAlign 1 gives true whatever BuddyView holds, BuddyAlign 0 needs BuddyView 1 as well, and
// other alignments give false. Callers use the answer to decide whether a presence change must
// also update the status nodes of the tree.
bool TFrm_Main_Orlin::BuddiesArrangedByPresence() const
{
    return UserInfo && (UserInfo->BuddyAlign == 1 || (UserInfo->BuddyAlign == 0 && UserInfo->BuddyView == 1));
}

// --- Own presence ---

namespace {
// Chat, send-file and receive-file windows are list windows registered under these class names.
const QStringList &WorkWindowClasses()
{
    // HasOpenWork and CloseOpenWork both walk this list, so a window class counted as open work is
    // also one that gets closed. A class added here reaches both.
    static const QStringList classes{QStringLiteral("TFrm_Dialog"), QStringLiteral("TFrm_SendFile"),
                                     QStringLiteral("TFrm_RecvFile")};
    return classes;
}
} // namespace

// One window of a listed class is enough for true; the plug-ins are asked only when no such window
// is found. With no plug-in host the answer is false.
bool TFrm_Main_Orlin::HasOpenWork()
{
    for (const QString &name : WorkWindowClasses())
        if (TListFormBase::FindForm(name, QString()))
            return true;
    PlugInHostServices *host = PlugInHost();
    return host && host->RunningPlugInCount() > 0;
}

void TFrm_Main_Orlin::CloseOpenWork()
{
    for (const QString &name : WorkWindowClasses())
        TListFormBase::CloseFormsOfClass(name);
    if (PlugInHostServices *host = PlugInHost())
        host->CloseAllPlugIns();
}

// An exception from the status helper is logged and ends here, so the caller cannot tell whether
// the change was sent.
void TFrm_Main_Orlin::SendCSN(bool fromUser, const QByteArray &status, const QByteArray &message)
{
    try {
        if (FStatusChange)
            FStatusChange->SendCSN(fromUser, status, message);
    } catch (const std::exception &e) {
        LogMainWindowError("SendCSN", e);
    }
}

void TFrm_Main_Orlin::ReceiveCSN(const QByteArray &origin, const QByteArray &status, const QByteArray &message)
{
    if (!UserInfo)
        return;
    QString shown;
    // The helper judges the answer against the current code and message and fills the text to
    // show. When it returns false, SetMyStatus is not called.
    if (TStatusChange::ReceiveCSN(origin, status, QString::fromUtf8(message), UserInfo->StatusCode,
                                  UserInfo->StatusMessage, shown))
        SetMyStatus(status, shown);
}

// --- Buddy presence ---

void TFrm_Main_Orlin::SendBSN(const QByteArray &ids, const QByteArray &kind, const QByteArray &flag)
{
    SendSessionLine(SessionCommandLine("BSN", {ids, kind, flag}));
}

// Marks the next presence answer as one for a search. ReceiveBSN takes the mark back at its very
// start, so it must be set anew for each search.
void TFrm_Main_Orlin::SetSearch()
{
    FSearching = true;
}

void TFrm_Main_Orlin::BroadcastBuddyStatus(const TBuddyStatus &status)
{
    TFormBase::BroadcastBuddyStatus(status);
    if (PlugInHostServices *host = PlugInHost())
        host->SendBuddyStatusToAll(status);
}

void TFrm_Main_Orlin::FollowBuddyPresence(const TBuddyInfo &buddy, int change, bool requestAnswer)
{
    // A pop-up needs all of these: an unrequested change with result 1, a finished post-login
    // phase, the user's setting, and room on the screen. With 4 login pop-ups open a fifth
    // appears; with 5 open none is added. UserInfo is not tested here, so callers must have done
    // so.
    if (!requestAnswer && change == 1 && FLogonAfterTag == LogonAfterDone && UserInfo->NotifyBuddyLogin &&
        TFrm_NotifyPopup::CountByKind(1) < MaxLoginPopups) {
        QString caption;
        TBuddyInfoList::GetMemberCaption(&buddy, caption);
        // A buddy without a view name is announced by ID, so that the text does not start with a
        // blank.
        if (buddy.NameView().isEmpty())
            caption = Cp949::toUnicode(buddy.UID());
        const TSoundInfo *sounds = UserInfo->SoundInfo();
        // The buddy is copied for the pop-up, which can stay open while the list's own record
        // changes.
        ShowNotifyPopup(true, sounds && sounds->UseSound, 1, caption + QStringLiteral("\r\n") + BuddyLoggedInText,
                        std::make_shared<TBuddyInfo>(buddy), false);
    }
    // Runs whether or not a pop-up was shown.
    if (BuddiesArrangedByPresence() && FBuddyModel)
        FBuddyModel->UpdateBuddyStatusNodes(buddy, true);
}

// With apply false the buddy list stays as it is: people are looked up and their status is passed
// on. requestMark says that the answer was asked for, which holds back login pop-ups.
void TFrm_Main_Orlin::ReceiveBSN(const QByteArray &ids, bool messageFlag, const QByteArray &statuses,
                                 const QByteArray &messages, const QByteArray &numbers, bool apply, bool requestMark)
{
    // The add-buddy window's mark covers one answer, whatever becomes of it.
    const bool searching = std::exchange(FSearching, false);
    if (ids.isEmpty() || !UserInfo || UserInfo->LoginState == 0)
        return;
    try {
        std::vector<TBSNEntry> entries;
        // The lists are matched by position. If their lengths differ, a status could land on the
        // wrong person, so the answer is dropped before anything is changed.
        if (!SplitBSNAnswer(ids, statuses, messages, numbers, entries)) {
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("ReceiveBSN: lists of unequal length dropped"));
            return;
        }
        TBuddyInfoList &list = UserInfo->BuddyList();
        QByteArrayList prefixes;
        bool buddyPrefix = false;
        TArrBuddyStatus records;
        for (const TBSNEntry &entry : entries) {
            // Tested again for each entry: once logged out, the remaining entries are skipped,
            // while the records collected so far are still broadcast below.
            if (UserInfo->LoginState == 0)
                break;
            if (entry.Id.isEmpty())
                continue;
            const QByteArray id = RecordText(entry.Id);
            const QByteArray code = RecordText(entry.Code);
            const QByteArray message = RecordText(entry.Message);
            const QByteArray prefix = IDPrefixOf(id);
            if (!prefixes.contains(prefix))
                prefixes << prefix;
            // Stays true once one prefix belongs to a known organisation, so later entries no
            // longer ask the list.
            if (!buddyPrefix)
                buddyPrefix = list.HasOrgCode(prefix);
            TBuddyStatus &status = records.emplace_back();
            status.SetId(id);
            status.SetStatusCode(code);
            status.SetMessage(message);
            // Defaults for a person without a record; the block at the end of the loop replaces
            // them when one is found.
            status.SetRelationState(3);
            status.SetStatusNumber(quint8(entry.Option));
            const TBuddyInfo *record = nullptr;
            if (apply) {
                const quint8 option = quint8(entry.Option);
                const TBuddyStatusChange change =
                    searching ? list.ChangeBuddyStatusNoCount(id, messageFlag, code, message, option)
                              : list.ChangeBuddyStatus(id, messageFlag, code, message, option);
                if (change.Result > 0 && change.BuddyRecord)
                    FollowBuddyPresence(*change.BuddyRecord, change.Result, requestMark);
                // Result 0 still repaints the rows but skips FollowBuddyPresence. A negative
                // result leaves the record null, so the broadcast carries the values as received.
                if (change.Result >= 0) {
                    record = change.AnyRecord;
                    if (FBuddyModel)
                        FBuddyModel->BuddyChanged(id);
                    if (TBuddyTreeModel *team = TeamModel())
                        team->BuddyChanged(id);
                }
            } else {
                record = list.FindBuddy(id, "-1", KindSet({1, 2, 3}));
            }
            if (record) {
                status.SetRelationState(record->RelationState());
                status.SetBlockFlag(record->BlockFlag());
                status.SetStatusFlag(record->StatusFlag());
                status.SetStatusNumber(record->StatusNumber());
                // Without the message flag the answer brings no message of its own, so the stored
                // one is broadcast.
                if (!messageFlag)
                    status.SetMessage(record->StatusMessage());
            }
        }
        // The organisation tab (page 1) and the school-group tab (page 8) are not part of this
        // window yet; the buddy tab repaints when one of the people may be shown there.
        if (apply && CenterPageIndex() == 0 && buddyPrefix)
            RequestTreeRefresh();
        // Sent after the loop, so a window that looks into the buddy list on the first broadcast
        // finds the whole answer applied.
        for (const TBuddyStatus &status : records)
            BroadcastBuddyStatus(status);
        // Rebuilt once per answer, after the list changes, not once per person.
        if (requestMark && UserInfo->BuddyViewOption4 == 1)
            if (TBuddyTreeModel *team = TeamModel())
                team->RebuildTeamTreeOnline(TeamCurCode(), true);
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveBSN", e);
    }
}

void TFrm_Main_Orlin::ReceiveSSS(const QByteArray &code, const QByteArray &orgCode, const QByteArray &)
{
    if (code != "20" || !UserInfo)
        return;
    try {
        TBuddyInfoList &list = UserInfo->BuddyList();
        TArrBuddyStatus records;
        list.GetStatusArrayOfOrg(RecordText(orgCode), "NCN", records);
        // The lists and the tree follow what the windows are told: nobody there can be reached.
        QSet<QByteArray> done;
        // An ID that occurs twice is changed once but broadcast for both records: A, B, A gives
        // two list changes and three broadcasts.
        for (const TBuddyStatus &status : records) {
            const QByteArray id = status.Id();
            if (done.contains(id))
                continue;
            done.insert(id);
            const TBuddyStatusChange change = list.ChangeBuddyStatus(id, false, "NCN", {}, status.StatusNumber());
            if (change.Result == 2 && change.BuddyRecord && BuddiesArrangedByPresence() && FBuddyModel)
                FBuddyModel->UpdateBuddyStatusNodes(*change.BuddyRecord, false);
            if (change.Result >= 0 && FBuddyModel)
                FBuddyModel->BuddyChanged(id);
        }
        RefreshShownTree();
        for (const TBuddyStatus &status : records)
            BroadcastBuddyStatus(status);
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveSSS", e);
    }
}

// Works on the buddy page alone. The top-level nodes go to the batcher by handle, and the batcher
// sends its requests through SendBSN.
void TFrm_Main_Orlin::imgUserStatusRefreshClick()
{
    if (CenterPageIndex() != 0 || !FBuddyModel || !FRequestBSN)
        return;
    FStatusRefreshTime = QDateTime::currentDateTime();
    for (int row = 0; row < FBuddyModel->rowCount(); ++row)
        FRequestBSN->AddNode(*FBuddyModel,
                             FBuddyModel->index(row, 0).data(TBuddyTreeModel::HandleRole).value<quint32>());
}

// --- Small requests of the session ---

void TFrm_Main_Orlin::SendNFS(const QByteArray &key)
{
    // The cast is unchecked, so the session socket member must hold a TCSocket_CT_SS whenever it
    // is not null.
    if (FSocket_SS)
        static_cast<TCSocket_CT_SS *>(FSocket_SS)->SendNFS(key);
}
