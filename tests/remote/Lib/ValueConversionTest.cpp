// Conversions between the scalar values: the getter and setter tables, the default chains and
// their refusal texts, the Variant bridge and the factories.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtObjectLinks.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Value objects are built directly, asked for another kind through a getter or changed through a
// setter, and the result or the raised message is compared. Moving to a narrower integer keeps the
// low bits and raises nothing, whereas a conversion a class lacks raises EConvertError with a text
// naming both ends. ObjectFromVariant and ObjectFromType create objects from outside data and
// share the rule that "nothing" is a null pointer. The Korean constant serves the setter test,
// because its UTF-8 and code page 949 bytes differ.
const QString Hangul = QStringLiteral("한국어");

} // namespace

TEST(ValueConversion, GettersFollowTheirClassRow)
{
    // Floats round ties to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(TRmtFloatValue(2.5).GetInteger(), 2);
    EXPECT_EQ(TRmtFloatValue(3.5).GetInteger(), 4);
    EXPECT_EQ(TRmtFloatValue(-2.5).GetLargeInt(), -2);
    EXPECT_EQ(TRmtFloatValue(1.23456).GetCurrency().Scaled, 12346);
    // Dates drop the fraction toward zero instead of rounding: -1.5 gives -1, where a floor would
    // give -2, and 1.75 gives 1.
    EXPECT_EQ(TRmtDateTimeValue(-1.5).GetInteger(), -1);
    EXPECT_EQ(TRmtDateTimeValue(1.75).GetInteger(), 1);
    // Currency rounds like a float once the scale of 10000 is removed: 25000 is 2.5 and gives 2,
    // 35000 is 3.5 and gives 4.
    EXPECT_EQ(TRmtCurrencyValue(TRmtCurrency{25000}).GetInteger(), 2);
    EXPECT_EQ(TRmtCurrencyValue(TRmtCurrency{35000}).GetInteger(), 4);
    EXPECT_EQ(TRmtCurrencyValue(TRmtCurrency{-25000}).GetInteger(), -2);
    EXPECT_EQ(TRmtCurrencyValue(TRmtCurrency{125000}).GetString(), "12.5");

    const TRmtCardinalValue cardinal(4294967295u);
    // With all 32 bits set, the same pattern reads as -1 when signed; the 64-bit getter extends it
    // without a sign and keeps 4294967295.
    EXPECT_EQ(cardinal.GetInteger(), -1);
    EXPECT_EQ(cardinal.GetLargeInt(), 4294967295);
    EXPECT_EQ(cardinal.GetString(), "4294967295");
    const TRmtIntegerValue minusOne(-1);
    EXPECT_EQ(minusOne.GetCardinal(), 4294967295u);
    EXPECT_EQ(minusOne.GetLargeInt(), -1);
    // Only the low 32 bits remain, so 0x100000005 gives 5 without an error.
    EXPECT_EQ(TRmtLargeIntValue(0x100000005).GetInteger(), 5);
    EXPECT_EQ(TRmtIntegerValue(3).GetDateTime(), 3.0);
    EXPECT_EQ(TRmtIntegerValue(3).GetCurrency().Scaled, 30000);

    EXPECT_EQ(TRmtBooleanValue(true).GetString(), "T");
    EXPECT_EQ(TRmtBooleanValue(false).GetText(), QStringLiteral("F"));
    EXPECT_EQ(TRmtBooleanValue(true).GetInteger(), 1);
    EXPECT_EQ(TRmtStringValue("42").GetInteger(), 42);
    // An empty text counts as 0 here, although ParseInt64 refuses one.
    EXPECT_EQ(TRmtStringValue("").GetLargeInt(), 0);
    // 4294967297 is 2^32 + 1, so the text is read wider than 32 bits and then cut to 1 rather than
    // refused.
    EXPECT_EQ(TRmtStringValue("4294967297").GetCardinal(), 1u);
    EXPECT_EQ(TRmtStringValue("2.5").GetFloat(), 2.5);
    EXPECT_EQ(TRmtTextValue(QStringLiteral("-7")).GetLargeInt(), -7);
    EXPECT_EQ(TRmtDateTimeValue(40244.5).GetString(), "2010-3-7 12:0:0.0");
}

