// The options dialog and the three note dialogs.
#include "MemvoFixture.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "notes/MFontComboBox.h"
#include "notes/MemvoSettings.h"
#include "notes/NoteDialogs.h"
#include "notes/NoteOptions.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

using namespace memvo;

namespace {

// EXPECT is used because ASSERT works only in functions that return void. The failure message
// names the widget that was not found.
template<class T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

// The size is checked in two places, on OK and on leaving the edit. Either way the bad text is
// replaced by a valid size and the dialog does not close on that click.
TEST_F(MemvoFixture, SizesOutsideTheirRangeAreRefusedAndTheDialogStaysOpen)
{
    TFrm_Orlin_Memvo *memvo = Start();
    struct Case
    {
        const char *edit;
        QString typed;
        const char *message;
        const char *reset;
    };
    // One width below the range, one that is no number and one height above the range. The last
    // column is what the edit holds after the refusal.
    const Case cases[] = {
        {"Edt_NewNote_SizeW", QStringLiteral("99"), "가로 크기의 유효 범위를 벗어나는 값입니다.", "250"},
        {"Edt_NewNote_SizeW", QStringLiteral("abc"), "가로 크기의 유효 범위를 벗어나는 값입니다.", "250"},
        {"Edt_NewNote_SizeH", QStringLiteral("601"), "세로 크기의 유효 범위를 벗어나는 값입니다.", "150"},
    };
    for (const Case &c : cases) {
        notices.clear();
        TFrm_Options options(*memvo);
        options.show();
        auto *edit = child<QLineEdit>(&options, c.edit);
        edit->setText(c.typed);
        // click() moves no focus, so the edit does not report that it was left and the check made
        // by OK itself is what is tested.
        options.OkButton()->click();
        EXPECT_EQ(notices, QStringList(QString::fromUtf8(c.message))) << c.typed.toStdString();
        EXPECT_EQ(edit->text(), QLatin1String(c.reset));
        EXPECT_TRUE(options.isVisible());
        // Rejected is also the result a dialog has before it is finished, so this says only that
        // OK did not accept it.
        EXPECT_EQ(options.result(), QDialog::Rejected);
    }
    // Leaving the edit with a bad value says so too, and the click that left it keeps the dialog open.
    TFrm_Options options(*memvo);
    options.show();
    auto *width = child<QLineEdit>(&options, "Edt_NewNote_SizeW");
    width->setText(QStringLiteral("50"));
    // setText does not emit editingFinished, so the test emits it in place of a user leaving the
    // edit.
    emit width->editingFinished();
    EXPECT_EQ(width->text(), QStringLiteral("250"));
    // This first click stands for the one that took the focus away and is swallowed. The next
    // finds 250 in the edit and no pending refusal, so it accepts.
    options.OkButton()->click();
    EXPECT_TRUE(options.isVisible());
    options.OkButton()->click();
    EXPECT_EQ(options.result(), QDialog::Accepted);
}

// Changes options in one program and reads them from a second one over the same registry, so
// values held only in memory would not pass.
TEST_F(MemvoFixture, OkStoresTheSettingsTheNextStartReads)
{
    TFrm_Orlin_Memvo *memvo = Start();
    {
        TFrm_Options options(*memvo);
        child<QLineEdit>(&options, "Edt_NewNote_SizeW")->setText(QStringLiteral("320"));
        child<QLineEdit>(&options, "Edt_NewNote_SizeH")->setText(QStringLiteral("180"));
        child<QRadioButton>(&options, "Rb_NewNote_Bg_3")->setChecked(true);
        child<QComboBox>(&options, "Cb_NewNote_FontSize")->setCurrentText(QStringLiteral("14"));
        child<QComboBox>(&options, "Cb_NewNote_FontColor")->setCurrentText(QStringLiteral("Red"));
        child<QCheckBox>(&options, "Chb_NewNote_Bg")->setChecked(false);
        child<QCheckBox>(&options, "Chb_Alarm_Type_Sound")->setChecked(false);
        child<QRadioButton>(&options, "Rb_Basic_TrayiconDblClick_1")->setChecked(true);
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isVisibleTo tells whether this box would show along with its dialog.
        EXPECT_FALSE(child<QCheckBox>(&options, "Chb_Alarm_Type_Msg")->isVisibleTo(&options));
        options.OkButton()->click();
        EXPECT_EQ(options.result(), QDialog::Accepted);
    }
    // The dialog refers to this program, so its block has ended by now. The old memvo pointer is
    // dead from here until Start returns the new one.
    program.reset();
    memvo = Start();
    const TMemvoContext &context = memvo->Context();
    EXPECT_EQ(context.SizeW, 320);
    EXPECT_EQ(context.SizeH, 180);
    EXPECT_EQ(context.DefaultColorIndex, 3);
    EXPECT_EQ(context.DefaultFont.pointSize(), 14);
    // Red is in the lowest byte of the stored colour, so "Red" reads back as 0x0000FF and not
    // 0xFF0000.
    EXPECT_EQ(context.DefaultFontColor, 0x0000FFu);
    EXPECT_FALSE(context.Options.IsAllUseColor);
    EXPECT_FALSE(context.Options.TypeSound);
    // Left untouched in the dialog, so it must come through the save unchanged beside the sound
    // option that was switched off.
    EXPECT_TRUE(context.Options.TypeNudge);
    // The button's number is not the stored value: the one ending in _1 gives 0, with which a
    // double click on the tray icon shows the manager.
    EXPECT_EQ(memvo->Settings().TrayDblClickNewNote, 0);
}

// Checks both ends of the setting: what the dialog writes to the registry and what TRegInfo then
// reports for the same user.
TEST_F(MemvoFixture, AutorunIsWhatTheMessengerReadsAtLogon)
{
    TFrm_Orlin_Memvo *memvo = Start();
    TUserInfo user{QFont(), QString()};
    // The same user as in the run line; the settings are kept by user, so another id would find
    // none of them.
    user.UserID = QStringLiteral("org.kim");
    user.LoginState = 2;
    // Collects each reported plug-in as id:name. The 4 and the name in the expected "4:메모장" are
    // those of the run line.
    const auto startedAtLogon = [&] {
        QStringList started;
        TRegInfo::GetUserAutorunPlugin(TRegInfoContext{user}, [&](int id, const QString &name) {
            started << QString::number(id) + QLatin1Char(':') + name;
        });
        return started;
    };
    const QString key = memvo->SettingsKey();
    // On comes before off because each round expects the opposite of what it sets: the first finds
    // the box clear, the second finds it ticked by the first.
    for (bool on : {true, false}) {
        TFrm_Options options(*memvo);
        auto *autorun = child<QCheckBox>(&options, "Chb_Basic_Autorun");
        EXPECT_EQ(autorun->isChecked(), !on);
        autorun->setChecked(on);
        options.OkButton()->click();
        platform::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(key));
        // Switching off removes the value instead of storing a zero, so its mere presence is the
        // setting. Name stays in both cases.
        EXPECT_EQ(reg.valueExists(QStringLiteral("Autorun")), on);
        EXPECT_EQ(reg.readString(QStringLiteral("Name")), QString::fromUtf8("메모장"));
        EXPECT_EQ(startedAtLogon(), on ? QStringList(QString::fromUtf8("4:메모장")) : QStringList());
    }
}

