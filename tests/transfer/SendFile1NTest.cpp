// The one-to-many send window without peers: the row status table and speed cell, the
// receivers (the limit, the picker, dragged groups), the send checks and the encryption question,
// the hidden windows it starts, the row buttons, and closing.
#include "../client/Screenshot.h"
#include "TransferFixture.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/NodeDragObject.h"
#include "core/UserInfo.h"
#include "fakes/EventLoopWait.h"
#include "fakes/RecordingMainWindow.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFile1NGrid.h"
#include "transfer/SendFileForm.h"
#include "transfer/SendFileMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Builds a confirmed, unblocked buddy who is online unless the caller says otherwise. The id
// doubles as the name, so texts that show names can be compared with plain ids. Relation 3 is what
// the tests expect to be accepted; the tests pass 1 for a person who must be left out.
TBuddyInfo Person(const QByteArray &id, const char *status = "ONL", int relation = 3)
{
    TBuddyInfo b;
    b.SetKind(1);
    b.SetUID(id);
    b.SetName(id);
    b.SetStatusCode(status);
    b.SetRelationState(relation);
    b.SetBlockFlag("N");
    return b;
}

// Icon 6 marks a person whose presence is not shown.
class IconMain : public RecordingMainWindow
{
public:
    // Ids listed here get icon 6, which makes the window skip them when it builds its rows,
    // whatever status code they carry.
    QByteArrayList Hidden;
    int GetStatusImageIndex(const TBuddyInfo &b) override { return Hidden.contains(b.UID()) ? 6 : 0; }
    // Counts the recorded calls that begin with this operation. The word boundary after the name
    // keeps a longer operation with the same beginning out of the count. The name goes into the
    // pattern unescaped, so it must be a plain word.
    qsizetype Count(const QString &operation) const
    {
        return Calls.filter(QRegularExpression(QStringLiteral("^") + operation + QStringLiteral("\\b"))).size();
    }
};

