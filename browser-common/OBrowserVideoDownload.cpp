/*
 * Builds the format expression for an outside video extractor, reads the heights it offers, and
 * turns its output into a percentage. Feed cuts the output into lines for Parse, which tells plan
 * lines from progress lines by their prefix. A plan sets the weights of two tracks through
 * SetTrackPlan; a progress line raises one track through Fraction, and the percentage is computed
 * anew from both. A plan has to arrive before the first progress line that counts, since later
 * ones are ignored. The object holds no lock.
 */
#include "browser-common/OBrowserVideoDownload.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

using Security::JsonValue;

constexpr std::string_view kPlanPrefix = "orvex-video-plan ";
constexpr std::string_view kProgressPrefix = "orvex-video-progress ";
constexpr std::size_t kQualityListBytes = 262'144;

// An integer or a floating-point member as a double.
bool NumberMember(const JsonValue& object, std::string_view name, double& out)
{
    const JsonValue* member = object.Find(name);
    if (member == nullptr)
    {
        return false;
    }
    if (const std::int64_t* integer = member->Integer())
    {
        out = static_cast<double>(*integer);
        return true;
    }
    if (const double* number = member->Number())
    {
        out = *number;
        return true;
    }
    return false;
}

const std::string* StringMember(const JsonValue& object, std::string_view name)
{
    const JsonValue* member = object.Find(name);
    return member == nullptr ? nullptr : member->String();
}

bool ParseArray(std::string_view text, JsonValue& value, std::size_t limit)
{
    std::wstring error;
    return Security::ParseJson(text, value, error, limit) && value.ArrayValue() != nullptr;
}

} // namespace

// The slashes separate choices in order of preference and the plus joins a video with an audio
// stream. For 720 the first choice is an mp4 video of exactly that height with m4a audio, then a
// single mp4 file, then any pair, any single file, and last the video alone. Each choice carries
// the height, so no other height is ever taken instead.
std::wstring VideoDownloadFormat(std::int32_t height, bool videoServicePage)
{
    if (height == 0)
    {
        return videoServicePage ? L"bv*[ext=mp4]+ba[ext=m4a]/b[ext=mp4]/b" : L"best[ext=mp4]/best[ext=webm]/best";
    }
    const std::wstring h = L"[height=" + std::to_wstring(height) + L"]";
    return L"bv*" + h + L"[ext=mp4]+ba[ext=m4a]/b" + h + L"[ext=mp4]/bv*" + h + L"+ba/b" + h + L"/bv" + h;
}

