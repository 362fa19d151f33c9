#pragma once

#include "foundation/json/Json.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the runtime reads back from the outside video extractor: the format expression it
// hands over, the heights a page offers, and the percentage made from the plan and
// progress lines the tool prints while it downloads.
namespace Orvex::Native::Core::OBrowser
{

// The tool's format selection for a height (0: the best available).
std::wstring VideoDownloadFormat(std::int32_t height, bool videoServicePage);

// The distinct heights (1 to 16384) of the video formats in the tool's format list that
// carry no DRM, highest first; empty when the text is not a JSON array.
std::vector<std::int32_t> VideoQualityHeights(std::string_view text);

// Follows one download from its output lines. A plan with two different formats weighs
// them by their sizes; every progress line raises its track's fraction, never lowers it.
class VideoDownloadProgress
{
public:
    struct Track
    {
        std::string formatId;
        double weight = 1.0;
        double fraction = 0.0;
    };

    static constexpr std::size_t kMaximumLineBytes = 1024;

    // One complete line without its line feed.
    void Parse(std::string_view line);
    void SetTrackPlan(const std::vector<Security::JsonValue>& plan);
    // Splits a chunk of standard output into lines and parses each complete one; a line
    // longer than kMaximumLineBytes is dropped whole.
    void Feed(std::string_view chunk);

    // The fraction of one track done by this line, -1 when unknown.
    static double Fraction(const Security::JsonValue& info, const Security::JsonValue& progress);
    // The stream's size in bytes, -1 when unknown.
    static double FileSize(const Security::JsonValue& value);

    // -1 until the first usable progress line, then 0 to 99.
    std::int32_t Percent() const noexcept { return percent_; }
    std::uint64_t TrackCount() const noexcept { return trackCount_; }
    const std::array<Track, 2>& Tracks() const noexcept { return tracks_; }

private:
    std::string line_;
    bool lineOverflow_ = false;
    std::array<Track, 2> tracks_{};
    std::uint64_t trackCount_ = 1;
    std::int32_t percent_ = -1;
};

} // namespace Orvex::Native::Core::OBrowser