// Runs the window without dialogs or peers: the context's callbacks write what they are asked into
// string lists, which the tests compare whole. A comparison with a one-element list therefore also
// proves that no second box or question came.
class SendFile1NTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        user.UserID = user.LoginID = QStringLiteral("kim");
        user.StatusCode = "ONL";
        UserInfo = &user;
        context.Main = &main;
        context.DataDir = path(QStringLiteral("data")) + QLatin1Char('/');
        context.Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        // Reads the answer at the moment of the question, so a test can change it between two
        // clicks on the same window.
        context.Ask = [this](QWidget *, const QString &text, QMessageBox::StandardButtons) {
            questions << text;
            return answer;
        };
        // Flattens the request to "title max width id,id,..." and keeps the callback. Nothing is
        // chosen until the test calls pick itself, which stands for the user confirming the
        // picker.
        context.PickReceivers = [this](QWidget *, const QString &title, int max, int width, const TArrBuddyInfo &preset,
                                       std::function<QWidget *(const TArrBuddyInfo &)> onSelect) {
            QStringList ids;
            for (const TBuddyInfo &b : preset)
                ids << QString::fromUtf8(b.UID());
            picker << QStringLiteral("%1 %2 %3 %4").arg(title).arg(max).arg(width).arg(ids.join(QLatin1Char(',')));
            pick = std::move(onSelect);
        };
    }
    void TearDown() override
    {
        // The window goes first, while the user, the main window and the context it was given are
        // still in place. If the test has already closed it, the QPointer is null and the delete
        // does nothing. The flush then carries out pending deleteLater calls before UserInfo is
        // cleared.
        delete window.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserInfo = nullptr;
        TransferTest::TearDown();
    }
    // The window has no parent, so the test owns it. A second call overwrites the pointer without
    // deleting the earlier window; a test that opens twice must get rid of the first one before.
    TFrm_SendFile1N *Open()
    {
        window = new TFrm_SendFile1N(nullptr, context);
        return window;
    }
    // A window to lee, park and choi with one file; the memo when given.
    TFrm_SendFile1N *OpenWithThree(const QString &memo = QString())
    {
        Open();
        // The order matters: rows follow the order of adding, so when all three are shown lee is
        // row 0, park row 1 and choi row 2.
        for (const char *id : {"lee", "park", "choi"})
            window->AddReceiver(Person(id), true);
        WriteFile(path(QStringLiteral("a.txt")), "abc");
        window->AddFiles({path(QStringLiteral("a.txt"))});
        window->MREdt_Contents->SetMemo(memo);
        return window;
    }
    TGroupInfo *AddGroup(const char *id, const char *parent)
    {
        auto group = std::make_unique<TGroupInfo>();
        group->SetKind(1);
        group->SetGroupID(id);
        group->SetParentID(parent);
        group->SetName(id);
        // Taken before the list is handed the unique_ptr, which may be empty after the call.
        TGroupInfo *kept = group.get();
        user.GroupList().AddGroup(group, false);
        return kept;
    }
    void AddBuddy(const char *id, const char *group, const char *status = "ONL", int relation = 3)
    {
        auto b = std::make_unique<TBuddyInfo>(Person(id, status, relation));
        b->SetGroupID(group);
        user.BuddyList().AddBuddy(b, false);
    }
    // Plays a drag by sending the enter and the drop straight to the receivers' edit. Both events
    // are delivered synchronously, so the mime data on the stack outlives them.
    void DropOnReceivers(std::unique_ptr<TNodeDragObject> chain)
    {
        TNodeDragMimeData data(std::move(chain));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->EditRcvUser, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->EditRcvUser, &drop);
    }
    static std::unique_ptr<TNodeDragObject> Node(int state, TNodeDragObject::TNodeData data)
    {
        return std::make_unique<TNodeDragObject>(nullptr, QFont(), QPixmap(), QString(), state, data, QRect(), QPoint(),
                                                 false);
    }
    QStringList Statuses() const
    {
        QStringList texts;
        for (int row = 0; row < window->Grid()->rowCount(); ++row)
            texts << window->Grid()->Text(row, TSendFile1NGrid::colStatus);
        return texts;
    }

    TUserInfo user{QFont(), QString()};
    IconMain main;
    TTransferWindowContext context;
    QStringList boxes, questions, picker;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<QWidget *(const TArrBuddyInfo &)> pick;
    // Turns null when the window is destroyed, by the test or by itself; the closing tests rely on
    // this to see that it is gone.
    QPointer<TFrm_SendFile1N> window;
};

