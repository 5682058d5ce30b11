#pragma once
// The game and add-on lists of the plug-in catalogue: both are fetched after every login, kept in
// the plug-in host, shown in the trees TV_Game (centre page 4) and TV_Plus (page 5) and as the
// sub-items of the three game menus; starting an entry hands its service number to the host.

#include "core/BuddyInfoRecord.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class IniDownloader;
class PlugInHostServices;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct TPlugInWebInfo;

class TPlugInLists : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 AddOnType = 0;
    static constexpr quint8 GameType = 1;
    static constexpr int StartDelayMs = 10;
    static constexpr int RefreshGuardMs = 5000;

    struct Hooks
    {
        std::function<PlugInHostServices *()> Host;
        std::function<std::unique_ptr<IniDownloader>()> MakeDownloader;
        // The catalogue's folder on the web server ("…/plugin/").
        std::function<QString()> BaseUrl;
        // A notice shown after the caller returned, and one shown now.
        std::function<void(const QString &text)> PostMessage;
        std::function<void(const QString &text)> ShowMessage;
        std::function<int()> CenterPageIndex;
        std::function<void()> RequestTreeRefresh;
        // The buddy selected on the buddy tab (a buddy node), else null.
        std::function<const TBuddyInfo *()> SelectedBuddy;
        // The window handed to the host as the plug-ins' main form.
        QObject *MainForm = nullptr;
    };

    // Fills the two centre pages.
    TPlugInLists(QWidget *gamePage, QWidget *addOnPage, Hooks hooks, QObject *parent = nullptr);
    ~TPlugInLists() override;

    // The login-success step: both downloads; the logout: timers stopped, tags cleared.
    void StartDownloads();
    void Logout();

    void Tm_GetGameIniTimer();
    void Tm_GetPlusIniTimer();
    void HTTPGet_PluginGameIniDone(const QByteArray &body);
    void HTTPGet_PluginGameIniError();
    void HTTPGet_PluginPlusIniDone(const QByteArray &body);
    void HTTPGet_PluginPlusIniError();
    void MImg_Refresh_GameClick();
    void MImg_Refresh_PlusClick();

    void FillPlugInTree(QTreeWidget *view, quint8 type);
    void RunSelectedPlugIn(QTreeWidget *tree);
    // Rebuilds a game menu's sub-items: every entry of type, one-to-one games left out in group
    // mode, or the one disabled "없음".
    void BuildRunGameMenu(QMenu *menu, quint8 type, bool groupMode);
    void RunGameClick(int serviceNo);

    // Tree order: entries without a number in their order first, then by order, then by name.
    static bool ComesBefore(const TPlugInWebInfo &a, const TPlugInWebInfo &b);

    QTreeWidget *TV_Game() const { return FTabs[GameType].Tree; }
    QTreeWidget *TV_Plus() const { return FTabs[AddOnType].Tree; }
    QWidget *Pnl_Waiting_Game() const { return FTabs[GameType].Waiting; }
    QWidget *Pnl_Waiting_Plus() const { return FTabs[AddOnType].Waiting; }
    QTimer *Tm_GetGameIni() const { return FTabs[GameType].Get; }
    QTimer *Tm_GetPlusIni() const { return FTabs[AddOnType].Get; }
    QTimer *Tm_Refresh_GameList() const { return FTabs[GameType].Guard; }
    QTimer *Tm_Refresh_Plus() const { return FTabs[AddOnType].Guard; }
    int TabTag(quint8 type) const { return FTabs[type].Tag; }

private:
    // One list: the add-on list (index 0) and the game list (index 1) work alike.
    struct Tab
    {
        quint8 Type = 0;
        const char *LogName = "";
        QWidget *Page = nullptr;
        QTreeWidget *Tree = nullptr;
        QWidget *Waiting = nullptr;
        QMenu *Popup = nullptr;
        QTimer *Get = nullptr;
        QTimer *Guard = nullptr;
        std::unique_ptr<IniDownloader> Http;
        int Tag = 0;
    };
    void BuildTab(Tab &tab, QWidget *page, const char *names[6], const QString &caption);
    void StartDownload(Tab &tab);
    void DownloadDone(Tab &tab, const QByteArray &body);
    void DownloadFailed(Tab &tab);
    void RefreshClick(Tab &tab);
    void RunEntry(int serviceNo, const TArrBuddyInfo &partners);
    const TPlugInWebInfo *EntryOf(const QTreeWidgetItem *node) const;

    Hooks FHooks;
    QIcon FPicture; // the one picture of IL_Plus
    std::array<Tab, 2> FTabs;
};
