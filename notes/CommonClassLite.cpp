/*
 * Gives the note program static helpers that keep no changing state between calls. Many go
 * straight on to the core class or the platform layer. The logic added here checks the form of
 * note codes, cuts text by its code-page-949 length, hands text to another window and turns dates
 * into text and back. In the date methods a null QDateTime and the constant day zero stand for
 * each other.
 */
#include "notes/CommonClassLite.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "platform/Programs.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QUrl>
#include <stdexcept>

namespace memvo {

namespace {

// The day a stored date 0 stands for.
const QDateTime DateZero(QDate(1899, 12, 30), QTime(0, 0));

// An invalid date prints as day zero. ReadDateTime maps that day back to null, so an unset date
// survives being stored in the long form.
QString formatOrZero(const QDateTime &when, const QString &format)
{
    return (when.isValid() ? when : DateZero).toString(format);
}

} // namespace

void TCommonClassLite::DeleteFolderContents(const QString &folder, bool removeFolder)
{
    TCommonClass::DeleteFolder(folder, removeFolder);
}

QString TCommonClassLite::GetSpecialFolder(SpecialFolder id, bool create)
{
    switch (id) {
    case SpecialFolder::LocalAppData:
        return TCommonClass::GetSpecialFolderPath(TCommonClass::SpecialFolder::LocalAppData, create);
    case SpecialFolder::Documents:
        return TCommonClass::GetSpecialFolderPath(TCommonClass::SpecialFolder::Documents, create);
    case SpecialFolder::Desktop:
        return TCommonClass::GetSpecialFolderPath(TCommonClass::SpecialFolder::Desktop, create);
    }
    return {};
}

void TCommonClassLite::ForceFolder(const QString &folder)
{
    if (folder.isEmpty() || QDir(folder).exists())
        return;
    // Notes are private: every folder this program makes is the owner's alone.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, ownerOnly);
}

void TCommonClassLite::SetDoubleBuffered(QWidget *control, bool flag)
{
    TCommonClass::SetDoubleBufferedAll(control, flag);
}

QRect TCommonClassLite::GetWorkArea()
{
    // This size is what the caller gets if the core call leaves the rectangle unchanged.
    QRect rect(0, 0, 1024, 768);
    TCommonClass::GetWorkArea(rect);
    return rect;
}

QString TCommonClassLite::RandomText(int count)
{
    return TCommonClass::RandomCode(count);
}

QString TCommonClassLite::NewNoteCode()
{
    return TCommonClass::MakeUniqueCode();
}

bool TCommonClassLite::IsNoteCode(const QString &code)
{
    if (code.size() != 20)
        return false;
    // The range test must come before the cast to char, which keeps only the low 8 bits: U+0141
    // would become 0x41, the letter A, and pass.
    for (const QChar c : code)
        if (c.unicode() > 0x7F || !TCommonClass::RandomCodeAlphabet.contains(char(c.unicode())))
            return false;
    return true;
}

TCommonClassLite::TCopyDataAnswer TCommonClassLite::SendCopyDataText(const QString &className, const QString &caption,
                                                                     const QString &text)
{
    TCopyDataAnswer answer;
    const platform::ProgramWindowRef window = platform::FindWindow(className, caption);
    if (window.isNull())
        return answer;
    // Found is set before sending, so a caller can tell a window that answered 0 from no window at
    // all.
    answer.Found = true;
    // The messenger reads command texts as UTF-8; the receiver counts the terminating zero.
    QByteArray block = text.toUtf8();
    block.append('\0');
    platform::SendCopyData(window, 1001, block, answer.Answer);
    return answer;
}

bool TCommonClassLite::OpenInBrowser(const QString &url)
{
    return platform::openUrl(QUrl(url));
}

QString TCommonClassLite::EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    return TCommonClass::EllipsisText(text, metrics, maxWidth);
}

QByteArray TCommonClassLite::CutText(const QByteArray &text, int &count)
{
    // Here count may stay negative or above the length, so callers should take the size from the
    // returned bytes.
    if (count < 0 || count >= text.size())
        return text;
    // Example: one ASCII byte and two double-byte characters make 5 bytes. With count 2 the whole
    // part is 1 byte, so count becomes 1 + 2 = 3. The qMin keeps count within the text.
    const int whole = int(Cp949::cut(text, count).size());
    // A cut inside a double-byte character takes the whole character.
    if (whole < count)
        count = qMin(whole + 2, int(text.size()));
    return text.left(count);
}

QString TCommonClassLite::CutToCodePageLength(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype at = 0;
    // The total is tested before a character is added, so the result can pass maxBytes by a byte:
    // two Korean syllables with maxBytes 3 are both kept, 4 bytes in all. A maxBytes of 0 or less
    // gives an empty text.
    while (at < text.size() && bytes < maxBytes) {
        // A surrogate pair is taken as one step, so the cut never falls between its halves.
        const qsizetype step = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(at, step);
        // A character outside ASCII counts as at least 2 bytes, even when its conversion comes out
        // shorter.
        bytes += character.at(0).unicode() < 0x80 ? 1 : int(qMax<qsizetype>(Cp949::fromUnicode(character).size(), 2));
        at += step;
    }
    return text.left(at);
}

QDateTime TCommonClassLite::ParseDateTime19(const QString &text)
{
    try {
        return TCommonClass::ParseDateTimeText(text);
    } catch (const std::invalid_argument &) {
        return {};
    }
}

QDateTime TCommonClassLite::ReadDateTime(const QString &text)
{
    QDateTime when;
    try {
        when = TCommonClass::TextToDateTime(text);
    } catch (const std::invalid_argument &) {
        return {};
    }
    // Only midnight of day zero means unset; any other time on that day is returned as a real
    // date.
    return when == DateZero ? QDateTime() : when;
}

QString TCommonClassLite::FormatDateTimeLong(const QDateTime &when)
{
    return formatOrZero(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TCommonClassLite::FormatDateTimeShort(const QDateTime &when)
{
    return formatOrZero(when, QStringLiteral("yyyy-MM-dd HH:mm"));
}

int TCommonClassLite::PrinterCount()
{
    return TCommonClass::GetPrinterCount();
}

bool TCommonClassLite::HasDefaultPrinter()
{
    return TCommonClass::HasDefaultPrinter();
}

} // namespace memvo
