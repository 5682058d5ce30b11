// The explorer's icons: the desktop's icon theme and Qt's file icon provider stand where the
// original took icons out of the shell. File-type icons are found by the extension alone, so no
// file is opened or even looked at.

#include "remote/Modules/RmtPFileExplorer.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStyle>
#include <stdexcept>

namespace {

QIcon ThemeIcon(const QString &name, const QIcon &fallback)
{
    const QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? fallback : icon;
}

QIcon BaseIcon(int index)
{
    static const QFileIconProvider provider;
    QIcon icon;
    switch (index) {
    case TRmtPFileExplorer::IconFile:
        icon = provider.icon(QFileIconProvider::File);
        break;
    case TRmtPFileExplorer::IconFolder:
        icon = provider.icon(QFileIconProvider::Folder);
        break;
    default:
        icon = ThemeIcon(QStringLiteral("go-up"), QApplication::style()->standardIcon(QStyle::SP_FileDialogToParent));
        break;
    }
    if (icon.isNull())
        throw std::runtime_error("Unable to retrieve icon from list.");
    return icon;
}

QIcon DriveIcon(int type)
{
    const QFileIconProvider provider;
    const QIcon drive = provider.icon(QFileIconProvider::Drive);
    switch (type) {
    case 2:
        return ThemeIcon(QStringLiteral("drive-removable-media"), drive);
    case 4:
        return provider.icon(QFileIconProvider::Network);
    case 5:
        return ThemeIcon(QStringLiteral("media-optical"), drive);
    case 6:
        return ThemeIcon(QStringLiteral("media-flash"), drive);
    default:
        return ThemeIcon(QStringLiteral("drive-harddisk"), drive);
    }
}

} // namespace

void TRmtPFileExplorer::AddIcon(const QString &key, const QIcon &icon)
{
    // The three fixed keys come first, at the indexes the items rely on.
    FIcons << (icon.isNull() && FIcons.size() < 3 ? BaseIcon(int(FIcons.size())) : icon);
    FIconKeys << key;
}

int TRmtPFileExplorer::DriveIconIndex(int driveType)
{
    const QString key = QStringLiteral("*") + QString::number(driveType);
    const int known = int(FIconKeys.indexOf(key));
    if (known >= 0)
        return known;
    const QIcon icon = DriveIcon(driveType);
    if (icon.isNull())
        return -1;
    AddIcon(key, icon);
    return int(FIconKeys.size()) - 1;
}

int TRmtPFileExplorer::FileIconIndex(const QString &upperExtension)
{
    if (upperExtension.isEmpty())
        return IconFile;
    const int known = int(FIconKeys.indexOf(upperExtension));
    if (known >= 0)
        return known;
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(QStringLiteral("x") + upperExtension.toLower(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = ThemeIcon(type.genericIconName(), Icon(IconFile));
    AddIcon(upperExtension, icon);
    return int(FIconKeys.size()) - 1;
}
