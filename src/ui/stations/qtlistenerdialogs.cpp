/*
 * Runs each form as a local modal dialog and hands a filled form back only when the user accepted;
 * the song list differs, since its dialog edits the caller's list directly.
 */
#include "ui/stations/qtlistenerdialogs.h"

#include "ui/stations/broadcast_dialog.h"
#include "ui/stations/mystation_dialog.h"
#include "ui/stations/review_dialog.h"

namespace velkari {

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
    // Copied while the dialog, which owns the input fields, still exists.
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

} // namespace velkari
