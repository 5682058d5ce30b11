/*
 * Turns a buddy list into the bytes of its file and back. Writing goes from Contents through
 * XmlText to code page 949 and then Base64. Read undoes these steps in reverse, with ParseDocument
 * building a tree of Node objects from which the accepted groups and buddies are copied. Nothing
 * is kept between calls, and input is bounded both before decoding and while parsing.
 */
#include "core/MemberListFile.h"

#include "core/Cp949.h"

#include <QXmlStreamReader>

namespace MemberListFile {
namespace {

const QString Crlf = QStringLiteral("\r\n");

// Attribute text as an XML writer for this code page leaves it: markup and line breaks escaped,
// characters the code page lacks as character references, so nothing is lost.
QString Escaped(const QString &text)
{
    // Raw tabs and line breaks would come back as blanks, because an XML parser normalizes white
    // space in attribute values; as references they survive.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            continue;
        case '<':
            out += QLatin1String("&lt;");
            continue;
        case '>':
            out += QLatin1String("&gt;");
            continue;
        case '"':
            out += QLatin1String("&quot;");
            continue;
        case '\t':
            out += QLatin1String("&#9;");
            continue;
        case '\n':
            out += QLatin1String("&#10;");
            continue;
        case '\r':
            out += QLatin1String("&#13;");
            continue;
        default:
            break;
        }
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // A surrogate pair is tested as one character, since neither half can be converted alone.
        // A character stays as it is only if it survives the trip to the code page and back; a
        // pair such as U+1F600 that does not is written as the decimal reference 128512.
        const qsizetype width = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString one = text.mid(i, width);
        if (Cp949::toUnicode(Cp949::fromUnicode(one)) == one)
            out += one;
        else
            out += QStringLiteral("&#%1;").arg(one.toUcs4().value(0));
        // Steps over the second half of a pair; the loop's own increment covers the first.
        i += width - 1;
    }
    return out;
}

// Only the values are escaped, so element and attribute names must already be valid XML names.
// Attributes keep the order of the list.
QString Element(const char *name, std::initializer_list<std::pair<const char *, QString>> attributes)
{
    QString line = QLatin1Char('<') + QLatin1String(name);
    for (const auto &[attribute, value] : attributes)
        line += QLatin1Char(' ') + QLatin1String(attribute) + QLatin1String("=\"") + Escaped(value) + QLatin1Char('"');
    return line + QLatin1String("/>");
}

// The parsed document: elements with their attributes, nothing else.
struct Node
{
    QString Name;
    QXmlStreamAttributes Attributes;
    std::vector<Node> Children;

    // Looks at direct children only and returns the first match, so a repeated section is ignored
    // after its first occurrence.
    const Node *Child(const QString &name) const
    {
        for (const Node &child : Children)
            if (child.Name == name)
                return &child;
        return nullptr;
    }
    // Tells a missing attribute from an empty one, which Value cannot: it returns an empty string
    // for both.
    bool Has(std::initializer_list<const char *> names) const
    {
        for (const char *n : names)
            if (!Attributes.hasAttribute(QLatin1String(n)))
                return false;
        return true;
    }
    QString Value(const char *name) const { return Attributes.value(QLatin1String(name)).toString(); }
    int GType() const
    {
        // A missing or non-numeric GType gives -1, which fails the test for 1 in Read.
        bool ok = false;
        const int value = Value("GType").toInt(&ok);
        return ok ? value : -1;
    }
};

// Reads the document element; false with error set when the text is not a plain, bounded document.
bool ParseDocument(const QString &text, const Limits &limits, Node &root, QString &error)
{
    // The text is already Unicode, so the encoding named in the XML declaration plays no part
    // here.
    QXmlStreamReader reader(text);
    // The elements not yet closed, outermost first. Appending to a parent's Children may move its
    // earlier children, but those are closed and no longer listed here, so these pointers stay
    // valid.
    std::vector<Node *> open;
    qsizetype count = 0;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Parsing stops before any element is read, so entities declared by the document cannot
        // swell its content.
        case QXmlStreamReader::DTD:
            error = QStringLiteral("a document type declaration is not accepted");
            return false;
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("entity references are not accepted");
            return false;
        case QXmlStreamReader::StartElement: {
            // Checked before the node is made. With the default limits the 200000th element passes
            // and the 200001st fails; sixteen elements may be open at once, the root included, and
            // a seventeenth is refused.
            if (++count > limits.Nodes || qsizetype(open.size()) >= limits.Depth) {
                error = QStringLiteral("the list is too large");
                return false;
            }
            Node *node;
            if (open.empty()) {
                node = &root;
                haveRoot = true;
            } else {
                open.back()->Children.emplace_back();
                node = &open.back()->Children.back();
            }
            node->Name = reader.name().toString();
            node->Attributes = reader.attributes();
            open.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // Malformed or truncated XML ends the loop through atEnd and is noticed only here. root may
    // then be partly filled and must not be used.
    if (reader.hasError()) {
        error = reader.errorString();
        return false;
    }
    if (!haveRoot) {
        error = QStringLiteral("the document has no element");
        return false;
    }
    return true;
}

} // namespace

