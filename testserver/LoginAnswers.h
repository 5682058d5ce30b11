#pragma once
// The session server's answer lines of the login road, built from the user directory. Every
// text segment is UTF-8 and escaped; list segments join one value per record with 0x14.

#include "testserver/UserDirectory.h"

#include <QByteArray>
#include <QByteArrayList>

namespace testserver::LoginAnswers {

// Records per list page; a full page makes the client ask for the next one.
inline constexpr int PageSize = 100;

QByteArray Line(const QByteArrayList &segments);
// A failure answer: word, code, and empty segments up to count.
QByteArray FailLine(const QByteArray &word, int code, int segmentCount);

// Segment 4 is the password form the server holds (also for a certificate login), which the
// client sends on to the message servers; loginKind is echoed as the client sent it (decoded).
QByteArray LGN(const DirectoryUser &user, const QString &publicAddress, const QByteArray &loginKind);
// page is 100 for the first page, then 200, 300 ...; an empty page answers code 20.
QByteArray MGL(const DirectoryUser &user, int page);
QByteArray MGL(const QList<DirectoryGroup> &groups, int page);
QByteArray MBL(const UserDirectory &directory, const DirectoryUser &user, int page, const QByteArray &selector);
QByteArray TXI(const DirectoryOrganisation &organisation, const QByteArray &tag, const QString &orgCode);

} // namespace testserver::LoginAnswers
