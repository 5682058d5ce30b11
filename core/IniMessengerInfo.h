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

class TUserInfo;

class TIniMessengerInfo
{
public:
    enum LoadResult {
        lrOk = 0,
        lrNoFile = 1, // nothing received, or more than the reader takes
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
    // closed, and receives the organisation list.
    TIniMessengerInfo(TUserInfo &user, IniMessengerServices &mainWindow);
    TIniMessengerInfo(const TIniMessengerInfo &) = delete;
    TIniMessengerInfo &operator=(const TIniMessengerInfo &) = delete;

    // "http://<webServer>:6935/orlin/os/windows/service.ini".
    static QString MakeURL(const QString &webServer);

    // Reads the file as received from the web server; see LoadResult. Nothing is written to
    // disk, so a full data folder does not stop a sign-in.
    int Load(const QByteArray &contents);

    // Holding Shift and Ctrl while loading skips the service check (for administrators testing
    // a closed service). Tests replace the keyboard query.
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;

    QString URL;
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
