#pragma once
// A station world with the listener commands, their recorder and a MyStation list.

#include "stations/listenercommands.h"
#include "stationworld.h"
#include "support/recordinglistenerports.h"

namespace velkari::test {

struct ListenerWorld : StationWorld
{
    ListenerWorld() { setField(settings.webBaseUrl, "http://web.example/"); }

    // Entries with ids first, first + 1, ... titled "Song <id>".
    void fillMyStation(int count, int first = 100)
    {
        for (int i = 0; i < count; ++i)
            myStation.push_back(
                {static_cast<int16_t>(first + i), "Song " + std::to_string(first + i), "Artist"});
    }
    // The mysn station as start-up makes it for a list of 20 or more.
    CStation& makeMyStation()
    {
        catalogue.insertFront(
            std::make_unique<CStation>(kMyStationCode, kMyStationName, 0, &settings));
        CStation& s = *catalogue.stations().front();
        RebuildMyStationTracks(s, myStation, history);
        return s;
    }
    TrackInfo& playTrack(int trackId, std::string title, int artistId = 7)
    {
        auto t = std::make_unique<TrackInfo>();
        t->trackId = trackId;
        t->title = std::move(title);
        t->artist = "The Band";
        t->artistId = artistId;
        connection.currentTrack = std::move(t);
        return *connection.currentTrack;
    }
    void makePublic(std::string name = "Night Owl", std::string genre = "Jazz",
                    std::string comments = "late tunes")
    {
        settings.myStationPublic = 1;
        setField(settings.myStationPublicName, name);
        setField(settings.myStationGenre, genre);
        setField(settings.myStationComments, comments);
    }

    MyStationList myStation;
    RecordingListenerPorts listener{recorder.calls};
    ListenerCommands commands{stations, myStation, history, listener.ports()};
};

} // namespace velkari::test
