#pragma once

#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The file names of recordings, chunks and backups, and the comparison rules that keep
// two outputs of this process from writing one file.
namespace Orvex::Native::Output
{

inline constexpr std::wstring_view DefaultRecordingFileNameTemplate = L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination";

// Replaces every occurrence of a non-empty `pattern`, never rescanning a replacement.
void ReplaceAll(std::wstring& text, std::wstring_view pattern, std::wstring_view replacement);
// "%02d": two digits at least.
std::wstring TwoDigit(std::int32_t value);
// The container's file extension with its dot.
std::wstring RecordingExtensionFor(std::wstring_view container);
// The layout name, " - " (or "_" without spaces), the expanded template and the
// container's extension; `time` is a broken-down local time (years since 1900,
// months from 0).
std::wstring ComposeRecordingFileName(const RecordingSessionConfig& config, const std::tm& time, std::uint32_t ordinal);
bool IsRawVideoRecordingPath(const std::filesystem::path& path);
// The file beside `path` named by its stem and "_audio.wav".
std::filesystem::path ComposeRecordingSidecarAudioPath(const std::filesystem::path& path);
// The lexically normal form as wide text, every code point lowered.
std::wstring BroadcastBackupPathKey(const std::filesystem::path& path);
bool IsReservedRecordingPath(const std::vector<std::filesystem::path>* reserved,
                             const std::filesystem::path& candidate);

} // namespace Orvex::Native::Output
