// Pictures of the message box and its dialogs for a person to look at (ORLIN_SCREENSHOT_DIR).
#include "MessageBoxWindowFixture.h"
#include "client/Screenshot.h"
#include "history/uDialogViewer.h"
#include "history/uHistoryDialogs.h"
#include "testserver/WebServer.h"
#include "fakes/LoopbackAddress.h"

#include <QLineEdit>
#include <QTimer>

// Fills one store with notes, a file transfer and a dialog, opens the real windows over it and
// saves a picture of each state. The records go in first, because the message box reads them when
// a box is chosen, and the web server is ready before the first note is selected, since its
// preview shows the attachments' state. The box is then led through 102, 101, 302 and 201, the
// dialog viewer is opened from the last, and the lock and auto-save dialogs come at the end. The
// assertions guard the steps; nothing here compares the pictures.
TEST_F(MessageBoxWindowFixture, Screenshots)
{
    // Without a folder to write to there is nothing to do, so an ordinary run reports a skip and
    // not a pass.
    if (qEnvironmentVariableIsEmpty("ORLIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    const struct
    {
        const char *sender, *name, *unique, *options;
        const char *title;
        int minutes;
    } received[] = {
        {"org.kim", "김민준", "U1", "F:2,V:0,U:1", "주간 회의 자료 공유드립니다", 5},
        {"org.lee", "이서연", "U2", "F:0,V:0,U:0,C:1", "취소된 쪽지", 15},
        {"org.park", "박지훈", "U3", "F:1,V:1,U:0", "계약서 검토 요청 (보호)", 35},
        {"~admin", "관리자", "U4", "F:0,V:0,U:0", "서버 점검 안내", 60},
        {"org.choi", "최유진", "U5", "F:0,V:0,U:0", "점심 약속 확인", 90},
    };
    // The session stays at the fixture's default S1 for each note, so sender and unique code tell
    // them apart; the calls after the loop rely on that.
    for (const auto &r : received) {
        Note note;
        note.sender = r.sender;
        note.senderName = QString::fromUtf8(r.name);
        note.unique = r.unique;
        note.options = r.options;
        note.title = QString::fromUtf8(r.title);
        note.date = Recent(r.minutes);
        // Lists in a frame header put %20 before each entry, and spaces inside a value are written
        // as %20 too. The two Attach names go with the two AttachServer keys a1 and a2, for which
        // the web server below is given a status.
        note.header = "RecvID: %20org.me%20org.kang\r\nRecvName: %20" + QByteArray("나") + "%20" +
                      QByteArray("강하늘") + "\r\nRefRecvID: %20org.yoon\r\nRefRecvName: %20" + QByteArray("윤도현") +
                      "\r\nTitle: " + QByteArray(r.title).replace(" ", "%20") +
                      "\r\nDate: " + note.date.toUtf8().replace(" ", "%20") +
                      "\r\nAttach: %20weekly.xlsx%20chart.png\r\nAttachServer: %20a1%20a2\r\n"
                      "Font: Name=굴림 Style= Color=0 Size=10";
        ASSERT_TRUE(Receive(note));
    }
    // ProtectInRecvMsg takes sender, unique, session, while ReadInRecvMSG takes sender, session,
    // unique. Each is a plain string, so swapped arguments would still compile. U3 ends up
    // protected and read, U5 read.
    history.ProtectInRecvMsg(QStringLiteral("org.park"), QStringLiteral("U3"), QStringLiteral("S1"));
    history.ReadInRecvMSG(QStringLiteral("org.choi"), QStringLiteral("S1"), QStringLiteral("U5"));
    history.ReadInRecvMSG(QStringLiteral("org.park"), QStringLiteral("S1"), QStringLiteral("U3"));

    // A sent note whose delivery was never confirmed, and one delivered.
    for (const char *unique : {"SU1", "SU2"}) {
        Note sent;
        sent.sender = "org.me";
        sent.unique = unique;
        sent.session = unique;
        sent.title = QStringLiteral("견적서 송부");
        // The third character tells the two apart: SU1 is dated 25 minutes ago, SU2 45.
        sent.date = Recent(unique[2] == '1' ? 25 : 45);
        sent.header = "RecvID: %20org.kim\r\nRecvName: %20" + QByteArray("김민준") + "\r\nTitle: t";
        ASSERT_TRUE(Send(sent, {{QStringLiteral("org.kim"), QStringLiteral("김민준"), QStringLiteral("R")}}));
    }
    // Each sent note uses its unique code as its session too, so this call names SU2 and leaves
    // SU1 as it is.
    history.DoneInSendMSG(QStringLiteral("SU2"));

    TFileSave transfer;
    transfer.SessionCode = QStringLiteral("F1");
    transfer.UniqueCode = QStringLiteral("FU1");
    transfer.SenderID = QStringLiteral("org.me");
    transfer.SenderName = QStringLiteral("나");
    transfer.RecvID = QStringLiteral("org.kim");
    transfer.RecvName = QStringLiteral("김민준");
    transfer.Title = transfer.Contents = QStringLiteral("3분기 보고서 자료입니다.");
    transfer.State = QStringLiteral("S");
    transfer.SendDate = Recent(20);
    // Index and parent build the tree, with -1 for the top level: 추세.png (4) hangs under 그림 (3),
    // which hangs under 보고서 (1). Folders carry size 0.
    const struct
    {
        qint64 index, parent;
        const char *type, *path;
        qint64 size;
    } files[] = {{1, -1, "D", "/home/me/보고서", 0},
                 {2, 1, "F", "/home/me/보고서/3분기 실적.xlsx", 482113},
                 {3, 1, "D", "/home/me/보고서/그림", 0},
                 {4, 3, "F", "/home/me/보고서/그림/추세.png", 1203334},
                 {5, -1, "F", "/home/me/요약.pdf", 73421}};
    for (const auto &f : files) {
        TFileTransferInfo info;
        info.Index = f.index;
        info.ParentIndex = f.parent;
        info.Type = f.type;
        // The path is stored as CP949 bytes, so the UTF-8 literal has to pass through QString
        // first.
        info.FileName = Cp949::fromUnicode(QString::fromUtf8(f.path));
        info.Size = f.size;
        transfer.Files.append(info);
    }
    ASSERT_TRUE(history.SaveInSendFile(transfer));

    // The attachments' validity from the test web server.
    testserver::WebServer web({orlin::test::Loopback(22), 6935});
    // Address and port must match the ones put in FilePathInfo.Dynamic below, or the attachment
    // states do not arrive and the wait further down runs for its full five seconds.
    ASSERT_TRUE(web.Listen());
    web.SetAttachStatus(QStringLiteral("a1"), "a1\r\n2024-03-01 09:00:00\r\n2024-03-31 09:00:00");
    web.SetAttachStatus(QStringLiteral("a2"), "a2\r\nERROR\r\n-");
    user->FilePathInfo.Dynamic = QStringLiteral("http://%1:6935/orlin/dynamic/").arg(orlin::test::Loopback(22));
    // The fixture sets only the saving of notes; dialogs have a setting of their own, given before
    // the SaveInDialog calls.
    history.SetDialogAutoSave([] { return 1; });
    const TRcvUserInfoList members{{QStringLiteral("org.kim"), QStringLiteral("김민준"), QStringLiteral("R")},
                                   {QStringLiteral("org.me"), QStringLiteral("나"), QStringLiteral("R")}};
    const char *lines[][2] = {{"org.kim", "안녕하세요, 회의 자료 보셨나요?"},
                              {"org.kim", "수정본은 https://wiki.example/q3 에 올렸습니다."},
                              {"org.me", "네, 확인했습니다. 오후에 의견 드릴게요."},
                              {"org.me", "그림 2번은 최신 수치로 바꾸겠습니다."},
                              {"org.kim", "감사합니다!"}};
    int n = 0;
    for (const auto &line : lines) {
        // n is raised here and used again in the date, so the first line is DL1 at 14:01:00 and
        // the fifth DL5 at 14:05:00.
        const QByteArray unique = "DL" + QByteArray::number(++n);
        const QByteArray date = "Date: 2024-03-05%2014:0" + QByteArray::number(n) + ":00";
        // The shared session D1 makes the five lines one dialog, which is why row 0 of the dialog
        // list is enough later. The title is the first line's text in each call.
        ASSERT_TRUE(history.SaveInDialog(
            QStringLiteral("D1"), QString::fromLatin1(line[0]), QStringLiteral("P"),
            Frame(line[0], "D1", unique.constData(), date, QByteArray(line[1])), QString::fromLatin1(unique),
            QString::fromLatin1(line[0]) == QLatin1String("org.me") ? QStringLiteral("나 님의 말")
                                                                    : QStringLiteral("김민준 님의 말"),
            QString::fromUtf8(lines[0][1]), Recent(40), members, QString::fromUtf8(line[1])));
    }

    TFrm_History *form = Open();
    form->resize(980, 760);
    form->show();
    // The list opens newest first, so row 0 is org.kim's note of five minutes ago.
    Select(form->LV_List_MSG, 0);
    form->LV_List_MSG->setFocus();
    QElapsedTimer waited;
    waited.start();
    // The second attachment shows "-" until its state has come. The wait is not asserted: after
    // five seconds the picture is taken as the list stands.
    while (form->Lv_AttachFile->topLevelItem(1)->text(1) == QLatin1String("-") && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    SaveScreenshot(*form, QStringLiteral("messagebox-102.png"));
    ChooseBox(form, 101);
    SaveScreenshot(*form, QStringLiteral("messagebox-101.png"));
    ChooseBox(form, 302);
    Select(form->LV_List_File, 0);
    SaveScreenshot(*form, QStringLiteral("messagebox-302.png"));
    ChooseBox(form, 201);
    Select(form->LV_List_Dialog, 0);
    form->LV_List_DialogDblClick();
    // front() needs at least one viewer, so the count is checked first.
    ASSERT_EQ(TFrm_DialogViewer::OpenDialogViewers().size(), 1u);
    TFrm_DialogViewer *viewer = TFrm_DialogViewer::OpenDialogViewers().front();
    // Calls the timer's handler directly until it stops the timer, so the whole transcript is in
    // the picture without waiting for real ticks.
    while (viewer->Tm_ViewDialog->isActive())
        viewer->Tm_ViewDialogTimer();
    SaveScreenshot(*viewer, QStringLiteral("dialog-viewer.png"));
    delete viewer;
    delete form;

    TFrm_LockHistory lock(mainForm.get(), *user, services, {});
    lock.show();
    lock.Edt_PWD->setText(QStringLiteral("abcd"));
    SaveScreenshot(lock, QStringLiteral("lock-dialog.png"));
    TFrm_AutoSaveHistory autoSave(mainForm.get(), *user);
    autoSave.show();
    SaveScreenshot(autoSave, QStringLiteral("autosave-dialog.png"));
}
