#include "runtime/media/sources/srt/SrtInputSourceTypes.h"

#include "foundation/core/ScalarText.h"
#include "foundation/text/Ascii.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/SourceSettingReaders.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackSettingReads.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Media::Sources::Srt
{

namespace
{

using Playback::LowerInvariant;
using Playback::Trim;

// Options the SRT runtime sets itself.
constexpr std::array<std::wstring_view, 13> kRuntimeOwnedOptionNames{L"i",
                                                                     L"map",
                                                                     L"filter_complex",
                                                                     L"f",
                                                                     L"vf",
                                                                     L"af",
                                                                     L"c",
                                                                     L"codec",
                                                                     L"rw_timeout",
                                                                     L"timeout",
                                                                     L"stimeout",
                                                                     L"listen_timeout",
                                                                     L"connect_timeout"};

// The only options a user may pass on. Entries must be lower case, since the typed name is folded
// to lower case before the lookup.
constexpr std::array<std::wstring_view, 8> kSafeInputOptionNames{L"fflags",
                                                                 L"flags",
                                                                 L"probesize",
                                                                 L"analyzeduration",
                                                                 L"reorder_queue_size",
                                                                 L"thread_queue_size",
                                                                 L"max_delay",
                                                                 L"use_wallclock_as_timestamps"};

// Counted in wide characters after trimming and before percent-encoding, so the encoded id in the
// address can be longer.
constexpr std::size_t kMaxStreamIdLength = 512;

template <std::size_t N> bool Contains(const std::array<std::wstring_view, N>& names, std::wstring_view name) noexcept
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A setting that is absent leaves the target as it was, which is how the defaults of
// SrtInputSourceSettings survive parsing. A setting that is present but empty does replace the
// default.
void ReadText(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, std::wstring& target)
{
    if (std::optional<std::wstring> value = Playback::ReadTextSetting(settings, key))
    {
        target = std::move(*value);
    }
}

// Keeps the target's current value when the reader yields no number.
void ReadInt(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, std::int32_t& target)
{
    target = Playback::ReadInt32Setting(settings, key).value_or(target);
}

MediaResult Localized(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) noexcept
{
    return value >= low && value <= high;
}

// Gives the address a usable latency even for unchecked settings: 0 or less becomes 120, 5 becomes
// 20 and 9000 becomes 8000. The limits match those in ValidateSrtInputSourceSettings and should
// change together with them.
std::int32_t UrlLatency(std::int32_t milliseconds) noexcept
{
    return milliseconds <= 0 ? 120 : std::clamp(milliseconds, 20, 8000);
}

} // namespace

MediaResult InputSettingFailure(std::wstring message)
{
    MediaResult result;
    result.code = MediaErrorCode::InvalidArgument;
    result.message = std::move(message);
    return result;
}

MediaProviderDescriptor BuildSrtInputSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = kSrtInputSourceProviderKey;
    descriptor.displayName = L"SRT Input";
    descriptor.sourceTypeName = L"SrtInput";
    descriptor.providerKind = MediaProviderKind::SrtInput;
    descriptor.sourceTypeValue = 32;
    descriptor.capabilities = 67;
    descriptor.queuePolicy = {8, 16, 134'217'728};
    descriptor.tracks.push_back(Playback::NominalVideoTrack());
    descriptor.tracks.push_back(Playback::NominalAudioTrack());
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry SrtInputCatalogEntry()
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildSrtInputSourceDescriptor());
    // These keys must match the ones ParseSrtSettings reads, and the values repeat the initial
    // values of SrtInputSourceSettings. Changing a default in one place only would make a new
    // source differ from one whose setting is missing.
    auto& list = entry.defaultSettings;
    AddTextDefault(list, L"mode", L"caller");
    AddTextDefault(list, L"host", L"127.0.0.1");
    AddIntDefault(list, L"port", 9000);
    AddTextDefault(list, L"streamId", L"");
    AddTextDefault(list, L"passphraseSecretId", L"");
    AddTextDefault(list, L"passphrase", L"");
    AddIntDefault(list, L"latencyMs", 120);
    AddIntDefault(list, L"peerLatencyMs", 120);
    AddIntDefault(list, L"encryptionKeyLength", 0);
    AddTextDefault(list, L"extraArgs", L"");
    return entry;
}

