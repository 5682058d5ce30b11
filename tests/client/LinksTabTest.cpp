// The links tab against a recording main window: the kinds it shows, the refresh guard, menus
// and their enabling, deleting only the user's own entries, opening and running entries (an
// organisation's program only after asking), and favorites import and export in temporary
// folders with shortcut files written by hand.
#include "client/LinksTab.h"
#include "client/LinkFavorites.h"
#include "client/LinksTabHost.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/RecordingCalls.h"
#include "platform/Shell.h"
#include "protocol/LinkInfo.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

class RecordingLinksHost : public LinksTabHost, public RecordingCalls
{
public:
    TLinkInfo *Links() override { return &links; }
    bool LinksPageShown() override { return shown; }
    void SendLGL(int start, quint8 type) override { Record("SendLGL", start, int(type)); }
    void SendLUA(quint8 type, const QByteArray &name, const QByteArray &path, const QByteArray &group,
                 const QByteArray &kind) override
    {
        Record("SendLUA", int(type), name, path, group, kind);
    }
    void SendLUD(quint8 type, const QByteArray &entry, const QByteArray &group, const QByteArray &kind) override
    {
        Record("SendLUD", int(type), entry, group, kind);
    }
    // Answers come from the front of the queue, one for each question; once the queue is empty the
    // answer is yes. A test that expects a No must therefore queue it before the click, and a
    // question nobody foresaw is agreed to but still shows up in Calls.
    bool AskQuestion(const QString &text) override
    {
        Record("AskQuestion", text);
        const bool yes = answers.empty() || answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    void ShowNotice(const QString &text) override { Record("ShowNotice", text); }
    void OpenWebPage(const QString &url) override { Record("OpenWebPage", url); }
    bool StartProgram(const QString &program, const QStringList &arguments) override
    {
        // Arguments are joined with '|', so an empty list leaves nothing after the separating
        // space: a run without arguments is recorded as "StartProgram /path " with a trailing
        // space, and the expectations below include that space.
        Record("StartProgram", program, arguments.join('|'));
        return true;
    }
    bool OpenFile(const QString &path) override
    {
        Record("OpenFile", path);
        return true;
    }
    // Not recorded, so drawing the program rows adds no lines to the call lists the tests compare.
    QIcon FileTypeIcon(const QString &) override { return QIcon(); }
    void ShowAddLinkGroup(quint8 type) override { Record("ShowAddLinkGroup", int(type)); }
    void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &group, quint8 type) override
    {
        Record("ShowAddLinkUrl", kind, group, int(type));
    }
    void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                            const QByteArray &entry, const QByteArray &group, quint8 type) override
    {
        Record("ShowReplaceLinkUrl", kind, path, name, entry, group, int(type));
    }

    // The tab reaches this store through the pointer from Links(), so what a test adds here is the
    // tab's data too; the rows follow once ShowLinkList runs.
    TLinkInfo links;
    bool shown = true;
    std::deque<bool> answers;
};

// One id fills the group's id, name and extra field, which is why the expected calls show the same
// letter for group and kind, as in "U U".
void AddGroup(TLinkInfo &links, quint8 type, const QByteArray &id)
{
    auto group = std::make_unique<TLinkGroupData>();
    group->LinkType = type;
    group->GroupID = id;
    group->GroupName = id;
    group->GroupExtra = id;
    links.AddLinkGroup(group, true);
}

// Puts an entry in the store without touching the tab's rows. UrlExtra repeats the group id, in
// step with what AddGroup does.
void AddUrl(TLinkInfo &links, quint8 type, const QByteArray &group, const QByteArray &id, const QByteArray &name,
            const QByteArray &path)
{
    auto url = std::make_unique<TLinkUrlData>();
    url->LinkType = type;
    url->GroupID = group;
    url->UrlID = id;
    url->Name = name;
    url->Path = path;
    url->UrlExtra = group;
    links.AddLinkUrl(url);
}

class LinksTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Type 1 entries play the organisation's and type 2 the user's own; "U" holds web sites
        // and "F" programs. Groups are added before the entries that name them.
        AddGroup(host.links, 1, "U");
        AddGroup(host.links, 1, "F");
        AddGroup(host.links, 2, "U");
        AddGroup(host.links, 2, "F");
        AddUrl(host.links, 1, "U", "O1", "기관 홈페이지", "http://org.test/");
        AddUrl(host.links, 2, "U", "M1", "내 메일", "https://mail.test/");
        AddUrl(host.links, 2, "U", "M2", "사전", "http://dict.test/");
        AddUrl(host.links, 1, "F", "P1", "Org tool", "/opt/org/tool");
        AddUrl(host.links, 2, "F", "P2", "My tool", "/opt/my/tool");
        // The list needs a real size and layout, because RowPoint and the empty-space clicks work
        // with positions in its viewport. At this height there is still room below the three rows.
        tab.resize(240, 300);
        tab.show();
        tab.ShowLinkList();
    }

    // Gives each row as "text:state", so one comparison covers order, names and states. In this
    // fixture the organisation's rows carry 12 and the user's own 13.
    QStringList Rows() const
    {
        QStringList rows;
        for (int row = 0; row < tab.Model()->rowCount(); ++row)
            rows << tab.Model()->item(row)->text() + QLatin1Char(':') +
                        QString::number(tab.Model()->item(row)->data(TLinksTab::StateRole).toInt());
        return rows;
    }
    QPoint RowPoint(int row) const { return tab.LV_Link()->visualRect(tab.Model()->index(row, 0)).center(); }
    // Replaces the selection: the Select flag only adds to what is there, so the model is cleared
    // first. An empty list would leave nothing selected.
    void Select(std::initializer_list<int> rows)
    {
        tab.LV_Link()->selectionModel()->clear();
        for (int row : rows)
            tab.LV_Link()->selectionModel()->select(tab.Model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Looks the item up by its object name, not its caption. A name the menu lacks gives a null
    // pointer, which the callers use without a check, so renaming an action means changing the
    // names here as well.
    static QAction *Action(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QLatin1String(name)); }
    // Creates the missing parent folders first, since opening a QFile for writing does not. The
    // file is closed when the function returns, so the bytes are on hand for the tab as soon as
    // the caller has the path.
    QString WriteFile(const QString &relative, const QByteArray &bytes)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    RecordingLinksHost host;
    TLinksTab tab{host};
};

TEST_F(LinksTabTest, EachKindShowsItsFoldersEntriesWithTheirStates)
{
    EXPECT_EQ(tab.LinkKind(), "U");
    EXPECT_EQ(Rows(), (QStringList{"기관 홈페이지:12", "내 메일:13", "사전:13"}));
    tab.Btn_ProgramLinkClick();
    EXPECT_EQ(tab.LinkKind(), "F");
    EXPECT_EQ(Rows(), (QStringList{"Org tool:12", "My tool:13"}));

    // Answers add and remove items of the shown kind only; a refresh follows on the shown page.
    TLinkUrlData site;
    site.LinkType = 2;
    site.GroupID = "U";
    site.UrlID = "M9";
    site.Name = "new";
    // The second argument asks for a refresh. The site belongs to "U" while "F" is shown, so no
    // row appears, yet the refresh is counted: 2 rows, count 1.
    tab.AddLinkItem(site, true);
    EXPECT_EQ(tab.Model()->rowCount(), 2) << "a web site while programs are shown";
    EXPECT_EQ(tab.RefreshCount(), 1);
    TLinkUrlData program = site;
    program.GroupID = "F";
    program.UrlID = "P9";
    // Without the refresh flag the row is added and the count stays at 1; the removal that follows
    // raises it to 2, which is the value still expected after the call on the hidden page.
    tab.AddLinkItem(program, false);
    EXPECT_EQ(tab.Model()->rowCount(), 3);
    tab.RemoveLinkItem(program, true);
    EXPECT_EQ(Rows(), (QStringList{"Org tool:12", "My tool:13"}));
    host.shown = false;
    tab.RemoveLinkItem(program, true);
    EXPECT_EQ(tab.RefreshCount(), 2) << "no refresh while another page is shown";
}

