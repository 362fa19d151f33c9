#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <string>
#include <string_view>

// How a playback source's settings become the FFmpeg input open options, and how its
// network credentials reach FFmpeg. Revealed secrets live only in private copies whose
// guards wipe them when their scope ends.
namespace Orvex::Native::Media::Sources::Playback
{

inline constexpr std::wstring_view kNetworkInputAuthenticationSecretPurpose = L"network.input.authentication-secret";

// `spec` is the network row, or null for local playback. `options` is overwritten.
MediaResult BuildInputOpenOptions(const FilePlaybackSourceSettings& settings, const NetworkPlaybackSourceSpec* spec,
                                  FfmpegInputOpenOptions& options);

// Puts the secret to use into `settings.authenticationSecret` (a private copy): the one
// typed, or the protected one revealed through `resolver`.
Runtime::Providers::SourceProviderResult
ResolveRuntimeNetworkAuthentication(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                                    const NetworkPlaybackSourceSpec* spec, FilePlaybackSourceSettings& settings);

// Puts "user:password@" into `settings.networkInputUrl` after its "://" (Basic mode).
Runtime::Providers::SourceProviderResult EmbedBasicNetworkCredentials(FilePlaybackSourceSettings& settings);

// UTF-8 bytes, unreserved ASCII kept and the rest as %XX; empty for an empty text or one
// holding a surrogate or a value above U+10FFFF.
std::wstring PercentEncodeUserInfo(std::wstring_view text);

// Overwrites every character, then empties the text.
void SecureClearText(std::wstring& text) noexcept;

// Wipes the secret, the endpoint and the request headers of one settings copy.
class SensitivePlaybackSettingsGuard
{
public:
    explicit SensitivePlaybackSettingsGuard(FilePlaybackSourceSettings* settings) noexcept : settings_(settings) {}
    SensitivePlaybackSettingsGuard(const SensitivePlaybackSettingsGuard&) = delete;
    SensitivePlaybackSettingsGuard& operator=(const SensitivePlaybackSettingsGuard&) = delete;
    ~SensitivePlaybackSettingsGuard();

private:
    FilePlaybackSourceSettings* settings_;
};

// Wipes the values of the "headers" and "srtp_in_params" options.
class SensitiveInputOptionsGuard
{
public:
    explicit SensitiveInputOptionsGuard(FfmpegInputOpenOptions* options) noexcept : options_(options) {}
    SensitiveInputOptionsGuard(const SensitiveInputOptionsGuard&) = delete;
    SensitiveInputOptionsGuard& operator=(const SensitiveInputOptionsGuard&) = delete;
    ~SensitiveInputOptionsGuard();

private:
    FfmpegInputOpenOptions* options_;
};

} // namespace Orvex::Native::Media::Sources::Playback
