/*
 * Keeps the choice as the text "1" or "0"; a store that won't open, a missing value or other text
 * reads as no choice.
 */
#include "ui/high_contrast.h"

#include "platform/keystore.h"

namespace velkari {

std::optional<bool> ReadHighContrast(KeyStore& keys)
{
    if (!keys.open())
        return std::nullopt;
    const std::optional<std::string> text = keys.readText(kHighContrastValue);
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

bool WriteHighContrast(KeyStore& keys, bool on)
{
    return keys.open() && keys.writeText(kHighContrastValue, on ? "1" : "0");
}

} // namespace velkari
