// Which text a stored note opens with when its row kept the text its file could not take: the
// row's, unless the file was written after it; an older or broken file never wins.
#include "NoteWindowFixture.h"
#include "PlainTextRtf.h"

using namespace memvo;

namespace {

const QString Code = QStringLiteral("20260102030405000ABC");

// What happens to the note's file between the saving of the row and the opening of the window.
// CutShort leaves the first half of the file's bytes in place.
enum class TFileThen { AsTheRowFoundIt, WrittenAfter, Missing, CutShort };

struct TNewerCase
{
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and it must differ from case to case.
    const char *name;
    TFileThen file;
    // False means that laterText is expected. The file's first text, oldText, is not a right
    // answer in any of the cases.
    bool rowWins;
};

// GoogleTest finds this by the type's namespace and shows the case by name in failures, instead of
// by its raw bytes.
void PrintTo(const TNewerCase &newer, std::ostream *out)
{
    *out << newer.name;
}

class NewerText : public NoteWindowFixture, public ::testing::WithParamInterface<TNewerCase>
{};

} // namespace

TEST_P(NewerText, WinsAtTheNextStart)
{
    const QString path = context.Paths->NoteFile(Code);
    const QString oldText = QStringLiteral("old text of the file");
    // The Korean part alone is 60 times 15 bytes in code page 949, 900 in all, so Contents cannot
    // hold the text and the whole of it has to come from PendingRichText.
    const QString rowText = QString::fromUtf8("the row's newer text, longer than the row's 500 bytes: ") +
                            QString::fromUtf8("가나다라마바사 ").repeated(60);
    const QString laterText = QStringLiteral("written to the file after the row");
    ASSERT_TRUE(WriteNoteFile(path, RtfOf(oldText), context.UserId));
    TNoteInfo info = StoredNote(Code);
    info.Contents = rowText;
    info.PendingRichText = RtfOf(rowText);
    // Taken after the file is written and before the switch below changes it: the digest stands
    // for the file as the row found it.
    info.PendingFileDigest = NoteFileDigest(path);
    ASSERT_EQ(store.SaveNote(context.UserId, Code, false, info), TDm_History::Inserted);
    switch (GetParam().file) {
    case TFileThen::AsTheRowFoundIt:
        break;
    case TFileThen::WrittenAfter:
        ASSERT_TRUE(WriteNoteFile(path, RtfOf(laterText), context.UserId));
        break;
    case TFileThen::Missing:
        ASSERT_TRUE(QFile::remove(path));
        break;
    case TFileThen::CutShort: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // This changes the digest just as a later write does, so a different digest alone must not
        // let the file win; it has to be readable too.
        ASSERT_TRUE(file.resize(file.size() / 2));
        break;
    }
    }

    TFrm_NewNote *note = Open(false, Code);
    EXPECT_EQ(note->Editor()->PlainText(), GetParam().rowWins ? rowText : laterText);
    EXPECT_FALSE(note->IsDamaged());
    // The row's text goes to the file at once and the row lets it go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->SavePending(); }));
    // A second editor reads the file from disk, so the check does not lean on what the window
    // holds in memory.
    TRichEdit reader;
    reader.SetRtf(ReadNoteFile(path, context.UserId));
    EXPECT_EQ(reader.PlainText(), note->Editor()->PlainText());
    TNoteInfo row;
    ASSERT_TRUE(RowOf(Code, row));
    // Only the cases the row wins require an emptied column; for FileWrittenAfterTheRow this holds
    // whatever the column contains.
    EXPECT_TRUE(row.PendingRichText.isEmpty() || !GetParam().rowWins);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QStringLiteral(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, NewerText,
                         ::testing::Values(TNewerCase{"FileAsTheRowFoundIt", TFileThen::AsTheRowFoundIt, true},
                                           TNewerCase{"FileWrittenAfterTheRow", TFileThen::WrittenAfter, false},
                                           TNewerCase{"FileMissing", TFileThen::Missing, true},
                                           TNewerCase{"FileCutShort", TFileThen::CutShort, true}),
                         [](const auto &info) { return std::string(info.param.name); });