// Copies values as stored, without trimming or range checks; validation and the address builder
// each trim and judge them on their own.
SrtInputSourceSettings ParseSrtSettings(const Runtime::Providers::SourceProviderSettings& settings)
{
    SrtInputSourceSettings parsed;
    ReadText(settings, L"mode", parsed.mode);
    ReadText(settings, L"host", parsed.host);
    ReadInt(settings, L"port", parsed.port);
    ReadText(settings, L"streamId", parsed.streamId);
    ReadText(settings, L"passphrase", parsed.passphrase);
    ReadText(settings, L"passphraseSecretId", parsed.passphraseSecretId);
    ReadInt(settings, L"latencyMs", parsed.latencyMs);
    ReadInt(settings, L"peerLatencyMs", parsed.peerLatencyMs);
    ReadInt(settings, L"encryptionKeyLength", parsed.encryptionKeyLength);
    ReadText(settings, L"extraArgs", parsed.extraArgs);
    return parsed;
}

Runtime::Providers::SourceProviderResult
ResolveProtectedPassphrase(Runtime::Providers::ISourceProviderSecretResolver* resolver,
                           SrtInputSourceSettings& settings)
{
    const std::wstring secretId = Trim(settings.passphraseSecretId);
    // A typed passphrase wins over the stored one. In both cases here the resolver is not touched,
    // so a null resolver is an error only when a secret has to be revealed.
    if (secretId.empty() || !Trim(settings.passphrase).empty())
    {
        return Runtime::Providers::OkProviderResult();
    }
    if (resolver == nullptr)
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                               L"SRT input passphrase secret resolver is unavailable.");
    }
    std::wstring revealed;
    Runtime::Providers::SourceProviderResult result =
        resolver->RevealSecret(std::wstring(kSrtInputPassphraseSecretPurpose), secretId, revealed);
    if (result.Succeeded())
    {
        // The old passphrase can only be empty or blank at this point, because any other text
        // returned early.
        Playback::SecureClearText(settings.passphrase);
        settings.passphrase = std::move(revealed);
    }
    // Runs after failure as well, so text the resolver wrote before failing is also cleared.
    Playback::SecureClearText(revealed);
    return result;
}

// Returns the first refusal found, so the order of the checks decides which message the user sees.
// Text is trimmed before it is judged, and the settings themselves are not changed.
MediaResult ValidateSrtInputSourceSettings(const SrtInputSourceSettings& settings)
{
    const std::wstring mode = LowerInvariant(Trim(settings.mode));
    // Stricter than NormalizeMode: an unknown word is refused here, while NormalizeMode would
    // quietly turn it into caller.
    if (!mode.empty() && mode != L"caller" && mode != L"listener" && mode != L"rendezvous")
    {
        return Localized(L"native.2922fd665ea84825");
    }
    if (!InRange(settings.port, 1, 65535))
    {
        return Localized(L"native.9da74040cf6ec215");
    }
    if (!InRange(settings.latencyMs, 20, 8000))
    {
        return Localized(L"native.20dae04d00a98c83");
    }
    if (!InRange(settings.peerLatencyMs, 20, 8000))
    {
        return Localized(L"native.63efd86a3f107d77");
    }
    const std::int32_t keyLength = settings.encryptionKeyLength;
    if (keyLength != 0 && keyLength != 16 && keyLength != 24 && keyLength != 32)
    {
        return Localized(L"native.9d74eaef014d9922");
    }
    const std::wstring passphrase = Trim(settings.passphrase);
    if (!passphrase.empty())
    {
        // SRT accepts passphrases of 10 to 79 characters. Surrounding spaces do not count, so nine
        // letters and a space are refused.
        if (passphrase.size() < 10 || passphrase.size() > 79)
        {
            return Localized(L"native.d492fc0704a0484a");
        }
        // Passphrase and key length must be set together: a passphrase with length 0 fails here,
        // and a length without a passphrase fails in the branch below.
        if (keyLength == 0)
        {
            return Localized(L"native.53be0283c894c9b8");
        }
    }
    else if (keyLength != 0)
    {
        return Localized(L"native.3ec852415ac04944");
    }
    // Catches a secret id that was never resolved or resolved to blank text. It is reached only
    // with key length 0, since any other length without a passphrase has already been refused
    // above.
    if (!Trim(settings.passphraseSecretId).empty() && passphrase.empty())
    {
        return Localized(L"native.685335cdca1f4bf2");
    }
    if (Trim(settings.streamId).size() > kMaxStreamIdLength)
    {
        return Localized(L"native.5b66e698646567e9");
    }
    // The option parser runs last and only its result is kept; the parsed options are dropped
    // here.
    return ParseSrtInputExtraArgs(settings.extraArgs).result;
}

