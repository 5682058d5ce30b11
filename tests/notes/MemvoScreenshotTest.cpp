// Pictures of the program's windows for a person to look at: with ORLIN_SCREENSHOT_DIR naming a
// folder (best under Xvfb with QT_QPA_PLATFORM=xcb) the note manager, the three option pages and
// the alarm dialog.
#include "MemvoFixture.h"
#include "notes/NoteDialogs.h"
#include "notes/NoteOptions.h"

#include <QTabWidget>

using namespace memvo;

TEST_F(MemvoFixture, WindowsForTheEye)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    QDir().mkpath(folder);
    TFrm_Orlin_Memvo *memvo = Start();
    const char *texts[] = {"3시 회의 (2층 회의실)", "총무팀 내선 2041, 전산실 내선 3300", "주간 보고서 금요일까지 제출",
                           "택배 찾기"};
    for (const char *text : texts)
        StoredNote(QString::fromUtf8(text));
    TFrm_NewNote::NoteWindows().first()->ChangeTitle(QString::fromUtf8("오늘 할 일"));
    Refresh();
    memvo->ShowManager();
    Select(1);
    QTest::qWait(300);
    EXPECT_TRUE(memvo->grab().save(QDir(folder).filePath("memvo-manager.png")));

    TFrm_Options options(*memvo);
    options.show();
    const char *pages[] = {"memvo-options-basic.png", "memvo-options-newnote.png", "memvo-options-alarm.png"};
    for (int i = 0; i < 3; ++i) {
        options.Pages()->setCurrentIndex(i);
        QTest::qWait(200);
        EXPECT_TRUE(options.grab().save(QDir(folder).filePath(QLatin1String(pages[i]))));
    }
    options.close();

    TFrm_NewNote *note = TFrm_NewNote::NoteWindows().first();
    TFrm_SetAlarm alarm(note, QDateTime(QDate::currentDate(), QTime(15, 30)), true, note->Code());
    alarm.show();
    QTest::qWait(200);
    EXPECT_TRUE(alarm.grab().save(QDir(folder).filePath("memvo-alarm.png")));
}
