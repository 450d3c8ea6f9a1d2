#pragma once
// The face's five preset buttons as the stations see them: each shows its
// station's name as label, tooltip and description, and latches while its
// station plays. User-interface thread only; the buttons outlive this object.

#include "ports/stationsports.h"

#include <array>
#include <string>

namespace velkari {

class CSkinButton;

class PresetRow final : public PresetButtons
{
public:
    using Buttons = std::array<CSkinButton*, kPresetCount>;

    void setButtons(const Buttons& buttons) { m_buttons = buttons; }
    // The tooltips are the buttons' own again, as when they were made.
    void forgetTooltips() { m_tooltip.fill(false); }

    void RefreshPresetButtons(const std::array<std::string, kPresetCount>& names) override;
    bool IsPresetLatched(int preset) const override;
    void SetPresetLatched(int preset, bool latched) override;

private:
    Buttons m_buttons{};
    // Which buttons carry a station's name as tooltip.
    std::array<bool, kPresetCount> m_tooltip{};
};

} // namespace velkari
