/*
 * Checks how preferences move between the sheet's choices and the settings, without any window.
 * The fixture wires the ports to recorders, so a test reads prompts, sent messages and on-top
 * calls as plain lists. The usual path is PreferencesFromSettings for a starting set, a change to
 * it, then ApplyPreferences, which stores the values and acts on some of the differences.
 */
#include "account/preferences.h"

#include "protocol/servermessage.h"
#include "settings/settingsstore.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/recordingprompts.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

struct RecordingSender final : MessageSender
{
    void SendReliable(std::span<const uint8_t> m) override
    {
        sent.emplace_back(m.begin(), m.end());
    }
    std::vector<std::vector<uint8_t>> sent;
};

class PreferencesTest : public ::testing::Test
{
protected:
    PreferencesTest() { SetDefaults(settings); }

    void apply(const PreferenceChoices& c) { ApplyPreferences(c, settings, ports); }

    SettingsRecord settings{};
    ConnectionState connection;
    test::RecordingPrompts prompts;
    RecordingSender sender;
    std::vector<int> onTopApplied; // the setting as the window saw it
    // Reads the setting at the moment of the call, so a recorded 1 proves the value was stored
    // before the window was told.
    PreferencePorts ports{prompts, connection, &sender,
                          [this] { onTopApplied.push_back(settings.alwaysOnTop); }};
};

TEST_F(PreferencesTest, TheSheetStartsFromTheSettings)
{
    PreferenceChoices c = PreferencesFromSettings(settings);
    EXPECT_TRUE(c.autoconnect);
    EXPECT_FALSE(c.alwaysOnTop);
    EXPECT_TRUE(c.autoSavePlaylist);
    EXPECT_EQ(c.connectionSpeed, "56 kbps");
    // ratingMode is the index of the checked button: 0 gives the first, 2 below gives the third.
    EXPECT_EQ(c.ratingButtons, (std::array<bool, 3>{true, false, false}));

    settings.ratingMode = 2;
    settings.alwaysOnTop = 1;
    settings.autoconnect = 0;
    c = PreferencesFromSettings(settings);
    EXPECT_EQ(c.ratingButtons, (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(c.alwaysOnTop);
    EXPECT_FALSE(c.autoconnect);
}

TEST_F(PreferencesTest, ANoticeOnlyWhenTheModemFlagChanges)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool notice;
        int modem;
    };
    // The notice follows the modem flag, not the text: 56 kbps to other/ don't know keeps the flag
    // at 1 and stays quiet, while 56 kbps to ISDN takes it from 1 to 0 and notifies.
    const Case cases[] = {
        {"56 kbps", "other/ don't know", false, 1},
        {"56 kbps", "ISDN", true, 0},
        {"DSL", "T1 and above", false, 0},
        {"T1 and above", "33.6 kbps", true, 1},
        {"DSL", "", false, 0}, // nothing chosen in the list: the speed stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        setField(settings.connectionSpeed, c.from);
        // The flag must match the starting speed before apply runs, or the change would be
        // measured against the previous case's result.
        UpdateModemFlag(settings);
        prompts.messageBoxes.clear();
        PreferenceChoices choices = PreferencesFromSettings(settings);
        choices.connectionSpeed = c.to;
        apply(choices);
        EXPECT_EQ(prompts.messageBoxes, c.notice ? std::vector<std::string>{kSpeedChangedText}
                                                 : std::vector<std::string>{});
        EXPECT_EQ(settings.modemConnection, c.modem);
        EXPECT_EQ(fieldText(settings.connectionSpeed), *c.to ? c.to : c.from);
    }
}

TEST_F(PreferencesTest, AcceptingWhileConnectedAlwaysSendsTheSpeedClass)
{
    apply(PreferencesFromSettings(settings));
    EXPECT_TRUE(sender.sent.empty()) << "not connected";

    connection.playerMode = PlayerMode::ServiceListening;
    apply(PreferencesFromSettings(settings));
    ASSERT_EQ(sender.sent.size(), 1u);
    // Nothing was changed, yet a message goes out. Its first byte, 20, is ClientType::SpeedClass.
    EXPECT_EQ(sender.sent[0], (std::vector<uint8_t>{20, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(prompts.messageBoxes.empty());

    connection.playerMode = PlayerMode::ServiceConnecting;
    apply(PreferencesFromSettings(settings));
    EXPECT_EQ(sender.sent.size(), 1u) << "still logging in is not connected";
}

TEST_F(PreferencesTest, ChecksAndRatingModeAreStoredAndStayOnTopIsAppliedWhenChanged)
{
    PreferenceChoices c = PreferencesFromSettings(settings);
    c.autoconnect = false;
    c.autoSavePlaylist = false;
    c.alwaysOnTop = true;
    c.ratingButtons = {false, true, false};
    apply(c);
    EXPECT_EQ(settings.autoconnect, 0);
    EXPECT_EQ(settings.autoSavePlaylist, 0);
    EXPECT_EQ(settings.alwaysOnTop, 1);
    EXPECT_EQ(settings.ratingMode, 1);
    EXPECT_EQ(onTopApplied, std::vector<int>{1});

    apply(c);
    EXPECT_EQ(onTopApplied.size(), 1u) << "unchanged: the window is left alone";

    // The highest checked index is stored: first and third checked gives 2. With none checked the
    // stored mode stays, hence 2 again below.
    c.ratingButtons = {true, false, true}; // a later button wins
    apply(c);
    EXPECT_EQ(settings.ratingMode, 2);
    c.ratingButtons = {false, false, false};
    apply(c);
    EXPECT_EQ(settings.ratingMode, 2);
}

TEST_F(PreferencesTest, AChangedHighContrastChoiceGoesToItsSetterAndAnUnchangedOneDoesNot)
{
    std::vector<bool> chosen;
    ports.setHighContrast = [&](bool on) { chosen.push_back(on); };
    PreferenceChoices c = PreferencesFromSettings(settings);
    c.highContrast = false;
    apply(c);
    EXPECT_TRUE(chosen.empty());
    c.highContrast = true;
    apply(c);
    EXPECT_EQ(chosen, std::vector<bool>{true});
    // The choice is compared with this port value. The test's setter just records, so the new
    // state has to be entered by hand before the repeat counts as unchanged.
    ports.highContrast = true;
    apply(c);
    EXPECT_EQ(chosen.size(), 1u);
    // Without a setter the choice is not offered and nothing happens.
    ports.setHighContrast = nullptr;
    // This differs from the port's true, so it is the missing setter that keeps it quiet.
    c.highContrast = false;
    apply(c);
    EXPECT_EQ(chosen.size(), 1u);
}

} // namespace
} // namespace velkari
