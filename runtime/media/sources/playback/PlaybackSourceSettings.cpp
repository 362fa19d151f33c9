/*
 * Turns a loosely typed settings list into one FilePlaybackSourceSettings record. ParseSettings
 * starts from the struct's defaults or from those of a network row, then lays the listed values
 * over them key by key. Some missing keys reset the field to a fixed fall-back, while others leave
 * the starting value alone, and that choice decides whether a network row's default survives.
 * Order matters in places: whether the input is local must be settled before the speed is read.
 * The functions share no mutable state.
 */
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include "foundation/text/Ascii.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackSettingReads.h"

#include <cmath>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

using Runtime::Providers::SourceProviderSettings;

// Always overwrites the target: with no value, the fall-back replaces even a default that came
// from the network row. Use KeptText where the row's default has to survive.
void Text(const SourceProviderSettings& settings, std::wstring_view key, std::wstring& target,
          std::wstring_view fallback)
{
    std::optional<std::wstring> value = ReadTextSetting(settings, key);
    target = value ? std::move(*value) : std::wstring(fallback);
}

// Leaves the target untouched when there is no value, which is how a network row's own inputFormat
// and authenticationMode get through.
void KeptText(const SourceProviderSettings& settings, std::wstring_view key, std::wstring& target)
{
    if (std::optional<std::wstring> value = ReadTextSetting(settings, key))
    {
        target = std::move(*value);
    }
}

// Only a missing value brings the fall-back; a stored false stays false even where the fall-back
// is true.
void Bool(const SourceProviderSettings& settings, std::wstring_view key, bool& target, bool fallback)
{
    target = ReadBoolSetting(settings, key).value_or(fallback);
}

void Int32(const SourceProviderSettings& settings, std::wstring_view key, std::int32_t& target, std::int32_t fallback)
{
    target = ReadInt32Setting(settings, key).value_or(fallback);
}

// Tests presence, not value, so a mark named with 0 differs from one that was not named.
bool HasKey(const SourceProviderSettings& settings, std::wstring_view key) noexcept
{
    return FindProviderSetting(settings, key) != nullptr;
}

// One microsecond, as marks are in seconds; exactly this much still counts as zero.
constexpr double kMarkEpsilon = 0.000001;

} // namespace

// Narrows a half-open range from both ends: "  ab " has length 5, first stops at 2 and last at 4,
// giving "ab". For blank text first reaches last and the result is empty.
std::wstring Trim(std::wstring_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && Core::Text::IsAsciiSpace(text[first]))
    {
        ++first;
    }
    // Testing last > first before reading keeps text[last - 1] inside the view, also for empty
    // text where last is 0.
    while (last > first && Core::Text::IsAsciiSpace(text[last - 1]))
    {
        --last;
    }
    return std::wstring(text.substr(first, last - first));
}

std::wstring LowerInvariant(std::wstring_view text)
{
    std::wstring lowered(text);
    Core::Text::LowerAsciiInPlace(lowered);
    return lowered;
}

