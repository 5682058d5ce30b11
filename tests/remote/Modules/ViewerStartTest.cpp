// The viewer's command line and home folder.
#include "remote/Modules/ViewerStart.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program path goes first, as in a real argument list, so the parameters begin at index 1 and
// Line({}) still holds one entry.
QStringList Line(std::initializer_list<const char *> parameters)
{
    QStringList line{QStringLiteral("/opt/orlin/OrlinViewer")};
    for (const char *parameter : parameters)
        line << QString::fromUtf8(parameter);
    return line;
}

} // namespace

TEST(ViewerStart, OnlyTheExactWordAndFourFilledParametersStart)
{
    struct Case
    {
        QStringList line;
        bool starts;
    };
    // The start word is compared with its letter case, so "orlinremote" is refused although the
    // rest is complete. An empty parameter counts as a missing one, which the fifth and sixth rows
    // check at the last and the first place. A further parameter such as the -CONFIG switch does
    // no harm.
    const Case cases[] = {
        {Line({"ORLINREMOTE", "010-1", "127.0.0.5", "7004", "20261214"}), true},
        {Line({"ORLINREMOTE", "010-1", "127.0.0.5", "7004", "20261214", "-CONFIG:x"}), true},
        {Line({"orlinremote", "010-1", "127.0.0.5", "7004", "20261214"}), false},
        {Line({"ORLINREMOTE", "010-1", "127.0.0.5", "7004"}), false},
        {Line({"ORLINREMOTE", "010-1", "127.0.0.5", "7004", ""}), false},
        {Line({"ORLINREMOTE", "", "127.0.0.5", "7004", "20261214"}), false},
        {Line({}), false},
    };
    for (const Case &c : cases) {
        const std::optional<TViewerStart> start = ViewerStart::Parse(c.line);
        EXPECT_EQ(start.has_value(), c.starts) << c.line.join(' ').toStdString();
        // The fields are read only when a start was expected and found, so an empty optional is
        // not dereferenced and a wrong parse shows up once, in the check above.
        if (start && c.starts) {
            EXPECT_EQ(start->RealName, QStringLiteral("010-1"));
            EXPECT_EQ(start->Addr, QStringLiteral("127.0.0.5"));
            EXPECT_EQ(start->Port, QStringLiteral("7004"));
            EXPECT_EQ(start->User, QStringLiteral("20261214"));
        }
    }
}

TEST(ViewerStart, TheFirstConfigParameterDecides)
{
    struct Case
    {
        QStringList line;
        std::optional<QString> path;
    };
    // The first parameter that is the switch settles the answer even when it carries no value:
    // "-CONFIG" before "-CONFIG:Cfg" gives nothing and the second is not looked at. Either "-" or
    // "/" must lead it, its letter case does not matter, and the path keeps its own case.
    const Case cases[] = {
        {Line({"-CONFIG:/srv/cfg"}), QStringLiteral("/srv/cfg")},
        {Line({"a", "/config:Cfg"}), QStringLiteral("Cfg")},
        {Line({"-CONFIG"}), std::nullopt},
        {Line({"-CONFIG:"}), std::nullopt},
        {Line({"-CONFIGX:a"}), std::nullopt},
        {Line({"-CONFIG", "-CONFIG:Cfg"}), std::nullopt},
        {Line({"CONFIG:Cfg"}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ViewerStart::ConfigSwitch(c.line), c.path) << c.line.join(' ').toStdString();
}

TEST(ViewerStart, TheProgramFolderBecomesOneEscapedName)
{
    // Separators and the drive colon are escaped too, so a whole path fits into one folder name:
    // ":" becomes %3A and "\" becomes %5C.
    EXPECT_EQ(ViewerStart::EscapedFolder(QStringLiteral("C:\\Tools\\")), QStringLiteral("C%3A%5CTools%5C"));
    // A blank becomes %20, while a real plus becomes %2B and a real percent sign %25, so different
    // folders cannot end in the same name.
    EXPECT_EQ(ViewerStart::EscapedFolder(QStringLiteral("/opt/my apps/#1+[x]<y>*%/")),
              QStringLiteral("%2Fopt%2Fmy%20apps%2F%231%2B%5Bx%5D%3Cy%3E%2A%25%2F"));
    // Characters beyond ASCII are escaped byte by byte from their UTF-8 form, here ED 99 88, and a
    // tab keeps its leading zero as %09.
    EXPECT_EQ(ViewerStart::EscapedFolder(QStringLiteral("/홈\t/")), QStringLiteral("%2F%ED%99%88%09%2F"));
    EXPECT_EQ(ViewerStart::EscapedFolder(QStringLiteral("a-b_c.d~e")), QStringLiteral("a-b_c.d~e"));
}

TEST(ViewerStart, TheHomeFolderFollowsTheSwitchElseTheUsersDataFolder)
{
    // Only the root exists at first. The program and data folders are not made here, so the calls
    // below have to create the missing parents as well.
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/prog");
    const QString data = root.path() + QStringLiteral("/data");
    const QString absolute = root.path() + QStringLiteral("/abs/cfg");
    struct Case
    {
        QStringList line;
        QString home;
    };
    // An absolute value is used as it stands, a relative one goes below the program folder, and a
    // switch without a value falls back to the data folder, where the escaped program folder keeps
    // two installations apart. Line copies its text, so the temporary string behind c_str() need
    // only last for that call.
    const Case cases[] = {
        {Line({("-config:" + absolute.toStdString()).c_str()}), absolute + u'/'},
        {Line({"-CONFIG:Cfg"}), program + QStringLiteral("/Cfg/")},
        {Line({"-CONFIG"}), data + QStringLiteral("/OrlinRemoteControl/Control/")
                                + ViewerStart::EscapedFolder(program + u'/') + u'/'},
    };
    for (const Case &c : cases) {
        const QString home =
            ViewerStart::AppHomeFolder(QStringLiteral("OrlinRemoteControl/Control"), c.line, program, data);
        EXPECT_EQ(home, c.home) << c.line.join(' ').toStdString();
        EXPECT_TRUE(QFileInfo(home).isDir());
    }
    // Made for the user alone.
    const QFileInfo made(data + QStringLiteral("/OrlinRemoteControl"));
    // This folder comes from the third case, so the check has to follow the loop. It looks at the
    // top level that was made and not at the innermost one: the group may not list it, and others
    // may neither list nor enter it.
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);

    // A folder that cannot be made ends the start with its message.
    QFile blocker(root.path() + QStringLiteral("/file"));
    // A plain file where a folder is needed makes the creation fail for every user, even for root,
    // whom missing permissions would not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    try {
        ViewerStart::AppHomeFolder(QStringLiteral("x"), Line({"-CONFIG:file/below"}), root.path(), data);
        FAIL() << "no error";
    } catch (const ViewerStart::HomeFolderError &error) {
        EXPECT_EQ(error.Message, QStringLiteral("Could not create App Home Directory: ") + root.path()
                                     + QStringLiteral("/file/below/"));
    }
}
