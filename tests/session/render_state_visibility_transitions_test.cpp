// Show and hide transitions built from resolved saved transitions, and the diagnostics of
// a failed transition step.

#include "runtime/session/RenderStateBuildMoveSettings.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using namespace Orvex::Native::Runtime;
using Start = std::optional<Graphics::SceneRenderVisibilityTransitionStart>;

// The stored duration of 900 differs from the ones the tests resolve, so a start that took it from
// the record would fail the check. Likewise the alpha of 80 makes a swapped byte order in the
// colour visible.
Core::SavedSceneTransitionRecord Saved(std::int32_t kind)
{
    Core::SavedSceneTransitionRecord record;
    record.id = L"trn_1";
    record.transition_kind = kind;
    record.duration_ms = 900;
    record.color = L"#80FF0000";
    record.switch_point = 0.25;
    return record;
}

// The result only points to the record, which must outlive it. Null stands for no transition at
// all.
Core::ResolvedTransition Resolved(const Core::SavedSceneTransitionRecord* record, std::uint32_t durationMs)
{
    Core::ResolvedTransition resolved;
    resolved.transition = record;
    resolved.durationMilliseconds = durationMs;
    return resolved;
}

// Success without a start means that the item changes at once. It comes about in three ways: no
// transition, a saved cut even with 500 milliseconds, and a fade whose resolved duration is zero.
TEST(RenderStateVisibilityTransitions, ImmediateChangesCarryNoStart)
{
    const Core::SavedSceneTransitionRecord cut = Saved(1);
    const Core::SavedSceneTransitionRecord fade = Saved(2);
    const std::vector<Core::ResolvedTransition> cases = {Resolved(nullptr, 500), Resolved(&cut, 500),
                                                         Resolved(&fade, 0)};
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        // The optional starts out filled, so the builder has to clear it and cannot pass by
        // leaving it alone.
        Start start = Graphics::SceneRenderVisibilityTransitionStart{};
        EXPECT_TRUE(BuildSceneItemVisibilityTransitionStart(cases[index], true, {}, start).Succeeded());
        EXPECT_FALSE(start.has_value());
    }
}

TEST(RenderStateVisibilityTransitions, AStartCarriesTheSavedParametersWithTheResolvedDuration)
{
    struct Case
    {
        std::int32_t storedKind;
        std::int32_t storedDirection;
        bool appearing;
        std::int32_t kind;
        std::int32_t direction;
    };
    // Kinds 2, 3 and 10 keep their kind and stored direction. Kinds 11 and 0 come out as a fade
    // with direction 1, whatever direction was stored: the 5 of the third case is lost.
    const std::vector<Case> cases = {
        {2, 3, false, 2, 3}, {3, 4, true, 3, 4}, {11, 5, true, 2, 1}, {0, 0, false, 2, 1}, {10, 2, true, 10, 2},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        Core::SavedSceneTransitionRecord record = Saved(cases[index].storedKind);
        record.direction = cases[index].storedDirection;
        record.swipe_in = false;
        record.move.move_switch_point_percent = 20.0;
        Start start;
        ASSERT_TRUE(
            BuildSceneItemVisibilityTransitionStart(Resolved(&record, 450), cases[index].appearing, {}, start).Succeeded());
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->show, cases[index].appearing);
        EXPECT_EQ(start->kind, cases[index].kind);
        EXPECT_EQ(start->direction, cases[index].direction);
        EXPECT_EQ(start->transitionId, L"trn_1");
        // The resolved 450 is used, not the 900 of the record.
        EXPECT_EQ(start->durationMs, 450);
        EXPECT_FALSE(start->swipeIn);
        EXPECT_EQ(start->color, 0x80FF0000u);
        EXPECT_EQ(start->switchPoint, 0.25);
        // Outside a stinger both points come from the record's switch_point; a stinger's resolver
        // can set this one apart from the other.
        EXPECT_EQ(start->stingerPoint, 0.25);
        // Compared with the converter's own result, so this checks that the record's move settings
        // are passed on, not how they are converted.
        EXPECT_EQ(start->effect.moveSettings, ToGraphicsMoveTransitionSettings(record.move));
        // Luma and shader fields keep their defaults outside their kinds.
        EXPECT_EQ(start->lumaWipePattern, 1);
        EXPECT_TRUE(start->lumaImagePath.empty());
        EXPECT_EQ(start->effect.shaderPreset, 1);
        EXPECT_EQ(start->effect.pageColor, 0xFFFFFFFFu);
    }
}

