// Pictures of notes for a person to look at: with ORLIN_SCREENSHOT_DIR naming a folder (best
// under Xvfb with QT_QPA_PLATFORM=xcb) three notes on a desktop, one folded and one translucent.
#include "NoteWindowFixture.h"

#include <QDir>
#include <QPainter>

using namespace memvo;

TEST_F(NoteWindowFixture, ThreeNotesOnADesktop)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    QDir().mkpath(folder);
    context.Options.IsAllUseColor = true;
    context.TimerScale = 1.0;
    TFrm_NewNote *plain = Open();
    TFrm_NewNote *translucent = Open();
    TFrm_NewNote *folded = Open();
    plain->setGeometry(60, 60, 230, 210);
    translucent->setGeometry(200, 140, 230, 200);
    folded->move(470, 60);
    plain->ChangeTitle(QString::fromUtf8("오늘 할 일"));
    plain->Editor()->setPlainText(
        QString::fromUtf8("- 주간 보고서 제출\n- 3시 회의 (2층 회의실)\n- 택배 찾기\n\nhttps://intra.example.org"));
    translucent->ChangeTitle(QString::fromUtf8("전화번호"));
    translucent->Editor()->setPlainText(QString::fromUtf8("총무팀 내선 2041\n전산실 내선 3300"));
    translucent->SetupTransparency(120);
    folded->ChangeTitle(QString::fromUtf8("접어 둔 메모"));
    folded->Fold();
    QTest::qWait(400);

    QImage desktop(720, 400, QImage::Format_ARGB32);
    QPainter p(&desktop);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
    sky.setColorAt(1, QColor(0x8f, 0xb8, 0xde));
    p.fillRect(desktop.rect(), sky);
    for (TFrm_NewNote *note : {plain, translucent, folded}) {
        // Without a compositor the window's own opacity is not painted: blend it here.
        p.setOpacity(note->windowOpacity());
        p.drawPixmap(note->pos(), note->grab());
    }
    p.end();
    EXPECT_TRUE(desktop.save(QDir(folder).filePath("notes-three.png")));
    EXPECT_TRUE(plain->grab().save(QDir(folder).filePath("note-plain.png")));
    EXPECT_TRUE(folded->grab().save(QDir(folder).filePath("note-folded.png")));
}
