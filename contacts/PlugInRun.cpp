// Starting a service: the catalogue check, the offer to install or update, the outside
// remote-control programs, and loading, checking and starting a plug-in library.
#include "contacts/PlugInInfo.h"
#include "contacts/PlugInRunContext.h"

#include "contacts/uSelectBuddy.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/IniFile.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"
#include "transfer/PlugInPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

// InstallPackage tests the numbers 111 and 112 as plain literals, so a change here must be made
// there too.
constexpr int RemoteServerService = 111;
constexpr int RemoteViewerService = 112;
constexpr int ProfileService = 109;

bool IsRemoteControl(int serviceNo)
{
    return serviceNo == RemoteServerService || serviceNo == RemoteViewerService;
}

// Modes 1 and 2 mean that another person asked and sent the session code along. Other modes, such
// as the 0 that StartPlugInWithBuddies passes, count as started by the user here.
bool IsPeerRequest(int mode)
{
    return mode == 1 || mode == 2;
}

QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A remote-control session code: exactly 16 characters of digits and capital letters. It becomes
// an argument of an outside program, so nothing else passes.
bool IsRemoteSessionCode(const QByteArray &code)
{
    if (code.size() != 16)
        return false;
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// Unlike InstalledVersion, this ignores an update that still waits, so the result describes the
// library file in place. It goes into FileVersion of the library's record.
QString ReadVersionFile(const QString &library)
{
    QFile file(TPlugInInfo::VersionFileOf(library));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64)).trimmed();
}

// A buddy of the user: a kind-1 record that the person confirmed (or that was made here), not
// blocked either way. Plug-ins see it as the peer record's kind 1 and may trust such a peer more
// (Quarn's automatic accept).
bool IsConfirmedBuddy(const QByteArray &id)
{
    // Without a signed-in user or an id nobody is confirmed, and RunLibrary then hands the peer
    // over as kind 0.
    if (!UserInfo || id.isEmpty())
        return false;
    const TBuddyInfo *buddy = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1}));
    return buddy && (buddy->RelationState() == 0 || buddy->RelationState() == 3) &&
           !YNToBool(buddy->BlockFlag()) && !YNToBool(buddy->BlockedFlag());
}

} // namespace


bool TPlugInInfo::PeerMayAsk(const RunContext &run) const
{
    // A person who is not in the buddy list is not turned away here: the lookup gives null, the
    // block test is passed over and the user is asked. Without a user record or a Confirm function
    // the request is refused.
    if (!UserInfo)
        return false;
    // A blocked person's requests are not even shown.
    const TBuddyInfo *buddy = UserInfo->BuddyList().FindBuddy(run.PeerId, "-1", KindSet({1, 2, 3}));
    if (buddy && (YNToBool(buddy->BlockFlag()) || YNToBool(buddy->BlockedFlag())))
        return false;
    if (IsRemoteControl(run.ServiceNo))
        return true; // asked with its own question once installed
    return FEnv.Confirm && FEnv.Confirm(run.ServiceName, run.Title, T("요청을 수락하시겠습니까?"));
}

