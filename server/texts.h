#pragma once
// Texts are UTF-8 in the library, the store and the web pages, as the tags and
// the folders have them; only the wire's texts are Latin-1, the single-byte code
// page the player shows.

#include <cstddef>
#include <string>
#include <string_view>

namespace velkari::server {

// The wire's Latin-1 form of a text: Latin-1 letters as they are, every other
// script in Latin letters (山田太郎 "shan tián tài láng", Ελληνικά "Elleniká"),
// typographic signs as their plain forms, '?' for what has no Latin form.
// Bytes that are not UTF-8 are taken as Latin-1 already.
std::string wireText(std::string_view text);

// UTF-8 as it is; bytes that are not UTF-8 (Latin-1 from the wire, an old store)
// taken as Latin-1 characters.
std::string validUtf8(std::string_view text);
bool isUtf8(std::string_view text);

// At most maxBytes of text, never half a character.
std::string utf8Prefix(std::string_view text, std::size_t maxBytes);

} // namespace velkari::server
