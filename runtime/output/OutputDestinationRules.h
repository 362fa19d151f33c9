#pragma once

#include "runtime/output/OutputResult.h"

#include <cstdint>
#include <string_view>

// The small rules the coordinator's validators apply to a destination: target
// addresses, encoders, pixel formats, bind addresses, hosts and reconnect policies.
// Names compare whole, ignoring ASCII case.
namespace Orvex::Native::Output
{

bool IsAlphaCapableRecordingPixelFormat(std::wstring_view pixelFormat) noexcept;
bool IsAlphaCapableRecordingEncoder(std::wstring_view videoEncoder) noexcept;
// Only the beginning is checked; a text that is exactly the prefix passes.
bool IsStreamingTargetUrl(std::uint32_t protocol, std::wstring_view targetUrl) noexcept;
// `label` opens the message ("Streaming", "SRT", "RIST").
OutputResult ValidateReconnectSettings(std::uint32_t retryCount, std::uint32_t initialDelayMs,
                                       std::uint32_t maximumDelayMs, std::wstring_view label);
// Empty (no local binding), or an IP literal of the family (0 any, 4, 6).
bool IsValidNetworkBindAddress(std::wstring_view address, std::uint32_t family) noexcept;
// Non-empty, without white space, "#", "&", "/", "?" or a backslash.
bool IsSafeNetworkHost(std::wstring_view host) noexcept;
bool IsRtmpBroadcastVideoEncoderSupported(std::wstring_view videoEncoder) noexcept;
bool IsRtmpBroadcastAudioEncoderSupported(std::wstring_view audioEncoder) noexcept;
bool IsWhipBroadcastAudioEncoderSupported(std::wstring_view audioEncoder) noexcept;

} // namespace Orvex::Native::Output
