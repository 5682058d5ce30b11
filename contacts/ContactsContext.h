#pragma once
// What every contacts window is handed: the main window's services and the program's message
// box for refusals.

#include <QString>
#include <functional>

class ContactsServices;
class MainWindowServices;
class QWidget;

struct TContactsContext
{
    MainWindowServices *Main = nullptr;
    // The dialog openers of this subsystem (a buddy request opens the new-group dialog).
    ContactsServices *Contacts = nullptr;
    // A refusal or failure the person can act on: caption "Tavin군 메신저", information icon, on
    // top; the window concerned comes to the front first. Null: the program's message box.
    std::function<void(QWidget *front, const QString &text)> ShowMessage;

    void Message(QWidget *front, const QString &text) const;
};

// The program's caption of message boxes.
extern const QString ContactsCaption;
