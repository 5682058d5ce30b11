// The host module's messages: parameters, notices, clipboard and the viewers' input.
//
// Messages that touch this desktop (a notice, blanking, a key, a restart, system details) are
// taken only from a viewer that may view and was admitted; the Hangul key also needs control.
#include "remote/Modules/rmtpDesktopHost.h"

#include "core/LogThread.h"
#include "platform/Messages.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtScalars.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/formRemoteNotification.h"
#include "remote/Modules/rmtScrUtils.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopConst.h"
#include "remote/Modules/rmtpDesktopFields.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QThread>
#include <chrono>

using namespace rmtpDesktop;

namespace {

void LogError(const QString &operation, const std::exception &e)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TRmtPDesktopHost.%1 > %2").arg(operation, QString::fromUtf8(e.what())));
}

TRmtValuePtr StoredValue(bool value) { return std::make_unique<TRmtBooleanValue>(value); }
TRmtValuePtr StoredValue(int value) { return std::make_unique<TRmtIntegerValue>(value); }
TRmtValuePtr StoredValue(const QString &value) { return std::make_unique<TRmtTextValue>(value); }
template<class E> requires std::is_enum_v<E> TRmtValuePtr StoredValue(E value)
{
    return StoredValue(int(value));
}

} // namespace

// --- properties ---

template<class T> void TRmtPDesktopHost::Store(T &field, T value, const QString &storedName, bool inverted)
{
    if (field == value)
        return;
    if (GwStoreParams && Client()) {
        if constexpr (std::is_same_v<T, bool>)
            Client()->StoreGParam(nullptr, storedName, StoredValue(inverted ? !value : value));
        else
            Client()->StoreGParam(nullptr, storedName, StoredValue(value));
    }
    field = value;
}

void TRmtPDesktopHost::SetGAllowView(bool v) { Store(FAllowView, v, QStringLiteral("NoViewDesktop"), true); }
void TRmtPDesktopHost::SetGAllowView_Super(bool v)
{
    Store(FAllowViewSuper, v, QStringLiteral("NoSuperViewDesktop"), true);
}
void TRmtPDesktopHost::SetGAllowControl(bool v) { Store(FAllowControl, v, QStringLiteral("NoControlDesktop"), true); }
void TRmtPDesktopHost::SetGAllowControl_Super(bool v)
{
    Store(FAllowControlSuper, v, QStringLiteral("NoSuperControlDesktop"), true);
}
void TRmtPDesktopHost::SetGSendScreenInBlocks(TrdScreenBlocks v) { Store(FBlocks, v, QStringLiteral("ScreenBlocks")); }
void TRmtPDesktopHost::SetGSendScreenRefineBlocks(TrdScreenBlocks v)
{
    Store(FRefineBlocks, v, QStringLiteral("ScreenBlocks2"));
}
void TRmtPDesktopHost::SetGSendScreenRefineDelay(int v) { Store(FRefineDelay, v, QStringLiteral("Screen2Delay")); }
void TRmtPDesktopHost::SetGSendScreenSizeLimit(TrdScreenLimit v) { Store(FSizeLimit, v, QStringLiteral("ScreenLimit")); }
void TRmtPDesktopHost::SetGUseMirrorDriver(bool v) { Store(FMirror, v, QStringLiteral("MirrorDriver")); }
void TRmtPDesktopHost::SetGUseMouseDriver(bool v) { Store(FMouseDriver, v, QStringLiteral("MouseDriver")); }
void TRmtPDesktopHost::SetGCaptureLayeredWindows(bool v) { Store(FLayered, v, QStringLiteral("LayeredWindows")); }
void TRmtPDesktopHost::SetGCaptureAllMonitors(bool v) { Store(FAllMonitors, v, QStringLiteral("AllMonitors")); }
void TRmtPDesktopHost::SetGColorLimit(TrdColorLimit v) { Store(FColorLimit, v, QStringLiteral("ColorLimit")); }
void TRmtPDesktopHost::SetGColorLowLimit(TrdLowColorLimit v) { Store(FColorLowLimit, v, QStringLiteral("LowColorLimit")); }
void TRmtPDesktopHost::SetGColorReducePercent(int v)
{
    Store(FColorReducePercent, v, QStringLiteral("ColorReducePercent"));
}
void TRmtPDesktopHost::SetGFrameRate(TrdFrameRate v) { Store(FFrameRate, v, QStringLiteral("FrameRate")); }
void TRmtPDesktopHost::SetGFullScreen(bool v) { Store(FFullScreen, v, QStringLiteral("ScreenRegion"), true); }
void TRmtPDesktopHost::SetGEncoderClassName(const QString &v)
{
    if (FEncoderClassName == v)
        return;
    Store(FEncoderClassName, v, QStringLiteral("EncoderClassName"));
    SetGUseMirrorDriver(false);
}

