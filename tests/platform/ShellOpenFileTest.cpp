// Opening a received file: kinds that run a program open only after the person agrees.
#include "platform/Shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each case writes a small file, then checks the kind, the number of questions and the number of
// URLs opened.
TEST(ShellOpenFile, ExecutableKindsAskFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<QUrl> opened;
    // The replaced opener records each URL, so the test launches nothing on the machine.
    platform::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    struct Case
    {
        const char *name;
        QByteArray content;
        bool executeBit;
        bool executable;
    } cases[] = {
        {"note.txt", "hello", false, false},
        {"photo.png", "\x89PNG", false, false},
        {"run.desktop", "[Desktop Entry]", false, true},
        {"setup.sh", "echo", false, true},
        {"noext", "#!/bin/sh\necho", false, true},
        {"tool",
         "\x7f"
         "ELF",
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // Only tool gets the execute bit; run.desktop, setup.sh and noext must count as executable
        // without it.
        if (c.executeBit)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        EXPECT_EQ(platform::isExecutableKind(path), c.executable);
        int asked = 0;
        opened.clear();
        // The comma expression counts the question and then answers no. For setup.sh that gives
        // asked 1, nothing opened and false; for note.txt the callback is never called and the
        // file opens.
        EXPECT_EQ(platform::openLocalFile(path, [&](const QString &) { return ++asked, false; }), !c.executable);
        EXPECT_EQ(asked, c.executable ? 1 : 0);
        EXPECT_EQ(opened.size(), c.executable ? 0 : 1);
        EXPECT_TRUE(platform::openLocalFile(path, [](const QString &) { return true; }));
    }
    EXPECT_FALSE(platform::openLocalFile(dir.filePath(QStringLiteral("missing.txt")), {}));
    // The recording lambda refers to the local list, so it must be gone before the test returns.
    platform::setUrlOpener({});
}
