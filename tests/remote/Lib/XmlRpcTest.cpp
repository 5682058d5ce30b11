// The XML-RPC form against texts written out by hand: the writer's output for every kind and each
// method-call form, the reader's tolerance and kind detection, and every error text of the reader.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtXmlRpc.h"

#include <gtest/gtest.h>

namespace {

// Writer output is compared byte for byte with literal XML, and parsed XML is compared through
// ToCodeString, which turns a whole tree of values into one text. Three small helpers carry this:
// xml runs the writer, read runs the reader from position 0 and demands that it stops at the end,
// and readError runs read and returns the message raised. Data sets and method calls also go both
// ways, written and then read back to the same code text. The reader moves a position owned by the
// caller, so tests that call it directly must set that position first.
QByteArray xml(const TRmtValueObject *obj)
{
    QByteArray out;
    WriteXMLrpc(out, obj);
    return out;
}

// The result may be null, because a nil value has no object; callers check the pointer where that
// can happen.
TRmtValuePtr read(const QByteArray &text)
{
    qsizetype at = 0;
    TRmtValuePtr obj = ObjectFromXMLrpc(text, at);
    // Closing tags and trailing blanks must be consumed too. A mismatch is only recorded, so the
    // object is still returned, and when the reader raises, this check is never reached.
    EXPECT_EQ(at, text.size()) << text.constData();
    return obj;
}

QString readError(const QByteArray &text)
{
    // Catches ERmtError and what derives from it, so conversion errors that do so are compared by
    // their text as well.
    return messageOf([&] { read(text); });
}

} // namespace

