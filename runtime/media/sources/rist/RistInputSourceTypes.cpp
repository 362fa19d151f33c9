/*
 * Turns loosely typed provider settings into a checked RIST configuration and a normalized URL.
 * Parsing comes first, then secret resolution, then validation, since the validator judges the
 * secret text and not just its id. The URL parser serves both the validator and the URL builder,
 * so both accept exactly the same addresses. The catalog entry supplies the defaults under the
 * same keys the parser reads.
 */
#include "runtime/media/sources/rist/RistInputSourceTypes.h"
#include "runtime/media/sources/srt/SrtInputSourceTypes.h"

#include "foundation/core/ScalarText.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/SourceSettingReaders.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackSettingReads.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include <algorithm>

namespace Orvex::Native::Media::Sources::Rist
{

namespace
{

using Playback::LowerInvariant;
using Playback::Trim;

// Counted in wide characters after trimming, as is the secret limit below.
constexpr std::size_t kMaxUrlLength = 2048;
constexpr std::size_t kMaxSecretLength = 1024;
constexpr std::wstring_view kScheme = L"rist://";
constexpr std::wstring_view kForbiddenHostCharacters = L"[]/?#@";

MediaResult Localized(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

MediaResult Plain(std::wstring message)
{
    return Srt::InputSettingFailure(std::move(message));
}

// Leaves the target untouched when no value is read, so the default already in the struct
// survives.
void ReadText(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, std::wstring& target)
{
    if (std::optional<std::wstring> value = Playback::ReadTextSetting(settings, key))
    {
        target = std::move(*value);
    }
}

void ReadInt(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, std::int32_t& target)
{
    target = Playback::ReadInt32Setting(settings, key).value_or(target);
}

bool HasForbiddenHostCharacter(std::wstring_view host) noexcept
{
    return host.find_first_of(kForbiddenHostCharacters) != std::wstring_view::npos;
}

// A power of two has a single bit set, so clearing its lowest bit gives zero: 8192 & 8191 is 0,
// while 96 & 95 is 64. Testing for a positive value first excludes zero and keeps the subtraction
// from overflowing on the smallest integer.
bool IsPowerOfTwo(std::int32_t value) noexcept
{
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

MediaProviderDescriptor BuildRistInputSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = kRistInputSourceProviderKey;
    descriptor.displayName = L"RIST Input";
    descriptor.sourceTypeName = L"RistInput";
    descriptor.providerKind = MediaProviderKind::RistInput;
    descriptor.sourceTypeValue = 45;
    descriptor.capabilities = 67;
    descriptor.queuePolicy = {8, 16, 134'217'728};
    descriptor.tracks.push_back(Playback::NominalVideoTrack());
    descriptor.tracks.push_back(Playback::NominalAudioTrack());
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry RistInputCatalogEntry()
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildRistInputSourceDescriptor());
    // These keys must match the ones ParseRistSettings reads; a renamed key would leave its
    // default without effect. The numeric defaults lie within the validator's ranges, and 8192
    // meets its power-of-two rule.
    auto& list = entry.defaultSettings;
    AddTextDefault(list, L"url", L"rist://@0.0.0.0:9001");
    AddIntDefault(list, L"profile", 1);
    AddIntDefault(list, L"bufferSizeMs", 1000);
    AddIntDefault(list, L"fifoPacketCount", 8192);
    AddIntDefault(list, L"packetSizeBytes", 1316);
    AddTextDefault(list, L"secretSecretId", L"");
    AddTextDefault(list, L"secret", L"");
    AddIntDefault(list, L"encryptionBits", 0);
    return entry;
}

RistInputSourceSettings ParseRistSettings(const Runtime::Providers::SourceProviderSettings& settings)
{
    RistInputSourceSettings parsed;
    ReadText(settings, L"url", parsed.url);
    ReadInt(settings, L"profile", parsed.profile);
    ReadInt(settings, L"bufferSizeMs", parsed.bufferSizeMs);
    ReadInt(settings, L"fifoPacketCount", parsed.fifoPacketCount);
    ReadInt(settings, L"packetSizeBytes", parsed.packetSizeBytes);
    ReadText(settings, L"secret", parsed.secret);
    ReadText(settings, L"secretSecretId", parsed.secretSecretId);
    ReadInt(settings, L"encryptionBits", parsed.encryptionBits);
    return parsed;
}

// Replaces the secret in place with the one stored under the id. A failed lookup leaves the
// settings as they were and returns the resolver's result.
Runtime::Providers::SourceProviderResult
ResolveProtectedRistSecret(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                           RistInputSourceSettings& settings)
{
    const std::wstring secretId = Trim(settings.secretSecretId);
    // A secret typed directly wins over the id, so the resolver is not asked. One made only of
    // whitespace counts as absent.
    if (secretId.empty() || !Trim(settings.secret).empty())
    {
        return Runtime::Providers::OkProviderResult();
    }
    if (resolver == nullptr)
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"RIST input secret is unavailable.");
    }
    std::wstring revealed;
    Runtime::Providers::SourceProviderResult result =
        resolver->RevealSecret(std::wstring(kRistInputSecretPurpose), secretId, revealed);
    if (result.Succeeded())
    {
        // The old value can still hold whitespace here, and is wiped before being replaced.
        Playback::SecureClearText(settings.secret);
        settings.secret = std::move(revealed);
    }
    // Also covers a failed lookup, in case the resolver wrote something before giving up.
    Playback::SecureClearText(revealed);
    return result;
}

