#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The SRT input's settings, their checks, its extra FFmpeg options and the srt:// URL
// handed to FFmpeg. Other libraries compile this header to share the settings record.
namespace Orvex::Native::Media::Sources::Srt
{

inline constexpr std::wstring_view kSrtInputSourceProviderKey = L"SrtInput";
inline constexpr std::wstring_view kSrtInputPassphraseSecretPurpose = L"srt.input.passphrase";

struct SrtInputSourceSettings
{
    // "caller", "listener" or "rendezvous" in any case; empty is caller.
    std::wstring mode = L"caller";
    // Empty: 0.0.0.0 for a listener, else 127.0.0.1.
    std::wstring host = L"127.0.0.1";
    std::int32_t port = 9000;
    std::wstring streamId;
    // A user secret: never logged or shown.
    std::wstring passphrase;
    std::wstring passphraseSecretId;
    std::int32_t latencyMs = 120;
    std::int32_t peerLatencyMs = 120;
    // 0 (not set), 16, 24 or 32 bytes.
    std::int32_t encryptionKeyLength = 0;
    std::wstring extraArgs;
};

struct SrtInputOption
{
    std::wstring name;
    std::wstring value;
};

struct SrtInputOptionParseResult
{
    MediaResult result;
    std::vector<SrtInputOption> options;
};

// A refusal (code InvalidArgument, no key) whose text is our own sentence and reaches
// the caller as written, although it names FFmpeg, the runtime or a URL scheme.
MediaResult InputSettingFailure(std::wstring message);

MediaProviderDescriptor BuildSrtInputSourceDescriptor();
Runtime::Providers::SourceProviderCatalogEntry SrtInputCatalogEntry();

SrtInputSourceSettings ParseSrtSettings(const Runtime::Providers::SourceProviderSettings& settings);
// Reveals the protected passphrase into `settings` unless one was typed.
Runtime::Providers::SourceProviderResult
ResolveProtectedPassphrase(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                           SrtInputSourceSettings& settings);

MediaResult ValidateSrtInputSourceSettings(const SrtInputSourceSettings& settings);
SrtInputOptionParseResult ParseSrtInputExtraArgs(std::wstring_view text);

std::wstring NormalizeMode(std::wstring_view mode);
std::wstring NormalizeHost(std::wstring_view host, std::wstring_view mode);
// The URL carries the passphrase when one is set: it goes to the input opener only.
std::wstring BuildSrtInputUrl(const SrtInputSourceSettings& settings);

} // namespace Orvex::Native::Media::Sources::Srt
