// Installing a service from the web server: only a package whose signature checks is unpacked,
// only inside the plug-in folder; and the outside remote-control programs' starts.
#include "PlugInHostFixture.h"

#include "core/CommonClass.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/WebServer.h"
#include "transfer/PlugInPackage.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <sys/stat.h>
#include <zip.h>

namespace {

// The test web server listens on this address and the plug-in path given to the user in SetUp is
// built from it, so the two must stay the same value.
const QString Address = orlin::test::Loopback(154);
// The 32-byte signing seed. SetUp hands the host only the public key derived from it, and SignFor
// signs with it unless told otherwise, so a default signature matches the host's key and one made
// from another seed does not.
const QByteArray Seed = QByteArray::fromHex("0102030405060708091011121314151617181920212223242526272829303132");

// With Link set the entry is stored as a symbolic link and Bytes holds the path it points to
// instead of file contents.
struct ZipEntry
{
    QByteArray Name;
    QByteArray Bytes;
    bool Link = false;
};

// Builds the archive on disk with libzip and returns its bytes. The file made.zip stays in the
// given folder; the tests pass the temporary folder itself and list only what lies under its data
// folder, so it never shows up in their listings.
QByteArray MakeZip(const QString &folder, const QList<ZipEntry> &entries)
{
    const QString path = folder + QStringLiteral("/made.zip");
    // Every call uses the same file name, so the archive of an earlier call goes first.
    QFile::remove(path);
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const ZipEntry &entry : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip does not copy or free it,
        // and reads it only when the archive is closed. The entries must therefore outlive
        // zip_close, which they do as a reference parameter.
        zip_source_t *source = zip_source_buffer(archive, entry.Bytes.constData(), zip_uint64_t(entry.Bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.constData(), source, ZIP_FL_ENC_UTF_8);
        // For Unix entries the file mode sits in the upper 16 bits of the external attributes.
        // S_IFLNK | 0777 is 0xA1FF, so the stored value is 0xA1FF0000, and an unpacker that
        // honours modes would create a link.
        if (entry.Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    // The entries are compressed and written here, not when they are added, so the file can be
    // read back only after this call.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The archive with one byte of the named entry's stored data flipped: the entry's stream or
// its checksum no longer holds, while the archive's directory stays sound.
QByteArray Broken(QByteArray zip, const QByteArray &entryName)
{
    // The name must be in the archive, since the offsets below are counted from where it is found.
    const qsizetype name = zip.indexOf(entryName); // the local header's copy comes first
    // In a local header the two bytes right before the name are the length of the extra field, low
    // byte first: 0x1C 0x00 gives 28. The extra field follows the name, and the entry's data
    // follows that.
    const auto extra = quint16(quint8(zip[name - 2]) | quint8(zip[name - 1]) << 8);
    // This is the first byte of the entry's data. For "res/readme.txt", 14 characters long, with
    // no extra field it lies 14 bytes after the start of the name. XOR with a value other than
    // zero always changes the byte.
    zip[name + entryName.size() + extra] = char(zip[name + entryName.size() + extra] ^ 0x5A);
    return zip;
}

// A file that cannot be opened reads as "<missing>", so that a comparison tells it from a file
// that is there but empty.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Puts a real web server and real signature checking under the plug-in host. A test builds an
// archive with MakeZip, signs it with SignFor, offers it with Publish, calls Run, and then judges
// the outcome by the files under the data folder and by the recorded messages and questions.
class PlugInInstall : public PlugInHostFixture
{
protected:
    // The server and the tune hook are prepared before the base SetUp, and the user's plug-in path
    // is set after it. The catalogue published here offers plug-in 42; tests that need another
    // version or other plug-ins replace it.
    void SetUp() override
    {
        web = std::make_unique<testserver::WebServer>(testserver::WebServer::Options{Address});
        ASSERT_TRUE(web->Listen()) << web->Error().toStdString();
        // Fetch and Download below send this same name and password, so a change here has to be
        // made there too.
        web->SetAccount(QStringLiteral("plugins"), QStringLiteral("secret"));
        tune = [](TPlugInHostEnv &env) {
            env.PackageKey = PlugInPackage::PublicKeyOf(Seed);
            env.Fetch = [](const QString &url, QString &error) {
                return TCommonClass::GetURL(url, QStringLiteral("plugins"), QStringLiteral("secret"), {}, {}, error);
            };
            // Fetches the URLs one by one into the file of the same index, so files must be at
            // least as long as urls. The first failure ends the whole download with false; files
            // already written stay where they are.
            env.Download = [](const QStringList &urls, const QStringList &files) {
                for (qsizetype i = 0; i < urls.size(); ++i) {
                    QString error;
                    const QByteArray body = TCommonClass::GetURL(urls[i], QStringLiteral("plugins"),
                                                                 QStringLiteral("secret"), {}, {}, error);
                    QFile file(files[i]);
                    // An empty body counts as a failure, which is how a blanked signature file
                    // fails the download. It is tested before the file is opened, so an empty
                    // answer does not create a file.
                    if (body.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                        return false;
                }
                return true;
            };
        };
        PlugInHostFixture::SetUp();
        user->RootPathInfo.Plugin = QStringLiteral("http://") + Address + QStringLiteral(":6935/plugin/");
        web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(42));
        QFile built(BuiltPlugIn("plugin_good"));
        ASSERT_TRUE(built.open(QIODevice::ReadOnly));
        library = built.readAll();
    }

    // The publisher's signature of a package: the plug-in id, the version and the archive's
    // SHA-256 in one statement, written out here as the publisher's tool writes it.
    static QByteArray SignFor(const QByteArray &zip, const QByteArray &version = "1.1.0",
                              const QByteArray &id = "42", const QByteArray &seed = Seed)
    {
        // With the defaults the signed text is the heading, "42", "1.1.0" and 64 hex digits, each
        // ended by a newline. Because id and version are part of it, a signature cannot be carried
        // over to another plug-in or version even when the archive is the same.
        return PlugInPackage::Sign("Orlin plug-in package\n" + id + '\n' + version + '\n' +
                                       QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + '\n',
                                   seed);
    }

    // A null signature leaves whatever signature the server already holds, so a test that wants
    // none after an earlier Publish must blank it first.
    void Publish(const QByteArray &zip, const QByteArray &signature)
    {
        web->SetFile(QStringLiteral("/plugin/p42.zip"), zip);
        if (!signature.isNull())
            web->SetFile(QStringLiteral("/plugin/p42.zip.sig"), signature);
    }

    // Gives paths from the temporary folder on, such as "/data/plugin/p42/lib.so", in no fixed
    // order, so callers sort before comparing. Hidden and system entries are included so that
    // leftovers of that kind are noticed as well; folders are not listed.
    QStringList FilesUnder(const QString &folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(temp.path().size());
        return files;
    }

    std::unique_ptr<testserver::WebServer> web;
    // The bytes of the built plugin_good. Tests append a few letters to get a library that differs
    // from the installed one and can still be loaded, since the loader does not look at bytes
    // after the end of the image.
    QByteArray library;
};

TEST_F(PlugInInstall, ASignedPackageInstallsAndStarts)
{
    const QByteArray zip = MakeZip(temp.path(), {{"lib.so", library}, {"res/readme.txt", "hello"}});
    // The signature file ends in a newline, as a text file does, and the package must still be
    // accepted.
    Publish(zip, SignFor(zip) + "\n");
    // A started plug-in gives 0x1234 here; the refused packages in the tests below give 0.
    EXPECT_EQ(Run(42), 0x1234);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_TRUE(confirms.first().startsWith(QString::fromUtf8("Test 설치|Test을 실행합니다.|해당 플러그인은 설치되어있지 않습니다.")));
    EXPECT_TRUE(host->IsPlugInLoaded(42));
    // The exact list also shows that neither the downloaded archive nor its signature stays in the
    // data folder.
    QStringList installed = FilesUnder(temp.path() + QStringLiteral("/data"));
    installed.sort();
    EXPECT_EQ(installed, (QStringList{"/data/plugin/p42/lib.so", "/data/plugin/p42/lib.so.version",
                                      "/data/plugin/p42/res/readme.txt"}));
    QFile version(TPlugInInfo::VersionFileOf(temp.path() + QStringLiteral("/data/plugin/p42/lib.so")));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), "1.1.0");
}

TEST_F(PlugInInstall, PackagesThatDoNotCheckAreRefusedAndLeaveNoFile)
{
    const QByteArray good = MakeZip(temp.path(), {{"lib.so", library}});
    // One byte more in the library gives another archive and so another digest, which makes its
    // signature useless for the first one.
    const QByteArray other = MakeZip(temp.path(), {{"lib.so", library + "x"}});
    struct Case
    {
        const char *name;
        QByteArray zip;
        QByteArray signature; // null: none published
    } cases[] = {
        {"unsigned", good, QByteArray()},
        {"signed for another package", good, SignFor(other)},
        {"signed by another key", good, SignFor(good, "1.1.0", "42", QByteArray(32, '\x07'))},
        {"garbage signature", good, QByteArray(128, 'z')},
        // An old signed package offered as a newer version, or as another plug-in.
        {"replayed with a higher version", good, SignFor(good, "1.0.0")},
        {"signed for another plug-in", good, SignFor(good, "1.1.0", "43")},
        {"the archive's bytes alone signed", good, PlugInPackage::Sign(good, Seed)},
    };
    // These archives get a correct signature further down, so only the checks on entry names and
    // links can refuse them. "sub/../../escaped.so" looks harmless at its start but goes down one
    // folder and up two, ending one above the target.
    const QList<QList<ZipEntry>> hostile = {{{"../escaped.so", library}},
                                           {{"/tmp/absolute.so", library}},
                                           {{"sub/../../escaped.so", library}},
                                           {{"lib.so", "/etc/passwd", true}}};
    for (const Case &c : cases) {
        main.Calls.clear();
        // Publish skips a null signature, so the one left by an earlier case is blanked first. The
        // cases can then stand in any order.
        web->SetFile(QStringLiteral("/plugin/p42.zip.sig"), QByteArray());
        Publish(c.zip, c.signature);
        EXPECT_EQ(Run(42), 0) << c.name;
        EXPECT_EQ(Shown(), QStringList{QString::fromUtf8("PostShowMessage Tavin군 메신저 Test 설치가 실패했습니다. "
                                                         "Test을(를) 실행할 수 없습니다.")})
            << c.name;
        EXPECT_TRUE(FilesUnder(temp.path() + QStringLiteral("/data")).isEmpty()) << c.name;
    }
    for (const QList<ZipEntry> &entries : hostile) {
        main.Calls.clear();
        const QByteArray zip = MakeZip(temp.path(), entries);
        Publish(zip, SignFor(zip));
        EXPECT_EQ(Run(42), 0) << entries.first().Name.toStdString();
        EXPECT_EQ(Shown().size(), 1);
        EXPECT_TRUE(FilesUnder(temp.path() + QStringLiteral("/data")).isEmpty()) << entries.first().Name.toStdString();
        EXPECT_FALSE(QFile::exists(temp.path() + QStringLiteral("/data/escaped.so")));
    }
}

TEST_F(PlugInInstall, APackageWhoseSecondEntryIsBrokenLeavesTheOldInstallationAsItWas)
{
    const QString libraryFile = temp.path() + QStringLiteral("/data/plugin/p42/lib.so");
    // The first entry is sound and only the second is damaged. An installer that put each file in
    // place as it came out would already have replaced lib.so when the failure shows.
    const QByteArray zip = Broken(
        MakeZip(temp.path(), {{"lib.so", library + "new"}, {"res/readme.txt", QByteArray(4000, 'r')}}),
        "res/readme.txt");
    // The signature is made over the damaged bytes, so it checks and the failure comes from
    // unpacking.
    Publish(zip, SignFor(zip));
    // The fresh installation has to come first, because it expects an empty data folder and
    // Install leaves files there for the update.
    for (const bool update : {false, true}) {
        main.Calls.clear();
        // The catalogue offers 1.1.0, so an installed 0.9.0 turns the same run into an update.
        if (update)
            Install("plugin_good", 42, QStringLiteral("0.9.0"));
        EXPECT_EQ(Run(42), 0) << update;
        EXPECT_EQ(Shown(), QStringList{QString::fromUtf8("PostShowMessage Tavin군 메신저 Test ") +
                                       QString::fromUtf8(update ? "업데이트가" : "설치가") +
                                       QString::fromUtf8(" 실패했습니다. Test을(를) 실행할 수 없습니다.")})
            << update;
        EXPECT_FALSE(host->IsPlugInLoaded(42)) << update;
        QStringList installed = FilesUnder(temp.path() + QStringLiteral("/data"));
        installed.sort();
        if (!update) {
            EXPECT_TRUE(installed.isEmpty()) << installed.join(QLatin1Char(' ')).toStdString();
            continue;
        }
        EXPECT_EQ(installed, (QStringList{"/data/plugin/p42/lib.so", "/data/plugin/p42/lib.so.version"}));
        EXPECT_EQ(ReadFile(libraryFile), library);
        EXPECT_EQ(ReadFile(TPlugInInfo::VersionFileOf(libraryFile)), "0.9.0");
    }
}

// An update whose file cannot be written whole (a full disk, a file-size limit) fails as a
// failed update does: the installed library and its version stay byte for byte.
TEST_F(PlugInInstall, AnUpdateThatCannotBeWrittenWholeLeavesTheOldInstallationAsItWas)
{
    const QString libraryFile = Install("plugin_good", 42, QStringLiteral("0.9.0"));
    const QByteArray installedLibrary = ReadFile(libraryFile);
    const QByteArray installedVersion = ReadFile(TPlugInInfo::VersionFileOf(libraryFile));
    // ReadFile gives the same "<missing>" for every absent file, so without this check the
    // comparisons at the end could pass with nothing installed.
    ASSERT_EQ(installedVersion, "0.9.0");
    // Small enough to stay in a write buffer, larger than the limit: only a checked flush sees it.
    const QByteArray zip = MakeZip(temp.path(), {{"lib.so", QByteArray(6000, 'L')}});
    Publish(zip, SignFor(zip));
    main.Calls.clear();
    {
        // The archive of 6000 equal bytes compresses to far less than 4096, so its download fits
        // under the limit and only the unpacked library exceeds it. The limit ends with this
        // block, before the results are read.
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isActive());
        EXPECT_EQ(Run(42), 0);
    }
    EXPECT_EQ(Shown(), QStringList{QString::fromUtf8("PostShowMessage Tavin군 메신저 Test 업데이트가 실패했습니다. "
                                                     "Test을(를) 실행할 수 없습니다.")});
    EXPECT_EQ(ReadFile(libraryFile), installedLibrary);
    EXPECT_EQ(ReadFile(TPlugInInfo::VersionFileOf(libraryFile)), installedVersion);
}

TEST_F(PlugInInstall, AnUpdateWhileThePlugInRunsIsPutInPlaceWhenItStopsAndOnlyThenRecorded)
{
    const QString libraryFile = Install("plugin_good", 42, QStringLiteral("0.9.0"));
    // The catalogue first names the installed version, so this start has nothing to offer and asks
    // nothing.
    web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(42).replace("Version=1.1.0", "Version=0.9.0"));
    EXPECT_EQ(Run(42), 0x1234);
    ASSERT_TRUE(host->IsPlugInLoaded(42));
    EXPECT_TRUE(confirms.isEmpty());

