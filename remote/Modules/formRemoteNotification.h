#pragma once
// The notice window the desktop host shows to the person at this computer: one per owner,
// created on first use, stays on top and comes to the front with each notice.

#include <QWidget>

class QLabel;

class TformRemoteNotification : public QWidget
{
    Q_OBJECT
public:
    explicit TformRemoteNotification(QWidget *owner = nullptr);
    QLabel *laText;
};

// Shows text in the owner's notice window (main thread only); the caption is the one the host's
// notices carry.
TformRemoteNotification *ShowRemoteNotification(QWidget *owner, const QString &text);
