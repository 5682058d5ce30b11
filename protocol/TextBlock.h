#pragma once
// The plain texts of many frames written one after another into one block, so that a burst of
// small frames costs no allocation per frame. What reads a text shares the block (a QByteArray
// share of it) and views its own bytes by offset; bytes once handed out are never written again,
// so those shares only ever read what was there when they took it. Once nothing shares the block
// any more, its room is used again from the start.

#include <QByteArray>

#include <algorithm>
#include <atomic>

class TTextBlock
{
public:
    // The size of a fresh block, unless one text needs more.
    static constexpr qsizetype BlockBytes = 64 * 1024;

    // Room for up to n bytes past what is in use, in a fresh block when this one lacks it; the
    // bytes written there become part of the block with Commit.
    char *Room(qsizetype n)
    {
        if (block_.isDetached()) {
            // No reader holds any of it; what the last one read before letting go is ordered
            // before what is written now.
            std::atomic_thread_fence(std::memory_order_acquire);
            used_ = 0;
        }
        // A block made large for one big text is not kept once that text is done with.
        const bool oversized = used_ == 0 && block_.size() > BlockBytes && n <= BlockBytes;
        if (block_.size() - used_ < n || oversized) {
            block_ = QByteArray(std::max(BlockBytes, n), Qt::Uninitialized);
            used_ = 0;
        }
        // Written past every byte handed out: the readers that share the block do not see it.
        return const_cast<char *>(block_.constData()) + used_;
    }
    // Takes the n bytes just written at Room into use; gives their offset in Block.
    qsizetype Commit(qsizetype n)
    {
        const qsizetype at = used_;
        used_ += n;
        return at;
    }
    const QByteArray &Block() const { return block_; }

private:
    QByteArray block_;
    qsizetype used_ = 0;
};
