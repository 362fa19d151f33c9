/*
 * Checks the rules that decide whether an output frame can be captured and whether a cached one
 * can be used again. Crop and canvas coverage are tested for the ranges they accept.
 * ServesSameOutput and TransitionCacheRevision are tested by starting from a base value, changing
 * one field at a time and expecting a difference. A field that affects the picture but is left out
 * of the comparison or the key would let an outdated frame be served, so a new field of that sort
 * needs a row in the matching table.
 */
#include "runtime/graphics/OutputFrameCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

// Comparisons with NaN are false, so a range check that just looks for values outside the limits
// would let it through. The tables below therefore include it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(OutputFrameCapture, TheCropMustLeavePictureInBothDirections)
{
    struct Case
    {
        // Fractions of the picture cut away at each side.
        double left, top, right, bottom;
        bool valid;
    };
    // Opposite sides must add up to less than 1. Cutting 0.25 and 0.5 leaves a quarter of the
    // width, 0.5 and 0.5 leave nothing, and 0.3 and 0.69 still leave a hundredth of the height. A
    // negative side is refused even when the sum is small.
    for (const Case& c : {Case{0.0, 0.0, 0.0, 0.0, true}, Case{0.25, 0.0, 0.5, 0.0, true},
                          Case{0.5, 0.0, 0.5, 0.0, false}, Case{0.0, 0.4, 0.0, 0.6, false},
                          Case{0.0, 0.3, 0.0, 0.69, true}, Case{-0.01, 0.0, 0.0, 0.0, false},
                          Case{0.0, 0.0, 0.0, -0.5, false}, Case{kNaN, 0.0, 0.0, 0.0, false},
                          Case{0.0, kInfinity, 0.0, 0.0, false}})
    {
        GraphicsOutputTransform transform;
        transform.cropLeft = c.left;
        transform.cropTop = c.top;
        transform.cropRight = c.right;
        transform.cropBottom = c.bottom;
        EXPECT_EQ(IsValidOutputCaptureRegion(transform), c.valid)
            << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    }
}

TEST(OutputFrameCapture, CanvasCoverageLiesAboveZeroUpToOne)
{
    // The tiny value shows that there is no lower limit besides zero itself.
    for (const double coverage : {1.0, 0.5, 1e-9})
    {
        EXPECT_TRUE(IsValidOutputCanvasCoverage(coverage)) << coverage;
    }
    // Zero is excluded while 1 is included, and 1.0000001 shows that nothing above 1 is tolerated.
    for (const double coverage : {0.0, -0.5, 1.5, 1.0000001, kInfinity, kNaN})
    {
        EXPECT_FALSE(IsValidOutputCanvasCoverage(coverage)) << coverage;
    }
}

TEST(OutputFrameCapture, ACachedFrameServesOnlyARequestForTheSameOutput)
{
    // The fields not set here keep their defaults, and the changes below must differ from these
    // values or defaults to mean anything.
    GraphicsOutputFrameRequest base;
    base.streamId = L"recording";
    base.requesterId = L"output-1";
    base.requesterArea = L"output";
    base.feed.kind = 2;
    base.displayKind = 3;
    base.width = 64;
    base.height = 36;
    base.pixelFormat = 1;

    std::vector<std::uint8_t> buffer;
    GraphicsOutputFrameRequest withBuffer = base;
    // Where the pixels are delivered and who consumes them do not alter the picture, so neither
    // may prevent reuse.
    withBuffer.destinationBuffer = &buffer;
    withBuffer.capabilities.consumerId = L"not compared";
    EXPECT_TRUE(ServesSameOutput(base, base));
    EXPECT_TRUE(ServesSameOutput(base, withBuffer)) << "only the compared fields count";

    // Each entry changes one field, some by the smallest step, such as width 64 to 65, because a
    // frame of nearly the right size is not good enough.
    const std::vector<std::pair<const char*, std::function<void(GraphicsOutputFrameRequest&)>>> changes{
        {"transform enabled", [](auto& r) { r.outputTransform.enabled = true; }},
        {"transform id", [](auto& r) { r.outputTransform.id = L"t"; }},
        {"content width", [](auto& r) { r.outputTransform.contentWidth = 1; }},
        {"scale mode", [](auto& r) { r.outputTransform.scaleMode = 2; }},
        {"padding", [](auto& r) { r.outputTransform.paddingColor = 0; }},
        {"crop left", [](auto& r) { r.outputTransform.cropLeft = 0.1; }},
        {"crop bottom", [](auto& r) { r.outputTransform.cropBottom = 0.1; }},
        {"stream", [](auto& r) { r.streamId = L"stream"; }},
        {"requester", [](auto& r) { r.requesterId = L"output-2"; }},
        {"area", [](auto& r) { r.requesterArea = L"replay"; }},
        {"feed kind", [](auto& r) { r.feed.kind = 1; }},
        {"feed scene", [](auto& r) { r.feed.sceneId = L"s"; }},
        {"feed flags", [](auto& r) { r.feed.flags = 2; }},
        {"display kind", [](auto& r) { r.displayKind = 4; }},
        {"width", [](auto& r) { r.width = 65; }},
        {"height", [](auto& r) { r.height = 35; }},
        {"coverage", [](auto& r) { r.canvasCoverage = 0.5; }},
        {"format", [](auto& r) { r.pixelFormat = 3; }},
        {"readback", [](auto& r) { r.cpuReadback = true; }},
        {"flag", [](auto& r) { r.passThroughFlag = true; }},
        {"capability flags", [](auto& r) { r.capabilities.flags = 1; }},
        {"capability formats", [](auto& r) { r.capabilities.formats = 1; }},
        {"capability width", [](auto& r) { r.capabilities.maximumWidth = 1; }},
        {"capability height", [](auto& r) { r.capabilities.maximumHeight = 1; }},
    };
    for (const auto& [name, change] : changes)
    {
        // Starting from a new copy keeps the changes from adding up. Otherwise the first
        // difference would make all later rows pass, even for a field that is not compared.
        GraphicsOutputFrameRequest changed = base;
        change(changed);
        EXPECT_FALSE(ServesSameOutput(base, changed)) << name;
    }
}

