#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The status every tools component reports and the result every tool job ends
// with. Texts a user may read never carry paths, addresses or technical words: the
// functions here are the only ones that fill these records, and they replace such
// texts by a plain sentence.
namespace Orvex::Native::Tools
{

enum class ToolStatusCode : std::uint32_t
{
    Ok = 0,
    InvalidArgument = 1,
    Conflict = 2,
    NotFound = 3,
    Busy = 4,
    ShuttingDown = 5,
    Unavailable = 6,
    Canceled = 7,
    Failed = 8,
};

struct ToolStatus
{
    ToolStatusCode code = ToolStatusCode::Ok;
    std::wstring message;
    std::wstring detail;
    // The localization key whose text `message` is, or empty.
    std::wstring messageKey;
};

enum class ToolJobState : std::uint32_t
{
    Queued = 1,
    Running = 2,
    Succeeded = 3,
    Failed = 4,
    Canceled = 5,
};

struct ToolJobResult
{
    ToolJobState state = ToolJobState::Failed;
    std::wstring message;
    std::wstring detail;
    std::wstring messageKey;
};

enum class ToolJobKind : std::uint32_t
{
    Transcription = 1,
    Reserved2 = 2,
    Reserved3 = 3,
    MediaProcessing = 4,
    MediaProcessingAlternate = 6,
    ImageEditing = 7,
    MediaProcessingSecondary = 8,
    Control = 9,
    SpeechModel = 10,
};

struct ToolProgressUpdate
{
    // 0 to 100; larger values count as 100.
    std::uint32_t percent = 0;
    std::uint64_t completed = 0;
    // 0 when unknown.
    std::uint64_t total = 0;
    std::wstring message;
    std::wstring messageKey;
};

struct ToolProgress
{
    std::uint32_t size = 96;
    std::uint64_t jobId = 0;
    ToolJobKind kind = ToolJobKind::MediaProcessing;
    ToolJobState state = ToolJobState::Queued;
    std::uint32_t percent = 0;
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
    std::wstring message;
    std::wstring messageKey;
};

// Longest user text kept whole; longer ones are cut and end in "...".
inline constexpr std::size_t MaximumToolUserTextLength = 500;

ToolStatus MakeToolStatus(ToolStatusCode code, std::wstring_view message, std::wstring_view detail = {});
// The status whose message is the English text of `key`. A key the catalogs do not
// hold throws std::runtime_error("Application text is unavailable.") as the
// localization lookup does; keys are constants of the code, so that is a fault of
// the build, not of the user.
ToolStatus MakeLocalizedToolStatus(ToolStatusCode code, std::wstring_view key, std::wstring_view detail = {});
bool ToolStatusSucceeded(const ToolStatus& status) noexcept;

std::wstring SanitizeToolUserMessage(ToolStatusCode code, std::wstring_view message);
std::wstring SanitizeToolUserDetail(std::wstring_view detail);
bool IsToolUserTextSafe(std::wstring_view text);

ToolJobResult MakeToolJobResult(ToolJobState state, std::wstring_view message, std::wstring_view detail = {});
ToolJobResult MakeLocalizedToolJobResult(ToolJobState state, std::wstring_view key, std::wstring_view detail = {});
ToolJobResult ToolJobResultFromStatus(ToolJobState state, const ToolStatus& status);

bool IsKnownToolJobKind(ToolJobKind kind) noexcept;
bool IsTerminalToolJobState(ToolJobState state) noexcept;

} // namespace Orvex::Native::Tools
