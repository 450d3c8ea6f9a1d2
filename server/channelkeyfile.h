#pragma once
// The service's long-term channel key in a file of its own: the secret key as
// one line of base64, readable by its owner only. Made on the first start; the
// public key, which players are given with the service's address, goes beside
// it in FILE.pub and into the log. The secret is never logged or shown.

#include "platform/channelcrypto.h"

#include <optional>
#include <string>

namespace velkari::server {

struct LoadedChannelKey
{
    ChannelKeyPair key;
    bool made = false; // the file did not exist and was written now
};

// Null with a message when the file cannot be read or written, holds no key, or
// can be read by others than its owner.
std::optional<LoadedChannelKey> loadOrMakeChannelKey(const std::string& path, std::string& error);

} // namespace velkari::server