// Splits the text into tokens, then reads them as option and value pairs. For example, -probesize
// "32 000" gives the tokens -probesize and 32 000, and so one option named probesize. The first
// bad pair ends the parse with a message and no options; blank text gives no options and leaves
// the result at its default.
SrtInputOptionParseResult ParseSrtInputExtraArgs(std::wstring_view text)
{
    SrtInputOptionParseResult parsed;
    const std::wstring trimmed = Trim(text);
    if (trimmed.empty())
    {
        return parsed;
    }
    std::vector<std::wstring> tokens;
    std::wstring token;
    wchar_t quote = 0;
    for (const wchar_t c : trimmed)
    {
        // Quotes may open in the middle of a token and are dropped, so a"b c"d becomes ab cd.
        // Inside one kind of quote the other kind is an ordinary character. There is no escape
        // character.
        if (quote == 0 && (c == L'\'' || c == L'"'))
        {
            quote = c;
        }
        else if (quote != 0 && c == quote)
        {
            quote = 0;
        }
        else if (quote == 0 && Core::Text::IsAsciiSpace(c))
        {
            // Runs of spaces produce no empty tokens. An empty pair of quotes produces none
            // either, so it cannot serve as an option's value.
            if (!token.empty())
            {
                tokens.push_back(std::move(token));
                // A moved-from string has unspecified content, so it is cleared before the next
                // token is collected.
                token.clear();
            }
        }
        else
        {
            token.push_back(c);
        }
    }
    if (quote != 0)
    {
        parsed.result = InputSettingFailure(L"SRT input FFmpeg options contain an unfinished quote.");
        return parsed;
    }
    // The last token has no space after it and is stored here.
    if (!token.empty())
    {
        tokens.push_back(std::move(token));
    }
    std::vector<SrtInputOption> options;
    // Moving by two keeps the index on an option name; each pass checks that the value beside it
    // exists.
    for (std::size_t index = 0; index < tokens.size(); index += 2)
    {
        const std::wstring& flag = tokens[index];
        if (flag.empty() || flag[0] != L'-')
        {
            parsed.result = InputSettingFailure(L"SRT input extra args must use input-side FFmpeg option/value pairs.");
            return parsed;
        }
        // Strips all leading hyphens, so --probesize is read as probesize. A token made only of
        // hyphens leaves an empty name, which the next check refuses.
        std::wstring name = flag.substr(
            flag.find_first_not_of(L'-') == std::wstring::npos ? flag.size() : flag.find_first_not_of(L'-'));
        if (name.empty())
        {
            parsed.result = InputSettingFailure(L"SRT input FFmpeg option name is empty.");
            return parsed;
        }
        const std::wstring compared = LowerInvariant(Trim(name));
        // None of these names is on the allowed list, so they would be refused anyway; testing
        // them first gives the more exact message.
        if (Contains(kRuntimeOwnedOptionNames, compared))
        {
            parsed.result = InputSettingFailure(L"SRT input FFmpeg option is owned by the native SRT runtime.");
            return parsed;
        }
        if (!Contains(kSafeInputOptionNames, compared))
        {
            parsed.result = InputSettingFailure(L"SRT input FFmpeg option is not allowed.");
            return parsed;
        }
        // Quotes are already gone, so a value that starts with a hyphen is refused even when it
        // was quoted. A negative number such as -1 therefore cannot be passed.
        if (index + 1 >= tokens.size() || tokens[index + 1].starts_with(L'-'))
        {
            parsed.result = InputSettingFailure(L"SRT input FFmpeg option requires a value.");
            return parsed;
        }
        options.push_back({std::move(name), tokens[index + 1]});
    }
    // Options are handed over only after each pair has passed, so a failed result never carries
    // some of them.
    parsed.options = std::move(options);
    return parsed;
}

