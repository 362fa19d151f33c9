#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstdint>
#include <string>
#include <string_view>

// The output a media tool job proposes before the user submits it: pure arithmetic on
// path texts, no file is read or created, so a proposal may name an existing file.
namespace Orvex::Native::Tools
{

enum class MediaOutputPathKind : std::uint32_t
{
    VideoConversion = 1,
    ImageSequence = 2,
};

struct MediaOutputPathRequest
{
    std::uint32_t kind = 0;
    std::wstring sourcePath;
    std::wstring outputFolder;
    std::wstring outputFormat;
    std::wstring sequencePrefix;
    std::uint32_t sequenceDigits = 0;
    // 1 places the output next to the source (video conversions).
    std::uint32_t options = 0;
};

// A format or extension without its leading dots and lower-cased; empty unless it is
// 1 to 16 ASCII letters and digits.
std::wstring NormalizeMediaOutputFormat(std::wstring_view format);

// On failure `path` is empty and the status says why.
ToolStatus ResolveMediaOutputPath(const MediaOutputPathRequest& request, std::wstring& path);

} // namespace Orvex::Native::Tools
