#pragma once
// Builds the server message object for a type byte from its payload (the
// datagram after its 5-byte header). Null for a type the server never sends
// (0 is the framing's own, then 1, 4, 5 and everything outside 2 to 22).

#include "protocol/servermessage.h"

#include <memory>
#include <span>

namespace velkari {

std::unique_ptr<CServerMessage> ParseServerMessage(int type, std::span<const uint8_t> payload);

} // namespace velkari
