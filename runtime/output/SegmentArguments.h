#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Pieces of the muxer argument vectors (option name and value as separate elements):
// the segment group of a chunked recording and the escaping of one tee target.
namespace Orvex::Native::Output
{

// Appends the segment muxer group for chunks of `chunkSeconds`; "{chunk}" in the
// pattern becomes the muxer's five-digit counter after every "%" was doubled.
void AppendSegmentArguments(std::vector<std::wstring>& arguments, std::uint64_t chunkSeconds,
                            const std::filesystem::path& chunkPathPattern, std::wstring_view formatName,
                            bool forceKeyFrames);
// The segment muxer format of a chunked recording's extension; empty when chunks of
// that container are not written.
std::wstring SegmentFormatForExtension(std::wstring_view extension);
// A backslash before every apostrophe, backslash and vertical bar.
std::wstring EscapeTeeTarget(std::wstring_view text);

} // namespace Orvex::Native::Output
