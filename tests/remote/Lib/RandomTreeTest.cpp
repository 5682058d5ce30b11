// Random value trees of every kind, nested, written and read back: the reader takes everything the
// writer gives, and reading does not change a value.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtContainers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds one value tree from a seed. Within one build the same seed gives the same tree, so the
// seed printed by a failing test is enough to repeat it.
class TreeMaker
{
public:
    explicit TreeMaker(unsigned seed)
        : FRandom(seed)
    {}

    TRmtValuePtr Make(int depth)
    {
        // The kinds 17 to 21 are the containers. At depth 0 the draw ends at 16, so only leaves
        // can come and the recursion stops.
        const int kind = Pick(depth > 0 ? 22 : 17);
        switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return std::make_unique<TRmtBooleanValue>(Pick(2) == 1);
        case 2:
            return std::make_unique<TRmtIntegerValue>(std::int32_t(FRandom()));
        case 3:
            return std::make_unique<TRmtCardinalValue>(std::uint32_t(FRandom()));
        case 4:
            return std::make_unique<TRmtLargeIntValue>(std::int64_t(Wide()));
        case 5:
            return std::make_unique<TRmtOIDValue>(-std::int64_t(Pick(1000)));
        // Values with at most 15 significant digits, as the float text keeps them.
        case 6:
            return std::make_unique<TRmtFloatValue>(double(std::int32_t(FRandom())) / 1024.0);
        case 7:
            return std::make_unique<TRmtCurrencyValue>(TRmtCurrency{std::int64_t(Wide())});
        case 8:
            // Whole days from -693593 to 2306406 plus a time of day in whole milliseconds, of
            // which a day has 86400000.
            return std::make_unique<TRmtDateTimeValue>(double(Pick(3000000)) - 693593 +
                                                       double(Pick(86400000)) / 86400000.0);
        case 9:
            return std::make_unique<TRmtStringValue>(Bytes());
        case 10:
            return std::make_unique<TRmtTextValue>(Units());
        case 11:
            return std::make_unique<TRmtWideStringValue>(Units());
        case 12:
            return std::make_unique<TRmtExceptionValue>(Units());
        case 13:
            return std::make_unique<TRmtVariableName>(Units());
        case 14: {
            auto stream = std::make_unique<TRmtByteStream>();
            // One stream in four stays without content, so the empty stream is covered as well.
            if (Pick(4) > 0)
                stream->GetByteStream()->Assign(Bytes());
            return stream;
        }
        case 15:
            // Zero and the empty string get kinds of their own, since a random 32-bit number would
            // hardly ever be exactly 0.
            return std::make_unique<TRmtIntegerValue>(0);
        case 16:
            return std::make_unique<TRmtStringValue>();
        case 17:
        case 18:
            return Record(std::make_unique<TRmtRecord>(), depth);
        // Function names cannot hold ";" either.
        case 19:
            return Record(std::make_unique<TRmtFunctionInfo>(Units().remove(QLatin1Char(';'))), depth);
        case 20: {
            auto array = std::make_unique<TRmtArray>();
            const int count = Pick(6);
            for (int i = 0; i < count; ++i) {
                // Up to five items are spread over the indexes 0 to 7, so arrays with gaps arise.
                // An index that already holds a value is left as it is.
                const int index = Pick(8);
                if (array->GetNull(index))
                    array->SetAsObject(index, Make(depth - 1));
            }
            return array;
        }
        default: {
            auto set = std::make_unique<TRmtDataSet>();
            const int rows = Pick(4);
            for (int r = 0; r < rows; ++r) {
                set->Append();
                // Each row gets at most three values from the names f0 to f4, so rows of one set
                // differ in the fields they fill.
                for (int f = Pick(4); f > 0; --f) {
                    const QString name = QStringLiteral("f%1").arg(Pick(5));
                    if (set->GetNull(name))
                        set->SetAsObject(name, Make(depth - 1));
                }
            }
            // Size and required flag are set whether or not a row has used f0 or f1, so a column
            // may carry settings without holding a value, even in a set without rows.
            set->SetFieldSize(QStringLiteral("f0"), Pick(100));
            set->SetFieldRequired(QStringLiteral("f1"), true);
            return set;
        }
        }
    }

private:
    // Gives 0 to below - 1. The argument must be above zero, as it is the divisor.
    int Pick(int below) { return int(FRandom() % unsigned(below)); }
    std::uint64_t Wide() { return (std::uint64_t(FRandom()) << 32) | FRandom(); }

    QByteArray Bytes()
    {
        QByteArray out(Pick(12), Qt::Uninitialized);
        for (char &c : out)
            c = char(Pick(256));
        return out;
    }

    // Any UTF-16 units, lone surrogates and marks included.
    QString Units()
    {
        // The pool favours the characters the code format itself uses, together with surrogate
        // halves and the zero unit. One unit in three comes from the whole 16-bit range instead.
        static const char16_t pool[] = {
            u'a', u'=', u';', u':', u'"', u'\u00E9', u'\uD55C', char16_t(0xD83D), char16_t(0xDE00), 0};
        QString out;
        for (int i = Pick(8); i > 0; --i)
            out += QChar(Pick(3) == 0 ? char16_t(Pick(0x10000)) : pool[Pick(sizeof pool / sizeof *pool)]);
        return out;
    }

    // Field names cannot hold ":" (the writer does not escape it).
    QString Name()
    {
        QString name = Units().remove(QLatin1Char(':'));
        // Removing the colons can leave nothing, for example from "::", and then "n" stands in.
        return name.isEmpty() ? QStringLiteral("n") : name;
    }

    // Fills the given record, or function call, with up to five fields and hands it back as a
    // plain value. Children are made one level lower, which is what brings the depth down to 0.
    TRmtValuePtr Record(std::unique_ptr<TRmtRecord> record, int depth)
    {
        const int count = Pick(6);
        for (int i = 0; i < count; ++i) {
            TRmtValuePtr value = Make(depth - 1);
            const QString name = Name();
            // A name drawn twice keeps its first value, unless that was null. The value just made
            // is then dropped.
            if (!record->GetObject(name))
                record->SetAsObject(name, std::move(value));
        }
        // In one case of three the first field is set to null after it was filled, a state that
        // adding fields alone does not reach.
        if (Pick(3) == 0 && record->GetFieldCount() > 0)
            record->SetNull(record->GetFieldName(0), true);
        return record;
    }

    std::mt19937 FRandom;
};

} // namespace

TEST(RandomTrees, WrittenAndReadBackEqual)
{
    // The seeds are fixed, so each run tests the same 400 trees.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        TreeMaker maker(seed);
        TRmtValue tree(maker.Make(4));
        const QByteArray code = tree.ToCodeString();
        const auto read = TRmtValue::FromCode(code);
        // Comparing the code written again with the first code covers the whole tree at once,
        // without walking it.
        ASSERT_EQ(read->ToCodeString(), code) << "seed " << seed;
        ASSERT_EQ(read->GetType(), tree.GetType()) << "seed " << seed;
        // A deep copy writes the same bytes and shares nothing with the original.
        const TRmtValuePtr copy = tree.copyOf();
        // The copy of an empty value is a null pointer, which has no code of its own, so the text
        // of an empty value, "X=;", is compared instead.
        ASSERT_EQ(copy ? copy->ToCodeString() : QByteArray("X=;"), code) << "seed " << seed;
    }
}
