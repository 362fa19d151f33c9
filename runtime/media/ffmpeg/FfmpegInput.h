#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Opening FFmpeg inputs the same way everywhere: the locator, the option
// dictionary with its consumption check, and the interruption that bounds and
// cancels each blocking step.
namespace Orvex::Native::Media
{

struct FfmpegInputLocator
{
    // A file's absolute path, or the caller's path for a URL.
    std::filesystem::path path;
    std::wstring wideText;
    std::string utf8Text;
    bool isUrl = false;
};

// Lives at a fixed address beside its format context until that is closed: the
// context keeps a raw pointer to it as the interrupt callback's opaque value.
struct InputIoInterruption
{
    std::function<bool()> shouldInterrupt;
    std::uint32_t timeoutMilliseconds = 0;
    // Steady-clock milliseconds; 0 is no deadline.
    std::int64_t deadlineMilliseconds = 0;

    // FFmpeg's interrupt callback: nonzero aborts the blocking call.
    static int Interrupt(void* opaque) noexcept;
    bool ShouldAbort() const noexcept;
};

bool LooksLikeMediaUrl(std::wstring_view text);
std::wstring WidenAscii(std::string_view text);
// Empty text: "native.65af2ffc7fab77cf"; a unit with no UTF-8 form: "native.58e1acf0aeafb4c6".
MediaResult WideToUtf8(std::wstring_view text, std::string& out);
// InvalidArgument carrying the FFmpeg error as its native code.
MediaResult InputFailure(std::wstring message, std::wstring detail, int ffmpegError);

MediaResult ResolveFfmpegInputLocator(const std::filesystem::path& path, const wchar_t* notFoundMessage,
                                      const wchar_t* notAbsoluteMessage, FfmpegInputLocator& locator);

// On success `context` is open with its stream information read; the caller closes
// it with avformat_close_input and only then drops `interruption`.
MediaResult OpenFormatInputWithOptions(const FunctionTable& ffmpeg, const std::wstring& wideText,
                                       const std::string& utf8Text, const FfmpegInputOpenOptions& options,
                                       const wchar_t* openFailedMessage, const wchar_t* streamInfoFailedMessage,
                                       AVFormatContext*& context, std::unique_ptr<InputIoInterruption>& interruption);

// Success, or Cancelled with "native.input.interrupted" once the predicate or the
// deadline says stop.
MediaResult CheckInputIo(const std::unique_ptr<InputIoInterruption>& interruption);

// Starts the deadline of the next blocking step.
void ArmInputIo(const std::unique_ptr<InputIoInterruption>& interruption) noexcept;

} // namespace Orvex::Native::Media
