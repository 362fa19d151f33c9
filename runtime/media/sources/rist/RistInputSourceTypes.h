#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string>
#include <string_view>

// The RIST input's settings, their checks and the normalized rist:// address handed to
// FFmpeg. Other libraries compile this header to share the settings record.
namespace Orvex::Native::Media::Sources::Rist
{

inline constexpr std::wstring_view kRistInputSourceProviderKey = L"RistInput";
inline constexpr std::wstring_view kRistInputSecretPurpose = L"rist.input.secret";

struct RistInputSourceSettings
{
    // "rist://" then "@" to listen, then a host (IPv6 in brackets) and a port.
    std::wstring url = L"rist://@0.0.0.0:9001";
    std::int32_t profile = 1;
    std::int32_t bufferSizeMs = 1000;
    std::int32_t fifoPacketCount = 8192;
    std::int32_t packetSizeBytes = 1316;
    // A user secret: never logged or shown.
    std::wstring secret;
    std::wstring secretSecretId;
    // 0 (off), 128 or 256.
    std::int32_t encryptionBits = 0;
};

struct ParsedRistUrl
{
    std::wstring url;
    bool listen = false;
};

MediaProviderDescriptor BuildRistInputSourceDescriptor();
Runtime::Providers::SourceProviderCatalogEntry RistInputCatalogEntry();

RistInputSourceSettings ParseRistSettings(const Runtime::Providers::SourceProviderSettings& settings);
Runtime::Providers::SourceProviderResult
ResolveProtectedRistSecret(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                           RistInputSourceSettings& settings);

MediaResult ParseRistUrl(std::wstring_view text, ParsedRistUrl& parsed);
MediaResult ValidateRistInputSourceSettings(const RistInputSourceSettings& settings);
// The normalized address, or empty when it does not parse. Never carries the secret.
std::wstring BuildRistInputUrl(const RistInputSourceSettings& settings);

} // namespace Orvex::Native::Media::Sources::Rist