    // The update is accepted while the plug-in runs: it is asked to close but is slow to stop (its
    // stop is not taken while the package comes in), and its library stays.
    web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(42));
    const QByteArray zip = MakeZip(temp.path(), {{"lib.so", library + "new"}, {"res/readme.txt", "hello"}});
    Publish(zip, SignFor(zip));
    window.Host = nullptr;
    Run(42);
    window.Host = host.get();
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_TRUE(confirms.first().startsWith(QString::fromUtf8("Test 업데이트|")));
    EXPECT_EQ(ReadFile(libraryFile), library);
    EXPECT_EQ(ReadFile(TPlugInInfo::VersionFileOf(libraryFile)), "0.9.0") << "recorded beside the old library";

    // It stops: the new files go in, and the version with them.
    ASSERT_TRUE(host->IsPlugInLoaded(42));
    // The stop is completed through posted events, so they have to be delivered before the host's
    // state and the files are looked at.
    host->ClosePlugIn(42);
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(host->IsPlugInLoaded(42));
    EXPECT_EQ(ReadFile(libraryFile), library + "new");
    EXPECT_EQ(ReadFile(temp.path() + QStringLiteral("/data/plugin/p42/res/readme.txt")), "hello");
    EXPECT_EQ(ReadFile(TPlugInInfo::VersionFileOf(libraryFile)), "1.1.0");

    // The next start runs the new library without offering the update again.
    confirms.clear();
    // The recorded 1.1.0 now equals the catalogue's version. Had the library been replaced without
    // its version file, the question would come again here.
    EXPECT_EQ(Run(42), 0x1234);
    EXPECT_TRUE(confirms.isEmpty());
    QStringList installed = FilesUnder(temp.path() + QStringLiteral("/data"));
    installed.sort();
    // Nothing but the installed files may be left, so the waiting copy of the update has to be
    // gone too.
    EXPECT_EQ(installed, (QStringList{"/data/plugin/p42/lib.so", "/data/plugin/p42/lib.so.version",
                                      "/data/plugin/p42/res/readme.txt"}));
}