// The key is built from both the transition snapshot and the record in the scene state, so each of
// them is changed in turn while the other stays at its default.
TEST(OutputFrameCapture, TheTransitionKeyFollowsEverythingThatChangesThePicture)
{
    const GraphicsTransitionSnapshot snapshot;
    const SceneRenderTransitionState record;
    const std::uint64_t idle = TransitionCacheRevision(snapshot, record);
    // Equal input must give an equal key, or a cached frame would not be found again.
    EXPECT_EQ(TransitionCacheRevision(snapshot, record), idle);

    GraphicsTransitionSnapshot nearly = snapshot;
    // This is 0.4 millionths, which counts as 0, so the key stays the same. The 0.25 in the table
    // below counts as 250000 and changes it.
    nearly.progress = 0.4e-6;
    EXPECT_EQ(TransitionCacheRevision(nearly, record), idle) << "progress counts in millionths";

    // Each entry gets both structures and leaves the parameter it does not use unnamed.
    const std::vector<std::pair<const char*, std::function<void(GraphicsTransitionSnapshot&, SceneRenderTransitionState&)>>>
        changes{
            {"active", [](auto& s, auto&) { s.active = true; }},
            {"manual", [](auto& s, auto&) { s.manual = true; }},
            {"kind", [](auto& s, auto&) { s.kind = 4; }},
            {"generation", [](auto& s, auto&) { s.generation = 1; }},
            {"record generation", [](auto&, auto& r) { r.sequence = 1; }},
            {"start frame", [](auto& s, auto&) { s.startFrame = 9; }},
            {"duration", [](auto& s, auto&) { s.durationFrames = 30; }},
            {"progress", [](auto& s, auto&) { s.progress = 0.25; }},
            {"completed", [](auto& s, auto&) { s.completedCount = 1; }},
            {"cancelled", [](auto& s, auto&) { s.cancelledCount = 1; }},
            {"browser page", [](auto& s, auto&) { s.browser.feedId = L"page"; }},
            {"matte layout", [](auto& s, auto&) { s.browser.matteLayout = 2; }},
            {"record running", [](auto&, auto& r) { r.running = true; }},
            {"record kind", [](auto&, auto& r) { r.kind = 7; }},
            {"from scene", [](auto&, auto& r) { r.fromSceneId = L"a"; }},
            {"to scene", [](auto&, auto& r) { r.toSceneId = L"b"; }},
        };
    for (const auto& [name, change] : changes)
    {
        // Both structures are copied anew for each row, so one change alone accounts for the new
        // key.
        GraphicsTransitionSnapshot changedSnapshot = snapshot;
        SceneRenderTransitionState changedRecord = record;
        change(changedSnapshot, changedRecord);
        // The keys are compared with the idle key and not with each other.
        EXPECT_NE(TransitionCacheRevision(changedSnapshot, changedRecord), idle) << name;
    }
    // The two scene texts are told apart by their lengths.
    SceneRenderTransitionState ab = record;
    // Both variants contain the same characters in the same order, ab with nothing and a with b,
    // so a key made from the characters alone could not separate them.
    ab.fromSceneId = L"ab";
    SceneRenderTransitionState split = record;
    split.fromSceneId = L"a";
    split.toSceneId = L"b";
    EXPECT_NE(TransitionCacheRevision(snapshot, ab), TransitionCacheRevision(snapshot, split));
    // Adding a zero to a zero key still changes it, so fields that are zero take part in the key.
    // The exact value is pinned, and a change to the mixing constant fails here.
    EXPECT_EQ(CombineCacheKey(0, 0), 0x9E3779B97F4A7C15ULL);
}

} // namespace
