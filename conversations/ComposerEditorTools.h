#pragma once
// The tools around the note composer's text: the font tool bar, the colour menu with its
// thirteen swatches, emoticons, the address of an open web page ("URL 첨부"), saving the text to
// the memo plug-in, the edit menu, plain-text pasting and the hidden size text. The composer
// owns one and places its tool bar above the text.
//
// Open web pages come from a page source; this desktop keeps no list of browser windows, so the
// default source finds none and "URL 첨부" does nothing.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <functional>

class MainWindowServices;
class QLabel;
class QMenu;
class QPushButton;
class TFontToolBar;
class TRichEdit;

class TComposerEditorTools : public QObject
{
    Q_OBJECT
public:
    // The swatches of the colour menu, as 0x00BBGGRR values.
    static const quint32 Swatches[13];
    static QColor SwatchColor(int index);
    // "(내용: <size>/50.00 KB)" for a text of that many ANSI bytes.
    static QString SizeText(qint64 bytes);

    TComposerEditorTools(QWidget *window, TRichEdit *editor, QFont &font, QColor &color, MainWindowServices *main);

    // The addresses of the open browsers' pages.
    std::function<QStringList()> WebPages = [] {
        return QStringList();
    };
    // Set while the composer writes into the editor itself: selection and size changes are
    // not followed then.
    bool Suppress = false;

    QWidget *ToolBar = nullptr;
    TFontToolBar *FontBar = nullptr;
    QLabel *Lbl_ContentsSize = nullptr;
    QMenu *Pmu_Edit = nullptr;
    QMenu *Pmu_Color = nullptr;
    QMenu *popmenuIeURL = nullptr;
    QPushButton *MImg_Emoticon = nullptr;
    QPushButton *MImg_URL = nullptr;
    QPushButton *MImg_Memo = nullptr;

    void MImg_EmoticonClick();
    QWidget *EmoticonSelected(const QString &code);
    void MImg_URLClick();
    // CR LF and the address between blanks at the caret.
    void InsertUrl(const QString &url);
    void MImg_MemoClick();
    void UpdateSizeText();
    void ShowEditMenu(const QPoint &globalPos);
    // The window was shown: the lists show the composer's font.
    void WindowShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildEditMenu();

    QWidget *FWindow;
    TRichEdit *FEditor;
    QFont &FFont;
    QColor &FColor;
    MainWindowServices *FMain;
};
