#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The NDI input before it runs: its settings, their checks, the option vocabulary
// mapped onto receiver values, and the factory the source provider catalog uses.
// Option texts are kept as the user wrote them and compared after normalization.
namespace Orvex::Native::Media::Sources::Ndi
{

inline constexpr std::wstring_view kNdiInputSourceProviderKey = L"NdiInput";

struct NdiInputSourceSettings
{
    std::wstring sourceName;
    std::wstring sourceUrl;
    std::wstring behavior = L"PauseThrottleWhenHidden";
    std::wstring timeoutBehavior = L"KeepContent";
    std::wstring bandwidth = L"Highest";
    std::wstring syncMode = L"SourceTiming";
    bool allowVideoFields = false;
    // Parsed, checked and compared (a change restarts the receiver), not acted on.
    bool fixAlphaBlending = false;
    bool audioEnabled = true;
    std::wstring yuvRange = L"Partial";
    std::wstring yuvColorSpace = L"BT.709";
    std::wstring latency = L"Normal";
    bool overrideFrameSize = false;
    // Parsed, checked and compared, not acted on.
    bool preserveAspectRatio = true;
    std::int32_t width = 1280;
    std::int32_t height = 720;
    bool overrideFrameRate = false;
    std::int32_t fps = 30;
    std::int32_t discoveryTimeoutMs = 5000;

    // Field by field; texts without normalization ("Low" and "low" differ).
    bool operator==(const NdiInputSourceSettings& other) const = default;
};

class NdiInputSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    // Neither parses nor checks: that happens on Show and UpdateSettings.
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

Runtime::Providers::SourceProviderResult
RegisterNdiInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

// The first setting of each key decides; a value of a kind the field does not take
// keeps the default. Texts of kind 4 and 5 alike are taken as they are.
NdiInputSourceSettings ParseNdiInputSettings(const Runtime::Providers::SourceProviderSettings& settings);
MediaResult ValidateNdiInputSourceSettings(const NdiInputSourceSettings& settings);

// -10 metadata only, 0 lowest, 10 audio only, 100 highest (also for unknown texts).
std::int32_t NdiBandwidthModeValue(const std::wstring& bandwidth);
// The latency option in sample frames at `sampleRate`, rounded up.
std::uint32_t NdiInputAudioLatencyFrames(const NdiInputSourceSettings& settings, std::uint32_t sampleRate);
OrvexRuntimeVideoFormatDescriptor DescribeNdiInputVideoFormat(const NdiInputSourceSettings& settings,
                                                              OrvexRuntimePixelFormat pixelFormat, std::uint32_t width,
                                                              std::uint32_t height);
// All values in 100-nanosecond units; `fallback` (the host's steady clock) is used
// for the system clock mode and for NDI's undefined time, flagged 8.
OrvexRuntimeMediaTime ResolveNdiInputTimestamp(const std::wstring& syncMode, std::int64_t timecode,
                                               std::int64_t timestamp, std::int64_t fallback);
bool NdiInputRetainsConnectionWhenHidden(const std::wstring& behavior);
// How long one capture waits: 16 ms for the latency "Lowest", 50 for "Low", else 100.
std::int32_t NdiInputCaptureTimeoutMs(const NdiInputSourceSettings& settings);
// Empty captures in a row before the time-out behaviour applies: the discovery time-out
// (5000 ms when 0) in capture time-outs, at least 1.
std::int32_t NdiInputEmptyCaptureBudget(const NdiInputSourceSettings& settings);
MediaProviderDescriptor BuildNdiInputSourceDescriptor();

// Lower case without white space, "-", "." and "_".
std::wstring LowerInvariant(std::wstring_view text);
// The same, keeping ".".
std::wstring NormalizeNdiOption(std::wstring_view text);
bool NdiOptionEquals(const std::wstring& value, const wchar_t* literal);

} // namespace Orvex::Native::Media::Sources::Ndi
