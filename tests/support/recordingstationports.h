/*
 * Stands in for seven station interfaces at once; ports() returns the same object in each role and
 * the calls become lines of text in calls. Two answers come from state: latched, which
 * SetPresetLatched() also updates, and stationsWindowOpen, which a test sets by hand. Questions
 * about that state aren't logged, so asking doesn't disturb an expected sequence. take() splits a
 * long test into steps by emptying the log while leaving the state alone.
 */
#pragma once
// One recorder for every port the station logic calls. All calls go into one log,
// in order, so a test asserts the sequence across ports ("Ready" before
// "ClosePane"). The preset buttons keep their latched state like the real ones.

#include "ports/stationsports.h"

#include <array>
#include <string>
#include <vector>

namespace velkari::test {

class RecordingStationPorts final : public StationRequests,
                                    public ConnectionControl,
                                    public PresetButtons,
                                    public StationsWindow,
                                    public StationDisplay,
                                    public LinerPane,
                                    public BannerDrawer
{
public:
    StationPorts ports() { return {*this, *this, *this, *this, *this, *this, *this}; }

    // StationRequests
    void SendTuneStation(std::string_view code, int userStationId) override
    {
        // The view is copied into a std::string first, because joining strings with + needs one
        // here.
        log("TuneStation " + std::string(code) + " " + std::to_string(userStationId));
    }
    void SendTrackChosen(int trackId) override { log("TrackChosen " + std::to_string(trackId)); }
    void SendTrackPlayed(int trackId, std::string_view stationCode) override
    {
        log("TrackPlayed " + std::to_string(trackId) + " " + std::string(stationCode));
    }
    void SendStationUsage(const std::vector<StationUsage>& records) override
    {
        // Each record adds " code=minutes"; with no records the line is just "StationUsage", so an
        // empty report still shows as a call.
        std::string text = "StationUsage";
        for (const auto& r : records)
            text += " " + r.code + "=" + std::to_string(r.minutes);
        log(text);
    }
    void SendOpenUserStation(std::string_view name) override
    {
        log("OpenUserStation " + std::string(name));
    }
    void SendReady() override { log("Ready"); }
    void SendPaneEventStarted(int eventId) override
    {
        log("PaneEventStarted " + std::to_string(eventId));
    }
    void SendPaneRecallStarted(int eventId) override
    {
        log("PaneRecallStarted " + std::to_string(eventId));
    }

    // ConnectionControl
    void Connect() override { log("Connect"); }

    // PresetButtons
    void RefreshPresetButtons(const std::array<std::string, kPresetCount>& names) override
    {
        // The brackets keep the place of a preset without a name, which shows as [].
        std::string text = "RefreshPresetButtons";
        for (const auto& n : names)
            text += " [" + n + "]";
        log(text);
    }
    // Presets count from 1 and the array from 0. at() throws std::out_of_range for a bad number:
    // preset 0 becomes index -1, which turns into a huge unsigned value.
    bool IsPresetLatched(int preset) const override { return latched.at(preset - 1); }
    void SetPresetLatched(int preset, bool on) override
    {
        // Stored before logging, so a bad preset number throws without leaving a line.
        // SetPresetLatched(3, true) sets latched[2] and logs "Latch 3", even if it was latched
        // already.
        latched.at(preset - 1) = on;
        log((on ? "Latch " : "Release ") + std::to_string(preset));
    }

    // StationsWindow
    bool IsStationsWindowOpen() const override { return stationsWindowOpen; }
    void RefillStationList() override { log("RefillStationList"); }

    // StationDisplay
    void DrawStationName() override { log("DrawStationName"); }
    void AddPanelMessage(const std::string& text, int repeat, int category) override
    {
        log("AddPanelMessage \"" + text + "\" " + std::to_string(repeat) + " " +
            std::to_string(category));
    }
    void RemovePanelMessages(int mask) override
    {
        log("RemovePanelMessages " + std::to_string(mask));
    }
    void ClearTicker() override { log("ClearTicker"); }

    // LinerPane
    void OpenPane() override { log("OpenPane"); }
    void ClosePane() override { log("ClosePane"); }
    void PresentPictureWhenReady() override { log("PresentPictureWhenReady"); }
    void ShowAgainIfShownOnce() override { log("ShowAgainIfShownOnce"); }

    // BannerDrawer
    void FinishBanner() override { log("FinishBanner"); }
    void ReleaseBanner() override { log("ReleaseBanner"); }

    // Returns the calls so far and forgets them.
    std::vector<std::string> take()
    {
        // Swaps the contents and keeps the vector object itself, so another recorder that holds a
        // reference to calls goes on writing to the same log.
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    // All start released; a test may set one directly, which adds no line.
    std::array<bool, kPresetCount> latched{};
    bool stationsWindowOpen = false;

private:
    void log(std::string text) { calls.push_back(std::move(text)); }
};

} // namespace velkari::test
