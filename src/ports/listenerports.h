#pragma once
// What the listener's own commands (MyStation, ratings, reviews, the service's
// pages) need besides the station ports: their requests, the player window's rate
// menu and buttons, their dialogs and the browser.
//
// All calls are made on the user-interface thread. Ports keep no reference to
// what they are handed. Requests never fail from the caller's view: they are
// queued for reliable sending and their loss is the connection's business.

#include "state/stationrecords.h"

#include <optional>
#include <string>
#include <vector>

namespace velkari {

// Request 14 as it goes on the wire: no tracks (and then no comments) when it
// withdraws the station or the list is too short to be listened to.
struct MyStationPublication
{
    std::string publicName;
    std::string comments;
    std::string genre;
    std::vector<MyStationTrackWeight> tracks;
    bool withdraw = false;
};

class ListenerRequests
{
public:
    virtual ~ListenerRequests() = default;
    // Type 10; previousRating is -1 when the track had no rating.
    virtual void SendRateTrack(int trackId, int previousRating, int newRating) = 0;
    // Type 13; the review holds no carriage returns.
    virtual void SendReview(int trackId, int rating, const std::string& subject,
                            const std::string& review) = 0;
    // Type 14.
    virtual void SendMyStationInfo(const MyStationPublication& publication) = 0;
    // Type 22: the artist page is being shown.
    virtual void SendArtistInfo(int artistId) = 0;
};

// The player window's parts these commands touch.
class ListenerControls
{
public:
    virtual ~ListenerControls() = default;
    // Radio-checks the rate menu item of the rating (position 10 - rating);
    // -1 leaves every rating item unchecked.
    virtual void CheckRatingMenu(int rating) = 0;
    // ResetState on the rate button (1016) and on the artist button (1018).
    virtual void ResetRateButton() = 0;
    virtual void ResetArtistButton() = 0;
};

// The tag information box of the current local file.
class LocalTagInfo
{
public:
    virtual ~LocalTagInfo() = default;
    virtual void ShowLocalTagInfo() = 0;
};

struct BroadcastForm
{
    bool makePublic = false;
    std::string publicName;
    std::string genre;
    std::string comments;
};

struct ReviewForm
{
    int rating = 3; // 1 to 5
    std::string subject;
    std::string review;
};

// The modal dialogs. Each returns when the user has closed it; a form that is
// accepted has passed its checks (the dialog shows their messages itself).
class ListenerDialogs
{
public:
    virtual ~ListenerDialogs() = default;
    // The MyStation edit dialog. "Remove" takes entries out of the list at once;
    // true for "OK", false for "Cancel" (the caller restores the list).
    virtual bool RunEditMyStation(MyStationList& list) = 0;
    // The broadcast form, filled from and, on "OK", written back to form.
    virtual bool RunBroadcastForm(BroadcastForm& form) = 0;
    // The review dialog with its prompt; the posted review, or nothing.
    virtual std::optional<ReviewForm> RunReviewDialog(const std::string& prompt) = 0;
};

// Opens a service page in the default browser. Returns at once; a browser that
// cannot be started is reported by the browser side. The artist page address
// comes from the server, so only http and https addresses may be opened
// (BrowserLauncher::OpenInBrowser refuses the rest).
class WebPages
{
public:
    virtual ~WebPages() = default;
    // False when the page could not be opened.
    virtual bool OpenInBrowser(const std::string& url) = 0;
};

struct ListenerPorts
{
    ListenerRequests& requests;
    ListenerControls& controls;
    ListenerDialogs& dialogs;
    WebPages& pages;
    LocalTagInfo& tagInfo;
};

} // namespace velkari