TEST(SendFile1NGridTest, EachStatusCodeHasItsTextColourButtonAndHintAndTheSpeedCellItsFormat)
{
    TSendFile1NGrid grid(nullptr);
    grid.FillRow(0, QIcon(), "lee", QStringLiteral("이영희"));
    EXPECT_EQ(grid.Text(0, TSendFile1NGrid::colTime), QStringLiteral("00:00:00/00:00:00"));
    using B = TSendFile1NGrid;
    const struct
    {
        int code;
        const char *text;
        // Red sits in the lowest byte: 0x0000FF is pure red, and 0xB76D0D is red 0x0D, green 0x6D,
        // blue 0xB7.
        quint32 bgr;
        bool bold;
        TSendFile1NGrid::TButton button;
        const char *hint;
    } table[] = {
        {0, "오프라인", 0x676767, false, B::btnNone, "상대방이 오프라인 상태입니다."},
        {1, "응답대기", 0x676767, false, B::btnNone, "[연결됨] 상대방의 응답을 기다립니다."},
        {2, "전송중(P2P)", 0xB76D0D, true, B::btnCancel, "파일을 보냅니다.(P2P)"},
        {3, "전송중(중계)", 0xB76D0D, true, B::btnCancel, "파일을 보냅니다.(중계서버)"},
        {4, "전송취소", 0x0000FF, true, B::btnResend, "[실패] 상대방에게 파일전송을 취소했습니다.(재전송가능)"},
        {5, "수신취소", 0x0000FF, true, B::btnResend, "[실패] 상대방이 파일수신을 취소했습니다.(재전송가능)"},
        {6, "전송완료", 0x676767, true, B::btnNone, "[완료] 상대방에게 파일전송을 완료하였습니다."},
        {7, "전송실패", 0x0000FF, true, B::btnResend, "[실패] 파일전송에 실패했습니다.(재전송가능)"},
        {8, "연결끊김", 0x0000FF, true, B::btnResend,
         "[실패] 상대방과의 연결이 끊어져 파일전송에 실패했습니다.(재전송가능)"},
        {9, "응답없음", 0x0000FF, true, B::btnResend,
         "[실패] 상대방이 응답하지 않아 파일전송에 실패했습니다.(재전송가능)"},
        {10, "저장실패", 0x0000FF, true, B::btnResend, "[실패] 상대방이 받은 파일을 저장하지 못했습니다.(재전송가능)"},
        {11, "요청종료", 0x0000FF, true, B::btnResend,
         "[실패] 상대방의 접속이 끊어져 파일전송 요청이 끝났습니다.(재전송가능)"},
    };
    for (const auto &c : table) {
        // The codes run one after another on the same row, so each must also undo what the last
        // one left. Code 6 after code 5, for instance, has to take the resend button away again.
        grid.SetStatus(0, c.code);
        const QTableWidgetItem *cell = grid.item(0, TSendFile1NGrid::colStatus);
        EXPECT_EQ(cell->text(), QString::fromUtf8(c.text)) << c.code;
        const QColor colour = cell->foreground().color();
        EXPECT_EQ(quint32(colour.red() | colour.green() << 8 | colour.blue() << 16), c.bgr) << c.code;
        EXPECT_EQ(cell->font().bold(), c.bold) << c.code;
        EXPECT_EQ(grid.Button(0), c.button) << c.code;
        EXPECT_EQ(grid.cellWidget(0, TSendFile1NGrid::colButton) != nullptr, c.button != B::btnNone) << c.code;
        EXPECT_EQ(cell->toolTip(), QStringLiteral("[이영희]\r\n") + QString::fromUtf8(c.hint)) << c.code;
    }
    // One past the last code of the table: an unknown code yields null, so callers have to check
    // the result.
    EXPECT_EQ(grid.StatusLook(12), nullptr);

    // Speed: megabytes with one decimal; 0 leaves the cell; completion fills the bar, clears it.
    grid.SetStatus(0, 2);
    // A value short of 100, so that the full bar checked below can come only from the change to
    // status 6.
    grid.SetProgress(0, 40);
    // The divisor is 1048576: 1572864 gives 1.5, and 104857 gives just under 0.1 and is rounded to
    // it. The zero has to follow a real speed, since it is expected to show the previous text
    // unchanged.
    const struct
    {
        qint64 bytes;
        const char *shown;
    } speeds[] = {{1572864, "1.5 mb/s"}, {0, "1.5 mb/s"}, {104857, "0.1 mb/s"}, {1048576 * 12, "12.0 mb/s"}};
    for (const auto &s : speeds) {
        grid.SetSpeed(0, s.bytes);
        EXPECT_EQ(grid.Text(0, TSendFile1NGrid::colSpeed), QString::fromUtf8(s.shown)) << s.bytes;
    }
    EXPECT_FALSE(grid.AllCompleted());
    grid.SetStatus(0, 6);
    EXPECT_EQ(grid.Progress(0), 100);
    EXPECT_TRUE(grid.Text(0, TSendFile1NGrid::colSpeed).isEmpty());
    EXPECT_TRUE(grid.AllCompleted());
}

TEST_F(SendFile1NTest, TakesTenReceiversAndThePickersAnswerReplacesThem)
{
    Open();
    // A buddy without an id is not taken; the result is the number of receivers, still 0.
    EXPECT_EQ(window->AddReceiver(TBuddyInfo(), true), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(window->AddReceiver(Person("p" + QByteArray::number(i)), true), i + 1);
    // The list is full, yet a person already on it gets the current count and no box: the
    // duplicate is recognised before the limit is applied.
    EXPECT_EQ(window->AddReceiver(Person("p3"), true), 10);
    EXPECT_EQ(window->AddReceiver(Person("eleven"), true), -1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("10명만 전송 가능합니다.")});
    // With false as the second argument the limit is not enforced and the eleventh person is
    // listed. The picker below therefore starts from eleven people, while its own maximum stays
    // 10.
    EXPECT_EQ(window->AddReceiver(Person("eleven"), false), 11);
    window->RefreshReceivers();
    EXPECT_TRUE(window->EditRcvUser->text().startsWith(QStringLiteral("p0, p1, p2, ")));

    window->MImg_AddUserClick();
    ASSERT_EQ(picker.size(), 1);
    EXPECT_TRUE(picker[0].startsWith(QStringLiteral("파일 전송 (사용자 추가) 10 608 p0,p1,")));
    // Only confirmed people are taken, and no more than ten.
    TArrBuddyInfo picked{Person("lee"), Person("asking", "ONL", 1), Person("park")};
    // Called as the picker would on confirmation. The eleven earlier receivers are dropped, and
    // "asking" is left out for relation 1, so two names remain.
    EXPECT_EQ(pick(picked), window.data());
    EXPECT_EQ(window->EditRcvUser->text(), QStringLiteral("lee, park"));
}

