/*
 * Builds the payloads of server messages and reads those of client requests. On the way out, a
 * builder trims its texts to the room left beside the fixed fields, fills the matching wire struct
 * and has the codec encode it; frameDatagram then adds the type and the sequence number. On the
 * way in, parseFrame splits off the header and the parser for that type turns the payload into a
 * request, or null. The functions keep no state between calls, so numbering and acknowledging are
 * left to the caller.
 */
#include "wire.h"

#include <algorithm>

namespace velkari::server {

// The braces zero the whole array first, which gives the padding: "AB" becomes A, B, 0, 0. A
// longer text silently loses its tail, "ABCDE" becoming ABCD.
StationCode makeCode(std::string_view text)
{
    StationCode code{};
    for (std::size_t i = 0; i < code.size() && i < text.size(); ++i)
        code[i] = text[i];
    return code;
}

std::string codeText(const StationCode& code)
{
    // A full four-character code has no zero after it, so the scan must also stop at the array's
    // end.
    std::size_t n = 0;
    while (n < code.size() && code[n] != 0)
        ++n;
    return std::string(code.data(), n);
}

namespace {

// Texts never carry a zero byte of their own: it would end them early on the player.
std::string_view noZero(std::string_view s)
{
    // Without a zero byte, find answers npos, the largest size, and the minimum keeps the whole
    // text.
    return s.substr(0, std::min(s.size(), s.find('\0')));
}

// The limit counts bytes, not characters, and applies to what is left before the first zero byte.
std::string_view cutName(std::string_view name)
{
    name = noZero(name);
    return name.substr(0, std::min(name.size(), kMaxStationName));
}

// Texts of one message cut so that they and their terminators fit in room bytes:
// short ones stay whole, the long ones share what is left evenly.
std::vector<std::string_view> fitTexts(std::vector<std::string_view> texts, std::size_t room)
{
    // Cut at zero bytes first, so the lengths shared out below are those really sent.
    for (auto& t : texts)
        t = noZero(t);
    // One byte a text is set aside for its terminator. The sizes are unsigned, so too small a room
    // must become zero here rather than wrap to a huge number; every text then comes out empty.
    room = room > texts.size() ? room - texts.size() : 0;
    // Positions are sorted instead of the texts, so the result keeps the order the caller unpacks
    // by index.
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return texts[a].size() < texts[b].size(); });
    // Shortest first, so what a short text leaves unused goes to the longer ones. With 100 bytes
    // for lengths 10, 60 and 80, the first share is 33 and the 10 stays whole; 90 remain, the next
    // share is 45 and cuts the 60; the last 45 go to the 80.
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::string_view& t = texts[order[k]];
        const std::size_t share = room / (order.size() - k);
        if (t.size() > share)
            t = t.substr(0, share);
        room -= t.size();
    }
    // These are still views of the caller's texts; the builders copy them into strings before
    // returning.
    return texts;
}

// The message's payload as the codec writes it, within what the player reads.
template <typename M> Outgoing message(const M& m)
{
    return Outgoing{M::kType, wire::encode(m, kMaxServerPayload)};
}

} // namespace

// The payload is a view into the datagram, so the frame must not outlive the receive buffer.
std::optional<Frame> parseFrame(std::span<const uint8_t> datagram)
{
    std::optional<wire::Header> header = wire::readHeader(datagram);
    if (!header)
        return std::nullopt;
    // The type is kept signed: a byte of 128 or more comes out negative, 255 as -1.
    return Frame{static_cast<int8_t>(header->type), header->seq, datagram.subspan(kHeaderSize)};
}

std::vector<uint8_t> ackDatagram(int32_t seq)
{
    return wire::ack(seq);
}

// The number is given only here and the message is left unchanged, so one message can be framed
// again under another number.
std::vector<uint8_t> frameDatagram(const Outgoing& message, int32_t seq)
{
    return wire::datagram(static_cast<uint8_t>(message.type), seq, message.payload);
}

Outgoing echoRequest(int32_t first, int32_t second)
{
    return message(wire::EchoRequest{{first, second}});
}

Outgoing welcome(int32_t userId)
{
    return message(wire::Welcome{userId});
}

Outgoing forceDisconnect()
{
    return message(wire::ForceDisconnect{});
}

