/*
 * Turns a source into the list of media files to scan, assigns face embeddings to persons, checks
 * a finished analysis and looks up the faces at a given time. The parts meet in the Analysis:
 * MatchPerson only appends to its person list, so an index handed out earlier keeps its meaning,
 * and ValidateAnalysis proves the ordering that the binary search in ObservationsAt relies on. Run
 * validation on stored data before looking anything up. Failures leave as exceptions whose text is
 * meant for the user, while a lookup that finds nothing returns an empty span.
 */
#include "runtime/core/faces/FaceAnalysis.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Core::Faces
{

namespace
{

constexpr std::uint32_t kVideoSource = 0;
constexpr std::uint32_t kImageSource = 1;
constexpr std::uint32_t kDynamicMediaSource = 81;
// Applied to the squared length, so the length itself may stray only about half as far, roughly
// 0.9995 to 1.0005.
constexpr double kUnitTolerance = 0.001;
constexpr float kMinThreshold = 0.2F;
constexpr float kMaxThreshold = 0.95F;
// Above this score a match stands even when another person scores nearly the same.
constexpr double kCertainScore = 0.9999;
constexpr double kClearMargin = 0.05;

constexpr const char* kInvalidAnalysis = "Saved face analysis is invalid. Scan the media again.";
constexpr const char* kUnclearMatch = "This face could not be matched clearly.";

// Every range check is written so that NaN fails it.
bool Within(double value, double low, double high)
{
    return value >= low && value <= high;
}

bool IsUnitEmbedding(const Embedding& embedding)
{
    double squares = 0.0;
    for (const float value : embedding)
    {
        if (!std::isfinite(value))
        {
            return false;
        }
        squares += static_cast<double>(value) * static_cast<double>(value);
    }
    return std::fabs(squares - 1.0) <= kUnitTolerance;
}

// The edges must be strictly ordered, so a box without area fails, the default FaceBox included.
bool IsValidBox(const FaceBox& box)
{
    return Within(box.left, 0.0, 1.0) && Within(box.top, 0.0, 1.0) && Within(box.right, 0.0, 1.0) &&
           Within(box.bottom, 0.0, 1.0) && box.left < box.right && box.top < box.bottom;
}

bool IsValidConfidence(float confidence)
{
    return std::isfinite(confidence) && confidence > 0.0F && confidence <= 1.0F;
}

void Check(bool condition)
{
    if (!condition)
    {
        throw std::invalid_argument(kInvalidAnalysis);
    }
}

// Landmarks need only be finite: unlike the box, they may lie outside 0 to 1.
void CheckPerson(const Person& person, std::size_t assetCount)
{
    Check(IsUnitEmbedding(person.embedding));
    Check(person.firstAssetIndex < assetCount);
    Check(person.firstTime >= 0);
    Check(IsValidBox(person.box));
    for (const float landmark : person.landmarks)
    {
        Check(std::isfinite(landmark));
    }
    Check(IsValidConfidence(person.confidence));
}

// The caller must already have checked the frame's count and run, because `seen` has room for
// kMaxObservationsPerFrame entries and the observations are indexed without a bounds test. A
// person may appear once per frame.
void CheckFrameObservations(const Analysis& analysis, const Frame& frame)
{
    std::array<std::uint32_t, kMaxObservationsPerFrame> seen{};
    for (std::uint32_t i = 0; i < frame.observationCount; ++i)
    {
        const Observation& observation = analysis.observations[frame.firstObservation + i];
        Check(observation.personIndex < analysis.persons.size());
        Check(IsValidBox(observation.box));
        Check(IsValidConfidence(observation.confidence));
        // Only the i entries written so far are compared; the zeros after them would look like
        // person 0.
        for (std::uint32_t j = 0; j < i; ++j)
        {
            Check(seen[j] != observation.personIndex);
        }
        seen[i] = observation.personIndex;
    }
}

} // namespace

std::vector<Asset> SourceAssets(const DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    const SourceDefinitionRecord* source = nullptr;
    for (const SourceDefinitionRecord& candidate : snapshot.source_definitions)
    {
        if (candidate.id == sourceId)
        {
            source = &candidate;
            break;
        }
    }
    // An unknown id and an unsupported source type get the same message.
    if (source == nullptr || (source->source_type_value != kVideoSource && source->source_type_value != kImageSource &&
                              source->source_type_value != kDynamicMediaSource))
    {
        throw std::invalid_argument("This filter supports video and image sources only.");
    }

    // The path is a view into the snapshot's strings, so no text is copied until an Asset is made.
    struct Candidate
    {
        std::wstring_view path;
        bool still;
    };
    std::vector<Candidate> candidates;
    if (source->source_type_value == kDynamicMediaSource)
    {
        for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
        {
            if (item.source_id == sourceId)
            {
                candidates.push_back({item.content_path, item.content_kind == kDynamicContentImage});
            }
        }
    }
    else
    {
        for (const SourceSettingRecord& setting : source->settings)
        {
            if (setting.key == L"filePath" && setting.value.kind == SettingValueKind::Text)
            {
                candidates.push_back({setting.value.textValue, source->source_type_value == kImageSource});
            }
        }
    }

    std::vector<Asset> assets;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.path.empty())
        {
            continue;
        }
        // Normalising works on the text alone, without touching the disk. It folds "/a/../b.mp4"
        // into "/b.mp4", so two spellings of one path are listed once.
        const std::filesystem::path path = Paths::FromWideText(candidate.path).lexically_normal();
        // A bare name such as "clip.mp4" has no root directory. One such path stops the whole
        // call, whereas an empty path is merely skipped.
        if (!path.has_root_directory())
        {
            throw std::invalid_argument("Choose a local media file before scanning faces.");
        }
        std::wstring extension = Paths::ToWideText(path.extension());
        Text::LowerAsciiInPlace(extension);
        std::wstring text = Paths::ToWideText(path);
        const bool listed =
            std::any_of(assets.begin(), assets.end(), [&](const Asset& asset) { return asset.path == text; });
        // The first mention wins, and its still-image flag with it.
        if (listed)
        {
            continue;
        }
        Asset asset;
        asset.path = std::move(text);
        // A GIF may be animated, so it is not marked still even when it comes from an image
        // source.
        asset.stillImage = candidate.still && extension != L".gif";
        assets.push_back(std::move(asset));
        // Tested after duplicates are dropped, so only distinct files count: the 4097th throws.
        if (assets.size() > kMaxAssets)
        {
            throw std::invalid_argument("Choose fewer media files before scanning faces.");
        }
    }
    if (assets.empty())
    {
        throw std::invalid_argument("Choose media before scanning faces.");
    }
    return assets;
}

