// Records, arrays, data sets and value holders: ownership, the replace rules and their texts, name
// folding, the typed accessors with their null defaults, copies and text forms.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

#include <gtest/gtest.h>

namespace {

// Exercises the containers by filling them through their typed setters and reading back values,
// counts, cursor positions and code. The rules under test are shared: a scalar may replace a
// scalar, a composite must be set to null first, names fold ASCII letters only, and a null keeps
// its field. Ownership passes in through unique_ptr and out again through Extract or SetObj, while
// raw pointers returned by the New and Get methods stay owned by the container. Refused operations
// are checked by their exact message.
const QString R = QStringLiteral("R");

} // namespace

TEST(Containers, ReplaceRulesAndTheirMessages)
{
    // Each case builds its own objects inside run and has to end in an exception, whose text is
    // compared with message.
    struct Case
    {
        const char *name;
        std::function<void()> run;
        QString message;
    };
    const std::vector<Case> cases{
        {"record holding a record",
         [] {
             TRmtRecord record;
             record.NewRecord(QStringLiteral("R"));
             // The lookup finds the field stored as "R", but the message quotes the name as this
             // call spells it.
             record.SetInteger(QStringLiteral("r"), 1);
         },
         QStringLiteral("Value of type TRmtRecord allready assigned to \"r\".\r\n"
                        "Set [r] to NULL before assigning a different object.")},
        {"array holding an array",
         [] {
             TRmtArray array;
             // Storing at index 2 fills 0 and 1 with nulls; the refusal that follows concerns the
             // array itself at index 2.
             array.SetAsObject(2, std::make_unique<TRmtArray>());
             array.SetText(2, QStringLiteral("x"));
         },
         QStringLiteral("Value of type TRmtArray allready assigned at index 2.\r\n"
                        "Set [2] to NULL before assigning a different object.")},
        {"field holding a value that holds a record",
         [] {
             TRmtRecord record;
             auto value = std::make_unique<TRmtValue>();
             value->NewRecord();
             record.SetAsObject(QStringLiteral("v"), std::move(value));
             // The call is passed on to the holder in the field. The holder finds the record
             // inside and refuses, and since it does not know which field it sits in, this message
             // carries no name.
             record.SetInteger(QStringLiteral("v"), 1);
         },
         QStringLiteral(
             "Value of type TRmtRecord allready assigned.\r\nSet to NULL before assigning a different object.")},
        {"record without a name", [] { TRmtRecord().SetInteger(QString(), 1); },
         QStringLiteral("TRmtRecord.SetObject: Fields without a name not allowed.")},
        {"extract without a name", [] { TRmtRecord().Extract(QString()); },
         QStringLiteral("TRmtRecord.Extract: Fields without a name not allowed.")},
        {"negative index", [] { TRmtArray().SetInteger(-1, 0); },
         QStringLiteral("TRmtArray.SetObject: index lower than 0 (zero) not allowed.")},
        {"variant over a composite",
         [] {
             TRmtRecord record;
             record.NewArray(QStringLiteral("a"));
             // Assigning a variant has its own shorter message, without the type or the field
             // name.
             record.SetVariant(QStringLiteral("a"), TRmtVariant::Boolean(true));
         },
         QStringLiteral("Value already assigned. Set to NULL before assigning another value.")},
        {"copy into a record with a null field",
         [] {
             TRmtRecord target;
             target.SetInteger(QStringLiteral("a"), 1);
             // A field set to null is still a field, so the record does not count as empty and the
             // copy is refused, even from an empty source.
             target.SetNull(QStringLiteral("a"), true);
             target.CopyFrom(TRmtRecord());
         },
         QStringLiteral("Can not merge objects. This Record already has data.")},
        {"copy into a filled value",
         [] {
             TRmtValue value;
             value.SetBoolean(true);
             value.CopyFrom(TRmtValue());
         },
         QStringLiteral("Can not merge objects. This Value Object already has data.")},
        {"copy into a filled array",
         [] {
             TRmtArray array;
             array.SetInteger(0, 1);
             array.CopyFrom(TRmtArray());
         },
         QStringLiteral("Can not merge Arrays. Data already assigned to this Array.")},
        {"copy into a data set with fields",
         [] {
             TRmtDataSet set;
             // Setting a size creates the column, and a column without any row is enough to refuse
             // the copy.
             set.SetFieldSize(QStringLiteral("a"), 3);
             set.CopyFrom(TRmtDataSet());
         },
         QStringLiteral("Can not merge DataSets. This DataSet already has data assigned.")},
        {"record field read as an integer",
         [] {
             TRmtRecord record;
             record.NewArray(QStringLiteral("a"));
             // A record reading its field says "Can not convert", whereas a value holder further
             // down says "Unable to convert" for the same kind of mistake.
             record.GetInteger(QStringLiteral("a"));
         },
         QStringLiteral("Can not convert TRmtArray to Integer.")},
        {"value read as an array",
         [] {
             TRmtValue value;
             value.SetText(QStringLiteral("x"));
             value.GetArray();
         },
         QStringLiteral("Unable to convert TRmtTextValue to TRmtArray.")},
        {"value holding a record read as cardinal",
         [] {
             TRmtValue value;
             value.NewRecord();
             value.GetCardinal();
         },
         QStringLiteral("Unable to convert TRmtRecord to Cardinal.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf(c.run), c.message) << c.name;
}

TEST(Containers, RecordFieldsFoldAsciiAndKeepOrder)
{
    TRmtRecord record;
    record.SetInteger(QStringLiteral("Count"), 5);
    // "count" is the field "Count" again: its integer gives way to a text and the first spelling
    // stays. The two umlaut names below remain separate, since folding covers ASCII only, which
    // makes three fields in all.
    record.SetText(QStringLiteral("count"), QStringLiteral("x"));
    record.SetBoolean(QStringLiteral("\u00FC"), true);
    record.SetBoolean(QStringLiteral("\u00DC"), false);
    ASSERT_EQ(record.GetFieldCount(), 3);
    EXPECT_EQ(record.GetFieldName(0), QStringLiteral("Count"));
    EXPECT_EQ(record.GetText(QStringLiteral("COUNT")), QStringLiteral("x"));
    // Still true, because the false value went to the capital letter's own field.
    EXPECT_TRUE(record.GetBoolean(QStringLiteral("\u00FC")));
    // The valid indexes are 0 to 2; one past the end gives an empty name instead of an error.
    EXPECT_EQ(record.GetFieldName(3), QString());

    // A nested record's field is found the same way; many fields go through the index.
    for (int i = 0; i < 40; ++i)
        record.SetInteger(QStringLiteral("field%1").arg(i), i);
    EXPECT_EQ(record.GetInteger(QStringLiteral("FIELD33")), 33);
    // The three earlier fields come first, so field33 is at index 36: the order of insertion holds
    // however the lookup is done.
    EXPECT_EQ(record.GetFieldName(3 + 33), QStringLiteral("field33"));

    // Null keeps the name; text forms skip it.
    TRmtRecord small;
    small.SetInteger(QStringLiteral("a"), 1);
    small.SetInteger(QStringLiteral("b"), 2);
    small.SetText(QStringLiteral("c"), QStringLiteral("x"));
    small.SetNull(QStringLiteral("b"), true);
    // The null field "b" still counts here, although the text forms below leave it out.
    EXPECT_EQ(small.GetFieldCount(), 3);
    EXPECT_EQ(small.GetAsString(), "(a=1; c=x)");
    EXPECT_EQ(small.GetAsText(), QStringLiteral("(a=1; c=x)"));
    EXPECT_EQ(TRmtRecord().GetAsString(), "()");

    // After clearing a record field to null, a scalar can be stored under the old name.
    TRmtRecord nested;
    nested.NewRecord(R);
    // Setting null releases the nested record, which lifts the ban on replacing it.
    nested.SetNull(QStringLiteral("r"), true);
    nested.SetInteger(QStringLiteral("r"), 1);
    // The name keeps its first spelling "R", although the later calls used "r".
    EXPECT_EQ(nested.GetFieldName(0), R);
    EXPECT_EQ(nested.GetInteger(R), 1);
}

TEST(Containers, NullDefaultsAndAutoCreate)
{
    TRmtRecord record;
    // Reading a missing field gives the default of the requested type, and a null pointer for
    // composites. None of these reads adds a field, as the count of 0 confirms.
    EXPECT_EQ(record.GetInteger(QStringLiteral("missing")), 0);
    EXPECT_EQ(record.GetText(QStringLiteral("missing")), QString());
    EXPECT_FALSE(record.GetBoolean(QStringLiteral("missing")));
    EXPECT_EQ(record.GetByteStream(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(record.GetRecord(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(record.GetFieldCount(), 0);

    record.AutoCreate = true;
    // With AutoCreate on, asking for a missing composite creates and stores it. The new record
    // inherits the setting, so the same works one level further down.
    TRmtRecord *made = record.GetRecord(QStringLiteral("Sub"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->AutoCreate);
    // The second request finds the stored record under its folded name and returns the same
    // pointer instead of making another.
    EXPECT_EQ(record.GetRecord(QStringLiteral("SUB")), made);
    TRmtArray *deep = made->GetArray(QStringLiteral("list"));
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->AutoCreate);
    EXPECT_EQ(record.ToCodeString(), "RE=1;Sub:RE=1;list:AR=0;");

    TRmtValue value;
    EXPECT_EQ(value.GetException(), QString());
    value.AutoCreate = true;
    // An empty holder creates its content in the same way, and from then on reports the type of
    // that content.
    EXPECT_NE(value.GetDataSet(), nullptr);
    EXPECT_EQ(value.GetType(), TRmtValueKind::DataSet);
}

TEST(Containers, ValueHolderPassesThroughToItsContent)
{
    TRmtRecord record;
    auto holder = std::make_unique<TRmtValue>();
    holder->SetBoolean(true);
    record.SetAsObject(QStringLiteral("v"), std::move(holder));
    // The integer goes into the holder that is already in the field. It replaces the boolean
    // there, and the holder itself stays, as the class name shows.
    record.SetInteger(QStringLiteral("v"), 7);
    EXPECT_STREQ(record.GetObject(QStringLiteral("v"))->ClassName(), "TRmtValue");
    EXPECT_EQ(record.GetInteger(QStringLiteral("v")), 7);
    // Type and code describe what the holder contains, so the written record shows no trace of the
    // holder.
    EXPECT_EQ(record.GetValueType(QStringLiteral("v")), std::uint8_t(TRmtValueKind::Integer));
    EXPECT_EQ(record.ToCodeString(), "RE=1;v:I=7;");

    TRmtValue value;
    value.NewRecord()->SetText(QStringLiteral("a"), QStringLiteral("1"));
    // Copying a holder yields a copy of its content, here a plain record without a holder around
    // it.
    const TRmtValuePtr copy = value.copyOf();
    EXPECT_STREQ(copy->ClassName(), "TRmtRecord");
    EXPECT_EQ(value.GetText(), QStringLiteral("(a=1)"));
    // Extracting a holder hands out what it held and frees the holder.
    TRmtRecord outer;
    // A second copy goes into the new holder, because copy is const and keeps its own record.
    outer.SetAsObject(QStringLiteral("h"), std::make_unique<TRmtValue>(copy->copyOf()));
    const TRmtValuePtr taken = outer.Extract(QStringLiteral("h"));
    ASSERT_TRUE(taken);
    EXPECT_STREQ(taken->ClassName(), "TRmtRecord");
    // Extracting leaves a null behind rather than removing the field, hence the count of 1.
    EXPECT_TRUE(outer.GetNull(QStringLiteral("h")));
    EXPECT_EQ(outer.GetFieldCount(), 1);
}

TEST(Containers, ArraysGrowAndShrinkAtTheEnd)
{
    TRmtArray array;
    // Storing beyond the end grows the array to index + 1, here 4 elements, with nulls in the gap.
    array.SetInteger(3, 7);
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_TRUE(array.GetNull(0) && array.GetNull(1) && array.GetNull(2));
    // Setting the last element to null removes just that one element. The nulls at 0 to 2 stay, so
    // the count goes to 3 and not to 0.
    array.SetNull(3, true);
    EXPECT_EQ(array.GetCount(), 3);
    // A null before the end must keep its place, or the elements behind it would move.
    array.SetNull(1, true);
    EXPECT_EQ(array.GetCount(), 3);
    // A null beyond the end changes nothing; growing the array for it would only add more nulls.
    array.SetNull(10, true);
    EXPECT_EQ(array.GetCount(), 3);
    array.SetText(0, QStringLiteral("a"));
    array.SetString(1, "b");
    // An array's text joins its elements without separators, and the null at index 2 adds nothing.
    EXPECT_EQ(array.GetAsString(), "ab");
    EXPECT_EQ(array.GetCode(1), "S=1\"b\";");
    EXPECT_EQ(array.GetCode(2), "X=;");
    // Reading beyond the end gives the same code as a null element and does not grow the array.
    EXPECT_EQ(array.GetCode(99), "X=;");
    array.SetText(0, QStringLiteral("c"));
    EXPECT_EQ(array.GetText(0), QStringLiteral("c"));
}

TEST(Containers, DataSetCursorInsertAppendDelete)
{
    TRmtDataSet set;
    // Append adds a row and moves the cursor onto it, so the setters that follow fill that row. A
    // column comes into being with the first value stored under its name.
    set.Append();
    set.SetText(QStringLiteral("Name"), QStringLiteral("a"));
    set.SetInteger(QStringLiteral("Age"), 3);
    EXPECT_EQ(set.GetRowCount(), 1);
    EXPECT_EQ(set.GetRow(), 0);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("name")), TRmtFieldTypes::ft_String);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("AGE")), TRmtFieldTypes::ft_Integer);
    // Moves past the only row. That position is allowed and reported as EOF, but there is no row
    // there to delete.
    set.Next();
    EXPECT_TRUE(set.GetEOF());
    EXPECT_EQ(messageOf([&] { set.Delete(); }), QStringLiteral("Can not delete a row after last row."));

    // Automatic field types by value kind; a typed field keeps its type.
    set.Append();
    set.SetLargeInt(QStringLiteral("Big"), 1);
    set.SetDateTime(QStringLiteral("When"), 2);
    set.NewByteStream(QStringLiteral("Blob"));
    set.NewRecord(QStringLiteral("Rec"));
    // The type is set before the first value arrives, so storing a text does not turn the column
    // into a string column.
    set.SetFieldType(QStringLiteral("Typed"), TRmtFieldTypes::ft_Memo);
    set.SetText(QStringLiteral("Typed"), QStringLiteral("t"));
    EXPECT_EQ(set.GetFieldType(QStringLiteral("Big")), TRmtFieldTypes::ft_Largeint);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("When")), TRmtFieldTypes::ft_DateTime);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("Blob")), TRmtFieldTypes::ft_Blob);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("Rec")), TRmtFieldTypes::ft_ADT);
    EXPECT_EQ(set.GetFieldType(QStringLiteral("Typed")), TRmtFieldTypes::ft_Memo);
    EXPECT_EQ(set.GetFieldSize(QStringLiteral("Typed")), 0);
    EXPECT_FALSE(set.GetFieldRequired(QStringLiteral("Typed")));

    TRmtDataSet rows;
    for (int i = 0; i < 3; ++i) {
        rows.Append();
        rows.SetInteger(QStringLiteral("n"), i);
    }
    rows.SetRow(2);
    // The cursor stood on the last row, 2, so after the deletion it falls back to row 1, the new
    // last one.
    rows.Delete();
    EXPECT_EQ(rows.GetRowCount(), 2);
    EXPECT_EQ(rows.GetRow(), 1);
    rows.First();
    // Deleting the first of the remaining two rows leaves the cursor at 0, where the row with n =
    // 1 has moved up.
    rows.Delete();
    EXPECT_EQ(rows.GetRow(), 0);
    EXPECT_EQ(rows.GetInteger(QStringLiteral("n")), 1);
    // The new row goes in at the cursor, ahead of the row with n = 1, and becomes the current one.
    // Its cells are null, which gives the "()" in the text below.
    rows.Insert();
    EXPECT_EQ(rows.GetRowCount(), 2);
    EXPECT_TRUE(rows.GetNull(QStringLiteral("n")));
    EXPECT_EQ(rows.GetAsString(), "()\r\n(n=1)\r\n");

    EXPECT_EQ(messageOf([&] { rows.SetRow(-2); }),
              QStringLiteral("Can not move to a Row beyond BOF, index out of bounds."));
    // Position -1 lies before the first row and is the lowest one allowed. It is not EOF, and
    // neither writing nor deleting works there.
    rows.SetRow(-1);
    EXPECT_FALSE(rows.GetEOF());
    EXPECT_EQ(messageOf([&] { rows.SetInteger(QStringLiteral("n"), 1); }),
              QStringLiteral("TRmtDataSet.SetObject: Row index beyond BOF."));
    EXPECT_EQ(messageOf([&] { rows.Delete(); }), QStringLiteral("Can not delete a row before first row."));
    rows.First();
    EXPECT_EQ(messageOf([&] { rows.SetInteger(QString(), 1); }),
              QStringLiteral("TRmtDataSet.SetObject: Fields without a name not allowed. "
                             "Set Field Data by using a Field Name."));
    EXPECT_EQ(messageOf([&] { rows.SetFieldType(QString(), TRmtFieldTypes::ft_Byte); }),
              QStringLiteral("Can not set field type without field name."));
    EXPECT_EQ(messageOf([&] { rows.SetFieldRequired(QString(), true); }),
              QStringLiteral("Can not set required property for field without a field name."));

    // Storing null in a row that does not exist changes nothing.
    TRmtDataSet empty;
    // Unlike positions below -1, one far beyond the end is accepted.
    empty.SetRow(5);
    empty.SetNull(QStringLiteral("x"), true);
    EXPECT_EQ(empty.GetRowCount(), 0);
    EXPECT_EQ(empty.GetFieldCount(), 0);
    // Without rows, Last goes to row 0, which is also the end, so EOF holds there.
    empty.Last();
    EXPECT_EQ(empty.GetRow(), 0);
    EXPECT_TRUE(empty.GetEOF());
}