// Folds case and trims, so " Listener " gives listener. Empty or unknown text falls back to
// caller.
std::wstring NormalizeMode(std::wstring_view mode)
{
    std::wstring normalized = LowerInvariant(Trim(mode));
    if (normalized == L"listener" || normalized == L"rendezvous")
    {
        return normalized;
    }
    return L"caller";
}

// The mode may be passed as stored, since it is normalized here. Only a listener defaults to all
// interfaces; caller and rendezvous default to the local machine.
std::wstring NormalizeHost(std::wstring_view host, std::wstring_view mode)
{
    std::wstring trimmed = Trim(host);
    if (!trimmed.empty())
    {
        return trimmed;
    }
    return NormalizeMode(mode) == L"listener" ? L"0.0.0.0" : L"127.0.0.1";
}

std::wstring BuildSrtInputUrl(const SrtInputSourceSettings& settings)
{
    const std::wstring mode = NormalizeMode(settings.mode);
    std::wstring host = Trim(NormalizeHost(settings.host, settings.mode));
    // An IPv6 host needs brackets so that its colons are not taken for the port separator: ::1
    // becomes [::1], and [::1] stays as it is. Any colon counts as IPv6, so the port belongs in
    // its own setting.
    const bool bracketed = host.size() >= 2 && host.front() == L'[' && host.back() == L']';
    if (!bracketed && host.find(L':') != std::wstring::npos)
    {
        host = L"[" + host + L"]";
    }
    // For unchecked settings, port 0 becomes 9000 and 70000 becomes 65535.
    const std::int32_t port = settings.port <= 0 ? 9000 : std::min(settings.port, 65535);
    // The settings hold milliseconds, while FFmpeg's SRT latency options take microseconds: 120
    // becomes 120000.
    const std::int64_t latency = static_cast<std::int64_t>(UrlLatency(settings.latencyMs)) * 1000;
    const std::int64_t peerLatency = static_cast<std::int64_t>(UrlLatency(settings.peerLatencyMs)) * 1000;

    // FFmpeg reads connect_timeout in milliseconds and listen_timeout in microseconds, so both
    // values mean 1.5 seconds.
    std::wstring url = L"srt://" + host + L":" + Core::ToWide(static_cast<std::int64_t>(port)) + L"?mode=" + mode +
                       L"&latency=" + Core::ToWide(latency) + L"&peerlatency=" + Core::ToWide(peerLatency) +
                       L"&connect_timeout=1500&listen_timeout=1500000";
    if (const std::wstring streamId = Trim(settings.streamId); !streamId.empty())
    {
        url += L"&streamid=" + Playback::PercentEncodeUserInfo(streamId);
    }
    std::wstring passphrase = Trim(settings.passphrase);
    if (!passphrase.empty())
    {
        std::wstring encoded = Playback::PercentEncodeUserInfo(passphrase);
        // One allocation for the rest: a growing buffer would leave the secret in freed memory.
        url.reserve(url.size() + encoded.size() + 32);
        // The 32 spare characters cover "&passphrase=" (12), "&pbkeylen=" (10) and a two-digit key
        // length, 24 in all. Anything more appended after this point must be added to the reserve
        // above.
        url += L"&passphrase=";
        url += encoded;
        Playback::SecureClearText(encoded);
        // The key length is written only beside a passphrase; alone it is left out of the address.
        if (settings.encryptionKeyLength != 0)
        {
            url += L"&pbkeylen=" + Core::ToWide(static_cast<std::int64_t>(settings.encryptionKeyLength));
        }
    }
    // Clears the local copy only. The returned address still holds the encoded passphrase, and the
    // caller must treat it as a secret.
    Playback::SecureClearText(passphrase);
    return url;
}

} // namespace Orvex::Native::Media::Sources::Srt
