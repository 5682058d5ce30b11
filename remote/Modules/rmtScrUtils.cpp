/*
 * Carries the clipboard between this desktop and a peer as a data set with one row per format.
 * ClipboardSetFromMime writes the rows and MimeFromClipboardSet reads them, with helpers that
 * build or undo the Windows layouts of HTML and bitmaps. ReadClipboardSet and WriteClipboardSet
 * connect the two to the application's clipboard, so they need a running QGuiApplication. The
 * other functions report local files, host names and the system version, or have no effect here.
 */
#include "remote/Modules/rmtScrUtils.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/Rtf.h"
#include "remote/Lib/RmtContainers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QtEndian>

namespace rmtScrUtils {
namespace {

// The named formats of the table besides MIME names.
const QString HtmlFormat = QStringLiteral("HTML Format");
const QString RtfFormat = QStringLiteral("Rich Text Format");
const QString RtfMime = QStringLiteral("text/rtf");

// A MIME type without parameters travels under its own name; everything else a peer names is
// some other program's private format and stays off this desktop.
bool isMimeName(const QString &name)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/"
                                                         "[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$"));
    // For example image/png passes, while text/plain;charset=utf-8 does not, because the semicolon
    // is outside the allowed set. Qt's own application/x-qt types fit the pattern and are turned
    // away separately.
    return shape.match(name).hasMatch() && !name.startsWith(QLatin1String("application/x-qt"));
}

// Formats of the local clipboard that the rows for 13, 1, 8, HTML and RTF already carry.
bool coveredByTable(const QString &mime)
{
    return mime.startsWith(QLatin1String("text/plain")) || mime.startsWith(QLatin1String("image/")) ||
           mime == QLatin1String("text/html") || mime == RtfMime || mime == QLatin1String("application/rtf") ||
           mime.startsWith(QLatin1String("application/x-qt"));
}

QByteArray withoutTrailingZeros(QByteArray bytes)
{
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// HTML on a Windows clipboard carries a header of byte offsets in front of the document.
QByteArray cfHtml(const QString &html)
{
    const QByteArray head = "<html><body>\r\n<!--StartFragment-->";
    const QByteArray tail = "<!--EndFragment-->\r\n</body></html>";
    const QByteArray fragment = html.toUtf8();
    const auto header = [](int startHtml, int endHtml, int startFragment, int endFragment) {
        return QString::asprintf("Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\n"
                                 "EndFragment:%010d\r\n",
                                 startHtml, endHtml, startFragment, endFragment)
            .toLatin1();
    };
    // The numbers are padded to 10 digits, so the header takes 105 bytes whatever the offsets are
    // and can be measured with zeros. The head adds 34, so a fragment of 9 bytes runs from 139 to
    // 148 and the document ends at 182. The offsets count UTF-8 bytes, not characters.
    const int headerLength = int(header(0, 0, 0, 0).size());
    const int startFragment = headerLength + int(head.size());
    const int endFragment = startFragment + int(fragment.size());
    const int endHtml = endFragment + int(tail.size());
    return header(headerLength, endHtml, startFragment, endFragment) + head + fragment + tail;
}

QString htmlOfCfHtml(const QByteArray &bytes)
{
    const auto offset = [&bytes](const char *key) -> qsizetype {
        const qsizetype at = bytes.indexOf(key);
        if (at < 0)
            return -1;
        const qsizetype from = at + qsizetype(qstrlen(key));
        const qsizetype end = bytes.indexOf('\r', from);
        bool ok = false;
        const qlonglong value = bytes.mid(from, end < 0 ? -1 : end - from).trimmed().toLongLong(&ok);
        return ok ? qsizetype(value) : -1;
    };
    const qsizetype start = offset("StartHTML:");
    const qsizetype end = offset("EndHTML:");
    // The offsets come from the data itself, so they are checked against its size before use. If
    // one is missing or does not fit, the whole text is taken as HTML.
    if (start >= 0 && start <= end && end <= bytes.size())
        return QString::fromUtf8(bytes.mid(start, end - start));
    return QString::fromUtf8(withoutTrailingZeros(bytes));
}

// A device-independent bitmap read back as a bitmap file: the file header in front of it tells
// where the pixels start (after the information header, the colour masks and the colour table).
QImage imageOfDib(const QByteArray &dib)
{
    if (dib.size() < 40)
        return {};
    const auto u32 = [&dib](int at) {
        return qFromLittleEndian<quint32>(dib.constData() + at);
    };
    const quint32 headerSize = u32(0);
    const quint32 bitCount = qFromLittleEndian<quint16>(dib.constData() + 14);
    const quint32 compression = u32(16);
    const quint32 coloursUsed = u32(32);
    if (headerSize < 40 || headerSize > quint32(dib.size()) || coloursUsed > 256)
        return {};
    // Only a header of exactly 40 bytes has the three colour masks behind it, 4 bytes each, when
    // the compression is 3.
    const quint32 masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // A colour count of 0 stands for the full table at 8 bits or fewer. At 8 bits that is 256
    // entries of 4 bytes, so the pixels start at 14 + 40 + 1024 = 1078; at 24 bits there is no
    // table and they start at 54.
    const quint32 colours = coloursUsed ? coloursUsed : bitCount <= 8 ? 1u << bitCount : 0;
    QByteArray file("BM");
    const auto put32 = [&file](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        file.append(bytes, 4);
    };
    put32(quint32(14 + dib.size()));
    put32(0);
    put32(14 + headerSize + masks + colours * 4);
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

// A row holds either a number or a name, and MimeFromClipboardSet looks at the name first. Empty
// data leaves no row.
void appendRow(TRmtDataSet &set, const QString &name, int number, const QByteArray &data)
{
    if (data.isEmpty())
        return;
    set.Append();
    if (name.isEmpty())
        set.SetInteger(QStringLiteral("fmt"), number);
    else
        set.SetText(QStringLiteral("form"), name);
    set.SetString(QStringLiteral("data"), data);
}

} // namespace

QString GetLocalComputerName()
{
    return TCommonClass::GetLocalComputerName();
}

QString GetLocalUserName()
{
    return TCommonClass::GetLoginUserName();
}

QByteArray ClipboardSetFromMime(const QMimeData &mime)
{
    TRmtDataSet set;
    if (mime.hasText()) {
        const QString text = mime.text();
        // size() counts 16-bit units, hence the doubling. The terminators added below mean that
        // even an empty text gives rows.
        QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        appendRow(set, {}, CF_UNICODETEXT, utf16.append(2, '\0'));
        appendRow(set, {}, CF_TEXT, Cp949::fromUnicode(text).append('\0'));
    }
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull())
            appendRow(set, {}, CF_DIB, Rtf::Dib(image));
    }
    if (mime.hasHtml())
        appendRow(set, HtmlFormat, 0, cfHtml(mime.html()));
    if (mime.hasFormat(RtfMime))
        appendRow(set, RtfFormat, 0, mime.data(RtfMime));
    for (const QString &format : mime.formats()) {
        if (!coveredByTable(format) && isMimeName(format))
            appendRow(set, format, 0, mime.data(format));
    }
    return set.ToCodeString();
}

