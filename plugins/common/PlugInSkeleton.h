#pragma once
// What every plug-in library of the suite shares: its identity, the globals that StartPlugIn
// keeps, the list of session forms with the close protocol, and the program folder beside the
// library. Each library links its own copy, so these globals are per library.
//
// A plug-in runs inside the messenger and is unloaded right after it reports 0x8000: it starts no
// thread, keeps no object past that report, and does not use the program's log writer.

#include "core/PlugInInterface.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

namespace plugin {

// The record a library answers GetPlugInDllInfo with.
struct TPlugInIdentity
{
    qint32 PlugInId = 0;
    qint32 MaxBuddies = 0;
    quint8 PickerFlag = 0;
    QString PlugInName;
    QString FolderName; // the program folder beside the library
};

// The site's identification text (empty when the settings cannot be read).
QByteArray IdentificationText();
// A value of the site settings beside the messenger (fallback when missing or unreadable).
QString SiteValue(const QString &name, const QString &fallback = QString());

// Writes the identification text as a length byte and its characters, 1, the id, MaxBuddies and
// PickerFlag; every other byte of the record is left as the host gave it.
void FillDllInfo(TPlugInDllInfo *info, const QByteArray &identText, const TPlugInIdentity &identity);

class TSessionForm;

// The per-library globals.
struct TPlugInGlobals
{
    TPlugInHostCallback Callback = nullptr;
    QByteArray UserID; // at most 255 bytes, as the host's record keeps them
    QByteArray UserName;
    // Null until StartPlugIn; freed by the form that removes the last entry.
    std::unique_ptr<QList<TSessionForm *>> Forms;
    // Programs still being ended: the closed report waits for them.
    int PendingEnds = 0;
    bool ClosedOwed = false;
    QByteArray ClosedText;
};
TPlugInGlobals &Globals();

// The module this library names itself by.
std::uintptr_t OwnModule();
// "<folder of this library>/<folderName>/".
QString ProgramFolder(const QString &folderName);

// Calls the host as this library; 0 when no callback is stored.
std::int32_t CallHost(const QByteArray &text, std::uint32_t code, std::intptr_t param = 0, std::intptr_t str = 0);

// StartPlugIn's first steps: the form list, the callback, the user's id and name.
void BeginStart(TPlugInHostCallback callback, const char *userId, const char *userName);
// The form that counts as running: the only one of a list that holds exactly one.
TSessionForm *RunningForm();
// Forms whose session text is text, last first (a nil text counts as empty).
QList<TSessionForm *> FormsOfSession(const char *text);
QList<TSessionForm *> AllForms();

// Messages 0, 2 and 7, the same in every plug-in; false for any other type.
bool HandleCommonMessage(std::uint32_t type, std::intptr_t param);
// Whether code is one of the nine presence codes (compared in upper case).
bool IsPresenceCode(const QByteArray &code);
bool IsOnlineCode(const QByteArray &code);

// A program is being ended in the background: the closed report waits until EndFinished.
void EndStarted();
void EndFinished();

// A top-most information box that does not hold up the messenger: it is shown and the call returns.
void ShowInfo(const QString &title, const QString &text);

// Shows the form, restores it when minimised and raises it above other windows once.
void BringToFront(QWidget *form);

// A plug-in window of one session. Closing it frees it; Escape closes it. The derived form's
// destructor reports the session end (0x8002) and starts ending its program; this base then takes
// the form off the list and, with the list empty, reports that the plug-in closed (0x8000).
class TSessionForm : public QWidget
{
    Q_OBJECT
public:
    TSessionForm(const QByteArray &sessionText, quint32 mode);
    ~TSessionForm() override;

    QByteArray SessionText() const { return FSessionText; }
    quint32 Mode() const { return FMode; }
    // The value StartPlugIn hands back for this form.
    std::intptr_t Handle() const { return reinterpret_cast<std::intptr_t>(this); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QByteArray FSessionText;
    quint32 FMode;
};

} // namespace plugin
