#include "tlspair.h"

#include <gnutls/gnutls.h>

namespace velkari::server {

std::string TlsPairProblem(const std::string& certificatePem, const std::string& keyPem)
{
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS)
        return "the TLS library has no memory left";
    // The library reads, never writes, through these.
    const gnutls_datum_t certificate{
        reinterpret_cast<unsigned char*>(const_cast<char*>(certificatePem.data())),
        static_cast<unsigned>(certificatePem.size())};
    const gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(keyPem.data())),
                             static_cast<unsigned>(keyPem.size())};
    // The key must be the certificate's: the library checks that the two match.
    const int result = gnutls_certificate_set_x509_key_mem2(credentials, &certificate, &key,
                                                            GNUTLS_X509_FMT_PEM, nullptr, 0);
    gnutls_certificate_free_credentials(credentials);
    return result < 0 ? std::string(gnutls_strerror(result)) : std::string();
}

} // namespace velkari::server
