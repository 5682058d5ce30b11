#pragma once
// Desktop routines the host and the viewer share: the names of this computer and its user, and
// the clipboard as a data set of Windows clipboard formats, which is what peers exchange.
//
// A clipboard data set has one row per format: "form" (text, a registered format's name) or
// "fmt" (integer, a standard format's number), and "data" (the format's bytes). This desktop's
// clipboard holds MIME types; one table maps between the two (see rmtScrUtils.cpp). Formats a
// peer sends that the table does not know are dropped.
//
// Wallpaper, Ctrl+Alt+Del, pointer information and desktop composition are Windows desktop
// functions that this platform does not have: they report "not available" (false, nothing done).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMimeData;

namespace rmtScrUtils {

// Standard formats a peer speaks.
constexpr int CF_TEXT = 1;
constexpr int CF_DIB = 8;
constexpr int CF_UNICODETEXT = 13;
// What a data set from a peer may put on the clipboard in all.
constexpr qsizetype MaxClipboardBytes = qsizetype(64) * 1024 * 1024;

QString GetLocalComputerName();
QString GetLocalUserName();

// The clipboard routines use QClipboard and run on the main thread.
// The clipboard as a data set in the code format (a set without rows when it is empty).
QByteArray ReadClipboardSet();
// Replaces the clipboard with a data set; empty data, or a set without a known format, only
// empties it. Raises the code reader's errors for malformed data.
void WriteClipboardSet(const QByteArray &data);
// The local files on the clipboard; none when it holds no file.
std::optional<QStringList> ReadClipboardFiles();

// The conversions behind the two, over mime data.
QByteArray ClipboardSetFromMime(const QMimeData &mime);
// Null when the set holds no format of the table.
std::unique_ptr<QMimeData> MimeFromClipboardSet(const QByteArray &data, qsizetype budget = MaxClipboardBytes);

// The pointer as the platform reports it (a record of 20 bytes there: size, flags, handle, position).
struct TCursorInfo
{
    quint32 cbSize = 20;
    quint32 flags = 0;
    quintptr hCursor = 0;
    int x = 0;
    int y = 0;
};

// The running system's version (a record of 148 bytes there); the size is 0 when it could not be read.
struct TOSVersionInfo
{
    quint32 dwOSVersionInfoSize = 148;
    quint32 dwMajorVersion = 0;
    quint32 dwMinorVersion = 0;
    quint32 dwBuildNumber = 0;
};

// Tried twice; here the version of the running kernel ("6.1.0-…" gives 6, 1, 0).
bool SafeGetVersion(TOSVersionInfo &info);

// Not available on this platform.
bool ReadCursorInfo(TCursorInfo &info);
void ShowWallpaper();
void HideWallpaper();
bool PostCtrlAltDel(bool always);
void ToggleComposition();

} // namespace rmtScrUtils