MediaResult ParseRistUrl(std::wstring_view text, ParsedRistUrl& parsed)
{
    parsed = ParsedRistUrl{};
    const std::wstring trimmed = Trim(text);
    if (trimmed.empty())
    {
        return Localized(L"native.763b70f601ffe3bf");
    }
    // The ends are already trimmed, so any whitespace found here lies inside the URL.
    if (trimmed.size() > kMaxUrlLength || std::any_of(trimmed.begin(), trimmed.end(),
                                                      [](wchar_t c)
                                                      {
                                                          const auto code = static_cast<std::uint32_t>(c);
                                                          return code < 32 || code == 127 || Core::Text::IsWideSpace(c);
                                                      }))
    {
        return Localized(L"native.b4df2f89357eefed");
    }
    // The scheme matches in any letter case. Taking a prefix of a shorter text just yields fewer
    // characters, so short input fails the comparison without a separate length check.
    if (LowerInvariant(std::wstring_view(trimmed).substr(0, kScheme.size())) != kScheme)
    {
        return Plain(L"The RIST URL must begin with rist://.");
    }
    // This view, and the host and port cut from it, point into the trimmed string, which must
    // outlive them.
    std::wstring_view rest = std::wstring_view(trimmed).substr(kScheme.size());
    // Only an address and port may follow the scheme; a path, query or fragment is refused, even a
    // lone trailing slash.
    if (rest.empty() || rest.find_first_of(L"#/?\\") != std::wstring_view::npos)
    {
        return Localized(L"native.0f64151ea20f999a");
    }
    bool listen = false;
    if (rest.front() == L'@')
    {
        listen = true;
        rest.remove_prefix(1);
    }
    // The leading @ is already consumed, so another one would mean a user-info part, which is not
    // accepted.
    if (rest.empty() || rest.find(L'@') != std::wstring_view::npos)
    {
        return Localized(L"native.41d3adec93b81141");
    }
    std::wstring_view host;
    std::wstring_view port;
    const bool bracketed = rest.front() == L'[';
    if (bracketed)
    {
        const std::size_t close = rest.find(L']');
        // A closing bracket before index 2 means an empty host, as in []:9001. For [::1]:9001 the
        // bracket is at index 4, so the host is the 3 characters from index 1 and the port starts
        // at index 6. An empty port passes here and is caught by the digit check below.
        if (close == std::wstring_view::npos || close < 2 || close + 1 >= rest.size() || rest[close + 1] != L':')
        {
            return Localized(L"native.a27e83dce581e6bd");
        }
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        if (HasForbiddenHostCharacter(host))
        {
            return Localized(L"native.RistInputSourceTypes.6f30e370b0b4");
        }
    }
    else
    {
        const std::size_t colon = rest.find(L':');
        // Exactly one colon is allowed without brackets. An IPv6 address such as fe80::1:9001 is
        // refused because its host and port could not be told apart.
        if (colon == std::wstring_view::npos || colon == 0 || colon + 1 == rest.size() ||
            rest.find(L':', colon + 1) != std::wstring_view::npos)
        {
            return Localized(L"native.ce5c7625a6e6bfff");
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (HasForbiddenHostCharacter(host))
        {
            return Localized(L"native.RistInputSourceTypes.48ca8f09dc52");
        }
    }
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](wchar_t c) { return Core::Text::IsAsciiDigit(c); }))
    {
        return Localized(L"native.575a04776f0faf3e");
    }
    std::uint32_t portValue = 0;
    for (const wchar_t digit : port)
    {
        portValue = portValue * 10 + static_cast<std::uint32_t>(digit - L'0');
        // Stopping past 65535 keeps a long digit string from wrapping round to a valid port: the
        // value is at most 65535 before each step, so it never exceeds 655359.
        if (portValue > 65535)
        {
            break;
        }
    }
    if (portValue < 1 || portValue > 65535)
    {
        return Localized(L"native.RistInputSourceTypes.e29b4e9364ca");
    }
    // A wildcard address can be bound but is no destination to call, so it needs the listen
    // marker. Only these two spellings are compared.
    if (!listen && (host == L"0.0.0.0" || host == L"::"))
    {
        return Plain(L"Add @ after rist:// when listening on a local address.");
    }
    parsed.listen = listen;
    parsed.url = std::wstring(kScheme) + (listen ? L"@" : L"") + (bracketed ? L"[" : L"") + std::wstring(host) +
                 (bracketed ? L"]" : L"") + L":" + Core::ToWide(portValue);
    return OkMediaResult();
}