// Both embeddings have unit length, so their dot product is the cosine similarity. Example with
// threshold 0.4: scores 0.62 and 0.70 leave a margin of 0.08 and the second person is returned;
// 0.62 and 0.66 leave 0.04, which is unclear, and a new person is added.
std::uint32_t MatchPerson(Analysis& analysis, const Embedding& embedding, std::span<const std::uint32_t> excluded,
                          float threshold)
{
    if (!IsUnitEmbedding(embedding) || !(std::isfinite(threshold) && threshold >= kMinThreshold &&
                                         threshold <= kMaxThreshold))
    {
        throw std::invalid_argument(kUnclearMatch);
    }
    // Starting at the threshold means a score must exceed it to count as found.
    double best = threshold;
    double runnerUp = -1.0;
    bool found = false;
    std::uint32_t bestIndex = 0;
    for (std::uint32_t index = 0; index < analysis.persons.size(); ++index)
    {
        // Excluded persons are no runner-up either, so they cannot make a match unclear.
        if (std::find(excluded.begin(), excluded.end(), index) != excluded.end())
        {
            continue;
        }
        double score = 0.0;
        const Embedding& known = analysis.persons[index].embedding;
        for (std::size_t i = 0; i < kEmbeddingLength; ++i)
        {
            score += static_cast<double>(known[i]) * static_cast<double>(embedding[i]);
        }
        if (score > best)
        {
            // For the first person found this is the threshold itself, which the test below reads
            // as having no rival, so no margin is asked for.
            runnerUp = best;
            best = score;
            bestIndex = index;
            found = true;
        }
        else if (score > runnerUp)
        {
            runnerUp = score;
        }
    }
    if (found && (runnerUp <= threshold || best > kCertainScore || best - runnerUp >= kClearMargin))
    {
        return bestIndex;
    }
    // The limit blocks only additions; a clear match still succeeds with 512 persons.
    if (analysis.persons.size() >= kMaxPersons)
    {
        throw std::runtime_error("This media contains too many different faces. Scan a shorter clip.");
    }
    // Only the embedding is set. The default box and confidence fail CheckPerson, so the caller
    // must fill in the first sighting before the analysis can validate. The append may also move
    // the persons, which invalidates references into the list.
    Person person;
    person.embedding = embedding;
    analysis.persons.push_back(person);
    return static_cast<std::uint32_t>(analysis.persons.size() - 1);
}

