/*
 * Keeps link groups and links in two separate lists that own their entries and are searched from
 * the front. A group is identified by its id and link type, a link by its own id, its group's id
 * and the link type. The lists are not tied together: adding a link does not look for its group,
 * and deleting a group leaves its links until DeleteLinkUrlsOfGroup is called.
 */
#include "protocol/LinkInfo.h"

#include <algorithm>

void TLinkInfo::Clear()
{
    FLinkGroups.clear();
    FLinkUrls.clear();
}

// Takes ownership only on success; when it returns -1, for null or a key already present, the
// caller still holds the group. Otherwise the result is the new list size, so a third group gives
// 3 and sits at index 2.
int TLinkInfo::AddLinkGroup(std::unique_ptr<TLinkGroupData> &group, bool)
{
    if (!group || GetLinkGroup(group->GroupID, group->LinkType))
        return -1;
    FLinkGroups.push_back(std::move(group));
    return int(FLinkGroups.size());
}

int TLinkInfo::AddLinkUrl(std::unique_ptr<TLinkUrlData> &url)
{
    if (!url || GetLinkUrl(url->UrlID, url->GroupID, url->LinkType))
        return -1;
    FLinkUrls.push_back(std::move(url));
    return int(FLinkUrls.size());
}

TLinkGroupData *TLinkInfo::GetLinkGroup(const QByteArray &groupId, quint8 linkType) const
{
    for (const auto &group : FLinkGroups)
        if (group->GroupID == groupId && group->LinkType == linkType)
            return group.get();
    return nullptr;
}

// The list keeps ownership: the pointer is valid only until the link is deleted or Clear runs.
TLinkUrlData *TLinkInfo::GetLinkUrl(const QByteArray &urlId, const QByteArray &groupId, quint8 linkType) const
{
    for (const auto &url : FLinkUrls)
        if (url->UrlID == urlId && url->GroupID == groupId && url->LinkType == linkType)
            return url.get();
    return nullptr;
}

void TLinkInfo::GetLinkGroupName(const TLinkGroupData *group, QByteArray &name)
{
    name = group ? group->GroupName : QByteArray();
}

void TLinkInfo::GetLinkUrlText(const TLinkUrlData *url, QByteArray &text)
{
    text = url ? url->Name + "\r\n" + url->Path : QByteArray();
}

bool TLinkInfo::ExistLinkGroupName(const QByteArray &name, quint8 linkType) const
{
    return std::any_of(FLinkGroups.begin(), FLinkGroups.end(),
                       [&](const auto &g) { return g->GroupName == name && g->LinkType == linkType; });
}

// AddLinkUrl compares ids, not names, so a caller that wants unique names has to ask here first.
bool TLinkInfo::ExistLinkUrlName(const QByteArray &name, const QByteArray &groupId, quint8 linkType) const
{
    return std::any_of(FLinkUrls.begin(), FLinkUrls.end(), [&](const auto &u) {
        return u->Name == name && u->GroupID == groupId && u->LinkType == linkType;
    });
}

int TLinkInfo::GetLinkGroupCount(quint8 linkType) const
{
    return int(
        std::count_if(FLinkGroups.begin(), FLinkGroups.end(), [&](const auto &g) { return g->LinkType == linkType; }));
}

// Returns how many groups of all link types remain, not how many were removed: deleting one of
// five gives 4, and no match gives 5.
int TLinkInfo::DeleteLinkGroup(const QByteArray &groupId, quint8 linkType)
{
    std::erase_if(FLinkGroups, [&](const auto &g) { return g->GroupID == groupId && g->LinkType == linkType; });
    return int(FLinkGroups.size());
}

int TLinkInfo::DeleteLinkUrlsOfGroup(const QByteArray &groupId, quint8 linkType)
{
    std::erase_if(FLinkUrls, [&](const auto &u) { return u->GroupID == groupId && u->LinkType == linkType; });
    return int(FLinkUrls.size());
}

// The group id comes first here but second in GetLinkUrl; both have the same type, so a swap still
// compiles.
int TLinkInfo::DeleteLinkUrl(const QByteArray &groupId, const QByteArray &urlId, quint8 linkType)
{
    std::erase_if(FLinkUrls,
                  [&](const auto &u) { return u->GroupID == groupId && u->UrlID == urlId && u->LinkType == linkType; });
    return int(FLinkUrls.size());
}
