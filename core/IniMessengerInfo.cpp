/*
 * Turns the downloaded service.ini into the server lists, the paths and settings of the user
 * object, and the organisation list of the main window. Load runs the steps in a fixed order:
 * required sections, service state, version numbers, server lists, paths, host registration,
 * settings and organisations. Each failure returns its own code, and all of them come before the
 * user object is written, so a failed load leaves the paths and settings there unchanged.
 */
#include "core/IniMessengerInfo.h"

#include "core/AccountHosts.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <QGuiApplication>
#include <map>

const QString TIniMessengerInfo::ProgramCaption = QStringLiteral("Tavin군 메신저");
const QString TIniMessengerInfo::ServiceClosedText =
    QStringLiteral("서비스 점검으로 인해 메신저 서비스가 잠시 중단됩니다.");

namespace {

const QString ServiceSection = QStringLiteral("Service");
const QString UpdateSection = QStringLiteral("Update");
const QString RootPathSection = QStringLiteral("RootPathInfo");
const QString FilePathSection = QStringLiteral("FilePathInfo");
const QString LinkPathSection = QStringLiteral("LinkPathInfo");
const QString SettingSection = QStringLiteral("Setting");
const QString ADInfoSection = QStringLiteral("ADInfo");
const QString OrganizationSection = QStringLiteral("ArrangeRemoteArea");

void logError(const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TIniMessengerInfo.Load > ") + message);
}

} // namespace

TIniMessengerInfo::TIniMessengerInfo(TUserInfo &user, IniMessengerServices &mainWindow)
    : KeyboardModifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
    , FUser(user)
    , FMainWindow(mainWindow)
{}

QString TIniMessengerInfo::MakeURL(const QString &webServer)
{
    // The scheme and port are added here, so webServer has to be a bare host name or address.
    return QStringLiteral("http://%1:%2/orlin/os/windows/service.ini").arg(webServer).arg(WebServerPort);
}

int TIniMessengerInfo::Load(const QByteArray &contents)
{
    // Emptied before any check, so an early return does not leave servers from a previous load.
    for (QStringList *list : {&DSList, &SSList, &MSList, &GSList, &FSList, &TFSList})
        list->clear();
    if (contents.isEmpty())
        return lrNoFile;
    // SetContents has no size limit of its own, so the one Load applies to files is repeated here
    // for bytes that did not come from a file.
    if (contents.size() > IniFile::MaxFileSize) {
        logError(QStringLiteral("larger than %1 bytes").arg(IniFile::MaxFileSize));
        return lrNoFile;
    }

    IniFile ini;
    ini.SetContents(contents);

    // Each of these sections must hold at least one key. TFSList is not among them, so its absence
    // is reported further down as lrTFSListFailed.
    for (const QString &section : {ServiceSection, UpdateSection, RootPathSection, FilePathSection,
                                   QStringLiteral("DSList"), QStringLiteral("FSList")})
        if (!ini.SectionExists(section))
            return lrSectionMissing;

    if (!ServiceOpen(ini))
        return lrServiceClosed;

    // -1 marks a number that is missing or is not a whole number.
    InstallVer = ini.ReadInteger(UpdateSection, QStringLiteral("InstallVer"), -1);
    CurrentCount = ini.ReadInteger(UpdateSection, QStringLiteral("CurrentCount"), -1);
    MustCount = ini.ReadInteger(UpdateSection, QStringLiteral("MustCount"), -1);

    if (!LoadList(ini, QStringLiteral("DS"), DSList))
        return lrDSListFailed;
    // The SS, MS and GS lists are optional: their results are ignored and a list may stay empty.
    // DS, FS and TFS each end the load when no server is found.
    LoadList(ini, QStringLiteral("SS"), SSList);
    LoadList(ini, QStringLiteral("MS"), MSList);
    LoadList(ini, QStringLiteral("GS"), GSList);
    if (!LoadList(ini, QStringLiteral("FS"), FSList))
        return lrFSListFailed;
    if (!LoadList(ini, QStringLiteral("TFS"), TFSList))
        return lrTFSListFailed;

    LoadPaths(ini);
    // Must follow LoadPaths, because it collects the root and file paths just written to the user
    // object along with the server lists.
    RegisterAccountHosts();
    LoadSettings(ini);
    LoadOrganizations(ini);
    return lrOk;
}

bool TIniMessengerInfo::ServiceOpen(const IniFile &ini)
{
    const Qt::KeyboardModifiers held = KeyboardModifiers ? KeyboardModifiers() : Qt::NoModifier;
    // Holding Shift and Ctrl together while this runs counts the service as open whatever its
    // State says, and no message is posted.
    if (held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier))
        return true;
    // Only an exact capital "Y" means open; a missing State or a "y" counts as closed.
    if (ini.ReadString(ServiceSection, QStringLiteral("State"), QString()) == QLatin1String("Y"))
        return true;
    const QString comments = ini.ReadString(ServiceSection, QStringLiteral("Comments"), QString());
    FMainWindow.PostShowMessageAndTerminate(ProgramCaption, comments.isEmpty() ? ServiceClosedText : comments);
    return false;
}

