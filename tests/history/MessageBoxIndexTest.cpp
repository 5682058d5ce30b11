// The message box reads its lists on a connection of its own beside the history's. Whatever is
// done meanwhile to an index file beside the history's database (another program cutting it to
// nothing or in half), the next click on a box reads on, with the notes stored since.
#include "MessageBoxWindowFixture.h"

#include <QFileInfo>
#include <unistd.h>

namespace {

class MessageBoxIndexTest : public MessageBoxWindowFixture
{};

TEST_F(MessageBoxIndexTest, TheOpenBoxReadsOnWhateverIsDoneBesideTheHistory)
{
    Note first;
    first.unique = "U1";
    ASSERT_TRUE(Receive(first));
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->NoteModel()->Count(), 1);

    const QString index = history.DatabasePath() + QStringLiteral("-shm");
    const QByteArray name = QFile::encodeName(index);
    const char *uniques[] = {"U2", "U3"};
    for (int step = 0; step < 2; ++step) {
        // Nothing beside the database is mapped into either connection: there is no index.
        EXPECT_FALSE(QFileInfo::exists(index));
        if (QFileInfo::exists(index))
            ASSERT_EQ(::truncate(name.constData(), step == 0 ? 0 : QFileInfo(index).size() / 2), 0);
        Note next;
        next.unique = uniques[step];
        ASSERT_TRUE(Receive(next));
        EXPECT_EQ(history.PendingCount(), 0);
        ChooseBox(form, 103);
        ChooseBox(form, 102);
        EXPECT_EQ(form->NoteModel()->Count(), step + 2);
    }
}

} // namespace
