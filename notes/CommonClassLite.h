#pragma once
// TCommonClassLite: the sticky-note program's own small helpers (class operations only): folders,
// the work area, note codes, the hand-over of a text to another program's window, text fitting,
// dates, byte-safe cutting of Korean text and the printers. Where the messenger's core has the
// same logic, these call it. Main thread only where a widget or a font is involved.

#include <QByteArray>
#include <QDateTime>
#include <QRect>
#include <QString>

class QFontMetrics;
class QWidget;

namespace memvo {

class TCommonClassLite
{
public:
    TCommonClassLite() = delete;

    // --- Folders ---
    // Deletes every file and subfolder below folder (links are removed, never followed); the
    // folder itself only when removeFolder.
    static void DeleteFolderContents(const QString &folder, bool removeFolder);
    // The user's special folders, created when create is set; empty when unknown.
    enum class SpecialFolder { LocalAppData, Documents, Desktop };
    static QString GetSpecialFolder(SpecialFolder id, bool create);
    // Creates folder with its missing parents (owner-only) unless it exists or is empty.
    static void ForceFolder(const QString &folder);

    // --- Windows ---
    static void SetDoubleBuffered(QWidget *control, bool flag);
    // The desktop without its panels.
    static QRect GetWorkArea();

    // --- Codes ---
    // count characters of the alphabet without I, J, L and O.
    static QString RandomText(int count);
    // Local time as yyyymmddhhnnsszzz and three random characters: 20 characters that never
    // repeat within the program.
    static QString NewNoteCode();
    // Whether code has the form NewNoteCode makes (20 characters of digits and the alphabet).
    static bool IsNoteCode(const QString &code);

    // --- Other programs ---
    struct TCopyDataAnswer
    {
        bool Found = false; // a window of that class and caption exists
        qintptr Answer = 0;
    };
    // Hands text (UTF-8 with its terminating zero, dwData 1001) to the window of that class and
    // caption and waits for its answer; sends nothing when no such window exists.
    static TCopyDataAnswer SendCopyDataText(const QString &className, const QString &caption, const QString &text);
    // Opens an http, https or mailto link in the browser; refuses any other kind.
    static bool OpenInBrowser(const QString &url);

    // --- Texts ---
    // Empty for an empty text or when maxWidth is not above the width of "..."; else as much of
    // text as fits beside "..." followed by "...", or the whole text when all of it fits there.
    static QString EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth);
    // Code-page-949 bytes: when count is below the length and cuts a double-byte character, count
    // grows to take the whole character; the first count bytes. Else the whole text, count unchanged.
    static QByteArray CutText(const QByteArray &text, int &count);
    // The characters of text whose code-page-949 bytes begin before maxBytes: never half a
    // double-byte character, and text that the code page lacks is kept as it is.
    static QString CutToCodePageLength(const QString &text, int maxBytes);

    // --- Dates (a null QDateTime is the date 0) ---
    // "yyyy?mm?dd?hh?nn?ss" of exactly 19 characters; null otherwise, and for parts that are no
    // numbers or out of range.
    static QDateTime ParseDateTime19(const QString &text);
    // The locale's form first, then ParseDateTime19; null when neither reads it.
    static QDateTime ReadDateTime(const QString &text);
    // "yyyy-mm-dd hh:nn:ss" / "yyyy-mm-dd hh:nn"; the date 0 as "1899-12-30 00:00(:00)".
    static QString FormatDateTimeLong(const QDateTime &when);
    static QString FormatDateTimeShort(const QDateTime &when);
    static int BoolToInt(bool value) { return value ? 1 : 0; }
    static bool IntToBool(qint64 value) { return value != 0; }

    // --- Printers ---
    static int PrinterCount();
    static bool HasDefaultPrinter();
};

} // namespace memvo
