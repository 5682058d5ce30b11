/*
 * Plain text functions that share no state, so each call depends on its arguments alone. Read
 * turns one server answer into an outcome and the text for its row, using DateOf to parse the two
 * dates. LocalPath builds on LocalName and passes a refusal on as an empty string, so a caller
 * must test for empty before using the path.
 */
#include "history/AttachStatus.h"

#include "core/CommonClass.h"

#include <QDir>
#include <QStringList>

namespace AttachStatus {

QByteArray EncodeReference(const QString &reference)
{
    static const QByteArray kept = "!$'()*-.@_";
    static const char hex[] = "0123456789abcdef";
    QByteArray encoded;
    for (const char c : reference.toUtf8()) {
        // Unsigned, so that bytes above 127 index hex with 0 to 15: "é" is C3 A9 and becomes
        // "%c3%a9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            kept.contains(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

namespace {

QDateTime DateOf(const QString &text)
{
    // A parse exception becomes an invalid date, which Read tests for.
    try {
        return TCommonClass::TextToDateTime(text);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

Reading Read(const QString &answer, const QString &reference, qint64 maxAttachDay)
{
    const QString text = answer.trimmed();
    if (text.isEmpty())
        return {Outcome::Skip, {}};
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() != 3 || lines[0] != reference)
        return {Outcome::Stop, {}};
    if (lines[1] == QLatin1String("ERROR"))
        return {Outcome::Text, QStringLiteral("<삭제됨>")};
    const QDateTime first = DateOf(lines[1]), second = DateOf(lines[2]);
    if (!first.isValid() || !second.isValid())
        return {Outcome::Text, QStringLiteral("<알 수 없음>")};
    // Order and time of day do not count: 3 and 7 March with a maximum of 10 give 6.
    const qint64 days = qAbs(first.date().daysTo(second.date()));
    return {Outcome::Text, QStringLiteral("<%1일 남음>").arg(maxAttachDay - days)};
}

QString LocalName(const QString &name)
{
    QString base = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Done before the check for dots, since removing a control character can leave "..".
    base.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base;
}

QString LocalPath(const QString &folder, const QString &name)
{
    const QString base = LocalName(name);
    if (base.isEmpty() || folder.isEmpty())
        return {};
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + base);
    // The added slash keeps "/data" from matching "/database"; a root of "/" would need "//",
    // hence its own case.
    if (!path.startsWith(root + QLatin1Char('/')) && !(root == QLatin1String("/") && path.size() > 1))
        return {};
    return path;
}

} // namespace AttachStatus