bool TIniMessengerInfo::LoadList(const IniFile &ini, const QString &prefix, QStringList &list) const
{
    const QString section = prefix + QStringLiteral("List");
    // A Count that is missing or not a number fails the whole list. A Count of 0 also returns
    // false, because no entry can lie below it.
    const std::optional<qint32> count = IniFile::ToInt32(ini.ReadString(section, QStringLiteral("Count"), QString()));
    if (!count)
        return false;
    list.clear();
    // The keys are "<prefix>_0" .. "<prefix>_<Count-1>". Walking the section's own entries
    // instead of every number keeps a huge Count from costing anything.
    std::map<qint32, QString> servers;
    const QString keyStart = prefix + QLatin1Char('_');
    for (const auto &[key, value] : ini.ReadSectionValues(section)) {
        if (!key.startsWith(keyStart, Qt::CaseInsensitive) || value.isEmpty())
            continue;
        bool isNumber = false;
        const QString digits = key.mid(keyStart.size());
        const qint32 n = digits.toInt(&isNumber);
        // Converting the number back to text refuses other spellings such as "01" or "+1". With
        // Count 3 and the keys DS_0, DS_2 and DS_5, the list holds the first two: DS_5 is out of
        // range, and the missing DS_1 leaves no empty entry.
        if (isNumber && n >= 0 && n < *count && QString::number(n) == digits)
            servers.emplace(n, value);
    }
    for (const auto &server : servers)
        list << server.second;
    return !list.isEmpty();
}

void TIniMessengerInfo::LoadPaths(const IniFile &ini)
{
    // Gives every path the same ending, so code that uses one can append a file name directly. A
    // missing key goes through as empty text.
    const auto path = [&ini](const QString &section, const char *key) {
        return TCommonClass::IncludeTrailingSlash(ini.ReadString(section, QString::fromLatin1(key), QString()));
    };
    TRootPathInfo &root = FUser.RootPathInfo;
    root.Update = path(RootPathSection, "Update");
    root.Plugin = path(RootPathSection, "Plugin");
    root.Skin = path(RootPathSection, "Skin");
    root.Etc = path(RootPathSection, "Etc");
    root.Certification = path(RootPathSection, "Certification");

    TFilePathInfo &files = FUser.FilePathInfo;
    files.Dynamic = path(FilePathSection, "Dynamic");
    files.Xml = path(FilePathSection, "Xml");
    files.Attach = path(FilePathSection, "Attach");
    files.Picture = path(FilePathSection, "Picture");
    files.History = path(FilePathSection, "History");
    files.Banner = path(FilePathSection, "Banner");
    files.Sound = path(FilePathSection, "Sound");

    TLinkPathInfo &links = FUser.LinkPathInfo;
    links.Bizletter = path(LinkPathSection, "Bizletter");
    links.Saeall = path(LinkPathSection, "Saeall");
    links.Onnara = path(LinkPathSection, "Onnara");
    links.Handy = path(LinkPathSection, "Handy");
    links.Human = path(LinkPathSection, "Human");
    links.HumanMail = path(LinkPathSection, "HumanMail");
}

// Covers the six server lists, the root paths and the file paths. The link paths are not
// registered.
void TIniMessengerInfo::RegisterAccountHosts() const
{
    QStringList hosts = DSList + SSList + MSList + GSList + FSList + TFSList;
    const TRootPathInfo &root = FUser.RootPathInfo;
    hosts << root.Update << root.Plugin << root.Skin << root.Etc << root.Certification;
    const TFilePathInfo &files = FUser.FilePathInfo;
    hosts << files.Dynamic << files.Xml << files.Attach << files.Picture << files.History << files.Banner
          << files.Sound;
    AccountHosts::SetServiceHosts(hosts);
}

void TIniMessengerInfo::LoadSettings(const IniFile &ini)
{
    // 90 applies when the value is missing or is not a whole number.
    FUser.MaxAttachDay = ini.ReadInt64(SettingSection, QStringLiteral("MaxAttachDay"), 90);
    FUser.LogoutByPortalLogout =
        ini.ReadString(SettingSection, QStringLiteral("LogoutByPortalLogout"), QString()) == QLatin1String("Y");
    FUser.Bannedword = ini.ReadString(SettingSection, QStringLiteral("Bannedword"), QString());
    FUser.FileFilterWord = ini.ReadString(SettingSection, QStringLiteral("FileFilterWord"), QString());

    const auto banner = [&ini](const char *key) {
        // The reader keeps blanks that stand inside quotes, so this trim still matters: a value
        // written as " Y " with its quotes ends up as Y.
        return ini.ReadString(ADInfoSection, QString::fromLatin1(key), QString()).trimmed();
    };
    TADInfo &ad = FUser.ADInfo;
    ad.Banner_BottomImg_USES = banner("Banner_BottomImg_USES");
    ad.Banner_BottomTxt_USES = banner("Banner_BottomTxt_USES");
    ad.Banner_Login_USES = banner("Banner_Login_USES");
    ad.Banner_Tab_USES = banner("Banner_Tab_USES");
    ad.Banner_BrandIcon_USES = banner("Banner_BrandIcon_USES");
}

void TIniMessengerInfo::LoadOrganizations(const IniFile &ini)
{
    // The organisation list is optional for signing in: a missing or broken section is logged
    // and the main window keeps the list it has, rather than ending the program.
    const QString numOrg = ini.ReadString(OrganizationSection, QStringLiteral("NUM_ORG"), QString());
    // NUM_ORG only has to be a number here; it is not compared with how many entries follow.
    if (!IniFile::ToInt32(numOrg)) {
        // A missing key and an unreadable value both fail the conversion, so the key is looked up
        // again to log which of the two it was.
        logError(ini.ValueExists(OrganizationSection, QStringLiteral("NUM_ORG"))
                     ? QStringLiteral("'%1' is not a valid integer value (NUM_ORG)").arg(numOrg)
                     : QStringLiteral("section %1 without NUM_ORG").arg(OrganizationSection));
        return;
    }
    QStringList lines;
    // The lines are rebuilt from the parsed pairs in file order, NUM_ORG included, so repeated
    // keys and enclosing quotes are already gone.
    for (const auto &[key, value] : ini.ReadSectionValues(OrganizationSection))
        lines << key + QLatin1Char('=') + value;
    FMainWindow.LoadOrganizationList(lines);
}
