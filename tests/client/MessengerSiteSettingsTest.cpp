// The messenger on a settings file a person got wrong: a missing or malformed value (its own, or
// one of the file's that another program of the deployment uses) stops it before its login form,
// with the file and the line (or the missing entry) on its standard error and in a box, instead of
// starting without a word and refusing every signed plug-in later. The shipped values start it.
#include "MessengerAnswers.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SiteSettingsFile.h"
#include "platform/Programs.h"

#include <gtest/gtest.h>

namespace {

struct MessengerValue
{
    const char *name;
    QByteArray entry;
    std::optional<QByteArray> value; // none: removed
};

class MessengerSiteSettings : public ::testing::Test
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }
    // Starts the messenger on the shipped settings with one value changed (or removed).
    static SiteSettingsFile StartsOn(ProgramProcess &orlin, const MessengerValue &c)
    {
        platform::setProgramsFolder(orlin.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
        SiteSettingsFile file(orlin.world.path(), c.entry, c.value);
        if (file.written) {
            orlin.env.insert(QStringLiteral("ORLIN_SITE_SETTINGS"), file.path);
            orlin.Start({});
        }
        return file;
    }
};

TEST_F(MessengerSiteSettings, AMissingOrMalformedValueIsNamedWithItsFileAndLine)
{
    const QByteArray key = "9a63ef9f7c44f4b0601cb5099445bac169caa5a8c0f238c2bd0871fe74a2c58e";
    const MessengerValue cases[] = {
        {"63-digit plug-in key", "PlugInPublicKey", key.left(63)},
        {"65-digit plug-in key", "PlugInPublicKey", key + "0"},
        {"letter outside hex in the plug-in key", "PlugInPublicKey", key.left(63) + "g"},
        {"no plug-in key", "PlugInPublicKey", std::nullopt},
        {"four addends", "RemoteGateControlAddends", QByteArray("37,29,23,15")},
        {"traffic copy neither 0 nor 1", "TrafficCopy", QByteArray("yes")},
        // Passed before, then every sign-in failed with advice about the network.
        {"web server with a scheme", "WebServer", QByteArray("http://127.0.0.1")},
        {"web server with a port", "WebServer", QByteArray("127.0.0.1:6935")},
    };
    for (const MessengerValue &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess orlin(QStringLiteral("Orlin"));
        const SiteSettingsFile file = StartsOn(orlin, c);
        ASSERT_TRUE(file.written);
        const QByteArray said = c.value ? file.BadValueText(c.entry) : file.MissingText(c.entry);
        EXPECT_EQ(NamesTheBadFileInItsBox(orlin, said), "");
    }
}

// The shipped values, and a home page that is no web address (the file's comment says such a
// value is only not opened), show the login form.
TEST_F(MessengerSiteSettings, TheShippedValuesShowTheLoginForm)
{
    const MessengerValue cases[] = {
        {"shipped values", "TrafficCopy", QByteArray("0")},
        {"home page without a scheme", "HomePage", QByteArray("www.example.org")},
    };
    for (const MessengerValue &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess orlin(QStringLiteral("Orlin"));
        const SiteSettingsFile file = StartsOn(orlin, c);
        ASSERT_TRUE(file.written);
        ASSERT_TRUE(WaitUntil([&] { return MessengerAnswers() || !orlin.Running(); }, 60000))
            << orlin.Output().constData();
        EXPECT_TRUE(orlin.EndsOn(SIGTERM, 20000)) << orlin.Output().constData();
        EXPECT_EQ(orlin.ExitCode(), 0) << orlin.Output().constData();
        EXPECT_FALSE(orlin.Output().contains("orlin.conf")) << orlin.Output().constData();
    }
}

} // namespace
