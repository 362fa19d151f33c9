#pragma once

#include "tools/plan/FfmpegToolPlan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The facts of a source the tools need before they plan a job, and the proof that
// a chosen video encoder works on this computer. Both run the staged programs as
// children, bounded by a time-out.
namespace Orvex::Native::Tools::Media
{

struct FfmpegToolProbeSnapshot
{
    // As ffprobe names the container.
    std::wstring formatName;
    std::uint64_t durationMs = 0;
    // The largest picture size of any stream.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class FfmpegToolProbe
{
public:
    static constexpr std::int64_t ProbeTimeoutMilliseconds = 15000;
    static constexpr std::int64_t EncoderTestTimeoutMilliseconds = 20000;

    static ToolStatus Probe(const std::filesystem::path& ffmpegRoot, const std::filesystem::path& input,
                            FfmpegToolProbeSnapshot& snapshot);
    // Turns an automatic family into the platform's own when its encoder works;
    // a chosen family is only tested.
    static ToolStatus ResolveHardwareAcceleration(const std::filesystem::path& ffmpegRoot,
                                                  FfmpegToolPlanRequest& request);
    // The same with the encoder test supplied by the caller, which may know the
    // answer already; `validate` is called at most once.
    using EncoderValidation = std::function<ToolStatus(std::wstring_view encoder)>;
    static ToolStatus ResolveHardwareAcceleration(FfmpegToolPlanRequest& request, const EncoderValidation& validate);
    static ToolStatus ValidateEncoder(const std::filesystem::path& ffmpegRoot, std::wstring_view encoder);

    // The ffprobe arguments before the input, and the reading of its report.
    static std::vector<std::wstring> ProbeArguments(std::wstring_view input);
    static void ParseReport(std::string_view report, FfmpegToolProbeSnapshot& snapshot);
    static std::vector<std::wstring> EncoderTestArguments(std::wstring_view encoder);
};

} // namespace Orvex::Native::Tools::Media