// One RunContext is carried through the steps, and each step fills in what the next one reads:
// ReadSection sets Catalogue and Section, OfferInstall sets Installed and perhaps SetupPending. A
// result of 0 does not prove a failure, because remote control and the partner picker return 0 on
// success as well.
int TPlugInInfo::RunPlugIn(QObject *, int serviceNo, const TArrBuddyInfo &buddies, const QByteArrayList &peerTexts,
                           const QString &serviceName, int mode)
{
    try {
        RunContext run;
        run.ServiceNo = serviceNo;
        run.Mode = mode;
        run.Buddies = buddies;
        run.ServiceName = serviceName;
        // Fewer than six texts are replaced as a whole by six empty ones, so the indexes 0 to 5
        // below exist. A list of five is not used in part.
        const QByteArrayList texts = peerTexts.size() >= 6 ? peerTexts : QByteArrayList(6);
        run.PeerAddresses = texts[0];
        run.PeerStatusMessage = texts[1];
        run.PeerStatus = texts[2];
        run.PeerName = texts[3];
        run.PeerId = texts[4];
        run.RequestCode = texts[5];

        // 1. Texts.
        if (IsPeerRequest(mode)) {
            // The asking side's code is kept, so that both ends name the same session. A start
            // from here makes a new one.
            run.SessionCode = run.RequestCode;
            run.Title = Cp949::toUnicode(run.PeerName) + T("님이 ") + serviceName + T("을 요청했습니다.");
        } else {
            run.SessionCode = TCommonClass::MakeUniqueCode().toLatin1();
            run.Title = serviceName + T("을 실행합니다.");
        }
        if (IsRemoteControl(serviceNo)) {
            run.FullCode = run.SessionCode;
            // Characters 4 to 19 are the session code: "abcd0123456789ABCDEFxy" gives
            // "0123456789ABCDEF". A code shorter than 20 characters leaves fewer than 16 here and
            // is refused by the check below. FullCode keeps the uncut text for the message to the
            // partner.
            run.SessionCode = run.SessionCode.mid(4, 16);
            if (!IsRemoteSessionCode(run.SessionCode)) {
                TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.RunPlugIn > bad session code"));
                return 0;
            }
        }
        // Asked before the catalogue is fetched, so a blocked or declined request causes no
        // download and no message about the service.
        if (IsPeerRequest(mode) && !PeerMayAsk(run))
            return 0;

        // 2.-6. The catalogue and the service's section.
        if (!ReadSection(run))
            return 0;
        // 7.-10. Installed, updated or installed now.
        if (!OfferInstall(run))
            return 0;
        if (IsRemoteControl(serviceNo))
            return RunRemoteControl(run);
        return int(RunLibrary(run));
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.RunPlugIn > ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

bool TPlugInInfo::ReadSection(RunContext &run)
{
    const QString base = UserInfo ? UserInfo->RootPathInfo.Plugin : QString();
    QString error;
    // The catalogue is fetched anew on each run, so a service that was withdrawn or raised to a
    // higher level since the last start is caught here.
    const QByteArray body = FEnv.Fetch ? FEnv.Fetch(base + QStringLiteral("plugin.ini"), error) : QByteArray();
    if (body.isEmpty()) {
        Show(run.ServiceName + T(" 관련 정보 파일을 읽지 못했습니다.") + QStringLiteral("\r\n") +
             T("상황이 지속되면 관리자에게 연락바랍니다."));
        return false;
    }
    run.Catalogue.SetContents(body);
    // A refusal also removes the automatic start, so that the same message does not return after
    // each login. A catalogue that could not be read, above, leaves the automatic start alone.
    auto refuse = [&](const char *reason) {
        Show(run.Title + QStringLiteral("\r\n") + T(reason));
        if (FEnv.RemoveAutorun)
            FEnv.RemoveAutorun(run.ServiceNo, run.ServiceName);
        return false;
    };
    run.Section = QString::number(run.ServiceNo);
    if (!run.Catalogue.SectionExists(run.Section))
        return refuse("해당 서비스 정보가 등록되어있지 않습니다.");
    // When a peer asks for the viewer, this computer plays the other part and needs the server
    // program. The switch comes after the section test, so 112 itself must be registered. From
    // here on the Use flag, level, names and package are those of section 111, while ServiceNo
    // stays 112.
    if (run.ServiceNo == RemoteViewerService) {
        const bool peer = IsPeerRequest(run.Mode);
        if (peer)
            run.Section = QString::number(RemoteServerService);
        if (FEnv.Main) {
            // The server number looked up is the asking peer's for a request, else the user's own.
            // A number other than 1 or 2 leaves the registry as it is.
            const QString server = FEnv.Main->GetServerNoOfUser(
                peer ? Cp949::toUnicode(run.PeerId) : (UserInfo ? UserInfo->UserID : QString()));
            if (server == QLatin1String("1") || server == QLatin1String("2"))
                FEnv.Main->WriteRemoteProgramRegistry(server.toInt());
        }
    }
    // Holding Shift and Control passes over the Use flag alone; the level below is still required.
    const bool all = FEnv.ShiftAndControlHeld && FEnv.ShiftAndControlHeld();
    if (!all && run.Value("Use") != QLatin1String("1"))
        return refuse("해당 서비스는 현재 제공되지 않습니다.");
    // A missing user or an unreadable level counts as 0. A service with Level 5 refuses a user of
    // level 3, and an entry without Level asks for 0.
    const qint32 userLevel = UserInfo ? IniFile::ToInt32(UserInfo->UserLevel).value_or(0) : 0;
    if (userLevel < run.Catalogue.ReadInteger(run.Section, QStringLiteral("Level"), 0))
        return refuse("해당 서비스를 사용할 권한이 없습니다.");
    // Names that become paths stay inside the plug-in folder.
    const QString unzipPath = run.Value("UnzipPath");
    // Must stay ahead of OfferInstall and InstallPackage, which build the library's path from
    // these two names. An empty UnzipPath is allowed and means the plug-in folder itself.
    if (!PlugInPackage::IsSafeRelativePath(run.Value("UnzipName")) ||
        (!unzipPath.isEmpty() && !PlugInPackage::IsSafeRelativePath(unzipPath))) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.RunPlugIn > unsafe file name in catalogue"));
        Show(run.ServiceName + T(" 파일이 존재하지 않습니다."));
        return false;
    }
    return true;
}

// True means that the run may go on. The user's no, a missing Confirm function and a failed
// installation all end it.
bool TPlugInInfo::OfferInstall(RunContext &run)
{
    if (IsRemoteControl(run.ServiceNo))
        run.Installed = IsPeerRequest(run.Mode) ? FEnv.RemoteServerProgram : FEnv.RemoteViewerProgram;
    else
        run.Installed = LibraryPath(run.Value("UnzipPath"), run.Value("UnzipName"));

    // Done before the file and version tests below, so that they see the updated library and not
    // the one it replaces.
    if (!IsRemoteControl(run.ServiceNo))
        ApplyPendingUpdate(run.Installed);
    if (QFileInfo::exists(run.Installed)) {
        // No version file: nothing to compare, so never an update.
        const QString installed = InstalledVersion(run.Installed);
        // An update is offered only when the installed version is older than both Version and
        // MinVersion. With 1.0 installed and Version 1.3, a MinVersion of 0.9 lets the old library
        // run without a question, while a MinVersion of 1.2 brings the offer.
        if (installed.isEmpty() || !TCommonClass::IsNewerVersion(installed, run.Value("Version")) ||
            !TCommonClass::IsNewerVersion(installed, run.Value("MinVersion")))
            return true;
        // Declining ends the run instead of starting the old library, because that one is below
        // the required minimum.
        if (!FEnv.Confirm ||
            !FEnv.Confirm(run.ServiceName + T(" 업데이트"), run.Title,
                          T("새로운 버전이 있습니다. 최신 버전으로 업데이트 하시겠습니까?")))
            return false;
        // Closing first gives the library a chance to release its files. If they are still in use
        // afterwards, InstallPackage keeps the package waiting and still returns true.
        ClosePlugIn(run.ServiceNo);
        return InstallPackage(run, run.ServiceName + T(" 업데이트가 실패했습니다. ") + run.ServiceName +
                                       T("을(를) 실행할 수 없습니다."));
    }
    if (!FEnv.Confirm || !FEnv.Confirm(run.ServiceName + T(" 설치"), run.Title,
                                       T("해당 플러그인은 설치되어있지 않습니다. 지금 설치하시겠습니까?")))
        return false;
    return InstallPackage(run, run.ServiceName + T(" 설치가 실패했습니다. ") + run.ServiceName +
                                   T("을(를) 실행할 수 없습니다."));
}

// Returns 0 on each path, so the caller cannot tell a started session from a refused one. For a
// peer's request the server program is started here; otherwise the partner is asked and the viewer
// is started.
int TPlugInInfo::RunRemoteControl(RunContext &run)
{
    if (!FEnv.Main)
        return 0;
    // The local addresses come first and the public one on a line of its own after them. The same
    // text goes with a request and with a refusal.
    const QByteArray address = (FEnv.Main->LocalIPText() + QStringLiteral("\r\n") +
                                (UserInfo ? UserInfo->PublicIP : QString()))
                                   .toUtf8();
    const QByteArray name = T("원격제어").toUtf8();
    const QByteArray service = QByteArray::number(RemoteViewerService);
    const QStringList arguments = {QStringLiteral("-Run"), QString::fromLatin1(run.SessionCode), QStringLiteral("4"),
                                   QStringLiteral("0")};
    if (IsPeerRequest(run.Mode)) {
        const QByteArray peer = Cp949::toUnicode(run.PeerId).toUtf8();
        // The caption names the service once: the peer's service name is that word already.
        if (!FEnv.Confirm || !FEnv.Confirm(T("원격제어"), run.Title, T("원격 요청을 수락하시겠습니까?"))) {
            // A refusal is answered, so the asking side is not left without a reply. It carries
            // the whole RequestCode and not the 16 characters cut from it, because the asking side
            // sent the whole code.
            FEnv.Main->SendLAU("21", peer, QByteArray(), service, Cp949::toUnicode(run.RequestCode).toUtf8(), name,
                               address);
            return 0;
        }
        // After a fresh installation the set-up programs may still be running and the server may
        // not exist yet, so the main window takes over with the session code instead of a direct
        // start here.
        if (run.SetupPending)
            FEnv.Main->BeginRemoteSetupCheck(QStringLiteral("runRemoteServer"), QString::fromLatin1(run.SessionCode), 1);
        else if (FEnv.StartProgram)
            FEnv.StartProgram(FEnv.RemoteServerProgram, arguments);
        return 0;
    }
    // A session has one partner: the first buddy with an id is taken, and further ones are
    // ignored. A list without such an entry ends the run silently.
    const auto partner = std::find_if(run.Buddies.begin(), run.Buddies.end(),
                                      [](const TBuddyInfo &buddy) { return !buddy.UIDView().isEmpty(); });
    if (partner == run.Buddies.end())
        return 0;
    // Nobody signed in would answer: nothing is asked and no viewer waits for a host that cannot
    // come.
    if (!IsOnlineStatus(partner->StatusCode())) {
        Show(T("선택된 사용자는 온라인 상태가 아닙니다."));
        return 0;
    }
    // The full code is sent because RunPlugIn on a peer's request cuts characters 4 to 19 out by
    // itself. With the short code sent instead, that cut would leave 12 characters and the request
    // would be refused.
    FEnv.Main->SendLAU("0", Cp949::toUnicode(partner->UID()).toUtf8(), QByteArray(), service, run.FullCode, name,
                       address);
    if (run.SetupPending)
        FEnv.Main->BeginRemoteSetupCheck(QStringLiteral("runRemoteViewer"), QString::fromLatin1(run.SessionCode), 2);
    else if (FEnv.StartProgram)
        FEnv.StartProgram(FEnv.RemoteViewerProgram, arguments);
    return 0;
}

// On Good the library stays loaded and the caller owns that load. On the other results it is not
// loaded, and info must not be used, since WrongText and WrongId come after it was filled in.
TPlugInInfo::Identity TPlugInInfo::LoadChecked(const QString &fileName, int serviceNo,
                                              platform::PlugInLibrary &library, TPlugInDllInfo &info) const
{
    if (!QFileInfo::exists(fileName))
        return Identity::NoFile;
    QString error;
    if (!library.Load(fileName, &error)) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TPlugInInfo.LoadLibrary > ") + error);
        return Identity::NotLoaded;
    }
    auto getInfo = reinterpret_cast<TGetPlugInDllInfoProc>(library.Resolve(PlugIn::GetInfoExport));
    if (!getInfo) {
        library.Unload();
        return Identity::NoExport;
    }
    // Zeroed first, so that a library which fills in nothing has a text length of 0 and fails the
    // comparison below, and fields it leaves out read as 0.
    std::memset(&info, 0, sizeof info);
    getInfo(&info);
    const QByteArray &ident = FEnv.IdentificationText;
    // IdentText is a length byte followed by the text. For a configured text of 5 bytes,
    // IdentText[0] must be 5 and the next 5 bytes must be equal. With no text configured, no
    // library passes.
    if (ident.isEmpty() || info.IdentText[0] != quint8(ident.size()) ||
        std::memcmp(info.IdentText + 1, ident.constData(), size_t(ident.size())) != 0) {
        library.Unload();
        return Identity::WrongText;
    }
    // -1 skips the comparison, for ReadPlugInDllInfo, which does not yet know the id. Other
    // negative numbers match nothing.
    if (serviceNo != -1 && (serviceNo < 0 || info.PlugInId != serviceNo)) {
        library.Unload();
        return Identity::WrongId;
    }
    return Identity::Good;
}

