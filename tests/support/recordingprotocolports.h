/*
 * Writes the calls of eight connection-side interfaces into one vector, calls, and ports() passes
 * the same object for each role, so the order across ports is kept. Tests set plain members for
 * the answers and std::function members for reactions, then look at the log with callsOf() or
 * called(). Where a method has a reaction, it logs first, reacts next and returns its answer last,
 * so calls made from inside a reaction follow the line that caused them. The two const queries,
 * PanePictureUrl() and TopStationUsage(), return preset data and leave no line.
 */
#pragma once
// One object standing in for every port the connection calls: each call is
// logged as "Name(args)" in order; the answers of the modal ones are preset.

#include "ports/protocolports.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkari::test {

class RecordingProtocolPorts final : public PlayerWindowPort,
                                     public DrawerPort,
                                     public PanePicturePort,
                                     public DisplayPanelPort,
                                     public PlaybackPort,
                                     public StationOpsPort,
                                     public AccountPort,
                                     public MyStationPort
{
public:
    ProtocolPorts ports()
    {
        return ProtocolPorts{*this, *this, *this, *this, *this, *this, *this, *this};
    }

    // Calls whose name starts with prefix, e.g. "SetHeadline".
    std::vector<std::string> callsOf(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match at the first character alone, so this is a
        // starts-with test. Names that share a beginning come back together: "Play" finds both
        // "Play()" and "PlayServiceStream(...)", and "Play(" finds just the first. An empty prefix
        // returns the whole log.
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    bool called(const std::string& call) const
    {
        // Compares whole lines, so the arguments and parentheses must be given: "Play()" can be
        // found, "Play" can't.
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // PlayerWindowPort
    void EnterConnectedState() override { log("EnterConnectedState()"); }
    void EnterLocalState() override { log("EnterLocalState()"); }
    void EnterRetryWaitState() override { log("EnterRetryWaitState()"); }
    void UpdateTrackTooltip() override { log("UpdateTrackTooltip()"); }
    void MarkRateMenu() override { log("MarkRateMenu()"); }
    void EndPlayer() override { log("EndPlayer()"); }
    void CloseAnimated() override { log("CloseAnimated()"); }
    void OpenDrawer() override { log("OpenDrawer()"); }
    void CloseDrawer() override { log("CloseDrawer()"); }
    void ShowBanner(int seconds, const std::string& image, const std::string& link, int id) override
    {
        // The id comes last here but first in HoldBanner's line, following each method's own
        // parameter order.
        log("ShowBanner(" + std::to_string(seconds) + "," + image + "," + link + "," +
            std::to_string(id) + ")");
    }
    void HoldBanner(int id, const std::string& image, const std::string& link) override
    {
        log("HoldBanner(" + std::to_string(id) + "," + image + "," + link + ")");
    }
    std::string PanePictureUrl() const override { return panePictureUrl; }
    void FetchPanePicture(const std::string& url) override { log("FetchPanePicture(" + url + ")"); }
    void MarkPanePictureReady() override { log("MarkPanePictureReady()"); }

    // DisplayPanelPort
    void SetHeadline(const std::string& text, bool keep) override
    {
        // The flag shows up only when set: "SetHeadline(News,keep)" against "SetHeadline(News)".
        log("SetHeadline(" + text + (keep ? ",keep)" : ")"));
    }
    void ClearTicker() override { log("ClearTicker()"); }
    void SetArtist(const std::string& t) override { log("SetArtist(" + t + ")"); }
    void SetSong(const std::string& t) override { log("SetSong(" + t + ")"); }
    void SetAlbum(const std::string& t) override { log("SetAlbum(" + t + ")"); }
    void AddPanelMessage(const std::string& text, int repeat, int category) override
    {
        log("AddPanelMessage(" + text + "," + std::to_string(repeat) + "," +
            std::to_string(category) + ")");
    }
    void RemovePanelMessages(int mask) override
    {
        log("RemovePanelMessages(" + std::to_string(mask) + ")");
    }
    void RefreshDisplayPanel() override { log("RefreshDisplayPanel()"); }
    void DrawStationName() override { log("DrawStationName()"); }
    void ShowDefaultCover() override { log("ShowDefaultCover()"); }
    void FetchCover(const std::string& url) override { log("FetchCover(" + url + ")"); }

    // PlaybackPort
    bool OpenInput(const std::string& name) override
    {
        // Logged before the answer is worked out, so a refused address leaves a line too; the line
        // proves the attempt, not its success.
        log("OpenInput(" + name + ")");
        return name != refusedAddress;
    }
    void Play() override { log("Play()"); }
    void Stop() override { log("Stop()"); }
    void CloseInput() override { log("CloseInput()"); }
    void DisconnectReset(const std::string& t) override { log("DisconnectReset(" + t + ")"); }
    bool PlayServiceStream(const std::string& url) override
    {
        log("PlayServiceStream(" + url + ")");
        // The reaction runs while the caller is still inside PlayServiceStream, so a test can make
        // something happen before the caller learns the result. refusedAddress is read after it,
        // so a reaction that changes that member changes this very answer.
        if (onPlayServiceStream)
            onPlayServiceStream();
        return url != refusedAddress;
    }
    void ResetTrackReadouts() override { log("ResetTrackReadouts()"); }
    void ClearLocalTags() override { log("ClearLocalTags()"); }

    // StationOpsPort
    void ApplyStationList(const std::vector<StationListEntry>& entries) override
    {
        // Each entry ends with a semicolon, the last one included: codes A and B named Jazz and
        // Rock give "ApplyStationList(A=Jazz;B=Rock;)", and an empty list gives
        // "ApplyStationList()".
        std::string s = "ApplyStationList(";
        for (const auto& e : entries)
            s += e.code + "=" + e.name + ";";
        log(s + ")");
        if (onStationList)
            onStationList(entries);
    }
    void ApplyStationInfo(const StationInfo& info) override
    {
        // The line holds these five fields; a test that needs the whole record takes it from
        // onStationInfo.
        log("ApplyStationInfo(" + info.code + "," + info.name + "," +
            std::to_string(info.userStationId) + "," + std::to_string(info.trackCount) + "," +
            std::to_string(info.noRepeatWindow) + ")");
        if (onStationInfo)
            onStationInfo(info);
    }
    void RemoveStation(const std::string& code, int32_t id) override
    {
        log("RemoveStation(" + code + "," + std::to_string(id) + ")");
    }
    void EnqueueEvent(int kind, int32_t eventId) override
    {
        log("EnqueueEvent(" + std::to_string(kind) + "," + std::to_string(eventId) + ")");
        // Lets a test pass the event on, for example to a real queue, after the line is written.
        if (onEnqueue)
            onEnqueue(kind, eventId);
    }
    void StartNextEvent() override { log("StartNextEvent()"); }
    void TickListeningMinute() override { log("TickListeningMinute()"); }
    void SyncPresetButtons() override { log("SyncPresetButtons()"); }
    void TouchHistory(int trackId) override
    {
        log("TouchHistory(" + std::to_string(trackId) + ")");
    }
    std::vector<StationUsage> TopStationUsage() const override { return topUsage; }

    // AccountPort
    bool AccountCheck() override
    {
        log("AccountCheck()");
        return accountCheckResult;
    }
    std::optional<std::string> PasswordPrompt() override
    {
        log("PasswordPrompt()");
        return passwordAnswer;
    }
    void BroadcastMyStation() override { log("BroadcastMyStation()"); }
    bool NewPlayerAvailable(const std::string& text) override
    {
        log("NewPlayerAvailable(" + text + ")");
        // downloadNow is read after this returns, so the reaction can still decide the answer.
        if (whileNewPlayerOpen)
            whileNewPlayerOpen();
        return downloadNow;
    }
    void OpenInBrowser(const std::string& url, std::function<void()> onOpened) override
    {
        log("OpenInBrowser(" + url + ")");
        // Runs before OpenInBrowser returns. Unlike the optional reactions it isn't tested for
        // being empty, so the caller must pass a callable one; with browserOpens false it is
        // dropped uncalled.
        if (browserOpens)
            onOpened();
    }

    std::vector<std::string> calls;
    bool accountCheckResult = true;
    // Unset by default, so PasswordPrompt returns no password until a test provides one.
    std::optional<std::string> passwordAnswer;
    bool downloadNow = false;
    bool browserOpens = true;
    std::string panePictureUrl;
    // OpenInput and PlayServiceStream refuse this one, as they refuse a local path.
    std::string refusedAddress = "file:///etc/passwd";
    std::vector<StationUsage> topUsage;
    std::function<void()> onPlayServiceStream;
    // Runs while the modal New Player dialog is up, as its event loop would.
    std::function<void()> whileNewPlayerOpen;
    // These reactions get the same data the port was given, after its line is logged; an empty one
    // is skipped.
    std::function<void(const std::vector<StationListEntry>&)> onStationList;
    std::function<void(const StationInfo&)> onStationInfo;
    std::function<void(int, int32_t)> onEnqueue;

private:
    void log(std::string s) { calls.push_back(std::move(s)); }
};

} // namespace velkari::test
