#pragma once
// Whether a certificate chain and a private key (PEM texts) can serve HTTPS
// together: read as the web library will read them, before it is started, so a
// bad pair is named as such rather than as a port that cannot be bound.

#include <string>

namespace velkari::server {

// Empty when they fit; otherwise what is wrong, in the TLS library's words.
std::string TlsPairProblem(const std::string& certificatePem, const std::string& keyPem);

} // namespace velkari::server
