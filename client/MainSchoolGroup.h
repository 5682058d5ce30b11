#pragma once
// The school-group tab of the main window: the directory's data module, its tree (TV_SchoolGroup
// on the tab's page, above the member panel) and its controller, created with the main window.
// After each sign-in the directory archive the site names is downloaded on a worker and read;
// the tab shows once it was read, and the member panel follows the node selected in the tree.

#include "contacts/ContactsContext.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTreeView;
class QUrl;
class QWidget;
class TBuddyInfoList;
class TSchoolGroupData;
class TSchoolGroupItem;
class TSchoolGroupMemberView;
namespace platform {
class HttpTransfer;
}
class TSchoolGroupTreeView;
class TSchoolGroupView;

class TMainSchoolGroup : public QObject
{
    Q_OBJECT
public:
    // onParsed: a directory was read (the main window shows the tab's button).
    TMainSchoolGroup(const TContactsContext &context, QWidget *page, TSchoolGroupMemberView *memberView,
                     TBuddyInfoList &buddies, std::function<void()> onParsed, QObject *parent);
    ~TMainSchoolGroup() override;

    TSchoolGroupData &Data() const { return *FData; }
    TSchoolGroupView &View() const { return *FView; }
    TSchoolGroupTreeView &Tree() const { return *FTree; }
    QTreeView *TV_SchoolGroup() const { return FTV_SchoolGroup; }

    // Downloads the directory archive at url (http or https; empty: no directory) into folder with
    // the site's web server account, off the main thread; the data module reads what arrived. A
    // download still running is dropped first; a failed one is logged and shows nothing.
    void Download(const QString &url, const QString &folder);
    // The archive's file name in folder for url: its last path segment when that is a plain
    // name, else "SchoolGroup.zip".
    static QString ArchiveName(const QUrl &url);
    // Hard bound of an archive; a larger one is dropped.
    static constexpr qint64 MaxArchiveBytes = 64 * 1024 * 1024;

    // The member panel shows the node: a member with its record's texts, a unit with its name.
    void ShowNode(const TSchoolGroupItem *node);

    // The periodic presence request takes the buddy-state refresh's settings.
    void SetRequestBSN(int tag, int intervalMs);
    // The tab shows or hides: the periodic requests run only while it shows.
    void SetTabShown(bool shown);
    void Logout();

private:
    void Downloaded(const QString &file, const QString &error);
    void DropDownload();

    QTreeView *FTV_SchoolGroup;
    TSchoolGroupMemberView *FMemberView;
    // The download under way (shared with its worker, which it may outlive) and its number: an
    // answer of an older one is dropped.
    std::shared_ptr<platform::HttpTransfer> FTransfer;
    int FDownloadRun = 0;
    TSchoolGroupData *FData;
    TSchoolGroupTreeView *FTree;
    TSchoolGroupView *FView;
};
