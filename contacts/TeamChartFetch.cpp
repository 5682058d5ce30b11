/*
 * Fetches one organisation's chart in a chain of steps: Start asks for the unit file, ClassDone
 * checks it, ParseClass reads it into the groups and asks for the member file, MemberDone checks
 * that one and ParseMembers reads it into the buddies. FOrgCode and FFile carry the state from
 * step to step, and FRun tells which download callbacks still count. A step that fails goes
 * straight to Finish(false). TOrganisationCopies makes the lists the fetch fills, and the static
 * helpers serve the combo box that picks the organisation.
 */
#include "contacts/TeamChartFetch.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int StepDelayMs = 10;
constexpr int MaxChoiceLines = 20;
} // namespace

void TTeamChartFetch::FillOrganisationChoice(QComboBox *choice, MainWindowServices *main, const QByteArray &current,
                                             QByteArrayList &codes)
{
    QStringList names;
    codes.clear();
    if (main)
        main->GetTopClasses(names, codes);
    // Refilling changes the current index several times; blocked, none of that looks like a choice
    // made by the user.
    const QSignalBlocker blocker(choice);
    choice->clear();
    choice->addItems(names);
    // An unknown code gives -1, no line. This must be set in any case, since adding items to an
    // empty combo box selects the first.
    choice->setCurrentIndex(int(codes.indexOf(current)));
    // 35 organisations show 20 lines and scroll; an empty list still asks for 1.
    choice->setMaxVisibleItems(qBound(1, int(names.size()), MaxChoiceLines));
}

bool TTeamChartFetch::TakeChoice(int index, const QByteArrayList &codes, QByteArray &current)
{
    if (index < 0 || index >= codes.size() || codes.at(index) == current)
        return false;
    current = codes.at(index);
    return true;
}

// The groups come first because the buddy list is built on them. The fetch keeps references to
// both lists, so they must stay in place while its steps can run.
TOrganisationCopies::TOrganisationCopies(QObject *owner, MainWindowServices *main, const QByteArray &orgCode)
    : OrgCode(orgCode)
{
    if (UserInfo) {
        Groups = TGroupInfoList::CreateCopy(UserInfo->GroupList());
        Buddies = TBuddyInfoList::CreateCopy(UserInfo->BuddyList(), Groups.get());
    } else {
        Groups = std::make_unique<TGroupInfoList>();
        Buddies = std::make_unique<TBuddyInfoList>(Groups.get());
    }
    Fetch = new TTeamChartFetch(owner, main, *Groups, *Buddies);
}

// Defined here, where the list types are complete; the header only forward-declares them, and
// unique_ptr needs the full type to delete.
TOrganisationCopies::~TOrganisationCopies() = default;

TTeamChartFetch::TTeamChartFetch(QObject *owner, MainWindowServices *main, TGroupInfoList &groups,
                                 TBuddyInfoList &buddies)
    : QObject(owner)
    , FMain(main)
    , FGroups(groups)
    , FBuddies(buddies)
{
}

// finished can be called before Start returns: without a main window, or when no download is
// started.
void TTeamChartFetch::Start(const QByteArray &orgCode, TFinished finished)
{
    FOrgCode = orgCode;
    FFinished = std::move(finished);
    // A second Start makes FRun 2, so a callback still holding 1 does nothing.
    const int run = ++FRun;
    QPointer<TTeamChartFetch> self(this);
    const bool started =
        FMain && FMain->StartGetTeamClass(parent(), FOrgCode, false,
                                          [self, run](const QString &file, qint64 size, const QString &error) {
                                              if (self && self->FRun == run)
                                                  self->ClassDone(file, size, error);
                                          });
    // Fresh: the lists hold the chart already.
    if (!started)
        Finish(false);
}

void TTeamChartFetch::ClassDone(const QString &fileName, qint64 size, const QString &error)
{
    if (!error.isEmpty()) {
        FMain->OnTeamClassError(error);
        Finish(false);
        return;
    }
    FFile = fileName;
    if (FMain->CheckTeamClassFile(fileName, size))
        QTimer::singleShot(StepDelayMs, this, &TTeamChartFetch::ParseClass);
    else
        Finish(false);
}

void TTeamChartFetch::ParseClass()
{
    // Same number as in Start: the member download belongs to the same run.
    const int run = FRun;
    QPointer<TTeamChartFetch> self(this);
    // The member file is asked for only once the units are parsed; a false from either half ends
    // the fetch.
    const bool ok = FMain->ParseTeamClass(FFile, FOrgCode, false, FGroups) &&
                    FMain->StartGetTeamMember(parent(), FOrgCode, false,
                                              [self, run](const QString &file, qint64 size, const QString &error) {
                                                  if (self && self->FRun == run)
                                                      self->MemberDone(file, size, error);
                                              });
    if (!ok)
        Finish(false);
}

void TTeamChartFetch::MemberDone(const QString &fileName, qint64 size, const QString &error)
{
    if (!error.isEmpty()) {
        FMain->OnTeamMemberError(error);
        Finish(false);
        return;
    }
    FFile = fileName;
    if (FMain->CheckTeamMemberFile(fileName, size))
        QTimer::singleShot(StepDelayMs, this, &TTeamChartFetch::ParseMembers);
    else
        Finish(false);
}

void TTeamChartFetch::ParseMembers()
{
    if (BeforeMemberParse)
        BeforeMemberParse();
    const bool ok = FMain->ParseTeamMember(FFile, FOrgCode, false, FBuddies);
    // The time is recorded only for members really parsed, so a failed parse does not count as a
    // fetch.
    if (ok)
        FMain->SetTeamMemberTime(FOrgCode);
    Finish(ok);
}

void TTeamChartFetch::Finish(bool loaded)
{
    if (FFinished)
        FFinished(loaded);
}
