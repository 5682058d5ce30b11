#pragma once
// What a composer takes over from a note it answers, forwards or opens again: the attachment
// entries and the quote block of a reply.

#include <QByteArray>
#include <QList>
#include <QString>

struct TMsgHeader;

// One attachment of a composer.
struct TSendAttach
{
    QString LocalPath;        // the file here; a forwarded entry keeps the source note's name
    bool Voice = false;       // a voice clip, else a file
    bool PassThrough = false; // already stored on the file server: sent on as it is ("P")
    QString ServerName;       // its name on the file server
    int Id = 0;               // from the composer's counter, 10001 on
    bool Stored = false;      // uploaded in this send
};

// The texts a reply quotes, as the received-note window shows them.
struct TQuoteTexts
{
    QString Title, From, To, Ref, SentDate, RecvDate;
};

namespace noteoriginal {

// The entries of the source note's Attach, AttachServer and AttachInfoEx lists; none unless the
// first two count alike. Forwarded entries pass through under their server name; reopened ones
// are uploaded again as ownId_uniqueCode(n).enc1. Ids count on from counter.
QList<TSendAttach> Attachments(const TMsgHeader &header, bool forward, const QByteArray &ownId,
                               const QByteArray &uniqueCode, int &counter);

// The quote block put above the source text of a reply.
QString QuoteBlock(const TQuoteTexts &texts);

} // namespace noteoriginal
