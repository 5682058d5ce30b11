/*
 * Formats, parses and cuts text: sizes, codes, dates, versions, quoted lists, wildcard masks and
 * strings limited by width or bytes. MakeUniqueCode puts a time stamp before a tail from
 * RandomCode, and StampToDateTimeText lays out such a stamp in the form ParseDateTimeText reads.
 * TextToDateTime tries the locale's and the display form before that fixed one. Only
 * MakeUniqueCode keeps changing state of its own between calls, behind its own lock.
 */
#include "core/CommonClass.h"
#include "core/DisplayText.h"

#include "core/Cp949.h"

#include <QFontMetrics>
#include <QLocale>
#include <QRandomGenerator>
#include <QSize>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

// Labels and pattern lists alternate between the bars. The first list repeats the extensions of
// the later ones, so a new extension belongs in both places.
const QString TCommonClass::PictureFileFilter = QStringLiteral(
    "All (*.bmp;*.gif;*.jpg;*.jpeg;*.jfif;*.jpe;*.png)|*.bmp;*.gif;*.jpg;*.jpeg;*.jfif;*.jpe;*.png|Windows Bitmap "
    "(*.bmp)|*.bmp|Graphics Interchange Format (*.gif)|*.gif|JPEG File Interchange Format "
    "(*.jpg;*.jpeg;*.jfif;*.jpe)|*.jpg;*.jpeg;*.jfif;*.jpe|Portable Network Graphics (*.png)|*.png");

// Must hold exactly 32 characters: RandomCode draws indexes 0 to 31, and MakeUniqueCode counts its
// possible tails as 32 * 32 * 32.
const QByteArray TCommonClass::RandomCodeAlphabet = QByteArrayLiteral("0123456789ABCDEFGHKMNPQRSTUVWXYZ");

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

} // namespace

// KB divides by 1024, but each larger unit is 1000 times the one before: 1536 gives 1.50 KB, and
// 1024000 gives 1.00 MB.
QString TCommonClass::SizeToText(qint64 size)
{
    if (size < 0)
        return QStringLiteral("0 KB");
    if (size < 1024)
        return QStringLiteral("%1 Byte").arg(size);
    if (size < 1024000)
        return twoDecimals(double(size) / 1024) + QStringLiteral(" KB");
    if (size < 1024000000)
        return twoDecimals(double(size) / 1024000) + QStringLiteral(" MB");
    return twoDecimals(double(size) / 1024000000) + QStringLiteral(" GB");
}

QString TCommonClass::RandomCode(int length)
{
    QString code;
    code.reserve(qMax(length, 0));
    for (int i = 0; i < length; ++i)
        code.append(QLatin1Char(RandomCodeAlphabet.at(int(QRandomGenerator::global()->bounded(32U)))));
    return code;
}

QString TCommonClass::MakeUniqueCode()
{
    // The random tail alone can repeat within one millisecond; remember the tails handed out in
    // the current millisecond and never let the clock part run backwards.
    static std::mutex lock;
    static qint64 lastMs = 0;
    static QString lastStamp;
    static std::unordered_set<QString> tails;
    constexpr size_t tailCount = 32 * 32 * 32;

    std::lock_guard guard(lock);
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Covers both a repeated millisecond and a clock set back: the last millisecond is kept,
    // together with its used tails. Once all 32768 tails are taken, the stamp moves one
    // millisecond ahead of the clock and the set starts empty.
    if (ms <= lastMs) {
        ms = lastMs;
        if (tails.size() >= tailCount) {
            ++ms;
            tails.clear();
        }
    } else {
        tails.clear();
    }
    if (ms != lastMs || lastStamp.isEmpty())
        lastStamp = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    lastMs = ms;
    QString tail;
    // Draws again until the tail is new. This ends because the step above leaves at least one tail
    // free.
    do {
        tail = RandomCode(3);
    } while (!tails.insert(tail).second);
    return lastStamp + tail;
}

// Uses the first 14 characters by position and ignores the rest, such as the milliseconds and tail
// of a MakeUniqueCode result. Nothing is checked: missing characters leave gaps, and an empty
// stamp gives "-- ::".
QString TCommonClass::StampToDateTimeText(const QString &stamp)
{
    return stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) +
           QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') +
           stamp.mid(12, 2);
}

