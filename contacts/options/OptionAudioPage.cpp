/*
 * Lets the user pick speaker and microphone, set their volumes and test each. Load empties the
 * controls, ChangeLoginState takes the login state and the stored devices, and Enter, which does
 * nothing while logged out, lists the devices present. From then on DeviceChanged and BarChanged
 * act on the devices themselves, and the buttons start or stop the tests. FTests holds both
 * devices and both tests; ShowTestState derives captions and enabled controls from it, so it is
 * called after a test starts or stops.
 */
#include "contacts/options/OptionAudioPage.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {
const QString SpeakerTest = QStringLiteral("스피커 테스트");
const QString MicrophoneTest = QStringLiteral("마이크 테스트");
const QString CancelTest = QStringLiteral("취소");
} // namespace

TOptionAudioPage::TOptionAudioPage(const TOptionEnvironment &environment,
                                   std::function<void(const QString &)> showError, QObject *levelTarget,
                                   QWidget *parent)
    : TOptionPage("TS_AudioChat", parent)
    , FEnvironment(environment)
    , FShowError(std::move(showError))
{
    auto *grid = new QGridLayout;
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Cb_AudioOutDevice = combo("Cb_AudioOutDevice");
    Tbar_AudioOutDevice = MakeBar("Tbar_AudioOutDevice", 10);
    Btn_AudioOutDevicePlayTest = button("Btn_AudioOutDevicePlayTest", SpeakerTest);
    Cb_AudioInDevice = combo("Cb_AudioInDevice");
    Tbar_AudioInDevice = MakeBar("Tbar_AudioInDevice", 10);
    Btn_AudioInDevicePlayTest = button("Btn_AudioInDevicePlayTest", MicrophoneTest);
    PB_AudioInLevel = new QProgressBar(this);
    PB_AudioInLevel->setObjectName(QStringLiteral("PB_AudioInLevel"));
    PB_AudioInLevel->setRange(0, 100);
    PB_AudioInLevel->setTextVisible(false);
    grid->addWidget(new QLabel(QStringLiteral("스피커"), this), 0, 0);
    grid->addWidget(Cb_AudioOutDevice, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("음량"), this), 1, 0);
    grid->addWidget(Tbar_AudioOutDevice, 1, 1);
    grid->addWidget(Btn_AudioOutDevicePlayTest, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("마이크"), this), 2, 0);
    grid->addWidget(Cb_AudioInDevice, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("음량"), this), 3, 0);
    grid->addWidget(Tbar_AudioInDevice, 3, 1);
    grid->addWidget(Btn_AudioInDevicePlayTest, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("입력 크기"), this), 4, 0);
    grid->addWidget(PB_AudioInLevel, 4, 1, 1, 2);
    Column->addLayout(grid);
    Column->addStretch(1);
    // Without audio FTests stays null, so code that uses it has to test it first.
    if (FEnvironment.Audio)
        FTests = std::make_unique<TOptionAudioTests>(*FEnvironment.Audio, levelTarget);

    // Connected after the controls are built. The flag tells the shared handlers which side
    // changed: true for the speaker, false for the microphone.
    connect(Cb_AudioOutDevice, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(true); });
    connect(Cb_AudioInDevice, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(false); });
    connect(Tbar_AudioOutDevice, &QSlider::valueChanged, this, [this] { BarChanged(true); });
    connect(Tbar_AudioInDevice, &QSlider::valueChanged, this, [this] { BarChanged(false); });
    connect(Btn_AudioOutDevicePlayTest, &QPushButton::clicked, this,
            &TOptionAudioPage::Btn_AudioOutDevicePlayTestClick);
    connect(Btn_AudioInDevicePlayTest, &QPushButton::clicked, this, &TOptionAudioPage::Btn_AudioInDevicePlayTestClick);
}

TOptionAudioPage::~TOptionAudioPage()
{
    // Runs while FTests and the child widgets still exist; StopActivity also updates the buttons.
    StopActivity();
}

QString TOptionAudioPage::TestSoundFile() const
{
    return QDir(FEnvironment.ProgramFolder).filePath(QStringLiteral("TestSound.wav"));
}