TEST_F(LinksTabTest, ASecondRefreshWithinFiveSecondsIsRefused)
{
    tab.MImg_Refresh_LinkClick();
    EXPECT_EQ(host.Calls, QStringList{"SendLGL 100 1"});
    EXPECT_TRUE(host.links.LinkUrls().empty()) << "the store is emptied for the answers";
    EXPECT_EQ(tab.Model()->rowCount(), 0);
    EXPECT_EQ(tab.SheetTag, 1);
    EXPECT_EQ(tab.Tm_Refresh_Link()->interval(), 5000);

    // The accepted refresh emptied the store, so the group and one entry are put back as the
    // server's answer would do. That gives the refused refresh something it could wrongly wipe.
    AddGroup(host.links, 2, "U");
    AddUrl(host.links, 2, "U", "M1", "내 메일", "https://mail.test/");
    tab.ShowLinkList();
    host.Calls.clear();
    tab.MImg_Refresh_LinkClick();
    EXPECT_EQ(host.Calls, QStringList{"ShowNotice 새로고침을 할 수 있는 간격은 5초입니다."});
    EXPECT_EQ(host.links.LinkUrls().size(), 1u) << "nothing changes";
    EXPECT_EQ(tab.Model()->rowCount(), 1);

    // Stopping the timer lifts the guard without a five-second wait; the next click sends the
    // request again.
    tab.Tm_Refresh_Link()->stop(); // the five seconds are over
    host.Calls.clear();
    tab.MImg_Refresh_LinkClick();
    EXPECT_EQ(host.Calls, QStringList{"SendLGL 100 1"});
}

TEST_F(LinksTabTest, DeletingAMixedSelectionSendsOnlyTheUsersOwnLastToFirst)
{
    // Row 0 is the organisation's, rows 1 and 2 are the user's. The first attempt uses up the
    // queued No and sends nothing; the second finds the queue empty, gets a yes, and sends M2
    // before M1 with no request for O1.
    Select({0, 1, 2});
    host.answers = {false};
    tab.LV_LinkKeyDown(Qt::Key_Delete);
    EXPECT_EQ(host.Calls, QStringList{"AskQuestion 해당 주소를 삭제하시겠습니까?"});
    host.Calls.clear();
    tab.Mui_LinkUrl_DeleteClick();
    EXPECT_EQ(host.Calls,
              (QStringList{"AskQuestion 해당 주소를 삭제하시겠습니까?", "SendLUD 2 M2 U U", "SendLUD 2 M1 U U"}));
    EXPECT_EQ(tab.Model()->rowCount(), 3) << "the list changes when the answers come";

    host.Calls.clear();
    tab.LV_Link()->selectionModel()->clear();
    tab.Mui_LinkUrl_DeleteClick();
    EXPECT_TRUE(host.Calls.isEmpty()) << "nothing selected: no question";
    tab.LV_LinkKeyDown(Qt::Key_A);
    EXPECT_TRUE(host.Calls.isEmpty());

    // Programs have their own wording for the question. Of the two selected rows only P2 is the
    // user's, so one request goes out.
    tab.Btn_ProgramLinkClick();
    Select({0, 1});
    tab.Mui_LinkUrl_DeleteClick();
    EXPECT_EQ(host.Calls, (QStringList{"AskQuestion 해당 프로그램을 삭제하시겠습니까?", "SendLUD 2 P2 F F"}));
}

