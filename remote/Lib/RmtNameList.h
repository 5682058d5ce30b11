#pragma once
// Field names in insertion order, found with ASCII a to z folded to upper case ("userName",
// "USERNAME" and "UserName" are one name; "ü" and "Ü" are two). Each name keeps the letter case of
// its first store.

#include <QHash>
#include <QString>
#include <vector>

class TRmtNameList
{
public:
    qsizetype Count() const { return qsizetype(FNames.size()); }
    const QString &Name(qsizetype index) const { return FNames[std::size_t(index)]; }
    // The first entry of the name, or -1.
    qsizetype IndexOf(const QString &name) const;
    // Appends the name even when it is already there (a text read from a peer may repeat one).
    qsizetype Append(const QString &name);
    void Clear();
    void Reserve(qsizetype count) { FNames.reserve(std::size_t(count)); }

private:
    // Short lists are scanned; longer ones get an index of the folded names.
    static constexpr qsizetype IndexedFrom = 16;

    std::vector<QString> FNames;
    QHash<QString, qsizetype> FIndex;
};
