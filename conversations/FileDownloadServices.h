#pragma once
// The attachment download window as its callers see it (the message-history window, the plug-in
// host): queue (URL, local file) pairs, ask for the download, show the window modally. The
// conversations services make it.

#include <QString>

#include <functional>

class FileDownloadWindow
{
public:
    // Called once per queued file before the download starts, with the queued file and the
    // name it is written under.
    using FileTargetEvent = std::function<void(const QString &originalPath, const QString &targetPath)>;

    virtual ~FileDownloadWindow() = default;

    // Resolves the URL's redirects and queues it; a URL that cannot be resolved is dropped, and
    // the window then refuses to start. The number of queued URLs.
    virtual int AddFile(const QString &url, const QString &fileName, const QString &user, const QString &password,
                        const QString &proxyUser, const QString &proxyPassword) = 0;
    // Kept for the callers: the password always comes from the first ".enc1" URL.
    virtual void SetDecryptInfo(const QString &password, const QString &tempFolder) = 0;
    // The note's unique code, the key of its ".enc1" files, for a caller that knows the note: a
    // file's name need not carry the code where the name rule finds it.
    virtual void SetNoteCode(const QString &uniqueCode) = 0;
    // The download starts when the window is shown.
    virtual void Download() = 0;
    virtual void SetOnFileTarget(FileTargetEvent event) = 0;
    // Shows the window modally; 1 exactly when every file arrived (a window with an owner frees
    // itself when it closes, one without is freed by the caller).
    virtual int ShowModal() = 0;
};
