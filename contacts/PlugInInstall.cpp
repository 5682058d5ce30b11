// Installing a service's package: downloaded with its signature into a private folder of the
// data folder, checked, unpacked there and copied into the per-user plug-in folder.
#include "contacts/PlugInInfo.h"
#include "contacts/PlugInRunContext.h"

#include "core/CommonClass.h"
#include "core/IniFile.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "platform/WholeFile.h"
#include "transfer/PlugInPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// A missing, unreadable or oversized file comes back as an empty array, which InstallPackage then
// rejects as a failed check. The limit itself still passes: with a limit of 1024, a file of 1024
// bytes is read and one of 1025 is not.
QByteArray ReadAll(const QString &fileName, qint64 limit)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.readAll();
}

// Moves the files named (relative, '/'-separated) from one folder to the same names under
// another: all of them or none. A file replaced is put aside until every move is done and put
// back when one fails.
bool MoveIntoPlace(const QString &from, const QStringList &files, const QString &to, const QString &aside,
                   QString &error)
{
    QStringList moved, putAside;
    // New files are removed first because QFile::rename does not overwrite: an old file can go
    // back only once its name is free. A file whose replacement failed to arrive is in putAside
    // but not in moved, and is still put back.
    const auto undo = [&] {
        for (const QString &name : std::as_const(moved))
            QFile::remove(to + name);
        for (const QString &name : std::as_const(putAside))
            QFile::rename(aside + name, to + name);
    };
    for (const QString &name : files) {
        // Names are joined to the folders by plain concatenation, so from, to and aside must each
        // end in '/'.
        const QString target = to + name;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            error = QStringLiteral("cannot make the folder of ") + name;
            undo();
            return false;
        }
        if (QFileInfo::exists(target)) {
            if (!QDir().mkpath(QFileInfo(aside + name).absolutePath()) || !QFile::rename(target, aside + name)) {
                error = QStringLiteral("cannot replace ") + name;
                undo();
                return false;
            }
            putAside.append(name);
        }
        if (!QFile::rename(from + name, target)) {
            error = QStringLiteral("cannot install ") + name;
            undo();
            return false;
        }
        moved.append(name);
    }
    return true;
}

