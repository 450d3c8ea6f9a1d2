/*
 * Fills the wire structs for the requests that need more than a plain copy of their arguments.
 * Login and registration are read out of the settings record, a rating becomes a difference, and
 * usage records, reviews and station tracks are limited or left out. All of this happens during
 * construction, so Send later encodes m_message as it stands.
 */
#include "protocol/requests.h"

#include "platform/text.h"
#include "state/settingsrecord.h"

#include <algorithm>

namespace velkari {

CLoginMsg CLoginMsg::fromSettings(const SettingsRecord& s, int32_t connectionNumber)
{
    Values v;
    v.connectionNumber = connectionNumber;
    // Without confirmation the three account fields keep their defaults, while the connection
    // number and the station are sent either way.
    if (s.accountConfirmed != 0) {
        v.userId = s.userId;
        v.password = fieldText(s.password);
        v.userName = fieldText(s.userName);
    }
    v.stationCode = fieldText(s.currentStation.code);
    v.userStationId = s.currentStation.userStationId;
    return CLoginMsg(std::move(v));
}

CRegisterMsg CRegisterMsg::fromSettings(const SettingsRecord& s)
{
    Values v;
    v.receiveMailings = s.receiveMailings;
    v.gender = fieldText(s.gender);
    v.userName = fieldText(s.userName);
    v.password = fieldText(s.password);
    v.email = fieldText(s.email);
    v.connectionSpeed = fieldText(s.connectionSpeed);
    v.ageRange = fieldText(s.ageRange);
    v.favouriteMusic = fieldText(s.favouriteMusic);
    v.zipCode = fieldText(s.zipCode);
    return CRegisterMsg(std::move(v));
}

// Only the exact text "male" gives 1; an empty or differently written gender gives 0. Each move
// takes a different member of v, so the order in which the arguments are evaluated does not
// matter.
CRegisterMsg::CRegisterMsg(Values v)
    : CRequestMsg(std::in_place, v.receiveMailings,
                  static_cast<int16_t>(v.gender == "male" ? 1 : 0), std::move(v.userName),
                  std::move(v.password), std::move(v.email), std::move(v.connectionSpeed),
                  std::move(v.ageRange), std::move(v.favouriteMusic), std::move(v.zipCode))
{
}

// A changed rating travels as a difference: from 3 to 5 sends flag 1 and 2, from 5 to 3 sends flag
// 1 and -2. A first rating of 4 sends flag 0 and 4 itself.
CRateTrackMsg::CRateTrackMsg(int trackId, int previousRating, int newRating)
    : CRequestMsg(
          {static_cast<int16_t>(trackId), static_cast<int16_t>(previousRating >= 0 ? 1 : 0),
           static_cast<int16_t>(previousRating >= 0 ? newRating - previousRating : newRating)})
{
}

CStationUsageMsg::CStationUsageMsg(const std::vector<StationUsage>& records) : CRequestMsg({})
{
    const std::size_t n = std::min(records.size(), kMaxRecords);
    for (std::size_t i = 0; i < n; ++i)
        m_message.records.push_back({records[i].code, records[i].minutes});
}

namespace {

std::string cut(std::string s, std::size_t max)
{
    if (s.size() > max)
        s.resize(max);
    return s;
}

} // namespace

// Carriage returns go before the cut, so they use up none of the limit: 610 bytes with 20 of them
// become 590 and stay whole.
CReviewMsg::CReviewMsg(int32_t trackId, int rating, std::string subject, std::string review)
    : CRequestMsg(std::in_place, trackId, static_cast<int16_t>(rating),
                  cut(std::move(subject), kMaxSubject),
                  cut(withoutCarriageReturns(std::move(review)), kMaxReview))
{
}

CMyStationInfoMsg::CMyStationInfoMsg(std::string publicName, std::string comments,
                                     std::string genre,
                                     const std::vector<MyStationTrackWeight>& tracks, bool withdraw)
    : CRequestMsg({})
{
    // 20 tracks publish and 19 do not; the name and genre are sent in both cases.
    const bool published = !withdraw && tracks.size() >= kMinPublishedTracks;
    m_message.name = std::move(publicName);
    if (published)
        m_message.comments = std::move(comments);
    m_message.genre = std::move(genre);
    // The codec cuts the count to the records that fit.
    if (published) {
        m_message.tracks.reserve(tracks.size());
        for (const MyStationTrackWeight& t : tracks)
            m_message.tracks.push_back({t.trackId, t.weight});
    }
}

} // namespace velkari
