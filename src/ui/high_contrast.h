#pragma once
// High contrast: the display's texts in the skin's darkest colour and the focus
// mark in its lightest and darkest, for eyes that need the most contrast the skin
// allows. The listener's own choice (Options) is kept as a text value beside the
// settings; without one the player follows the desktop where it says.

#include <optional>

namespace velkari {

class KeyStore;

inline constexpr const char* kHighContrastValue = "highcontrast";

// The stored choice; nothing when the listener never made one.
std::optional<bool> ReadHighContrast(KeyStore& keys);
bool WriteHighContrast(KeyStore& keys, bool on);

} // namespace velkari
