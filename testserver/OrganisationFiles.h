#pragma once
// The organisation chart files the test web server offers below "/orlin/xml/": a unit zip and a
// member zip per organisation, built from the user directory (its users and generated members,
// one unit per department code under one unit of the organisation itself), and a small
// school-group directory of the users.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testserver {

class UserDirectory;
class WebServer;

namespace OrganisationFiles {

// "/orlin/xml/TeamClass_<code>_<key>.zip" and the member twin.
QString ClassPath(const UserDirectory &directory);
QString MemberPath(const UserDirectory &directory);
QByteArray ClassXml(const UserDirectory &directory);
QByteArray MemberXml(const UserDirectory &directory);
// The school-group directory below "/orlin/xml/SchoolGroup.zip" (entry "SchoolGroup.xml"): one
// top unit, a unit per department of the directory's users (not the generated members) and the
// users as its members, the department's name as their school.
QString SchoolGroupPath();
QByteArray SchoolGroupXml(const UserDirectory &directory);
// A zip holding the entries in order (stored names as given, deflated); empty on failure.
QByteArray MakeZip(const QList<QPair<QByteArray, QByteArray>> &entries);
// Serves the three zips on web.
void Publish(WebServer &web, const UserDirectory &directory);

} // namespace OrganisationFiles
} // namespace testserver
