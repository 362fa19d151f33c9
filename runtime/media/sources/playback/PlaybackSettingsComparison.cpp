/*
 * Compares two sets of playback settings to decide whether a running source must restart, and
 * converts seconds to nanoseconds. The restart test begins with the media identity test and adds
 * the presentation settings, so whatever counts as another input also forces a restart. No state
 * is kept here, so the results depend on the arguments alone.
 */
#include "runtime/media/sources/playback/PlaybackSettingsComparison.h"

#include <cmath>
#include <limits>

namespace Orvex::Native::Media::Sources::Playback
{

bool SamePlaybackSeconds(double left, double right) noexcept
{
    // Infinities go to the plain comparison below, because subtracting equal infinities gives NaN,
    // which would fail the tolerance test and report a change. Marks of 2.0 and 2.0000005 count as
    // the same.
    if (std::isfinite(left) && std::isfinite(right))
    {
        return std::abs(left - right) <= 0.000001;
    }
    return left == right;
}

bool PlaybackMediaIdentityChanged(const FilePlaybackSourceSettings& a, const FilePlaybackSourceSettings& b,
                                  const std::filesystem::path& beforeToolsRoot,
                                  const std::filesystem::path& afterToolsRoot, bool credentialsChanged)
{
    // Values are compared exactly, the reconnect delay included. A setting left out of this list
    // would not count as another input, so the known size, duration and position would survive its
    // change.
    return beforeToolsRoot != afterToolsRoot || a.isLocalFile != b.isLocalFile || a.filePath != b.filePath ||
           a.networkInputUrl != b.networkInputUrl || a.inputFormat != b.inputFormat ||
           a.ffmpegOptions != b.ffmpegOptions || a.gatewayUrl != b.gatewayUrl ||
           a.reconnectDelaySeconds != b.reconnectDelaySeconds || a.authenticationUsername != b.authenticationUsername ||
           credentialsChanged || a.authenticationMode != b.authenticationMode ||
           a.timeoutMilliseconds != b.timeoutMilliseconds || a.listenMode != b.listenMode ||
           a.localAddress != b.localAddress || a.localPort != b.localPort ||
           a.socketBufferBytes != b.socketBufferBytes || a.tcpNoDelay != b.tcpNoDelay || a.userAgent != b.userAgent ||
           a.requestHeaders != b.requestHeaders || a.rtspTransport != b.rtspTransport || a.verifyPeer != b.verifyPeer ||
           a.certificateAuthorityFile != b.certificateAuthorityFile ||
           a.clientCertificateFile != b.clientCertificateFile || a.clientPrivateKeyFile != b.clientPrivateKeyFile ||
           a.srtpSuite != b.srtpSuite;
}

bool RequiresPlaybackRestartForSettings(const FilePlaybackSourceSettings& a, const FilePlaybackSourceSettings& b,
                                        const std::filesystem::path& beforeToolsRoot,
                                        const std::filesystem::path& afterToolsRoot, bool credentialsChanged)
{
    return PlaybackMediaIdentityChanged(a, b, beforeToolsRoot, afterToolsRoot, credentialsChanged) ||
           a.showNothingWhenPlaybackEnds != b.showNothingWhenPlaybackEnds ||
           a.applyAlphaInLinearSpace != b.applyAlphaInLinearSpace || a.flipHorizontally != b.flipHorizontally ||
           a.flipVertically != b.flipVertically || a.playReverse != b.playReverse ||
           a.isPlayOnlyMarkedArea != b.isPlayOnlyMarkedArea || a.hasMarkIn != b.hasMarkIn ||
           a.hasMarkOut != b.hasMarkOut || !SamePlaybackSeconds(a.markInSeconds, b.markInSeconds) ||
           !SamePlaybackSeconds(a.markOutSeconds, b.markOutSeconds) ||
           !SamePlaybackSeconds(a.speedPercent, b.speedPercent) || a.yuvColorRange != b.yuvColorRange;
}

std::int64_t PlaybackSecondsToNanoseconds(double seconds) noexcept
{
    // The negated greater-than also catches NaN, for which a plain "not above zero" test would be
    // false.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
    {
        return 0;
    }
    const double nanoseconds = seconds * 1e9;
    // The limit is 2 to the 63rd, the first double above the signed range, where llround has no
    // valid result. 1.5 seconds passes as 1500000000, while 1e10 seconds becomes 1e19 and is
    // capped.
    if (nanoseconds >= 9223372036854775808.0)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    return std::llround(nanoseconds);
}

} // namespace Orvex::Native::Media::Sources::Playback