TEST(Containers, CopiesAreDeepAndKeepNulls)
{
    TRmtDataSet set;
    set.Append();
    set.SetText(QStringLiteral("a"), QStringLiteral("x"));
    set.SetFieldRequired(QStringLiteral("a"), true);
    // The next two appends leave a row with no values in the middle, and column "b" appears only
    // with the third row. The copy has to keep the empty row and the differing row lengths.
    set.Append();
    set.Append();
    set.SetInteger(QStringLiteral("b"), 2);
    const TRmtValuePtr copy = set.copyOf();
    // copyOf returns the base type; the source is a data set, so its copy can be cast to one.
    auto &copied = static_cast<TRmtDataSet &>(*copy);
    // The cursor is not copied: the source stands on row 2 and the copy starts at row 0.
    EXPECT_EQ(copied.GetRow(), 0);
    EXPECT_EQ(copied.ToCodeString(), set.ToCodeString());
    set.First();
    set.SetText(QStringLiteral("a"), QStringLiteral("changed"));
    // The change made in the source must not show up here, which proves that the cells were
    // duplicated and not shared.
    EXPECT_EQ(copied.GetText(QStringLiteral("a")), QStringLiteral("x"));

    TRmtFunctionInfo call(QStringLiteral("Do"));
    call.SetInteger(QStringLiteral("p"), 1);
    call.SetNull(QStringLiteral("p"), true);
    const TRmtValuePtr callCopy = call.copyOf();
    // A parameter set to null is copied along with its name and not skipped.
    EXPECT_EQ(callCopy->ToCodeString(), "FC=Do;RE=1;p:X=;");

    TRmtSession session;
    session.ID = "sid";
    session.SetInteger(QStringLiteral("f"), 1);
    // A session copies as a plain record, not as another session.
    EXPECT_STREQ(session.copyOf()->ClassName(), "TRmtRecord");
}