void TOptionAudioPage::Load(const TOptionSettings &settings)
{
    // Kept for Enter, which looks up the stored devices when it fills the lists.
    FStored = settings;
    // Unblocked, emptying the controls would run DeviceChanged and BarChanged as if the user had
    // changed something.
    const QSignalBlocker outBlock(Cb_AudioOutDevice), inBlock(Cb_AudioInDevice);
    const QSignalBlocker outBar(Tbar_AudioOutDevice), inBar(Tbar_AudioInDevice);
    Cb_AudioOutDevice->clear();
    Cb_AudioInDevice->clear();
    Tbar_AudioOutDevice->setValue(0);
    Tbar_AudioInDevice->setValue(0);
}

void TOptionAudioPage::ChangeLoginState(const TOptionSettings &settings, bool loggedIn)
{
    // Only the device choice is refreshed; the other stored options stay as Load took them.
    FStored.AudioOutDeviceIndex = settings.AudioOutDeviceIndex;
    FStored.AudioOutDeviceName = settings.AudioOutDeviceName;
    FStored.AudioInDeviceIndex = settings.AudioInDeviceIndex;
    FStored.AudioInDeviceName = settings.AudioInDeviceName;
    FLoggedIn = loggedIn;
    if (!loggedIn)
        StopActivity();
    // Needed besides StopActivity, which is not run on login and shows nothing when there is no
    // audio.
    ShowTestState();
}

void TOptionAudioPage::Enter()
{
    if (!FLoggedIn || !FTests)
        return;
    auto refill = [](QComboBox *combo, const TVDAudio &device, int storedIndex, const QString &storedName) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (int i = 0; i < device.GetDeviceCount(); ++i)
            combo->addItem(device.GetDeviceName(i));
        // Device numbers can shift when hardware is added or removed, so the stored number counts
        // only if that place still has the stored name. With number 2 stored and only two devices
        // left, the first is chosen; with no device, none.
        const bool same = storedIndex >= 0 && storedIndex < combo->count() &&
                          device.GetDeviceName(storedIndex) == storedName;
        combo->setCurrentIndex(combo->count() == 0 ? -1 : same ? storedIndex : 0);
    };
    refill(Cb_AudioOutDevice, FTests->AudioOut, FStored.AudioOutDeviceIndex, FStored.AudioOutDeviceName);
    refill(Cb_AudioInDevice, FTests->AudioIn, FStored.AudioInDeviceIndex, FStored.AudioInDeviceName);
    // The refill blocked the signals, so the volume bars are brought up to date by hand.
    DeviceChanged(true);
    DeviceChanged(false);
    PB_AudioInLevel->setValue(0);
}

void TOptionAudioPage::DeviceChanged(bool output)
{
    if (!FTests)
        return;
    // The test on this side stops first, because its device is about to be closed and given
    // another number.
    output ? FTests->StopPlay() : FTests->StopRecord();
    ShowTestState();
    QSlider *bar = output ? Tbar_AudioOutDevice : Tbar_AudioInDevice;
    // Unblocked, moving the bar here would run BarChanged and write the shown value to the device,
    // starting with the 0 below.
    const QSignalBlocker block(bar);
    bar->setValue(0);
    const int index = (output ? Cb_AudioOutDevice : Cb_AudioInDevice)->currentIndex();
    if (index < 0)
        return;
    TVDAudio &device = output ? static_cast<TVDAudio &>(FTests->AudioOut) : FTests->AudioIn;
    if (output && FTests->Recording()) {
        // The microphone test plays through this device: it keeps it until it stops.
        bar->setValue(device.GetVolume());
        return;
    }
    // Closed before the number changes, so that Open below takes the new device.
    device.Close();
    output ? void(FTests->AudioOut.DeviceID = index) : void(FTests->AudioIn.DeviceID = index);
    // Opened only to read its volume. If it does not open, the bar stays at 0.
    if (device.Open()) {
        bar->setValue(device.GetVolume());
        device.Close();
    }
}

void TOptionAudioPage::BarChanged(bool output)
{
    const int index = (output ? Cb_AudioOutDevice : Cb_AudioInDevice)->currentIndex();
    if (!FLoggedIn || !FTests || index < 0)
        return;
    TVDAudio &device = output ? static_cast<TVDAudio &>(FTests->AudioOut) : FTests->AudioIn;
    // During a test the device is open already and the volume changes while it runs. Otherwise the
    // picked device is opened and left open, so further moves of the bar do not open it again.
    if (!device.IsOpen()) {
        output ? void(FTests->AudioOut.DeviceID = index) : void(FTests->AudioIn.DeviceID = index);
        device.Open();
    }
    device.SetVolume((output ? Tbar_AudioOutDevice : Tbar_AudioInDevice)->value());
}