TEST_F(PlugInInstall, AnUpdateLeftWaitingIsPutInPlaceAtTheNextStart)
{
    // The program ended while the plug-in ran: the update waits beside the library.
    const QString libraryFile = Install("plugin_good", 42, QStringLiteral("0.9.0"));
    web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(42).replace("Version=1.1.0", "Version=0.9.0"));
    EXPECT_EQ(Run(42), 0x1234);
    web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(42));
    const QByteArray zip = MakeZip(temp.path(), {{"lib.so", library + "new"}});
    Publish(zip, SignFor(zip));
    window.Host = nullptr;
    Run(42);
    QCoreApplication::sendPostedEvents();
    // A new host over the same folders stands for the program being started again; all it can know
    // of the update is what lies on disk.
    MakeHost();

    confirms.clear();
    EXPECT_EQ(Run(42), 0x1234);
    EXPECT_TRUE(confirms.isEmpty());
    EXPECT_EQ(ReadFile(libraryFile), library + "new");
    EXPECT_EQ(ReadFile(TPlugInInfo::VersionFileOf(libraryFile)), "1.1.0");
}

TEST(PlugInPackage, RelativePathsStayInsideTheirFolder)
{
    // A backslash separates folders just as a slash does, and a single slash at the end is
    // accepted as a folder entry.
    for (const char *good : {"lib.so", "a/b.so", "dir\\lib.so", "sub/", "이름.so"})
        EXPECT_TRUE(PlugInPackage::IsSafeRelativePath(QString::fromUtf8(good))) << good;
    // Refused are the empty path, a leading separator of either kind, "." and ".." as a part, an
    // empty part in the middle, a drive colon and a control character.
    for (const char *bad : {"", "/abs", "\\abs", "..", "a/../b", "./a", "a//b", "c:lib.so", "a\x01.so", "a/./b"})
        EXPECT_FALSE(PlugInPackage::IsSafeRelativePath(QString::fromUtf8(bad))) << bad;
    // "12" is one byte, too short for a key, and comes back as an empty key instead of a partial
    // one.
    EXPECT_TRUE(PlugInPackage::PublicKeyFromHex(QStringLiteral("12")).isEmpty());
    EXPECT_EQ(PlugInPackage::PublicKeyFromHex(QString::fromLatin1(PlugInPackage::PublicKeyOf(Seed).toHex())),
              PlugInPackage::PublicKeyOf(Seed));
}

