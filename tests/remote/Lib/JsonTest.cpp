// The JSON form against texts written out by hand: the writer's 7-bit output for every kind, the
// reader's kinds, numbers and escapes, and every error text of the reader.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtJson.h"

#include <gtest/gtest.h>

namespace {

// Reads one value from the start of the text and expects the position to end up behind its last
// character, so trailing blanks must be consumed too. When the reader fails, control leaves before
// that check and the error reaches the caller.
TRmtValuePtr read(const QString &text)
{
    qsizetype at = 0;
    TRmtValuePtr obj = ObjectFromJSON(text, at);
    EXPECT_EQ(at, text.size()) << text.toStdString();
    return obj;
}

// JSON null is read as an empty pointer, which has no ToCodeString to call. It is shown as "X=;",
// the same code a record gives for a field without a value.
QByteArray codeOf(const TRmtValuePtr &obj)
{
    return obj ? obj->ToCodeString() : QByteArray("X=;");
}

} // namespace

TEST(JsonWrite, EveryKindAsWrittenByHand)
{
    TRmtRecord record;
    record.SetInteger(QStringLiteral("a"), 1);
    record.AppendField(QStringLiteral("b"), nullptr);
    EXPECT_EQ(ToJSONString(&record), QByteArray("{\"a\":1,\"b\":null}"));

    TRmtArray array;
    array.SetBoolean(0, false);
    array.SetObject(1, std::make_unique<TRmtFloatValue>(12.5));
    array.SetText(2, QString::fromUtf8("é\"\\/\b\t\n\f\r\x01~"));
    array.SetString(3, "\xC7\xD1"); // code page 949
    // Date and time add up to one number, and the parts present decide the form: both give
    // "2024-01-05T13:04:05.007", a date alone or a time alone gives just that part, and 0 gives an
    // empty string.
    array.SetDateTime(4, RmtText::EncodeDate(2024, 1, 5) + RmtText::EncodeTime(13, 4, 5, 7));
    array.SetDateTime(5, RmtText::EncodeDate(2024, 1, 5));
    array.SetDateTime(6, RmtText::EncodeTime(7, 8, 9, 0));
    array.SetDateTime(7, 0);
    array.SetException(8, QStringLiteral("#5:x"));
    TRmtByteStream stream;
    // 58 bytes are 19 groups of three and one left over: 19 times "QUFB" and then "QQ==". That
    // makes 80 characters, and the expected text has no line break in them.
    const TRmtStream bytes(QByteArray(58, 'A'));
    stream.SetByteStream(&bytes);
    array.SetObject(9, stream.copyOf());
    // The JSON form of a function holds its parameters alone; the name "Go" does not appear in the
    // output.
    TRmtFunctionInfo *call = array.NewFunction(10, QStringLiteral("Go"));
    call->SetLargeInt(QStringLiteral("n"), -3);
    array.AppendItem(nullptr);
    EXPECT_EQ(ToJSONString(&array),
              QByteArray("[false,12.5,\"\\u00e9\\\"\\\\\\/\\b\\t\\n\\f\\r\\u0001~\",\"\\ud55c\","
                         "\"2024-01-05T13:04:05.007\",\"2024-01-05\",\"07:08:09\",\"\",\"#5:x\",\"" +
                         QByteArray("QUFB").repeated(19) + "QQ==\",{\"n\":-3},null]"));

    TRmtDataSet set;
    set.AddFieldDefinition(QStringLiteral("N"), TRmtFieldTypes::ft_String, 20, true);
    // Size 0 and a field that is not required are left out of the definition, so this one is
    // written with name and type alone.
    set.AddFieldDefinition(QStringLiteral("A"), TRmtFieldTypes::ft_Largeint, 0, false);
    auto row = std::make_unique<TRmtArray>();
    row->SetText(0, QStringLiteral("x"));
    row->SetLargeInt(1, 3);
    set.AppendRowArray(std::move(row));
    set.AppendRowArray(nullptr);
    const QByteArray setText("{\"\\/dsfields\":[{\"name\":\"N\",\"type\":\"S\",\"size\":20,\"req\":true},"
                             "{\"name\":\"A\",\"type\":\"L\"}],\"\\/dsrows\":[[\"x\",3],null]}");
    EXPECT_EQ(ToJSONString(&set), setText);
    TRmtDataSet back;
    qsizetype at = 0;
    back.from_JSON(QString::fromLatin1(setText), at);
    // The comparison uses the code form, which names the type of each value, so a field type lost
    // on the way through JSON would show.
    EXPECT_EQ(back.ToCodeString(), set.ToCodeString());
}