TEST(Containers, InfoObjectsByFoldedName)
{
    // Counts the living instances through a reference to the test's own counter, so that the test
    // can tell when the container has freed an object.
    struct Tracked : TRmtObject
    {
        explicit Tracked(int &alive)
            : count(alive)
        {
            ++count;
        }
        ~Tracked() override { --count; }
        const char *ClassName() const override { return "Tracked"; }
        int &count;
    };
    int alive = 0;
    TRmtInfo info;
    auto a = std::make_unique<Tracked>(alive);
    // Kept for comparing addresses after ownership has moved into the container.
    TRmtObject *rawA = a.get();
    info.SetObj(QStringLiteral("Key"), std::move(a));
    EXPECT_EQ(info.GetObj(QStringLiteral("KEY")), rawA);
    // "key" matches "Key", so this replaces the first object. The counter back at 1 shows that the
    // old one is gone.
    info.SetObj(QByteArray("key"), std::make_unique<Tracked>(alive));
    EXPECT_EQ(alive, 1);
    // The second object was created before the first was freed, so the two cannot share an
    // address.
    EXPECT_NE(info.GetObj(QStringLiteral("key")), rawA);
    info.SetInteger(QStringLiteral("f"), 1);
    // The count adds fields and objects together, one of each here, while the code below writes
    // the field alone.
    EXPECT_EQ(info.GetCount(), 2);
    EXPECT_EQ(info.ToCodeString(), "RE=1;f:I=1;");

    // Storing nullptr takes the object out and hands it back. It is still alive, owned by removed,
    // although the container no longer lists it.
    std::unique_ptr<TRmtObject> removed = info.SetObj(QStringLiteral("KEY"), nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(info.GetObjCount(), 0);
    info.SetObj(QStringLiteral("other"), std::move(removed));
    // Clear frees the stored objects together with the fields, which brings the counter to 0.
    info.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(info.GetCount(), 0);
}

TEST(Containers, DataRowStateIsNeverWrittenOrCopiedByItself)
{
    struct Row : TRmtDataRow
    {
    };
    Row row;
    row.Append();
    // Appending a row and working with its cells goes as in a data set; the operations on the
    // whole object checked below are refused, each with a message that names the method.
    row.SetInteger(QStringLiteral("n"), 1);
    EXPECT_EQ(row.GetInteger(QStringLiteral("N")), 1);
    EXPECT_EQ(messageOf([&] { row.ToCodeString(); }), QStringLiteral("to_Code method not available for TRmtDataRow"));
    EXPECT_EQ(messageOf([&] { row.CopyFrom(TRmtDataSet()); }),
              QStringLiteral("CopyFrom method not available for TRmtDataRow"));
    EXPECT_EQ(messageOf([&] { row.Clear(); }), QStringLiteral("Clear method not available for TRmtDataRow"));
    // The position is a local of the lambda because ReadCodeAt takes it by reference.
    EXPECT_EQ(messageOf([&] {
                  qsizetype at = 0;
                  row.ReadCodeAt("DS=0;ROWS=0;", at);
              }),
              QStringLiteral("from_Code method not available for TRmtDataRow"));
}
