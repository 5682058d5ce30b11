// The code format against bytes written out by hand: the worked examples, the forms of every kind,
// the reader's error texts, and the reader's bounds on nesting and lengths.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

#include <gtest/gtest.h>

namespace {

// Pins the code format in both directions: values built through the typed setters must write exact
// bytes, and the same bytes must read back into values that write them again. FromCode picks the
// type from the text, while ReadCodeAt fills an object whose type is already fixed and moves a
// position along. Failures are compared by message text, caught through messageOf. Codes that hold
// zero bytes are built with an explicit length, because a plain C string would end at the first
// zero.
QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

// Written bytes read back and written again give the same bytes.
void expectRoundTrip(const QByteArray &code)
{
    const auto value = TRmtValue::FromCode(code);
    EXPECT_EQ(value->ToCodeString(), code);
}

} // namespace

TEST(CodeFormat, WorkedExamplesByteForByte)
{
    // A call is its name followed by a record. RE=5 announces five fields, each written as
    // name:value; strings carry their byte length before the quote, and the integer 0 is written
    // with nothing after the equals sign.
    const QByteArray login("FC=Login;RE=5;user:T=3\"kim\";n:I=;ok:B=T;pic:X=;tags:AR=2;S=1\"a\";I=7;");
    TRmtFunctionInfo call(QStringLiteral("Login"));
    call.SetText(QStringLiteral("user"), QStringLiteral("kim"));
    call.SetInteger(QStringLiteral("n"), 0);
    call.SetBoolean(QStringLiteral("ok"), true);
    call.SetText(QStringLiteral("pic"), QStringLiteral("old"));
    // Setting null drops the text "old" but keeps the field in its place, so it is written as
    // pic:X=; and still counts among the five.
    call.SetNull(QStringLiteral("pic"), true);
    TRmtArray *tags = call.NewArray(QStringLiteral("tags"));
    tags->SetString(0, "a");
    tags->SetInteger(1, 7);
    EXPECT_EQ(call.ToCodeString(), login);

    const auto read = TRmtValue::FromCode(login);
    TRmtFunctionInfo *readCall = read->GetFunctionInfo();
    ASSERT_NE(readCall, nullptr);
    EXPECT_EQ(readCall->FunctionName, QStringLiteral("Login"));
    // Field names are found whatever their ASCII case, although the code keeps the spelling that
    // was stored.
    EXPECT_EQ(readCall->GetText(QStringLiteral("USER")), QStringLiteral("kim"));
    EXPECT_TRUE(readCall->GetBoolean(QStringLiteral("ok")));
    EXPECT_TRUE(readCall->GetNull(QStringLiteral("pic")));
    EXPECT_EQ(readCall->GetFieldCount(), 5);
    EXPECT_EQ(readCall->GetArray(QStringLiteral("tags"))->GetInteger(1), 7);
    EXPECT_EQ(read->ToCodeString(), login);

    // DS=2 announces two columns, each as name:type,size,required. ROWS=1 follows, and each row is
    // an array holding the values in column order.
    const QByteArray table("DS=2;id:I,0,F;name:S,20,T;ROWS=1;AR=2;I=5;S=2\"ab\";");
    TRmtDataSet set;
    set.SetFieldType(QStringLiteral("id"), TRmtFieldTypes::ft_Integer);
    set.SetFieldType(QStringLiteral("name"), TRmtFieldTypes::ft_String);
    set.SetFieldSize(QStringLiteral("name"), 20);
    set.SetFieldRequired(QStringLiteral("name"), true);
    set.Append();
    set.SetInteger(QStringLiteral("id"), 5);
    set.SetString(QStringLiteral("name"), "ab");
    EXPECT_EQ(set.ToCodeString(), table);
    // The data set read back already stands on its first row, so its values can be read without
    // moving the cursor.
    const auto readSet = TRmtDataSet::FromCode(table);
    EXPECT_EQ(readSet->GetFieldSize(QStringLiteral("NAME")), 20);
    EXPECT_TRUE(readSet->GetFieldRequired(QStringLiteral("name")));
    EXPECT_EQ(readSet->GetString(QStringLiteral("name")), "ab");
    EXPECT_EQ(readSet->ToCodeString(), table);
}

