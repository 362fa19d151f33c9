/*
 * Pins down the strings under which textures and replay frames are looked up, and the test for
 * complete authoring render settings. A scoped key is a list of parts joined by one separator
 * character, and the expected text is built here by hand. After the builders come two questions
 * asked of a finished key: whether a live id keeps it active, and whether it refers to a given
 * source. The two read the same key differently.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/renderstate/MotionTemplateAuthoringRenderSettings.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

// Kept as a string so that + can join it to wide literals. Inside a literal the escape would run
// on: in L"\x1Fcam" the letters c and a are hex digits too.
const std::wstring US(1, L'\x1F');

TEST(TextureKeys, LayoutScopedAndGroupKeys)
{
    // An empty layout leaves the key bare here, while LayoutScopedSourceFrameId gives an empty id
    // when either argument is empty. The two also take layout and id in opposite order.
    EXPECT_EQ(LayoutScopedTextureKey(L"", L"cam"), L"cam");
    EXPECT_EQ(LayoutScopedTextureKey(L"L1", L"cam"), L"layout-texture" + US + L"L1" + US + L"cam");
    EXPECT_EQ(LayoutScopedSourceFrameId(L"cam", L"L1"), L"layout-texture" + US + L"L1" + US + L"cam");
    EXPECT_EQ(LayoutScopedSourceFrameId(L"", L"L1"), L"");
    EXPECT_EQ(LayoutScopedSourceFrameId(L"cam", L""), L"");

    SceneRenderScene scene;
    scene.layoutId = L"L1";
    SceneRenderItem item;
    item.id = L"it7";
    item.sourceId = L"grp";
    EXPECT_EQ(SourceGroupTextureKey(scene, item),
              L"layout-texture" + US + L"L1" + US + L"grp" + US + L"group" + US + L"it7");
}

TEST(TextureKeys, FrameSourceIdsBySourceType)
{
    EXPECT_EQ(ResolveSceneItemFrameSourceId(nullptr, L"src", L"L1"), L"src");
    SceneRenderSource source;
    source.id = L"grp";
    source.sourceType = 15;
    source.referenceItemId = L"it7";
    // Type 15 takes the group form from the source id and referenceItemId, the same text
    // SourceGroupTextureKey gives for these ids.
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&source, L"grp", L"L1"),
              L"layout-texture" + US + L"L1" + US + L"grp" + US + L"group" + US + L"it7");

    SceneRenderSource nested;
    nested.sourceType = 14;
    nested.displayedSceneId = L"scn";
    // The id passed in, nest, goes into the key; displayedSceneId does not.
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&nested, L"nest", L"L1"), L"layout-texture" + US + L"L1" + US + L"nest");

    SceneRenderSource replay;
    replay.sourceType = 21;
    replay.settings.push_back({L"sourceFrameId", SceneRenderValueText, false, 0, 0.0, L"camera"});
    // The setting names camera, yet type 21 gives the fixed program id. Below, type 33 gives the
    // replay id held in the setting. Neither carries the layout.
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&replay, L"rep", L"L1"), L"__orvex_replay_program");
    replay.settings[0].textValue = L"__orvex_replay_channel_b";
    replay.sourceType = 33;
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&replay, L"rep", L"L1"), L"__orvex_replay_channel_b");

    SceneRenderSource grid;
    grid.sourceType = 25;
    grid.frameSourceId = L"shared";
    // frameSourceId replaces the item's own id, so sources that name the same frame in one layout
    // share a key.
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&grid, L"grid", L"L1"), L"layout-texture" + US + L"L1" + US + L"shared");
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&grid, L"grid", L""), L"shared");
    SceneRenderSource plain;
    EXPECT_EQ(ResolveSceneItemFrameSourceId(&plain, L"cam", L"L1"), L"cam");
}

TEST(TextureKeys, ActiveKeysFollowTheLiveIds)
{
    const std::set<std::wstring> active = {L"cam", L"grp", L"it7", L"node"};
    struct Case
    {
        std::wstring key;
        bool active;
    };
    // A plain id matches whole or up to a colon or separator: cam:preview is active, camera is
    // not. In a group key the item decides, so it8 is inactive although grp is live. Zoom keys are
    // judged by the fourth part after the prefix, the scene filter by the second. A layout-texture
    // key wrapped in a source-filter key is judged by the part after the layout, so a layout named
    // cam does not count.
    const std::vector<Case> cases = {
        {L"cam", true},
        {L"cam:preview", true},
        {L"camera", false},
        {L"cam" + US + L"x", true},
        {L"layout-texture" + US + L"L1" + US + L"grp" + US + L"group" + US + L"it7", true},
        {L"layout-texture" + US + L"L1" + US + L"grp" + US + L"group" + US + L"it8", false},
        {L"layout-texture" + US + L"L1" + US + L"cam", true},
        {L"layout-texture" + US + L"L1" + US + L"gone", false},
        {L"designer-frame" + US + L"cam:x", true},
        {L"designer-frame" + US + L"gone", false},
        {L"provider-visual" + US + L"node", true},
        {L"provider-visual" + US + L"node" + US + L"x", false},
        {L"scene-zoom-input" + US + L"a" + US + L"b" + US + L"c" + US + L"cam", true},
        {L"scene-zoom-output" + US + L"a" + US + L"b" + US + L"c" + US, false},
        {L"scene-zoom-output" + US + L"a" + US + L"b", false},
        {L"scene-filter" + US + L"x" + US + L"cam" + US + L"more", true},
        {L"item-filter-visual" + US + L"x" + US + L"gone", false},
        {L"source-filter" + US + L"layout-texture" + US + L"L1" + US + L"cam", true},
        {L"source-filter" + US + L"layout-texture" + US + L"cam" + US + L"gone", false},
        {L"source-filter" + US + L"x" + US + L"cam", true},
        {L"other" + US + L"x" + US + L"cam", false},
        {US + L"cam", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextureKeyIsActiveForSource(c.key, active), c.active) << std::string(c.key.begin(), c.key.end());
    }
}

TEST(TextureKeys, KeysReferencingASource)
{
    struct Case
    {
        std::wstring key;
        std::wstring source;
        bool references;
    };
    // Parts are compared whole, so abc does not refer to ab. In a group key the group counts here,
    // while the activity test goes by the item. A zoom key refers to its last part, not its first.
    // An empty source matches nothing, even a key ending in an empty part.
    const std::vector<Case> cases = {
        {L"cam", L"", false},
        {L"cam", L"cam", true},
        {L"designer-frame" + US + L"abc", L"ab", false},
        {L"designer-frame" + US + L"ab", L"ab", true},
        {L"scene-zoom-input" + US + L"a" + US + L"b" + US + L"c" + US + L"cam", L"cam", true},
        {L"scene-zoom-input" + US + L"cam" + US + L"b" + US + L"c" + US + L"other", L"cam", false},
        {L"layout-texture" + US + L"L1" + US + L"grp" + US + L"group" + US + L"it7", L"grp", true},
        {L"layout-texture" + US + L"L1" + US + L"grp2", L"grp", false},
        {L"layout-texture" + US + L"L1" + US + L"grp", L"grp", true},
        {L"layout-texture" + US + L"L1" + US, L"", false},
        {L"scene-filter" + US + L"x" + US + L"cam", L"cam", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextureKeyReferencesSource(c.key, c.source), c.references)
            << std::string(c.key.begin(), c.key.end());
    }
}

TEST(ReplayFrameSources, RecordedInputIdsAndTheFixedIds)
{
    const std::wstring prefix(kReplayRecordedInputSourceIdPrefix);
    EXPECT_EQ(ReplayRecordedInputSourceId(1), prefix + L"1");
    EXPECT_EQ(ReplayRecordedInputSourceId(4294967295u), prefix + L"4294967295");
    EXPECT_EQ(ThrownBy([] { ReplayRecordedInputSourceId(0); }),
              (Thrown{"Replay recorded-input source slot is outside the supported range.", 0}));
    struct Case
    {
        std::wstring text;
        bool recorded;
    };
    // Only the builder's own spelling is accepted: digits without a leading zero, from 1 to
    // 4294967295. The eleven-digit case catches a wrapping parse, since 12345678901 cut to 32 bits
    // is 3755744309, which would look valid.
    for (const Case& c : {Case{prefix + L"4294967295", true}, Case{prefix + L"4294967296", false},
                          Case{prefix + L"01", false}, Case{prefix + L"0", false}, Case{prefix, false},
                          Case{prefix + L"12a", false}, Case{prefix + L"7", true},
                          Case{prefix + L"12345678901", false}})
    {
        EXPECT_EQ(IsReplayRecordedInputSourceId(c.text), c.recorded) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(IsReplayFrameSourceId(c.text), c.recorded);
    }
    EXPECT_TRUE(IsReplayFrameSourceId(L"__orvex_replay_program"));
    EXPECT_TRUE(IsReplayFrameSourceId(L"__orvex_replay_channel_a"));
    EXPECT_TRUE(IsReplayFrameSourceId(L"__orvex_replay_quad_channel_d"));
    EXPECT_FALSE(IsReplayFrameSourceId(L"__orvex_replay_channel_c"));
    EXPECT_FALSE(IsReplayFrameSourceId(L"__ORVEX_replay_program"));
}

TEST(AuthoringRenderSettings, UsableOnlyWhenComplete)
{
    Orvex::Native::Motion::MotionTemplateAuthoringRenderSettings settings;
    EXPECT_EQ(settings.ResizePolicy, 4u);
    EXPECT_EQ(settings.ScaleQuality, 1u);
    EXPECT_FALSE(MotionTemplateAuthoringRenderSettingsUsable(settings));
    settings = {true, 1920, 1080, 60, 1, 6000, 2, 48000, 2, 160, L"h264", L"aac", L"Progressive", 1, 3, 1, 1, 100};
    EXPECT_TRUE(MotionTemplateAuthoringRenderSettingsUsable(settings));
    using Settings = Orvex::Native::Motion::MotionTemplateAuthoringRenderSettings;
    const std::vector<std::function<void(Settings&)>> breakers = {
        [](Settings& s) { s.Configured = false; },       [](Settings& s) { s.OutputWidth = 8193; },
        [](Settings& s) { s.OutputHeight = 0; },         [](Settings& s) { s.FrameRateDenominator = 0; },
        [](Settings& s) { s.VideoKeyframeIntervalSeconds = 0; }, [](Settings& s) { s.AudioChannelCount = 0; },
        [](Settings& s) { s.CodecAudioEncoder.clear(); }, [](Settings& s) { s.FrameType.clear(); },
        [](Settings& s) { s.TransferFunction = 0; },    [](Settings& s) { s.SdrWhiteLevelNits = 0; },
    };
    for (const auto& breakIt : breakers)
    {
        // Each breaker gets a fresh copy. If faults piled up, Configured = false from the first
        // would hide whether the later fields are checked.
        Settings broken = settings;
        breakIt(broken);
        EXPECT_FALSE(MotionTemplateAuthoringRenderSettingsUsable(broken));
    }
    // 8192 is the widest accepted width, one below the refused 8193. HDR off and resize policy 0
    // do not make the settings unusable.
    Settings edge = settings;
    edge.OutputWidth = 8192;
    edge.HdrEnabled = false;
    edge.ResizePolicy = 0;
    EXPECT_TRUE(MotionTemplateAuthoringRenderSettingsUsable(edge));
}

} // namespace
