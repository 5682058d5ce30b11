#pragma once
// One shared copy per distinct text, for lists that read the same few values over and over (a
// sender's id and name, a note's options, a recipient list): each repeat costs a look-up instead
// of an allocation, and the records that keep the value share its bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

class TextPool
{
public:
    // Past capacity distinct texts the pool starts afresh, so a column of mostly unique values
    // costs no more than copying them.
    explicit TextPool(qsizetype capacity = 4096)
        : FCapacity(capacity)
    {}

    // Bytes equal to value, shared with every earlier result for the same bytes.
    QByteArray Intern(QByteArrayView value)
    {
        if (value.isEmpty())
            return value.toByteArray();
        // A probe over the caller's bytes: a found text costs no copy.
        const QByteArray probe = QByteArray::fromRawData(value.data(), value.size());
        const auto found = FTexts.constFind(probe);
        if (found != FTexts.constEnd())
            return *found;
        if (FTexts.size() >= FCapacity)
            FTexts.clear();
        return *FTexts.insert(value.toByteArray());
    }

private:
    qsizetype FCapacity;
    QSet<QByteArray> FTexts;
};