TEST(CodeFormat, FormsOfEveryKind)
{
    // U+D55C takes three bytes in UTF-8 (ED 95 9C) and two in little-endian UTF-16 (5C D5). That
    // is why the text form below says T=3 and the wide form W=2: both lengths count bytes, not
    // characters.
    const QString hangul = QStringLiteral("\uD55C");
    struct Case
    {
        const char *name;
        // A factory rather than a value, since TRmtValuePtr is move-only and the table is built
        // from an initializer list, which copies its elements.
        std::function<TRmtValuePtr()> make;
        QByteArray code;
    };
    auto stream = [](QByteArray data) {
        auto value = std::make_unique<TRmtByteStream>();
        value->GetByteStream()->Assign(std::move(data));
        return value;
    };
    // Zero, False and empty values leave out everything after the equals sign. The large integer
    // is -(2^53 + 1), which a double cannot hold, so a detour through floating point would change
    // its last digit. Currency counts ten-thousandths, so -1 becomes -0.0001. In 40244.75 the
    // fraction is three quarters of a day, 18:00. The string with marks needs no escaping, because
    // its length of 5 says where it ends.
    const std::vector<Case> cases{
        {"integer 0", [] { return std::make_unique<TRmtIntegerValue>(0); }, "I=;"},
        {"float 0", [] { return std::make_unique<TRmtFloatValue>(0); }, "F=;"},
        {"currency 0", [] { return std::make_unique<TRmtCurrencyValue>(); }, "C=;"},
        {"date-time 0", [] { return std::make_unique<TRmtDateTimeValue>(0); }, "D=;"},
        {"OID 0", [] { return std::make_unique<TRmtOIDValue>(0); }, "O=;"},
        {"False", [] { return std::make_unique<TRmtBooleanValue>(false); }, "B=;"},
        {"cardinal", [] { return std::make_unique<TRmtCardinalValue>(4294967295u); }, "K=4294967295;"},
        {"large", [] { return std::make_unique<TRmtLargeIntValue>(-9007199254740993); }, "L=-9007199254740993;"},
        {"float", [] { return std::make_unique<TRmtFloatValue>(-2.25e20); }, "F=-2.25E20;"},
        {"currency", [] { return std::make_unique<TRmtCurrencyValue>(TRmtCurrency{-1}); }, "C=-0.0001;"},
        {"date-time", [] { return std::make_unique<TRmtDateTimeValue>(40244.75); }, "D=2010-3-7 18:0:0.0;"},
        {"empty string", [] { return std::make_unique<TRmtStringValue>(); }, "S=;"},
        {"string with marks", [] { return std::make_unique<TRmtStringValue>(QByteArray("a\";=:")); }, "S=5\"a\";=:\";"},
        {"text", [=] { return std::make_unique<TRmtTextValue>(hangul); }, "T=3\"\xED\x95\x9C\";"},
        {"wide string", [=] { return std::make_unique<TRmtWideStringValue>(hangul); }, "W=2\"\x5C\xD5\";"},
        {"exception", [] { return std::make_unique<TRmtExceptionValue>(QStringLiteral("bad")); }, "E=3\"bad\";"},
        {"variable", [] { return std::make_unique<TRmtVariableName>(QStringLiteral("v1")); }, "V=2\"v1\";"},
        {"absent stream", [] { return std::make_unique<TRmtByteStream>(); }, "BS=;"},
        {"stream", [=] { return stream(bytes("\0\x01;", 3)); }, bytes("BS=3\"\0\x01;\";", 10)},
        {"empty record", [] { return std::make_unique<TRmtRecord>(); }, "RE=0;"},
        {"empty array", [] { return std::make_unique<TRmtArray>(); }, "AR=0;"},
        {"empty data set", [] { return std::make_unique<TRmtDataSet>(); }, "DS=0;ROWS=0;"},
        {"empty call", [] { return std::make_unique<TRmtFunctionInfo>(); }, "FC=;RE=0;"},
        {"empty value", [] { return std::make_unique<TRmtValue>(); }, "X=;"},
    };
    for (const Case &c : cases) {
        const TRmtValuePtr value = c.make();
        EXPECT_EQ(value->ToCodeString(), c.code) << c.name;
        // An empty holder reports the null kind, so the type number used to make its reader is
        // given directly; the other cases use the number the value reports.
        TRmtValuePtr read =
            ObjectFromType(value->GetType() == TRmtValueKind::Null ? 19 : std::uint8_t(value->GetType()));
        qsizetype at = 0;
        read->ReadCodeAt(c.code, at);
        // The position must stop exactly behind the value, or a following value would be read from
        // the wrong place.
        EXPECT_EQ(at, c.code.size()) << c.name;
        EXPECT_EQ(read->ToCodeString(), c.code) << c.name;
    }

    // Tolerances of the reader.
    EXPECT_TRUE(TRmtValue::FromCode("B=yes;")->GetBoolean());
    // The words "no" and "0" read as False, besides the empty form that the writer uses.
    EXPECT_FALSE(TRmtValue::FromCode("B=no;")->GetBoolean());
    EXPECT_FALSE(TRmtValue::FromCode("B=0;")->GetBoolean());
    // A quoted string without a length is accepted when it is empty; the writer itself produces
    // S=; for it.
    EXPECT_EQ(TRmtValue::FromCode("S=\"\";")->GetString(), "");
    EXPECT_TRUE(TRmtValue::FromCode("X=ignored;")->GetNull());
    // A negative cardinal wraps around modulo 2^32, so -1 becomes 4294967295.
    EXPECT_EQ(TRmtValue::FromCode("K=-1;")->GetCardinal(), 4294967295u);
    // Three bytes hold one whole UTF-16 unit and a half; the odd last byte is dropped.
    EXPECT_EQ(TRmtValue::FromCode("W=3\"\x5C\xD5x\";")->GetText(), QStringLiteral("\uD55C"));
    // Reading keeps fields with the same name as separate entries so that they are written back
    // unchanged, while a lookup finds the first of them, here 1.
    expectRoundTrip("RE=2;a:I=1;a:I=2;");
    EXPECT_EQ(TRmtValue::FromCode("RE=2;a:I=1;A:I=2;")->GetRecord()->GetInteger(QStringLiteral("a")), 1);
    // A row can be null as a whole, written X=; in place of its array, and it survives the round
    // trip.
    expectRoundTrip("DS=1;x:I,4,F;ROWS=2;X=;AR=1;I=3;");
}

