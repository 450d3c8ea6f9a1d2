/*
 * Turns passwords into Argon2id strings that carry their own salt and cost, and checks candidates
 * against them; initPasswords has to succeed before the other two are used.
 */
#include "passwords.h"

#include <sodium.h>

namespace velkari::server {

bool initPasswords()
{
    // sodium_init returns 1 when the library was already set up, so a repeated call still counts
    // as success.
    return sodium_init() >= 0;
}

std::string hashPassword(std::string_view password, HashCost cost)
{
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops = cost == HashCost::Interactive
                                       ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                       : crypto_pwhash_OPSLIMIT_MIN;
    const size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                                     : crypto_pwhash_MEMLIMIT_MIN;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool checkPassword(const std::string& hash, std::string_view password)
{
    // An empty hash, which is what a failed hashPassword yields, matches no password.
    if (hash.empty())
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace velkari::server
