/*
 * Finds names by scanning while the list is short and through a hash of folded names from the 16th
 * entry on. Both ways must fold alike and return the first of equal names.
 */
#include "remote/Lib/RmtNameList.h"

#include "remote/Lib/RmtTextForms.h"

namespace {

char16_t folded(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (folded(a[i].unicode()) != folded(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

qsizetype TRmtNameList::IndexOf(const QString &name) const
{
    if (!FIndex.isEmpty())
        return FIndex.value(RmtText::FoldName(name), -1);
    for (qsizetype i = 0; i < Count(); ++i) {
        if (sameName(FNames[std::size_t(i)], name))
            return i;
    }
    return -1;
}

qsizetype TRmtNameList::Append(const QString &name)
{
    FNames.push_back(name);
    const qsizetype index = Count() - 1;
    if (!FIndex.isEmpty()) {
        // Stores the old position again if the name is known, so a repeated name still leads to
        // its first entry.
        FIndex.insert(RmtText::FoldName(name), FIndex.value(RmtText::FoldName(name), index));
    } else if (Count() >= IndexedFrom) {
        // Runs once, when the list reaches IndexedFrom, and takes in all earlier names.
        for (qsizetype i = 0; i < Count(); ++i) {
            const QString key = RmtText::FoldName(FNames[std::size_t(i)]);
            if (!FIndex.contains(key))
                FIndex.insert(key, i);
        }
    }
    return index;
}

void TRmtNameList::Clear()
{
    FNames.clear();
    FIndex.clear();
}
