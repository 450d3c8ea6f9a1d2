/*
 * Puts station names on the preset buttons and reads or sets their latches. Names arrive for the
 * whole row at once, indexed from 0, while the latch calls number presets from 1. setButtons has
 * to come first, since the button pointers start out null.
 */
#include "ui/preset_row.h"

#include "ui/face_text.h"
#include "ui/skin_button.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace velkari {

namespace {

// A tooltip that looks like markup is read as markup; names from the server show
// as they are.
QString plainTip(const std::string& s)
{
    const QString text = localText(s);
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace

void PresetRow::RefreshPresetButtons(const std::array<std::string, kPresetCount>& names)
{
    for (std::size_t i = 0; i < kPresetCount; ++i) {
        CSkinButton* b = m_buttons[i];
        const std::string& name = names[i];
        // The flag tells that a station's name has replaced the button's own tooltip. An empty
        // name clears the tooltip only then, so a button without a station so far keeps its own.
        if (m_tooltip[i]) {
            if (!name.empty()) {
                b->setToolTip(plainTip(name));
            } else {
                b->setToolTip(QString());
                m_tooltip[i] = false;
            }
        } else if (!name.empty()) {
            b->setToolTip(plainTip(name));
            m_tooltip[i] = true;
        }
        b->label() = name;
        b->setAccessibleDescription(name.empty() ? QCoreApplication::translate("Face", "No station")
                                                 : localText(name));
    }
}

bool PresetRow::IsPresetLatched(int preset) const
{
    // Preset 1 is index 0; a number outside the row reads as not latched.
    if (preset < 1 || preset > kPresetCount)
        return false;
    return m_buttons[static_cast<std::size_t>(preset - 1)]->isLatched();
}

void PresetRow::SetPresetLatched(int preset, bool latched)
{
    if (preset < 1 || preset > kPresetCount)
        return;
    CSkinButton* b = m_buttons[static_cast<std::size_t>(preset - 1)];
    b->latched() = latched;
    b->Redraw();
}

} // namespace velkari
