#pragma once
// What texts a player may send the service: the forms' character set, and the
// printable bytes of texts the service shows or stores.

#include <string_view>

namespace velkari::server {

// The character set the player's forms allow in texts sent to the service.
bool allowedFormText(std::string_view text);
// No control bytes; line breaks only where the text may have several lines.
bool printableText(std::string_view text, bool allowLineBreaks);

} // namespace velkari::server
