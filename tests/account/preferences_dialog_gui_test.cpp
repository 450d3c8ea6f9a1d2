/*
 * Exercises the options sheet with real widgets: first built directly, to check its labels, its
 * speed list and the round trip from the choices handed in to those read back, then run modally
 * through RunOptions. The modal run needs its answer queued beforehand, since the call does not
 * return until the sheet closes. It shows which changes reach the settings, the window callback
 * and the prompts.
 */
#include "ui/account/preferences_dialog.h"

#include "settings/settingsstore.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/qtapp.h"
#include "support/recordingprompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace velkari {
namespace {

const QColor kColour(92, 96, 105);

TEST(PreferencesSheet, ShowsTheChoicesItWasHanded)
{
    test::qtApp();
    PreferenceChoices in;
    in.autoconnect = true;
    in.autoSavePlaylist = true;
    in.connectionSpeed = "ISDN";
    in.ratingButtons = {false, true, false};
    CPrefSheet sheet(in, kColour);

    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Options"));
    ASSERT_EQ(sheet.tabs().count(), 2);
    EXPECT_EQ(sheet.tabs().tabText(0), QStringLiteral("General"));
    EXPECT_EQ(sheet.tabs().tabText(1), QStringLiteral("Velkari"));
    EXPECT_EQ(sheet.general().autoconnect->text(), QStringLiteral("Autoconnect on startup"));
    EXPECT_EQ(sheet.general().alwaysOnTop->text(), QStringLiteral("Window always on top"));
    EXPECT_EQ(sheet.general().autoSavePlaylist->text(),
              QStringLiteral("Automatically save playlist changes"));

    QComboBox& speed = *sheet.personal().connectionSpeed;
    QStringList items;
    for (int i = 0; i < speed.count(); ++i)
        items << speed.itemText(i);
    EXPECT_EQ(items, (QStringList{"33.6 kbps", "56 kbps", "ISDN", "DSL", "T1 and above",
                                  "other/ don't know"}));
    EXPECT_EQ(speed.currentText(), QStringLiteral("ISDN"));

    // Nothing was touched since construction, so the choices must come back as they went in,
    // including the checkbox left at its default.
    const PreferenceChoices out = sheet.choices();
    EXPECT_TRUE(out.autoconnect);
    EXPECT_FALSE(out.alwaysOnTop);
    EXPECT_TRUE(out.autoSavePlaylist);
    EXPECT_EQ(out.connectionSpeed, "ISDN");
    EXPECT_EQ(out.ratingButtons, in.ratingButtons);

    sheet.show();
    // The two pictures are saved for looking at and compared with nothing; the wait makes sure the
    // window is on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.grab().save(QStringLiteral(VELKARI_BINARY_DIR "/options_general.png"));
    sheet.tabs().setCurrentIndex(1);
    sheet.grab().save(QStringLiteral(VELKARI_BINARY_DIR "/options_velkari.png"));
}

TEST(PreferencesSheet, OkAppliesWhatTheUserChangedAndCancelNothing)
{
    test::qtApp();
    SettingsRecord settings{};
    SetDefaults(settings);
    ConnectionState connection;
    test::RecordingPrompts prompts;
    int onTopCalls = 0;
    PreferencePorts ports{prompts, connection, nullptr, [&] { ++onTopCalls; }};

    // Answers the modal sheet from inside its loop, as a user would.
    auto answer = [](bool ok) {
        // Queued with a zero delay, this runs once the sheet's own event loop spins; by then the
        // sheet is the active modal widget. The null check returns from this lambda only, not from
        // the test.
        QTimer::singleShot(0, [ok] {
            auto* sheet = qobject_cast<CPrefSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            QTest::mouseClick(sheet->general().alwaysOnTop, Qt::LeftButton);
            sheet->tabs().setCurrentIndex(1);
            QTest::mouseClick(sheet->personal().ratings[2], Qt::LeftButton);
            sheet->personal().connectionSpeed->setCurrentIndex(3); // DSL
            QTest::mouseClick(ok ? &sheet->okButton() : &sheet->cancelButton(), Qt::LeftButton);
        });
    };

    // Both runs make the same changes and differ in the closing button. The counts of one on-top
    // call and one message box after the second run therefore also prove that the cancelled run
    // produced neither.
    answer(false);
    EXPECT_FALSE(RunOptions(settings, ports, kColour, nullptr));
    EXPECT_EQ(settings.alwaysOnTop, 0);
    EXPECT_EQ(settings.ratingMode, 0);
    EXPECT_EQ(fieldText(settings.connectionSpeed), "56 kbps");

    answer(true);
    EXPECT_TRUE(RunOptions(settings, ports, kColour, nullptr));
    EXPECT_EQ(settings.alwaysOnTop, 1);
    EXPECT_EQ(onTopCalls, 1);
    EXPECT_EQ(settings.ratingMode, 2);
    EXPECT_EQ(fieldText(settings.connectionSpeed), "DSL");
    EXPECT_EQ(settings.modemConnection, 0);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{kSpeedChangedText});
}

} // namespace
} // namespace velkari
