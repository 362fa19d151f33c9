#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The one result type of the output area. Failure makers keep technical wording
// (paths, addresses, library and platform words, exception text) away from the user:
// such a message becomes one generic sentence.
namespace Orvex::Native::Output
{

enum class OutputErrorCode : std::uint32_t
{
    None = 0,
    InvalidArgument = 1,
    InvalidState = 2,
    NotFound = 3,
    Unavailable = 4,
    Unsupported = 5,
    Failed = 6,
    TimedOut = 7,
    Canceled = 8,
};

inline constexpr std::wstring_view GenericOutputFailureMessage = L"Output could not complete the operation.";
inline constexpr std::wstring_view GenericOutputFailureKey = L"status.2fc3f1822859a796";

struct OutputResult
{
    OutputErrorCode code = OutputErrorCode::None;
    std::uint32_t subcode = 0;
    std::wstring message;
    std::wstring detail;
    std::uint32_t nativeError = 0;
    std::wstring localizationKey;

    bool Succeeded() const noexcept { return code == OutputErrorCode::None; }
    bool Failed() const noexcept { return code != OutputErrorCode::None; }
};

OutputResult OkOutputResult();

// A failure with a literal English sentence. `detail` is not kept and `nativeError`
// only appears in the diagnostics line (ORVEX_BROADCAST_DIAGNOSTICS=1).
OutputResult MakeOutputResult(OutputErrorCode code, std::wstring message, std::wstring detail = {},
                              std::uint32_t nativeError = 0);

// A failure whose sentence is the en-US catalog text of `key`; the key is kept when
// the sentence survives sanitising unchanged. An unknown key throws as
// Core::Localization::Text does.
OutputResult MakeLocalizedOutputResult(OutputErrorCode code, std::wstring_view key, std::wstring detail = {},
                                       std::uint32_t nativeError = 0);

// The message as shown to the user: the generic sentence when the lower-cased text
// holds a technical marker, otherwise the text without "Native " and "native ".
std::wstring SanitizeOutputMessage(std::wstring_view message);

// FNV-1a over whole 32-bit characters: the stable id of a message in diagnostics.
std::uint64_t OutputMessageId(std::wstring_view message) noexcept;

struct OutputSessionSnapshot;

// The six capture counters a sender session keeps and copies into its snapshot.
struct OutputVideoCaptureCounters
{
    std::atomic<std::uint64_t> sharedTextureCaptures{0};
    std::atomic<std::uint64_t> renderThreadCpuReadbacks{0};
    std::atomic<std::uint64_t> renderThreadCpuReadbackBytes{0};
    std::atomic<std::uint64_t> workerGpuReadbacks{0};
    std::atomic<std::uint64_t> workerGpuReadbackBytes{0};
    std::atomic<std::uint64_t> workerGpuReadbackTimeouts{0};

    void RecordSharedTextureCapture() noexcept;
    void RecordRenderThreadCpuReadback(unsigned long long bytes) noexcept;
    void RecordWorkerGpuReadback(unsigned long long bytes) noexcept;
    void RecordWorkerGpuReadbackTimeout() noexcept;
    void CopyTo(OutputSessionSnapshot& snapshot) const noexcept;
};

} // namespace Orvex::Native::Output
