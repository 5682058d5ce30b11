#pragma once
// TFrm_Options: the program's settings in three pages (basics, new notes, alarms) and the wipe
// of all notes. It reads from and writes to the main window's context and settings.

#include "notes/NoteDialogs.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace memvo {

class TFrm_Orlin_Memvo;

class TFrm_Options : public TNoteDialog
{
    Q_OBJECT
public:
    explicit TFrm_Options(TFrm_Orlin_Memvo &memvo);
    QTabWidget *Pages() const { return Pc_Options; }

protected:
    void OkClick() override;

private:
    QWidget *BuildBasicPage();
    QWidget *BuildNewNotePage();
    QWidget *BuildAlarmPage();
    // Leaves a value of 100..600 in edit; otherwise says so and puts back the default.
    bool CheckSize(QLineEdit *edit, const char *message, const char *reset);

    TFrm_Orlin_Memvo &FMemvo;
    QTabWidget *Pc_Options = nullptr;
    QCheckBox *Chb_Basic_Autorun = nullptr;
    QRadioButton *Rb_Basic_TrayiconDblClick_1 = nullptr, *Rb_Basic_TrayiconDblClick_2 = nullptr;
    QPushButton *Btn_Basic_Init = nullptr;
    QLineEdit *Edt_NewNote_SizeW = nullptr, *Edt_NewNote_SizeH = nullptr;
    std::unique_ptr<TFontChoice> FFont;
    std::unique_ptr<TColorChoice> FColor;
    QCheckBox *Chb_NewNote_Bg = nullptr;
    bool FSizeRejected = false;
    QCheckBox *Chb_Alarm_Type_Sound = nullptr, *Chb_Alarm_Type_Nudge = nullptr, *Chb_Alarm_Type_Msg = nullptr;
};

} // namespace memvo
