#pragma once
// The buddy menu's member-list items: saving the user's buddy groups and buddies to a ".nbl"
// file, and importing such a file by asking the session server for the groups and buddies the
// user lacks (the lists change when the answers arrive).

#include <QObject>
#include <QString>
#include <functional>

class TFrm_Main_Orlin;

class TMemberListCommands : public QObject
{
    Q_OBJECT
public:
    explicit TMemberListCommands(TFrm_Main_Orlin &window);

    static const QString Filter;
    // "<name>(<login id>)님의 멤버 목록.nbl" of the signed-in user.
    static QString DefaultFileName();

    void MI_Buddy_ListSaveClick();
    void MI_Buddy_ListLoadClick();
    // False when the file could not be written.
    bool SaveMemberList(const QString &fileName);
    void LoadMemberList(const QString &fileName);

    // The file dialogs (save: true); the chosen file or empty. Tests answer for the person.
    std::function<QString(bool save, const QString &defaultName)> ChooseFile;

private:
    TFrm_Main_Orlin &FWindow;
};
