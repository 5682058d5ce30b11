/*
 * Hands out indexes into a growing icon list, one entry per file extension. EnsureFolderIcon fills
 * entry 0 before anything else is added, and GetFileIconIndex appends a new icon once and
 * remembers its index. Indexes stay valid until InitFileIconList empties both the list and the
 * cache.
 */
#include "client/FileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

void TFileIconList::InitFileIconList()
{
    FIcons.clear();
    FFileIconCache.clear();
}

void TFileIconList::EnsureFolderIcon() const
{
    if (FIcons.isEmpty())
        FIcons << QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}

int TFileIconList::GetFileIconIndex(bool isFolder, const QString &fileName)
{
    EnsureFolderIcon();
    if (isFolder)
        return 0;
    const QString suffix = QFileInfo(fileName).suffix();
    // "Report.PDF" becomes ".pdf" and "a.tar.gz" becomes ".gz"; names without a suffix share one
    // entry.
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
    const auto cached = FFileIconCache.constFind(extension);
    if (cached != FFileIconCache.cend() && *cached < FIcons.size())
        return *cached;
    // By name only: the database matches the pattern "*" + extension.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QLatin1Char('*') + extension, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // The failure is not cached, so the next call for this extension tries again.
    if (icon.isNull())
        return -1;
    FIcons << icon;
    const int index = int(FIcons.size()) - 1;
    FFileIconCache.insert(extension, index);
    return index;
}