// The fixture hands each dialog to onDialog in place of exec, so the dialog is filled in and
// confirmed inside the Show call and the note can be checked right after it.
TEST_F(MemvoFixture, TheNoteDialogsChangeTheirNoteByItsCode)
{
    Start();
    TFrm_NewNote *note = StoredNote(QStringLiteral("dialogs"));
    const QString code = note->Code();

    // Title: Enter in the edit is OK; at most 100 characters.
    onDialog = [](QWidget *dialog) {
        auto *edit = child<QLineEdit>(dialog, "Edt_Title");
        edit->setText(QString(120, QLatin1Char('t')));
        QTest::keyClick(edit, Qt::Key_Return);
    };
    program->Context().ShowTitleDialog(code);
    // Of the 120 characters set, the first 100 are kept.
    EXPECT_EQ(note->NoteInfo().Title, QString(100, QLatin1Char('t')));

    // Alarm: 23 o'clock today, unchecked: the time is kept and nothing rings.
    onDialog = [](QWidget *dialog) {
        child<QComboBox>(dialog, "Cb_Hour")->setCurrentText(QStringLiteral("23"));
        child<QComboBox>(dialog, "Cb_Minute")->setCurrentText(QStringLiteral("0"));
        child<QCheckBox>(dialog, "Chb_IsAlarm")->setChecked(false);
        child<QPushButton>(dialog, "MImg_OK")->click();
    };
    program->Context().ShowAlarmDialog(code);
    const QDateTime alarm(QDate::currentDate(), QTime(23, 0));
    EXPECT_EQ(note->NoteInfo().AlarmTime, alarm);
    EXPECT_FALSE(note->NoteInfo().IsAlarm);
    // The alarm's own moment is passed in, so there is no waiting for 23:00. Only the cleared
    // IsAlarm keeps the note still.
    TFrm_NewNote::CheckAlarms(alarm);
    EXPECT_FALSE(note->IsShaking());

    // Font and colour: a font the list lacks shows, and then takes, the list's first name.
    QFont missing(QStringLiteral("No Such Font Family"), 11);
    note->ApplyNoteInfo(missing, 0, 2);
    onDialog = [](QWidget *dialog) {
        // Button 2 is checked because ApplyNoteInfo gave the note colour index 2. Choosing 7 below
        // changes the colour, while the font controls are left alone.
        EXPECT_TRUE(child<QRadioButton>(dialog, "Rb_NewNote_Bg_2")->isChecked());
        child<QRadioButton>(dialog, "Rb_NewNote_Bg_7")->setChecked(true);
        child<QPushButton>(dialog, "MImg_OK")->click();
    };
    program->Context().ShowFontDialog(code);
    // The dialog replaces only the family it cannot offer; the size of 11 set above survives.
    EXPECT_EQ(note->NoteInfo().Font.family(), TMFontComboBox::FixedFontNames().first());
    EXPECT_EQ(note->NoteInfo().Font.pointSize(), 11);
    EXPECT_EQ(note->NoteInfo().ColorIndex, 7);

    // A dialog for a note closed meanwhile changes nothing.
    onDialog = [&](QWidget *dialog) {
        note->close();
        // Lets the event loop run so that the close is complete before OK looks the note up by its
        // code. The note pointer must not be used after this.
        QTest::qWait(1);
        child<QPushButton>(dialog, "MImg_OK")->click();
    };
    program->Context().ShowTitleDialog(code);
    EXPECT_FALSE(TFrm_NewNote::FindNote(code));
}
