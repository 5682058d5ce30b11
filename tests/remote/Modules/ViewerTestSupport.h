/*
 * Supplies a TControlMainForm with fakes and temporary folders, so that a test can drive it
 * without a user. Environment() gathers the paths, keys and callbacks, and MakeForm() passes a
 * fresh set to a new form. The callbacks work on the harness itself: they append to its lists and
 * read its answer, onDialog and viewerWindows at each call, so a test may change these while the
 * form exists. The harness must therefore outlive its forms.
 */
#pragma once
// The viewer's main window in a temporary home folder, with its message boxes and dialogs
// recorded instead of shown and its passwords in a store in memory.

#include "fakes/FakeSecretStore.h"
#include "platform/Programs.h"
#include "remote/Modules/ControlMainForm.h"

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

inline const QByteArray ViewerSettingsKey("Mav Pelkuzo 4.6");

struct ViewerWindowHarness
{
    ViewerWindowHarness() { platform::setProgramsFolder(programs.path()); }

    TControlMainFormEnvironment Environment()
    {
        TControlMainFormEnvironment environment;
        // The closing slash matters, because the file and folder names below are appended
        // directly.
        environment.HomeFolder = home.path() + QStringLiteral("/");
        environment.SettingsFile = environment.HomeFolder + QStringLiteral("OrlinViewer.inf");
        environment.InboxFolder = environment.HomeFolder + QStringLiteral("INBOX/");
        environment.ProgramFile = home.path() + QStringLiteral("/bin/OrlinViewer");
        environment.SettingsKey = ViewerSettingsKey;
        environment.Cipher = GateCipherSettings{QByteArray("6183"), TRmtControlAddends{37, 29, 23, 15, 12}};
        environment.HomePage = QStringLiteral("http://127.0.0.1:6935/");
        environment.Secrets = &secrets;
        environment.MessageBox = [this](QWidget *, const QString &text, QMessageBox::Icon,
                                        QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        };
        // Without an onDialog handler the dialog counts as cancelled.
        environment.RunDialog = [this](QDialog *dialog) {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            return onDialog ? onDialog(dialog) : false;
        };
        environment.ViewerWindowCount = [this] { return viewerWindows; };
        return environment;
    }

    std::unique_ptr<TControlMainForm> MakeForm() { return std::make_unique<TControlMainForm>(Environment()); }

    QTemporaryDir programs, home;
    FakeSecretStore secrets;
    QStringList messages, dialogs;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<bool(QDialog *)> onDialog;
    int viewerWindows = 1;
};
