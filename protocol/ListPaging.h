#pragma once
// Bookkeeping of one paged list request chain (a first page of 100, then C + 100 for each
// next page, as the server says): an answer is taken only while a request is outstanding, and a
// chain ends once it has run too many pages or brought too many records, so a server that pages
// without end can neither keep the client busy nor fill its memory.

#include <QtGlobal>

class ListPaging
{
public:
    static constexpr int MaxPages = 1000;
    static constexpr qint64 MaxRecords = 200000;

    // A request went out; the first page starts a new chain.
    void Asked(bool firstPage)
    {
        if (firstPage) {
            pages_ = 0;
            records_ = 0;
        }
        outstanding_ = true;
    }
    // An answer arrived: false when nobody asked for it (it is ignored).
    bool Answered()
    {
        if (!outstanding_)
            return false;
        outstanding_ = false;
        ++pages_;
        return true;
    }
    // Counts a page's records; false (and nothing counted) when the chain would hold more than
    // MaxRecords: the page is refused whole.
    bool Take(qint64 pageRecords)
    {
        if (records_ + pageRecords > MaxRecords)
            return false;
        records_ += pageRecords;
        return true;
    }
    // False once the chain has had MaxPages pages: no next page is asked for.
    bool MayAskNext() const { return pages_ < MaxPages; }
    void Reset() { *this = ListPaging(); }

private:
    bool outstanding_ = false;
    int pages_ = 0;
    qint64 records_ = 0;
};
