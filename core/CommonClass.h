#pragma once
// TCommonClass: the small shared services of the messenger, as class operations only (it holds
// no state and is never instantiated). Implementation files by concern:
// CommonClassLog.cpp, CommonClassText.cpp, CommonClassFiles.cpp, CommonClassSystem.cpp,
// CommonClassWeb.cpp, CommonClassWindows.cpp, CommonClassRegistry.cpp.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QAbstractScrollArea;
class QColor;
class QFont;
class QFontMetrics;
class QImage;
class QPoint;
class QRect;
class QSize;
class QSlider;
class QTabWidget;
class QWidget;
namespace platform {
class Registry;
}

class TCommonClass
{
public:
    TCommonClass() = delete;

    // --- Log files (only the log writer calls these) ---
    // Appends "[yyyy-mm-dd hh:nn:ss:zzz] <text>" CR LF to <data root>/<subDir>/<kind><yyyymmdd>.log.
    // Before the data root is known the folder is the local data folder + "Tavin Messenger".
    // False when the entry could not be written (a full disk, a folder that cannot be made); the
    // log writer counts such entries. `when` is the time of writing (now when invalid).
    static bool WriteLog(const QString &subDir, const QString &kind, const QString &text,
                         const QDateTime &when = QDateTime());
    static bool WriteErrorLog(const QString &subDir, const QString &text, const QString &errorCode = QString(),
                              const QDateTime &when = QDateTime());
    static bool WriteEventLog(const QString &subDir, const QString &text, const QDateTime &when = QDateTime());
    static bool WriteInfoLog(const QString &subDir, const QString &text, const QDateTime &when = QDateTime());
    // Rewrites DataDir/<subDir>/ONCE<yyyymmdd>.log with this one entry. Throws std::runtime_error
    // when the file cannot be written (there is no fallback folder for it).
    static void WriteOnceLog(const QString &subDir, const QString &text, const QDateTime &when = QDateTime());
    // Today's date as yyyymmdd followed by suffix.
    static QString DatedFileName(const QString &suffix, const QDateTime &when = QDateTime());
    // The entry stamp: "[yyyy-mm-dd hh:nn:ss:zzz]".
    static QString LogStamp(const QDateTime &when);

    // --- Texts and codes ---
    static const QString PictureFileFilter;
    static const QByteArray RandomCodeAlphabet; // 32 characters: digits and A-Z without I, J, L, O

