/*
 * Checks the rules for face analyses: matching a face to a known person, validating a whole
 * analysis, finding the observations at a time, and listing the media files of a source. The
 * matching tests use embeddings with two filled places, so each score can be worked out by hand.
 * The validation and lookup tests start from ValidAnalysis and change it. Errors are compared by
 * type and full text through Failure, so rewording a message in the library fails here.
 */
#include "runtime/core/faces/FaceAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Native::Core::Faces;

// Does not normalise its input. The caller picks x and y so that the length is 1, or deliberately
// not, as the tests for refused faces do.
Embedding Unit(float x, float y)
{
    Embedding embedding{};
    embedding[0] = x;
    embedding[1] = y;
    return embedding;
}

// A unit embedding whose dot product with Unit(1, 0) is `score`.
Embedding AtScore(float score, bool below = false)
{
    // For a score of 0.6 the other part is sqrt(1 - 0.36) = 0.8. Flipping its sign with `below`
    // leaves the score unchanged. The score must lie between -1 and 1, or the root is NaN.
    const float other = std::sqrt(1.0F - score * score);
    return Unit(score, below ? -other : other);
}

// Runs the call and returns the message of the expected exception type, or an empty text if
// nothing was thrown. Another standard exception comes back with a prefix, so a wrong type shows
// up as a text mismatch and not as a crash of the test.
template <typename Error, typename Call> std::string Failure(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.what();
    }
    catch (const std::exception& other)
    {
        return std::string("other error: ") + other.what();
    }
    return "";
}

// Sets only the embeddings, which is enough for matching. Without an asset the result would not
// pass ValidateAnalysis.
Analysis WithPersons(std::initializer_list<Embedding> embeddings)
{
    Analysis analysis;
    for (const Embedding& embedding : embeddings)
    {
        Person person;
        person.embedding = embedding;
        analysis.persons.push_back(person);
    }
    return analysis;
}

TEST(FaceMatching, MatchesOnlyAClearBestPersonAndOtherwiseAddsOne)
{
    const Embedding face = Unit(1.0F, 0.0F);
    struct Case
    {
        const char* name;
        std::vector<float> scores;
        std::vector<std::uint32_t> excluded;
        std::uint32_t expected;
    };
    // The threshold is 0.5 and `expected` is a person index; an index equal to the number of
    // scores means a new person. A lead of 0.02 is too close and one of 0.06 is clear. A score of
    // exactly 0.5 does not match. An excluded person does not count as runner-up either, and a
    // score of 1.0 wins even with a lead of 0.0001.
    const std::vector<Case> cases = {
        {"one person at 0.6", {0.6F}, {}, 0},
        {"0.8 and 0.78 are too close", {0.8F, 0.78F}, {}, 2},
        {"0.8 and 0.74 are clear", {0.8F, 0.74F}, {}, 0},
        {"the best second", {0.74F, 0.8F}, {}, 1},
        {"runner-up below the threshold", {0.3F, 0.51F}, {}, 1},
        {"nobody above the threshold", {0.5F, 0.2F}, {}, 2},
        {"an excluded person is never matched", {0.9F}, {0}, 1},
        {"excluded best leaves the clear second", {0.9F, 0.7F}, {0}, 1},
        {"a certain match beats a close second", {1.0F, 0.9999F}, {}, 0},
    };
    for (const Case& item : cases)
    {
        Analysis analysis;
        for (std::size_t i = 0; i < item.scores.size(); ++i)
        {
            Person person;
            // Odd persons lie on the other side of the face. Scores of 0.8 and 0.78 thus belong to
            // clearly different embeddings, with second parts of 0.6 and about -0.63.
            person.embedding = AtScore(item.scores[i], i % 2 == 1);
            analysis.persons.push_back(person);
        }
        const std::size_t before = analysis.persons.size();
        EXPECT_EQ(MatchPerson(analysis, face, item.excluded, 0.5F), item.expected) << item.name;
        const bool added = item.expected == before;
        EXPECT_EQ(analysis.persons.size(), before + (added ? 1 : 0)) << item.name;
        if (added)
        {
            EXPECT_EQ(analysis.persons.back().embedding, face);
            // A new person starts with confidence 0, which ValidateAnalysis refuses, so the caller
            // has to fill in the rest before the analysis is valid.
            EXPECT_EQ(analysis.persons.back().confidence, 0.0F);
        }
    }
}

