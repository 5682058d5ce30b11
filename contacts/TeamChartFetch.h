#pragma once
// Loads another organisation's chart into a window's own group and buddy lists through the main
// window's chart helpers: the unit file, then the member file, each step going on only after the
// last succeeded. Every way it ends (loaded, fresh without a download, failed) calls finished
// once, so a waiting window always gets its tree back. Steps run from the event loop, never
// inside the download's own callback.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class MainWindowServices;
class QComboBox;
class TBuddyInfoList;
class TGroupInfoList;

class TTeamChartFetch : public QObject
{
    Q_OBJECT
public:
    // loaded: the member file was parsed into buddies (the fetch time is recorded).
    using TFinished = std::function<void(bool loaded)>;

    TTeamChartFetch(QObject *owner, MainWindowServices *main, TGroupInfoList &groups, TBuddyInfoList &buddies);

    void Start(const QByteArray &orgCode, TFinished finished);
    // Fills an organisation choice with the service's organisations (codes in parallel), showing
    // at most twenty lines, current chosen (none when it is not among them).
    static void FillOrganisationChoice(QComboBox *choice, MainWindowServices *main, const QByteArray &current,
                                       QByteArrayList &codes);
    // A choice's line taken as the organisation to show: false for no line or the organisation
    // shown already; else current becomes the line's code.
    static bool TakeChoice(int index, const QByteArrayList &codes, QByteArray &current);
    // Runs just before the member file replaces records of buddies (views over them let go).
    std::function<void()> BeforeMemberParse;

private:
    void ClassDone(const QString &fileName, qint64 size, const QString &error);
    void ParseClass();
    void MemberDone(const QString &fileName, qint64 size, const QString &error);
    void ParseMembers();
    void Finish(bool loaded);

    MainWindowServices *FMain;
    TGroupInfoList &FGroups;
    TBuddyInfoList &FBuddies;
    QByteArray FOrgCode;
    QString FFile;
    TFinished FFinished;
    // Tells a download's callback whether this fetch is still the one running.
    int FRun = 0;
};

// A window's own copies of the user's groups and buddies (empty lists without a signed-in user),
// the organisation they show, the codes of the window's organisation choice and the fetch that
// loads another organisation's chart into the copies.
struct TOrganisationCopies
{
    TOrganisationCopies(QObject *owner, MainWindowServices *main, const QByteArray &orgCode);
    ~TOrganisationCopies();

    std::unique_ptr<TGroupInfoList> Groups;
    std::unique_ptr<TBuddyInfoList> Buddies;
    QByteArray OrgCode;
    QByteArrayList TopClassCodes;
    // Owned by the window.
    TTeamChartFetch *Fetch;

    void FillChoice(QComboBox *choice, MainWindowServices *main)
    {
        TTeamChartFetch::FillOrganisationChoice(choice, main, OrgCode, TopClassCodes);
    }
    bool TakeChoice(int index) { return TTeamChartFetch::TakeChoice(index, TopClassCodes, OrgCode); }
};
