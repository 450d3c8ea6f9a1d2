/*
 * Works out the playing gain of a local file from its tag values and the listener's choice, and
 * keeps that choice as one text in the key store. Reading parses what writing formatted, so
 * ReplayGainText and ParseReplayGain must change together. Nothing is held here between calls.
 */
#include "playback/replaygain.h"

#include "platform/keystore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velkari {

namespace {
constexpr double kPreampLimitDb = 15.0;
}

double ReplayGainDb(const ReplayGainChoice& choice, const ReplayGainValues& v)
{
    if (choice.mode == ReplayGainMode::Off)
        return 0.0;
    const bool album = choice.mode == ReplayGainMode::Album && v.albumGain;
    const std::optional<double> gain = album ? v.albumGain : v.trackGain;
    if (!gain)
        return 0.0;
    double db = *gain + choice.preampDb;
    // What would lift the loudest sample past full scale is given up.
    const std::optional<double> peak = album && v.albumPeak ? v.albumPeak : v.trackPeak;
    // A peak of 0.5 allows at most about +6.02 dB, so +8 is cut to that; a peak above 1.0 makes
    // the result negative. Zero has no logarithm and sets no limit.
    if (peak && *peak > 0.0)
        db = std::min(db, -20.0 * std::log10(*peak));
    return db;
}

std::string ReplayGainText(const ReplayGainChoice& choice)
{
    if (choice.mode == ReplayGainMode::Off)
        return "off";
    char text[32];
    // Only one decimal is stored: 2.75 does not read back exactly.
    std::snprintf(text, sizeof text, "%s %+.1f",
                  choice.mode == ReplayGainMode::Album ? "album" : "track", choice.preampDb);
    return text;
}

std::optional<ReplayGainChoice> ParseReplayGain(const std::string& text)
{
    if (text == "off")
        return ReplayGainChoice{ReplayGainMode::Off, 0.0};
    ReplayGainChoice c;
    std::string rest;
    if (text.starts_with("track ")) {
        c.mode = ReplayGainMode::Track;
    } else if (text.starts_with("album ")) {
        c.mode = ReplayGainMode::Album;
    } else {
        return std::nullopt;
    }
    // Both prefixes are six characters long, space included.
    rest = text.substr(6);
    char* end = nullptr;
    const double db = std::strtod(rest.c_str(), &end);
    // No number, trailing characters, nan, inf or more than 15 dB either way rejects the whole
    // text.
    if (end == rest.c_str() || *end != '\0' || !std::isfinite(db) || std::fabs(db) > kPreampLimitDb)
        return std::nullopt;
    c.preampDb = db;
    return c;
}

ReplayGainChoice ReadReplayGain(KeyStore& keys)
{
    if (!keys.open())
        return {};
    const std::optional<std::string> text = keys.readText(kReplayGainValue);
    return text ? ParseReplayGain(*text).value_or(ReplayGainChoice{}) : ReplayGainChoice{};
}

bool WriteReplayGain(KeyStore& keys, const ReplayGainChoice& choice)
{
    return keys.open() && keys.writeText(kReplayGainValue, ReplayGainText(choice));
}

} // namespace velkari
