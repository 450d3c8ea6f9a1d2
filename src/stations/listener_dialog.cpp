/*
 * Runs the listener commands' dialogs modally and reduces each outcome to accepted or not. A
 * broadcast or review form is handed back only on acceptance. The rating menu is ticked
 * separately, by command ids that fall as the rating rises.
 */
#include "stations/listener_dialog.h"

#include "stations/mystation_dialog.h"
#include "stations/review_dialog.h"

#include <QAction>
#include <QMenu>

namespace velkari {

namespace {

constexpr int kRate10Command = 32785;
constexpr int kRate0Command = 32795;

} // namespace

bool QtListenerDialogs::RunEditMyStation(MyStationList& list)
{
    MyStationEditDialog dialog(list, m_colour, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtListenerDialogs::RunBroadcastForm(BroadcastForm& form)
{
    BroadcastDialog dialog(form, m_catalogue, m_prompts, m_colour, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    form = dialog.form();
    return true;
}

std::optional<ReviewForm> QtListenerDialogs::RunReviewDialog(const std::string& prompt)
{
    ReviewDialog dialog(prompt, m_prompts, m_colour, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.form();
}

void CheckRatingMenu(QMenu& rateMenu, int rating)
{
    // Rating 7 gives 32795 - 7 = 32788. An unrated track (-1) gives 0, which lies outside the id
    // range, so the loop clears every tick.
    const int checked = rating >= 0 ? kRate0Command - rating : 0;
    for (QAction* a : rateMenu.actions()) {
        if (!a->data().isValid())
            continue;
        const int id = a->data().toInt();
        if (id < kRate10Command || id > kRate0Command)
            continue;
        a->setCheckable(true);
        a->setChecked(id == checked);
    }
}

} // namespace velkari
