#pragma once
// ReplayGain: how loud a local file is played from the gains its tag carries, by
// the listener's choice of the track's gain, the album's or none, a pre-amp, and
// no more gain than the file's peak allows without clipping. The choice is kept as
// a text value of the key store ("track +0.0"), beside the settings record.

#include <optional>
#include <string>

namespace velkari {

class KeyStore;

enum class ReplayGainMode
{
    Off,
    Track,
    Album, // the track's gain where the file has no album gain
};

struct ReplayGainChoice
{
    ReplayGainMode mode = ReplayGainMode::Track;
    double preampDb = 0.0; // added to a file's gain; files without one stay as they are
    bool operator==(const ReplayGainChoice&) const = default;
};

struct ReplayGainValues
{
    std::optional<double> trackGain, albumGain; // dB
    std::optional<double> trackPeak, albumPeak; // 1.0 is full scale
};

// The gain in dB to play a file at: 0 when off or when its tag has no gain.
double ReplayGainDb(const ReplayGainChoice& choice, const ReplayGainValues& values);

inline constexpr const char* kReplayGainValue = "replaygain";
// The stored choice; the default when there is none or it cannot be read.
ReplayGainChoice ReadReplayGain(KeyStore& keys);
bool WriteReplayGain(KeyStore& keys, const ReplayGainChoice& choice);

// "off", "track +3.0", "album -2.5"; nothing for other texts.
std::string ReplayGainText(const ReplayGainChoice& choice);
std::optional<ReplayGainChoice> ParseReplayGain(const std::string& text);

} // namespace velkari