TEST_F(SendFile1NTest, ADroppedGroupIsCountedFirstThenItsReachableMembersAreAdded)
{
    TGroupInfo *team = AddGroup("G1", "");
    AddGroup("G1a", "G1");
    AddBuddy("a", "G1");
    AddBuddy("b", "G1a"); // in a subgroup
    AddBuddy("off", "G1", "OFF");
    AddBuddy("asking", "G1", "ONL", 1);
    AddBuddy("kim", "G1"); // the user
    Open();
    // Five listed plus the group's five members (a, b, off, asking and kim) make exactly ten,
    // which still fits. Only a and b are then added, giving seven.
    for (int i = 0; i < 5; ++i)
        window->AddReceiver(Person("p" + QByteArray::number(i)), true);
    // Five members for five free places: the reachable ones come.
    DropOnReceivers(Node(1, team));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(window->EditRcvUser->text(), QStringLiteral("p0, p1, p2, p3, p4, a, b"));
    // Seven listed: five members do not fit the three places; nobody is added.
    DropOnReceivers(Node(1, team));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("동시에 파일 전송이 가능한 사용자 수는 10명입니다.")});
    EXPECT_EQ(window->Receivers().size(), 7u);
}

TEST_F(SendFile1NTest, SendChecksAndTheQuestionAboveOneGibibyte)
{
    Open();
    window->MImg_SendClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("전송대상 및 전송할 파일을 확인하여 주십시오.")});

    // The temp folder cannot be made here, so the encryption fails at once.
    context.DataDir = path(QStringLiteral("a-file")) + QLatin1Char('/');
    // A regular file now stands where the data folder should be, so no folder can be created
    // beneath it.
    WriteFile(path(QStringLiteral("a-file")), "x");
    const QString big = path(QStringLiteral("big.bin"));
    // Starts each case with a new window, because a failed encryption leaves the old one's
    // controls disabled. The file gets its length before it is added, and the lists are cleared
    // last so that they hold only what the next click causes.
    auto sized = [&](qint64 size) {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        delete window.data();
        Open();
        window->AddReceiver(Person("lee"), true);
        window->AddFiles({big});
        window->Chk_Encrypt->setChecked(true);
        boxes.clear();
        questions.clear();
    };
    // Exactly 1024 × 1024 × 1024 bytes, which does not ask yet; the case further down is one byte
    // larger and does.
    sized(1073741824);
    window->MImg_SendClick();
    EXPECT_TRUE(questions.isEmpty());
    // The window is never shown here, so isVisible would be false in any case; isVisibleTo tells
    // whether the panel would appear along with its window.
    EXPECT_TRUE(window->Pnl_Encrypt->isVisibleTo(window));
    EXPECT_FALSE(window->MImg_Send->isEnabled());
    // The failure is reported through the event loop after the click has returned, so the test has
    // to wait for the box.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("파일 암호화에 실패하였습니다.")});
    EXPECT_FALSE(window->Pnl_Encrypt->isVisibleTo(window));
    // After a failure the window does not go back to editing: sending, adding files and the
    // encryption choice stay disabled, and no rows were made.
    EXPECT_FALSE(window->MImg_Send->isEnabled());
    EXPECT_FALSE(window->MImg_AddFile->isEnabled());
    EXPECT_FALSE(window->Chk_Encrypt->isEnabled());
    EXPECT_EQ(window->Grid()->rowCount(), 0);

    sized(1073741825);
    answer = QMessageBox::No;
    window->MImg_SendClick();
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "대용량 파일의 암호화전송시 전송시간이 오래걸릴수 있습니다.\r\n계속 진행하시겠습니까?")});
    // Declining, unlike failing, leaves the window ready to send again with nothing started.
    EXPECT_FALSE(window->Encrypting());
    EXPECT_TRUE(window->MImg_Send->isEnabled());
    EXPECT_TRUE(window->Chk_Encrypt->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());

    // Banned words stop the send with the box.
    user.Bannedword = QStringLiteral("비밀");
    window->MREdt_Contents->SetMemo(QStringLiteral("비밀 자료"));
    // The file is still over the limit and the answer still No, so getting this box shows that the
    // word check comes before the encryption question.
    window->MImg_SendClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "내용에 금칙어가 포함되어 전송 할 수 없습니다.\r\n금칙어를 삭제하고, 다시 전송하십시오.")});
}

