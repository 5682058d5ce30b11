#pragma once
// The service INI that the messenger web server hands out at every login: whether the service
// is open, the version counters for the update check, the six server lists, the web service
// addresses and a few policies. Lists and counters stay here; the rest goes into the user record.

#include "core/IniFile.h"
#include "core/IniMessengerServices.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <stdexcept>

class TUserInfo;

// A service INI that could not be read at all; the stop message has already been posted.
struct IniMessengerInfoError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class TIniMessengerInfo
{
public:
    enum LoadResult {
        lrOk = 0,
        lrNoFile = 1,
        lrSectionMissing = 2,
        lrServiceClosed = 3,
        lrDSListFailed = 5,
        lrFSListFailed = 6,
        lrTFSListFailed = 7,
    };

    static constexpr int WebServerPort = 6935;
    static const QString ProgramCaption;
    static const QString ServiceClosedText;

    // user and mainWindow must outlive the reader. The main window is told when the service is
    // closed or the file cannot be read, and receives the organisation list.
    TIniMessengerInfo(TUserInfo &user, IniMessengerServices &mainWindow);
    // Deletes the local copy at FileName.
    ~TIniMessengerInfo();
    TIniMessengerInfo(const TIniMessengerInfo &) = delete;
    TIniMessengerInfo &operator=(const TIniMessengerInfo &) = delete;

    // "http://<webServer>:6935/orlin/os/windows/service.ini".
    static QString MakeURL(const QString &webServer);
    // A fresh local name for this run: <dataDir>temp/service<unique code><extension of url>.
    static QString MakeFileName(const QString &dataDir, const QString &url);

    // Reads the file at FileName; see LoadResult. Throws IniMessengerInfoError when the file
    // exists but cannot be read, after posting the update-check error to the main window.
    int Load();

    // Holding Shift and Ctrl while loading skips the service check (for administrators testing
    // a closed service). Tests replace the keyboard query.
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;

    QString URL;
    QString FileName;
    qint32 InstallVer = -1;
    qint32 CurrentCount = -1;
    qint32 MustCount = -1;
    QStringList DSList, SSList, MSList, GSList, FSList, TFSList;

private:
    bool ServiceOpen(const IniFile &ini);
    bool LoadList(const IniFile &ini, const QString &prefix, QStringList &list) const;
    void LoadPaths(const IniFile &ini);
    // The servers and paths just read are the deployment's: the web server account may go there.
    void RegisterAccountHosts() const;
    void LoadSettings(const IniFile &ini);
    void LoadOrganizations(const IniFile &ini);

    TUserInfo &FUser;
    IniMessengerServices &FMainWindow;
};