// The same fields that keep their defaults in other kinds are filled here, each group by its own
// kind.
TEST(RenderStateVisibilityTransitions, LumaWipesAndShadersTakeTheirOwnSettings)
{
    Core::SavedSceneTransitionRecord luma = Saved(8);
    luma.luma_wipe_name = L"Barndoor Bottom Left";
    luma.luma_invert = true;
    luma.luma_softness = 0.2;
    Start start;
    ASSERT_TRUE(BuildSceneItemVisibilityTransitionStart(Resolved(&luma, 300), true, {}, start).Succeeded());
    ASSERT_TRUE(start.has_value());
    // The name picks both a pattern number and an image file. The path is compared by file name
    // alone, so the folder it lies in does not matter.
    EXPECT_EQ(start->lumaWipePattern, 100);
    EXPECT_EQ(std::filesystem::path(start->lumaImagePath).filename(), "barndoor-botleft.png");
    EXPECT_EQ(start->effect.lumaInvert, 1u);
    EXPECT_EQ(start->effect.lumaSoftness, 0.2);

    Core::SavedSceneTransitionRecord shader = Saved(9);
    shader.shader.shader_preset = 7;
    shader.shader.shader_swap_background_color = L"#102030";
    shader.shader.shader_page_color = L"#40506070";
    shader.shader.shader_diffuse_samples = 4;
    shader.shader.shader_zoom_strength = 0.9;
    shader.shader.shader_pixel_center_x = 0.1;
    // start still holds the luma wipe at this point; the values read next must come from the
    // shader record.
    ASSERT_TRUE(BuildSceneItemVisibilityTransitionStart(Resolved(&shader, 300), true, {}, start).Succeeded());
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->effect.shaderPreset, 7);
    // Six digits carry no alpha and are made opaque, so #102030 becomes 0xFF102030. Eight digits
    // begin with the alpha and are taken as they stand.
    EXPECT_EQ(start->effect.swapBackgroundColor, 0xFF102030u);
    EXPECT_EQ(start->effect.pageColor, 0x40506070u);
    EXPECT_EQ(start->effect.diffuseSamples, 4);
    EXPECT_EQ(start->effect.zoomStrength, 0.9);
    EXPECT_EQ(start->effect.pixelCenterX, 0.1);
}

// The settings are checked before a start is handed out, and a failure leaves the optional empty.
// The caller therefore has no half-filled transition to play.
TEST(RenderStateVisibilityTransitions, BadSettingsFailAndLeaveNoStart)
{
    Core::SavedSceneTransitionRecord badColor = Saved(2);
    // Five digits fit neither the six-digit nor the eight-digit form.
    badColor.color = L"#FF000";
    Core::SavedSceneTransitionRecord badShader = Saved(9);
    badShader.shader.shader_page_color = L"white";
    Core::SavedSceneTransitionRecord badLuma = Saved(8);
    // An empty pattern name is an error and does not fall back to a default wipe.
    badLuma.luma_wipe_name = L"";
    // A bad colour fails every kind, also where the colour is not drawn.
    Core::SavedSceneTransitionRecord badColorLuma = Saved(8);
    badColorLuma.color = L"red";
    // This record itself is in order. It fails because no resolver is passed to the builder, hence
    // the code Failed where the bad settings give InvalidArgument.
    Core::SavedSceneTransitionRecord stinger = Saved(6);
    struct Case
    {
        const Core::SavedSceneTransitionRecord* record;
        RuntimeCode code;
        const wchar_t* message;
    };
    // The messages for the record's own colour and for the shader's page colour differ only in the
    // plural, which tells the two apart.
    const std::vector<Case> cases = {
        {&badColor, RuntimeCode::InvalidArgument, L"Source visibility transition color is not valid."},
        {&badColorLuma, RuntimeCode::InvalidArgument, L"Source visibility transition color is not valid."},
        {&badShader, RuntimeCode::InvalidArgument, L"Source visibility transition colors are not valid."},
        {&badLuma, RuntimeCode::InvalidArgument, L"Luma wipe pattern is required."},
        {&stinger, RuntimeCode::Failed, L"Source visibility transition media is unavailable."},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        // Filled beforehand, so that an old start which survived a failed build would be seen.
        Start start = Graphics::SceneRenderVisibilityTransitionStart{};
        const RuntimeResult result = BuildSceneItemVisibilityTransitionStart(Resolved(cases[index].record, 300), true, {}, start);
        EXPECT_EQ(result.code, cases[index].code);
        EXPECT_EQ(result.message, cases[index].message);
        EXPECT_FALSE(start.has_value());
    }
}