TEST_F(SendFile1NTest, EachShownReceiverGetsARowAndEachReachableOneAHiddenSend)
{
    main.Hidden = {"choi"};
    OpenWithThree(QStringLiteral("회의 자료"));
    // A fourth receiver after choi. As choi gets no row, jung lands on row 2, not 3: a row number
    // is not an index into the receivers.
    window->AddReceiver(Person("jung", "OFF"), true);
    window->Chk_Encrypt->setChecked(false);
    // Taken before the click, because the window then grows by the height of the grid panel.
    const int heightBefore = window->height();
    window->MImg_SendClick();

    // choi's presence is not shown: no row. jung is offline: a row, no window.
    ASSERT_EQ(window->Grid()->rowCount(), 3);
    EXPECT_EQ(Statuses(),
              (QStringList{QStringLiteral("응답대기"), QStringLiteral("응답대기"), QStringLiteral("오프라인")}));
    EXPECT_EQ(window->Grid()->Text(0, TSendFile1NGrid::colName), QStringLiteral("lee"));
    // "0" in the window column marks a row without a hidden window; the other rows carry the key
    // of theirs.
    EXPECT_EQ(window->Grid()->Text(2, TSendFile1NGrid::colWindow), QStringLiteral("0"));
    EXPECT_EQ(TFrm_SendFile::WindowCount(), 2);
    for (int row : {0, 1}) {
        TFrm_SendFile *hidden = window->RowWindow(row);
        ASSERT_TRUE(hidden);
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(hidden->ReceiverId(), window->Grid()->Text(row, TSendFile1NGrid::colId).toUtf8());
        EXPECT_EQ(window->Grid()->Text(row, TSendFile1NGrid::colWindow), hidden->Key);
        EXPECT_EQ(hidden->NameList(), window->NameList());
        EXPECT_EQ(hidden->MemoText(), QStringLiteral("회의 자료"));
        EXPECT_EQ(hidden->Password(), window->Password());
        EXPECT_EQ(hidden->TempFolder(), window->TempFolder());
        EXPECT_FALSE(hidden->MImg_Send->isEnabled()); // its send button was pressed
    }
    // One request for each hidden window: lee and park, but neither choi nor jung.
    EXPECT_EQ(main.Count(QStringLiteral("SendRMS")), 2);
    EXPECT_EQ(window->Grid()->height(), window->Grid()->FittingHeight());
    EXPECT_EQ(window->height(), heightBefore + window->Pnl_Grid->height());
    EXPECT_GE(window->width(), window->Grid()->FittingWidth()); // every column shows
    EXPECT_FALSE(window->Pnl_RcvUser->isVisibleTo(window));
    EXPECT_EQ(window->Lbl_ContentsInfo->text(), QStringLiteral("파일 보내기는 상대방이 수신시 전송이 시작됩니다."));
}

