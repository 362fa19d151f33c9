/*
 * Pins down the behaviour of the motion vocabulary: animation parameters, preview timing, preset
 * catalogs, document records, size estimates and authoring settings. Most tests build a small
 * record in memory, call one or two functions and compare with literal numbers or keys. Those
 * literals are the contract, so a change to a table, default or estimate has to be made here as
 * well. The tests share two helpers that return fresh records and keep no state between them. The
 * last test ties the catalogs to the localization texts.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/motion/document/MotionDocumentEstimates.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Motion;
using P = MotionAnimationParameterKey;

// Sets just the two texts that choose the preset and its phase; the remaining fields keep the
// defaults of the record.
MotionTemplateDocumentAnimationRecord Animation(std::wstring preset, std::wstring storyboard = L"Transition In")
{
    MotionTemplateDocumentAnimationRecord animation;
    animation.PresetId = std::move(preset);
    animation.Storyboard = std::move(storyboard);
    return animation;
}

// ---- animation parameters ----

TEST(MotionVocabularyAnimationParameters, TablesAreFoundByExactPresetAndName)
{
    // Parameter tables are matched by exact case, so "Fly" finds nothing although "fly" does. The
    // catalog lookups further down fold case, so an id should be normalized before it is used
    // here.
    EXPECT_EQ(MotionAnimationParameters(L"Fly").second, 0u);
    EXPECT_EQ(MotionAnimationParameters(L"none").second, 0u);
    // The same parameter name has a separate row per preset, here with the defaults 100 and 115.
    EXPECT_EQ(FindMotionAnimationParameter(L"scroll", L"travel")->DefaultValue, 100);
    EXPECT_EQ(FindMotionAnimationParameter(L"fly", L"travel")->DefaultValue, 115);
    const auto [rows, count] = MotionAnimationParameters(L"zoom-fade");
    ASSERT_EQ(count, 5u);
    // Compares addresses: the lookup returns a pointer into the preset's own table, here its fifth
    // and last row, and not a copy.
    EXPECT_EQ(FindMotionAnimationParameter(L"zoom-fade", L"shown-opacity"), &rows[4]);
    EXPECT_EQ(FindMotionAnimationParameter(L"fade", L"travel"), nullptr);
    EXPECT_EQ(FindMotionAnimationParameter(L"fade", L""), nullptr);
    EXPECT_EQ(FindMotionAnimationParameter(L"spin", L"origin")->LabelKey, L"motion.animation.pivot");
    EXPECT_EQ(MotionAnimationParameters(L"custom-keyframe").second, 12u);
}

TEST(MotionVocabularyAnimationParameters, ValidityChecksRangeAndWholeNumbers)
{
    const auto* cycles = FindMotionAnimationParameter(L"pulse", L"cycles");
    const auto* travel = FindMotionAnimationParameter(L"fly", L"travel");
    const auto* origin = FindMotionAnimationParameter(L"zoom", L"origin");
    // 2.5 fails for not being whole, while 0 is whole and fails for being out of range.
    EXPECT_FALSE(IsValidMotionAnimationParameter(*cycles, 2.5));
    EXPECT_FALSE(IsValidMotionAnimationParameter(*cycles, 0));
    EXPECT_TRUE(IsValidMotionAnimationParameter(*cycles, 3));
    EXPECT_TRUE(IsValidMotionAnimationParameter(*travel, 6400));
    EXPECT_FALSE(IsValidMotionAnimationParameter(*travel, 6400.5));
    EXPECT_FALSE(IsValidMotionAnimationParameter(*origin, 9));
    EXPECT_FALSE(IsValidMotionAnimationParameter(*travel, std::numeric_limits<double>::infinity()));
    // NaN needs attention of its own: every ordered comparison with it is false, so a check of the
    // form "below minimum or above maximum" would let it through.
    EXPECT_FALSE(IsValidMotionAnimationParameter(*travel, std::nan("")));
}

TEST(MotionVocabularyAnimationParameters, OverridesHoldOnlyValuesThatDifferFromTheDefault)
{
    MotionTemplateDocumentAnimationRecord fly = Animation(L"fly");
    const auto* travel = FindMotionAnimationParameter(L"fly", L"travel");
    // The first write differs from the default of 115 and adds an entry. The second replaces that
    // entry and does not add another. Writing 115 again removes it, so an empty list means that
    // all values are defaults.
    SetMotionAnimationParameter(fly, *travel, 120, {});
    ASSERT_EQ(fly.Parameters.size(), 1u);
    EXPECT_EQ(MotionAnimationParameterValue(fly, P::Travel), 120);
    SetMotionAnimationParameter(fly, *travel, 130, {});
    ASSERT_EQ(fly.Parameters.size(), 1u);
    EXPECT_EQ(fly.Parameters[0].Value, 130);
    SetMotionAnimationParameter(fly, *travel, 115, {});
    EXPECT_TRUE(fly.Parameters.empty());
    EXPECT_EQ(MotionAnimationParameterValue(fly, P::Travel), 115);
    // The angle was never set, so its value is read from the defaults of the preset.
    EXPECT_EQ(MotionAnimationParameterValue(fly, P::Angle), 0);
}

TEST(MotionVocabularyAnimationParameters, KeyframeParametersStartFromTheCurrentPose)
{
    MotionTemplateDocumentAnimationRecord custom = Animation(L"custom-keyframe");
    const auto* endOpacity = FindMotionAnimationParameter(L"custom-keyframe", L"end-opacity");
    // Without an end keyframe the plain read has no value to give, while the value function falls
    // back to 100. Callers that must tell "unset" from "set to 100" need the optional.
    EXPECT_FALSE(ReadMotionAnimationParameter(custom, *endOpacity).has_value());
    EXPECT_EQ(MotionAnimationParameterValue(custom, P::EndOpacity), 100);
    MotionTemplateAnimationKeyframeRecord current;
    current.X = 5;
    current.Width = 40;
    current.Opacity = 0.5;
    // Setting one end value creates the whole end keyframe from `current` and then overwrites that
    // one field: X goes from 5 to 50, while Width 40 and Opacity 0.5 are carried over.
    SetMotionAnimationParameter(custom, *FindMotionAnimationParameter(L"custom-keyframe", L"end-x"), 50, current);
    EXPECT_TRUE(custom.HasEndKeyframe);
    EXPECT_EQ(custom.EndKeyframe.X, 50);
    EXPECT_EQ(custom.EndKeyframe.Width, 40);
    // Opacity is a percentage as a parameter but a fraction in the keyframe, so 0.5 reads as 50,
    // and writing 40 below stores 0.4.
    EXPECT_EQ(*ReadMotionAnimationParameter(custom, *endOpacity), 50);
    SetMotionAnimationParameter(custom, *FindMotionAnimationParameter(L"custom-keyframe", L"start-opacity"), 40,
                                current);
    EXPECT_DOUBLE_EQ(custom.StartKeyframe.Opacity, 0.4);
    // Keyframe parameters live in the keyframes themselves and leave no override entry behind.
    EXPECT_TRUE(custom.Parameters.empty());
}

TEST(MotionVocabularyAnimationParameters, RotationDirectionLivesInTheDirectionText)
{
    const auto* direction = FindMotionAnimationParameter(L"spin", L"rotation-direction");
    MotionTemplateDocumentAnimationRecord spin = Animation(L"spin", L"transition in");
    // The value read depends on three fields together. "Right" in a transition in reads as 0, and
    // either Reverse or a transition out turns the same text into 1.
    spin.Direction = L"Right";
    EXPECT_EQ(*ReadMotionAnimationParameter(spin, *direction), 0);
    spin.Reverse = true;
    EXPECT_EQ(*ReadMotionAnimationParameter(spin, *direction), 1);
    spin.Reverse = false;
    spin.Storyboard = L"Transition Out";
    EXPECT_EQ(*ReadMotionAnimationParameter(spin, *direction), 1);
    // Writing and then reading must give the same value whatever Reverse says. The storyboard is
    // still the transition out here, so the setter has to allow for both flips when it picks the
    // text.
    for (const bool reverse : {false, true})
    {
        for (const double value : {0.0, 1.0})
        {
            spin.Reverse = reverse;
            SetMotionAnimationParameter(spin, *direction, value, {});
            EXPECT_EQ(*ReadMotionAnimationParameter(spin, *direction), value) << reverse;
        }
    }
}

// Storyboard names match regardless of case and outer blanks. Blanks inside count, so the doubled
// one in "transition  in" matches nothing, and 6 is the answer for no phase.
TEST(MotionVocabularyAnimationParameters, StoryboardsMapToPreviewPhases)
{
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L"TrAnsItion In"), 0);
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L" continuous "), 1);
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L"DATA CHANGE IN"), 3);
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L"transition  in"), 6);
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L""), 6);
}

TEST(MotionVocabularyAnimationParameters, TheTimelineTakesTheLongestSpanOfEachPhase)
{
    MotionTemplateDocumentAnimationRecord in = Animation(L"fade", L"transition in");
    in.DelaySeconds = 0.5;
    in.DurationSeconds = 2;
    in.Speed = 2;
    MotionTemplateDocumentAnimationRecord disabled = in;
    disabled.Enabled = false;
    disabled.DurationSeconds = 50;
    // The span is delay plus duration divided by speed: 0.5 + 2 / 2 = 1.5. The disabled animation
    // would last 0.5 + 50 / 2 = 25.5 and win, so the result shows that it is left out.
    MotionTemplateDesignerPreviewTimeline timeline = BuildMotionTemplateDesignerPreviewTimeline({in, disabled});
    EXPECT_DOUBLE_EQ(timeline.PhaseSeconds[0], 1.5);
    EXPECT_DOUBLE_EQ(timeline.TotalSeconds, 1.5);

    MotionTemplateDocumentAnimationRecord still = Animation(L"fade", L"Continuous");
    // A speed of 0 must not divide by zero. The expected 100 is what one second gives at a speed
    // of 0.01, and the delay of -3 takes nothing off it.
    still.Speed = 0;
    still.DurationSeconds = 1;
    still.DelaySeconds = -3;
    timeline = BuildMotionTemplateDesignerPreviewTimeline({still});
    EXPECT_DOUBLE_EQ(timeline.PhaseSeconds[1], 100);
}

TEST(MotionVocabularyAnimationParameters, APreviewTimeResolvesToAPhaseAndATimeInside)
{
    MotionTemplateDesignerPreviewTimeline timeline;
    // Phases 1 to 4 stay at zero length, so the time line steps from phase 0 straight to phase 5.
    timeline.PhaseSeconds[0] = 1;
    timeline.PhaseSeconds[5] = 2;
    timeline.TotalSeconds = 3;
    const struct
    {
        double time;
        int phase;
        // A phase does not include its end: 1.0 is already the start of phase 5, and 2.5 lies 2.5
        // - 1 = 1.5 inside it. Times out of range are held at the ends, so 9 gives the end of
        // phase 5 at 2 and -1 gives the start of phase 0.
        double inside;
    } cases[] = {{0.5, 0, 0.5}, {1.0, 5, 0}, {2.5, 5, 1.5}, {9, 5, 2}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        // -99 is no possible answer, so the check also proves that the output argument was
        // written.
        double inside = -99;
        EXPECT_EQ(ResolveMotionTemplateDesignerPreviewPhase(timeline, c.time, inside), c.phase) << c.time;
        EXPECT_DOUBLE_EQ(inside, c.inside) << c.time;
    }
    double inside = -99;
    // With no phase of any length the result is 6, and the time inside is set to 0 and not left
    // alone.
    EXPECT_EQ(ResolveMotionTemplateDesignerPreviewPhase(MotionTemplateDesignerPreviewTimeline{}, 4, inside), 6);
    EXPECT_EQ(inside, 0);
}

// ---- catalogs ----

TEST(MotionVocabularyCatalogs, LookupsFoldCaseAndSurroundingBlanksOnly)
{
    // Outer blanks, tabs included, and case are forgiven. Anything else gives an empty string,
    // with no guess at the nearest preset.
    EXPECT_EQ(NormalizeAnimationPresetId(L"  FADE\t"), L"fade");
    EXPECT_EQ(NormalizeAnimationPresetId(L"fade-in"), L"");
    EXPECT_EQ(NormalizeAnimationPresetId(L"fade out"), L"");
    EXPECT_EQ(NormalizeAnimationPresetId(L""), L"");
    EXPECT_EQ(NormalizeAnimationStoryboard(L" CONTINUOUS "), L"Continuous");
    EXPECT_EQ(NormalizeAnimationDirection(L"downright"), L"DownRight");
    EXPECT_EQ(NormalizeAnimationDirection(L" DOWNRIGHT "), L"DownRight");
    EXPECT_EQ(NormalizeAnimationDirection(L"Down Right"), L"");
    EXPECT_EQ(NormalizeAnimationEasing(L"cubiceasinginout"), L"CubicEasingInOut");
    EXPECT_EQ(NormalizeAnimationEasing(L"CubicInOut"), L"");
    EXPECT_EQ(NormalizeAnimationEasing(L"ElasticIn"), L"");
    // The fallbacks differ for an unknown preset: easing gives the real option "None", while
    // direction and display name are empty.
    EXPECT_EQ(AnimationDefaultEasing(L"unknown"), L"None");
    EXPECT_EQ(AnimationDefaultDirection(L"unknown"), L"");
    EXPECT_EQ(AnimationPresetDisplayName(L"unknown"), L"");
    EXPECT_EQ(AnimationPresetDisplayName(L"zoom-fade"), L"ZoomFade");
    // The sizes are fixed on purpose, so adding or removing a catalog entry fails here until the
    // number is changed too.
    EXPECT_EQ(AnimationStoryboardCatalog().size(), 6u);
    EXPECT_EQ(AnimationPresetCatalog().size(), 22u);
    EXPECT_EQ(AnimationDirectionCatalog().size(), 9u);
    EXPECT_EQ(AnimationEasingCatalog().size(), 17u);
}

TEST(MotionVocabularyCatalogs, PresetsNameTheirStoryboardsPropertiesAndTargets)
{
    EXPECT_TRUE(AnimationPresetAllowedForStoryboard(L"Continuous", L"rotate"));
    EXPECT_TRUE(AnimationPresetAllowedForStoryboard(L"Transition In", L"rotate"));
    EXPECT_FALSE(AnimationPresetAllowedForStoryboard(L"Continuous", L"fade"));
    EXPECT_FALSE(AnimationPresetAllowedForStoryboard(L"Transition Out", L"fill-offset"));
    // The second argument is a set of bits, so several properties can be passed at once, as 2 | 8
    // is for "fade". An unknown preset allows none, not even a bit that "show" accepts.
    EXPECT_FALSE(AnimationPresetAllowsProperty(L"fade", 1));
    EXPECT_TRUE(AnimationPresetAllowsProperty(L"fade", 2 | 8));
    EXPECT_TRUE(AnimationPresetAllowsProperty(L"show", 32));
    EXPECT_FALSE(AnimationPresetAllowsProperty(L"show", 4));
    EXPECT_FALSE(AnimationPresetAllowsProperty(L"unknown", 32));

    MotionTemplateDocumentNodeRecord sequence;
    sequence.Kind = MotionTemplateDocumentNodeKind::Element;
    sequence.ElementKind = L"image-sequence";
    MotionTemplateDocumentNodeRecord text = sequence;
    text.ElementKind = L"Text";
    // The group and the layer keep the element kind "image-sequence" from the copied record. Their
    // refusal below therefore comes from Kind and not from a differing ElementKind.
    MotionTemplateDocumentNodeRecord group = sequence;
    group.Kind = MotionTemplateDocumentNodeKind::Group;
    MotionTemplateDocumentNodeRecord layer = sequence;
    layer.Kind = MotionTemplateDocumentNodeKind::Layer;
    EXPECT_TRUE(AnimationPresetAllowedForTarget(L"image-sequence", sequence));
    EXPECT_FALSE(AnimationPresetAllowedForTarget(L"image-sequence", text));
    EXPECT_FALSE(AnimationPresetAllowedForTarget(L"image-sequence", group));
    EXPECT_FALSE(AnimationPresetAllowedForTarget(L"image-sequence-loop", layer));
    EXPECT_TRUE(AnimationPresetAllowedForTarget(L"fade", group));
    EXPECT_FALSE(AnimationPresetAllowedForTarget(L"unknown", group));
}

// ---- records, numbers, estimates, authoring settings ----

TEST(MotionVocabularyRecords, InvariantNumbersUseSeventeenDigitsWhateverTheValue)
{
    // Seventeen significant digits are enough to read any double back unchanged. Values that are
    // exact in binary, like 0.5, stay short, while 0.1 shows its nearest double as
    // 0.10000000000000001. Negative zero keeps its sign.
    const struct
    {
        double value;
        const wchar_t* text;
    } cases[] = {{1920, L"1920"},
                 {0.5, L"0.5"},
                 {2.5, L"2.5"},
                 {100, L"100"},
                 {0.1, L"0.10000000000000001"},
                 {1e21, L"1e+21"},
                 {1e-7, L"9.9999999999999995e-08"},
                 {-0.0, L"-0"},
                 {std::numeric_limits<double>::infinity(), L"inf"},
                 {-std::numeric_limits<double>::infinity(), L"-inf"},
                 {std::nan(""), L"nan"}};
    // Comparing texts also works for NaN, which would not equal itself as a number.
    for (const auto& c : cases)
    {
        EXPECT_EQ(MotionTemplateInvariantNumber(c.value), c.text);
    }
}

TEST(MotionVocabularyRecords, CopiesAreDeepExceptTheSharedAssetTable)
{
    MotionTemplateDocumentSnapshot document;
    EXPECT_EQ(document.Width, 1920u);
    EXPECT_EQ(document.Height, 1080u);
    EXPECT_FALSE(document.AuthoringRenderSettings.Configured);
    EXPECT_EQ(document.AuthoringRenderSettings.ResizePolicy, 4u);
    EXPECT_EQ(document.AuthoringRenderSettings.ScaleQuality, 1u);
    EXPECT_FALSE(document.LastResult.Failed());
    document.PackageAssetPaths = std::make_shared<const MotionTemplatePackageAssetPaths>(
        MotionTemplatePackageAssetPaths{{L"assets/a.png", L"/x"}});
    MotionTemplateDocumentNodeRecord node;
    node.Id = L"motion-node-1";
    node.ZIndex = 4294967295u;
    document.Nodes.push_back(node);
    // The copy has its own node list, so renaming its node leaves the original's name empty.
    auto copy = std::make_unique<MotionTemplateDocumentSnapshot>(document);
    copy->Nodes[0].Name = L"changed";
    EXPECT_TRUE(document.Nodes[0].Name.empty());
    // A weak pointer watches the table without owning it. Once `document` is reset, the copy is
    // the owner that keeps the table alive, which shows that the pointer was shared.
    const std::weak_ptr<const MotionTemplatePackageAssetPaths> table = document.PackageAssetPaths;
    document = MotionTemplateDocumentSnapshot{};
    ASSERT_FALSE(table.expired());
    EXPECT_EQ(copy->PackageAssetPaths->at(L"assets/a.png"), L"/x");

    // After the move the text has left the source node, while a plain number such as ZIndex is
    // merely copied and stays. The value is 2^32 - 1, the largest the 32-bit field can hold.
    MotionTemplateDocumentNodeRecord moved = std::move(copy->Nodes[0]);
    EXPECT_TRUE(copy->Nodes[0].Id.empty());
    EXPECT_EQ(copy->Nodes[0].ZIndex, 4294967295u);
    EXPECT_EQ(moved.Name, L"changed");
}

TEST(MotionVocabularyRecords, HierarchyWalksStopAtMissingOrRepeatedParents)
{
    MotionTemplateDocumentSnapshot document;
    const auto add = [&](std::wstring id, std::wstring parent, bool visible, bool locked)
    {
        MotionTemplateDocumentNodeRecord node;
        node.Id = std::move(id);
        node.ParentId = std::move(parent);
        node.Visible = visible;
        node.Locked = locked;
        document.Nodes.push_back(node);
    };
    // The root is hidden and locked, and the nodes below are neither, so whatever the leaf reports
    // of either must come from two levels up.
    add(L"root", L"", false, true);
    add(L"group", L"root", true, false);
    add(L"leaf", L"group", true, false);
    add(L"orphan", L"gone", true, false);
    add(L"loopA", L"loopB", true, false);
    add(L"loopB", L"loopA", true, false);
    const auto& leaf = *FindDocumentNode(document, L"leaf");
    EXPECT_FALSE(DesignerNodeVisibleInHierarchy(document, leaf));
    EXPECT_TRUE(DesignerNodeLockedInHierarchy(document, leaf));
    EXPECT_TRUE(DesignerNodeIsDescendantOf(document, leaf, L"root"));
    // A node does not count as its own descendant.
    EXPECT_FALSE(DesignerNodeIsDescendantOf(document, leaf, L"leaf"));
    const auto& orphan = *FindDocumentNode(document, L"orphan");
    // The parent id is compared before a node is looked up, so "gone" counts as an ancestor
    // although no such node exists. The visibility walk ends at the gap and goes by what it has
    // seen so far.
    EXPECT_TRUE(DesignerNodeIsDescendantOf(document, orphan, L"gone"));
    EXPECT_TRUE(DesignerNodeVisibleInHierarchy(document, orphan));
    // loopA and loopB are each other's parent. The walks have to notice the repeat and stop;
    // without that these two calls would never return.
    const auto& loop = *FindDocumentNode(document, L"loopA");
    EXPECT_FALSE(DesignerNodeIsDescendantOf(document, loop, L"root"));
    EXPECT_FALSE(DesignerNodeLockedInHierarchy(document, loop));
    EXPECT_EQ(SubtitleTemplateFixedStructureFailure().Code, MotionErrorCode::InvalidArgument);
}

TEST(MotionVocabularyRecords, EstimatesCountFixedFiguresCapacitiesAndTexts)
{
    MotionTemplateDocumentSnapshot empty;
    // An empty document already costs a fixed 968 bytes and an empty delta 708. The paired
    // functions must agree on both.
    EXPECT_EQ(EstimateDocumentSnapshotBytes(empty), 968u);
    EXPECT_EQ(EstimateMotionDocumentPayload(empty), 968u);
    EXPECT_EQ(EstimateDocumentDeltaBytes(MotionTemplateDocumentDelta{}), 708u);
    EXPECT_EQ(EstimateMotionDeltaPayload(MotionTemplateDocumentDelta{}), 708u);

    MotionTemplateDocumentSnapshot oneNode;
    oneNode.Nodes.reserve(1);
    MotionTemplateDocumentNodeRecord node;
    node.Id = L"n1";
    oneNode.Nodes.push_back(node);
    // The estimate goes by capacity and not by size, so the exact figure below holds only if the
    // vector really has room for one node.
    ASSERT_EQ(oneNode.Nodes.capacity(), 1u);
    EXPECT_EQ(EstimateDocumentSnapshotBytes(oneNode), 968u + 500u);

    MotionTemplateDocumentSnapshot reserved;
    reserved.Effects.reserve(3);
    // Space reserved but not used is counted: three effect slots at 128 bytes add 384, giving 1352
    // with no effect present.
    EXPECT_EQ(EstimateDocumentSnapshotBytes(reserved), 968u + 3u * 128u);

    MotionTemplateDocumentSnapshot longTitle;
    longTitle.Title = L"Title";
    // Only a lower bound of 972 is checked here, since how much a string allocates for five
    // characters is up to the standard library. With three characters the estimate is back at that
    // of an empty document.
    EXPECT_GE(EstimateDocumentSnapshotBytes(longTitle), 968u - 20u + 24u);
    longTitle.Title = L"Tit";
    EXPECT_EQ(EstimateDocumentSnapshotBytes(longTitle), 968u);
}

// A set of settings that passes validation, so a test can spoil one field and know the cause of a
// failure. Resize policy, scale quality and the HDR fields are left at their defaults.
MotionTemplateAuthoringRenderSettings CompleteSettings()
{
    MotionTemplateAuthoringRenderSettings s;
    s.Configured = true;
    s.OutputWidth = 1920;
    s.OutputHeight = 1080;
    s.FrameRateNumerator = 30;
    s.FrameRateDenominator = 1;
    s.VideoBitrateKbps = 6000;
    s.VideoKeyframeIntervalSeconds = 2;
    s.AudioSampleRate = 48000;
    s.AudioChannelCount = 2;
    s.AudioBitrateKbps = 160;
    s.CodecVideoEncoder = L"h264";
    s.CodecAudioEncoder = L"aac";
    s.FrameType = L"progressive";
    s.PixelFormat = 1;
    s.ColorSpace = 1;
    s.ColorRange = 1;
    s.TransferFunction = 1;
    s.SdrWhiteLevelNits = 300;
    return s;
}

TEST(MotionVocabularyAuthoring, EveryRuleOfTheSettingsIsChecked)
{
    EXPECT_FALSE(ValidateAuthoringRenderSettings(CompleteSettings()).Failed());
    // Each entry breaks a single rule, among them the values just outside a range, such as a width
    // of 8193 or a resize policy of 5.
    const std::function<void(MotionTemplateAuthoringRenderSettings&)> breaks[] = {
        [](auto& s) { s.OutputWidth = 8193; },        [](auto& s) { s.OutputHeight = 0; },
        [](auto& s) { s.Configured = false; },        [](auto& s) { s.FrameRateDenominator = 0; },
        [](auto& s) { s.AudioBitrateKbps = 0; },      [](auto& s) { s.CodecVideoEncoder = L"  \t"; },
        [](auto& s) { s.FrameType = L"interlaced"; }, [](auto& s) { s.FrameType = L""; },
        [](auto& s) { s.TransferFunction = 0; },      [](auto& s) { s.SdrWhiteLevelNits = 0; },
        [](auto& s) { s.ResizePolicy = 0; },          [](auto& s) { s.ResizePolicy = 5; },
        [](auto& s) { s.ScaleQuality = 2; },
    };
    for (std::size_t i = 0; i < std::size(breaks); ++i)
    {
        // Starts afresh each round so that breaks do not add up. All of them give the same code
        // and key, so the printed index is what tells which rule was not caught.
        MotionTemplateAuthoringRenderSettings s = CompleteSettings();
        breaks[i](s);
        const MotionResult result = ValidateAuthoringRenderSettings(s);
        EXPECT_EQ(result.Code, MotionErrorCode::UnsupportedContent) << i;
        EXPECT_EQ(result.MessageKey, L"native.7c2abbd7c60440be") << i;
    }
    MotionTemplateAuthoringRenderSettings edges = CompleteSettings();
    // The largest width and smallest height that still pass, next to the 8193 and 0 refused above.
    // The frame type is accepted in capitals and with blanks around it.
    edges.OutputWidth = 8192;
    edges.OutputHeight = 1;
    edges.FrameType = L" PROGRESSIVE\t";
    EXPECT_FALSE(ValidateAuthoringRenderSettings(edges).Failed());
    // Turning on HDR makes the nominal peak level a required value. Its absence has a message key
    // of its own, and setting 1000 clears the failure.
    edges.HdrEnabled = true;
    EXPECT_EQ(ValidateAuthoringRenderSettings(edges).MessageKey, L"native.8bef5b47e6edf6e7");
    edges.HdrNominalPeakLevelNits = 1000;
    EXPECT_FALSE(ValidateAuthoringRenderSettings(edges).Failed());

    MotionTemplateAuthoringRenderSettings upper = CompleteSettings();
    // Equality is stricter than validation: "Progressive" is a valid frame type, yet it makes the
    // settings differ from those with "progressive".
    upper.FrameType = L"Progressive";
    EXPECT_TRUE(MotionTemplateAuthoringRenderSettingsEqual(CompleteSettings(), CompleteSettings()));
    EXPECT_FALSE(MotionTemplateAuthoringRenderSettingsEqual(CompleteSettings(), upper));
    MotionTemplateAuthoringRenderSettings unconfigured = CompleteSettings();
    unconfigured.Configured = false;
    EXPECT_FALSE(MotionTemplateAuthoringRenderSettingsEqual(CompleteSettings(), unconfigured));
}

} // namespace

namespace
{

using namespace Orvex::Native::Motion;

// Every catalog entry and parameter label names a key whose en-US text the host shows.
TEST(MotionVocabularyCatalogs, EveryKeyResolvesToItsEnglishText)
{
    const auto text = [](const std::wstring& key) { return Orvex::Native::Core::Localization::Text(L"en-US", key); };
    for (const auto& storyboard : AnimationStoryboardCatalog())
    {
        // The catalogs carry the English name beside its key, so the two copies could drift apart.
        // Comparing them finds a missing key as well as a changed text.
        EXPECT_EQ(text(storyboard.LocalizationKey), storyboard.DisplayName);
    }
    for (const auto& preset : AnimationPresetCatalog())
    {
        EXPECT_EQ(text(preset.DisplayNameKey), preset.DisplayName) << preset.Id;
        EXPECT_EQ(text(preset.CategoryKey), preset.Category) << preset.Id;
        const auto [rows, count] = MotionAnimationParameters(preset.Id);
        for (std::size_t i = 0; i < count; ++i)
        {
            // Parameter rows are only checked for having some text. The preset id in the message
            // tells which table a missing label belongs to.
            EXPECT_FALSE(text(std::wstring(rows[i].LabelKey)).empty()) << preset.Id;
        }
    }
    // Goes over pointers to the two catalogs, which avoids copying them and works because both
    // have the same type.
    for (const auto* catalog : {&AnimationDirectionCatalog(), &AnimationEasingCatalog()})
    {
        for (const auto& option : *catalog)
        {
            EXPECT_EQ(text(option.LocalizationKey), option.DisplayName) << option.Id;
        }
    }
    EXPECT_EQ(text(L"motion.animation.travel"), L"Travel (% of target size)");
}

} // namespace
