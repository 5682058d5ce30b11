/*
 * Builds a call window from the stored devices and relay addresses, shows it, then switches its
 * screen view on and returns it to the caller.
 */
#include "transfer/VChatWindows.h"

#include "transfer/VChatMainFrm.h"

#include <QRegularExpression>

QString TVChatWindows::OwnAddress(const QString &localIPText)
{
    return localIPText.split(QRegularExpression(QStringLiteral("\r\n|\n"))).value(0).trimmed();
}

TfrmVChatMain *TVChatWindows::Open(QWidget *owner, const QByteArray &sessionCode, const QString &displayName) const
{
    TVChatCallSetup setup;
    // With no address source set, the own address stays empty.
    setup.OwnAddress = OwnAddress(localIPText_ ? localIPText_() : QString());
    setup.RouterAddress = sources_.RouterAddress;
    setup.BindAddress = sources_.BindAddress;
    auto *window = new TfrmVChatMain(owner, sessionCode, displayName, setup, {sources_.Audio, sources_.Cameras});
    window->show();
    window->ibtn_ScreenClick();
    return window;
}