TEST_F(LinksTabTest, MenusFollowWhatIsUnderTheMouseAndWhatMayChange)
{
    // An organisation entry: its change and delete items are off.
    QMenu *menu = tab.LV_LinkMouseDown(RowPoint(0), false);
    // The handler returns the menu it chose, so a test can examine and trigger its items without a
    // popup on the screen.
    EXPECT_EQ(menu, tab.Pmu_Link_Url());
    for (const char *name : {"Mui_LinkUrl_Add", "Mui_LinkUrl_Replace", "Mui_LinkUrl_Delete"})
        EXPECT_FALSE(Action(menu, name)->isEnabled()) << name;
    menu = tab.LV_LinkMouseDown(RowPoint(1), false);
    for (const char *name : {"Mui_LinkUrl_Add", "Mui_LinkUrl_Replace", "Mui_LinkUrl_Delete"})
        EXPECT_TRUE(Action(menu, name)->isEnabled()) << name;
    Action(menu, "Mui_LinkUrl_Replace")->trigger();
    // The fields come from the row under the mouse: kind U, the address, the name, entry M1, group
    // U, type 2.
    EXPECT_EQ(host.Calls, QStringList{"ShowReplaceLinkUrl U https://mail.test/ 내 메일 M1 U 2"});

    // Empty space: the folder menu for web sites, the program menu (without entry items) for
    // programs.
    const QPoint empty(20, tab.LV_Link()->viewport()->height() - 5);
    EXPECT_EQ(tab.LV_LinkMouseDown(empty, false), tab.Pmu_Link_Group());
    host.Calls.clear();
    Action(tab.Pmu_Link_Group(), "Mui_LinkGroup_AddURL")->trigger();
    Action(tab.Pmu_Link_Group(), "Mui_LinkGroup_Add")->trigger();
    // Both additions carry type 2: from this menu new entries and folders go to the user's own
    // links, not the organisation's.
    EXPECT_EQ(host.Calls, (QStringList{"ShowAddLinkUrl U U 2", "ShowAddLinkGroup 2"}));
    tab.Btn_ProgramLinkClick();
    tab.LV_Link()->selectionModel()->clear();
    menu = tab.LV_LinkMouseDown(empty, false);
    EXPECT_EQ(menu, tab.Pmu_Link_Program());
    // A QAction's visible flag is its own property and does not depend on the menu being open, so
    // it can be read here. The same items must come back when the mouse is on an entry, as checked
    // next.
    for (const char *name : {"SM_ReplaceName", "SM_Reg_Delete", "SM_Excute"})
        EXPECT_FALSE(Action(menu, name)->isVisible()) << name;
    EXPECT_TRUE(Action(menu, "SM_Reg_Ptogram")->isVisible());
    menu = tab.LV_LinkMouseDown(RowPoint(1), false);
    for (const char *name : {"SM_ReplaceName", "SM_Reg_Delete", "SM_Excute"})
        EXPECT_TRUE(Action(menu, name)->isVisible()) << name;
}

TEST_F(LinksTabTest, WebSitesOpenOnlyAsHttpOrHttps)
{
    tab.LV_LinkDblClick(QPoint(20, tab.LV_Link()->viewport()->height() - 5));
    EXPECT_TRUE(host.Calls.isEmpty()) << "empty space";
    tab.LV_LinkDblClick(RowPoint(1));
    EXPECT_EQ(host.Calls, QStringList{"OpenWebPage https://mail.test/"});
    // The entry becomes the fourth row, index 3, once ShowLinkList has rebuilt the list. Its
    // double click leaves Calls wholly empty: no page opened and no notice either.
    AddUrl(host.links, 2, "U", "X1", "script", "javascript:alert(1)");
    tab.ShowLinkList();
    host.Calls.clear();
    tab.LV_LinkDblClick(RowPoint(3));
    EXPECT_TRUE(host.Calls.isEmpty());
}

