#pragma once
// The names both ends of a desktop session speak: gateway groups, message names and their fields,
// the special-key commands and the Windows virtual keys the key rules test. The viewer's control
// module and the host module read and write exactly these.

#include <QString>
#include <cstdint>

namespace rmtpDesktop {

// Groups of the host: first the initial-screen group, then the regular update group.
inline const QString GroupInitial = QStringLiteral("idesk");
inline const QString GroupDesk = QStringLiteral("desk");

// Messages.
inline const QString MsgDesk = QStringLiteral("desk"); // no fields: a request; with fields: screen data
inline const QString MsgMouse = QStringLiteral("mouse");
inline const QString MsgKey = QStringLiteral("key");
inline const QString MsgKeyRaw = QStringLiteral("keyraw");
inline const QString MsgClipboard = QStringLiteral("cbrd");
inline const QString MsgGetClipboard = QStringLiteral("gcbrd");
inline const QString MsgDialog = QStringLiteral("dialog");
inline const QString MsgBlankScreen = QStringLiteral("blankscreen");
inline const QString MsgChangeHangul = QStringLiteral("ChangeHangul");
inline const QString MsgRefreshDesk = QStringLiteral("refreshdesk");
inline const QString MsgLockInputs = QStringLiteral("lockinputs");
inline const QString MsgChangeDesk = QStringLiteral("chgdesk");
inline const QString MsgGetHostParams = QStringLiteral("gethostparams");
inline const QString MsgHostParams = QStringLiteral("hostparams");

// "desk" fields (byte strings).
inline const QString FieldInit = QStringLiteral("init");
inline const QString FieldNext = QStringLiteral("next");
inline const QString FieldCursor = QStringLiteral("cur");

// "mouse": "d"/"u" a button (1 left, 2 right, 3 middle), "x", "y", "w" the wheel delta.
// "key": "d"/"u" a virtual key with "scan" the key data word; "p" a character (byte string) with
// "k" its key; "lw"/"rw" a letter with the left/right Windows key; "s" a special command.
inline const QString FieldDown = QStringLiteral("d");
inline const QString FieldUp = QStringLiteral("u");
inline const QString FieldX = QStringLiteral("x");
inline const QString FieldY = QStringLiteral("y");
inline const QString FieldWheel = QStringLiteral("w");
inline const QString FieldScan = QStringLiteral("scan");
inline const QString FieldChar = QStringLiteral("p");
inline const QString FieldCharKey = QStringLiteral("k");
inline const QString FieldLeftWin = QStringLiteral("lw");
inline const QString FieldRightWin = QStringLiteral("rw");
inline const QString FieldSpecial = QStringLiteral("s");

// "keyraw": make code, flags, reserved, virtual key (integers), window message, extra (cardinals).
inline const QString FieldRawMake = QStringLiteral("M");
inline const QString FieldRawFlags = QStringLiteral("F");
inline const QString FieldRawReserved = QStringLiteral("R");
inline const QString FieldRawVKey = QStringLiteral("V");
inline const QString FieldRawMessage = QStringLiteral("Msg");
inline const QString FieldRawExtra = QStringLiteral("E");

// "cbrd": "s" the clipboard data set (byte string); "dialog": "m" (wide text); "lockinputs": "locked".
inline const QString FieldClipboardSet = QStringLiteral("s");
inline const QString FieldDialogText = QStringLiteral("m");
inline const QString FieldLocked = QStringLiteral("locked");

// "hostparams" and "chgdesk" fields.
inline const QString ParamColor = QStringLiteral("color");
inline const QString ParamColorLow = QStringLiteral("colorlow");
inline const QString ParamColorPercent = QStringLiteral("colorpercent");
inline const QString ParamFrame = QStringLiteral("frame");
inline const QString ParamEncoder = QStringLiteral("EncoderClassName");
inline const QString ParamMouseDriver = QStringLiteral("mouse");
inline const QString ParamMirror = QStringLiteral("mirror");
inline const QString ParamBlocks = QStringLiteral("scrblocks");
inline const QString ParamRefineBlocks = QStringLiteral("scrblocks2");
inline const QString ParamRefineDelay = QStringLiteral("scr2delay");
inline const QString ParamSizeLimit = QStringLiteral("scrlimit");
inline const QString ParamMonitors = QStringLiteral("monitors");
inline const QString ParamLayered = QStringLiteral("layered");
inline const QString ParamMajorVersion = QStringLiteral("Win32MajorVersion");
inline const QString ParamMinorVersion = QStringLiteral("Win32MinorVersion");
inline const QString ParamBuildNumber = QStringLiteral("Win32BuildNumber");
inline const QString ParamRawInput = QStringLiteral("RawInput");

// Special-key commands ("key" "s").
inline const QByteArray KeyCtrlAltDel = QByteArrayLiteral("CAD");
inline const QByteArray KeyCopy = QByteArrayLiteral("COPY");
inline const QByteArray KeyAltTab = QByteArrayLiteral("AT");
inline const QByteArray KeyShiftAltTab = QByteArrayLiteral("SAT");
inline const QByteArray KeyCtrlAltTab = QByteArrayLiteral("CAT");
inline const QByteArray KeyShiftCtrlAltTab = QByteArrayLiteral("SCAT");
inline const QByteArray KeyHideDesktop = QByteArrayLiteral("HDESK");
inline const QByteArray KeyShowDesktop = QByteArrayLiteral("SDESK");
inline const QByteArray KeyToggleAero = QByteArrayLiteral("TAERO");
inline const QByteArray KeyLeftWin = QByteArrayLiteral("WIN");
inline const QByteArray KeyRightWin = QByteArrayLiteral("RWIN");

// Windows virtual keys.
namespace VK {
constexpr std::uint16_t Back = 0x08;
constexpr std::uint16_t Tab = 0x09;
constexpr std::uint16_t Return = 0x0D;
constexpr std::uint16_t Shift = 0x10;
constexpr std::uint16_t Control = 0x11;
constexpr std::uint16_t Menu = 0x12;    // Alt
constexpr std::uint16_t Capital = 0x14; // Caps Lock
constexpr std::uint16_t Hangul = 0x15;
constexpr std::uint16_t Escape = 0x1B;
constexpr std::uint16_t Space = 0x20;
constexpr std::uint16_t Insert = 0x2D;
constexpr std::uint16_t Delete = 0x2E;
constexpr std::uint16_t LeftWin = 0x5B;
constexpr std::uint16_t RightWin = 0x5C;
constexpr std::uint16_t NumLock = 0x90;
} // namespace VK

} // namespace rmtpDesktop
