// Memvo on a settings file a person got wrong: a malformed value, its own or one of the file's
// that another program uses, stops it with the file and the line on its standard error and in a
// box. A copy of the shipped file starts it beside the messenger.
#include "fakes/ProgramProcess.h"
#include "fakes/SiteSettingsFile.h"
#include "platform/Programs.h"

#include <gtest/gtest.h>

namespace {

struct BadMemvoValue
{
    const char *name;
    QByteArray entry;
    QByteArray value;
};

void StartMemvoOn(ProgramProcess &notes, const SiteSettingsFile &file)
{
    notes.env.insert(QStringLiteral("ORLIN_SITE_SETTINGS"), file.path);
    const QString ident = QString::fromUtf8(SiteSettings::fromFile(SiteSettings::defaultPath()).identificationText());
    notes.Start({QStringLiteral("/run"), ident, QStringLiteral("4"), QString::fromUtf8("메모장"),
                 QStringLiteral("org.kim"), QString::fromUtf8("김철수"), QStringLiteral("Show")});
}

class MemvoSiteSettings : public ::testing::Test
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }
};

TEST_F(MemvoSiteSettings, AMalformedValueIsNamedWithItsFileAndLine)
{
    const BadMemvoValue cases[] = {
        {"short identification text", "IdentificationText", QByteArray(33, 'x')},
        {"63-digit plug-in key", "PlugInPublicKey", QByteArray(63, 'b')},
    };
    for (const BadMemvoValue &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess notes(QStringLiteral("Memvo"));
        platform::setProgramsFolder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
        const SiteSettingsFile file(notes.world.path(), c.entry, c.value);
        ASSERT_TRUE(file.written);
        StartMemvoOn(notes, file);
        EXPECT_EQ(NamesTheBadFileInItsBox(notes, file.BadValueText(c.entry)), "");
    }
}

TEST_F(MemvoSiteSettings, TheShippedValuesStartItBesideTheMessenger)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    platform::setProgramsFolder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    // The messenger it asks at its start and then every second from its event loop.
    platform::ProgramWindow messenger(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
    int asked = 0;
    messenger.setCopyDataHandler([&asked](quint32, const QByteArray &) {
        ++asked;
        return qintptr(2);
    });
    const SiteSettingsFile file(notes.world.path(), "TrafficCopy", QByteArray("0"));
    ASSERT_TRUE(file.written);
    StartMemvoOn(notes, file);
    ASSERT_TRUE(WaitUntil([&] { return asked >= 2 || !notes.Running(); }, 60000)) << notes.Output().constData();
    EXPECT_TRUE(notes.EndsOn(SIGTERM, 20000)) << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0) << notes.Output().constData();
    EXPECT_FALSE(notes.Output().contains("orlin.conf")) << notes.Output().constData();
}

} // namespace
