#pragma once
// The listener's own commands while on the service: MyStation (add the current
// track, edit, broadcast), rating the current track, reviewing its artist and
// opening the service's pages about it. The application creates one for the run
// and the player window's command handlers call it. User-interface thread only.

#include "ports/listenerports.h"
#include "ports/protocolports.h"
#include "ports/uiports.h"
#include "stations/mystation.h"

#include <QtGlobal>
#include <string>
#include <vector>

namespace velkari {

class CStation;
class PlayHistory;
class Stations;
struct ConnectionState;
struct TrackInfo;

inline constexpr const char* kNotConnectedText =
    QT_TRANSLATE_NOOP("Messages", "You must be connected to Velkari before doing this.");

// The MyStation menu's first item: names the current track while connected.
std::string MyStationMenuText(const ConnectionState& connection);
// The track that item names, or null.
const TrackInfo* MyStationMenuTrack(const ConnectionState& connection);
// The panel's one-time message after a track went into MyStation.
std::string MyStationAddedText(const std::string& title);

// The published weight of every entry, in list order, from the play history.
std::vector<MyStationTrackWeight> MyStationWeights(const MyStationList& list,
                                                   const PlayHistory& history);

// The review dialog's prompt for an artist.
std::string ReviewPrompt(const std::string& artist);

class ListenerCommands final : public ListenerActions, public MyStationPort
{
public:
    // stations supplies the settings, catalogue, connection, prompts and the
    // station ports; list and history are the run's MyStation list and play
    // history. All outlive this object.
    ListenerCommands(Stations& stations, MyStationList& list, PlayHistory& history,
                     ListenerPorts ports);
    ListenerCommands(const ListenerCommands&) = delete;
    ListenerCommands& operator=(const ListenerCommands&) = delete;

    // --- MyStation menu -----------------------------------------------------------
    // Adds `shown`, the track the menu named when it dropped (the current track may
    // have changed since), or the current track when the menu named none. A
    // success leaves a one-time message on the panel.
    void AddCurrentTrackToMyStation(const TrackInfo* shown = nullptr) override;
    void EditMyStation() override;
    void BroadcastMyStation() override;

    // --- rate menu and face buttons -------------------------------------------------
    void RateCurrentTrack(int rating) override;
    void ReviewArtist() override;
    void ReadReviews() override;
    void ShowArtistInfo() override;
    void BuyCd() override;
    // helpPageUrl empty means the help page on the web base's host.
    void ShowHelp(const std::string& helpPageUrl = {});

    // Request 14 from the settings and the list as they stand.
    void publishMyStation(bool withdraw);

private:
    bool connected() const;
    CStation* myStationStation() const;
    std::string webBase() const;

    Stations& m_stations;
    MyStationList& m_list;
    PlayHistory& m_history;
    ListenerPorts m_ports;
};

} // namespace velkari
