/*
 * Opens the session bus connection on a thread joined at destruction.
 */
#include "client/TrayBusAhead.h"

#include <QDBusConnection>

TTrayBusAhead::TTrayBusAhead()
    : FThread([] { QDBusConnection::sessionBus(); })
{}

TTrayBusAhead::~TTrayBusAhead()
{
    FThread.join();
}