void TPlugInInfo::AddIcons(TPlugInDllInfoEx &info)
{
    // Index 0 is the empty picture, so a library without a loadable icon keeps that. The lists
    // must already hold this picture when the first icon is added, or the icon itself would get
    // index 0.
    info.SmallIconIndex = info.BigIconIndex = 0;
    QPixmap icon;
    if (!icon.load(IconFileOf(info.FileName)))
        return;
    // Icons are appended and not replaced, also when a library is read again, so indexes handed
    // out earlier keep their picture.
    FSmallIcons.append(icon.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FBigIcons.append(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    info.SmallIconIndex = int(FSmallIcons.size()) - 1;
    info.BigIconIndex = int(FBigIcons.size()) - 1;
}

TPlugInDllInfoEx *TPlugInInfo::ReadPlugInDllInfo(const QString &fileName, const QString &name)
{
    platform::PlugInLibrary library;
    TPlugInDllInfo identity{};
    // The id is not compared here; -1 asks for the text only.
    if (LoadChecked(fileName, -1, library, identity) != Identity::Good)
        return nullptr;
    // This load serves just to read the identity. A running library is held by the Library of its
    // own record, which is not touched here.
    library.Unload();
    // Records are found by plug-in id, not by file: a second file with the same id takes over the
    // existing record. Records are held by pointer, so growing the list does not move the ones
    // already handed out.
    TPlugInDllInfoEx *record = FindDllInfo(identity.PlugInId);
    if (!record) {
        FDllInfos.push_back(std::make_unique<TPlugInDllInfoEx>());
        record = FDllInfos.back().get();
    }
    // The running Module (and the load that holds it) survives a second read.
    record->Info = identity;
    record->Name = name;
    record->FileName = fileName;
    record->FileVersion = ReadVersionFile(fileName);
    // A loaded library keeps its count of running sessions. Resetting it would stop messages to
    // sessions that are still open.
    record->StartCount = record->Module ? record->StartCount : 0;
    AddIcons(*record);
    return record;
}

intptr_t TPlugInInfo::RunLibrary(RunContext &run)
{
    // A service can be started before its part of the catalogue was loaded. The entry is then made
    // from the catalogue just fetched, so that FindWebInfo knows the service; an existing entry is
    // left as it is.
    if (!FindWebInfo(run.ServiceNo)) {
        auto web = std::make_unique<TPlugInWebInfo>();
        web->ServiceNo = run.ServiceNo;
        web->Type = quint8(run.Catalogue.ReadInteger(run.Section, QStringLiteral("Type"), 0));
        web->Level = run.Catalogue.ReadInteger(run.Section, QStringLiteral("Level"), 0);
        web->Charge = run.Value("Charge") == QLatin1String("1");
        web->ManToMan = run.Value("ManToMan") == QLatin1String("1");
        web->Order = QStringLiteral("0");
        web->Name = run.Value("Name");
        web->UnzipName = run.Value("UnzipName");
        web->UnzipPath = run.Value("UnzipPath");
        FWebInfos.push_back(std::move(web));
    }
    TPlugInDllInfoEx *info = ReadPlugInDllInfo(run.Installed, run.Value("Name"));
    if (!info) {
        Show(run.ServiceName + T(" 정보가 존재하지 않습니다."));
        return 0;
    }
    if (!QFileInfo::exists(info->FileName)) {
        Show(run.ServiceName + T(" 파일이 존재하지 않습니다."));
        return 0;
    }
    // A library that is already loaded is not loaded again; the new session starts in the same
    // module.
    if (info->Module == 0) {
        platform::PlugInLibrary library;
        TPlugInDllInfo identity{};
        // The first read left the id unchecked, so the file is now loaded to stay and its id must
        // be the number of the service asked for.
        switch (LoadChecked(info->FileName, run.ServiceNo, library, identity)) {
        case Identity::Good:
            break;
        case Identity::NoFile:
        case Identity::NotLoaded:
            Show(run.ServiceName + T(" 파일을 로드하지 못했습니다."));
            return 0;
        case Identity::NoExport:
            Show(run.ServiceName + T(" 함수를 로드하지 못했습니다."));
            return 0;
        case Identity::WrongText:
            Show(run.ServiceName + T(" 회사 코드가 일치하지 않습니다."));
            return 0;
        case Identity::WrongId:
            Show(run.ServiceName + T(" 프로그램 아이디가 잘못되었습니다."));
            return 0;
        }
        // Taken before the move below, after which the local library no longer holds the load.
        info->Module = library.Module();
        info->Library = std::move(library);
        info->Info = identity;
        info->FileVersion = ReadVersionFile(info->FileName);
        info->StartCount = 0;
    }

    // A nonzero MaxBuddies means the plug-in needs partners before it starts. Buddies passed in
    // are used directly, otherwise the picker asks for them. Both ways return 0, even when the
    // start succeeds. A peer's request skips this, because the asking person is the partner.
    if (!IsPeerRequest(run.Mode) && info->Info.MaxBuddies != 0) {
        if (!UserInfo || !IsOnlineStatus(UserInfo->StatusCode)) {
            Show(T("오프라인 상태에서는 ") + run.ServiceName + T("(을)를 할 수 없습니다."));
            return 0;
        }
        if (!run.Buddies.empty()) {
            StartPlugInWithBuddies(run.Buddies, info);
            return 0;
        }
        TFrm_SelectBuddy::TArgs args;
        args.Title = run.ServiceName;
        args.MaxCount = info->Info.MaxBuddies;
        args.SingleFlag = info->Info.PickerFlag == 0;
        args.ViewOption = 2;
        args.TabOption = 7;
        const int plugInId = info->Info.PlugInId;
        // The choice comes after RunLibrary has returned, when the record may be gone. The id is
        // therefore captured instead of the pointer and looked up again; a null record makes
        // StartPlugInWithBuddies return 0. The host itself is held by bare pointer and must
        // outlive the picker.
        args.OnSelect = [this, plugInId](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
            StartPlugInWithBuddies(picked.Buddies, FindDllInfo(plugInId));
            return nullptr;
        };
        args.Context = plugInId;
        args.ViewKind = TFrm_SelectBuddy::vkSelect;
        args.CancelNotify = true;
        args.Mode = 3;
        auto *picker = new TFrm_SelectBuddy(FEnv.MainForm, FEnv.Contacts, std::move(args));
        picker->show();
        return 0;
    }

    // Kept because StartLibrary may remove the record that info points to. After the call the
    // record is looked up by module, and null means that the library was unloaded meanwhile.
    const std::uintptr_t module = info->Module;
    const intptr_t result = StartLibrary(*info, run.Mode, run.SessionCode);
    info = FindDllInfoByModule(module);
    if (result != 0 && info && (IsPeerRequest(run.Mode) || run.ServiceNo == ProfileService)) {
        TBuddyInfo peer;
        peer.SetKind(IsConfirmedBuddy(run.PeerId) ? 1 : 0);
        peer.SetOwnerID(UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray());
        // RealID gets the id without its prefix, while UID keeps it whole.
        peer.SetRealID(StripIDPrefix(run.PeerId));
        peer.SetUID(run.PeerId);
        peer.SetName(run.PeerName);
        peer.SetPeerText(run.PeerAddresses);
        peer.SetStatusCode(run.PeerStatus);
        peer.SetStatusMessage(run.PeerStatusMessage);
        if (run.ServiceNo == ProfileService && UserInfo) {
            const TUserInfo &u = *UserInfo;
            using Setter = void (TBuddyInfo::*)(const QByteArray &);
            // The profile service gets the signed-in user's own department, position and grade in
            // the record. The texts are converted to CP949, the encoding the plug-ins receive
            // names in.
            const std::pair<Setter, const QString *> profile[] = {
                {&TBuddyInfo::SetDeptCode, &u.DeptCode},       {&TBuddyInfo::SetDeptName, &u.DeptName},
                {&TBuddyInfo::SetDeptNameEn, &u.DeptNameEn},   {&TBuddyInfo::SetDeptFullName, &u.DeptFullName},
                {&TBuddyInfo::SetDeptPath, &u.DeptPath},       {&TBuddyInfo::SetOrgCode, &u.OrgCode},
                {&TBuddyInfo::SetOrgName, &u.OrgName},         {&TBuddyInfo::SetOrgOrder, &u.OrgOrder},
                {&TBuddyInfo::SetPosCode, &u.PosCode},         {&TBuddyInfo::SetPosName, &u.PosName},
                {&TBuddyInfo::SetPosNameEn, &u.PosNameEn},     {&TBuddyInfo::SetPosOrder, &u.PosOrder},
                {&TBuddyInfo::SetGradeCode, &u.GradeCode},     {&TBuddyInfo::SetGradeName, &u.GradeName},
                {&TBuddyInfo::SetGradeNameEn, &u.GradeNameEn}, {&TBuddyInfo::SetGradeOrder, &u.GradeOrder}};
            for (const auto &[set, value] : profile)
                (peer.*set)(Cp949::fromUnicode(*value));
        }
        // A named variable keeps the bytes alive while the plug-in reads them through the bare
        // pointer passed below.
        const QByteArray bytes = peer.Bytes();
        Deliver(*info, run.SessionCode.constData(), PlugIn::PIM_PEERINFO, reinterpret_cast<intptr_t>(bytes.constData()),
                0);
    }
    return result;
}

// A nonzero result is a running session. The call into the plug-in may re-enter the host and
// remove the record, so neither this method nor its callers may use info after it without a new
// lookup.
intptr_t TPlugInInfo::StartLibrary(TPlugInDllInfoEx &info, int mode, const QByteArray &sessionCode)
{
    auto start = reinterpret_cast<TStartPlugInProc>(info.Library.Resolve(PlugIn::StartExport));
    if (!start)
        return 0; // stays loaded, as it was
    // These arrays must live until the start call returns, as the plug-in receives bare pointers
    // into them.
    const QByteArray id = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    const QByteArray name = UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray();
    const std::uintptr_t module = info.Module;
    const intptr_t result =
        start(&PlugInHostCallback, std::uint32_t(quint8(mode)), sessionCode.constData(), id.constData(), name.constData());
    // The plug-in may have re-entered the host; find its record again.
    TPlugInDllInfoEx *record = FindDllInfoByModule(module);
    // The library was unloaded during its own start, so there is nothing left to count or unload.
    if (!record)
        return result;
    if (result != 0) {
        // Counted before the skin is sent, because messages go to a plug-in only while its
        // StartCount is not 0.
        ++record->StartCount;
        SendSkinInfo(record->Info.PlugInId, QString::fromLatin1(sessionCode));
    } else {
        UnloadPlugIn(module);
    }
    return result;
}

// Starts in mode 0 with a session code of its own, and hands the partners over in a message after
// the start, since the start call has no argument for them. Returns 0 without starting anything
// when there are no partners, no record or no start export.
intptr_t TPlugInInfo::StartPlugInWithBuddies(const TArrBuddyInfo &buddies, TPlugInDllInfoEx *info)
{
    if (buddies.empty() || !info || !info->Library.Resolve(PlugIn::StartExport))
        return 0;
    const QByteArray sessionCode = TCommonClass::MakeUniqueCode().toLatin1();
    const std::uintptr_t module = info->Module;
    const intptr_t result = StartLibrary(*info, 0, sessionCode);
    if (result != 0)
        if (TPlugInDllInfoEx *record = FindDllInfoByModule(module)) {
            // The list passed to the plug-in lies over the records held in partners, so partners
            // must stay alive until Deliver returns.
            const auto partners = TPlugInRecordImage::OfBuddies(buddies);
            Deliver(*record, sessionCode.constData(), PlugIn::PIM_BUDDIES, reinterpret_cast<intptr_t>(&partners->List),
                    0);
        }
    return result;
}
