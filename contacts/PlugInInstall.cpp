// Installing a service's package: downloaded with its signature into a private folder of the
// data folder, checked, unpacked there and copied into the per-user plug-in folder.
#include "contacts/PlugInInfo.h"
#include "contacts/PlugInRunContext.h"

#include "core/CommonClass.h"
#include "core/IniFile.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "transfer/PlugInPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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
    const auto undo = [&] {
        for (const QString &name : std::as_const(moved))
            QFile::remove(to + name);
        for (const QString &name : std::as_const(putAside))
            QFile::rename(aside + name, to + name);
    };
    for (const QString &name : files) {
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

// The staging folder goes whatever happens.
struct StagingFolder
{
    QString Path;
    ~StagingFolder()
    {
        if (!Path.isEmpty())
            QDir(Path).removeRecursively();
    }
};

} // namespace

bool TPlugInInfo::InstallPackage(RunContext &run, const QString &failureText)
{
    auto fail = [&](const QString &why) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.InstallPackage > ") + why);
        Show(failureText);
        return false;
    };
    const QString zipName = run.Catalogue.ReadString(run.Section, QStringLiteral("ZipName"), QString());
    if (!PlugInPackage::IsSafeRelativePath(zipName) || zipName.contains(QLatin1Char('/')) ||
        zipName.contains(QLatin1Char('\\')))
        return fail(QStringLiteral("bad package name"));
    if (FEnv.PackageKey.size() != PlugInPackage::PublicKeySize)
        return fail(QStringLiteral("no package key configured"));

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

    const QByteArray archive = ReadAll(archiveFile, PlugInPackage::MaxTotalBytes);
    if (archive.isEmpty() ||
        !PlugInPackage::VerifySignature(archive, ReadAll(signatureFile, 1024), FEnv.PackageKey))
        return fail(QStringLiteral("package signature does not check: ") + zipName);

    QStringList files;
    QString error;
    const QString unpacked = staging.Path + QStringLiteral("unpacked/");
    const int count = PlugInPackage::UnzipAll(archive, unpacked, files, error);
    if (count < 0)
        return fail(error);

    const QString unzipPath = run.Catalogue.ReadString(run.Section, QStringLiteral("UnzipPath"), QString());
    const QString unzipName = run.Catalogue.ReadString(run.Section, QStringLiteral("UnzipName"), QString());
    const QString library = LibraryPath(unzipPath, unzipName);
    const QString folder = QFileInfo(library).absolutePath() + QLatin1Char('/');
    QDir().mkpath(folder);
    QStringList free;
    for (const QString &name : std::as_const(files)) {
        const QString target = folder + name;
        // A library in use keeps its old file; the new one waits for the next update.
        if (!IsLoadedFile(target) && !TCommonClass::IsFileInUse(target))
            free.append(name);
    }
    if (!MoveIntoPlace(unpacked, free, folder, staging.Path + QStringLiteral("aside/"), error))
        return fail(error);
    QFile version(VersionFileOf(library));
    if (version.open(QIODevice::WriteOnly | QIODevice::Truncate))
        version.write(run.Catalogue.ReadString(run.Section, QStringLiteral("Version"), QString()).toUtf8());

    if ((run.ServiceNo == 111 || run.ServiceNo == 112) && (QFileInfo::exists(library) || !files.isEmpty())) {
        run.SetupPending = true;
        for (const QString &setup : {FEnv.RemoteServerSetup, FEnv.RemoteViewerSetup})
            if (!setup.isEmpty() && QFileInfo::exists(setup) && FEnv.StartProgram)
                FEnv.StartProgram(setup, {});
    }
    return true;
}
