#pragma once
// One start of a service as its steps go along (PlugInRun.cpp, PlugInInstall.cpp).

#include "contacts/PlugInInfo.h"
#include "core/IniFile.h"

struct TPlugInInfo::RunContext
{
    int ServiceNo = 0;
    int Mode = 0;
    TArrBuddyInfo Buddies;
    QByteArray PeerAddresses, PeerStatusMessage, PeerStatus, PeerName, PeerId, RequestCode;
    QString ServiceName;
    QString Title;
    QByteArray SessionCode;
    QByteArray FullCode; // the whole unique code of an own remote-control start
    IniFile Catalogue;
    QString Section;
    QString Installed;
    bool SetupPending = false;

    QString Value(const char *key) const
    {
        return Catalogue.ReadString(Section, QString::fromLatin1(key), QString());
    }
};