TEST(XmlRpcWrite, ScalarsAndContainersAsWrittenByHand)
{
    TRmtRecord record;
    record.SetInteger(QStringLiteral("a"), 1);
    // A field without an object keeps its name and is written as nil, so the field count survives
    // the transfer.
    record.AppendField(QStringLiteral("b"), nullptr);
    EXPECT_EQ(xml(&record), QByteArray("<value><struct>\r\n"
                                       "<member><name>a</name><value><i4>1</i4></value></member>\r\n"
                                       "<member><name>b</name><value><nil/></value></member>\r\n"
                                       "</struct></value>"));

    TRmtArray array;
    array.SetBoolean(0, true);
    // A zero is written as plain 0, without a decimal point, and not as an empty element.
    array.SetObject(1, std::make_unique<TRmtFloatValue>(0.0));
    array.SetObject(2, std::make_unique<TRmtFloatValue>(2.5));
    // Only & and < are escaped; > stays as it is, which XML permits in text here.
    array.SetString(3, "a&b<c>");
    array.SetText(4, QStringLiteral("한"));
    // The written form has whole seconds, so the 600 ms are cut off and 13:04:05 remains.
    array.SetDateTime(5, RmtText::EncodeDate(2024, 1, 5) + RmtText::EncodeTime(13, 4, 5, 600));
    // A time without a date gets eight zeros as its date digits.
    array.SetDateTime(6, RmtText::EncodeTime(7, 8, 9, 0));
    // Zero is written out in full here, although FormatDateTimeText gives an empty text for it.
    array.SetDateTime(7, 0);
    // The number between # and : becomes faultCode and the rest becomes faultString, so "#5:x<y"
    // gives 5 and x<y. A message without that prefix, like the next one, gets code 0.
    array.SetException(8, QStringLiteral("#5:x<y"));
    array.SetObject(9, std::make_unique<TRmtExceptionValue>(QStringLiteral("plain")));
    array.AppendItem(nullptr);
    EXPECT_EQ(xml(&array),
              QByteArray("<value><array><data>\r\n"
                         "<value><boolean>1</boolean></value>\r\n"
                         "<value><double>0</double></value>\r\n"
                         "<value><double>2.5</double></value>\r\n"
                         "<value><string>a&amp;b&lt;c></string></value>\r\n"
                         "<value><string>\xED\x95\x9C</string></value>\r\n"
                         "<value><dateTime.iso8601>20240105T13:04:05</dateTime.iso8601></value>\r\n"
                         "<value><dateTime.iso8601>00000000T07:08:09</dateTime.iso8601></value>\r\n"
                         "<value><dateTime.iso8601>00000000T00:00:00</dateTime.iso8601></value>\r\n"
                         "<value><struct>\r\n"
                         "<member><name>faultCode</name><value><int>5</int></value></member>\r\n"
                         "<member><name>faultString</name><value><string>x&lt;y</string></value></member>\r\n"
                         "</struct></value>\r\n"
                         "<value><struct>\r\n"
                         "<member><name>faultCode</name><value><int>0</int></value></member>\r\n"
                         "<member><name>faultString</name><value><string>plain</string></value></member>\r\n"
                         "</struct></value>\r\n"
                         "<value><nil/></value>\r\n"
                         "</data></array></value>"));

    // 58 bytes: one full line of 57 bytes and one more.
    TRmtByteStream stream;
    const TRmtStream bytes(QByteArray(58, 'A'));
    stream.SetByteStream(&bytes);
    // Three bytes make four characters, so 57 bytes give 19 groups, a line of 76 characters. The
    // line break stands between lines only, and the single byte left over becomes QQ==.
    const QByteArray line = QByteArray("QUFB").repeated(19);
    EXPECT_EQ(xml(&stream), "<value><base64>" + line + "\r\nQQ==</base64></value>");
    // The XML declaration is added by ToXMLrpcString; WriteXMLrpc leaves it out, so its output can
    // be placed inside a larger text.
    EXPECT_EQ(ToXMLrpcString(nullptr),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<value><nil/></value>"));
}

TEST(XmlRpcWrite, DataSetAndTheThreeMethodCallForms)
{
    TRmtDataSet set;
    set.AddFieldDefinition(QStringLiteral("N"), TRmtFieldTypes::ft_String, 20, true);
    // A size of 0 and a required flag of false are left out of the written definition, and the
    // reader has to restore them as defaults for the comparison below to hold.
    set.AddFieldDefinition(QStringLiteral("A&"), TRmtFieldTypes::ft_Integer, 0, false);
    auto row = std::make_unique<TRmtArray>();
    row->SetText(0, QStringLiteral("x"));
    // The reader turns i4 into a large integer. A cell set with SetInteger would be written the
    // same way but come back with code L instead of I, and the round trip would differ.
    row->SetLargeInt(1, 3);
    set.AppendRowArray(std::move(row));
    // A missing row is written as nil and keeps its place among the rows.
    set.AppendRowArray(nullptr);
    // Name and Type stand in value without a type tag, whereas the cells of a row carry one. The
    // row array holds its cells by position, in the order of the field definitions.
    EXPECT_EQ(xml(&set), QByteArray("<value><struct><member><name>RMT.DATASET.FIELDS</name>\r\n"
                                    "<value><array><data>\r\n"
                                    "<value><struct>\r\n"
                                    "<member><name>Name</name><value>N</value></member>\r\n"
                                    "<member><name>Type</name><value>S</value></member>\r\n"
                                    "<member><name>Size</name><value><int>20</int></value></member>\r\n"
                                    "<member><name>Required</name><value><boolean>1</boolean></value></member>\r\n"
                                    "</struct></value>\r\n"
                                    "<value><struct>\r\n"
                                    "<member><name>Name</name><value>A&amp;</value></member>\r\n"
                                    "<member><name>Type</name><value>I</value></member>\r\n"
                                    "</struct></value>\r\n"
                                    "</data></array></value></member>\r\n"
                                    "<member><name>RMT.DATASET.ROWS</name>\r\n"
                                    "<value><array><data>\r\n"
                                    "<value><array><data>\r\n"
                                    "<value><string>x</string></value>\r\n"
                                    "<value><i4>3</i4></value>\r\n"
                                    "</data></array></value>\r\n"
                                    "<value><nil/></value>\r\n"
                                    "</data></array></value></member></struct></value>"));
    // Read back: the same definitions and rows.
    const TRmtValuePtr back = read(xml(&set));
    // The reserved member name RMT.DATASET.FIELDS is what makes the reader build a data set; an
    // ordinary struct becomes a record.
    ASSERT_EQ(back->GetType(), TRmtValueKind::DataSet);
    EXPECT_EQ(back->ToCodeString(), set.ToCodeString());

    // A call without parameters is written with no params element at all.
    TRmtFunctionInfo none(QStringLiteral("Ping<"));
    EXPECT_EQ(xml(&none), QByteArray("<methodCall><methodName>Ping&lt;</methodName></methodCall>"));

    TRmtFunctionInfo listed(QStringLiteral("Add"));
    // An array stored under the name PARAMS is written as a list of positional parameters. The
    // returned pointer refers to the array inside the call, so filling it changes the call.
    TRmtArray *params = listed.NewArray(QStringLiteral("PARAMS"));
    params->SetLargeInt(0, 1);
    // Setting index 1 to null also adds the item, so the next parameter keeps its position 2.
    params->SetNull(1, true);
    params->SetText(2, QStringLiteral("z"));
    EXPECT_EQ(xml(&listed), QByteArray("<methodCall><methodName>Add</methodName><params>\r\n"
                                       "<param><value><i4>1</i4></value></param>\r\n"
                                       "<param><value><nil/></value></param>\r\n"
                                       "<param><value><string>z</string></value></param>\r\n"
                                       "</params></methodCall>"));
    TRmtFunctionInfo empty(QStringLiteral("Add"));
    // An empty list is different from no parameters: the params element is present but empty, and
    // the reader must keep the two apart.
    empty.NewArray(QStringLiteral("PARAMS"));
    EXPECT_EQ(xml(&empty), QByteArray("<methodCall><methodName>Add</methodName><params></params></methodCall>"));

    TRmtFunctionInfo named(QStringLiteral("Login"));
    // Parameters with names of their own are written together as one struct inside a single param,
    // and reading unpacks that struct into named parameters again.
    named.SetText(QStringLiteral("user"), QStringLiteral("kim"));
    EXPECT_EQ(xml(&named), QByteArray("<methodCall><methodName>Login</methodName><params>\r\n"
                                      "<param><value><struct>\r\n"
                                      "<member><name>user</name><value><string>kim</string></value></member>\r\n"
                                      "</struct></value></param>\r\n"
                                      "</params></methodCall>"));

    // Each form reads back into the parameters it was written from.
    for (const TRmtFunctionInfo *call : {&none, &listed, &empty, &named}) {
        // Going through the code text compares the function name, the parameter names and the
        // kinds at once. That is why the list above uses large integers, the kind the reader makes
        // from i4.
        const TRmtValuePtr again = read(xml(call));
        ASSERT_EQ(again->GetType(), TRmtValueKind::FunctionCall);
        EXPECT_EQ(again->ToCodeString(), call->ToCodeString());
    }
}

TEST(XmlRpcRead, KindsAndTolerance)
{
    // An untyped value is text and keeps its blanks, so " abc " has length 5, while numbers and
    // booleans are trimmed. Tag names match in any letter case. Known entities and small character
    // numbers are decoded, but &bogus; and &#300; stay as written. That gives length 21: eight
    // characters up to and including the one from &nbsp;, then 7 and 6 for the two left alone. A
    // false boolean, a zero double and an empty text are coded without content.
    const struct
    {
        // A response with one parameter gives the value itself, with two an array, and with none
        // null. In a struct a repeated name stays as a second field, while a member without a
        // value is dropped. In a call, empty params tags give an empty PARAMS list, but the short
        // form params/ gives no parameters. A fault becomes an exception value whose text is
        // "#5:x" for code 5 and just "x" for code 0, whatever the order or letter case of its
        // members.
        const char *text;
        const char *code; // the value read, in the code format
    } cases[] = {
        {"<value>abc</value>", "T=3\"abc\";"},
        {"<value> abc </value>", "T=5\" abc \";"},
        {"<value></value>", "T=;"},
        {"<value><i4> 12 </i4></value>", "L=12;"},
        {"<VALUE ><Int>-7</INT></value >", "L=-7;"},
        {"<!-- note --><?pi x?><!DOCTYPE x>\r\n "
         "<value><string>a&amp;b&LT;c&#65;&#x42;&nbsp;&bogus;&#300;</string></value>",
         "T=21\"a&b<cAB &bogus;&#300;\";"},
        {"<value><boolean> no </boolean></value>", "B=;"},
        {"<value><boolean>yes</boolean></value>", "B=T;"},
        {"<value><double>-2.5</double></value>", "F=-2.5;"},
        {"<value><double></double></value>", "F=;"},
        {"<value><dateTime.iso8601>2024-01-05T13:04:05.5+09:00</dateTime.iso8601></value>", nullptr},
        {"<value><base64>QU\r\nFB\n</base64></value>", "BS=3\"AAA\";"},
        {"<value><nil/></value>", "X=;"},
        {"<value><struct></struct></value>", "RE=0;"},
        {"<struct><name>a</name><value><i4>1</i4></value><name>a</name><value>2</value></struct>",
         "RE=2;a:L=1;a:T=1\"2\";"},
        {"<value><struct><member><name>k</name></member></struct></value>", "RE=0;"},
        {"<value><array><data><value><i4>1</i4></value><value><nil/></value></data></array></value>", "AR=2;L=1;X=;"},
        {"<array><value>x</value></array>", "AR=1;T=1\"x\";"},
        {"<value><array><data/></array></value>", "AR=0;"},
        {"<methodResponse><params><param><value><string>ok</string></value></param></params></methodResponse>",
         "T=2\"ok\";"},
        {"<methodResponse><params><param><value><i4>1</i4></value></param><param><value>b</value></param>"
         "</params></methodResponse>",
         "AR=2;L=1;T=1\"b\";"},
        {"<methodResponse><params/></methodResponse>", "X=;"},
        {"<params><param><name>x</name><value><i4>1</i4></value></param></params>", "RE=1;x:L=1;"},
        {"<methodResponse><fault><value><struct>"
         "<member><name>faultCode</name><value><int>5</int></value></member>"
         "<member><name>faultString</name><value><string>x</string></value></member>"
         "</struct></value></fault></methodResponse>",
         "E=4\"#5:x\";"},
        // A code given as a whole response is looked through.
        {"<fault><value><struct><member><name>faultCode</name><params><param><value><i4>5</i4></value></param>"
         "</params></member><member><name>faultString</name><value>x</value></member></struct></value></fault>",
         "E=4\"#5:x\";"},
        {"<fault><value><struct><member><name>FAULTSTRING</name><value>x</value></member>"
         "<member><name>faultCode</name><value><int>0</int></value></member></struct></value></fault>",
         "E=1\"x\";"},
        {"<methodCall><methodName> Go </methodName><params><param><value><i4>1</i4></value></param>"
         "<param></param></params></methodCall>",
         "FC=Go;RE=1;PARAMS:AR=2;L=1;X=;"},
        {"<call><methodName>Go</methodName><params/></call>", "FC=Go;RE=0;"},
        {"<methodCall><methodName>Go</methodName><params></params></methodCall>", "FC=Go;RE=1;PARAMS:AR=0;"},
    };
    // A message prints the XML of the failing entry, because the entries have no other name.
    for (const auto &c : cases) {
        const TRmtValuePtr value = read(c.text);
        // An entry without a code text only has to be read to its end here; its value is compared
        // after the loop.
        if (!c.code)
            continue;
        // Nil and an empty response come back as null pointers, which have no ToCodeString, so the
        // code text for null is supplied here.
        const QByteArray code = value ? value->ToCodeString() : QByteArray("X=;");
        EXPECT_EQ(code, QByteArray(c.code)) << c.text;
    }
    const TRmtValuePtr date = read("<value><dateTime.iso8601>2024-01-05T13:04:05.5+09:00</dateTime.iso8601></value>");
    // The fraction .5 means half a second, thus 500 ms, and the +09:00 is ignored. The cast is
    // made only if the kind is right; otherwise -1 takes its place and fails the comparison
    // without touching a wrong class.
    EXPECT_DOUBLE_EQ(date->GetType() == TRmtValueKind::DateTime ? static_cast<TRmtDateTimeValue &>(*date).Value : -1,
                     RmtText::EncodeDate(2024, 1, 5) + RmtText::EncodeTime(13, 4, 5, 500));

    // A whole reply read as a value keeps the position at the end; a failed one gives it back.
    const QByteArray reply = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value>ok</value></param>"
                             "</params></methodResponse>\r\n";
    // The XML declaration before the reply and the line break after it must be consumed as well
    // for the position to reach the end.
    qsizetype at = 0;
    EXPECT_EQ(TRmtValue::FromXMLrpc(reply, at)->GetText(), QStringLiteral("ok"));
    EXPECT_EQ(at, reply.size());
    // Starting at 3, just after the blanks, shows that a failure restores the starting position of
    // the caller and does not reset it to 0. The letter x inside i4 raises only after several tags
    // have been read.
    at = 3;
    EXPECT_THROW(TRmtValue::FromXMLrpc("   <value><i4>x</i4></value>", at), EConvertError);
    EXPECT_EQ(at, 3);
}

TEST(XmlRpcRead, ErrorTexts)
{
    // A quoted tag is cut after 100 characters and marked with three dots, so a name of 300
    // characters can't swell the message.
    const QString long100 = QString(100, u'x') + QStringLiteral("...");
    const struct
    {
        // Held as a byte array because some entries are joined from parts when the table is built.
        QByteArray text;
        // The whole text is compared, including its letter case. Missing closing tags are listed
        // from the innermost outwards, as in </data></array></value>. Once RMT.DATASET.FIELDS has
        // been seen, the struct accepts only the two reserved names, each once, and rows without
        // definitions are refused. The nested entry has 70 arrays and no closing tags: the depth
        // limit of 64 must stop it before the end of the text is reached, since otherwise the
        // message would be about missing tags.
        QString message;
    } cases[] = {
        {"", "XML-RPC Error: Type identifier expected."},
        {"abc", "XML-RPC Error: Type identifier expected."},
        {"<value><foo>1</foo></value>", "XML-RPC Error: Type identifier expected, <foo> found."},
        {"<" + QByteArray(300, 'x') + ">", "XML-RPC Error: Type identifier expected, <" + long100 + "> found."},
        {"<!-- open", "XML-RPC Error: Tag closing \"-->\" expected, but missing."},
        {"<?pi", "XML-RPC Error: Tag closing \"?>\" expected, but missing."},
        {"<value", "XML-RPC Error: Tag closing \">\" expected, but missing."},
        {"<value><string>abc", "XML-RPC Error: Tag opening \"<\" expected, but missing."},
        {"<value><i4>1</i4>", "XML-RPC Error: Closing Tag(s) missing: </value>"},
        {"<value><array><data><value><i4>1</i4></value></array>",
         "XML-RPC Error: Closing Tag(s) missing: </data></array></value>"},
        {"<value><struct>x</struct></value>",
         "XML-RPC Error: <Struct><Member> Tags followed by plain data (<Name> expected)."},
        {"<value><struct><member><name>a</name><value>1</value></struct></value>",
         "XML-RPC Error: Tag </member> expected, but </struct> found."},
        {"<value><struct><member><value>1</value></member></struct></value>",
         "XML-RPC Error: Tag <name> expected, but <value> found."},
        {"<value><struct><name>a</name><value>1</value><foo/></struct></value>",
         "XML-RPC Error: Tag <member> expected, but <foo/> found."},
        {"<value><struct><name>a</name>", "XML-RPC Error: Type identifier expected."},
        {"<fault><value><struct><member><name>code</name><value>1</value></member></struct></value></fault>",
         "XML-RPC Error: \"faultCode\" or \"faultString\" expected, but \"code\" found."},
        {"<fault><value><struct><member><name>faultCode</name><value><array></array></value></member></struct>"
         "</value></fault>",
         "XML-RPC Error parsing \"fault\": faultCode value expected, complex object found."},
        {"<fault><value><struct><member><name>faultString</name><value><struct></struct></value></member></struct>"
         "</value></fault>",
         "XML-RPC Error parsing \"fault\": faultString value expected, complex object found."},
        {"<value><struct><member><name>RMT.DATASET.FIELDS</name><value><array/></value></member>"
         "<member><name>RMT.DATASET.FIELDS</name><value><array/></value></member></struct></value>",
         "XML-RPC Error parsing DataSet: <member><name>RMT.DATASET.FIELDS</name> already parsed, second Fields "
         "definition found."},
        {"<struct><name>RMT.DATASET.FIELDS</name><value><array/></value><name>RMT.DATASET.ROWS</name>"
         "<value><array/></value><name>RMT.DATASET.ROWS</name><value><array/></value></struct>",
         "XML-RPC Error parsing DataSet: <member><name>RMT.DATASET.ROWS</name> already parsed, second Rows "
         "definition found."},
        {"<struct><name>RMT.DATASET.FIELDS</name><value><array/></value><name>Other</name><value/></struct>",
         "XML-RPC Error parsing DataSet: \"RMT.DATASET.FIELDS\" or \"RMT.DATASET.ROWS\" in <name> expected, but "
         "\"Other\" found."},
        {"<struct><name>RMT.DATASET.FIELDS</name><value><i4>1</i4></value></struct>",
         "XML-RPC Error parsing Dataset: DataSet Fields definitions inside <array> expected, different data type "
         "found."},
        {"<struct><name>RMT.DATASET.FIELDS</name><value><array><value>x</value></array></value></struct>",
         "XML-RPC Error parsing Dataset: Field definition inside <struc> expected, different data type found."},
        {"<struct><name>RMT.DATASET.ROWS</name><value><array/></value></struct>",
         "XML-RPC Error parsing DataSet: Field definitions missing, tags <member><name>RMT.DATASET.ROWS</name> not "
         "found."},
        {"<struct><name>RMT.DATASET.FIELDS</name><value><array><value><struct><name>Name</name><value>a</value>"
         "<name>Type</name><value>QQ</value></struct></value></array></value></struct>",
         "Unknown Field Type specifier \"QQ\"."},
        {"<methodCall><name>x</name></methodCall>", "XML-RPC Error: Tag <methodName> expected, but <name> found."},
        {"<methodCall>", "XML-RPC Error: Tag <methodName> expected, but missing."},
        {"<methodCall>x</methodCall>", "XML-RPC Error: Tag opening \"<\" expected, but \"x\" found."},
        {"<methodCall><methodName>x</methodName><params><foo/></params></methodCall>",
         "XML-RPC Error: Tag <param> expected, but <foo/> found."},
        {"<value><dateTime.iso8601>202401051T00:00:00</dateTime.iso8601></value>",
         "Date Part too long.\r\nInvalid DateTime format."},
        {"<value><value>" + QByteArray("<value><array><data>").repeated(70), "Values nested deeper than 64 levels."},
    };
    // Only the first 120 bytes are printed on failure, as the nested entry is well over a thousand
    // bytes long.
    for (const auto &c : cases)
        EXPECT_EQ(readError(c.text), c.message) << c.text.left(120).constData();
}

TEST(XmlRpcRead, ReadingIntoATypedObject)
{
    // Here the object exists before the text is read, so its kind is fixed. A string tag is
    // refused by an integer even though "1" could be converted, and so is a value without a type
    // tag, which would otherwise be read as text. An empty value, a text that stops early and a
    // wrong closing tag have separate messages.
    const struct
    {
        // The loop variable is const, but that covers the pointer and not the object, so the
        // target can still be filled.
        TRmtValuePtr target;
        QByteArray text;
        QString message;
    } cases[] = {
        {std::make_unique<TRmtIntegerValue>(), "<value><string>1</string></value>",
         "XML-RPC Error: Tag <string> found, while <i4> was expected."},
        {std::make_unique<TRmtIntegerValue>(), "<value>1</value>",
         "XML-RPC Error: Tag <value> found, but <i4> expected."},
        {std::make_unique<TRmtIntegerValue>(), "<value></value>",
         "XML-RPC Error: Type identifier or </value> expected (</value> found)."},
        {std::make_unique<TRmtIntegerValue>(), "<value>", "XML-RPC Error: Type identifier <i4> expected, but missing."},
        {std::make_unique<TRmtIntegerValue>(), "<value><i4>1</i4></data>",
         "XML-RPC Error: Closing Tag(s) missing: </value>"},
        {std::make_unique<TRmtBooleanValue>(), "<value><i4>1</i4></value>",
         "XML-RPC Error: Tag <i4> found, while <boolean> was expected."},
    };
    for (const auto &c : cases) {
        // Each text is read from its own start, so the position is set anew for every entry.
        qsizetype at = 0;
        EXPECT_EQ(messageOf([&] { c.target->from_XMLrpc(c.text, at); }), c.message) << c.text.constData();
    }

    // A container that already holds data refuses to merge; a failed read leaves it empty.
    TRmtRecord record;
    record.SetInteger(QStringLiteral("a"), 1);
    qsizetype at = 0;
    // Even an empty struct, which would add no field, is refused: what counts is that the record
    // already has content, not whether names would clash.
    EXPECT_EQ(messageOf([&] { record.from_XMLrpc("<struct></struct>", at); }),
              QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    TRmtArray array;
    // One item is enough for the array to count as in use.
    array.SetInteger(0, 1);
    EXPECT_EQ(messageOf([&] { array.from_XMLrpc("<array></array>", at); }),
              QStringLiteral("Can not merge Array data. TRmtArray object is already in use."));
    // The holder is in use as soon as it contains an object, here a text value.
    TRmtValue value(std::make_unique<TRmtTextValue>(QStringLiteral("x")));
    EXPECT_EQ(messageOf([&] { value.from_XMLrpc("<value>y</value>", at); }),
              QStringLiteral("Can not merge data. TRmtValue object is already in use."));
    TRmtRecord fresh;
    // Field a is complete when the missing value of b raises the error, so a has already been read
    // by then.
    EXPECT_THROW(fresh.from_XMLrpc("<struct><name>a</name><value><i4>1</i4></value><name>b</name>", at), ERmtInfo);
    // The count must be 0 and not 1. A field left behind would also make the record count as in
    // use and refuse a second attempt.
    EXPECT_EQ(fresh.GetFieldCount(), 0);
}
