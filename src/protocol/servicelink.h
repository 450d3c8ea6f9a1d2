#pragma once
// Playback control's view of the service: leaving it and the end-of-stream rule
// that starts the next schedule event. For the app to hand to PlaybackControl.

#include "playback/ports.h"

namespace velkari {

class CServerSocket;
class Stations;

class ServiceLink final : public ServicePort
{
public:
    // Both outlive the link.
    ServiceLink(CServerSocket& connection, Stations& stations)
        : m_connection(connection), m_stations(stations)
    {
    }
    void Disconnect() override;
    void StartNextEvent() override;

private:
    CServerSocket& m_connection;
    Stations& m_stations;
};

} // namespace velkari