void TRmtPDesktopHost::SetFileTransfer(TRmtPFileTransfer *module)
{
    if (FFileTransfer == module)
        return;
    if (FFileTransfer) {
        RemoveModuleLink(FFileTransfer);
        FFileTransfer->RemoveModuleLink(this);
    }
    FFileTransfer = module;
    if (FFileTransfer) {
        AddModuleLink(FFileTransfer);
        FFileTransfer->AddModuleLink(this);
    }
}

void TRmtPDesktopHost::UnlinkModule(TRmtPModule *module)
{
    if (module && module == FFileTransfer)
        FFileTransfer = nullptr;
}

// --- parameters ---

void TRmtPDesktopHost::SendHostParams(QObject *sender, const QString &user)
{
    auto call = std::make_unique<TRmtFunctionInfo>(MsgHostParams);
    call->SetInteger(ParamColor, FColorLimit);
    call->SetInteger(ParamColorLow, FColorLowLimit);
    call->SetInteger(ParamColorPercent, FColorReducePercent);
    call->SetInteger(ParamFrame, FFrameRate);
    call->SetInteger(ParamBlocks, FBlocks);
    call->SetInteger(ParamRefineBlocks, FRefineBlocks);
    call->SetInteger(ParamRefineDelay, FRefineDelay);
    call->SetInteger(ParamSizeLimit, FSizeLimit);
    call->SetBoolean(ParamMirror, FMirror);
    call->SetBoolean(ParamMouseDriver, FMouseDriver);
    call->SetBoolean(ParamMonitors, FAllMonitors);
    call->SetBoolean(ParamLayered, FLayered);
    call->SetText(ParamEncoder, FEncoderClassName);
    // This desktop is not Windows: its version fields read 0.
    call->SetInteger(ParamMajorVersion, 0);
    call->SetInteger(ParamMinorVersion, 0);
    call->SetInteger(ParamBuildNumber, 0);
    call->SetBoolean(ParamRawInput, true);
    Client()->SendToUser(sender, user, std::move(call));
}

void TRmtPDesktopHost::ChangeDesk(const TRmtFunctionInfo &data)
{
    bool changed = false;
    const auto integer = [&](const QString &name, auto &field, auto setter) {
        if (!HoldsInteger(data, name))
            return;
        using T = std::remove_reference_t<decltype(field)>;
        T value;
        if constexpr (std::is_enum_v<T>)
            value = T(std::uint8_t(data.GetLargeInt(name))); // enumerations compare by their low byte
        else
            value = T(data.GetLargeInt(name));
        if (value != field) {
            (this->*setter)(value);
            changed = true;
        }
    };
    const auto boolean = [&](const QString &name, bool field, void (TRmtPDesktopHost::*setter)(bool)) {
        if (Holds(data, name, TRmtValueKind::Boolean) && data.GetBoolean(name) != field) {
            (this->*setter)(data.GetBoolean(name));
            changed = true;
        }
    };
    integer(ParamColor, FColorLimit, &TRmtPDesktopHost::SetGColorLimit);
    integer(ParamColorLow, FColorLowLimit, &TRmtPDesktopHost::SetGColorLowLimit);
    integer(ParamColorPercent, FColorReducePercent, &TRmtPDesktopHost::SetGColorReducePercent);
    integer(ParamFrame, FFrameRate, &TRmtPDesktopHost::SetGFrameRate);
    integer(ParamBlocks, FBlocks, &TRmtPDesktopHost::SetGSendScreenInBlocks);
    integer(ParamRefineBlocks, FRefineBlocks, &TRmtPDesktopHost::SetGSendScreenRefineBlocks);
    integer(ParamRefineDelay, FRefineDelay, &TRmtPDesktopHost::SetGSendScreenRefineDelay);
    integer(ParamSizeLimit, FSizeLimit, &TRmtPDesktopHost::SetGSendScreenSizeLimit);
    boolean(ParamMirror, FMirror, &TRmtPDesktopHost::SetGUseMirrorDriver);
    boolean(ParamMouseDriver, FMouseDriver, &TRmtPDesktopHost::SetGUseMouseDriver);
    boolean(ParamMonitors, FAllMonitors, &TRmtPDesktopHost::SetGCaptureAllMonitors);
    boolean(ParamLayered, FLayered, &TRmtPDesktopHost::SetGCaptureLayeredWindows);
    if (Holds(data, ParamEncoder, TRmtValueKind::String)) {
        const QString name = QString::fromUtf8(data.GetString(ParamEncoder));
        if (name != FEncoderClassName) {
            SetGEncoderClassName(name);
            changed = true;
        }
    }
    if (changed)
        CaptureRestart();
}

