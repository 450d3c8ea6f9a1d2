/*
 * Drives the listener dialogs as a user would, with simulated clicks and keys, and checks what
 * they write back. Each test calls qtApp() before it creates widgets, and most show a dialog and
 * read its fields through accessors. Messages land in RecordingPrompts instead of opening boxes,
 * so a refused accept() can be checked while the dialog stays open. MyStationEditDialog changes
 * the caller's list directly, while the other two dialogs give their values through form(). The
 * last test goes through QtListenerDialogs, whose modal calls block, so a timer has to act on the
 * dialog from inside.
 */
#include "state/settingsrecord.h"
#include "stations/station.h"
#include "support/qtapp.h"
#include "support/recordingprompts.h"
#include "ui/stations/broadcast_dialog.h"
#include "ui/stations/mystation_dialog.h"
#include "ui/stations/qtlistenerdialogs.h"
#include "ui/stations/review_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace velkari {
namespace {

const QColor kColour(52, 64, 96);

QStringList texts(const QListWidget& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.item(i)->text();
    return out;
}

// visualItemRect() gives viewport coordinates, so the click must go to the viewport and not to the
// list box. The row has to exist and be laid out, which is why the dialog is shown first.
void clickRow(QListWidget& box, int row)
{
    QRect r = box.visualItemRect(box.item(row));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, r.center());
}

TEST(MyStationEditDialog, RemoveTakesTheSelectedTitleOutAtOnce)
{
    test::qtApp();
    MyStationList list = {{1, "Zebra", "Ann"},
                          {2, "Apple", "Bob"},
                          {3, "Say \"Hi\", then go", "Cy"},
                          {4, "Apple", "Dee"}};
    MyStationEditDialog dialog(list, kColour);
    dialog.show();
    QListWidget& box = *dialog.listBox();
    // Rows are sorted by title while the list keeps its own order. The two Apples stay as in the
    // list, Bob before Dee, so a row number is not a list index.
    EXPECT_EQ(texts(box), (QStringList{"\"Apple,\" by Bob", "\"Apple,\" by Dee",
                                       "\"Say \"Hi\", then go,\" by Cy", "\"Zebra,\" by Ann"}));
    EXPECT_FALSE(dialog.removeButton()->isEnabled());

    clickRow(box, 1); // Dee's Apple goes, not the first Apple of the list (Bob's)
    EXPECT_TRUE(dialog.removeButton()->isEnabled());
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    ASSERT_EQ(list.size(), 3u);
    // Row 1 was track 4, the last list entry. Tracks 1, 2 and 3 remain in their old order, so
    // list[1] is track 2.
    EXPECT_EQ(list[1].trackId, 2);
    EXPECT_EQ(list[2].trackId, 3);
    EXPECT_EQ(texts(box), (QStringList{"\"Apple,\" by Bob", "\"Say \"Hi\", then go,\" by Cy",
                                       "\"Zebra,\" by Ann"}));

    // A title with quotation marks and a comma is found as it is.
    clickRow(box, box.row(box.findItems("\"Say", Qt::MatchStartsWith).front()));
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "Zebra");
    EXPECT_EQ(list[1].trackId, 2);

    box.clearSelection();
    EXPECT_FALSE(dialog.removeButton()->isEnabled());
    dialog.removeSelected(); // nothing selected: nothing happens
    EXPECT_EQ(list.size(), 2u);
}

TEST(BroadcastDialog, LimitsTheFieldsAndStaysOpenUntilTheChecksPass)
{
    test::qtApp();
    SettingsRecord settings{};
    StationCatalogue catalogue;
    catalogue.append(std::make_unique<CStation>("axis", "Axis", 0, &settings));
    test::RecordingPrompts prompts;
    BroadcastDialog dialog({false, "", "", "old note"}, catalogue, prompts, kColour);
    dialog.show();

    QStringList genres;
    for (int i = 0; i < dialog.genreBox()->count(); ++i)
        genres << dialog.genreBox()->itemText(i);
    EXPECT_EQ(genres.size(), 17);
    EXPECT_LT(genres.indexOf("R&B/Urban"), genres.indexOf("Reggae"));
    // The form came with an empty genre, so nothing is preselected and the user has to choose.
    EXPECT_EQ(dialog.genreBox()->currentIndex(), -1);
    EXPECT_EQ(dialog.commentsEdit()->toPlainText(), "old note");

    // Differs from the catalogue's "Axis" only in case and still counts as taken. The genre is
    // checked first, so the name message appears only at the second accept().
    QTest::keyClicks(dialog.nameEdit(), "AXIS");
    dialog.accept();
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"The genre field is required."});
    dialog.genreBox()->setCurrentIndex(dialog.genreBox()->findText("Blues"));
    dialog.accept();
    EXPECT_EQ(prompts.messageBoxes.back(),
              "I'm sorry, there's already a station called 'AXIS'. Please pick a unique name");
    EXPECT_TRUE(dialog.isVisible());

    dialog.nameEdit()->clear();
    QTest::keyClicks(dialog.nameEdit(), "A name well past twenty-four letters");
    // Typing stops at 24 characters, and the hyphen is the 24th.
    EXPECT_EQ(dialog.nameEdit()->text(), "A name well past twenty-");
    dialog.commentsEdit()->clear();
    QTest::keyClicks(dialog.commentsEdit(), "two");
    QTest::keyClick(dialog.commentsEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.commentsEdit(), QString(250, 'x'));
    // "two", the line break and 250 letters would make 254 characters; the field holds 199, and
    // the break counts as one.
    EXPECT_EQ(dialog.commentsEdit()->toPlainText().size(), 199);
    // The click goes near the left edge, where the check mark is drawn, since the middle of a wide
    // box may lie outside the part that reacts.
    QTest::mouseClick(dialog.publicBox(), Qt::LeftButton, {}, QPoint(6, 6));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    BroadcastForm f = dialog.form();
    EXPECT_TRUE(f.makePublic);
    EXPECT_EQ(f.publicName, "A name well past twenty-");
    EXPECT_EQ(f.genre, "Blues");
    EXPECT_EQ(f.comments.substr(0, 5), "two\nx");
}

