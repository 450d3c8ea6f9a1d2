#pragma once
// Password hashing: Argon2id through libsodium's crypto_pwhash_str. The stored
// string carries its own parameters, so checking follows whatever cost the hash
// was made with. Both calls are slow on purpose; the service runs them off its
// datagram loop.

#include <string>
#include <string_view>

namespace velkari::server {

enum class HashCost
{
    Interactive, // libsodium's interactive limits: the normal choice
    Minimum,     // the least the algorithm allows: tests and load runs only
};

// False when libsodium cannot start.
bool initPasswords();
// Empty when hashing failed (out of memory).
std::string hashPassword(std::string_view password, HashCost cost);
bool checkPassword(const std::string& hash, std::string_view password);

} // namespace velkari::server