void TOptionAudioPage::Btn_AudioOutDevicePlayTestClick()
{
    if (!FTests)
        return;
    // One button starts and cancels: ShowTestState gives it the cancel caption while the test
    // plays.
    if (FTests->Playing()) {
        FTests->StopPlay();
    } else {
        const QString error = FTests->StartPlay(TestSoundFile(), Cb_AudioOutDevice->currentIndex(),
                                                Tbar_AudioOutDevice->value());
        if (!error.isEmpty())
            FShowError(error);
    }
    ShowTestState();
}

void TOptionAudioPage::Btn_AudioInDevicePlayTestClick()
{
    if (!FTests)
        return;
    if (FTests->Recording()) {
        FTests->StopRecord();
    } else {
        // Clears the last reading before a new test begins.
        PB_AudioInLevel->setValue(0);
        // Takes the speaker's device and volume too, because the microphone is heard through it
        // during the test.
        const QString error = FTests->StartRecord(Cb_AudioInDevice->currentIndex(), Tbar_AudioInDevice->value(),
                                                  Cb_AudioOutDevice->currentIndex(), Tbar_AudioOutDevice->value());
        if (!error.isEmpty())
            FShowError(error);
    }
    ShowTestState();
}

void TOptionAudioPage::ShowLevel(qint64 level, qint64 fullScale)
{
    // A reading that arrives after the microphone was closed shows 0, and a full scale of 0 is
    // never divided by.
    const bool measuring = FTests && FTests->AudioIn.IsOpen() && fullScale != 0;
    // Multiplied before dividing: a level of 8192 on a scale of 32768 gives 100 * 8192 / 32768 =
    // 25, while dividing first would give 0 for levels below full scale.
    PB_AudioInLevel->setValue(measuring ? int(PB_AudioInLevel->maximum() * level / fullScale) : 0);
}

void TOptionAudioPage::ShowTestState()
{
    const bool playing = FTests && FTests->Playing();
    const bool recording = FTests && FTests->Recording();
    Btn_AudioOutDevicePlayTest->setText(playing ? CancelTest : SpeakerTest);
    Btn_AudioInDevicePlayTest->setText(recording ? CancelTest : MicrophoneTest);
    // The tests exclude each other: while one runs, the other's button is off, and its own stays
    // on to cancel it.
    Btn_AudioOutDevicePlayTest->setEnabled(FLoggedIn && !recording);
    Btn_AudioInDevicePlayTest->setEnabled(FLoggedIn && !playing);
    // A running test locks its own device list. The volume bars stay usable, so the volume can be
    // changed during the test.
    Cb_AudioOutDevice->setEnabled(FLoggedIn && !playing);
    Cb_AudioInDevice->setEnabled(FLoggedIn && !recording);
    Tbar_AudioOutDevice->setEnabled(FLoggedIn);
    Tbar_AudioInDevice->setEnabled(FLoggedIn);
    PB_AudioInLevel->setEnabled(FLoggedIn);
}

// Stops both tests without asking which one runs; used on logout and when the page goes.
void TOptionAudioPage::StopActivity()
{
    if (!FTests)
        return;
    FTests->StopPlay();
    FTests->StopRecord();
    ShowTestState();
}

void TOptionAudioPage::Store(TOptionSettings &s, bool loggedIn) const
{
    if (!loggedIn)
        return;
    // An empty list means that Enter has not filled it or that there is no device. The stored
    // device and volume then stay, instead of being replaced by -1, an empty name and 0.
    if (Cb_AudioOutDevice->count() > 0) {
        s.AudioOutDeviceIndex = Cb_AudioOutDevice->currentIndex();
        s.AudioOutDeviceName = Cb_AudioOutDevice->currentText();
        s.AudioOutVolume = Tbar_AudioOutDevice->value();
    }
    if (Cb_AudioInDevice->count() > 0) {
        s.AudioInDeviceIndex = Cb_AudioInDevice->currentIndex();
        s.AudioInDeviceName = Cb_AudioInDevice->currentText();
        s.AudioInVolume = Tbar_AudioInDevice->value();
    }
}

void TOptionAudioPage::Reset()
{
    // The signals are not blocked, so with a device picked while logged in, a bar that moves to 5
    // also sets that device's volume at once. The picked devices stay as they are.
    Tbar_AudioOutDevice->setValue(5);
    Tbar_AudioInDevice->setValue(5);
}
