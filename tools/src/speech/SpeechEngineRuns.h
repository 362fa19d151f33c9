#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The pieces of the Fast engine's run that turn recognizer results into an SRT file.
namespace Orvex::Native::Tools::Speech
{

struct VoskWord
{
    double start = 0;
    double end = 0;
    std::wstring word;
};

struct VoskSegment
{
    std::uint64_t startMs = 0;
    std::uint64_t endMs = 0;
    std::wstring text;
};

// Adds the timed words of one recognizer result, or its text when it has no usable word.
// Results that do not parse and words that are not valid UTF-8 are dropped.
void AddVoskJsonResult(std::string_view json, std::vector<VoskWord>& words, std::vector<std::wstring>& texts);
// Cues of at most about 5 s and 96 characters (a single longer word excepted), each at
// least 250 ms long; without words, one 5 s cue per text, back to back from 0.
std::vector<VoskSegment> BuildVoskSegments(const std::vector<VoskWord>& words, const std::vector<std::wstring>& texts);
// Writes every segment with text as one numbered cue, in one piece; no segments give an
// empty file.
ToolStatus WriteVoskSrt(const std::filesystem::path& srtOutput, const std::vector<VoskSegment>& segments);
// HH:MM:SS,mmm, the hours growing past two digits when needed.
std::wstring FormatSrtTimestamp(std::uint64_t milliseconds);

} // namespace Orvex::Native::Tools::Speech
