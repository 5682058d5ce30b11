#pragma once
// IL_FileExtIcon: the icons of file types, one per extension, looked up by the lower-case
// extension in the MIME database and the icon theme from the name alone (no file is read).
// Entry 0 is the folder icon, looked up at the first use: the theme lookup is slow and not
// needed before a file is listed.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class TFileIconList
{
public:
    TFileIconList() { InitFileIconList(); }

    void InitFileIconList();
    // The icon's index: 0 for a folder; -1 when no icon could be had.
    int GetFileIconIndex(bool isFolder, const QString &fileName);
    int Count() const
    {
        EnsureFolderIcon();
        return int(FIcons.size());
    }
    QIcon Icon(int index) const
    {
        EnsureFolderIcon();
        return FIcons.value(index);
    }

private:
    void EnsureFolderIcon() const;

    mutable QList<QIcon> FIcons;
    QHash<QString, int> FFileIconCache; // ".ext" -> index
};
