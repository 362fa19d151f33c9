/*
 * Supplies text for FFmpeg's segment and tee muxers: the option group that cuts a recording into
 * numbered chunks, the muxer name for a file extension, and the escaping of a tee target. The
 * functions share no state; the caller passes the format name to the segment group itself.
 */
#include "runtime/output/SegmentArguments.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"

namespace Orvex::Native::Output
{

void AppendSegmentArguments(std::vector<std::wstring>& arguments, std::uint64_t chunkSeconds,
                            const std::filesystem::path& chunkPathPattern, std::wstring_view formatName,
                            bool forceKeyFrames)
{
    const std::wstring seconds = std::to_wstring(chunkSeconds);
    if (forceKeyFrames)
    {
        arguments.emplace_back(L"-force_key_frames");
        // For 60 seconds this reads gte(t,n_forced*60): n_forced counts the key frames forced so
        // far, so they fall due at 0, 60 and 120 seconds. The segment muxer cuts video at key
        // frames, so without them a chunk could run past its length.
        arguments.push_back(L"expr:gte(t,n_forced*" + seconds + L")");
    }
    arguments.emplace_back(L"-f");
    arguments.emplace_back(L"segment");
    arguments.emplace_back(L"-segment_time");
    arguments.push_back(seconds);
    arguments.emplace_back(L"-segment_start_number");
    arguments.emplace_back(L"1");
    arguments.emplace_back(L"-reset_timestamps");
    arguments.emplace_back(L"1");
    arguments.emplace_back(L"-segment_format");
    arguments.emplace_back(formatName);
    if (OutputTextEqualsInsensitive(formatName, L"mp4") || OutputTextEqualsInsensitive(formatName, L"mov"))
    {
        // Fragmented output puts an empty index first and starts a fragment at key frames, so a
        // chunk cut short stays readable up to its last whole fragment.
        arguments.emplace_back(L"-segment_format_options");
        arguments.emplace_back(L"movflags=+frag_keyframe+empty_moov+default_base_moof");
    }
    std::wstring output = Core::Paths::ToWideText(chunkPathPattern);
    // Doubling must come before the replacement, or the counter itself would become "%%05d".
    // "50%-{chunk}.mkv" turns into "50%%-%05d.mkv".
    ReplaceAll(output, L"%", L"%%");
    ReplaceAll(output, L"{chunk}", L"%05d");
    arguments.push_back(std::move(output));
}

std::wstring SegmentFormatForExtension(std::wstring_view extension)
{
    const std::wstring lowered = Core::Text::LowerCodePoints(extension);
    constexpr std::pair<std::wstring_view, std::wstring_view> Formats[] = {
        {L".mkv", L"matroska"}, {L".mp4", L"mp4"},   {L".mov", L"mov"}, {L".mxf", L"mxf"}, {L".ts", L"mpegts"},
        {L".mpg", L"mpeg"},     {L".mpeg", L"mpeg"}, {L".avi", L"avi"}, {L".wav", L"wav"},
    };
    for (const auto& [ext, format] : Formats)
    {
        if (lowered == ext)
        {
            return std::wstring(format);
        }
    }
    return {};
}

std::wstring EscapeTeeTarget(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (const wchar_t c : text)
    {
        // Backslashes already present are escaped too, so a target may pass through here only
        // once: "a|b" gives "a\|b", and a second pass would escape that backslash again.
        if (c == L'\'' || c == L'\\' || c == L'|')
        {
            out.push_back(L'\\');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace Orvex::Native::Output
