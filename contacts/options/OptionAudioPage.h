#pragma once
// Page 7 (no button of its own): the speaker and microphone used for voice, their volumes,
// and a test of each. The device lists are read again whenever the page is entered.

#include "contacts/options/OptionAudioTests.h"
#include "contacts/options/OptionPage.h"

#include <functional>
#include <memory>

class QProgressBar;

class TOptionAudioPage final : public TOptionPage
{
    Q_OBJECT
public:
    // showError shows an error box titled "Error"; levelTarget (the window) receives the level
    // messages of the microphone test.
    TOptionAudioPage(const TOptionEnvironment &environment, std::function<void(const QString &)> showError,
                     QObject *levelTarget, QWidget *parent);
    ~TOptionAudioPage() override;

    void Load(const TOptionSettings &settings) override;
    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;
    void StopActivity() override;

    // The page is shown: the device lists again, the stored devices chosen.
    void Enter();
    // Message 2026 of the microphone test.
    void ShowLevel(qint64 level, qint64 fullScale);

    QComboBox *Cb_AudioOutDevice, *Cb_AudioInDevice;
    QSlider *Tbar_AudioOutDevice, *Tbar_AudioInDevice;
    QPushButton *Btn_AudioOutDevicePlayTest, *Btn_AudioInDevicePlayTest;
    QProgressBar *PB_AudioInLevel;

    TOptionAudioTests *Tests() const { return FTests.get(); }

    void Btn_AudioOutDevicePlayTestClick();
    void Btn_AudioInDevicePlayTestClick();

private:
    void DeviceChanged(bool output);
    void BarChanged(bool output);
    void ShowTestState();
    QString TestSoundFile() const;

    TOptionEnvironment FEnvironment;
    std::function<void(const QString &)> FShowError;
    std::unique_ptr<TOptionAudioTests> FTests;
    TOptionSettings FStored;
    bool FLoggedIn = false;
};