TEST(FaceMatching, RefusesUnclearInputAndTheFiveHundredThirteenthFace)
{
    Analysis analysis = WithPersons({Unit(1.0F, 0.0F)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string unclear = "This face could not be matched clearly.";
    // The squared length is 1.002 instead of 1, which is already outside the accepted tolerance.
    const float longer = std::sqrt(1.002F);
    EXPECT_EQ(Failure<std::invalid_argument>([&] { MatchPerson(analysis, Unit(longer, 0.0F), {}, 0.5F); }), unclear);
    EXPECT_EQ(Failure<std::invalid_argument>([&] { MatchPerson(analysis, Unit(nan, 0.0F), {}, 0.5F); }), unclear);
    // The accepted thresholds run from 0.2 to 0.95. 0.19 and 0.96 lie just outside, and NaN has to
    // be refused as well.
    for (const float threshold : {0.1F, 0.96F, nan, 0.19F})
    {
        EXPECT_EQ(Failure<std::invalid_argument>([&] { MatchPerson(analysis, Unit(1.0F, 0.0F), {}, threshold); }),
                  unclear)
            << threshold;
    }
    // Both limits are themselves allowed. The face equals the only person, so it matches and no
    // person is added.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { MatchPerson(analysis, Unit(1.0F, 0.0F), {}, 0.2F); }), "");
    EXPECT_EQ(Failure<std::invalid_argument>([&] { MatchPerson(analysis, Unit(1.0F, 0.0F), {}, 0.95F); }), "");

    Analysis full;
    full.persons.resize(kMaxPersons);
    for (Person& person : full.persons)
    {
        // At a right angle to the face the score is 0, so nobody matches and a new person would be
        // needed, for which there is no room.
        person.embedding = Unit(0.0F, 1.0F);
    }
    // A full list is a runtime_error, unlike the invalid_argument for bad input above.
    EXPECT_EQ(Failure<std::runtime_error>([&] { MatchPerson(full, Unit(1.0F, 0.0F), {}, 0.5F); }),
              "This media contains too many different faces. Scan a shorter clip.");
    full.persons.pop_back();
    // With one place free the face is added at the last allowed index.
    EXPECT_EQ(MatchPerson(full, Unit(1.0F, 0.0F), {}, 0.5F), kMaxPersons - 1);
}

// Box and confidence are valid and fixed, so only the person index can make an observation wrong.
Observation Seen(std::uint32_t person)
{
    Observation observation;
    observation.personIndex = person;
    observation.box = {0.1F, 0.2F, 0.3F, 0.4F};
    observation.confidence = 0.9F;
    return observation;
}

// Two assets; asset 0 has frames [0, 10) and [10, 20), asset 1 has [5, 10).
Analysis ValidAnalysis()
{
    Analysis analysis;
    for (const wchar_t* path : {L"/media/a.mp4", L"/media/b.png"})
    {
        Asset asset;
        asset.path = path;
        // One byte other than zero is enough, since only an all-zero digest is refused.
        asset.contentDigest[15] = 1;
        asset.width = 1920;
        asset.height = 1080;
        analysis.assets.push_back(asset);
    }
    for (const float x : {1.0F, 0.0F})
    {
        Person person;
        // Gives (1, 0) and (0, 1), two embeddings of length 1 that are unlike each other.
        person.embedding = Unit(x, 1.0F - x);
        person.box = {0.1F, 0.1F, 0.5F, 0.5F};
        person.confidence = 1.0F;
        analysis.persons.push_back(person);
    }
    // Each frame holds asset, start, duration, first observation and count. The runs start at 0, 2
    // and 3, each where the one before ends, and the last one is empty. Together they cover
    // exactly the three observations below, which is what the cases about runs upset.
    analysis.frames = {{0, 0, 10, 0, 2}, {0, 10, 10, 2, 1}, {1, 5, 5, 3, 0}};
    analysis.observations = {Seen(0), Seen(1), Seen(1)};
    return analysis;
}

TEST(FaceAnalysisValidation, RefusesEveryBrokenRule)
{
    // Must hold first. If the sample itself were refused, the cases below would pass without
    // proving anything.
    EXPECT_NO_THROW(ValidateAnalysis(ValidAnalysis()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const char* name;
        std::function<void(Analysis&)> change;
    };
    // Several values sit one step past a limit: 513 persons, a path of 32769 characters, a height
    // of 65537. For "end beyond the clock" the start is 5 and the duration max - 4, so the end
    // would be max + 1, which cannot be stored. In "overlapping frames" the second frame starts at
    // 9 while the first lasts until 10.
    const std::vector<Case> cases = {
        {"no asset", [](Analysis& a) { a.assets.clear(); }},
        {"513 persons", [](Analysis& a) { a.persons.resize(513, a.persons[0]); }},
        {"empty path", [](Analysis& a) { a.assets[0].path.clear(); }},
        {"path too long", [](Analysis& a) { a.assets[0].path.assign(32769, L'a'); }},
        {"width 0", [](Analysis& a) { a.assets[1].width = 0; }},
        {"height 65537", [](Analysis& a) { a.assets[1].height = 65537; }},
        {"zero digest", [](Analysis& a) { a.assets[0].contentDigest = {}; }},
        {"long embedding", [](Analysis& a) { a.persons[0].embedding[0] = 1.01F; }},
        {"person of a missing asset", [](Analysis& a) { a.persons[1].firstAssetIndex = 2; }},
        {"negative first time", [](Analysis& a) { a.persons[1].firstTime = -1; }},
        {"person box NaN", [nan](Analysis& a) { a.persons[0].box.left = nan; }},
        {"person box inverted", [](Analysis& a) { a.persons[0].box.right = 0.05F; }},
        {"landmark infinite", [](Analysis& a) { a.persons[0].landmarks[3] = INFINITY; }},
        {"confidence 0", [](Analysis& a) { a.persons[0].confidence = 0.0F; }},
        {"confidence above 1", [](Analysis& a) { a.persons[0].confidence = 1.01F; }},
        {"frame of a missing asset", [](Analysis& a) { a.frames[2].assetIndex = 2; }},
        {"assets out of order", [](Analysis& a) { std::swap(a.frames[0], a.frames[2]); }},
        {"negative start", [](Analysis& a) { a.frames[0].start = -1; }},
        {"duration 0", [](Analysis& a) { a.frames[2].duration = 0; }},
        {"end beyond the clock", [max](Analysis& a) { a.frames[2].duration = max - 4; }},
        {"overlapping frames", [](Analysis& a) { a.frames[1].start = 9; }},
        {"same start", [](Analysis& a) { a.frames[1].start = 0; }},
        {"gap in the runs", [](Analysis& a) { a.frames[1].firstObservation = 3; }},
        {"run beyond the list", [](Analysis& a) { a.frames[2].observationCount = 1; }},
        {"observation left over", [](Analysis& a) { a.observations.push_back(Seen(0)); }},
        {"33 in a frame", [](Analysis& a) { a.frames[2].observationCount = 33; }},
        {"person twice in a frame", [](Analysis& a) { a.observations[1].personIndex = 0; }},
        {"observation of a missing person", [](Analysis& a) { a.observations[2].personIndex = 2; }},
        {"observation box NaN", [nan](Analysis& a) { a.observations[2].box.bottom = nan; }},
        {"observation box above 1", [](Analysis& a) { a.observations[2].box.right = 1.5F; }},
        {"observation confidence NaN", [nan](Analysis& a) { a.observations[0].confidence = nan; }},
    };
    for (const Case& item : cases)
    {
        // Each case changes a fresh copy, so no change carries over to the next.
        Analysis analysis = ValidAnalysis();
        item.change(analysis);
        // The message is the same for all rules, so the case name below is what tells them apart
        // in a failure.
        EXPECT_EQ(Failure<std::invalid_argument>([&] { ValidateAnalysis(analysis); }),
                  "Saved face analysis is invalid. Scan the media again.")
            << item.name;
    }
}

TEST(FaceAnalysisObservations, FindsTheFrameCoveringATime)
{
    const Analysis analysis = ValidAnalysis();
    struct Case
    {
        std::uint32_t asset;
        std::int64_t time;
        std::size_t first; // index into the observations; SIZE_MAX for an empty result
        std::size_t count;
    };
    const std::size_t none = SIZE_MAX;
    // A frame includes its start but not its end: time 9 belongs to the first frame, 10 to the
    // second and 20 to none. Asset 1 at time 5 does lie in a frame, but one without observations,
    // so it looks the same as no frame at all.
    for (const Case item : {Case{0, 0, 0, 2}, Case{0, 9, 0, 2}, Case{0, 10, 2, 1}, Case{0, 19, 2, 1},
                            Case{0, 20, none, 0}, Case{1, 4, none, 0}, Case{1, 5, none, 0}, Case{0, -1, none, 0},
                            Case{2, 5, none, 0}})
    {
        const std::span<const Observation> found = ObservationsAt(analysis, item.asset, item.time);
        EXPECT_EQ(found.size(), item.count) << item.asset << "@" << item.time;
        if (item.first != none)
        {
            // Comparing addresses shows that the result is a view into the analysis and not a
            // copy. It must not be used after the analysis is gone or its observations change.
            EXPECT_EQ(found.data(), analysis.observations.data() + item.first) << item.asset << "@" << item.time;
        }
    }
    // A gap between frames of one asset covers nothing.
    Analysis gapped = analysis;
    // The frames now cover 0 to 10 and 15 to 25, so time 12 falls between them.
    gapped.frames[1].start = 15;
    EXPECT_TRUE(ObservationsAt(gapped, 0, 12).empty());
    EXPECT_EQ(ObservationsAt(gapped, 0, 15).size(), 1U);
    // A run outside the list (an unvalidated analysis) yields nothing.
    gapped.frames[1].observationCount = 5;
    EXPECT_TRUE(ObservationsAt(gapped, 0, 15).empty());
}

// Writes one filePath row per path, all under the same key. The "loop" row holds a path under
// another key, so a lookup that took in any text value would list one file too many.
SourceDefinitionRecord Source(const wchar_t* id, std::uint32_t type, std::initializer_list<const wchar_t*> paths)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = type;
    for (const wchar_t* path : paths)
    {
        source.settings.push_back({L"filePath", SettingValue::Text(path)});
    }
    source.settings.push_back({L"loop", SettingValue::Text(L"/media/not-a-path.mp4")});
    return source;
}

TEST(FaceSourceAssets, ListsEachLocalMediaFileOnce)
{
    DomainSnapshot snapshot;
    // In "video" the empty path is skipped, and the path with "x/.." names the same file as the
    // first, so two files remain. The types 0, 1 and 81 are accepted, type 2 is not.
    snapshot.source_definitions = {
        Source(L"video", 0, {L"/media/clips/a.mp4", L"", L"/media/x/../clips/a.mp4", L"/media/b.mov"}),
        Source(L"image", 1, {L"/media/still.png", L"/media/anim.GIF"}),
        Source(L"relative", 0, {L"clips/a.mp4"}),
        Source(L"camera", 2, {L"/media/a.mp4"}),
        Source(L"empty", 0, {L""}),
        Source(L"dynamic", 81, {}),
    };
    DynamicContentItemRecord image;
    image.source_id = L"dynamic";
    image.content_kind = kDynamicContentImage;
    image.content_path = L"/media/d.png";
    DynamicContentItemRecord video = image;
    video.content_kind = kDynamicContentVideo;
    video.content_path = L"/media/d.mp4";
    DynamicContentItemRecord other = image;
    // Belongs to a source of type 0, which takes its files from its settings. The item must show
    // up neither there nor in the list for "dynamic".
    other.source_id = L"video";
    snapshot.dynamic_content_items = {image, other, video};

    const std::vector<Asset> videoAssets = SourceAssets(snapshot, L"video");
    ASSERT_EQ(videoAssets.size(), 2U);
    EXPECT_EQ(videoAssets[0].path, L"/media/clips/a.mp4");
    EXPECT_FALSE(videoAssets[0].stillImage);
    EXPECT_EQ(videoAssets[1].path, L"/media/b.mov");

    const std::vector<Asset> imageAssets = SourceAssets(snapshot, L"image");
    ASSERT_EQ(imageAssets.size(), 2U);
    EXPECT_TRUE(imageAssets[0].stillImage);
    // The file decides this, not the source: a GIF in an image source is not a still image, here
    // with its extension in upper case.
    EXPECT_FALSE(imageAssets[1].stillImage);

    const std::vector<Asset> dynamicAssets = SourceAssets(snapshot, L"dynamic");
    ASSERT_EQ(dynamicAssets.size(), 2U);
    EXPECT_EQ(dynamicAssets[0].path, L"/media/d.png");
    EXPECT_TRUE(dynamicAssets[0].stillImage);
    EXPECT_FALSE(dynamicAssets[1].stillImage);

    // A relative path is refused outright, whereas an empty one is skipped and leads to an error
    // only if no file is left, as for "empty" below.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { SourceAssets(snapshot, L"relative"); }),
              "Choose a local media file before scanning faces.");
    EXPECT_EQ(Failure<std::invalid_argument>([&] { SourceAssets(snapshot, L"camera"); }),
              "This filter supports video and image sources only.");
    // An unknown id gets the same message as a source of the wrong type.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { SourceAssets(snapshot, L"missing"); }),
              "This filter supports video and image sources only.");
    EXPECT_EQ(Failure<std::invalid_argument>([&] { SourceAssets(snapshot, L"empty"); }),
              "Choose media before scanning faces.");

    SourceDefinitionRecord many = Source(L"many", 0, {});
    // Runs up to and including 4096, so it adds 4097 different files, one more than allowed.
    for (int i = 0; i <= 4096; ++i)
    {
        many.settings.push_back({L"filePath", SettingValue::Text(L"/media/" + std::to_wstring(i) + L".mp4")});
    }
    snapshot.source_definitions.push_back(many);
    EXPECT_EQ(Failure<std::invalid_argument>([&] { SourceAssets(snapshot, L"many"); }),
              "Choose fewer media files before scanning faces.");
    // The "loop" row was written before these files, so the last row is a file. Removing it leaves
    // exactly the 4096 that are accepted.
    snapshot.source_definitions.back().settings.pop_back();
    EXPECT_EQ(SourceAssets(snapshot, L"many").size(), 4096U);
}

} // namespace
