#pragma once
// The links tab (TS_Link): the user's launcher links of one kind, web sites ("U") or programs
// ("F"), in an owner-drawn list. It shows the first link folder of the kind, opens web sites,
// runs programs, sends add and delete requests, imports Internet-shortcut files and exports the
// user's own web sites as shortcut files. The server's answers change the store first; the
// main window then calls AddLinkItem / RemoveLinkItem / RefreshRows.

#include <QByteArray>
#include <QWidget>

class LinksTabHost;
class QLabel;
class QListView;
class QMenu;
class QAction;
class QStandardItemModel;
class QTimer;
class TMButtonImage;
struct TLinkUrlData;

class TLinksTab : public QWidget
{
    Q_OBJECT
public:
    // State indexes of the list items: the organisation's entries are read-only.
    static constexpr int StateOrganisation = 12;
    static constexpr int StateEditable = 13;
    static constexpr int RefreshGuardMs = 5000;
    // Item data roles: the entry's link type, group id and entry id, and the state index.
    enum Role { LinkTypeRole = Qt::UserRole + 1, GroupIdRole, EntryIdRole, StateRole };

    TLinksTab(LinksTabHost &host, QWidget *parent = nullptr);

    // "U" or "F".
    QByteArray LinkKind() const { return FLinkKind; }
    // Where favorites are imported from and exported to ("Kesto" inside it).
    QString FavoritesFolder;

    // Show a kind: Btn_URLLink / Btn_ProgramLink.
    void Btn_URLLinkClick();
    void Btn_ProgramLinkClick();
    // Fills the list with the entries of the first folder of the shown kind.
    void ShowLinkList();
    void AddLinkItem(const TLinkUrlData &link, bool refresh);
    void RemoveLinkItem(const TLinkUrlData &link, bool refresh);
    // The shown rows follow the store again (names, paths, entries gone); counted for tests.
    void RefreshRows();
    // Signed out: no rows, no tag, no waiting panel.
    void ClearList();
    int RefreshCount() const { return FRefreshCount; }
    // Refresh from the server, refused within RefreshGuardMs of the last one.
    void MImg_Refresh_LinkClick();
    bool RefreshRunning() const;
    // The selected entries that the user may delete, after the question.
    void Mui_LinkUrl_DeleteClick();
    void Mui_LinkUrl_ViewClick();
    void SM_ExcuteClick();
    // The Delete key deletes; other keys do nothing.
    void LV_LinkKeyDown(int key);
    void LV_LinkDblClick(const QPoint &position);
    // Opens the context menu for a right click at position (viewport coordinates); the menu
    // shown is returned for tests (not executed when execMenu is false).
    QMenu *LV_LinkMouseDown(const QPoint &position, bool execMenu = true);

    // A file as a new link: ".url" shortcuts as web sites, anything else as a program.
    void ImportLinkFile(const QString &fileName);
    // Every ".url" file in folder and its subfolders.
    void ImportFavoritesFolder(const QString &folder);
    // The user's own web sites as ".url" files in folder/Kesto; the count written. Files that
    // could not be written are logged and named in *failures.
    int ExportFavorites(const QString &folder, QStringList *failures = nullptr);
    void Mui_LinkUrl_importFavoritesClick();
    void Mui_LinkUrl_ExportFavoritesClick();
    // Runs a program entry (asking first for one of the organisation).
    void RunProgramLink(const TLinkUrlData &link);

    QListView *LV_Link() const { return FLV_Link; }
    QStandardItemModel *Model() const { return FModel; }
    QMenu *Pmu_Link_Group() const { return FPmu_Link_Group; }
    QMenu *Pmu_Link_Url() const { return FPmu_Link_Url; }
    QMenu *Pmu_Link_Program() const { return FPmu_Link_Program; }
    QTimer *Tm_Refresh_Link() const { return FTm_Refresh_Link; }
    // Tag of the tab sheet: 1 once the links were asked for.
    int SheetTag = 0;

    // The entry of a row; null when the store no longer has it.
    TLinkUrlData *EntryAt(int row) const;

private:
    void ShowKind(const QByteArray &kind);
    void SetKindButtons(TMButtonImage *pressed);
    void AddLinkListItem(const TLinkUrlData &link);
    void BuildMenus();
    void Pmu_Link_UrlPopup();
    void Pmu_Link_ProgramPopup();
    // The selected entry (state 12 or 13), or null.
    TLinkUrlData *SelectedEntry() const;
    void DeleteSelected(bool programMenu);
    void OpenEntry(const TLinkUrlData &link);

    LinksTabHost &FHost;
    QByteArray FLinkKind = "U";
    int FRefreshCount = 0;
    TMButtonImage *FBtn_URLLink;
    TMButtonImage *FBtn_ProgramLink;
    QLabel *FLbl_LinkInfo;
    QWidget *FPnl_Waiting_Link;
    QListView *FLV_Link;
    QStandardItemModel *FModel;
    QTimer *FTm_Refresh_Link;
    QMenu *FPmu_Link_Group = nullptr;
    QMenu *FPmu_Link_Url = nullptr;
    QMenu *FPmu_Link_Program = nullptr;
};
