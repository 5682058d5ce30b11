#pragma once
// The lexical layer of the XML-RPC reader: white space, skipped markup (comments, declarations,
// processing instructions), tags and text content, over the bytes in place. Tag names are
// trimmed; an empty-element tag keeps one "/" at its end, a closing tag one at its start.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

class TRmtXmlLexer
{
public:
    struct Tag
    {
        QByteArray name;  // as written, trimmed ("value", "/value", "nil/")
        QByteArray upper; // ASCII upper case, for comparing
        bool Closing() const { return upper.startsWith('/'); }
        bool Empty() const { return upper.endsWith('/'); }
        bool Is(const char *upperName) const { return upper == upperName; }
    };

    TRmtXmlLexer(QByteArrayView data, qsizetype at)
        : FData(data)
        , FAt(at)
    {}

    qsizetype At() const { return FAt; }
    void SetAt(qsizetype at) { FAt = at; }
    void SkipWhite();
    // Skips white space and any comments, declarations and processing instructions.
    void SkipMarkup();
    // After SkipMarkup: nothing left, or a "<" next.
    bool AtEnd();
    bool AtTag();
    // The next tag without consuming it (markup before it is consumed); none when text or the end
    // comes first.
    std::optional<Tag> PeekTag();
    Tag ReadTag();
    // The raw text up to the next "<", which must exist.
    QByteArrayView ReadContent();

    // The nesting depth of the values being read (see TRmtNestingGuard).
    int &Depth() { return FDepth; }

private:
    qsizetype TagEnd(qsizetype from) const;

    QByteArrayView FData;
    qsizetype FAt;
    int FDepth = 0;
};

// "XML-RPC Error: " followed by text.
[[noreturn]] void XmlRpcError(const QString &text);
// A tag or text from the input as an error text quotes it (at most 100 bytes).
QString XmlQuote(QByteArrayView text);
