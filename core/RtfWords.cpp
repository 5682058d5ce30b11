/*
 * Turns the raw pieces of RTF input into values the reader can act on: control word names into W
 * codes, text bytes into Unicode, and hex digits into numbers. Names go through one table that is
 * built at the first lookup and stays constant afterwards; the reader then switches on the code
 * instead of comparing strings. The functions share no other state and need no order of calls.
 * Unknown names and characters that are no hex digit come back as W::None and -1, so the caller
 * decides what to do with them.
 */
#include "core/RtfWords.h"

#include "core/Cp949.h"

#include <unordered_map>

namespace RtfWords {

namespace {

// Holds the vocabulary as a map from name to WordInfo. The keys are string_views that own nothing,
// and they stay valid only because each one points at a string literal, which lives as long as the
// program. A key taken from a temporary string or from the input would dangle once that buffer is
// gone.
const std::unordered_map<std::string_view, WordInfo> &Table()
{
    // A function-local static is initialised once, at the first call, even if several threads
    // arrive together. Nothing is built at program start, so no other static's initialisation
    // order matters.
    static const std::unordered_map<std::string_view, WordInfo> words = [] {
        // Names match whole and with case, so ulnone needs its own entry beside ul, and pard
        // beside par. The second value is the UTF-16 unit to output and is set only for W::Symbol:
        // emdash carries 0x2014, while the other codes carry 0. A further fixed character
        // therefore needs just a row here and no new W code.
        std::unordered_map<std::string_view, WordInfo> m = {
            {"ansicpg", {W::Ansicpg, 0}},
            {"deff", {W::Deff, 0}},
            {"fonttbl", {W::Fonttbl, 0}},
            {"f", {W::F, 0}},
            {"fcharset", {W::Fcharset, 0}},
            {"colortbl", {W::Colortbl, 0}},
            {"red", {W::Red, 0}},
            {"green", {W::Green, 0}},
            {"blue", {W::Blue, 0}},
            {"fs", {W::Fs, 0}},
            {"cf", {W::Cf, 0}},
            {"b", {W::B, 0}},
            {"i", {W::I, 0}},
            {"ul", {W::Ul, 0}},
            {"ulnone", {W::Ulnone, 0}},
            {"strike", {W::Strike, 0}},
            {"plain", {W::Plain, 0}},
            {"pard", {W::Pard, 0}},
            {"par", {W::Par, 0}},
            {"line", {W::Line, 0}},
            {"tab", {W::Tab, 0}},
            {"fi", {W::Fi, 0}},
            {"li", {W::Li, 0}},
            {"ql", {W::Ql, 0}},
            {"qc", {W::Qc, 0}},
            {"qr", {W::Qr, 0}},
            {"u", {W::U, 0}},
            {"uc", {W::Uc, 0}},
            {"emdash", {W::Symbol, 0x2014}},
            {"endash", {W::Symbol, 0x2013}},
            {"bullet", {W::Symbol, 0x2022}},
            {"lquote", {W::Symbol, 0x2018}},
            {"rquote", {W::Symbol, 0x2019}},
            {"ldblquote", {W::Symbol, 0x201C}},
            {"rdblquote", {W::Symbol, 0x201D}},
            {"emspace", {W::Symbol, 0x2003}},
            {"enspace", {W::Symbol, 0x2002}},
            {"pict", {W::Pict, 0}},
            {"dibitmap", {W::Dibitmap, 0}},
            {"wbitmap", {W::Wbitmap, 0}},
            {"pngblip", {W::Pngblip, 0}},
            {"jpegblip", {W::Jpegblip, 0}},
            {"picw", {W::Picw, 0}},
            {"pich", {W::Pich, 0}},
            {"picwgoal", {W::Picwgoal, 0}},
            {"pichgoal", {W::Pichgoal, 0}},
            {"picscalex", {W::Picscalex, 0}},
            {"picscaley", {W::Picscaley, 0}},
            {"wbmbitspixel", {W::Wbmbitspixel, 0}},
            {"wbmplanes", {W::Wbmplanes, 0}},
            {"wbmwidthbytes", {W::Wbmwidthbytes, 0}},
            {"orlinpictag", {W::PictureTag, 0}},
            {"bin", {W::Bin, 0}},
        };
        // These picture kinds share one code, so a reader can tell that a picture is in a format
        // other than the ones listed by name above. Note that emplace never overwrites: a name
        // already in the map keeps its first meaning, so a word added to this list or the next has
        // no effect if it also stands in the table above.
        for (const char *kind : {"wmetafile", "emfblip", "macpict", "pmmetafile", "dibitmap32"})
            m.emplace(kind, WordInfo{W::OtherPicture, 0});
        // Destinations whose content is never shown: objects, field instructions, document
        // information, headers, notes, lists, drawing objects and the other documents' tables.
        for (const char *dest : {"object",
                                 "objdata",
                                 "objclass",
                                 "result",
                                 "fldinst",
                                 "info",
                                 "stylesheet",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "ftnsep",
                                 "ftnsepc",
                                 "ftncn",
                                 "aftnsep",
                                 "aftnsepc",
                                 "aftncn",
                                 "annotation",
                                 "atnid",
                                 "atnauthor",
                                 "comment",
                                 "doccomm",
                                 "author",
                                 "operator",
                                 "title",
                                 "subject",
                                 "keywords",
                                 "creatim",
                                 "revtim",
                                 "printim",
                                 "buptim",
                                 "template",
                                 "private",
                                 "pn",
                                 "pntext",
                                 "pntxta",
                                 "pntxtb",
                                 "listtext",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "filetbl",
                                 "xmlnstbl",
                                 "pgdsctbl",
                                 "userprops",
                                 "generator",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "mmathPr",
                                 "shp",
                                 "shpinst",
                                 "shptxt",
                                 "shppict",
                                 "nonshppict",
                                 "sp",
                                 "sn",
                                 "sv",
                                 "do",
                                 "txe",
                                 "xe",
                                 "tc",
                                 "rxe",
                                 "bkmkstart",
                                 "bkmkend",
                                 "blipuid",
                                 "picprop",
                                 "fldtype",
                                 "datafield",
                                 "formfield",
                                 "ffdeftext",
                                 "ffformat",
                                 "ffhelptext",
                                 "ffstattext",
                                 "ffentrymcr",
                                 "ffexitmcr",
                                 "ffname",
                                 "ffl",
                                 "hl",
                                 "hlfr",
                                 "hlsrc",
                                 "hlloc",
                                 "xmlopen",
                                 "xmlclose",
                                 "xmlattrname",
                                 "xmlattrvalue",
                                 "mhtmltag",
                                 "htmltag",
                                 "htmlrtf",
                                 "protusertbl",
                                 "passwordhash",
                                 "docvar",
                                 "wgrffmtfilter",
                                 "fchars",
                                 "lchars",
                                 "background",
                                 "pxe",
                                 "objalias",
                                 "objsect",
                                 "objname",
                                 "oleclsid",
                                 "fontemb",
                                 "fontfile",
                                 "falt",
                                 "panose",
                                 "ud",
                                 "upr",
                                 "ulc"})
            m.emplace(dest, WordInfo{W::SkipGroup, 0});
        // The finished map becomes the const static, so later lookups only read it and can run at
        // the same time without a lock.
        return m;
    }();
    return words;
}

} // namespace

// Looks a name up by its exact spelling, without a backslash or number, since the table holds bare
// names. The result is returned by value and keeps no reference to the name, so the view only has
// to stay valid during the call.
WordInfo Find(std::string_view name)
{
    const auto found = Table().find(name);
    // An unlisted word gives W::None rather than an error, which lets the caller tell it from the
    // words in W::SkipGroup, whose content is to be passed over. An empty name is not in the table
    // either and ends up here too.
    return found == Table().end() ? WordInfo{W::None, 0} : found->second;
}

// Decodes a whole stretch of bytes at once and keeps nothing between calls. Code page 949 uses one
// or two bytes for a character, so a caller must not cut its input between the two bytes of a
// pair: the halves would be decoded apart and the character lost.
QString Decode(const QByteArray &bytes, Codec codec)
{
    bool ascii = true;
    // The cast is needed because char may be signed: byte 0xB0 would then be -80, pass as less
    // than 0x80, and send Korean text down the ASCII path. Empty input leaves the flag true and
    // gives an empty string.
    for (char c : bytes)
        ascii &= uchar(c) < 0x80;
    // Bytes below 0x80 mean the same in the three codecs, so plain ASCII can skip the code page
    // work whichever codec was asked for. Latin-1 maps each byte to the code point of equal value.
    if (ascii || codec == Codec::Latin1)
        return QString::fromLatin1(bytes);
    // What remains after this line is Windows-1252 with at least one byte of 0x80 or above. A
    // codec added to the enum would also fall through to that conversion unless it gets a branch
    // of its own.
    if (codec == Codec::Cp949)
        return Cp949::toUnicode(bytes);
    // The upper half of code page 1252 differs from Latin-1 only in 0x80..0x9F.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Code page 1252 has one byte per character, so the length is known beforehand. The characters
    // start uninitialised, and the loop has to write each of them.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        // Byte 0x93 reads high[19] and becomes U+201C, a left double quote, while 0xE9 lies
        // outside the range and stays U+00E9. Bytes with no character in the code page, such as
        // 0x81, become the replacement character U+FFFD. The range test also keeps the index
        // within the 32 entries.
        text[i] = c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(c);
    }
    return text;
}

// Gives the value of one hex digit in either case, so 'c' and 'C' are both 12. A byte takes two
// calls: 'b' and '0' give 11 and 0, and 11 * 16 + 0 is 176, or 0xB0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a real digit value, so failure has to be negative. Test for it before combining two
    // digits, since -1 would otherwise corrupt the byte.
    return -1;
}

} // namespace RtfWords