FilePlaybackSourceSettings ParseSettings(const SourceProviderSettings& settings, bool audio,
                                         const NetworkPlaybackSourceSpec* spec)
{
    FilePlaybackSourceSettings parsed =
        spec != nullptr ? NetworkPlaybackDefaultSettings(*spec) : FilePlaybackSourceSettings{};
    Text(settings, L"filePath", parsed.filePath, L"");
    Text(settings, L"networkInputUrl", parsed.networkInputUrl, L"");
    Text(settings, L"gatewayUrl", parsed.gatewayUrl, L"");
    if (audio)
    {
        // Audio is always local; its isLocalFile and inputMode entries are not read.
        parsed.isLocalFile = true;
    }
    else
    {
        parsed.isLocalFile = ReadBoolSetting(settings, L"isLocalFile").value_or(parsed.isLocalFile);
        const std::wstring inputMode = ReadTextSetting(settings, L"inputMode").value_or(std::wstring());
        // An inputMode that matches exactly, case included, overrides isLocalFile: true together
        // with "Network" gives false. Other text leaves the flag as it was.
        if (inputMode == L"Network")
        {
            parsed.isLocalFile = false;
        }
        else if (inputMode == L"LocalFile")
        {
            parsed.isLocalFile = true;
        }
    }
    Bool(settings, L"loop", parsed.loop, false);
    parsed.restartPlaybackWhenActive =
        ReadBoolSetting(settings, L"restartPlaybackWhenActive").value_or(parsed.restartPlaybackWhenActive);
    // Audio falls back to false here, although the struct's default is true.
    parsed.closeFileWhenInactive =
        ReadBoolSetting(settings, L"closeFileWhenInactive").value_or(audio ? false : parsed.closeFileWhenInactive);
    Bool(settings, L"showNothingWhenPlaybackEnds", parsed.showNothingWhenPlaybackEnds, true);
    Bool(settings, L"applyAlphaInLinearSpace", parsed.applyAlphaInLinearSpace, false);
    Bool(settings, L"flipHorizontally", parsed.flipHorizontally, false);
    Bool(settings, L"flipVertically", parsed.flipVertically, false);
    Bool(settings, L"playReverse", parsed.playReverse, false);
    Bool(settings, L"isPlayOnlyMarkedArea", parsed.isPlayOnlyMarkedArea, false);

    const double markIn = ReadNumberSetting(settings, L"markInSeconds").value_or(0.0);
    const double markOut = ReadNumberSetting(settings, L"markOutSeconds").value_or(0.0);
    // A NaN compares false, so it never counts as a mark.
    if (std::abs(markIn) > kMarkEpsilon || std::abs(markOut) > kMarkEpsilon)
    {
        // One non-zero mark brings in both. With in named as 0 and out as 12.5, both flags are set
        // and the marks are 0 and 12.5; if only out is named, hasMarkIn stays false. If both are
        // 0, neither flag is set.
        parsed.hasMarkIn = HasKey(settings, L"markInSeconds");
        parsed.hasMarkOut = HasKey(settings, L"markOutSeconds");
        parsed.markInSeconds = markIn;
        parsed.markOutSeconds = markOut;
    }
    // Needs the final isLocalFile from above. A network input stays at 100 even if the list says
    // 200.
    parsed.speedPercent = parsed.isLocalFile ? ReadNumberSetting(settings, L"speedPercent").value_or(100.0) : 100.0;

    Text(settings, L"useAs", parsed.useAs, L"Content");
    Text(settings, L"yuvColorRange", parsed.yuvColorRange, L"Auto");
    KeptText(settings, L"inputFormat", parsed.inputFormat);
    Text(settings, L"ffmpegOptions", parsed.ffmpegOptions, L"");
    // A missing key gives the fade, but a blank entry trims to empty and so turns
    // hasContentTransition off.
    parsed.contentTransition =
        Trim(ReadTextSetting(settings, L"contentTransition").value_or(std::wstring(L"trn_fade")));
    parsed.hasContentTransition = !parsed.contentTransition.empty();
    Int32(settings, L"reconnectDelaySeconds", parsed.reconnectDelaySeconds, 10);
    Text(settings, L"authenticationUsername", parsed.authenticationUsername, L"");
    Text(settings, L"authenticationSecret", parsed.authenticationSecret, L"");
    Text(settings, L"authenticationSecretId", parsed.authenticationSecretId, L"");
    KeptText(settings, L"authenticationMode", parsed.authenticationMode);
    Int32(settings, L"timeoutMilliseconds", parsed.timeoutMilliseconds, 15000);
    Bool(settings, L"listenMode", parsed.listenMode, false);
    Text(settings, L"localAddress", parsed.localAddress, L"");
    Int32(settings, L"localPort", parsed.localPort, 0);
    Int32(settings, L"socketBufferBytes", parsed.socketBufferBytes, 0);
    // Falls back to the starting record, so a network row can switch this on by default.
    parsed.tcpNoDelay = ReadBoolSetting(settings, L"tcpNoDelay").value_or(parsed.tcpNoDelay);
    Text(settings, L"userAgent", parsed.userAgent, L"");
    Text(settings, L"requestHeaders", parsed.requestHeaders, L"");
    Text(settings, L"rtspTransport", parsed.rtspTransport, L"Auto");
    Bool(settings, L"verifyPeer", parsed.verifyPeer, true);
    Text(settings, L"certificateAuthorityFile", parsed.certificateAuthorityFile, L"");
    Text(settings, L"clientCertificateFile", parsed.clientCertificateFile, L"");
    Text(settings, L"clientPrivateKeyFile", parsed.clientPrivateKeyFile, L"");
    // This literal repeats the struct's initializer, as other fall-backs here do; a changed
    // default has to be edited in both places.
    Text(settings, L"srtpSuite", parsed.srtpSuite, L"AES_CM_128_HMAC_SHA1_80");
    return parsed;
}

} // namespace Orvex::Native::Media::Sources::Playback