TEST(CodeFormat, ReaderErrorsAndTheirTexts)
{
    // The string cases differ in where the length leads. In S=2"abc"; the closing quote is
    // expected where c stands. S=3"ab"; claims one byte more than there is room for. A length of
    // twenty nines does not fit 64 bits and counts as missing, while 9223372036854775807 does fit,
    // so comparing it with the remaining size must not overflow. AR=2 with one element fails where
    // the second type should start, but RE=2 with one field fails earlier, looking for the end of
    // a name.
    const std::vector<std::pair<QByteArray, QString>> cases{
        {"Q=1;", QStringLiteral("Unknown object type specifier \"Q=1;\".")},
        {"XX=;", QStringLiteral("Unknown object type specifier \"XX=;\".")},
        {"i=5;", QStringLiteral("Unknown object type specifier \"i=5;\".")},
        {"I5;", QStringLiteral("Object type specifier not found.")},
        {"", QStringLiteral("Object type specifier not found.")},
        {"I=5", QStringLiteral("END-MARK missing.")},
        {"S=2\"abc\";", QStringLiteral("String END-MARK missing.")},
        {"S=3\"ab\";", QStringLiteral("Not enough data.")},
        {"S=2\"ab\"", QStringLiteral("Not enough data.")},
        {"S=2\"ab\"x", QStringLiteral("COMMAND END-MARK missing.")},
        {"S=2ab;", QStringLiteral("String START-MARK missing.")},
        {"S=x\"ab\";", QStringLiteral("Length value missing.")},
        {"S=-1\"ab\";", QStringLiteral("Not enough data.")},
        {"S=99999999999999999999\"ab\";", QStringLiteral("Length value missing.")},
        {"S=9223372036854775807\"ab\";", QStringLiteral("Not enough data.")},
        {"S=", QStringLiteral("Not enough data to include type info.")},
        {"RE=x;", QStringLiteral("TRmtRecord.from_Code: Field Count missing.")},
        {"AR=1.5;", QStringLiteral("TRmtArray.from_Code: Field Count missing.")},
        {"DS=x;", QStringLiteral("TRmtDataSet.from_Code: Field Count missing.")},
        {"DS=0;ROWS=x;", QStringLiteral("TRmtDataSet.from_Code: Row Count missing.")},
        {"DS=0;RAWS=0;", QStringLiteral("Expected object type specifier not found.")},
        {"DS=1;x:ZZ,0,F;ROWS=0;", QStringLiteral("Unknown Field Type specifier \"ZZ\".")},
        {"DS=1;x:I;ROWS=0;", QStringLiteral("MID-MARK missing.")},
        {"DS=1;x:I,0,F", QStringLiteral("END-MARK missing.")},
        {"DS=0;ROWS=1;I=1;", QStringLiteral("End Mark not found.")},
        {"DS=0;ROWS=1;RE=0;", QStringLiteral("Expected object type specifier not found.")},
        {"RE=1;name", QStringLiteral("END-MARK missing.")},
        {"RE=2;a:I=1;", QStringLiteral("END-MARK missing.")},
        {"AR=2;I=1;", QStringLiteral("Object type specifier not found.")},
        {"FC=f;AR=0;", QStringLiteral("Expected object type specifier not found.")},
        {"I=5;I=6;", QStringLiteral("String contains more data than expected.")},
        {"I=abc;", QStringLiteral("'abc' is not a valid integer value")},
        {"I=4294967296;", QStringLiteral("'4294967296' is not a valid integer value")},
        {"F=INF;", QStringLiteral("'INF' is not a valid floating point value")},
        {"D=2010-13-40;", QStringLiteral("Invalid argument to date encode\r\nInvalid date format.")},
    };
    // The init-capture gives the lambda an ordinary variable to hold, because C++17 does not let a
    // structured binding be captured directly.
    for (const auto &[code, message] : cases)
        EXPECT_EQ(messageOf([&code = code] { TRmtValue::FromCode(code); }), message) << code.constData();

    // A long text is quoted by its start only.
    const QByteArray screen = "ZZ=" + QByteArray(5000, 'a');
    // The quoted part is 100 characters, "ZZ=" and 97 letters, followed by three dots.
    EXPECT_EQ(messageOf([&] { TRmtValue::FromCode(screen); }),
              QStringLiteral("Unknown object type specifier \"ZZ=%1...\".").arg(QString(97, QLatin1Char('a'))));
}

