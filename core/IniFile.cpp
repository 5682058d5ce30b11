/*
 * Parses INI text into an ordered list of sections, each with its ordered key and value pairs, and
 * answers lookups by scanning those lists. Load checks and reads a file and then hands its bytes
 * to SetContents, which can also be called directly with bytes from elsewhere. Repeated names are
 * dropped while parsing, so the readers can stop at the first match. The number readers fetch the
 * text first and convert it through ToInt64.
 */
#include "core/IniFile.h"

#include "core/Cp949.h"

#include <QFile>
#include <limits>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Accepts hexadecimal digits whatever the base, so the caller has to refuse a digit that is not
// below its base.
int digitOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString unquoted(const QString &value)
{
    // A lone quote character is both first and last, so two characters are needed before a pair
    // can be removed.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

bool IniFile::Load(const QString &path, QString *error)
{
    // Cleared before the file is opened, so after a failed load the object is empty and does not
    // still hold the previous file.
    FSections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("File \"%1\" is larger than %2 bytes").arg(path).arg(MaxFileSize);
        return false;
    }
    // The size reported above can differ from what is read, for instance when the file grows
    // meanwhile. Asking for one byte more than the limit tells a file of exactly the limit from a
    // larger one.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize || file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    SetContents(bytes);
    return true;
}

void IniFile::SetContents(const QByteArray &bytes)
{
    FSections.clear();
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    const QString text =
        bytes.startsWith(utf8Bom) ? QString::fromUtf8(bytes.mid(utf8Bom.size())) : Cp949::toUnicode(bytes);

    Section *current = nullptr; // null before the first section and inside a repeated one
    for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        const QString line = rawLine.trimmed().toString();
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name, so "[A" and "[A] x" both
            // open section A.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (FindSection(name)) {
                current = nullptr;
            } else {
                FSections.append({name, {}});
                // Appending can move the sections, so the pointer is taken anew after every
                // append.
                current = &FSections.last();
            }
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!current || equals <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty() || ValueExists(current->Name, key))
            continue;
        // Only the first equals sign splits the line: "a=b=c" gives key a and value "b=c". Blanks
        // are trimmed before the quotes go, so blanks inside the quotes are kept.
        current->Values.append({key, unquoted(line.mid(equals + 1).trimmed())});
    }
}

// The pointer leads into FSections and is valid only until the contents are next replaced.
const IniFile::Section *IniFile::FindSection(const QString &name) const
{
    for (const Section &section : FSections)
        if (sameName(section.Name, name))
            return &section;
    return nullptr;
}

bool IniFile::SectionExists(const QString &section) const
{
    const Section *found = FindSection(section);
    return found && !found->Values.isEmpty();
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    if (const Section *found = FindSection(section))
        for (const auto &value : found->Values)
            if (sameName(value.first, key))
                return true;
    return false;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *found = FindSection(section))
        for (const auto &value : found->Values)
            if (sameName(value.first, key))
                return value.second;
    return defaultValue;
}

qint32 IniFile::ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const
{
    // A missing key reads as empty text, which is not a number, so missing, empty and malformed
    // values all give the default.
    return ToInt32(ReadString(section, key, QString())).value_or(defaultValue);
}

qint64 IniFile::ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const
{
    return ToInt64(ReadString(section, key, QString())).value_or(defaultValue);
}

QStringList IniFile::Sections() const
{
    QStringList names;
    for (const Section &section : FSections)
        if (!section.Values.isEmpty())
            names << section.Name;
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *found = FindSection(section))
        for (const auto &value : found->Values)
            keys << value.first;
    return keys;
}

IniSectionValues IniFile::ReadSectionValues(const QString &section) const
{
    const Section *found = FindSection(section);
    return found ? found->Values : IniSectionValues();
}

// The sign comes before the base prefix: "-$1F" starts at 0, goes to -1 and then to -31. A sign or
// prefix with no digits after it is refused.
std::optional<qint64> IniFile::ToInt64(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Accumulate as a negative number so that the smallest value still fits.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (QChar c : s) {
        const int digit = digitOf(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tests for overflow before the multiplication. Division rounds towards zero, so in base
        // 10, with -922337203685477580 so far, a final 8 just fits and a 9 is refused.
        if (value < (lowest + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart in 64 bits, so it is accepted only with a
        // minus sign.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint32> IniFile::ToInt32(const QString &text)
{
    const std::optional<qint64> value = ToInt64(text);
    // The range is checked on the wide value, so "$FFFFFFFF" is refused as 4294967295 and does not
    // wrap to -1.
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}
