#pragma once
// The rich edit of the chat views and inputs, the note composer and the received note: RTF in
// and out through core/Rtf.h, selection attributes, text and tagged pictures (emoticons) at the
// caret, plain-text paste and drop, and links (http, https, www., mailto) shown underlined and
// opened with a click through TCommonClass::OpenURL. Main thread only.

#include <QColor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <functional>

// Character attributes as the windows set and read them.
struct TTextAttributes
{
    QString Name;   // font family
    qreal Size = 0; // points
    QColor Color;   // invalid: the edit's own text colour
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TTextAttributes &) const = default;

    QTextCharFormat ToFormat() const;
    // Properties a format leaves open are taken from base (the document's font).
    static TTextAttributes FromFormat(const QTextCharFormat &format, const QFont &base);
};

class TRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // The content as RTF.
    QByteArray Rtf() const;
    // Replaces the content with rtf; false when it was shown as plain text (not RTF, or refused).
    bool SetRtf(const QByteArray &rtf);
    // Puts rtf in place of the selection, every paragraph mark a line break; the caret follows.
    bool InsertRtf(const QByteArray &rtf);
    // The text with CR LF between lines, pictures left out.
    QString PlainText() const;
    // A document's text with CR LF between lines; each picture gives pictureText of its format.
    static QString TextOf(const QTextDocument *document,
                          const std::function<QString(const QTextImageFormat &)> &pictureText = {});

    // The attributes of the selection's first character, or the typing attributes without one.
    TTextAttributes SelAttributes() const;
    // Apply to the selection, or to the typing attributes without one; an invalid colour and an
    // empty name or zero size leave those alone.
    void SetSelAttributes(const TTextAttributes &attributes);
    void SetSelFontName(const QString &name);
    void SetSelSize(qreal points);
    void SetSelColor(const QColor &color);
    void SetSelStyle(bool bold, bool italic, bool underline, bool strikeOut);

    // Text and pictures at the caret, replacing the selection; the caret ends behind them.
    void InsertText(const QString &text, const TTextAttributes &attributes);
    void InsertPicture(const QImage &picture, int tag = -1);
    // A picture object into any document: the image is stored under name in the document.
    static void InsertPicture(QTextCursor &cursor, const QImage &picture, const QString &name, int tag,
                              const QTextCharFormat &format);
    // The format of a picture object of that size, stored in its document under name.
    static QTextImageFormat PictureFormat(const QSize &size, const QString &name, int tag,
                                          const QTextCharFormat &format);
    // The tag of a picture object, or -1.
    static int PictureTag(const QTextFormat &format);
    // A character format with a picture's own properties taken out, so text written in it
    // stays text.
    static QTextCharFormat TextFormatOf(const QTextCharFormat &format);

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value);
    // Characters the user may bring in by typing, pasting or dropping; 0 for no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = qMax(0, value); }

    struct TLink
    {
        int Start = 0;
        int Length = 0;
        QString Url; // what opens: "www." addresses get "http://"
        bool operator==(const TLink &) const = default;
    };
    static QList<TLink> FindLinks(const QString &text);
    // The link under a point of the viewport, or empty.
    QString LinkAt(const QPoint &point) const;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int Room() const;

    int FMaxLength = 0;
    QPoint FPressedAt;
};
