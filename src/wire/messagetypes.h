#pragma once
// The message types of the wire, one number each, for both directions: the
// player's message classes, its message factory and the service's wire code all
// read them from here.

#include <cstdint>

namespace velkari {

// Server to player.
enum class ServerType : int8_t
{
    Ack = 0,
    EchoRequest = 2,
    Welcome = 3,
    ForceDisconnect = 6,
    StationInfo = 7,
    ServerText = 8,
    PlayStream = 9,
    TrackInfo = 10,
    StationRemoved = 11,
    StationList = 12,
    WrongPassword = 13,
    AccountAccepted = 14,
    RegistrationError = 15,
    TrackHeadlines = 16,
    ScheduleEvent = 17,
    PaneSpot = 18,
    Banner = 19,
    BannerSpot = 20,
    NewVersion = 21,
    StationTaken = 22,
};

// Player to server.
enum class ClientType : int8_t
{
    Ack = 0,
    EchoReply = 2,
    Login = 3,
    Register = 4,
    ExistingAccount = 5,
    TuneStation = 6,
    Goodbye = 7,
    TrackChosen = 8,
    KeepAlive = 9,
    RateTrack = 10,
    TrackPlayed = 11,
    StationUsage = 12,
    Review = 13,
    MyStationInfo = 14,
    OpenUserStation = 15,
    Ready = 16,
    PaneEventStarted = 17,
    PaneRecallStarted = 18,
    BannerRequest = 19,
    SpeedClass = 20,
    BannerClicked = 21,
    ArtistInfo = 22,
};

constexpr int typeCode(ServerType type)
{
    return static_cast<int>(type);
}

constexpr int typeCode(ClientType type)
{
    return static_cast<int>(type);
}

} // namespace velkari