TEST(ValueConversion, TextsToBooleanByTheTextRule)
{
    // The whole text decides, not its first letter or its numeric value: "NOPE", "00" and a single
    // blank are true, while "N", "0" and the empty text are false.
    const std::vector<std::pair<QByteArray, bool>> cases{
        {"", false},   {"0", false},  {"F", false},     {"f", false},     {"N", false},
        {"no", false}, {"No", false}, {"FALSE", false}, {"false", false}, {"yes", true},
        {"-1", true},  {" ", true},   {"T", true},      {"00", true},     {"NOPE", true},
    };
    for (const auto &[text, expected] : cases) {
        // The 8-bit and the wide text class must agree, so a new false word has to be known to
        // both.
        EXPECT_EQ(TRmtStringValue(text).GetBoolean(), expected) << text.constData();
        EXPECT_EQ(TRmtTextValue(QString::fromLatin1(text)).GetBoolean(), expected) << text.constData();
    }
}

TEST(ValueConversion, RefusalsNameClassAndTarget)
{
    // Getter refusals name the class first and setter refusals name it last. The other name is not
    // always the type of the called method: GetLargeInt and SetCardinal both report Integer, and
    // SetText reports AnsiString. The texts are compared whole, so a changed route between the
    // default methods shows up here.
    const std::vector<std::pair<std::function<void()>, QString>> cases{
        {[] { TRmtExceptionValue().GetBoolean(); }, QStringLiteral("Can not convert TRmtExceptionValue to Boolean.")},
        {[] { TRmtStringValue("x").GetVarName(); },
         QStringLiteral("Can not convert TRmtStringValue to TRmtVariableName.")},
        {[] { TRmtBooleanValue().GetDateTime(); }, QStringLiteral("Can not convert TRmtBooleanValue to TDateTime.")},
        {[] { TRmtFloatValue().SetInteger(1); }, QStringLiteral("Can not convert Integer to TRmtFloatValue.")},
        {[] { TRmtByteStream().GetLargeInt(); }, QStringLiteral("Can not convert TRmtByteStream to Integer.")},
        {[] { TRmtExceptionValue().SetText(QStringLiteral("x")); },
         QStringLiteral("Can not convert AnsiString to TRmtExceptionValue.")},
        {[] { TRmtBooleanValue().SetCardinal(1); }, QStringLiteral("Can not convert Integer to TRmtBooleanValue.")},
        {[] { TRmtIntegerValue().GetException(); },
         QStringLiteral("Can not convert TRmtIntegerValue to TRmtExceptionValue.")},
        {[] { TRmtTextValue().GetVarName(); }, QStringLiteral("Can not convert TRmtTextValue to TRmtVariableName.")},
        {[] { TRmtIntegerValue().GetByteStream(); }, QStringLiteral("Can not convert TRmtIntegerValue to TStream.")},
        {[] { TRmtByteStream().SetVariant(TRmtVariant::Boolean(true)); },
         QStringLiteral("Can not convert Variant to TRmtByteStream.")},
    };
    // Only EConvertError is caught; a different exception escapes and fails the test, and a call
    // that raises nothing yields "<no error>".
    for (const auto &[run, expected] : cases)
        EXPECT_EQ(messageOf<EConvertError>(run), expected);
    // A class that supports the conversion but can't parse its content quotes the content instead
    // of naming the classes.
    EXPECT_EQ(messageOf<EConvertError>([] { TRmtStringValue("abc").GetInteger(); }),
              QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(messageOf<EConvertError>([] { TRmtStringValue("INF").GetFloat(); }),
              QStringLiteral("'INF' is not a valid floating point value"));
}

TEST(ValueConversion, SettersKeepTheirWidths)
{
    TRmtIntegerValue integer;
    // 4294967296 is 2^32, whose low 32 bits are all zero, so 0 is stored.
    integer.SetLargeInt(4294967296);
    EXPECT_EQ(integer.Value, 0);
    integer.SetCardinal(4294967295u);
    EXPECT_EQ(integer.Value, -1);
    TRmtLargeIntValue large;
    // The unsigned value is widened as unsigned; passing it through a signed 32-bit step would
    // store -1.
    large.SetCardinal(4294967295u);
    EXPECT_EQ(large.Value, 4294967295);
    large.SetInteger(-2);
    EXPECT_EQ(large.Value, -2);
    TRmtCardinalValue cardinal;
    cardinal.SetInteger(-1);
    EXPECT_EQ(cardinal.Value, 4294967295u);
    TRmtOIDValue oid;
    oid.SetOID(-9);
    EXPECT_EQ(oid.GetOID(), -9);

    // Text values read 8-bit setters as UTF-8 and give 8-bit getters in code page 949.
    TRmtTextValue text;
    text.SetString(Hangul.toUtf8());
    EXPECT_EQ(text.Value, Hangul);
    // What was set as nine UTF-8 bytes comes back as six bytes, two for each syllable, so
    // SetString followed by GetString need not return the same bytes.
    EXPECT_EQ(text.GetString(), QByteArray("\xC7\xD1\xB1\xB9\xBE\xEE"));
    TRmtStringValue bytes;
    bytes.SetText(Hangul);
    // Wide text set on the 8-bit class is stored as UTF-8, whereas GetText below reads the bytes
    // C7 D1 by code page 949.
    EXPECT_EQ(bytes.Value, Hangul.toUtf8());
    EXPECT_EQ(TRmtStringValue(QByteArray("\xC7\xD1")).GetText(), QStringLiteral("한"));

    EXPECT_EQ(messageOf<ERmtInfo>([] {
                  // Bare supplies just the overrides it needs to be created and leaves SetNull
                  // alone, so the inherited refusal is what runs.
                  struct Bare : TRmtSimpleValue
                  {
                      // The message must take this name, not the C++ name of the struct.
                      const char *ClassName() const override { return "TBare"; }
                      TRmtValueKind GetType() const override { return TRmtValueKind::Integer; }
                      void CopyFrom(const TRmtValueObject &) override {}
                      TRmtValuePtr copyOf() const override { return nullptr; }
                      void from_Code(TRmtCodeReader &) override {}
                      void to_Code(QByteArray &) const override {}
                  } bare;
                  bare.SetNull(true);
              }),
              QStringLiteral("Can not re-set TBare to NULL."));
}

TEST(ValueConversion, ByteStreamCopiesKeepPositionAndOutliveTheValue)
{
    TRmtStream source(QByteArray("abcdef"));
    source.SetPosition(2);
    TRmtByteStream value;
    // The value takes the content and the position but leaves the source where it was. GetString
    // then returns all six bytes although the position is 2, and does not move it.
    value.SetByteStream(&source);
    EXPECT_EQ(value.GetString(), "abcdef");
    EXPECT_EQ(value.GetByteStream()->Position(), 2);
    EXPECT_EQ(source.Position(), 2);

    auto copy = value.copyOf();
    // copyOf returns the general pointer type, so a cast is needed to reach GetString; it is
    // unchecked and relies on the copy being a byte stream too.
    EXPECT_EQ(static_cast<TRmtSimpleValue &>(*copy).GetString(), "abcdef");

    TRmtRecord record;
    // The record becomes the owner, and copy must not be used after this line.
    record.SetAsObject(QStringLiteral("Data"), std::move(copy));
    // The field was stored as "Data" and is found as "data", so letter case does not matter.
    // Afterwards the field gives no object and reads as null, yet taken still holds the bytes.
    TRmtStreamPtr taken = record.GetByteStream(QStringLiteral("data"));
    EXPECT_EQ(record.Extract(QStringLiteral("Data")), nullptr);
    EXPECT_TRUE(record.GetNull(QStringLiteral("Data")));
    EXPECT_EQ(taken->Bytes(), "abcdef");

    // Setting null drops the stream itself, which leaves the code text with no length and no
    // content.
    value.SetNull(true);
    EXPECT_FALSE(value.HasStream());
    EXPECT_EQ(value.ToCodeString(), "BS=;");
}

TEST(ValueConversion, VariantBridge)
{
    struct Case
    {
        TRmtVariant variant;
        const char *className;
        // A byte array rather than a C string, because the wide text entry contains a zero byte
        // and needs its explicit length of 8.
        QByteArray code;
    };
    // The tag picks the class, not the size of the number: VT_I8 gives a large integer even for
    // -5, and VT_UI4 does so because its upper half does not fit a signed 32-bit value. Lengths
    // count bytes, so "x" as wide text has length 2. Date 2 is 1900-1-1, which puts day 0 at
    // 1899-12-30.
    const std::vector<Case> made{
        {TRmtVariant::Integer(TRmtVariant::VT_I2, -3), "TRmtIntegerValue", "I=-3;"},
        {TRmtVariant::Integer(TRmtVariant::VT_UI1, 200), "TRmtIntegerValue", "I=200;"},
        {TRmtVariant::Integer(TRmtVariant::VT_UI4, 4294967295), "TRmtLargeIntValue", "L=4294967295;"},
        {TRmtVariant::Integer(TRmtVariant::VT_I8, -5), "TRmtLargeIntValue", "L=-5;"},
        {TRmtVariant::Float(TRmtVariant::VT_R8, 1.5), "TRmtFloatValue", "F=1.5;"},
        {TRmtVariant::Currency(TRmtCurrency{15000}), "TRmtCurrencyValue", "C=1.5;"},
        {TRmtVariant::Float(TRmtVariant::VT_DATE, 2), "TRmtDateTimeValue", "D=1900-1-1;"},
        {TRmtVariant::Text(QStringLiteral("x")), "TRmtWideStringValue", QByteArray("W=2\"x\0\";", 8)},
        {TRmtVariant::Boolean(true), "TRmtBooleanValue", "B=T;"},
        {TRmtVariant::Text(QStringLiteral("한"), TRmtVariant::VT_STRARG), "TRmtStringValue", "S=2\"\xC7\xD1\";"},
        {TRmtVariant::AnsiString("ab"), "TRmtStringValue", "S=2\"ab\";"},
    };
    for (const Case &c : made) {
        const TRmtValuePtr obj = ObjectFromVariant(c.variant);
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_TRUE(obj);
        EXPECT_STREQ(obj->ClassName(), c.className);
        EXPECT_EQ(obj->ToCodeString(), QByteArray(c.code.constData(), c.code.size())) << c.className;
    }
    // Empty and Null variants both give a null pointer instead of an object that holds null; an
    // unknown tag raises.
    EXPECT_EQ(ObjectFromVariant(TRmtVariant()), nullptr);
    EXPECT_EQ(ObjectFromVariant(TRmtVariant::Null()), nullptr);
    EXPECT_EQ(messageOf<EConvertError>([] { ObjectFromVariant(TRmtVariant::OfTag(9)); }),
              QStringLiteral("Unsupported Variant type."));

    TRmtVariableName name(QStringLiteral("v"));
    // This class declines by returning false and keeps its value, whereas TRmtByteStream raises
    // for a variant, so callers must be ready for both.
    EXPECT_FALSE(name.SetVariant(TRmtVariant::Text(QStringLiteral("w"))));
    EXPECT_EQ(name.Value, QStringLiteral("v"));
    TRmtCardinalValue cardinal;
    // Accepted although it needs 33 bits; the low 32 bits are kept.
    EXPECT_TRUE(cardinal.SetVariant(TRmtVariant::Integer(TRmtVariant::VT_I8, 0x1FFFFFFFF)));
    EXPECT_EQ(cardinal.Value, 0xFFFFFFFFu);
    EXPECT_FALSE(cardinal.SetVariant(TRmtVariant::Float(TRmtVariant::VT_R8, 1)));
    TRmtDateTimeValue date;
    EXPECT_TRUE(date.SetVariant(TRmtVariant::Float(TRmtVariant::VT_R4, 0.5)));
    EXPECT_EQ(date.Value, 0.5);
    EXPECT_EQ(TRmtOIDValue(7).GetVariant(), TRmtVariant::Integer(TRmtVariant::VT_I8, 7));
    // A value without a stream gives an empty string variant, not Null.
    EXPECT_EQ(TRmtByteStream().GetVariant(), TRmtVariant::AnsiString(""));
}

TEST(ValueConversion, FactoriesAndTypeChecks)
{
    EXPECT_EQ(ObjectFromType(0), nullptr);
    // Codes 1 to 18 must come back from GetType unchanged, so class and code have to be changed
    // together.
    for (std::uint8_t code = 1; code <= 18; ++code)
        EXPECT_EQ(std::uint8_t(ObjectFromType(code)->GetType()), code);
    // Code 19 gives the general holder, which reports Null while it is empty, and is therefore
    // kept out of the loop above.
    const TRmtValuePtr empty = ObjectFromType(19);
    EXPECT_STREQ(empty->ClassName(), "TRmtValue");
    EXPECT_EQ(empty->GetType(), TRmtValueKind::Null);
    EXPECT_EQ(messageOf<ERmtInfo>([] { ObjectFromType(20); }),
              QStringLiteral("Unsupported object type in function ObjectFromType."));

    // A class may accept one code and refuse its neighbour, as TRmtByteStream does with 8 and 7.
    // Code 19, which creates the general TRmtValue, is accepted by the exception value and refused
    // by the record.
    EXPECT_TRUE(TRmtCardinalValue().TypeCheck(18));
    EXPECT_TRUE(TRmtOIDValue().TypeCheck(11));
    EXPECT_FALSE(TRmtIntegerValue().TypeCheck(14));
    EXPECT_TRUE(TRmtDateTimeValue().TypeCheck(15));
    EXPECT_TRUE(TRmtByteStream().TypeCheck(8));
    EXPECT_FALSE(TRmtByteStream().TypeCheck(7));
    EXPECT_FALSE(TRmtStringValue().TypeCheck(17));
    EXPECT_TRUE(TRmtExceptionValue().TypeCheck(19));
    EXPECT_FALSE(TRmtRecord().TypeCheck(19));

    // A null pointer counts as simple, so a true answer does not mean there is an object to use.
    EXPECT_TRUE(IsSimpleValue(nullptr));
    EXPECT_TRUE(IsSimpleValue(ObjectFromType(1).get()));
    EXPECT_FALSE(IsSimpleValue(ObjectFromType(2).get()));
    EXPECT_FALSE(IsSimpleValue(ObjectFromType(6).get()));
}

TEST(ValueConversion, LinkedObjectsNeedAnActiveManager)
{
    const QString noManager = QStringLiteral("No active RMT Object Manager.");
    TRmtOIDValue oid(42);
    // The number itself can be read without a manager; only resolving it to an object needs one.
    EXPECT_EQ(oid.GetOID(), 42);
    EXPECT_EQ(messageOf<ERmtObjectLinks>([&] { oid.GetLinkedObject(); }), noManager);
    // Even a null argument raises, so this call can't clear the link while no manager is active.
    EXPECT_EQ(messageOf<ERmtObjectLinks>([&] { oid.SetLinkedObject(nullptr); }), noManager);
    EXPECT_EQ(messageOf<ERmtObjectLinks>([] { TRmtStringValue("1").GetLinkedObject(); }), noManager);
    EXPECT_EQ(TRmtStringValue("12").GetOID(), 12);
}
