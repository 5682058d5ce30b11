#pragma once
// The program's common dialogs (open, save, colour, font, print) and its message box. They
// behave like the toolkit's own dialogs except that a dialog blocks only the window that owns
// it: while a file is chosen for one chat window, every other window stays usable. Dialogs are
// the toolkit's non-native ones, centred over their owner and never placed above or left of the
// screen's origin; after a dialog closes the window that was active before is active again.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QFileDialog;
class QPrinter;
class QWidget;

class TMyCommonDialog : public QObject
{
    Q_OBJECT
public:
    explicit TMyCommonDialog(QWidget *Owner);
    ~TMyCommonDialog() override;

    QWidget *Owner() const { return FOwner.data(); }
    bool Ctl3D = true;
    int HelpContext = 0;
    std::function<void(TMyCommonDialog *Sender)> OnShow;
    std::function<void(TMyCommonDialog *Sender)> OnClose;

    // The dialog window while Execute runs, else null.
    QDialog *Window() const { return FWindow.data(); }

    // Where a dialog of the size goes over its owner: centred, each coordinate at least 0.
    static QPoint CenterOverOwner(const QRect &owner, const QSize &dialog);

protected:
    // Runs dialog blocking only the owner's window; true when it was accepted.
    bool Run(QDialog *dialog);

private:
    QPointer<QWidget> FOwner;
    QPointer<QDialog> FWindow;
};

class TMyOpenDialog : public TMyCommonDialog
{
    Q_OBJECT
public:
    enum TOpenOption {
        ofOverwritePrompt = 0x1,
        ofHideReadOnly = 0x2,
        ofAllowMultiSelect = 0x4,
        ofPathMustExist = 0x8,
        ofFileMustExist = 0x10,
        ofEnableSizing = 0x20,
    };

    explicit TMyOpenDialog(QWidget *Owner);

    QString FileName;
    QStringList Files;
    // "Description|*.ext;*.ext2|..." pairs; FilterIndex counts from 1.
    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt;
    QString Title;
    int Options = ofHideReadOnly | ofEnableSizing;
    QStringList HistoryList;

    std::function<void(TMyOpenDialog *Sender, bool &CanClose)> OnCanClose;
    std::function<void(TMyOpenDialog *Sender)> OnFolderChange;
    std::function<void(TMyOpenDialog *Sender)> OnSelectionChange;
    std::function<void(TMyOpenDialog *Sender)> OnTypeChange;

    QString InitialDir() const { return FInitialDir; }
    // Drops one trailing separator, except after a drive colon or on a one-character text.
    void SetInitialDir(const QString &folder);

    bool Execute();
    // While the dialog is open: what is typed or selected now and the chosen filter; else the
    // stored values.
    QString GetFileName() const;
    int GetFilterIndex() const;

    // The toolkit's name filters for a filter text ("Text|*.txt;*.log" -> "Text (*.txt *.log)").
    static QStringList NameFilters(const QString &filter);

protected:
    virtual bool SaveMode() const { return false; }

private:
    QString FInitialDir;
    QPointer<QFileDialog> FFileDialog;
};

class TMySaveDialog : public TMyOpenDialog
{
    Q_OBJECT
public:
    explicit TMySaveDialog(QWidget *Owner)
        : TMyOpenDialog(Owner)
    {}

protected:
    bool SaveMode() const override { return true; }
};

class TMyColorDialog : public TMyCommonDialog
{
    Q_OBJECT
public:
    explicit TMyColorDialog(QWidget *Owner)
        : TMyCommonDialog(Owner)
    {}

    QColor Color = Qt::black;
    // "ColorA".."ColorP" = six hex digits in blue, green, red order; a missing entry is an
    // empty slot.
    QStringList CustomColors;

    bool Execute();

    static constexpr int CustomSlots = 16;
    // The colour of a slot in CustomColors; invalid when the slot is empty or unreadable.
    static QColor CustomColor(const QStringList &entries, int slot);
    static QString CustomEntry(int slot, const QColor &color);
};

class TMyFontDialog : public TMyCommonDialog
{
    Q_OBJECT
public:
    enum TFontOption { fdEffects = 0x1, fdLimitSize = 0x2 };

    explicit TMyFontDialog(QWidget *Owner)
        : TMyCommonDialog(Owner)
    {}

    QFont Font;
    int Device = 0; // screen fonts; kept for callers
    int MinFontSize = 0;
    int MaxFontSize = 0;
    int Options = fdEffects;
    // The user pressed Apply: the font chosen so far.
    std::function<void(TMyFontDialog *Sender, const QFont &Font)> OnApply;

    bool Execute();
};

class TMyPrintDialog : public TMyCommonDialog
{
    Q_OBJECT
public:
    enum TPrintRange { prAllPages, prSelection, prPageNums };
    enum TPrintOption { poPrintToFile = 0x1, poPageNums = 0x2, poSelection = 0x4 };

    // printer is the program's current printer; the choice is made on it.
    TMyPrintDialog(QWidget *Owner, QPrinter &printer);

    bool Collate = false;
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
    int MinPage = 0;
    int MaxPage = 0;
    TPrintRange PrintRange = prAllPages;
    bool PrintToFile = false;
    int Options = 0;

    bool Execute();

private:
    QPrinter &FPrinter;
};

// The message box form: the text word-wrapped to at most half the screen's width, the buttons
// below it. Ctrl+C beeps and puts the box on the clipboard as plain text.
class TMyMessageForm : public QDialog
{
    Q_OBJECT
public:
    TMyMessageForm(const QString &caption, const QString &text, QWidget *parent = nullptr);

    QString ClipboardText() const;
    // Dashed lines around caption, text and the button captions ("&" removed, each followed by
    // three blanks), lines ended by CR LF.
    static QString ClipboardText(const QString &caption, const QString &text, const QStringList &buttons);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString FText;
    QStringList FButtons;
};

// The message box of the program: the application's title as caption, the text and one "OK"
// button, centred on the screen. Ctrl+C copies it as plain text. Returns when it is closed.
void MyShowMessage(const QString &text);
