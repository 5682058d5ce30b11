// The main window's message-box tab over 200,000 stored notes: from the tab's page click to the
// painted list of the newest 200 (including the 10 ms timer that lets the waiting panel paint
// first), against the same statement (stopped after the rows of 200 notes) run by the sqlite3
// shell on the same file in the same run. Prints both times, their ratio and the longest time
// the event loop was kept from input (the list timer's handler), whose goal is at most 100 ms.
#include "BenchArguments.h"
#include "HistoryBenchData.h"
#include "client/MessageBoxTab.h"
#include "client/MessageBoxTabHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

using namespace HistoryBenchData;
constexpr double InputGoalMs = 100;
constexpr int MostRowsPerNote = 3; // recipients per note in the data

class BenchHost : public MessageBoxTabHost
{
public:
    explicit BenchHost(HistoryServices &history)
        : FHistory(history)
    {}
    HistoryServices *History() override { return &FHistory; }
    QString DisplayName(const QByteArray &, const QByteArray &name) override { return Cp949::toUnicode(name); }
    bool AskQuestion(const QString &) override { return false; }
    void ShowNotice(const QString &) override {}
    bool MsgBoxPageShown() override { return true; }
    QString UserID() override { return {}; }
    QString BizletterBaseUrl() override { return {}; }
    QWidget *SendMsgToUserId(const QByteArray &, const QByteArray &) override { return nullptr; }
    QWidget *SendMsgToUserIds(const QByteArray &, const QByteArray &) override { return nullptr; }
    void OpenRecvFileFromHistory(const QByteArray &, const QByteArray &, const QByteArray &,
                                 const QByteArray &) override
    {}
    void ResendFileFromHistory(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override
    {}
    void SendMCC(const QByteArray &) override {}
    void SendMCN(const QByteArray &) override {}
    void CheckNewMsg() override {}
    bool ShowRecvNoteByKey(const QByteArray &, const QByteArray &, const QByteArray &) override { return false; }
    void OpenStoredRecvNote(const TMsgPacketRecv &, const TMsgHistory &) override {}
    void OpenResendComposer(const TArrBuddyInfo &, const TArrBuddyInfo &, const TArrBuddyInfo &,
                            const TMsgPacketRecv &) override
    {}
    void CloseNoteWindows(const QByteArray &, const QByteArray &, const QByteArray &) override {}
    void CloseRecvNoteBySession(const QByteArray &) override {}
    void MessageBoxMarkSendCancel(const QByteArray &) override {}
    void MessageBoxMarkRecvCancel(const QByteArray &) override {}
    void MessageBoxRefreshList() override {}
    void ShowDialogViewer(const TDialogHistory &) override {}
    bool CloseNoticePopup(const QString &, const QString &) override { return false; }
    void MarkNotifyReadInMessageBox(const QString &, const QString &) override {}
    void OpenLink(const QString &) override {}
    void ShowMailPage(const QString &) override {}

private:
    HistoryServices &FHistory;
};

// Runs the event loop from the page click until the list has rows and was painted.
double ClickToPainted(TMessageBoxTab &tab)
{
    QListView *list = tab.List(TMessageBoxTab::PageNotes);
    QElapsedTimer timer;
    timer.start();
    tab.MImg_MSGbox_RecvMsg_Click();
    while (tab.Tm_MsgBox_ViewList()->isActive() || list->model()->rowCount() == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    list->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

// The one stretch the event loop cannot answer input: the list timer's handler.
double HandlerTime(TMessageBoxTab &tab)
{
    tab.MImg_MSGbox_RecvMsg_Click();
    tab.Tm_MsgBox_ViewList()->stop();
    QElapsedTimer timer;
    timer.start();
    tab.Tm_MsgBox_ViewListTimer();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    QTemporaryDir dir;
    TDmHistory history([] { return QStringLiteral("bench"); }, {dir.path() + QStringLiteral("/"), QString()});
    history.Logon();
    if (!history.IsOpen()) {
        std::fprintf(stderr, "the history store did not open\n");
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    Fill(history.DatabasePath());
    std::printf("filled %d notes in %.1f s\n", Notes, fill.elapsed() / 1000.0);
    // The store adds its date indexes when it next opens the note tables.
    {
        QList<TMsgHistory> none;
        history.ListInRecvMSG_Main({QStringLiteral("org.nobody"), {}, {}, -1, {}}, none);
    }

    BenchHost host(history);
    TMessageBoxTab tab(host);
    tab.resize(320, 600);
    tab.show();
    tab.ResetMsgBox();
    std::vector<double> ours, stalls;
    int rows = 0;
    for (int run = 0; run <= Runs; ++run) {
        const double elapsed = ClickToPainted(tab);
        rows = tab.List(TMessageBoxTab::PageNotes)->model()->rowCount();
        const double stall = HandlerTime(tab);
        if (run > 0) {
            ours.push_back(elapsed);
            stalls.push_back(stall);
        }
    }
    NoteLists::Statement statement = NoteLists::BuildCompact(false, QString());
    statement.Sql = "select * from (" + statement.Sql + ") limit " + QByteArray::number(200 * MostRowsPerNote);
    const std::vector<double> shell = ShellTimes(history.DatabasePath(), statement);
    if (shell.empty()) {
        std::printf("the sqlite3 shell gave no time (is it installed?)\n");
        return 1;
    }
    const double ratio = Median(ours) / std::max(Median(shell), 0.001);
    const double longest = *std::max_element(stalls.begin(), stalls.end());
    std::printf("%d rows  click to painted %.1f ms  sqlite3 %.1f ms  ratio %.2f  longest input wait %.1f ms "
                "(ratio %.2f to the %.0f ms goal)\n",
                rows, Median(ours), Median(shell), ratio, longest, longest / InputGoalMs, InputGoalMs);
    return longest <= InputGoalMs ? 0 : 2;
}