Outgoing stationInfo(std::string_view code, int32_t userStationId, std::string_view name,
                     int16_t noRepeatWindow, std::span<const TableTrack> tracks)
{
    wire::StationInfo m;
    m.code = code;
    m.userStationId = userStationId;
    m.name = noZero(name);
    m.noRepeatWindow = noRepeatWindow;
    // Taking first(count) of a span is valid only up to its size, hence the minimum of both.
    const std::size_t count = std::min(tracks.size(), kMaxTrackRecords);
    m.tracks.reserve(count);
    // Both ratings share a byte, listeners in the high four bits and producer in the low: 7 and 12
    // give 0x7C. Clamping keeps an out-of-range rating from spilling into the other half; 20 goes
    // out as 15.
    for (const TableTrack& t : tracks.first(count))
        m.tracks.push_back({t.trackId,
                            static_cast<uint8_t>((std::clamp(t.listenersRating, 0, 15) << 4) |
                                                 std::clamp(t.producerRating, 0, 15)),
                            t.artistId});
    return message(m);
}

Outgoing serverText(TextKind kind, std::string_view text)
{
    // The text is the last field, without terminator: the player's receive buffer
    // supplies it.
    return message(wire::ServerText{static_cast<uint8_t>(kind), std::string(noZero(text))});
}

// The four bytes held back are the track id. The other builders do the same sum for their fixed
// fields, so a field added to a message must also be taken off the room for its texts.
Outgoing playStream(int32_t trackId, std::string_view url)
{
    return message(
        wire::PlayStream{trackId, std::string(fitTexts({url}, kMaxServerPayload - 4)[0])});
}

Outgoing trackInfo(const TrackDetails& t)
{
    // Ten bytes go to the numbers: four for the track id, two each for the album, the artist and
    // the constant zero.
    const auto texts =
        fitTexts({t.title, t.album, t.artist, t.coverPath, t.artistPage}, kMaxServerPayload - 10);
    return message(wire::TrackInfo{t.trackId, t.albumId, t.artistId, 0, std::string(texts[0]),
                                   std::string(texts[1]), std::string(texts[2]),
                                   std::string(texts[3]), std::string(texts[4])});
}

Outgoing stationRemoved(std::string_view code, int32_t userStationId)
{
    return message(wire::StationRemoved{std::string(code), userStationId});
}

Outgoing stationList(std::span<const StationEntry> stations, std::size_t* fitted)
{
    wire::StationList m;
    // Starts at two for the record count that precedes the entries.
    std::size_t size = 2;
    for (const StationEntry& s : stations) {
        std::string_view name = cutName(s.name);
        // Each record costs its code, its name and a terminator. The loop stops at the first that
        // does not fit instead of trying shorter ones later, so the fitted entries are always the
        // head of the list and a caller can go on from that index. The second test keeps the count
        // within a signed 16-bit number.
        if (size + wire::kCodeBytes + name.size() + 1 > kMaxServerPayload ||
            m.entries.size() == INT16_MAX)
            break;
        size += wire::kCodeBytes + name.size() + 1;
        m.entries.push_back({s.code, std::string(name)});
    }
    if (fitted)
        *fitted = m.entries.size();
    return message(m);
}

Outgoing wrongPassword()
{
    return message(wire::WrongPassword{});
}

Outgoing accountAccepted(bool newAccount, int32_t userId)
{
    return message(wire::AccountAccepted{static_cast<int16_t>(newAccount ? 1 : 0), userId});
}

Outgoing registrationError(RegistrationReason reason)
{
    return message(wire::RegistrationError{{static_cast<int16_t>(reason)}});
}

Outgoing trackHeadlines(int32_t trackId, std::string_view lines)
{
    // The lines are the last field, cut to the room left.
    return message(wire::TrackHeadlines{trackId, std::string(noZero(lines))});
}

Outgoing scheduleEvent(EventKind kind, int32_t eventId)
{
    return message(wire::ScheduleEvent{static_cast<int16_t>(kind), eventId});
}

Outgoing paneSpot(std::string_view streamUrl, std::string_view pictureUrl)
{
    const auto texts = fitTexts({streamUrl, pictureUrl}, kMaxServerPayload - 2);
    return message(wire::PaneSpot{0, std::string(texts[0]), std::string(texts[1])});
}

Outgoing banner(int16_t displaySeconds, int16_t bannerId, std::string_view imageUrl,
                std::string_view linkUrl)
{
    const auto texts = fitTexts({imageUrl, linkUrl}, kMaxServerPayload - 4);
    return message(
        wire::Banner{displaySeconds, bannerId, std::string(texts[0]), std::string(texts[1])});
}