// Builds clipboard content from a peer's rows, or returns null when none could be used. A row
// larger than what is left of the budget is skipped, not cut, and a later, smaller one may still
// fit: with a budget of 10, rows of 6, 5 and 3 bytes give the first and the third.
std::unique_ptr<QMimeData> MimeFromClipboardSet(const QByteArray &data, qsizetype budget)
{
    if (data.isEmpty())
        return nullptr;
    const std::unique_ptr<TRmtDataSet> set = TRmtDataSet::FromCode(data);
    auto mime = std::make_unique<QMimeData>();
    bool any = false;
    bool hasUnicode = false;
    for (set->First(); !set->GetEOF(); set->Next()) {
        const QByteArray bytes = set->GetString(QStringLiteral("data"));
        if (bytes.isEmpty() || bytes.size() > budget)
            continue;
        const QString name = set->GetText(QStringLiteral("form"));
        const int number = name.isEmpty() ? set->GetInteger(QStringLiteral("fmt")) : 0;
        bool used = true;
        if (name == HtmlFormat) {
            mime->setHtml(htmlOfCfHtml(bytes));
        } else if (name == RtfFormat) {
            mime->setData(RtfMime, withoutTrailingZeros(bytes));
        } else if (!name.isEmpty()) {
            used = isMimeName(name);
            if (used)
                mime->setData(name, bytes);
        } else if (number == CF_UNICODETEXT) {
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
            // The text ends at its terminator; without one, indexOf gives -1 and QString::left
            // returns the whole string.
            mime->setText(text.left(text.indexOf(QChar(0))));
            // Unicode text wins over CF_TEXT in either order: it overwrites an earlier one, and
            // this flag keeps a later one from replacing it.
            hasUnicode = true;
        } else if (number == CF_TEXT) {
            if (!hasUnicode)
                mime->setText(Cp949::toUnicode(bytes.left(bytes.indexOf('\0'))));
        } else if (number == CF_DIB) {
            const QImage image = imageOfDib(bytes);
            // A bitmap that cannot be read comes back as a null image and then uses up none of the
            // budget.
            used = !image.isNull();
            if (used)
                mime->setImageData(image);
        } else {
            used = false;
        }
        if (used) {
            budget -= bytes.size();
            any = true;
        }
    }
    return any ? std::move(mime) : nullptr;
}

QByteArray ReadClipboardSet()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Without clipboard data the result is the code of an empty set, not an empty array.
    return mime ? ClipboardSetFromMime(*mime) : TRmtDataSet().ToCodeString();
}

void WriteClipboardSet(const QByteArray &data)
{
    std::unique_ptr<QMimeData> mime = MimeFromClipboardSet(data);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // setMimeData takes ownership, hence release(). Data with nothing usable in it empties the
    // clipboard instead of leaving the old content there.
    if (mime)
        clipboard->setMimeData(mime.release());
    else
        clipboard->clear();
}

std::optional<QStringList> ReadClipboardFiles()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QStringList files;
    if (mime) {
        for (const QUrl &url : mime->urls()) {
            // Links to anything but local files are dropped; if none remain, the result is nullopt
            // rather than an empty list.
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

bool SafeGetVersion(TOSVersionInfo &info)
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
        if (match.hasMatch()) {
            info.dwOSVersionInfoSize = 148;
            info.dwMajorVersion = match.captured(1).toUInt();
            info.dwMinorVersion = match.captured(2).toUInt();
            // The third number is optional; a missing one is captured as an empty string, which
            // toUInt turns into 0.
            info.dwBuildNumber = match.captured(3).toUInt();
            return true;
        }
    }
    // On failure only the size field is written, and the version fields keep what the caller had
    // in them.
    info.dwOSVersionInfoSize = 0;
    return false;
}

bool ReadCursorInfo(TCursorInfo &)
{
    return false;
}

void ShowWallpaper() {}
void HideWallpaper() {}

bool PostCtrlAltDel(bool)
{
    return false;
}

void ToggleComposition() {}

} // namespace rmtScrUtils