std::vector<std::int32_t> VideoQualityHeights(std::string_view text)
{
    JsonValue list;
    if (!ParseArray(text, list, kQualityListBytes))
    {
        return {};
    }
    std::vector<std::int32_t> heights;
    for (const JsonValue& format : *list.ArrayValue())
    {
        const JsonValue* heightValue = format.Find("height");
        // A missing or non-integer height becomes 0 and falls to the range check, whose upper
        // bound also makes the later cast to 32 bits lossless.
        const std::int64_t height = heightValue != nullptr && heightValue->Integer() ? *heightValue->Integer() : 0;
        if (height < 1 || height > 16384)
        {
            continue;
        }
        const std::string* codec = StringMember(format, "vcodec");
        // Only an explicit "none" marks a format without video; one that names no codec is kept.
        if (codec != nullptr && *codec == "none")
        {
            continue;
        }
        const JsonValue* drm = format.Find("has_drm");
        // Absent, null and false count as free of DRM; any other value drops the format.
        const bool clear = drm == nullptr || drm->Kind() == Security::JsonType::Null ||
                           (drm->Boolean() != nullptr && !*drm->Boolean());
        if (clear)
        {
            heights.push_back(static_cast<std::int32_t>(height));
        }
    }
    std::sort(heights.begin(), heights.end(), std::greater<>());
    // unique removes equal neighbours only, so the sort has to come first: 720, 1080, 720 becomes
    // 1080, 720, 720 and then 1080, 720.
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

double VideoDownloadProgress::FileSize(const JsonValue& value)
{
    double size = 0;
    if (NumberMember(value, "filesize", size) && size > 0)
    {
        return size;
    }
    // The approximate size is returned as it stands, even zero or below, so callers test for a
    // positive value.
    if (NumberMember(value, "filesize_approx", size))
    {
        return size;
    }
    return -1;
}

double VideoDownloadProgress::Fraction(const JsonValue& info, const JsonValue& progress)
{
    const std::string* status = StringMember(progress, "status");
    if (status == nullptr)
    {
        return -1;
    }
    if (*status == "finished")
    {
        return 1.0;
    }
    if (*status != "downloading")
    {
        return -1;
    }
    double downloaded = -1;
    if (!NumberMember(progress, "downloaded_bytes", downloaded))
    {
        downloaded = -1;
    }
    double total = -1;
    // The total is sought in falling order of trust: the reported total, then the size in the
    // format's own data, then the running estimate.
    if (!NumberMember(progress, "total_bytes", total) || total <= 0)
    {
        total = FileSize(info);
        if (total <= 0 && !NumberMember(progress, "total_bytes_estimate", total))
        {
            total = -1;
        }
    }
    const double estimate = downloaded >= 0 && total > 0 ? downloaded / total : -1;

    double count = 0;
    double index = 0;
    // With fragments the byte estimate is held inside the current fragment's share. At index 3 of
    // 10 that is 0.3 to 0.4: an estimate of 0.9 gives 0.4, 0.35 stays, and an unknown one (-1)
    // gives 0.3.
    if (NumberMember(progress, "fragment_count", count) && count > 0 &&
        NumberMember(progress, "fragment_index", index) && index >= 0 && index <= count)
    {
        const double lower = index / count;
        const double upper = std::min((index + 1) / count, 1.0);
        if (estimate < lower)
        {
            return lower;
        }
        return std::min(estimate, upper);
    }
    return std::min(estimate, 1.0);
}

void VideoDownloadProgress::SetTrackPlan(const std::vector<JsonValue>& plan)
{
    // Once a percentage exists the weights stay fixed; a change could make the percentage fall.
    if (percent_ != -1 || plan.size() != 2)
    {
        return;
    }
    const std::string* first = StringMember(plan[0], "format_id");
    const std::string* second = StringMember(plan[1], "format_id");
    // Parse finds a track by its format id, so two equal ids could not be told apart.
    if (first == nullptr || second == nullptr || *first == *second)
    {
        return;
    }
    trackCount_ = 2;
    tracks_[0].formatId = *first;
    tracks_[1].formatId = *second;
    const double a = FileSize(plan[0]);
    const double b = FileSize(plan[1]);
    // Sizes are scaled to the larger one: 80 and 20 become 1 and 0.25. If either is unknown the
    // weights are left alone, which is 1 each by default.
    if (a > 0 && b > 0)
    {
        const double larger = std::max(a, b);
        tracks_[0].weight = a / larger;
        tracks_[1].weight = b / larger;
    }
}

// Lines without a known prefix, with broken JSON or with missing parts are ignored, so other
// output of the tool does no harm.
void VideoDownloadProgress::Parse(std::string_view line)
{
    JsonValue value;
    if (line.starts_with(kPlanPrefix))
    {
        if (ParseArray(line.substr(kPlanPrefix.size()), value, kMaximumLineBytes))
        {
            SetTrackPlan(*value.ArrayValue());
        }
        return;
    }
    if (!line.starts_with(kProgressPrefix) ||
        !ParseArray(line.substr(kProgressPrefix.size()), value, kMaximumLineBytes) || value.ArrayValue()->size() != 2)
    {
        return;
    }
    const JsonValue& info = (*value.ArrayValue())[0];
    const JsonValue& progress = (*value.ArrayValue())[1];
    const std::string* formatId = StringMember(info, "format_id");
    if (formatId == nullptr)
    {
        return;
    }
    // Without a plan of two formats, progress goes to the first track whatever its format id.
    Track* track = &tracks_[0];
    if (trackCount_ == 2)
    {
        const auto match = std::find_if(tracks_.begin(), tracks_.end(),
                                        [&](const Track& candidate) { return candidate.formatId == *formatId; });
        if (match == tracks_.end())
        {
            return;
        }
        track = &*match;
    }
    const double fraction = Fraction(info, progress);
    if (fraction < 0)
    {
        return;
    }
    // A restarted or less exact report cannot pull the track back.
    track->fraction = std::max(track->fraction, fraction);
    double done = 0;
    double weights = 0;
    for (std::size_t at = 0; at < trackCount_; ++at)
    {
        done += tracks_[at].weight * tracks_[at].fraction;
        weights += tracks_[at].weight;
    }
    // With weights 1 and 0.25 and fractions 0.5 and 0 this is 100 * 0.5 / 1.25 = 40. The cap holds
    // it at 99 even when every track has finished. The weights are positive, so their sum is never
    // zero.
    percent_ = std::min(static_cast<std::int32_t>(std::trunc(100.0 * done / weights)), 99);
}

// A chunk may end anywhere: "ab" followed by "c\nd" parses "abc" and keeps "d" for the next call.
// A last line without a line feed is therefore never parsed.
void VideoDownloadProgress::Feed(std::string_view chunk)
{
    while (!chunk.empty())
    {
        const std::size_t end = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, end);
        if (!lineOverflow_)
        {
            if (line_.size() + piece.size() > kMaximumLineBytes)
            {
                // The flag outlives the call, so the rest of an overlong line is skipped in later
                // chunks too, up to its line feed.
                lineOverflow_ = true;
                line_.clear();
            }
            else
            {
                line_.append(piece);
            }
        }
        if (end == std::string_view::npos)
        {
            return;
        }
        if (!lineOverflow_)
        {
            Parse(line_);
        }
        line_.clear();
        lineOverflow_ = false;
        chunk.remove_prefix(end + 1);
    }
}

} // namespace Orvex::Native::Core::OBrowser