// Reads numbers at fixed positions and ignores what stands between them. A wrong length or a part
// that is no number returns an invalid QDateTime, but numbers that form no real date or time, such
// as month 13, throw, so callers must expect both.
QDateTime TCommonClass::ParseDateTimeText(const QString &text)
{
    if (text.size() != 19)
        return {};
    int parts[6];
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    const int lengths[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        parts[i] = text.mid(starts[i], lengths[i]).toInt(&ok);
        if (!ok)
            return {};
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid date and time");
    return QDateTime(date, time);
}

QDateTime TCommonClass::TextToDateTime(const QString &text)
{
    const QLocale locale = QLocale::system();
    const QDateTime parsed = locale.toDateTime(text, locale.dateTimeFormat(QLocale::ShortFormat));
    if (parsed.isValid())
        return parsed;
    // The form the windows show.
    const QDateTime shown = DisplayText::ParseDateTime(text);
    if (shown.isValid())
        return shown;
    // This last attempt can throw, and the exception passes on to the caller.
    return ParseDateTimeText(text);
}

// Compares the first three parts as numbers, so 1.10.0 is newer than 1.9.0 although it sorts lower
// as text. Further parts are ignored, a part that is no number counts as 0, and fewer than three
// parts on either side give false.
bool TCommonClass::IsNewerVersion(const QString &oldVersion, const QString &newVersion)
{
    const QStringList oldParts = oldVersion.trimmed().split(QLatin1Char('.'));
    const QStringList newParts = newVersion.trimmed().split(QLatin1Char('.'));
    if (oldParts.size() < 3 || newParts.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const int o = oldParts.at(i).trimmed().toInt();
        const int n = newParts.at(i).trimmed().toInt();
        if (n != o)
            return n > o;
    }
    return false;
}

QString TCommonClass::EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth, QSize *size)
{
    QString result;
    const QString dots = QStringLiteral("...");
    const int dotsWidth = metrics.horizontalAdvance(dots);
    // When the width cannot hold more than the dots, the result stays empty.
    if (!text.isEmpty() && maxWidth > dotsWidth) {
        // Room for the dots is held back before measuring: with a maximum of 100 and dots 10 wide,
        // text up to 90 wide is returned whole.
        const int room = maxWidth - dotsWidth;
        // Largest prefix that fits, found by bisection on the prefix width.
        int lo = 0, hi = int(text.size());
        while (lo < hi) {
            // Rounding up is needed for the loop to end: with lo 3 and hi 4, rounding down would
            // pick 3 again and leave lo unchanged.
            const int mid = (lo + hi + 1) / 2;
            if (metrics.horizontalAdvance(text.left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo > 0 && lo < text.size() && text.at(lo - 1).isHighSurrogate())
            --lo; // never split a character
        result = lo < text.size() ? text.left(lo) + dots : text;
    }
    if (size)
        *size = QSize(qMin(metrics.horizontalAdvance(result), maxWidth), metrics.height());
    return result;
}

// The count is a byte limit going in and the kept length coming out, but stays as given when the
// text already fits. Two double-byte characters with a limit of 3 keep 2 bytes, and a negative
// limit keeps none.
QByteArray TCommonClass::TruncateMBCS(const QByteArray &text, int &count)
{
    if (count >= text.size())
        return text;
    // Cut at a character boundary at or below the limit, never past it.
    const QByteArray kept = Cp949::cut(text, qMax(count, 0));
    count = int(kept.size());
    return kept;
}

void TCommonClass::ReplaceAll(QString &s, const QString &find, const QString &replace)
{
    // Qt's replace with an empty pattern would insert the replacement around every character.
    if (!find.isEmpty())
        s.replace(find, replace);
}

void TCommonClass::SplitQuoted(const QString &text, QChar delimiter, QStringList &items)
{
    items.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Control characters up to line feed separate items; NUL counts among them so it can never
    // stall the scan.
    auto skipControls = [&] {
        while (i < n && text.at(i).unicode() <= 10)
            ++i;
    };
    skipControls();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote: "a""b" gives a"b. A
                    // missing closing quote lets the item run to the end of the text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            // Stops without moving at a delimiter, so a,,b gives an empty middle item. The
            // delimiter is consumed below, which keeps the outer loop advancing; one at the very
            // end adds no empty item.
            while (i < n && text.at(i) != delimiter && text.at(i).unicode() > 10)
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        skipControls();
        if (i < n && text.at(i) == delimiter) {
            ++i;
            skipControls();
        }
    }
}

void TCommonClass::SplitCommaText(const QString &text, QStringList &items)
{
    SplitQuoted(text, QLatin1Char(','), items);
}

// Case-sensitive, with * as the only wildcard. For report.txt and rep*txt, the first round strips
// rep and the star, then drops text up to txt; the second round finds no star and compares txt
// with txt.
bool TCommonClass::MatchWildcard(const QString &text, const QString &mask)
{
    QString t = text;
    QString m = mask;
    for (;;) {
        const qsizetype star = m.indexOf(QLatin1Char('*'));
        if (star < 0)
            return t == m;
        if (t.left(star) != m.left(star) || t.size() < star)
            return false;
        t.remove(0, star);
        m.remove(0, star + 1);
        // Each literal run is matched at its first occurrence only, never retried further on.
        const qsizetype nextStar = m.indexOf(QLatin1Char('*'));
        const QString run = nextStar < 0 ? m : m.left(nextStar);
        if (!run.isEmpty()) {
            const qsizetype at = t.indexOf(run);
            if (at < 0)
                return false;
            // The run itself stays at the front of both strings, so the next round checks it as a
            // prefix or as the whole remainder.
            t.remove(0, at);
        }
        // The mask ended in a star, which accepts whatever text is left.
        if (m.isEmpty())
            return true;
    }
}