// The builder asks the resolver with the record and the resolved duration and takes the stinger
// point from it. Whatever the resolver returns as a failure becomes the result of the build.
TEST(RenderStateVisibilityTransitions, AStingerTakesItsClipFromTheResolver)
{
    const Core::SavedSceneTransitionRecord stinger = Saved(6);
    std::uint32_t askedDuration = 0;
    const StingerClipResolver resolves = [&](const Core::SavedSceneTransitionRecord& record, std::uint32_t durationMs,
                                             std::shared_ptr<const Graphics::GraphicsStingerVideoClip>&,
                                             double& switchPoint)
    {
        EXPECT_EQ(record.id, L"trn_1");
        askedDuration = durationMs;
        // Replaces the record's 0.25 in stingerPoint alone; switchPoint keeps the saved value.
        switchPoint = 0.8;
        // The clip is left unset here and a start is still built: the returned status decides, not
        // the clip.
        return RuntimeOk();
    };
    Start start;
    ASSERT_TRUE(BuildSceneItemVisibilityTransitionStart(Resolved(&stinger, 640), false, resolves, start).Succeeded());
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(askedDuration, 640u);
    EXPECT_EQ(start->stingerPoint, 0.8);
    EXPECT_EQ(start->switchPoint, 0.25);

    const StingerClipResolver refuses = [](const Core::SavedSceneTransitionRecord&, std::uint32_t,
                                           std::shared_ptr<const Graphics::GraphicsStingerVideoClip>&, double&)
    { return MakeResult(RuntimeCode::NotFound, L"The stinger clip is missing."); };
    // start still holds the result of the successful build, so the check below proves that a
    // refusal clears it. The code and message of the resolver arrive unchanged.
    const RuntimeResult refused = BuildSceneItemVisibilityTransitionStart(Resolved(&stinger, 640), false, refuses, start);
    EXPECT_EQ(refused.code, RuntimeCode::NotFound);
    EXPECT_EQ(refused.message, L"The stinger clip is missing.");
    EXPECT_FALSE(start.has_value());
}

// A failed status is recorded twice, as a breadcrumb and as a crash diagnostic, with the same
// operation and message in both.
TEST(RenderStateVisibilityTransitions, AFailedStepLeavesABreadcrumbAndAReport)
{
    OrvexSessionTest::ScopedCapture capture;
    // A status that succeeded leaves no trace, so a caller may hand over any status without
    // looking at it first.
    RecordTransitionRuntimeFailure(L"Guest screen visibility", RuntimeOk());
    EXPECT_TRUE(capture->Breadcrumbs().empty());
    EXPECT_TRUE(capture->Reports().empty());

    struct Case
    {
        std::wstring_view operation;
        std::wstring message;
        const wchar_t* recordedOperation;
        const wchar_t* recordedMessage;
    };
    // The second case has neither an operation nor a message; fixed texts take their place, so
    // that the record never has an empty field there.
    const std::vector<Case> cases = {
        {L"Channel transition sound", L"The sound is missing.", L"Channel transition sound", L"The sound is missing."},
        {L"", L"", L"Transition operation", L"A transition operation failed."},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        // A new capture for each case, so that the single entry expected below is not added to the
        // one of the case before.
        OrvexSessionTest::ScopedCapture failure;
        RuntimeResult status = MakeResult(RuntimeCode::Failed, L"placeholder");
        status.message = cases[index].message;
        RecordTransitionRuntimeFailure(cases[index].operation, status);
        // The breadcrumb joins its parts with bars. The first case gives Native
        // Transitions|Channel transition sound|The sound is missing.|0|0.
        EXPECT_EQ(failure->Breadcrumbs(), std::vector<std::wstring>{std::wstring(L"Native Transitions|") +
                                                                    cases[index].recordedOperation + L"|" +
                                                                    cases[index].recordedMessage + L"|0|0"});
        const std::vector<Orvex::Native::Runtime::Ops::CrashDiagnosticRecord> reports = failure->Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].category, L"Transitions");
        EXPECT_EQ(reports[0].component, L"Native Transitions");
        EXPECT_EQ(reports[0].operation, cases[index].recordedOperation);
        EXPECT_EQ(reports[0].message, cases[index].recordedMessage);
        EXPECT_EQ(reports[0].severity, 3u);
        EXPECT_EQ(reports[0].recoverability, 2u);
        // The session goes on without the transition, so the report must not count as fatal.
        EXPECT_FALSE(reports[0].fatal);
    }
}

} // namespace