QString XmlText(const Contents &contents)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"euc-kr\" standalone=\"no\"?>") + Crlf;
    xml += QStringLiteral("<Root>") + Crlf;
    xml += QStringLiteral("  ") +
           Element("Messenger", {{"Name", contents.ProductName}, {"Code", contents.Code}, {"UID", contents.UID}}) +
           Crlf;
    const auto list = [&xml](const char *name, const auto &items, const auto &line) {
        // An empty section still gets its element, because Read refuses a document without Group
        // or Buddy.
        if (items.empty()) {
            xml += QStringLiteral("  <") + QLatin1String(name) + QStringLiteral("/>") + Crlf;
            return;
        }
        xml += QStringLiteral("  <") + QLatin1String(name) + QLatin1Char('>') + Crlf;
        for (const auto &item : items)
            xml += QStringLiteral("    ") + line(item) + Crlf;
        xml += QStringLiteral("  </") + QLatin1String(name) + QLatin1Char('>') + Crlf;
    };
    // GType is written as it stands, though Read takes back only nodes where it is 1.
    list("Group", contents.Groups, [](const GroupNode &g) {
        return Element("GroupNode",
                       {{"GID", g.GID}, {"Name", g.Name}, {"PGID", g.PGID}, {"GType", QString::number(g.GType)}});
    });
    list("Buddy", contents.Buddies, [](const BuddyNode &b) {
        return Element("BuddyNode",
                       {{"BID", b.BID}, {"GID", b.GID}, {"Name", b.Name}, {"GType", QString::number(b.GType)}});
    });
    return xml + QStringLiteral("</Root>") + Crlf;
}

QByteArray Write(const Contents &contents)
{
    return Cp949::fromUnicode(XmlText(contents)).toBase64() + "\r\n";
}

// The first check that fails returns, so Error names a single cause. File is filled only after all
// checks have passed, and a refused result carries empty lists.
ReadResult Read(const QByteArray &fileBytes, const QString &productName, const QString &code, const Limits &limits)
{
    ReadResult result;
    // Bounds the memory before anything is decoded: the default 16 MiB of Base64 can hold at most
    // 12 MiB of document.
    if (fileBytes.size() > limits.FileBytes) {
        result.Error = Refusal::Unreadable;
        result.Detail = QStringLiteral("the file is too large");
        return result;
    }
    // Trimming is needed because the strict option rejects characters outside the Base64 alphabet,
    // the closing CR LF included. A line break inside the data therefore ends in NotAList.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(fileBytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        result.Error = Refusal::NotAList;
        return result;
    }
    Node root;
    if (!ParseDocument(Cp949::toUnicode(decoded.decoded), limits, root, result.Detail)) {
        result.Error = Refusal::Unreadable;
        return result;
    }
    const Node *messenger = root.Child(QStringLiteral("Messenger"));
    if (!messenger) {
        result.Error = Refusal::NoMessenger;
        return result;
    }
    // Has comes first so that a missing attribute is refused even if the expected text is empty.
    // The comparison is exact, including case.
    if (!messenger->Has({"Name"}) || messenger->Value("Name") != productName) {
        result.Error = Refusal::WrongName;
        return result;
    }
    if (!messenger->Has({"Code"}) || messenger->Value("Code") != code) {
        result.Error = Refusal::WrongCode;
        return result;
    }
    const Node *groups = root.Child(QStringLiteral("Group"));
    if (!groups) {
        result.Error = Refusal::NoGroup;
        return result;
    }
    const Node *buddies = root.Child(QStringLiteral("Buddy"));
    if (!buddies) {
        result.Error = Refusal::NoBuddy;
        return result;
    }
    Contents &file = result.File;
    file.ProductName = productName;
    file.Code = code;
    // UID is not compared with anything; a missing one reads as empty.
    file.UID = messenger->Value("UID");
    // Nodes that do not fit are skipped without an error. The braces fill GroupNode by position,
    // so their order must follow its fields.
    for (const Node &g : groups->Children)
        if (g.Name == QLatin1String("GroupNode") && g.Has({"GType", "GID", "Name", "PGID"}) && g.GType() == 1)
            file.Groups.push_back({g.Value("GID"), g.Value("Name"), g.Value("PGID"), 1});
    // BuddyNode's order is BID, GID, Name. All three are strings, so a swap would compile
    // unnoticed.
    for (const Node &b : buddies->Children)
        if (b.Name == QLatin1String("BuddyNode") && b.Has({"GType", "BID", "GID", "Name"}) && b.GType() == 1)
            file.Buddies.push_back({b.Value("BID"), b.Value("GID"), b.Value("Name"), 1});
    return result;
}

} // namespace MemberListFile