// The files, then the version beside the library: the version names what is in place.
bool PutInPlace(const QString &from, const QStringList &files, const QString &library, const QString &version,
                const QString &aside, QString &error)
{
    // Package names are relative to the folder of the library. With the library "p/a/x.dll", the
    // package file "res/i.png" goes to "p/a/res/i.png". When a move fails, the version file is not
    // touched.
    if (!MoveIntoPlace(from, files, QFileInfo(library).absolutePath() + QLatin1Char('/'), aside, error))
        return false;
    QString reason;
    if (!platform::writeWholeFile(TPlugInInfo::VersionFileOf(library), version.toUtf8(), &reason)) {
        error = QStringLiteral("cannot record the version of ") + library + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

// Where an update of a running plug-in waits: the unpacked files under "files/", and its version.
QString PendingFolderOf(const QString &library)
{
    // For "p/a/x.dll" this gives "p/a/x.dll.update/". InstalledVersion and ApplyPendingUpdate
    // build their paths from the same name, so the layout must change in all of them together.
    return library + QStringLiteral(".update/");
}

bool KeepForLater(const QString &unpacked, const QString &library, const QString &version, QString &error)
{
    const QString pending = PendingFolderOf(library);
    // An update that was already waiting is dropped, so files of two packages do not mix and the
    // rename below finds its target name free.
    QDir(pending).removeRecursively();
    QString reason;
    // The version is written last, so a waiting folder with a version has its complete set of
    // files. ApplyPendingUpdate refuses a folder without one.
    if (!QDir().mkpath(pending) || !QDir().rename(unpacked, pending + QStringLiteral("files")) ||
        !platform::writeWholeFile(pending + QStringLiteral("version"), version.toUtf8(), &reason)) {
        QDir(pending).removeRecursively();
        error = QStringLiteral("cannot keep the update of ") + library;
        if (!reason.isEmpty())
            error += QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

// The relative names of the files under folder, '/'-separated.
QStringList FilesIn(const QString &folder)
{
    QStringList files;
    // QDir::Files alone would skip hidden files, and they would be lost from the update without an
    // error.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    return files;
}

// The staging folder goes whatever happens.
struct StagingFolder
{
    QString Path;
    ~StagingFolder()
    {
        // An empty path must not reach QDir, which takes it for the current directory and would
        // delete that.
        if (!Path.isEmpty())
            QDir(Path).removeRecursively();
    }
};

} // namespace

// Returns true when the package is in place and also when it only waits for a running library, so
// the caller may go on with the library that is there. A failure is logged with its reason, while
// the user sees just failureText.
bool TPlugInInfo::InstallPackage(RunContext &run, const QString &failureText)
{
    auto fail = [&](const QString &why) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.InstallPackage > ") + why);
        Show(failureText);
        return false;
    };
    const QString zipName = run.Catalogue.ReadString(run.Section, QStringLiteral("ZipName"), QString());
    // The name becomes both the end of a download address and a file name in the staging folder,
    // so it must be a bare name without a folder part.
    if (!PlugInPackage::IsSafeRelativePath(zipName) || zipName.contains(QLatin1Char('/')) ||
        zipName.contains(QLatin1Char('\\')))
        return fail(QStringLiteral("bad package name"));
    if (FEnv.PackageKey.size() != PlugInPackage::PublicKeySize)
        return fail(QStringLiteral("no package key configured"));
    const QString library = LibraryPath(run.Value("UnzipPath"), run.Value("UnzipName"));
    // The version is what the signature vouches for; none is never signed.
    const QString version = run.Value("Version").trimmed();
    if (version.isEmpty())
        return fail(QStringLiteral("no version in the catalogue: ") + zipName);
    // A version left behind by a library that is gone does not count, so a deleted plug-in can be
    // installed again. While the library exists, a waiting update counts as installed, and an
    // older package is refused against it too.
    const QString installed = QFileInfo::exists(library) ? InstalledVersion(library) : QString();
    if (!installed.isEmpty() && TCommonClass::IsNewerVersion(version, installed))
        return fail(QStringLiteral("version ") + version + QStringLiteral(" is older than the installed ") + installed);

    StagingFolder staging;
    staging.Path = FEnv.DataDir + QStringLiteral("temp/plugin-") + TCommonClass::MakeUniqueCode() + QLatin1Char('/');
    if (!QDir().mkpath(staging.Path + QStringLiteral("unpacked")))
        return fail(QStringLiteral("cannot make ") + staging.Path);
    QFile::setPermissions(staging.Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString base = UserInfo ? UserInfo->RootPathInfo.Plugin : QString();
    const QString archiveFile = staging.Path + zipName;
    const QString signatureFile = archiveFile + QStringLiteral(".sig");
    if (!FEnv.Download || !FEnv.Download({base + zipName, base + zipName + QStringLiteral(".sig")},
                                         {archiveFile, signatureFile}))
        return fail(QStringLiteral("download failed"));

    // The archive is read once, and the signature check and the unpacking use the same bytes in
    // memory, so a later change of the file on disk has no effect. The signed number is
    // run.Section, not ServiceNo: a peer's request for 112 is checked as 111, the section
    // ReadSection switched to.
    const QByteArray archive = ReadAll(archiveFile, PlugInPackage::MaxTotalBytes);
    // The service's own number, version and bytes, all three under one signature.
    if (archive.isEmpty() ||
        !PlugInPackage::VerifySignature(PlugInPackage::Statement(run.Section.toInt(), version, archive),
                                        ReadAll(signatureFile, 1024), FEnv.PackageKey))
        return fail(QStringLiteral("package signature does not check for ") + run.Section + QLatin1Char(' ') +
                    version + QStringLiteral(": ") + zipName);

    QStringList files;
    QString error;
    const QString unpacked = staging.Path + QStringLiteral("unpacked/");
    // Nothing is unpacked before the signature has checked. A negative count is the failure, with
    // its reason in error.
    const int count = PlugInPackage::UnzipAll(archive, unpacked, files, error);
    if (count < 0)
        return fail(error);

    const QString folder = QFileInfo(library).absolutePath() + QLatin1Char('/');
    // One busy file is enough to hold back the whole package, since a partly replaced plug-in
    // would mix two versions. The test looks at the target names, not at the unpacked copies.
    const bool inUse = std::any_of(files.begin(), files.end(), [&](const QString &name) {
        return IsLoadedFile(folder + name) || TCommonClass::IsFileInUse(folder + name);
    });
    if (inUse) {
        // A running plug-in keeps its files: the checked package waits beside its library and goes
        // in when the plug-in stops (UnloadPlugIn) or before its next start.
        if (!KeepForLater(unpacked, library, version, error))
            return fail(error);
        TLogThread::Log(QStringLiteral("INFO"),
                        QStringLiteral("TPlugInInfo.InstallPackage > ") + library + QStringLiteral(" runs; ") +
                            version + QStringLiteral(" goes in when it stops"));
    } else if (!PutInPlace(unpacked, files, library, version, staging.Path + QStringLiteral("aside/"), error)) {
        return fail(error);
    }

    // Both set-up programs are started, whichever of the two services was installed. SetupPending
    // tells RunRemoteControl that they have just been started, so that it hands over to the set-up
    // check instead of starting the program directly.
    if ((run.ServiceNo == 111 || run.ServiceNo == 112) && (QFileInfo::exists(library) || !files.isEmpty())) {
        run.SetupPending = true;
        for (const QString &setup : {FEnv.RemoteServerSetup, FEnv.RemoteViewerSetup})
            if (!setup.isEmpty() && QFileInfo::exists(setup) && FEnv.StartProgram)
                FEnv.StartProgram(setup, {});
    }
    return true;
}

QString TPlugInInfo::InstalledVersion(const QString &library)
{
    // The waiting version is looked at first, so an update that was already fetched is not offered
    // a second time. At most 64 bytes are read and the line end is trimmed: "1.2.0\r\n" gives
    // "1.2.0".
    for (const QString &file : {PendingFolderOf(library) + QStringLiteral("version"), VersionFileOf(library)}) {
        QFile version(file);
        if (version.open(QIODevice::ReadOnly))
            return QString::fromUtf8(version.read(64)).trimmed();
    }
    return {};
}

void TPlugInInfo::ApplyPendingUpdate(const QString &library)
{
    const QString pending = PendingFolderOf(library);
    // While the library is loaded the waiting folder stays untouched, for a later call.
    if (!QFileInfo::exists(pending) || IsLoadedFile(library))
        return;
    QFile versionFile(pending + QStringLiteral("version"));
    const QString version =
        versionFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(versionFile.read(64)).trimmed() : QString();
    // Closed before the folder is removed below, because Windows does not delete a file that is
    // open.
    versionFile.close();
    QString error;
    const QString files = pending + QStringLiteral("files/");
    if (version.isEmpty())
        error = QStringLiteral("update without a version");
    else if (PutInPlace(files, FilesIn(files), library, version, pending + QStringLiteral("aside/"), error))
        TLogThread::Log(QStringLiteral("INFO"),
                        QStringLiteral("TPlugInInfo.ApplyPendingUpdate > ") + library + QStringLiteral(" is now ") + version);
    if (!error.isEmpty())
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.ApplyPendingUpdate > ") + error);
    // Tried once: a failed update leaves the old version recorded, so it is offered again.
    QDir(pending).removeRecursively();
}