// Returns the first broken rule, starting with the URL. Run ResolveProtectedRistSecret beforehand
// when the settings carry a secret id.
MediaResult ValidateRistInputSourceSettings(const RistInputSourceSettings& settings)
{
    ParsedRistUrl parsed;
    if (MediaResult url = ParseRistUrl(settings.url, parsed); url.Failed())
    {
        return url;
    }
    if (settings.profile < 0 || settings.profile > 2)
    {
        return Localized(L"native.0d1d5fe1666d747d");
    }
    if (settings.bufferSizeMs < 0 || settings.bufferSizeMs > 30000)
    {
        return Localized(L"native.be8e10b43fada5a0");
    }
    if (settings.fifoPacketCount < 32 || settings.fifoPacketCount > 262144 || !IsPowerOfTwo(settings.fifoPacketCount))
    {
        return Plain(L"RIST input packet queue must be a power of two between 32 and 262144.");
    }
    if (settings.packetSizeBytes < 1 || settings.packetSizeBytes > 9972)
    {
        return Plain(L"RIST input packet size must be between 1 and 9972 bytes.");
    }
    if (settings.encryptionBits != 0 && settings.encryptionBits != 128 && settings.encryptionBits != 256)
    {
        return Localized(L"native.416dd27d288f3b15");
    }
    const std::wstring secret = Trim(settings.secret);
    if (secret.size() > kMaxSecretLength)
    {
        return Localized(L"native.cec56096dc1397fb");
    }
    // Together with the next check, this makes a secret and a nonzero key size come as a pair: 128
    // bits without a secret fails here, and a secret with 0 bits fails below.
    if (settings.encryptionBits != 0 && secret.empty())
    {
        return Plain(L"RIST input encryption requires a secret.");
    }
    if (!secret.empty() && settings.encryptionBits == 0)
    {
        return Plain(L"RIST input secret requires encryption.");
    }
    // By this point an empty secret implies encryption is off, so this catches a secret id that
    // was never resolved or resolved to blank text.
    if (!Trim(settings.secretSecretId).empty() && secret.empty())
    {
        return Localized(L"native.972ffb9b8b45b78d");
    }
    return OkMediaResult();
}

// Returns the normalized URL, or an empty string when the URL does not parse. The other settings
// are not checked or added to it.
std::wstring BuildRistInputUrl(const RistInputSourceSettings& settings)
{
    ParsedRistUrl parsed;
    if (ParseRistUrl(settings.url, parsed).Failed())
    {
        return {};
    }
    return parsed.url;
}

} // namespace Orvex::Native::Media::Sources::Rist
