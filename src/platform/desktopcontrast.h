#pragma once
// Whether the desktop asks for high contrast, as the desktop portal tells
// (org.freedesktop.appearance "contrast": 1 is high). Qt 6.4 reports no such
// setting itself. Nothing when no portal answers within a short wait, which is
// what a desktop without one looks like.
//
// User-interface thread; it waits on the session bus for at most `waitMs`.

#include <optional>

namespace velkari {

std::optional<bool> DesktopAsksHighContrast(int waitMs = 300);

} // namespace velkari