// At least one asset is required, but persons, frames and observations may be empty, as after a
// scan that met no face.
void ValidateAnalysis(const Analysis& analysis)
{
    Check(!analysis.assets.empty() && analysis.assets.size() <= kMaxAssets);
    Check(analysis.persons.size() <= kMaxPersons);
    Check(analysis.frames.size() <= kMaxFrames);
    Check(analysis.observations.size() <= kMaxObservations);
    for (const Asset& asset : analysis.assets)
    {
        Check(!asset.path.empty() && asset.path.size() <= kMaxAssetPathLength);
        Check(asset.width >= 1 && asset.width <= kMaxAssetEdge && asset.height >= 1 && asset.height <= kMaxAssetEdge);
        // A digest still at its zero default is refused, so assets fresh from SourceAssets do not
        // pass until digest and size are filled in.
        Check(std::any_of(asset.contentDigest.begin(), asset.contentDigest.end(), [](std::uint8_t b) { return b != 0; }));
    }
    for (const Person& person : analysis.persons)
    {
        CheckPerson(person, analysis.assets.size());
    }
    // Proves that the runs follow one another without gap or overlap: counts 2, 0 and 3 need first
    // observations 0, 2 and 2, with 5 observations in total.
    std::uint64_t runningSum = 0;
    const Frame* previous = nullptr;
    for (const Frame& frame : analysis.frames)
    {
        Check(frame.assetIndex < analysis.assets.size());
        Check(previous == nullptr || frame.assetIndex >= previous->assetIndex);
        Check(frame.start >= 0);
        Check(frame.duration >= 1);
        // Written as a subtraction because start + duration could overflow. It needs the start
        // check above, and makes the sum for the previous frame below safe.
        Check(frame.duration <= std::numeric_limits<std::int64_t>::max() - frame.start);
        Check(frame.observationCount <= kMaxObservationsPerFrame);
        Check(frame.firstObservation == runningSum);
        // Times restart with each asset. Within one, gaps are allowed and a frame may begin
        // exactly where the last one ended.
        if (previous != nullptr && previous->assetIndex == frame.assetIndex)
        {
            Check(frame.start > previous->start && frame.start >= previous->start + previous->duration);
        }
        runningSum += frame.observationCount;
        // Must come before CheckFrameObservations, which indexes up to this sum.
        Check(runningSum <= analysis.observations.size());
        CheckFrameObservations(analysis, frame);
        previous = &frame;
    }
    // No observation may be left over without a frame.
    Check(runningSum == analysis.observations.size());
}

// The span points into the analysis and is valid only while its observations are unchanged.
std::span<const Observation> ObservationsAt(const Analysis& analysis, std::uint32_t assetIndex, std::int64_t time)
{
    if (time < 0 || assetIndex >= analysis.assets.size())
    {
        return {};
    }
    // Finds the first frame that starts after the time, so the one before it is the only
    // candidate.
    const auto after = std::upper_bound(analysis.frames.begin(), analysis.frames.end(), std::pair(assetIndex, time),
                                        [](const std::pair<std::uint32_t, std::int64_t>& key, const Frame& frame) {
                                            return key.first < frame.assetIndex ||
                                                   (key.first == frame.assetIndex && key.second < frame.start);
                                        });
    if (after == analysis.frames.begin())
    {
        return {};
    }
    const Frame& frame = *(after - 1);
    // The asset differs when the time lies before this asset's first frame. The end is exclusive:
    // a frame at 0 lasting 40 covers 39 but not 40.
    if (frame.assetIndex != assetIndex || time - frame.start >= frame.duration)
    {
        return {};
    }
    // Added in 64 bits so that the sum cannot wrap and slip past the bounds test.
    const std::uint64_t end = static_cast<std::uint64_t>(frame.firstObservation) + frame.observationCount;
    if (end > analysis.observations.size())
    {
        return {};
    }
    return std::span<const Observation>(analysis.observations.data() + frame.firstObservation, frame.observationCount);
}

} // namespace Orvex::Native::Core::Faces
