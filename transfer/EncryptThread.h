#pragma once
// Encrypted sends carry copies of the files, made before the transfer starts: TEncryptThread
// writes one ".enc1" copy of every listed file into a temp folder at low priority, and the send
// thread reads the copy of each file from there.

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

class TDmFileEncrypt;

// Where the copy of sourcePath lives: named after the whole source path (a digest of it, then the
// file name), so two files of one name in different folders never share a copy.
QString EncryptedCopyPath(const QString &tempFolder, const QString &sourcePath);

class TEncryptThread final : public QThread
{
public:
    // The owner gets the result on its own thread, once, unless it is gone by then.
    TEncryptThread(QObject *owner, std::function<void(bool ok, const QString &failure)> done);
    ~TEncryptThread() override;

    // Before start: the listed paths (folders are skipped), the password and the folder.
    void Init(const QStringList &paths, const QString &password, const QString &tempFolder);
    // The module that encrypts: the program's instance unless set.
    void SetEncryptModule(const TDmFileEncrypt *module) { FModule = module; }
    // Any thread: stops after the current file.
    void Cancel() { requestInterruption(); }

    // The files above this total take long to encrypt: the window asks first.
    static constexpr qint64 AskAboveBytes = 1073741824;

protected:
    void run() override;

private:
    QObject *FOwner;
    std::function<void(bool, const QString &)> FDone;
    QStringList FPaths;
    QString FPassword;
    QString FTempFolder;
    const TDmFileEncrypt *FModule = nullptr;
};
