#pragma once

#include "foundation/network/HttpClient.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

// Pieces the HTTP and WebSocket clients share; not for other areas.
namespace Orvex::Platform::Network::Detail
{

// A header name is a non-empty HTTP token; a value holds no control character other
// than tab (characters above 127 are allowed and go out as UTF-8).
bool IsValidHeaderName(std::wstring_view name) noexcept;
bool IsValidHeaderValue(std::wstring_view value) noexcept;
bool AreValidHeaders(std::span<const HttpHeader> headers) noexcept;

// Overwrites every byte with zeros (a store the compiler keeps), then empties the
// string and gives its buffer back.
void WipeString(std::string& text) noexcept;

// A UTF-8 copy of something secret, wiped when it goes.
class WipedString
{
public:
    WipedString() = default;
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    ~WipedString() { WipeString(value); }

    std::string value;
};

// "localhost" in any letter case, "127.0.0.1", "::1" and its URL form "[::1]".
bool IsLoopbackHost(std::string_view host) noexcept;

// The extra trust anchors set with SetAdditionalTrustedCertificates, as parsed
// certificates.
class TrustedCertificates
{
public:
    explicit TrustedCertificates(std::span<X509* const> certificates);
    TrustedCertificates(const TrustedCertificates&) = delete;
    TrustedCertificates& operator=(const TrustedCertificates&) = delete;
    ~TrustedCertificates();

    // Adds every certificate to `store`; duplicates are harmless. False when one could
    // not be added for another reason.
    bool AddTo(X509_STORE* store) const noexcept;

private:
    std::vector<X509*> certificates_;
};

// The current extra trust anchors; null when there are none.
std::shared_ptr<const TrustedCertificates> CurrentAdditionalTrust();

} // namespace Orvex::Platform::Network::Detail
