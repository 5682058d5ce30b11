#pragma once
// An options window over a signed-in user record with its sounds, a recording main window,
// fake audio devices, a temporary settings store and a folder holding a test sound.

#include "PickerFixture.h"
#include "contacts/uOption.h"
#include "core/SoundInfo.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/TemporaryRegistryDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

class OptionFixture : public PickerFixture
{
protected:
    void SetUp() override
    {
        PickerFixture::SetUp();
        user->LoginState = 2;
        user->SetSoundInfo(std::make_unique<TSoundInfo>());
        environment.Context = context;
        environment.Audio = &audio;
        environment.ProgramFolder = registry.filePath(QString());
        environment.ShowError = [this](const QString &text) { errors << text; };
    }
    void TearDown() override
    {
        // Windows closed during the test go now, while what they use still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();
        PickerFixture::TearDown();
    }

    TFrm_Option *Open()
    {
        dialog = new TFrm_Option(nullptr, environment);
        return dialog;
    }
    template<class T> T *Find(const char *name) const { return dialog->findChild<T *>(QLatin1String(name)); }
    QCheckBox *Check(const char *name) const { return Find<QCheckBox>(name); }
    QComboBox *Combo(const char *name) const { return Find<QComboBox>(name); }
    QLineEdit *Edit(const char *name) const { return Find<QLineEdit>(name); }

    // A PCM wave file of 8 kHz mono 16-bit whose samples are the given bytes, written out field
    // by field.
    void WriteTestSound(const QByteArray &samples) const
    {
        auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            qToLittleEndian(v, b.data());
            return b;
        };
        QByteArray file = "RIFF" + le32(36 + quint32(samples.size())) + "WAVE" + "fmt " + le32(16) +
                          QByteArray::fromHex("0100" "0100" "401f0000" "803e0000" "0200" "1000") + "data" +
                          le32(quint32(samples.size())) + samples;
        QFile out(registry.filePath(QStringLiteral("TestSound.wav")));
        out.open(QIODevice::WriteOnly);
        out.write(file);
    }

    TemporaryRegistryDir registry;
    FakeAudioStreams audio;
    TOptionEnvironment environment;
    QStringList errors;
    QPointer<TFrm_Option> dialog;
};
