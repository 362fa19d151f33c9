#pragma once

#include "foundation/core/CoreResult.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Orvex::Native::Output
{
struct OutputSessionSnapshot;
}

// The pieces of the built-in browser's page recording and download saving that need no
// session: the recorded size of an area, the recording's file name, the names a saved
// download may take and the "recording" object of the state JSON.
namespace Orvex::Native::Runtime::OBrowserRecording
{

inline constexpr wchar_t kSessionId[] = L"obrowser-recording";
// An area is given in 1/10000 of the browser view's width and height.
inline constexpr std::int64_t kAreaUnits = 10000;
inline constexpr std::int64_t kSmallestSide = 64;
inline constexpr std::int64_t kCountdownNanoseconds = 3'000'000'000;

// CoreErrorCode 10 with `key`, the failure of every recording step.
Core::CoreResult CaptureError(const wchar_t* key);

// The pixel size W x H recorded of an area (x, y, width, height in area units) of a view
// `viewWidth` x `viewHeight` pixels: each side cut to whole pixels, then to an even
// number. "oBrowser.capture.invalidBounds" for an area outside the view or a view of no
// size, "oBrowser.capture.areaTooSmall" under 64 x 64.
Core::CoreResult RecordedSize(std::uint32_t viewWidth, std::uint32_t viewHeight, std::int64_t x, std::int64_t y,
                              std::int64_t width, std::int64_t height, std::uint32_t& recordedWidth,
                              std::uint32_t& recordedHeight);

// "Orvex Recording " + Unix milliseconds + "-" + monotonic nanoseconds + ".mp4".
std::wstring RecordingFileName(std::int64_t unixMilliseconds, std::uint64_t monotonicNanoseconds);

// A download name made safe for any file system: characters below 32 and / \ : * ? " < >
// | become underscores, trailing full stops and spaces go, and what is left empty is
// "Download". None for a name of no character or more than 240.
std::optional<std::wstring> CleanDownloadName(const std::wstring& name);

// The first free path of `name` in `folder`: the name itself, then "stem (n)ext" for
// n = 1 to 9999. None when every candidate is taken or a file's status cannot be read.
std::optional<std::filesystem::path> FreeDownloadPath(const std::filesystem::path& folder, const std::wstring& name);

// What the "recording" object reports besides the output session's own facts.
struct RecordingFacts
{
    std::uint64_t serial = 0;
    std::wstring state;
    std::uint64_t countdownSeconds = 0;
    std::uint64_t elapsedSeconds = 0;
    bool custom = false;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = kAreaUnits;
    std::int64_t height = kAreaUnits;
};

// The "recording" object, UTF-8; `session` is the output session "obrowser-recording"
// when it exists ("render" is null and the counters 0 without it).
std::string Presentation(const RecordingFacts& facts, const Output::OutputSessionSnapshot* session);

} // namespace Orvex::Native::Runtime::OBrowserRecording
