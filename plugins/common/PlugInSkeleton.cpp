/*
 * Holds the state and form bookkeeping shared by the plug-ins and carries their calls to the host.
 * BeginStart records the callback and user that CallHost and the forms later read from Globals.
 * Every TSessionForm joins the Forms list when built and leaves it when destroyed. The last one
 * frees the list and reports PCB_CLOSED, either at once or, while programs are still being ended,
 * through the EndFinished that brings PendingEnds to zero.
 */
#include "plugins/common/PlugInSkeleton.h"

#include "core/SiteSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace plugin {

namespace {

const SiteSettings *Site()
{
    // The settings file beside the messenger, or the one the environment names (tests, local runs).
    static const SiteSettings *site = []() -> const SiteSettings * {
        const QString path = qEnvironmentVariableIsSet("ORLIN_SITE_SETTINGS")
                                 ? qEnvironmentVariable("ORLIN_SITE_SETTINGS")
                                 : SiteSettings::defaultPath();
        // The result is kept for good, including a null after a failed load, so there is no second
        // try. IdentificationText is then empty and SiteValue returns its fallback.
        try {
            return &SiteSettings::loadProcessSettings(path);
        } catch (const std::exception &) {
            return nullptr;
        }
    }();
    return site;
}

// Null becomes empty, and anything past 255 bytes is cut off.
QByteArray ShortString(const char *text)
{
    return QByteArray(text ? text : "").left(255);
}

} // namespace

QByteArray IdentificationText()
{
    const SiteSettings *site = Site();
    return site ? site->identificationText() : QByteArray();
}

QString SiteValue(const QString &name, const QString &fallback)
{
    const SiteSettings *site = Site();
    return site ? site->value(name, fallback) : fallback;
}

void FillDllInfo(TPlugInDllInfo *info, const QByteArray &identText, const TPlugInIdentity &identity)
{
    // The length must fit the single byte in IdentText[0]. A text of 5 bytes is stored as 5
    // followed by those bytes, one of 300 as 255 and its first 255 bytes. No terminating zero is
    // written.
    const QByteArray text = identText.left(255);
    info->IdentText[0] = std::uint8_t(text.size());
    std::memcpy(info->IdentText + 1, text.constData(), size_t(text.size()));
    info->InfoVersion = 1;
    info->PlugInId = identity.PlugInId;
    info->MaxBuddies = identity.MaxBuddies;
    info->PickerFlag = identity.PickerFlag;
}

TPlugInGlobals &Globals()
{
    static TPlugInGlobals globals;
    return globals;
}

// Looks up the address of a function in this very library to get the library's load base, which
// CallHost passes to the host. Returns 0 if the lookup fails.
std::uintptr_t OwnModule()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&OwnModule), &info))
        return 0;
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

// Resolved from the library's own location, not the messenger's: a library in /opt/app/plugins
// with folder name Quarn gives /opt/app/plugins/Quarn/.
QString ProgramFolder(const QString &folderName)
{
    Dl_info info{};
    QString library;
    if (dladdr(reinterpret_cast<const void *>(&OwnModule), &info) && info.dli_fname)
        library = QFile::decodeName(info.dli_fname);
    return QFileInfo(library).absoluteDir().filePath(folderName) + QLatin1Char('/');
}

// Before BeginStart has stored a callback this does nothing and returns 0. The text pointer
// belongs to the caller's byte array.
std::int32_t CallHost(const QByteArray &text, std::uint32_t code, std::intptr_t param, std::intptr_t str)
{
    TPlugInHostCallback callback = Globals().Callback;
    return callback ? callback(OwnModule(), text.constData(), code, param, str) : 0;
}

void BeginStart(TPlugInHostCallback callback, const char *userId, const char *userName)
{
    TPlugInGlobals &g = Globals();
    if (!g.Forms)
        g.Forms = std::make_unique<QList<TSessionForm *>>();
    // A new start cancels a report still owed by the previous session; otherwise the host could be
    // told that a library in use again has closed.
    g.ClosedOwed = false;
    g.Callback = callback;
    g.UserID = ShortString(userId);
    g.UserName = ShortString(userName);
}

// Gives null both for no form and for two or more.
TSessionForm *RunningForm()
{
    const TPlugInGlobals &g = Globals();
    return g.Forms && g.Forms->size() == 1 ? g.Forms->first() : nullptr;
}

// Returns a copy, newest form first, so callers can delete forms while walking it.
QList<TSessionForm *> AllForms()
{
    QList<TSessionForm *> forms;
    if (const auto &list = Globals().Forms)
        std::copy(list->rbegin(), list->rend(), std::back_inserter(forms));
    return forms;
}