TEST_F(SendFile1NTest, AMemoLeftAsThePlaceholderOrBlankIsNotHandedOn)
{
    for (const QString &memo : {QString(), QStringLiteral("   ")}) {
        OpenWithThree(memo);
        window->MImg_SendClick();
        ASSERT_TRUE(window->RowWindow(0));
        EXPECT_TRUE(window->RowWindow(0)->MemoText().isEmpty());
        EXPECT_TRUE(window->RowWindow(0)->MREdt_Contents->Placeholder());
        // The next round overwrites the pointer, so this window must go now; otherwise nothing
        // would delete it.
        delete window.data();
    }
}

TEST_F(SendFile1NTest, WhenNobodyCanReceiveTheWindowSaysSoAndCloses)
{
    main.Hidden = {"lee", "park", "choi"};
    OpenWithThree();
    window->MImg_SendClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "파일전송을 할수 있는 사용자가 없습니다.\r\n상대방이 접속중인지 확인하여 주십시오.")});
    // Closing destroys the window through a deferred delete. No event loop runs in the test at
    // this point, so the event has to be delivered by hand before the pointer can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(TFrm_SendFile::WindowCount(), 0);
}

TEST_F(SendFile1NTest, RowButtonsCancelAndResendAndAllCompletedClosesTheWindow)
{
    OpenWithThree(QStringLiteral("메모"));
    window->Chk_Encrypt->setChecked(true);
    window->MImg_SendClick();
    // With encryption on, the rows appear only once the files are encrypted, so they cannot be
    // read right after the click.
    ASSERT_TRUE(WaitUntil([&] { return window->Grid()->rowCount() == 3; }, 10000));
    QPointer<TFrm_SendFile> lee = window->RowWindow(0);
    QPointer<TFrm_SendFile> park = window->RowWindow(1);

    // lee's transfer runs; the cancel button asks, then his hidden window reports and closes.
    window->SendFileStatus(0, 2);
    EXPECT_EQ(window->Grid()->Button(0), TSendFile1NGrid::btnCancel);
    answer = QMessageBox::No;
    window->Grid_RecvListButtonClick(0);
    // The cancel reaches the hidden window as a posted event. Delivering the events after a No as
    // well proves that none was queued.
    QApplication::sendPostedEvents();
    EXPECT_TRUE(lee);
    answer = QMessageBox::Yes;
    window->Grid_RecvListButtonClick(0);
    QApplication::sendPostedEvents();
    // The first flush lets the hidden window report and close; its deletion is a deferred event,
    // which is asked for by type.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(lee);
    EXPECT_EQ(Statuses()[0], QStringLiteral("전송취소"));
    EXPECT_EQ(window->Grid()->Button(0), TSendFile1NGrid::btnResend);
    EXPECT_EQ(questions, (QStringList{QStringLiteral("lee님에게 보내는 파일전송을 취소하시겠습니까?"),
                                      QStringLiteral("lee님에게 보내는 파일전송을 취소하시겠습니까?")}));

    // Resent with the window gone: a fresh one with the encryption, password and memo.
    questions.clear();
    // Puts a speed into the cell so that the empty cell checked below proves that resending resets
    // the row.
    window->SendFileSpeed(0, 1572864);
    window->Grid_RecvListButtonClick(0);
    EXPECT_EQ(questions, QStringList{QStringLiteral("lee님에게 재전송 하시겠습니까?")});
    TFrm_SendFile *fresh = window->RowWindow(0);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->ReceiverId(), QByteArray("lee"));
    EXPECT_TRUE(fresh->Chk_Encrypt->isChecked());
    EXPECT_EQ(fresh->Password(), window->Password());
    EXPECT_EQ(fresh->MemoText(), QStringLiteral("메모"));
    EXPECT_EQ(window->Grid()->Text(0, TSendFile1NGrid::colWindow), fresh->Key);
    EXPECT_EQ(Statuses()[0], QStringLiteral("응답대기"));
    EXPECT_TRUE(window->Grid()->Text(0, TSendFile1NGrid::colSpeed).isEmpty());
    EXPECT_EQ(window->Grid()->Progress(0), 0);

    // park cancelled at his side; his window still exists, so it sends again itself.
    window->SendFileStatus(1, 5);
    // Earlier sends are already in the count, so only the difference matters: a resend through the
    // surviving window makes one new request.
    const int rms = main.Count(QStringLiteral("SendRMS"));
    window->Grid_RecvListButtonClick(1);
    QApplication::sendPostedEvents();
    EXPECT_EQ(window->RowWindow(1), park.data());
    EXPECT_EQ(main.Count(QStringLiteral("SendRMS")), rms + 1);

    // Setting the last of the three rows to completed starts the close timer. The window stays for
    // that second, so it can still be examined here.
    for (int row = 0; row < 3; ++row)
        window->SendFileStatus(row, 6);
    EXPECT_TRUE(window->Timer_Close->isActive());
    EXPECT_EQ(window->Timer_Close->interval(), 1000);
}

