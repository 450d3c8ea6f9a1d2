/*
 * Turns calls on five listener interfaces into short text lines, such as "RateTrack 5 0 8", and
 * appends them to a vector the caller owns. ports() hands out this one recorder in all five roles,
 * so whichever port a command uses, its line lands in call order. The dialog methods log first and
 * run the answer function afterwards, so anything the answer itself logs follows the dialog's own
 * line. Station publications and the broadcast form are also kept whole in members, for tests that
 * need the fields and not just the text.
 */
#pragma once
// Records the listener commands' requests and window calls into a log shared with
// the station ports' recorder, so a test sees one sequence. The dialogs answer
// through functions the test sets; a dialog left unset is cancelled.

#include "ports/listenerports.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkari::test {

class RecordingListenerPorts final : public ListenerRequests,
                                     public ListenerControls,
                                     public ListenerDialogs,
                                     public WebPages,
                                     public LocalTagInfo
{
public:
    // Keeps a reference to the log, so the vector passed in must outlive the recorder.
    explicit RecordingListenerPorts(std::vector<std::string>& log) : m_log(log) {}

    ListenerPorts ports() { return {*this, *this, *this, *this, *this}; }

    // ListenerRequests
    void SendRateTrack(int trackId, int previousRating, int newRating) override
    {
        log("RateTrack " + std::to_string(trackId) + " " + std::to_string(previousRating) + " " +
            std::to_string(newRating));
    }
    void SendReview(int trackId, int rating, const std::string& subject,
                    const std::string& review) override
    {
        log("Review " + std::to_string(trackId) + " " + std::to_string(rating) + " [" + subject +
            "] [" + review + "]");
    }
    // "MyStationInfo withdraw|keep [name] [genre] [comments] n id:weight ..."
    void SendMyStationInfo(const MyStationPublication& p) override
    {
        // An empty field still shows as [], which keeps the positions readable: withdrawing "Mine"
        // with genre "Rock", no comments and no tracks gives "MyStationInfo withdraw [Mine] [Rock]
        // [] 0".
        std::string text = std::string("MyStationInfo ") + (p.withdraw ? "withdraw" : "keep") +
                           " [" + p.publicName + "] [" + p.genre + "] [" + p.comments + "] " +
                           std::to_string(p.tracks.size());
        for (const auto& t : p.tracks)
            text += " " + std::to_string(t.trackId) + ":" + std::to_string(t.weight);
        log(text);
        publications.push_back(p);
    }
    void SendArtistInfo(int artistId) override { log("ArtistInfo " + std::to_string(artistId)); }

    // ListenerControls
    void CheckRatingMenu(int rating) override { log("CheckRatingMenu " + std::to_string(rating)); }
    void ResetRateButton() override { log("ResetRateButton"); }
    void ResetArtistButton() override { log("ResetArtistButton"); }
    void ShowLocalTagInfo() override { log("ShowLocalTagInfo"); }

    // ListenerDialogs
    bool RunEditMyStation(MyStationList& list) override
    {
        log("RunEditMyStation");
        // The answer edits the caller's list in place; false is what a cancelled dialog returns.
        return editAnswer ? editAnswer(list) : false;
    }
    bool RunBroadcastForm(BroadcastForm& form) override
    {
        log("RunBroadcastForm");
        // Copied before the answer runs, because the answer may change the form; a test can then
        // still check what the dialog was opened with.
        shownBroadcastForm = form;
        return broadcastAnswer ? broadcastAnswer(form) : false;
    }
    std::optional<ReviewForm> RunReviewDialog(const std::string& prompt) override
    {
        log("RunReviewDialog " + prompt);
        return reviewAnswer ? reviewAnswer() : std::nullopt;
    }

    // WebPages
    bool OpenInBrowser(const std::string& url) override
    {
        log("OpenInBrowser " + url);
        return true;
    }

    std::function<bool(MyStationList&)> editAnswer;
    std::function<bool(BroadcastForm&)> broadcastAnswer;
    std::function<std::optional<ReviewForm>()> reviewAnswer;
    std::optional<BroadcastForm> shownBroadcastForm;
    std::vector<MyStationPublication> publications;

private:
    void log(std::string text) { m_log.push_back(std::move(text)); }

    std::vector<std::string>& m_log;
};

} // namespace velkari::test
