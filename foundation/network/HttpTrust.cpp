/*
 * Keeps one process-wide set of extra certificates that can be replaced while others read it. New
 * PEM text is parsed in full outside the lock, wrapped in an immutable shared set and then swapped
 * into a single slot; the mutex guards only that slot. Readers copy the shared pointer under the
 * same mutex, and AddTo puts its certificates into an OpenSSL store, so a set still in use
 * outlives its replacement.
 */
#include "foundation/network/HttpTrust.h"

#include "foundation/network/HttpInternal.h"

#include <climits>
#include <mutex>
#include <vector>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace Orvex::Platform::Network
{

namespace
{

std::mutex& TrustMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const Detail::TrustedCertificates>& TrustSlot()
{
    static std::shared_ptr<const Detail::TrustedCertificates> slot;
    return slot;
}

} // namespace

namespace Detail
{

TrustedCertificates::TrustedCertificates(std::span<X509* const> certificates)
{
    certificates_.reserve(certificates.size());
    for (X509* certificate : certificates)
    {
        // The set holds its own reference, so the caller may release the one it has. The reserve
        // above keeps push_back from throwing after a reference was taken.
        X509_up_ref(certificate);
        certificates_.push_back(certificate);
    }
}

TrustedCertificates::~TrustedCertificates()
{
    for (X509* certificate : certificates_)
    {
        X509_free(certificate);
    }
}

bool TrustedCertificates::AddTo(X509_STORE* store) const noexcept
{
    if (store == nullptr)
    {
        return false;
    }
    bool allAdded = true;
    for (X509* certificate : certificates_)
    {
        if (X509_STORE_add_cert(store, certificate) != 1)
        {
            // A certificate that is already there is fine; anything else is not.
            const unsigned long error = ERR_peek_last_error();
            if (ERR_GET_REASON(error) != X509_R_CERT_ALREADY_IN_HASH_TABLE)
            {
                allAdded = false;
            }
        }
    }
    ERR_clear_error();
    return allAdded;
}

std::shared_ptr<const TrustedCertificates> CurrentAdditionalTrust()
{
    std::lock_guard lock(TrustMutex());
    return TrustSlot();
}

} // namespace Detail

bool SetAdditionalTrustedCertificates(std::string_view pem)
{
    if (pem.empty())
    {
        // Declared before the lock, so it is destroyed after the unlock and the old certificates
        // are freed outside the mutex.
        std::shared_ptr<const Detail::TrustedCertificates> previous;
        std::lock_guard lock(TrustMutex());
        previous.swap(TrustSlot());
        return true;
    }
    // BIO_new_mem_buf takes an int length and reads a negative one as NUL-terminated text, so a
    // larger size must not reach the cast.
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
    {
        return false;
    }
    BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (input == nullptr)
    {
        return false;
    }
    std::vector<X509*> parsed;
    bool malformed = false;
    while (true)
    {
        X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
        if (certificate == nullptr)
        {
            // The end of the text shows as "no start line"; anything else is damage.
            const unsigned long error = ERR_peek_last_error();
            if (!(ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE))
            {
                malformed = true;
            }
            break;
        }
        parsed.push_back(certificate);
    }
    // Reaching the end leaves an error queued on this thread, which a later OpenSSL call could
    // mistake for its own.
    ERR_clear_error();
    BIO_free(input);

    std::shared_ptr<const Detail::TrustedCertificates> replacement;
    const bool usable = !malformed && !parsed.empty();
    if (usable)
    {
        try
        {
            replacement = std::make_shared<const Detail::TrustedCertificates>(parsed);
        }
        catch (...)
        {
            replacement.reset();
        }
    }
    // The new set took its own references, so those from parsing are dropped on success and
    // failure alike.
    for (X509* certificate : parsed)
    {
        X509_free(certificate);
    }
    if (!replacement)
    {
        return false;
    }
    std::lock_guard lock(TrustMutex());
    TrustSlot().swap(replacement);
    return true;
}

} // namespace Orvex::Platform::Network
