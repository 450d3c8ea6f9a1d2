/*
 * Passes playback control's two calls on unchanged, one to the connection, one to the stations.
 */
#include "protocol/servicelink.h"

#include "protocol/serversocket.h"
#include "stations/stations.h"

namespace velkari {

void ServiceLink::Disconnect()
{
    m_connection.Disconnect();
}

void ServiceLink::StartNextEvent()
{
    m_stations.StartNextEvent();
}

} // namespace velkari