void TRmtPDesktopHost::HandleParams(QObject *, TRmtValue *data)
{
    {
        std::lock_guard guard(FClipboardLock);
        FLastClipboard.clear();
    }
    {
        std::lock_guard guard(FCaptureLock);
        FRestartPending = true;
    }
    if (!GwStoreParams || !data || data->GetType() != TRmtValueKind::Record)
        return;
    const TRmtRecord *record = data->GetRecord();
    if (!record || record->GetFieldCount() < 2)
        return;
    const auto is = [](const QString &a, const char *b) {
        return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < record->GetFieldCount(); ++i) {
        const QString name = record->GetFieldName(i);
        try {
            const auto flag = [&] { return record->GetBoolean(name); };
            const auto number = [&] { return std::int32_t(record->GetLargeInt(name)); };
            if (is(name, "NoViewDesktop")) FAllowView = !flag();
            else if (is(name, "NoControlDesktop")) FAllowControl = !flag();
            else if (is(name, "NoSuperViewDesktop")) FAllowViewSuper = !flag();
            else if (is(name, "NoSuperControlDesktop")) FAllowControlSuper = !flag();
            else if (is(name, "ScreenRegion")) FFullScreen = !flag();
            else if (is(name, "MirrorDriver")) FMirror = flag();
            else if (is(name, "MouseDriver")) FMouseDriver = flag();
            else if (is(name, "AllMonitors")) FAllMonitors = flag();
            else if (is(name, "LayeredWindows")) FLayered = flag();
            else if (is(name, "EncoderClassName")) FEncoderClassName = record->GetText(name);
            else if (is(name, "ScreenBlocks")) FBlocks = TrdScreenBlocks(std::clamp(number(), 0, int(rdBlocks12)));
            else if (is(name, "ScreenBlocks2")) FRefineBlocks = TrdScreenBlocks(std::clamp(number(), 0, int(rdBlocks12)));
            else if (is(name, "Screen2Delay")) FRefineDelay = number();
            else if (is(name, "ScreenLimit")) FSizeLimit = TrdScreenLimit(std::clamp(number(), 0, int(rdBlock512KB)));
            else if (is(name, "ColorLimit")) FColorLimit = TrdColorLimit(std::clamp(number(), 0, int(rdColor32bit)));
            else if (is(name, "LowColorLimit")) FColorLowLimit = TrdLowColorLimit(std::clamp(number(), 0, int(rd_ColorHigh21bit)));
            else if (is(name, "ColorReducePercent")) FColorReducePercent = number();
            else if (is(name, "FrameRate")) FFrameRate = TrdFrameRate(std::clamp(number(), 0, int(rdFrameSleep500)));
        } catch (const std::exception &) {
            // A field of another type leaves the setting as it was.
        }
    }
}

// --- messages ---

