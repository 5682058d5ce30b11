#pragma once
// The user's launcher links kept on the session server: link folders and the links inside
// them, two independent sets told apart by the link type (1 or 2). Data only; the callers do
// the traffic. Main thread only.

#include "core/LoginScopedStore.h"

#include <QByteArray>
#include <memory>
#include <vector>

struct TLinkGroupData
{
    QByteArray Reserved; // always empty
    QByteArray UserID;
    quint8 LinkType = 0;
    QByteArray GroupID;
    QByteArray GroupName;
    QByteArray GroupExtra;
};

struct TLinkUrlData
{
    QByteArray Reserved; // always empty
    QByteArray UserID;
    quint8 LinkType = 0;
    QByteArray GroupID;
    QByteArray UrlID;
    QByteArray Name;
    QByteArray Path;
    QByteArray UrlExtra;
};

class TLinkInfo : public LoginScopedStore
{
public:
    void Reset() override { Clear(); }
    void Clear();

    // Takes the folder and returns the new number of folders; -1 (the folder stays with the
    // caller) for null or a folder of the same id and type. alsoShow changes no lookup.
    int AddLinkGroup(std::unique_ptr<TLinkGroupData> &group, bool alsoShow);
    int AddLinkUrl(std::unique_ptr<TLinkUrlData> &url);
    TLinkGroupData *GetLinkGroup(const QByteArray &groupId, quint8 linkType) const;
    TLinkUrlData *GetLinkUrl(const QByteArray &urlId, const QByteArray &groupId, quint8 linkType) const;
    static void GetLinkGroupName(const TLinkGroupData *group, QByteArray &name);
    // Name, CR LF, Path: the tool tip of a link.
    static void GetLinkUrlText(const TLinkUrlData *url, QByteArray &text);
    bool ExistLinkGroupName(const QByteArray &name, quint8 linkType) const;
    bool ExistLinkUrlName(const QByteArray &name, const QByteArray &groupId, quint8 linkType) const;
    int GetLinkGroupCount(quint8 linkType) const;
    // Deleting a folder leaves its links; callers delete them first.
    int DeleteLinkGroup(const QByteArray &groupId, quint8 linkType);
    int DeleteLinkUrlsOfGroup(const QByteArray &groupId, quint8 linkType);
    int DeleteLinkUrl(const QByteArray &groupId, const QByteArray &urlId, quint8 linkType);
    // Called before a folder list is loaded; keeps every folder.
    int ResetLinkGroup() { return -1; }

    const std::vector<std::unique_ptr<TLinkGroupData>> &LinkGroups() const { return FLinkGroups; }
    const std::vector<std::unique_ptr<TLinkUrlData>> &LinkUrls() const { return FLinkUrls; }

private:
    std::vector<std::unique_ptr<TLinkGroupData>> FLinkGroups;
    std::vector<std::unique_ptr<TLinkUrlData>> FLinkUrls;
};