TEST(ReviewDialog, RatesOneToFiveAndChecksTheReview)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    ReviewDialog dialog("What do you think about <b>Ann</b>?", prompts, kColour);
    dialog.show();
    EXPECT_EQ(dialog.promptLabel()->text(), "What do you think about <b>Ann</b>?");
    // As plain text the tags in a name are shown as typed and not rendered as bold.
    EXPECT_EQ(dialog.promptLabel()->textFormat(), Qt::PlainText);
    QSlider& slider = *dialog.ratingSlider();
    EXPECT_EQ(slider.value(), 3);
    slider.setFocus();
    // From 3, two key presses reach 5; the other two show that the slider stops at its upper end.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 5);

    dialog.accept();
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"The review field is required."});

    QTest::keyClicks(dialog.subjectEdit(), "Re: " + QString(80, 's'));
    // "Re: " and 80 letters make 84 characters, of which the first 63 stay. The colon is among
    // them and causes the refusal below.
    EXPECT_EQ(dialog.subjectEdit()->text().size(), 63);
    QTest::keyClicks(dialog.reviewEdit(), "one");
    QTest::keyClick(dialog.reviewEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.reviewEdit(), "two");
    dialog.accept();
    // The review is now filled in, so the check gets as far as the subject, where a colon is not
    // accepted. The dialog stays open for a correction.
    EXPECT_NE(prompts.messageBoxes.back().find("':' in the 'subject' field"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());

    dialog.subjectEdit()->setText("Fine");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ReviewForm f = dialog.form();
    EXPECT_EQ(f.rating, 5);
    EXPECT_EQ(f.subject, "Fine");
    EXPECT_EQ(f.review, "one\ntwo");
    QTest::keyClicks(dialog.reviewEdit(), QString(700, 'r'));
    // "one", the break and "two" take 7 characters, so 593 of the 700 letters fit before the limit
    // of 600.
    EXPECT_EQ(dialog.reviewEdit()->toPlainText().size(), 600);
}

TEST(ListenerDialogs, PaintTheDialogColourWithWhiteTexts)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    StationCatalogue catalogue;
    MyStationList list;
    // Declared after the list, catalogue and prompts that the dialogs are given, so the dialogs
    // are destroyed before them.
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<MyStationEditDialog>(list, kColour));
    dialogs.push_back(
        std::make_unique<BroadcastDialog>(BroadcastForm{}, catalogue, prompts, kColour));
    dialogs.push_back(std::make_unique<ReviewDialog>("Why?", prompts, kColour));
    for (auto& d : dialogs) {
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
        QImage image = d->grab().toImage();
        // Samples a point just inside the lower left corner, where no control covers the
        // background.
        EXPECT_EQ(QColor(image.pixel(1, image.height() - 2)), kColour);
        for (QLabel* label : d->findChildren<QLabel*>()) {
            // Labels that show a picture have no text to colour and are passed over.
            if (label->pixmap().isNull()) {
                EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            }
        }
    }
}

TEST(ListenerDialogs, ModalFormHandsBackWhatWasAccepted)
{
    test::qtApp();
    test::RecordingPrompts prompts;
    StationCatalogue catalogue;
    QtListenerDialogs dialogs(kColour, catalogue, prompts);
    BroadcastForm form{true, "Late Show", "Jazz", ""};
    // Must be queued before the call below, which does not return until its dialog closes. The
    // timer fires in the dialog's own event loop, when it is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<BroadcastDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->nameEdit()->setText("Early Show");
        d->accept();
    });
    ASSERT_TRUE(dialogs.RunBroadcastForm(form));
    // The form goes both ways: the dialog starts with its values, the edited name comes back, and
    // the untouched genre is still Jazz.
    EXPECT_EQ(form.publicName, "Early Show");
    EXPECT_EQ(form.genre, "Jazz");

    // Closing the window counts as cancelling, so the call returns an empty result.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialogs.RunReviewDialog("Why?"));
}

} // namespace
} // namespace velkari
