/*
 * Drives the equalizer window first against a recording decoder, which shows exactly which
 * messages a click or key sends, and then against a real player with null audio output. The dialog
 * requests the equalizer state on construction and receives it through onEqualizerState; user
 * changes go out as SetEqualizer with a whole table, or with none while the box is off. Slider
 * values run opposite to table gains, so the top of a slider is -100 and means a gain of 100. Two
 * further tests render the dialog and judge its pixels and geometry.
 */
#include "ui/playback/equalizer_window.h"

#include "support/guiapp.h"
#include "support/qtapp.h"
#include "support/recordingdecoder.h"
#include "support/recordingprompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// GoogleTest builds a fresh fixture for each test, so decoder.sent starts empty and absolute
// message counts can be compared.
class EqualizerWindowTest : public ::testing::Test
{
protected:
    // Qt needs its application object before the first widget is constructed.
    EqualizerWindowTest() { test::qtApp(); }

    // Needs at least one sent message; constructing the dialog already supplies one, its
    // RequestEqualizer.
    const ControlMessage& last() const { return decoder.sent.back(); }

    // As a member it outlives the dialogs, which are locals of the test bodies and hold a pointer
    // to it.
    test::RecordingDecoder decoder;
};

TEST_F(EqualizerWindowTest, OpensAskingTheDecoderWithEverythingFlat)
{
    CEqualizerDialog dialog(&decoder, QColor(92, 96, 105));
    EXPECT_EQ(decoder.codes(), std::vector<ControlCode>{ControlCode::RequestEqualizer});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Equalizer"));
    EXPECT_FALSE(dialog.enableBox().isChecked());
    EXPECT_EQ(dialog.positions(), SliderPositions{});
    EXPECT_EQ(dialog.slider(0).minimum(), -100);
    EXPECT_EQ(dialog.slider(0).maximum(), 100);

    // The decoder says it is off: nothing changes, nothing is sent.
    dialog.onEqualizerState(nullptr);
    EXPECT_FALSE(dialog.enableBox().isChecked());
    EXPECT_EQ(decoder.sent.size(), 1u);
}

TEST_F(EqualizerWindowTest, EnablingAndMovingSendTheWholeTableAndOffSendsNull)
{
    CEqualizerDialog dialog(&decoder, QColor(92, 96, 105));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTest::mouseClick(&dialog.enableBox(), Qt::LeftButton);
    ASSERT_EQ(last().code, ControlCode::SetEqualizer);
    // A flat table and no table are different messages: the first means on with zero gains, the
    // second means off.
    EXPECT_TRUE(last().hasTable);
    EXPECT_EQ(last().table, EqualizerTable{});

    // Slider 8 pushed to the top with the keyboard.
    QSlider& treble = dialog.slider(7);
    treble.setFocus();
    QTest::keyClick(&treble, Qt::Key_Home);
    EXPECT_EQ(treble.value(), -100) << "Home is the top";
    EXPECT_LT(treble.sliderPosition(), 0);
    ASSERT_TRUE(last().hasTable);
    // The last slider at -100 sets bands 20 to 31 to 100, and the same bands again 32 entries
    // later, at 52 to 63, because the table holds both channels one after the other.
    for (int band = 20; band < 32; ++band) {
        EXPECT_EQ(last().table[band], 100);
        EXPECT_EQ(last().table[32 + band], 100);
    }
    EXPECT_EQ(last().table[19], 0);

    // Off: the null table, also for every later move.
    QTest::mouseClick(&dialog.enableBox(), Qt::LeftButton);
    EXPECT_FALSE(last().hasTable);
    const std::size_t sent = decoder.sent.size();
    QTest::keyClick(&treble, Qt::Key_PageDown);
    ASSERT_EQ(decoder.sent.size(), sent + 1);
    EXPECT_EQ(last().code, ControlCode::SetEqualizer);
    EXPECT_FALSE(last().hasTable);
}

TEST_F(EqualizerWindowTest, TheDecodersStateMovesTheSlidersWithoutSendingIt)
{
    CEqualizerDialog dialog(&decoder, QColor(92, 96, 105));
    EqualizerTable table{};
    table[0] = 60;
    table[8] = -30;
    // These differ from band 8, though one slider covers 8 to 13. The slider is expected to follow
    // the first band of its range, so -30 in band 8 gives 30 and the 90s are not shown.
    for (int band = 9; band <= 13; ++band)
        table[band] = 90;
    for (int band = 20; band < 32; ++band)
        table[band] = 100;
    dialog.onEqualizerState(table.data());
    EXPECT_TRUE(dialog.enableBox().isChecked());
    EXPECT_EQ(dialog.positions(), (SliderPositions{-60, 0, 0, 0, 0, 30, 0, -100}));
    // Still only the opening request: sliders moved by the decoder's state must not echo a
    // SetEqualizer back.
    EXPECT_EQ(decoder.codes(), std::vector<ControlCode>{ControlCode::RequestEqualizer});

    // Switched off elsewhere: the box clears, the sliders stay.
    dialog.onEqualizerState(nullptr);
    EXPECT_FALSE(dialog.enableBox().isChecked());
    EXPECT_EQ(dialog.positions()[0], -60);
    EXPECT_EQ(decoder.sent.size(), 1u);

    dialog.onEqualizerState(table.data());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab().save(QStringLiteral(VELKARI_BINARY_DIR "/equalizer_window.png"));
}

