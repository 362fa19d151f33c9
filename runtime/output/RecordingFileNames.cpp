/*
 * Builds recording file names from a template and compares paths by a lowered key.
 * ComposeRecordingFileName fills in the template's marks, sanitizes the layout and the name apart,
 * then joins them with the extension chosen for the container. The key from BroadcastBackupPathKey
 * is what IsReservedRecordingPath compares, so two spellings of one path meet. The functions work
 * on text and never touch the disk.
 */
#include "runtime/output/RecordingFileNames.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "runtime/output/OutputText.h"

#include <charconv>

namespace Orvex::Native::Output
{
namespace
{

// Zeros pad the digits and the sign comes on top: 5 at width 2 gives "05" and -5 gives "-05".
// Longer numbers are not cut.
std::wstring PaddedDecimal(std::int64_t value, std::size_t width)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value < 0 ? -value : value).ptr;
    std::wstring digits(buffer, end);
    if (digits.size() < width)
    {
        digits.insert(0, width - digits.size(), L'0');
    }
    return value < 0 ? L"-" + digits : digits;
}

} // namespace

void ReplaceAll(std::wstring& text, std::wstring_view pattern, std::wstring_view replacement)
{
    if (pattern.empty())
    {
        return;
    }
    std::size_t position = 0;
    while ((position = text.find(pattern, position)) != std::wstring::npos)
    {
        text.replace(position, pattern.size(), replacement);
        // Stepping over the inserted text ends the loop even when the replacement contains the
        // pattern.
        position += replacement.size();
    }
}

std::wstring TwoDigit(std::int32_t value)
{
    return PaddedDecimal(value, 2);
}

std::wstring RecordingExtensionFor(std::wstring_view container)
{
    const std::wstring word = Core::Text::LowerCodePoints(container);
    if (word.empty() || word == L"matroska")
    {
        return L".mkv";
    }
    if (word == L"mpegts" || word == L"m2ts")
    {
        return L".ts";
    }
    if (word == L"mpeg" || word == L"mpegps")
    {
        return L".mpg";
    }
    if (word == L"rawvideo" || word == L"raw-video" || word == L"yuv")
    {
        return L".raw";
    }
    // Other words become the extension as they are: "MP4" gives ".mp4", and ".mov" keeps its one
    // dot.
    return word.front() == L'.' ? word : L"." + word;
}

std::wstring ComposeRecordingFileName(const RecordingSessionConfig& config, const std::tm& time, std::uint32_t ordinal)
{
    std::wstring name =
        config.fileNameTemplate.empty() ? std::wstring(DefaultRecordingFileNameTemplate) : config.fileNameTemplate;
    // The marks are case-sensitive: %MM is the month and %mm the minute. The time fields need
    // their offsets, so a tm_year of 125 gives "2025" and a tm_mon of 0 gives "01".
    ReplaceAll(name, L"%CCYY", PaddedDecimal(static_cast<std::int64_t>(time.tm_year) + 1900, 4));
    ReplaceAll(name, L"%MM", TwoDigit(time.tm_mon + 1));
    ReplaceAll(name, L"%DD", TwoDigit(time.tm_mday));
    ReplaceAll(name, L"%hh", TwoDigit(time.tm_hour));
    ReplaceAll(name, L"%mm", TwoDigit(time.tm_min));
    ReplaceAll(name, L"%ss", TwoDigit(time.tm_sec));
    ReplaceAll(name, L"$destination", config.destinationName.empty() ? L"Recording" : config.destinationName);
    // No suffix exists at this point, so the mark is simply removed.
    ReplaceAll(name, L"$suffix", L"");
    ReplaceAll(name, L"$ordinal", std::to_wstring(ordinal));
    const bool noSpace = config.generateFileNameWithoutSpace;
    std::wstring layout = SanitizeFileName(config.layoutName.empty() ? L"Layout" : config.layoutName, noSpace);
    return layout + (noSpace ? L"_" : L" - ") + SanitizeFileName(std::move(name), noSpace) +
           RecordingExtensionFor(config.recordingFormat);
}

bool IsRawVideoRecordingPath(const std::filesystem::path& path)
{
    const std::wstring extension = Core::Text::LowerCodePoints(Core::Paths::ToWideText(path.extension()));
    return extension == L".raw" || extension == L".yuv";
}

std::filesystem::path ComposeRecordingSidecarAudioPath(const std::filesystem::path& path)
{
    return path.parent_path() / Core::Paths::FromWideText(Core::Paths::ToWideText(path.stem()) + L"_audio.wav");
}

// Normalizing is textual: "/rec/x/../A.mkv" and "/rec/a.mkv" share a key, but links are not
// resolved.
std::wstring BroadcastBackupPathKey(const std::filesystem::path& path)
{
    return Core::Text::LowerCodePoints(Core::Paths::ToWideText(path.lexically_normal()));
}

// A null or empty list reserves nothing.
bool IsReservedRecordingPath(const std::vector<std::filesystem::path>* reserved, const std::filesystem::path& candidate)
{
    if (reserved == nullptr || reserved->empty())
    {
        return false;
    }
    const std::wstring key = BroadcastBackupPathKey(candidate);
    for (const std::filesystem::path& path : *reserved)
    {
        if (BroadcastBackupPathKey(path) == key)
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Output