TEST(CodeFormat, HeadChecksOfEachValue)
{
    // Every check gets a fresh target and passes the position by value, so neither content nor
    // position carries over to the next check.
    auto readInto = [](TRmtValueObject &&target, QByteArray data, qsizetype at) {
        return messageOf([&] { target.ReadCodeAt(data, at); });
    };
    EXPECT_EQ(readInto(TRmtIntegerValue(), "I=1;", -1), QStringLiteral("Starting position < 0 !?"));
    // The text is 4 bytes long, so position 4 is its end and already counts as beyond the data.
    EXPECT_EQ(readInto(TRmtIntegerValue(), "I=1;", 4),
              QStringLiteral("No more data. Starting position beyond end-of-String."));
    // String values word this error differently from integers and byte streams.
    EXPECT_EQ(readInto(TRmtStringValue(), "S=;", 3),
              QStringLiteral("No more data. Starting position beyond end-of-AnsiString."));
    EXPECT_EQ(readInto(TRmtByteStream(), "BS=;", 9),
              QStringLiteral("No more data. Starting position beyond end-of-String."));
    EXPECT_EQ(readInto(TRmtIntegerValue(), "I", 0), QStringLiteral("Not enough data to include type info."));
    // The same kind of input gives another text here than through FromCode, which must first find
    // a type and reports "Object type specifier not found."
    EXPECT_EQ(readInto(TRmtIntegerValue(), "I5;", 0), QStringLiteral("End Mark not found."));
    // An integer does not accept a cardinal's code, even though 5 would fit.
    EXPECT_EQ(readInto(TRmtIntegerValue(), "K=5;", 0), QStringLiteral("Expected object type specifier not found."));

    // Reads the same code twice into one container. The first read stands outside messageOf, so it
    // has to succeed; the message returned is that of the second read, which finds the container
    // filled.
    auto filled = [](auto &&container, QByteArray code) {
        qsizetype at = 0;
        container.ReadCodeAt(code, at);
        return messageOf([&] {
            qsizetype again = 0;
            container.ReadCodeAt(code, again);
        });
    };
    EXPECT_EQ(filled(TRmtValue(), "I=1;"), QStringLiteral("Can not merge data. TRmtValue object is already in use."));
    EXPECT_EQ(filled(TRmtRecord(), "RE=1;a:I=1;"),
              QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    EXPECT_EQ(filled(TRmtFunctionInfo(), "FC=f;RE=1;a:I=1;"),
              QStringLiteral("Can not merge Function Calls. TRmtFunctionInfo is already in use."));
    EXPECT_EQ(filled(TRmtArray(), "AR=1;I=1;"), QStringLiteral("Can not merge Arrays. TRmtArray is already in use."));
    // No columns are needed for a data set to count as in use; a single null row is enough.
    EXPECT_EQ(filled(TRmtDataSet(), "DS=0;ROWS=1;X=;"),
              QStringLiteral("Can not merge DataSet data. TRmtDataSet object is already in use."));
}

TEST(CodeFormat, ValuesOneAfterAnotherAndFailedReadsKeepThePosition)
{
    const QByteArray data("I=5;I=6;Q=1;");
    // Each value is 4 bytes long, so two successful reads move the position from 0 over 4 to 8.
    // The third fails and leaves it at 8, so the caller still knows where the bad value starts.
    qsizetype at = 0;
    EXPECT_EQ(TRmtValue::FromCode(data, at)->GetInteger(), 5);
    EXPECT_EQ(TRmtValue::FromCode(data, at)->GetInteger(), 6);
    EXPECT_EQ(at, 8);
    EXPECT_THROW(TRmtValue::FromCode(data, at), ERmtInfo);
    EXPECT_EQ(at, 8);

    qsizetype recordAt = 0;
    // The first field is read successfully before the second fails, yet the position returns to
    // the start of the record instead of stopping halfway.
    EXPECT_THROW(TRmtRecord::FromCode("RE=2;a:I=1;b:I=x;", recordAt), EConvertError);
    EXPECT_EQ(recordAt, 0);
    // Without a position argument the text must hold exactly one value; anything behind it is an
    // error.
    EXPECT_EQ(messageOf([] { TRmtRecord::FromCode("RE=0;I=1;"); }),
              QStringLiteral("String contains more data than expected."));
    EXPECT_EQ(messageOf([] { TRmtDataSet::FromCode("DS=0;ROWS=0;X=;"); }),
              QStringLiteral("String contains more data than expected."));
}

TEST(CodeFormat, NestingAndCountsAreBounded)
{
    // One hundred thousand arrays inside each other. A reader that recursed through all of them
    // could run out of stack, so it has to give up at its limit.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "AR=1;";
    deep += "X=;";
    EXPECT_EQ(messageOf([&] { TRmtValue::FromCode(deep); }), QStringLiteral("Values nested deeper than 64 levels."));

    QByteArray allowed;
    // Arrays and records alternate to show that both count toward the same limit. Exactly MaxDepth
    // containers around an integer still pass, and one more record around them is refused.
    for (int i = 0; i < RmtCode::MaxDepth; ++i)
        allowed += (i % 2 ? "RE=1;f:" : "AR=1;");
    allowed += "I=1;";
    expectRoundTrip(allowed);
    EXPECT_EQ(messageOf([&] { TRmtValue::FromCode("RE=1;g:" + allowed); }),
              QStringLiteral("Values nested deeper than 64 levels."));

    // A huge count reserves nothing it cannot fill and fails at the end of the input.
    EXPECT_EQ(messageOf([] { TRmtValue::FromCode("AR=2147483647;I=1;"); }),
              QStringLiteral("Object type specifier not found."));
    // The row count is the largest signed 64-bit number, and the read fails on the very first row
    // because the text has already ended.
    EXPECT_EQ(messageOf([] { TRmtValue::FromCode("DS=0;ROWS=9223372036854775807;"); }),
              QStringLiteral("No more data. Starting position beyond end-of-String."));
}

TEST(CodeFormat, WriteErrorsNameTheMember)
{
    // Stands in for a value that cannot be written, so that the path put in front of its message
    // can be checked.
    struct Failing : TRmtIntegerValue
    {
        void to_Code(QByteArray &) const override { throw ERmtInfo(QStringLiteral("broken")); }
    };
    TRmtRecord record;
    record.SetInteger(QStringLiteral("a"), 1);
    record.SetAsObject(QStringLiteral("b"), std::make_unique<Failing>());
    // Positions count from 0, so the second field "b" is fld#1.
    EXPECT_EQ(messageOf([&] { record.ToCodeString(); }), QStringLiteral("fld#1 ERmtInfo: broken"));

    TRmtArray outer;
    outer.NewRecord(0);
    outer.NewRecord(1)->SetAsObject(QStringLiteral("z"), std::make_unique<Failing>());
    // Each container adds its own position in front as the error passes outward, so the message
    // reads from the outermost member to the innermost: element 1, then field 0.
    EXPECT_EQ(messageOf([&] { outer.ToCodeString(); }), QStringLiteral("idx#1 ERmtInfo: fld#0 ERmtInfo: broken"));

    TRmtDataSet set;
    set.Append();
    set.SetAsObject(QStringLiteral("x"), std::make_unique<Failing>());
    // A data set names the row first and then the column, the latter as an index because a row is
    // written as an array.
    EXPECT_EQ(messageOf([&] { set.ToCodeString(); }), QStringLiteral("row#0 ERmtInfo: idx#0 ERmtInfo: broken"));
    set.SetFieldType(QStringLiteral("x"), TRmtFieldTypes(60));
    // The column header is written before the rows, so the unknown type is reported first and the
    // failing value in row 0 is not reached.
    EXPECT_EQ(messageOf([&] { set.ToCodeString(); }), QStringLiteral("fld#0 ERmtInfo : Unknown Field Type 60."));
}