// Counts the decoder's equalizer answers, so the test acts only after each arrived.
struct StateCounter final : DecoderEvents
{
    void onEqualizerState(const int8_t*) override { ++answers; }
    int answers = 0;
};

// The knobs are the face's metal, not the toolkit's near-white, resting and held.
TEST_F(EqualizerWindowTest, TheKnobsAreMetalNotWhite)
{
    CEqualizerDialog dialog(&decoder, QColor(92, 96, 105));
    dialog.show();
    QSlider& slider = dialog.slider(0);
    const auto brightest = [&] {
        // The geometry is in the parent's coordinates, so the crop fits a slider that is a direct
        // child of the dialog.
        const QImage shot = dialog.grab().toImage().copy(slider.geometry());
        int most = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                most = std::max(most, QColor(shot.pixel(x, y)).lightness());
        return most;
    };
    EXPECT_LT(brightest(), 224);
    // Gives the pressed look without a mouse, so the held knob is drawn in the next grab.
    slider.setSliderDown(true);
    EXPECT_LT(brightest(), 224);
}

TEST_F(EqualizerWindowTest, EachSliderIsLabelledWithItsBandsUnderIt)
{
    CEqualizerDialog dialog(&decoder, QColor(92, 96, 105));
    const char* const expected[] = {"0-0.7",   "0.7-1.4", "1.4-2.8", "2.8-4.1",
                                    "4.1-5.5", "5.5-9.6", "9.6-14",  "14-22"};
    // Starting at -1 lets the first text begin at x = 0 but not left of the window.
    int previousRight = -1;
    for (int i = 0; i < kEqualizerSliderCount; ++i) {
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("bandLabel%1").arg(i + 1));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->text(), QString::fromLatin1(expected[i]));
        // Drawn in the dialogs' white: its brightest pixel is white.
        const QImage shot = label->grab().toImage();
        int brightest = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The smallest channel decides, so a bright but coloured pixel does not pass for
                // white: (255, 200, 0) counts as 0.
                brightest = std::max(brightest, std::min({c.red(), c.green(), c.blue()}));
            }
        EXPECT_GE(brightest, 240) << expected[i];
        const QRect slider = dialog.slider(i).geometry();
        EXPECT_GT(label->y(), slider.bottom()) << "under its slider";
        EXPECT_LE(label->geometry().bottom(), dialog.height() - 1) << "inside the window";
        // The text itself, centred under the slider, clears its neighbours' texts.
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        // With a centre of 40 and a text 30 wide, the text spans 25 to 55, so the next one must
        // start beyond 55.
        const int left = slider.center().x() - width / 2;
        EXPECT_GT(left, previousRight) << expected[i] << " runs into its neighbour";
        previousRight = left + width;
    }
}

TEST(EqualizerWithEngine, ReopeningShowsWhatTheDecoderKept)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    EngineOptions options;
    options.audioOutput = "null";
    options.nullAsFastAsPossible = true;
    CPlayerEvents player(prompts, options);
    ASSERT_NE(player.ControlHandle(), nullptr);
    StateCounter counter;
    player.addListener(&counter);

    // Runs `act` on the open window once the decoder has answered its request. A
    // timer of 1 ms rather than 0: a zero timer is a posted event, and inside one
    // the decoder's posted answers would wait for the outer loop.
    auto whenAnswered = [&](int answers, std::function<void(CEqualizerDialog&)> act) {
        // Scheduled before the modal window opens, as that call blocks until it closes. The count
        // and action are captured by value because whenAnswered has returned by the time the timer
        // fires.
        QTimer::singleShot(1, [&, answers, act] {
            auto* dialog = qobject_cast<CEqualizerDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(test::processEventsUntil([&] { return counter.answers >= answers; }));
            act(*dialog);
            // Ends the modal loop, which lets RunEqualizerWindow return to the test.
            dialog->reject();
        });
    };

    whenAnswered(1, [](CEqualizerDialog& d) {
        EXPECT_FALSE(d.enableBox().isChecked()) << "every run starts with the equalizer off";
        // Enabled before the sliders move, since a move with the box off sends no table and the
        // decoder would have no gains to keep.
        QTest::mouseClick(&d.enableBox(), Qt::LeftButton);
        d.slider(5).setValue(-40);
        d.slider(0).setValue(70);
    });
    RunEqualizerWindow(player.ControlHandle(), &player, QColor(92, 96, 105), nullptr);

    // Copied out inside the callback, because the dialog is not available once RunEqualizerWindow
    // has returned.
    SliderPositions shown{};
    bool enabled = false;
    whenAnswered(2, [&](CEqualizerDialog& d) {
        shown = d.positions();
        enabled = d.enableBox().isChecked();
    });
    RunEqualizerWindow(player.ControlHandle(), &player, QColor(92, 96, 105), nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(shown, (SliderPositions{70, 0, 0, 0, 0, -40, 0, 0}));
    // The counter is declared after the player and so destroyed before it; unregistering keeps the
    // player from holding a dangling listener.
    player.removeListener(&counter);
}

} // namespace
} // namespace velkari
