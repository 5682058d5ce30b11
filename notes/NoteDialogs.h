#pragma once
// The small modal dialogs of the sticky notes: font and colour, title and alarm of one note.
// Each knows its note only by the code and hands its result to the note through the class-wide
// look-ups, so a note closed meanwhile is simply not changed. The font and colour choices are
// shared with the options dialog.

#include <QDateTime>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace memvo {

class TMFontComboBox;

// Centred on its owner, closed by Escape, top-most, brought forward again 100 ms after it opened;
// "확인" and "취소".
// The owner is not the dialog's parent: a note may close while its dialog is open.
class TNoteDialog : public QDialog
{
    Q_OBJECT
public:
    TNoteDialog(QWidget *owner, const QString &caption);
    QPushButton *OkButton() const { return MImg_OK; }

protected:
    // The dialog's controls above the two buttons.
    void FinishLayout(QLayout *controls);
    virtual void OkClick() = 0;

private:
    QPushButton *MImg_OK = nullptr;
    QPushButton *MImg_Close = nullptr;
    QTimer *Tm_Start = nullptr;
    QPointer<QWidget> FOwner;
};

// The font name, size and colour boxes; the hidden panel Pnl_Font_View holds the choice.
class TFontChoice
{
public:
    TFontChoice(QWidget *parent, QGridLayout *grid, int row);
    void ShowFont(const QFont &font, quint32 color);
    QFont Font() const;
    quint32 Color() const; // 0x00BBGGRR

    static const QList<QPair<QString, quint32>> &StandardColors();

private:
    TMFontComboBox *MCb_NewNote_FontName;
    QComboBox *Cb_NewNote_FontSize;
    QComboBox *Cb_NewNote_FontColor;
    QFrame *Pnl_Font_View;
    quint32 FColor = 0;
};

// Ten panels painted with the note colours and a radio button under each.
class TColorChoice
{
public:
    TColorChoice(QWidget *parent, QGridLayout *grid, int row);
    void SetIndex(int index);
    // The first checked button (0 when none is).
    int Index() const;

private:
    QList<QRadioButton *> FButtons;
};

class TFrm_NoteFontBg : public TNoteDialog
{
    Q_OBJECT
public:
    TFrm_NoteFontBg(QWidget *owner, const QFont &font, quint32 fontColor, int colorIndex, const QString &code);

protected:
    void OkClick() override;

private:
    QString FCode;
    std::unique_ptr<TFontChoice> FFont;
    std::unique_ptr<TColorChoice> FColor;
    QCheckBox *Chb_NewNote_Bg;
};

class TFrm_ChangeTitle : public TNoteDialog
{
    Q_OBJECT
public:
    TFrm_ChangeTitle(QWidget *owner, const QString &title, const QString &code);

protected:
    void OkClick() override;

private:
    QString FCode;
    QLineEdit *Edt_Title;
};

class TFrm_SetAlarm : public TNoteDialog
{
    Q_OBJECT
public:
    TFrm_SetAlarm(QWidget *owner, const QDateTime &alarmTime, bool isAlarm, const QString &code);

protected:
    void OkClick() override;

private:
    QString FCode;
    QDateEdit *Dtp_Date;
    QComboBox *Cb_Hour;
    QComboBox *Cb_Minute;
    QCheckBox *Chb_IsAlarm;
};

} // namespace memvo
