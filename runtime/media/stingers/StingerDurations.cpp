/*
 * Works out how long a stinger runs from the probed length of its media file, and recognises
 * motion templates by their extension. The probe function refuses templates and empty paths before
 * opening anything, then requires a picture stream and a positive length. The fixed duration is
 * that length plus 250 ms, limited to 600,000 ms. A caller may also ask for the detected length,
 * which makes the upper limit slightly stricter.
 */
#include "runtime/media/stingers/StingerDurations.h"

#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/stingers/StingerVideoClips.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>

namespace Orvex::Native::Media
{
namespace
{

// Must stay lower case, because only the path's letters are folded before the comparison.
constexpr std::wstring_view kTemplateExtension = L".orvextemplet";
constexpr std::uint64_t kExtraNanoseconds = 250000000;
// With the detected length asked for, the media itself may last up to 599.75 s ...
constexpr std::uint64_t kLongestDetectedNanoseconds = 599750000000;
// ... otherwise anything whose fixed duration still rounds down to 600,000 ms.
constexpr std::uint64_t kFirstRefusedNanoseconds = 599751000000;

} // namespace

bool IsMotionTemplateStingerPath(std::wstring_view path) noexcept
{
    // Only the part after the last slash of either kind is searched, so a dot in a folder name is
    // not taken for the extension.
    const std::size_t separator = path.find_last_of(L"/\\");
    const std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind(L'.');
    // Equal lengths are required first, which keeps the index in the loop below inside the name.
    if (dot == std::wstring_view::npos || name.size() - dot != kTemplateExtension.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < kTemplateExtension.size(); ++i)
    {
        wchar_t c = name[dot + i];
        // Folds only A to Z, so the outcome does not depend on the locale.
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != kTemplateExtension[i])
        {
            return false;
        }
    }
    return true;
}

MediaResult ProbeStingerFixedDurationMilliseconds(StingerPreviewClipRequest& request,
                                                  std::uint32_t& durationMilliseconds,
                                                  std::uint32_t* detectedMilliseconds)
{
    // Results of an earlier probe are wiped first, so after any failure the durations read 0.
    request.templateStinger.reset();
    durationMilliseconds = 0;
    if (detectedMilliseconds != nullptr)
    {
        *detectedMilliseconds = 0;
    }
    if (IsMotionTemplateStingerPath(request.mediaPath))
    {
        // Templates are drawn by the motion area, which this build does not run yet.
        return MakeMediaResult(MediaErrorCode::InvalidArgument,
                               L"This Motion Template cannot be prepared as a Stinger transition.");
    }
    if (request.mediaPath.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.StingerPreviewClip.62e6b726e4c9");
    }
    OpenedStingerMedia opened;
    if (MediaResult result = OpenStingerMedia(request, L"native.cceeae7c84007656", opened); result.Failed())
    {
        return result;
    }
    const MediaProbeResult& probe = opened.probe;
    // A stream of kind 1 is required; a file with only the kind 2 streams that
    // BuildStingerAudioClip decodes is refused.
    if (std::none_of(probe.streams.begin(), probe.streams.end(),
                     [](const CodecStreamDescriptor& stream) { return stream.streamKind == 1; }))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.392d454b5e029992");
    }
    // Must come before the cast below, which would turn a negative length into a huge one.
    if (probe.durationNanoseconds <= 0)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.5382b37f6545d622");
    }
    const auto length = static_cast<std::uint64_t>(probe.durationNanoseconds);
    if (detectedMilliseconds != nullptr && length > kLongestDetectedNanoseconds)
    {
        return MakeLocalizedMediaResult(
            MediaErrorCode::InvalidArgument,
            L"native.6c56f4ea520a27c0.StingerPreviewClip.ProbeStingerFixedDurationMilliseconds");
    }
    if (length > std::numeric_limits<std::uint64_t>::max() - kExtraNanoseconds)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.90c7e2af3d7cf38b");
    }
    // A length of 599,750,999,999 ns still passes, since adding 250 ms and dropping the fraction
    // gives 600,000 ms.
    if (length >= kFirstRefusedNanoseconds)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.0264b0ec1a7c082a");
    }
    // The fixed duration rounds down and the detected one rounds up. A length of 1,000,400,000 ns
    // gives 1250 ms fixed and 1001 ms detected. The limits above keep both within 32 bits.
    durationMilliseconds = static_cast<std::uint32_t>((length + kExtraNanoseconds) / 1000000u);
    if (detectedMilliseconds != nullptr)
    {
        *detectedMilliseconds = static_cast<std::uint32_t>((length + 999999u) / 1000000u);
    }
    return OkMediaResult();
}

} // namespace Orvex::Native::Media