void TRmtPDesktopHost::HandleDataReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data)
{
    if (!data || !Client())
        return;
    const QString &name = data->FunctionName;
    try {
        if (name == MsgDesk) {
            if (data->GetFieldCount() == 0)
                RequestDesk(user);
            return;
        }
        if (name == MsgGetHostParams || name == MsgBlankScreen || name == MsgDialog || name == MsgRefreshDesk ||
            name == MsgChangeHangul) {
            if (!IsAdmitted(user) || (name == MsgChangeHangul && !CanControl(user)))
                return;
            if (name == MsgGetHostParams)
                SendHostParams(sender, user);
            else if (name == MsgBlankScreen && Services.PostToMainWindow)
                Services.PostToMainWindow(WmBlankScreen, 0);
            else if (name == MsgDialog)
                ShowDialog(*data);
            else if (name == MsgRefreshDesk)
                CaptureRestart();
            else if (name == MsgChangeHangul)
                PressHangul();
            return;
        }
        if (!CanControl(user))
            return;
        const bool active = IsActiveUser(user);
        if (name == MsgKey)
            ReceiveKey(sender, user, *data, active);
        else if (name == MsgChangeDesk)
            ChangeDesk(*data);
        else if (!active)
            return;
        else if (name == MsgMouse)
            ReceiveMouse(user, *data);
        else if (name == MsgKeyRaw)
            ReceiveKeyRaw(*data);
        else if (name == MsgClipboard)
            ReceiveClipboard(user, *data);
        else if (name == MsgGetClipboard)
            AnswerClipboard(sender, user);
        else if (name == MsgLockInputs) {
            std::lock_guard guard(FCaptureLock);
            if (Holds(*data, FieldLocked, TRmtValueKind::Boolean) && Services.PostToMainWindow)
                Services.PostToMainWindow(WmLockInputs, data->GetBoolean(FieldLocked) ? 1 : 0);
        }
    } catch (const std::exception &e) {
        LogError(QStringLiteral("HandleDataReceived"), e);
    }
}

void TRmtPDesktopHost::ShowDialog(const TRmtFunctionInfo &data)
{
    if (data.GetValueType(FieldDialogText) == std::uint8_t(TRmtValueKind::Null) || !Services.ShowNotice)
        return;
    try {
        Services.ShowNotice(TextOf(data, FieldDialogText).left(DialogTextLimit));
    } catch (const std::exception &e) {
        LogError(QStringLiteral("ShowDialog"), e);
    }
}

void TRmtPDesktopHost::PressHangul()
{
    std::lock_guard guard(FCaptureLock);
    if (!FCapture)
        return;
    FCapture->InjectKeyEvent(VK::Hangul, true);
    Services.Sleep(10);
    FCapture->InjectKeyEvent(VK::Hangul, false);
}

void TRmtPDesktopHost::ReceiveMouse(const QString &user, const TRmtFunctionInfo &data)
{
    std::lock_guard guard(FCaptureLock);
    if (!FCapture)
        return;
    const int x = IntegerOf(data, FieldX), y = IntegerOf(data, FieldY);
    const auto button = [&](const QString &field) {
        const int number = IntegerOf(data, field);
        return number >= 1 && number <= 3 ? number - 1 : -1;
    };
    if (HoldsInteger(data, FieldDown)) {
        if (const int b = button(FieldDown); b >= 0)
            FCapture->InjectButtonDown(user, x, y, b);
    } else if (HoldsInteger(data, FieldUp)) {
        if (const int b = button(FieldUp); b >= 0)
            FCapture->InjectButtonUp(user, x, y, b);
    } else if (HoldsInteger(data, FieldWheel)) {
        FCapture->InjectWheel(IntegerOf(data, FieldWheel));
    } else {
        FCapture->InjectMove(user, x, y);
    }
}

void TRmtPDesktopHost::ReceiveKey(QObject *sender, const QString &user, const TRmtFunctionInfo &data, bool active)
{
    if (!active) {
        // A viewer with control who is not viewing may still hide or show the wallpaper.
        const QByteArray special = BytesOf(data, FieldSpecial);
        if ((special == KeyHideDesktop || special == KeyShowDesktop) && Services.ShowWallpaper)
            Services.ShowWallpaper(special == KeyShowDesktop);
        return;
    }
    QByteArray special;
    {
        std::lock_guard guard(FCaptureLock);
        if (!FCapture)
            return;
        const int charKey = IntegerOf(data, FieldCharKey);
        if (HoldsInteger(data, FieldDown))
            FCapture->InjectKeyDown(IntegerOf(data, FieldDown));
        else if (HoldsInteger(data, FieldUp))
            FCapture->InjectKeyUp(IntegerOf(data, FieldUp));
        else if (Holds(data, FieldChar, TRmtValueKind::String))
            FCapture->TypeText(data.GetString(FieldChar), charKey);
        else if (Holds(data, FieldChar, TRmtValueKind::Text) || Holds(data, FieldChar, TRmtValueKind::WideString))
            FCapture->TypeTextWide(data.GetText(FieldChar), charKey);
        else if (HoldsInteger(data, FieldLeftWin))
            FCapture->LeftWinCombo(IntegerOf(data, FieldLeftWin));
        else if (HoldsInteger(data, FieldRightWin))
            FCapture->RightWinCombo(IntegerOf(data, FieldRightWin));
        else if (Holds(data, FieldSpecial, TRmtValueKind::String)) {
            special = data.GetString(FieldSpecial);
            FCapture->InjectSpecial(special);
        }
    }
    if (special == KeyHideDesktop || special == KeyShowDesktop) {
        if (Services.ShowWallpaper)
            Services.ShowWallpaper(special == KeyShowDesktop);
    } else if (special == KeyToggleAero && Services.ToggleComposition) {
        Services.ToggleComposition();
    } else if (special == KeyCopy && FFileTransfer) {
        CopyFilesTo(sender, user);
    }
}