// Matches the session text byte for byte; a null text selects forms whose session text is empty.
QList<TSessionForm *> FormsOfSession(const char *text)
{
    const QByteArray session(text ? text : "");
    QList<TSessionForm *> forms = AllForms();
    forms.removeIf([&](TSessionForm *form) { return form->SessionText() != session; });
    return forms;
}

// Case is ignored, so "onl" counts as "ONL".
bool IsPresenceCode(const QByteArray &code)
{
    static const QByteArrayList codes = {"OFF", "ONL", "BSY", "AWY", "AAW", "MOM", "EAT", "MET", "PHO"};
    return codes.contains(code.toUpper());
}

// Busy or away codes such as BSY and AWY count as online; OFF and unknown codes don't.
bool IsOnlineCode(const QByteArray &code)
{
    return code.toUpper() != "OFF" && IsPresenceCode(code);
}

// True means the message was dealt with and the caller should stop; false leaves it to the
// plug-in.
bool HandleCommonMessage(std::uint32_t type, std::intptr_t param)
{
    TPlugInGlobals &g = Globals();
    switch (type) {
    case PlugIn::PIM_CLOSE:
        if (!g.Forms) {
            CallHost(QByteArray(), PlugIn::PCB_CLOSED);
            return true;
        }
        // Each destroyed form takes itself off the list; the last one frees it.
        for (TSessionForm *form : AllForms())
            delete form;
        return true;
    case PlugIn::PIM_CANCEL:
        // With forms still open nothing is reported here, because the last one reports when it is
        // destroyed.
        if (!g.Forms)
            CallHost(QByteArray(), PlugIn::PCB_CLOSED);
        return true;
    case 7: {
        // Here param points to a text. Any known presence code, OFF included, leaves the forms
        // alone; an unknown or empty one, or a null pointer, deletes them all.
        const QByteArray code(param ? reinterpret_cast<const char *>(param) : "");
        if (!IsPresenceCode(code))
            for (TSessionForm *form : AllForms())
                delete form;
        return true;
    }
    default:
        return false;
    }
}

// Each call needs a matching EndFinished, or the count never returns to zero and an owed
// PCB_CLOSED is never sent.
void EndStarted()
{
    ++Globals().PendingEnds;
}

void EndFinished()
{
    TPlugInGlobals &g = Globals();
    if (g.PendingEnds > 0)
        --g.PendingEnds;
    // Say two programs are ending when the last form goes: the first EndFinished takes the count
    // from 2 to 1 and stays silent, the second reaches 0 and reports. If Forms exists again, a new
    // session has begun and nothing is sent.
    if (g.PendingEnds == 0 && g.ClosedOwed && !g.Forms) {
        // Cleared before the call so the report goes out only once.
        g.ClosedOwed = false;
        CallHost(g.ClosedText, PlugIn::PCB_CLOSED);
    }
}

// Returns without waiting for an answer; the box has no parent and deletes itself when closed.
void ShowInfo(const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    // Texts handed to an object that may outlive the library are copied, never literals of it.
    box->setObjectName(QString::fromLatin1("PlugInMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->show();
}

// Raises the form by making it topmost for a moment, and leaves a form that was already topmost as
// it was. Changing a window flag hides the widget, so show must follow each change.
void BringToFront(QWidget *form)
{
    const bool wasOnTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    if (!wasOnTop)
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->show();
    form->raise();
    if (!wasOnTop) {
        form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        form->show();
    }
}

TSessionForm::TSessionForm(const QByteArray &sessionText, quint32 mode)
    : QWidget(nullptr)
    , FSessionText(sessionText)
    , FMode(mode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    TPlugInGlobals &g = Globals();
    if (!g.Forms)
        g.Forms = std::make_unique<QList<TSessionForm *>>();
    // Raw pointers are listed; the destructor takes them off, so the list never owns a form.
    g.Forms->append(this);
}

// Runs after the derived destructor, which may just have begun ending its program.
TSessionForm::~TSessionForm()
{
    TPlugInGlobals &g = Globals();
    if (!g.Forms)
        return;
    g.Forms->removeOne(this);
    if (!g.Forms->isEmpty())
        return;
    g.Forms.reset();
    // Reported once the programs this library is ending are gone: the host unloads it then.
    if (g.PendingEnds > 0) {
        g.ClosedOwed = true;
        // Copied because the form's own text is destroyed with it, before EndFinished needs it.
        g.ClosedText = FSessionText;
        return;
    }
    CallHost(FSessionText, PlugIn::PCB_CLOSED);
}

// Escape closes the form and, through WA_DeleteOnClose, ends the session.
void TSessionForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace plugin