TEST(JsonRead, KindsNumbersAndEscapes)
{
    // Numbers that fit neither an integer nor a float become strings with their digits kept:
    // "1e400" is too large for a double. Such strings have code S, quoted ones T with a length in
    // UTF-8 bytes, so the escape case counts 12: two characters of two bytes and eight of one.
    // Commas may be missing or trail in an array. Repeated names are both kept, and a number may
    // serve as a name.
    const struct
    {
        const char16_t *text;
        const char *code;
    } cases[] = {
        {u" 12 ", "L=12;"},
        {u"-12.5", "F=-12.5;"},
        {u"1e400", "S=5\"1e400\";"},
        {u"1234567890123456789012", "S=22\"1234567890123456789012\";"},
        {u"123456789012345678901", "S=21\"123456789012345678901\";"}, // past 64 bits
        {u"1-2", "S=3\"1-2\";"},
        {u"\"\\u00e9\\u00E9\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "T=12\"\xC3\xA9\xC3\xA9\"/\\\b\f\n\r\t\";"},
        {u"true", "B=T;"},
        {u"false", "B=;"},
        {u"null", "X=;"},
        {u"[1, 2 3,]", "AR=3;L=1;L=2;L=3;"},
        {u"{\"a\":1,\"a\":null, 5 : \"x\"}", "RE=3;a:L=1;a:X=;5:T=1\"x\";"},
        {u"{\"\\/dsfields\":[]}", "RE=1;/dsfields:AR=0;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeOf(read(QString::fromUtf16(c.text))), QByteArray(c.code))
            << QString::fromUtf16(c.text).toStdString();

    // A typed object takes what the text holds.
    TRmtDateTimeValue date;
    // from_JSON reads from this position and moves it, so it goes back to 0 before the next text.
    qsizetype at = 0;
    date.from_JSON(u"\"2024-01-05T13:04:05.007\"", at);
    EXPECT_DOUBLE_EQ(date.Value, RmtText::EncodeDate(2024, 1, 5) + RmtText::EncodeTime(13, 4, 5, 7));
    TRmtByteStream stream;
    at = 0;
    stream.from_JSON(u"\"QUFB\"", at);
    EXPECT_EQ(stream.GetString(), QByteArray("AAA"));
}

TEST(JsonRead, ErrorTexts)
{
    const struct
    {
        QString text;
        QString message;
    } cases[] = {
        {"", "JSON Error: End of Data (JSON broken)."},
        {"[1,", "JSON Error: End of Data (JSON broken)."},
        {"x", "JSON Error: Type identifier expected, x found."},
        {"{", "JSON Error: Missing \"}\", object structure incomplete."},
        {"{\"a\"", "JSON Error: Missing \"}\", object structure incomplete."},
        {"{\"a\":1 \"b\"", "JSON Error: Missing \"}\", object structure incomplete."},
        {"{\"a\":1,", "JSON Error: Missing \"}\", object structure incomplete."},
        {"{true:1}", "JSON Error: String opening \" expected."},
        {"\"abc", "JSON Error: String closing \" missing."},
        {"\"abc\\", "JSON Error: Escape sequence broken"},
        {"\"\\u12", "JSON Error: Incomplete escape sequence \\u"},
        {"\"\\u12g4\"", "JSON Error: Bad Hex Char in escape sequence \\u g"},
        {"\"\\q\"", "JSON Error: Unknown escape sequence \\q"},
        {"trux", "JSON Error: Missing true tag. Found trux instead."},
        {"fals", "JSON Error: Missing false tag."},
        {"nul", "JSON Error: Missing null tag."},
        {QString(100, u'['), "Values nested deeper than 64 levels."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageOf([&] { read(c.text); }), c.message) << c.text.toStdString();

    qsizetype at = 0;
    TRmtRecord used;
    used.SetInteger(QStringLiteral("a"), 1);
    // Even an empty object is refused, because the record already holds a field.
    EXPECT_EQ(messageOf([&] { used.from_JSON(u"{}", at); }),
              QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    TRmtDataSet set;
    at = 0;
    EXPECT_EQ(messageOf([&] { set.from_JSON(u"{\"\\/dsfields\":[{\"name\":\"a\",\"type\":\"??\"}]}", at); }),
              QStringLiteral("Unknown Field Type specifier \"??\"."));
    // The definition fails at its unknown type, and the data set must be left as unused as before.
    EXPECT_FALSE(set.InUse());
}