void TRmtPDesktopHost::CopyFilesTo(QObject *sender, const QString &user)
{
    Services.Sleep(250);
    if (!Services.ClipboardFiles)
        return;
    const std::optional<QStringList> files = Services.ClipboardFiles();
    if (!files)
        return;
    for (const QString &file : *files)
        FFileTransfer->Send(user, file, QString(), sender);
}

void TRmtPDesktopHost::ReceiveKeyRaw(const TRmtFunctionInfo &data)
{
    std::lock_guard guard(FCaptureLock);
    if (!FCapture || !HoldsInteger(data, FieldRawMake))
        return;
    FCapture->InjectRawKey(std::uint8_t(IntegerOf(data, FieldRawMake)), std::uint8_t(IntegerOf(data, FieldRawFlags)),
                           std::uint8_t(IntegerOf(data, FieldRawVKey)),
                           HoldsInteger(data, FieldRawExtra) ? std::uint32_t(data.GetLargeInt(FieldRawExtra)) : 0);
}

void TRmtPDesktopHost::ReceiveClipboard(const QString &user, const TRmtFunctionInfo &data)
{
    std::lock_guard guard(FClipboardLock);
    const QByteArray set = BytesOf(data, FieldClipboardSet);
    FLastClipboard.insert(user, set);
    if (Services.Clipboard.Write)
        Services.Clipboard.Write(set);
}

void TRmtPDesktopHost::AnswerClipboard(QObject *sender, const QString &user)
{
    auto answer = std::make_unique<TRmtFunctionInfo>(MsgClipboard);
    {
        std::lock_guard guard(FClipboardLock);
        if (!Services.Clipboard.Read)
            return;
        QByteArray set = Services.Clipboard.Read();
        const auto known = [&] { return FLastClipboard.contains(user) && FLastClipboard.value(user) == set; };
        if (known())
            return;
        if (Services.Clipboard.Write) {
            Services.Clipboard.Write(set);
            set = Services.Clipboard.Read();
            if (known())
                return;
        }
        FLastClipboard.insert(user, set);
        if (!set.isEmpty())
            answer->SetString(FieldClipboardSet, set);
    }
    Client()->SendToUser(sender, user, std::move(answer));
}

// --- surroundings ---

TRmtPDesktopHostServices TRmtPDesktopHostServices::Defaults(QObject *mainWindow)
{
    TRmtPDesktopHostServices services;
    services.CreateCapture = [] {
        return std::make_unique<TRmtScreenCapture>(std::shared_ptr<platform::FrameSource>(platform::createX11FrameSource()),
                                                   std::shared_ptr<platform::InputSink>(platform::createXTestInputSink()));
    };
    services.Now = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    services.Sleep = [](int ms) { QThread::msleep(ulong(std::max(ms, 0))); };
    services.Clipboard = TRmtPDesktopClipboard::System();
    services.ClipboardFiles = [] { return rmtScrUtils::ReadClipboardFiles(); };
    services.ShowWallpaper = [](bool show) { show ? rmtScrUtils::ShowWallpaper() : rmtScrUtils::HideWallpaper(); };
    services.ToggleComposition = [] { rmtScrUtils::ToggleComposition(); };
    QPointer<QObject> target(mainWindow);
    services.PostToMainWindow = [target](quint32 msg, qintptr wParam) { platform::PostMessage(target, msg, wParam); };
    // Notices come in on the receiving thread; the window is shown on the main thread.
    services.ShowNotice = [target](const QString &text) {
        QMetaObject::invokeMethod(
            qApp, [target, text] { ShowRemoteNotification(qobject_cast<QWidget *>(target.data()), text); }, Qt::QueuedConnection);
    };
    return services;
}
