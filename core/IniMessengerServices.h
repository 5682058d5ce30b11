#pragma once
// What the service INI reader asks of the window that owns it.

#include <QString>
#include <QStringList>

class IniMessengerServices
{
public:
    virtual ~IniMessengerServices() = default;

    // The organisation list of the [Organization] section, as its lines stand.
    virtual void LoadOrganizationList(const QStringList &section) = 0;
    // Shows the text, then ends the program (the service is closed or the file unreadable).
    virtual void PostShowMessageAndTerminate(const QString &caption, const QString &text) = 0;
};