TEST_F(LinksTabTest, ProgramsRunWithoutArgumentsAndTheOrganisationsOnlyAfterAsking)
{
    const QString stub = WriteFile(QStringLiteral("bin/stub"), "#!/bin/sh\nexit 0\n");
    // The execute permission sets the stub apart from the text document: the stub is started, the
    // document is handed to OpenFile. Both are the user's own, so neither run asks a question.
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString document = WriteFile(QStringLiteral("doc/plan.txt"), "plan");
    TLinkUrlData own;
    own.LinkType = 2;
    own.Path = stub.toUtf8();
    tab.RunProgramLink(own);
    own.Path = document.toUtf8();
    tab.RunProgramLink(own);
    EXPECT_EQ(host.Calls, (QStringList{"StartProgram " + stub + " ", "OpenFile " + document}));

    host.Calls.clear();
    own.Path = dir.filePath(QStringLiteral("gone")).toUtf8();
    tab.RunProgramLink(own);
    EXPECT_EQ(host.Calls, QStringList{"ShowNotice 프로그램이 존재하지 않습니다. 다시한번 위치를 확인 하십시오."});

    // The organisation's program: the path is shown first; No runs nothing.
    TLinkUrlData org = own;
    org.LinkType = 1;
    org.Path = stub.toUtf8();
    host.Calls.clear();
    // The first run records a question and stops at No; the second records a question and then the
    // start. That makes three lines, with the start at index 2, and the size is asserted before
    // the lines are indexed.
    host.answers = {false, true};
    tab.RunProgramLink(org);
    tab.RunProgramLink(org);
    ASSERT_EQ(host.Calls.size(), 3);
    EXPECT_TRUE(host.Calls[0].startsWith(QStringLiteral("AskQuestion ")));
    EXPECT_TRUE(host.Calls[0].contains(stub));
    EXPECT_EQ(host.Calls[2], "StartProgram " + stub + " ");
    // Only a local absolute path.
    host.Calls.clear();
    // A relative path and one beginning with two slashes are turned down before the question. The
    // answer queue is empty by now, so a question would have been answered yes and the start
    // recorded.
    for (const QByteArray path : {"bin/stub", "//server/share/tool"}) {
        org.Path = path;
        tab.RunProgramLink(org);
    }
    EXPECT_EQ(host.Calls.filter(QStringLiteral("AskQuestion")).size(), 0);
    EXPECT_EQ(host.Calls.filter(QStringLiteral("StartProgram")).size(), 0);
}

TEST_F(LinksTabTest, FavoritesImportAndExportRoundTrip)
{
    const QString favorites = dir.filePath(QStringLiteral("Favorites"));
    WriteFile(QStringLiteral("Favorites/뉴스.url"), "[InternetShortcut]\r\nURL=http://news.test/\r\n");
    // Covers several rules at once: a file two folders down, an upper-case ending, a BASEURL line
    // in another section that must not pass for URL, and an address that itself contains '='.
    WriteFile(
        QStringLiteral("Favorites/Work/Deep/위키.URL"),
        "[DEFAULT]\r\nBASEURL=http://x.test/\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=https://wiki.test/a?b=c\r\n");
    // Both endings come off, so the link is named "twice".
    WriteFile(QStringLiteral("Favorites/twice.URL.URL"), "[InternetShortcut]\r\nURL=http://twice.test/\r\n");
    // The address differs from the stored 사전, so it is the name that marks a shortcut as already
    // present.
    WriteFile(QStringLiteral("Favorites/사전.url"), "[InternetShortcut]\r\nURL=http://other.test/\r\n");
    WriteFile(QStringLiteral("Favorites/nourl.url"), "[Other]\r\nURL=http://no.test/\r\n");
    WriteFile(QStringLiteral("Favorites/readme.txt"), "not a shortcut");
    tab.FavoritesFolder = favorites;
    tab.Mui_LinkUrl_importFavoritesClick();
    QStringList sent = host.Calls;
    // The order in which a folder is walked is not part of what is tested, so the calls are sorted
    // before they are compared.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"SendLUA 2 twice http://twice.test/ U U", "SendLUA 2 뉴스 http://news.test/ U U",
                                 "SendLUA 2 위키 https://wiki.test/a?b=c U U"}))
        << "사전 is already a link of the user";

    // A dropped file of another kind becomes a program.
    host.Calls.clear();
    const QString tool = WriteFile(QStringLiteral("tools/calc.sh"), "#!/bin/sh\n");
    // The name is the file name without its ending, the path stays whole, and kind and group are
    // F. The missing file sends nothing.
    tab.ImportLinkFile(tool);
    tab.ImportLinkFile(dir.filePath(QStringLiteral("tools/missing.sh")));
    EXPECT_EQ(host.Calls, QStringList{"SendLUA 2 calc " + tool + " F F"});

    // Export: the user's own web sites, names kept inside "Kesto".
    AddUrl(host.links, 2, "U", "M3", "../../escape", "http://e.test/");
    // A name with slashes keeps its last part: "a/b" becomes b.url and "../../escape" becomes
    // escape.url. The next three entries yield no file: a name of only dots, a name with a control
    // character, and an address with a line break, which would add a second URL line to the
    // shortcut.
    AddUrl(host.links, 2, "U", "M4", "a/b", "http://ab.test/");
    AddUrl(host.links, 2, "U", "M5", "..", "http://dots.test/");
    AddUrl(host.links, 2, "U", "M6", "bell\x07", "http://bell.test/");
    AddUrl(host.links, 2, "U", "M7", "newline", "http://n.test/\r\nURL=http://evil.test/");
    const QString out = dir.filePath(QStringLiteral("Out"));
    QDir().mkpath(out);
    host.Calls.clear();
    host.answers = {false};
    tab.FavoritesFolder = out;
    tab.Mui_LinkUrl_ExportFavoritesClick();
    EXPECT_FALSE(QDir(out + QStringLiteral("/Kesto")).exists()) << "answered No";
    // Seven web sites are the user's own by now, M1 to M7; M5, M6 and M7 are left out, so 4 are
    // written. The return value counts the shortcuts written.
    EXPECT_EQ(tab.ExportFavorites(out), 4);
    QStringList files = QDir(out + QStringLiteral("/Kesto")).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"b.url", "escape.url", "내 메일.url", "사전.url"}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Kesto"});
    QFile written(out + QStringLiteral("/Kesto/내 메일.url"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are compared exactly, CR LF line ends included.
    EXPECT_EQ(written.readAll(), "[InternetShortcut]\r\nURL=https://mail.test/\r\n");

    // And back: a store without those names imports them again.
    host.links.Clear();
    host.Calls.clear();
    // Starts at Out, so the shortcuts are found in its Kesto subfolder. The names come from the
    // files, so M4 returns as "b" and not as "a/b".
    tab.ImportFavoritesFolder(out);
    sent = host.Calls;
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"SendLUA 2 b http://ab.test/ U U", "SendLUA 2 escape http://e.test/ U U",
                                 "SendLUA 2 내 메일 https://mail.test/ U U", "SendLUA 2 사전 http://dict.test/ U U"}));
}

