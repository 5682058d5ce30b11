#include "client/SoundThread.h"

#include <QMetaObject>

TSoundThread::TSoundThread(platform::SoundPlayer &player)
    : FPlayer(player)
    , FQueue(new QObject)
{
    FThread.setObjectName(QStringLiteral("Sounds"));
    FQueue->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FQueue, &QObject::deleteLater);
    FThread.start();
}

TSoundThread::~TSoundThread()
{
    // The clip's objects were made on the sound thread and go there; the thread ends after the
    // calls queued before this one.
    QMetaObject::invokeMethod(FQueue, [this] {
        FPlayer.finish();
        QThread::currentThread()->quit();
    });
    FThread.wait();
}

void TSoundThread::play(const QString &source)
{
    QMetaObject::invokeMethod(FQueue, [this, source] { FPlayer.play(source); });
}

void TSoundThread::stop()
{
    QMetaObject::invokeMethod(FQueue, [this] { FPlayer.stop(); });
}

void TSoundThread::setVolume(double level)
{
    QMetaObject::invokeMethod(FQueue, [this, level] { FPlayer.setVolume(level); });
}
