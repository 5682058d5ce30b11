#pragma once
// One page of the options window. A page shows the part of the settings it owns, puts its
// controls back into the settings on Apply and knows the reset values of its controls. Pages
// build their controls in code with the names the rest of the program and the tests look for.

#include "contacts/ContactsContext.h"
#include "contacts/options/OptionSettings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace platform {
class AudioStreams;
class SoundPlayer;
} // namespace platform

// What the pages reach outside themselves.
struct TOptionEnvironment
{
    TContactsContext Context;
    platform::AudioStreams *Audio = nullptr;
    platform::SoundPlayer *Player = nullptr;
    // The folder that holds the speaker test's sound file.
    QString ProgramFolder;
    // An error box titled "Error"; null: the program's own, without waiting for it.
    std::function<void(const QString &text)> ShowError;
};

class TOptionPage : public QWidget
{
    Q_OBJECT
public:
    TOptionPage(const char *sheetName, QWidget *parent);

    // The controls from the settings when the window opens.
    virtual void Load(const TOptionSettings &settings) { Q_UNUSED(settings); }
    // The login-dependent controls again, from the settings of the user record now.
    virtual void ChangeLoginState(const TOptionSettings &settings, bool loggedIn)
    {
        Q_UNUSED(settings);
        Q_UNUSED(loggedIn);
    }
    // The controls into the settings (Apply). Controls of the user's own settings store
    // nothing while logged out.
    virtual void Store(TOptionSettings &settings, bool loggedIn) const
    {
        Q_UNUSED(settings);
        Q_UNUSED(loggedIn);
    }
    virtual void Reset() {}
    // The page is left or the window closes: anything it runs stops.
    virtual void StopActivity() {}

protected:
    QCheckBox *AddCheck(QVBoxLayout *layout, const char *name, const QString &caption);
    QComboBox *AddCombo(QVBoxLayout *layout, const char *name, const QStringList &items);
    QPushButton *AddButton(QVBoxLayout *layout, const char *name, const QString &caption);
    QLabel *AddLabel(QVBoxLayout *layout, const char *name, const QString &text);
    // A horizontal bar 0..maximum without ticks.
    QSlider *MakeBar(const char *name, int maximum);
    // An edit that keeps to lo..hi while typing: any other number shows fallback; an empty edit
    // is left alone.
    QLineEdit *MakeNumberEdit(const char *name, int lo, int hi, int fallback);

    QVBoxLayout *Column = nullptr;
};