// An export that cannot write a shortcut whole (a full disk, a file-size limit) keeps the one
// there and tells the person who asked for it.
TEST_F(LinksTabTest, AnExportThatFallsShortKeepsTheOldShortcutAndTellsThePerson)
{
    const QString out = dir.filePath(QStringLiteral("Out"));
    QDir().mkpath(out);
    tab.FavoritesFolder = out;
    // No answer is queued, so the question gets a yes and a good shortcut is in place before the
    // limit applies.
    tab.Mui_LinkUrl_ExportFavoritesClick();
    const QString shortcut = out + QStringLiteral("/Kesto/사전.url");
    QFile before(shortcut);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray good = before.readAll();
    ASSERT_FALSE(good.isEmpty());

    // Makes this one shortcut more than 8192 bytes long, well over the limit of 4096 set below,
    // while the one for 내 메일 still fits. Exactly one notice, naming 사전.url, is therefore expected.
    for (const auto &url : host.links.LinkUrls())
        if (url->Name == "사전")
            url->Path = "http://dict.test/" + QByteArray(8192, 'q');
    host.Calls.clear();
    const auto told = runUnderFileSizeLimit(4096, [this] {
        tab.Mui_LinkUrl_ExportFavoritesClick();
        const QStringList notices = host.Calls.filter(QStringLiteral("ShowNotice"));
        return notices.size() == 1 && notices[0].contains(QStringLiteral("즐겨찾기를 저장하지 못했습니다.")) &&
               notices[0].contains(QStringLiteral("사전.url"));
    });
    // The outcome is an optional: it must hold a value before the callback's own verdict is read.
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(*told) << "the person was not told";
    // Opened afresh by its path, so it reads whatever file stands there after the failed export,
    // even if the earlier one had been replaced.
    QFile after(shortcut);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), good);
}

} // namespace
