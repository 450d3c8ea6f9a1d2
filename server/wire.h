#pragma once
// The service's datagrams as the server writes and reads them. Every datagram is a
// type byte, a 32-bit little-endian sequence number and a payload; type 0 is the
// bare acknowledgement. Server messages are written exactly as the player parses
// them; client requests are parsed defensively, since any sender can put anything
// in a datagram: a request that does not parse is dropped, never half-applied.

#include "wire/account.h"
#include "wire/banner.h"
#include "wire/bytes.h"
#include "wire/connection.h"
#include "wire/messagetypes.h"
#include "wire/station.h"
#include "wire/track.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkari::server {

// The framing and limits are the wire's.
using velkari::ClientType;
using velkari::ServerType;
using wire::kClientVersion;
using wire::kHeaderSize;
using wire::kMaxPayload;
using wire::kMaxStationName;
using wire::kMaxTrackRecords;
// Every server message is built to fit what the player reads.
using wire::kPlayerDatagram;
inline constexpr std::size_t kMaxServerPayload = kPlayerDatagram - kHeaderSize;

// A station code: exactly four bytes on the wire, shorter codes padded with zeros.
using StationCode = std::array<char, 4>;
StationCode makeCode(std::string_view text);
std::string codeText(const StationCode& code);

// ---- Framing ----

struct Frame
{
    int8_t type = 0;
    int32_t seq = 0;
    std::span<const uint8_t> payload;
};
// Null when the datagram is shorter than its header.
std::optional<Frame> parseFrame(std::span<const uint8_t> datagram);
std::vector<uint8_t> ackDatagram(int32_t seq);

// A server message ready for numbering: its type and payload.
struct Outgoing
{
    ServerType type;
    std::vector<uint8_t> payload;
};
std::vector<uint8_t> frameDatagram(const Outgoing& message, int32_t seq);

// ---- Server messages ----

struct TableTrack
{
    int16_t trackId = 0;
    int listenersRating = 0; // 0 to 15
    int producerRating = 0;  // 0 to 15
    int16_t artistId = 0;
};

enum class TextKind : uint8_t
{
    Notice = 1,   // a notice window
    OneTime = 2,  // a one-time panel message
    Standing = 3, // standing panel information
    // The service stops for a moment: log in again. A player that does not know
    // the kind shows it as a one-time panel message.
    Restarting = 4,
};

enum class EventKind : int16_t
{
    Track = 0,
    Pane = 1,
    PaneRecall = 2,
};

enum class RegistrationReason : int16_t
{
    NameTaken = 0,
    BadCharacters = 1,
    AlreadyRegistered = 2,
    NotYourPassword = 3,
    NobodyByThatName = 4,
};

struct StationEntry
{
    std::string code;
    std::string name;
};

Outgoing echoRequest(int32_t first, int32_t second);
Outgoing welcome(int32_t userId);
Outgoing forceDisconnect();
// The name is cut to 32 characters and the table to 256 tracks: the player reads
// no more, and a longer name would make it read the counts from inside the name.
Outgoing stationInfo(std::string_view code, int32_t userStationId, std::string_view name,
                     int16_t noRepeatWindow, std::span<const TableTrack> tracks);
Outgoing serverText(TextKind kind, std::string_view text);
Outgoing playStream(int32_t trackId, std::string_view url);
struct TrackDetails
{
    int32_t trackId = 0;
    int16_t albumId = 0; // the secondary id
    int16_t artistId = 0;
    std::string title, album, artist;
    std::string coverPath; // an address without its leading "http://"
    std::string artistPage;
};
Outgoing trackInfo(const TrackDetails& track);
Outgoing stationRemoved(std::string_view code, int32_t userStationId);
// Whole station records are added while the datagram stays within what the player
// reads; fitted, when given, says how many made it.
Outgoing stationList(std::span<const StationEntry> stations, std::size_t* fitted = nullptr);
Outgoing wrongPassword();
Outgoing accountAccepted(bool newAccount, int32_t userId);
Outgoing registrationError(RegistrationReason reason);
Outgoing trackHeadlines(int32_t trackId, std::string_view lines);
Outgoing scheduleEvent(EventKind kind, int32_t eventId);
Outgoing paneSpot(std::string_view streamUrl, std::string_view pictureUrl);
Outgoing banner(int16_t displaySeconds, int16_t bannerId, std::string_view imageUrl,
                std::string_view linkUrl);
Outgoing bannerSpot(int16_t bannerId, std::string_view streamUrl, std::string_view imageUrl,
                    std::string_view linkUrl);
Outgoing newVersion(bool recommended, std::string_view downloadUrl);
Outgoing stationTaken(std::string_view ownerName);

// ---- Client requests ----
// Each parser takes the payload and answers null when the request is malformed:
// a field missing, a text without its terminator, a count that does not match.
// Lengths and character sets of the texts are the caller's to judge, since the
// answer to a bad one depends on the request (a registration error, a refusal).

using EchoReplyRequest = wire::EchoReply;
using LoginRequest = wire::Login;
struct RegisterRequest
{
    bool mailings = false;
    bool male = false;
    std::string userName, password, email, speed, age, music, zip;
};
using ExistingAccountRequest = wire::ExistingAccount;
using TuneStationRequest = wire::TuneStation;
struct RateTrackRequest
{
    int16_t trackId = 0;
    bool hadRating = false;
    int16_t value = 0;
};
using TrackPlayedRequest = wire::TrackPlayed;
using UsageRecord = wire::UsageRecord;
using ReviewRequest = wire::Review;
using MyStationTrack = wire::MyStationTrack;
using MyStationRequest = wire::MyStationInfo;

std::optional<EchoReplyRequest> parseEchoReply(std::span<const uint8_t> payload);
std::optional<LoginRequest> parseLogin(std::span<const uint8_t> payload);
std::optional<RegisterRequest> parseRegister(std::span<const uint8_t> payload);
std::optional<ExistingAccountRequest> parseExistingAccount(std::span<const uint8_t> payload);
std::optional<TuneStationRequest> parseTuneStation(std::span<const uint8_t> payload);
// Track chosen, pane started, recall started, speed class, banner clicked and
// artist info: one 16-bit number.
std::optional<int16_t> parseShort(std::span<const uint8_t> payload);
std::optional<uint32_t> parseKeepAlive(std::span<const uint8_t> payload);
std::optional<RateTrackRequest> parseRateTrack(std::span<const uint8_t> payload);
std::optional<TrackPlayedRequest> parseTrackPlayed(std::span<const uint8_t> payload);
// At most five records; the payload length must be a whole number of records.
std::optional<std::vector<UsageRecord>> parseStationUsage(std::span<const uint8_t> payload);
std::optional<ReviewRequest> parseReview(std::span<const uint8_t> payload);
std::optional<MyStationRequest> parseMyStation(std::span<const uint8_t> payload);
std::optional<std::string> parseOpenUserStation(std::span<const uint8_t> payload);

} // namespace velkari::server
