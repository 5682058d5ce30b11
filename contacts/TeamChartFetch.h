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