    static QString SizeToText(qint64 size);
    static QString RandomCode(int length);
    // Local time as yyyymmddhhnnsszzz plus three random characters; never repeats within the process.
    static QString MakeUniqueCode();
    static QString StampToDateTimeText(const QString &stamp);
    // "yyyy?mm?dd?hh?nn?ss" (19 characters, separators unchecked); invalid QDateTime when the
    // text does not fit; std::invalid_argument when a part is out of range.
    static QDateTime ParseDateTimeText(const QString &text);
    static QDateTime TextToDateTime(const QString &text);
    static bool IsNewerVersion(const QString &oldVersion, const QString &newVersion);
    // The text cut with "..." to fit maxWidth in the font; size receives the result's extent.
    static QString EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth, QSize *size = nullptr);
    // The first bytes of a code-page-949 text, cut at a character boundary at or below count;
    // count is updated to the length kept.
    static QByteArray TruncateMBCS(const QByteArray &text, int &count);
    static void ReplaceAll(QString &s, const QString &find, const QString &replace);
    static void SplitQuoted(const QString &text, QChar delimiter, QStringList &items);
    static void SplitCommaText(const QString &text, QStringList &items);
    static bool MatchWildcard(const QString &text, const QString &mask);

    // --- Files and folders ---
    static void ForceDir(const QString &dir);
    // Special folders by the ids of SpecialFolder; with a trailing "/" (GetSpecialFolder) or
    // without (GetSpecialFolderPath). Empty when unknown.
    enum class SpecialFolder { Desktop, Documents, AppData, LocalAppData, Pictures, Music, Downloads, Temp, Home };
    static QString GetSpecialFolder(SpecialFolder id);
    static QString GetSpecialFolderPath(SpecialFolder id, bool create);
    // major.minor.release[.build] of a program file; empty when it carries no version.
    static QString GetFileVersion(const QString &fileName, bool withBuild);
    static qint64 GetFileSize64(const QString &fileName); // -1 when it cannot be read
    static bool IsFileInUse(const QString &fileName);
    static QString GetUniqueFileName(const QString &fileName);
    // Empties dir (and removes it when removeDir); symbolic links are removed, never followed.
    static void DeleteFolder(const QString &dir, bool removeDir);
    static QString GetTempDir();    // std::runtime_error when no temporary folder can be made
    // "<data root>temp/open/": where received files are put to be opened. Only the owner may enter
    // it (0700, a link or a folder of another owner in its place is refused); files written into
    // it are the owner's alone. std::runtime_error when it cannot be made so. Emptied at logout.
    static QString GetOpenedFilesDir();
    static void EmptyOpenedFilesDir();
    static QString GetWindowsDir(); // the system's root folder
    static QString ExtractRootPath(const QString &path);
    static bool GetDiskSpace(const QString &root, qint64 &totalBytes, qint64 &freeBytes);
    static bool ShellCopyFiles(const QString &from, const QString &to, bool renameOnCollision);
    static bool ShellDeleteFiles(const QString &path);
    // Opens the file's folder in the file manager; above 32 when started.
    static int ShowInExplorer(const QString &fileName);
    // Ends a running program of this user given by its full path: 1 none running or it closed,
    // 2 killed after timeoutMs, 0 it is this program or could not be ended.
    static int TerminateProgram(const QString &exeName, int timeoutMs);

    // --- Web ---
    // One GET; the body on a 2xx answer, else empty with error set (and logged without the URL's
    // credentials and query). Redirects count as failures here.
    static QByteArray GetURL(const QString &url, const QString &user, const QString &password, const QString &proxyUser,
                             const QString &proxyPassword, QString &error);
    // Follows Location answers of HEAD requests up to MaxRedirects; a loop or a longer chain ends
    // with error set and the last URL asked as result. The account goes only to the scheme, host
    // and port of url itself.
    static QString ResolveRedirectURL(const QString &url, const QString &user, const QString &password,
                                      const QString &proxyUser, const QString &proxyPassword, const QString &proxyHost,
                                      int proxyPort, bool useProxy, QString &error);
    static constexpr int MaxRedirects = 10;
    static QString GetURLRoot(const QString &url);
    static QString GetURLPath(const QString &url);
    static QString ExtractURLFileName(const QString &url);
    static QString IncludeTrailingSlash(const QString &url);
    // Opens http, https and mailto links in the default browser; refuses (and logs) the rest.
    static bool OpenURL(const QString &url);
    // Opens url in the browser, posting the url-encoded postData as a form.
    static bool OpenURLPost(const QString &url, const QByteArray &postData);
    // No browser is automated here: both come back empty.
    static void GetActiveIEPage(QString &title, QString &url);
    struct TProxyConfig
    {
        bool AutoDetect = false;
        QString AutoConfigUrl;
        QString Proxy;       // host:port
        QString ProxyBypass; // comma-separated hosts and domain suffixes
    };
    // The user's proxy as the session sets it (http_proxy, no_proxy); false when none is set.
    static bool GetIEProxyConfig(TProxyConfig &config);
    // There is no separate browser engine to ask: empty.
    static QString GetIEVersion();

    // --- Windows (main thread only) ---
    // Folder picker over owner at x, y (centred when either is 0), kept on the screen.
    static bool BrowseForFolder(QWidget *owner, const QString &title, const QString &initialDir, QString &path, int x,
                                int y, bool newStyle);
    static QPoint FolderDialogPosition(int x, int y, const QSize &dialog, const QRect &screen);
    static void GetWorkArea(QRect &rect);
    // The window keeps the pixels of graphic that are not magenta.
    static void SetWindowShape(QWidget *window, const QImage &graphic);
    // Level 0..199 gives alpha 55..254; 200 and above make the window opaque.
    static void SetWindowAlpha(QWidget *window, int level);
    static void SetHorzScrollBar(QAbstractScrollArea *control, bool show);
    static void HideTrackBarSelection(QSlider *trackBar);
    static void SetDoubleBufferedAll(QWidget *control, bool includeSelf);
    static void InvalidateAll(QWidget *control, bool includeSelf);
    // Moves the pages of pageControl onto panel (toPanel) or back; pageControl stays hidden.
    static void MoveTabSheets(QWidget *form, QWidget *panel, QTabWidget *pageControl, bool toPanel);

    // --- Session start, fonts in the registry, other programs ---
    static void SetAutoRun(const QString &name, const QString &exePath, bool enable);
    // The 64-byte font value: colour (COLORREF, little-endian), then the LOGFONTA record with a
    // code-page-949 face name.
    static QByteArray FontToValue(const QFont &font, const QColor &color);
    static bool WriteFontToRegistry(platform::Registry &registry, const QString &valueName, const QFont &font,
                                    const QColor &color);
    // False (font and colour untouched) when the value is missing or shorter than 64 bytes;
    // platform::RegistryError when it is longer.
    static bool ReadFontFromRegistry(platform::Registry &registry, const QString &valueName, QFont &font,
                                     QColor &color);
    // Hands text (code page 949, with its terminating zero, dwData 1001) to the window of that
    // class and caption and waits for its answer; result is unchanged when there is no such window.
    static void SendCopyDataText(const QString &className, const QString &windowName, const QString &text,
                                 qintptr &result);

    // --- System information ---
    static bool IsWin2000OrLater();
    static bool IsVistaOrLater();
    static bool IsNetworkPresent();
    static bool IsWinsockReady();
    static bool IsNetworkAvailable();
    static QString GetLocalComputerName();
    static QString GetLoginUserName();
    static QString GetSystemLanguageName();
    static QString GetSystemLanguageAbbr();
    static int GetSystemDefaultLangID();
    static void GetLocalIPList(QStringList &list);
    struct TMemoryStatus
    {
        int MemoryLoad = 0; // percent in use
        quint64 TotalPhys = 0, AvailPhys = 0;
        quint64 TotalPageFile = 0, AvailPageFile = 0;
        quint64 TotalVirtual = 0, AvailVirtual = 0;
    };
    static void GetMemoryStatus(TMemoryStatus &status);
    static bool GetCPUInfo(int index, QString &name, QString &identifier, QString &vendor);
    static int GetPrinterCount();
    static bool HasDefaultPrinter();
    static QString GetOSDescription();
    // The system-information block of the start banner (lines joined by CR LF).
    static QString GetSystemInfoToString();
};