TEST_F(SendFile1NTest, ClosingStopsTheEncryptionEndsEveryHiddenSendAndDeletesTheTempFolder)
{
    OpenWithThree();
    window->MImg_SendClick();
    // Copied while the window exists; it cannot be asked after closing.
    const QString temp = window->TempFolder();
    // The folder and a file in it are made by hand, so that there is something on disk for the
    // closing to remove.
    QDir().mkpath(temp);
    WriteFile(temp + QStringLiteral("/copy.enc1"), "x");
    QList<QPointer<TFrm_SendFile>> hidden;
    for (int row = 0; row < 3; ++row)
        hidden << window->RowWindow(row);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    for (const auto &h : hidden)
        EXPECT_FALSE(h);
    EXPECT_FALSE(QFileInfo::exists(temp));

    // Closed while encrypting: the thread ends before the folder goes.
    OpenWithThree();
    // Forty files of 200000 bytes, 8 MB together, give the encryption enough work to be still
    // running when the window is closed; the assertion after the click checks that it has begun.
    for (int i = 0; i < 40; ++i)
        WriteFile(path(QStringLiteral("many/%1.bin").arg(i)), Pattern(200000));
    window->AddFiles({path(QStringLiteral("many"))});
    window->Chk_Encrypt->setChecked(true);
    window->MImg_SendClick();
    ASSERT_TRUE(window->Encrypting());
    const QString folder = window->TempFolder();
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(TFrm_SendFile::WindowCount(), 0);
}

TEST_F(SendFile1NTest, PictureOfTheGridWithMixedStatuses)
{
    // Runs only when a folder for the pictures is named in the environment; it checks nothing
    // itself and just saves an image.
    if (qEnvironmentVariable("ORLIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    Open();
    const char *names[] = {"이영희", "박민수", "최지훈", "정수진", "강하늘"};
    int i = 0;
    for (const char *id : {"lee", "park", "choi", "jung", "kang"}) {
        // Reads i before the next line advances it, so the fifth person, kang, is the offline one.
        TBuddyInfo b = Person(id, i == 4 ? "OFF" : "ONL");
        b.SetName(Cp949::fromUnicode(QString::fromUtf8(names[i++])));
        window->AddReceiver(b, true);
    }
    QDir().mkpath(path(QStringLiteral("docs")));
    WriteFile(path(QStringLiteral("docs/report.pdf")), Pattern(300000));
    window->AddFiles({path(QStringLiteral("docs"))});
    window->MREdt_Contents->SetMemo(QStringLiteral("회의 자료입니다."));
    window->RefreshReceivers();
    window->show();
    window->MImg_SendClick();
    // The states are set by hand to show different looks side by side: completed, direct, through
    // the relay and cancelled by the receiver, while kang's row keeps its offline state. As not
    // all rows are completed, the window does not start to close.
    window->SendFileStatus(0, 6);
    window->SendFileTime(0, QStringLiteral("00:00:04/00:00:00"));
    window->SendFileStatus(1, 2);
    window->SendFileProgress(1, 45);
    window->SendFileSpeed(1, 1572864);
    window->SendFileTime(1, QStringLiteral("00:00:03/00:00:04"));
    window->SendFileStatus(2, 3);
    window->SendFileProgress(2, 12);
    window->SendFileSpeed(2, 524288);
    window->SendFileTime(2, QStringLiteral("00:00:03/00:00:21"));
    window->SendFileStatus(3, 5);
    window->SendFileProgress(3, 0);
    SaveScreenshot(*window, QStringLiteral("send-file-1n-grid.png"));
}

} // namespace