TEST_F(PlugInInstall, RemoteControlStartsItsProgramWithACheckedSessionCodeOnly)
{
    // The outside programs count as installed; their catalogue sections exist.
    QDir().mkpath(temp.path() + QStringLiteral("/remote"));
    // Empty files are enough, because the programs are recorded in the test and not run.
    for (const char *name : {"/remote/runRemoteServer", "/remote/runRemoteViewer"}) {
        QFile file(temp.path() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    web->SetFile(QStringLiteral("/plugin/plugin.ini"), Section(111) + Section(112));
    // The last field is the session code of 20 characters. Its first four are cut off for the
    // program: "2026121408000012ABCD" is passed as "121408000012ABCD".
    const QByteArrayList good = {"", "", "ONL", "Kim", "kim", "2026121408000012ABCD"};
    EXPECT_EQ(Run(112, 2, good), 0);
    EXPECT_EQ(confirms, QStringList{QString::fromUtf8("Test원격제어|Kim님이 Test을 요청했습니다.|원격 요청을 수락하시겠습니까?")});
    EXPECT_EQ(programs, QStringList{temp.path() + QStringLiteral("/remote/runRemoteServer -Run 121408000012ABCD 4 0")});

    // A code that is not 16 capitals and digits after its first four characters starts nothing.
    programs.clear();
    confirms.clear();
    // The first code has the right length but holds shell characters, the second has only four
    // characters after the first four, and the third uses small letters.
    for (const QByteArray &code : {QByteArray("2026$(reboot)0012ABC"), QByteArray("20261214"), QByteArray("2026121408000012abcd")}) {
        QByteArrayList bad = good;
        bad[5] = code;
        EXPECT_EQ(Run(112, 2, bad), 0);
    }
    EXPECT_TRUE(programs.isEmpty());
    // The code is checked before the question, so the person is never asked about a request that
    // could not start.
    EXPECT_TRUE(confirms.isEmpty());

    // Refused: the peer hears "21", nothing starts.
    answer = false;
    EXPECT_EQ(Run(112, 2, good), 0);
    EXPECT_TRUE(programs.isEmpty());
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendLAU")),
              QStringList{QString::fromUtf8("SendLAU 21 kim  112 2026121408000012ABCD 원격제어 127.0.0.1\r\n")});

    // An own start asks the partner first and starts the viewer.
    answer = true;
    main.Calls.clear();
    TArrBuddyInfo partner(1);
    partner[0].SetUID("lee");
    partner[0].SetStatusCode("ONL");
    EXPECT_EQ(Run(112, 0, QByteArrayList(6), partner), 0);
    ASSERT_EQ(programs.size(), 1);
    // The session code in the middle is made at the start and not known here, so only the two ends
    // of the command line are compared.
    EXPECT_TRUE(programs.first().startsWith(temp.path() + QStringLiteral("/remote/runRemoteViewer -Run ")));
    EXPECT_TRUE(programs.first().endsWith(QStringLiteral(" 4 0")));
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendLAU 0 lee  112 ")).size(), 1);

    // A partner signed off is not asked and no viewer waits for her; the person is told why.
    main.Calls.clear();
    programs.clear();
    partner[0].SetStatusCode("OFF");
    EXPECT_EQ(Run(112, 0, QByteArrayList(6), partner), 0);
    EXPECT_TRUE(programs.isEmpty());
    EXPECT_TRUE(main.Calls.filter(QStringLiteral("SendLAU")).isEmpty());
    EXPECT_EQ(Shown(), QStringList{QString::fromUtf8("PostShowMessage Tavin군 메신저 선택된 사용자는 온라인 상태가 아닙니다.")});
}
