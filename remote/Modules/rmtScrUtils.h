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

// Not available on this platform.
void ShowWallpaper();
void HideWallpaper();
bool PostCtrlAltDel(bool always);
void ToggleComposition();

} // namespace rmtScrUtils