Outgoing bannerSpot(int16_t bannerId, std::string_view streamUrl, std::string_view imageUrl,
                    std::string_view linkUrl)
{
    const auto texts = fitTexts({streamUrl, imageUrl, linkUrl}, kMaxServerPayload - 2);
    return message(wire::BannerSpot{bannerId, std::string(texts[0]), std::string(texts[1]),
                                    std::string(texts[2])});
}

Outgoing newVersion(bool recommended, std::string_view downloadUrl)
{
    return message(
        wire::NewVersion{static_cast<int16_t>(recommended ? 1 : 0),
                         std::string(fitTexts({downloadUrl}, kMaxServerPayload - 2)[0])});
}

Outgoing stationTaken(std::string_view ownerName)
{
    return message(wire::StationTaken{std::string(fitTexts({ownerName}, kMaxServerPayload)[0])});
}

// ---- Client requests ----

namespace {

// The request as the codec reads it; null when a field is missing.
template <typename M> std::optional<M> decoded(std::span<const uint8_t> payload)
{
    // The request is built inside the optional and filled in place; an incomplete decode clears
    // it, so no caller sees half-read fields.
    std::optional<M> m(std::in_place);
    if (!wire::decode(payload, *m).complete)
        m.reset();
    return m;
}

} // namespace

std::optional<EchoReplyRequest> parseEchoReply(std::span<const uint8_t> payload)
{
    return decoded<EchoReplyRequest>(payload);
}

std::optional<LoginRequest> parseLogin(std::span<const uint8_t> payload)
{
    return decoded<LoginRequest>(payload);
}

// Read by way of the wire struct because the flags become bools: any nonzero value means mailings
// are wanted, but only exactly 1 means male.
std::optional<RegisterRequest> parseRegister(std::span<const uint8_t> payload)
{
    wire::Register m;
    if (!wire::decode(payload, m).complete)
        return std::nullopt;
    return RegisterRequest{m.receiveMailings != 0, m.male == 1,
                           std::move(m.userName),  std::move(m.password),
                           std::move(m.email),     std::move(m.connectionSpeed),
                           std::move(m.ageRange),  std::move(m.favouriteMusic),
                           std::move(m.zipCode)};
}

std::optional<ExistingAccountRequest> parseExistingAccount(std::span<const uint8_t> payload)
{
    return decoded<ExistingAccountRequest>(payload);
}

std::optional<TuneStationRequest> parseTuneStation(std::span<const uint8_t> payload)
{
    return decoded<TuneStationRequest>(payload);
}

// Shared by several request types, so the number's range is not judged here; negative values reach
// the caller.
std::optional<int16_t> parseShort(std::span<const uint8_t> payload)
{
    auto m = decoded<wire::Number16>(payload);
    return m ? std::optional<int16_t>(m->value) : std::nullopt;
}

std::optional<uint32_t> parseKeepAlive(std::span<const uint8_t> payload)
{
    auto m = decoded<wire::KeepAlive>(payload);
    return m ? std::optional<uint32_t>(m->tickCount) : std::nullopt;
}

std::optional<RateTrackRequest> parseRateTrack(std::span<const uint8_t> payload)
{
    auto m = decoded<wire::RateTrack>(payload);
    // The flag must be exactly 0 or 1, and a 2 drops the whole request. The rating value itself
    // passes as sent.
    if (!m || (m->hadRating != 0 && m->hadRating != 1))
        return std::nullopt;
    return RateTrackRequest{m->trackId, m->hadRating == 1, m->value};
}

std::optional<TrackPlayedRequest> parseTrackPlayed(std::span<const uint8_t> payload)
{
    return decoded<TrackPlayedRequest>(payload);
}

std::optional<std::vector<UsageRecord>> parseStationUsage(std::span<const uint8_t> payload)
{
    auto m = decoded<wire::StationUsageReport>(payload);
    if (!m)
        return std::nullopt;
    return std::move(m->records);
}

std::optional<ReviewRequest> parseReview(std::span<const uint8_t> payload)
{
    return decoded<ReviewRequest>(payload);
}

std::optional<MyStationRequest> parseMyStation(std::span<const uint8_t> payload)
{
    auto m = decoded<MyStationRequest>(payload);
    // A negative count can decode completely, so it is refused separately; callers can rely on
    // zero or more.
    if (m && m->declaredCount < 0)
        return std::nullopt;
    return m;
}

std::optional<std::string> parseOpenUserStation(std::span<const uint8_t> payload)
{
    auto m = decoded<wire::OpenUserStation>(payload);
    if (!m)
        return std::nullopt;
    return std::move(m->name);
}

} // namespace velkari::server
