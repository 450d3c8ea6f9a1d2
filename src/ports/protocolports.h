#pragma once
// What the connection and the server-message handlers need from the rest of the
// program, in the design's operation names. Each port is implemented by the
// object that owns the behaviour (the window, the drawer, the liner pane, the
// display panel, playback control, the stations, the account link, the listener's
// commands); tests wire recording fakes.
// Every call is made on the user-interface thread, from Poll, Connect or
// Disconnect. Calls return quickly unless they say they are modal; ports own
// nothing the connection hands them (texts are copied).

#include "state/stationrecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkari {

// The player window's parts that follow the connection.
class PlayerWindowPort
{
public:
    virtual ~PlayerWindowPort() = default;
    // Transport and time buttons inactive, rate button active, menu 32799 greyed
    // and 32800 enabled, CD button tooltip "Buy CD", time tooltip removed.
    virtual void EnterConnectedState() = 0;
    // The reverse: transport and time buttons active, rate inactive, 32799
    // enabled and 32800 greyed, CD tooltip "Connect to Velkari", time tooltip
    // "Count Up/Down".
    virtual void EnterLocalState() = 0;
    // Between attempts to reach the service: the connected state, with menu
    // 32799 enabled as well, so the listener can try at once.
    virtual void EnterRetryWaitState() = 0;
    // Rebuilds the track tooltip from the current track (removes it when none).
    virtual void UpdateTrackTooltip() = 0;
    // The rate menu marks the current track's user rating.
    virtual void MarkRateMenu() = 0;
    // Ends the player window's modal loop; the program then closes and saves.
    virtual void EndPlayer() = 0;
    // The lid closes over the transport buttons with its animation.
    virtual void CloseAnimated() = 0;
};

// The banner drawer below the face.
class DrawerPort
{
public:
    virtual ~DrawerPort() = default;
    virtual void OpenDrawer() = 0;
    virtual void CloseDrawer() = 0;
    // A banner for displaySeconds; ignored by the drawer while a banner is held.
    virtual void ShowBanner(int displaySeconds, const std::string& imageUrl,
                            const std::string& linkUrl, int bannerId) = 0;
    // A banner that stays until the pane recall event finishes.
    virtual void HoldBanner(int bannerId, const std::string& imageUrl,
                            const std::string& linkUrl) = 0;
};

// The liner pane's picture: the URL it shows or is fetching, a new fetch on a
// worker thread (which raises the pane's ready flag), or ready at once.
class PanePicturePort
{
public:
    virtual ~PanePicturePort() = default;
    virtual std::string PanePictureUrl() const = 0;
    virtual void FetchPanePicture(const std::string& url) = 0;
    virtual void MarkPanePictureReady() = 0;
};

// The display panel: ticker, message area, station strip and cover.
class DisplayPanelPort
{
public:
    virtual ~DisplayPanelPort() = default;
    virtual void SetHeadline(const std::string& text, bool keep) = 0;
    virtual void ClearTicker() = 0;
    virtual void SetArtist(const std::string& text) = 0;
    virtual void SetSong(const std::string& text) = 0;
    virtual void SetAlbum(const std::string& text) = 0;
    // repeat 1 / category 0: one-time notice; repeat 0 / category 16: standing.
    virtual void AddPanelMessage(const std::string& text, int repeat, int category) = 0;
    virtual void RemovePanelMessages(int mask) = 0;
    virtual void RefreshDisplayPanel() = 0;
    // Redraws the station strip with the current station's name.
    virtual void DrawStationName() = 0;
    // The cover area shows its default picture.
    virtual void ShowDefaultCover() = 0;
    // Downloads and decodes the cover on a worker thread; returns at once.
    virtual void FetchCover(const std::string& url) = 0;
};

// Decoder control messages and the playback-control operations the connection uses.
class PlaybackPort
{
public:
    virtual ~PlaybackPort() = default;
    // False when the address is refused (not a network stream): the panel says the
    // item is skipped and nothing is opened.
    virtual bool OpenInput(const std::string& name) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void CloseInput() = 0;
    virtual void DisconnectReset(const std::string& text) = 0;
    // Opens and plays a service track's stream. May Disconnect on a decoder failure.
    // False when the address is refused, as for OpenInput.
    virtual bool PlayServiceStream(const std::string& url) = 0;
    // Duration text emptied, duration seconds -1, bit rate 0.
    virtual void ResetTrackReadouts() = 0;
    // Empties the six ID3 text fields of the local file.
    virtual void ClearLocalTags() = 0;
};

struct StationInfo
{
    std::string code;
    std::string name; // at most 32 characters
    int32_t userStationId = 0;
    int trackCount = 0; // 0 to 256, never more records than trackTable holds
    int noRepeatWindow = 0;
    std::span<const uint8_t> trackTable; // trackCount records of 5 bytes; valid during the call
};

// The catalogue, presets, schedule and play history (StationsLink adapts them).
class StationOpsPort
{
public:
    virtual ~StationOpsPort() = default;
    virtual void ApplyStationList(const std::vector<StationListEntry>& entries) = 0;
    // Makes the station current, loads its table and sends the ready request.
    virtual void ApplyStationInfo(const StationInfo& info) = 0;
    virtual void RemoveStation(const std::string& code, int32_t userStationId) = 0;
    virtual void EnqueueEvent(int kind, int32_t eventId) = 0;
    // The running event is over before its stream began: the next one starts.
    virtual void StartNextEvent() = 0;
    virtual void TickListeningMinute() = 0;
    virtual void SyncPresetButtons() = 0;
    virtual void TouchHistory(int trackId) = 0;
    // The catalogue stations with the most listening minutes, most first, at most five.
    virtual std::vector<StationUsage> TopStationUsage() const = 0;
};

// Account dialogs, the new-version dialog and the browser.
// The dialogs are modal: they return when the user (or a time-out) closes them.
class AccountPort
{
public:
    virtual ~AccountPort() = default;
    // The account check: succeeds at once for a confirmed account, else shows the
    // registration dialogs. False when the user declined.
    virtual bool AccountCheck() = 0;
    // "Please enter your password": the typed password, or nothing on Cancel.
    virtual std::optional<std::string> PasswordPrompt() = 0;
    // "New Player Available" with its text; true for "Download Now!" (pressed, or
    // its 30-second time-out), false for Cancel.
    virtual bool NewPlayerAvailable(const std::string& text) = 0;
    // Opens a web page in the default browser, shown normally, without waiting
    // for it; `onOpened` runs on this thread once a browser has started, never when
    // none could be.
    virtual void OpenInBrowser(const std::string& url, std::function<void()> onOpened) = 0;
};

// The MyStation command, run again when the service refused the public name.
class MyStationPort
{
public:
    virtual ~MyStationPort() = default;
    // The Broadcast MyStation command, so the user can choose another name.
    virtual void BroadcastMyStation() = 0;
};

struct ProtocolPorts
{
    PlayerWindowPort& window;
    DrawerPort& drawer;
    PanePicturePort& pane;
    DisplayPanelPort& display;
    PlaybackPort& playback;
    StationOpsPort& stations;
    AccountPort& account;
    MyStationPort& myStation;
};

} // namespace velkari
