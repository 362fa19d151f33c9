/*
 * Checks how a transition request becomes a playable command, using an in-memory snapshot instead
 * of a running session. ResolveTransitionCommand starts from a kind, a duration and an optional
 * saved transition, and ApplyTransitionRecord copies a saved record's fields into a command.
 * ApplyTargetSceneTransition then adjusts a command for the program and preview scenes, using a
 * board rule or the default transition, and ResolveStudioTransitionEndpoints reads that pair of
 * scenes. The tests share the Studio fixture, and those that modify it build their own copy, so
 * changes do not carry over.
 */
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "runtime/session/transitions/TransitionResolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace
{

using namespace Orvex::Native;
using Runtime::ResolvedTransitionCommand;
using Runtime::RuntimeCode;

constexpr std::int32_t kCut = 1;
constexpr std::int32_t kFade = 2;
constexpr std::int32_t kStinger = 6;
constexpr std::int32_t kLuma = 8;
constexpr std::int32_t kShader = 9;

// Builds an active record with valid settings, so that a test changes just the field it is about.
// The other fields keep the defaults of the record type.
Core::SavedSceneTransitionRecord Transition(std::wstring id, std::int32_t kind, std::int32_t durationMs)
{
    Core::SavedSceneTransitionRecord record;
    record.id = std::move(id);
    record.collection_id = L"col";
    // Reads record.id and not the parameter, which has already been moved from at this point.
    record.name = record.id + L" name";
    record.transition_kind = kind;
    record.duration_ms = durationMs;
    // ApplyTransitionRecord refuses a stinger without a media file, so this kind gets a path made
    // from its id, such as /media/sting.mov.
    if (kind == kStinger)
    {
        record.stinger_path = L"/media/" + record.id + L".mov";
    }
    return record;
}

// One active collection "col" with its active layout, program scene "a" and preview
// scene "b", whose default transition is a 300 ms fade.
struct Studio
{
    Core::DomainSnapshot snapshot;

    Studio()
    {
        Core::CollectionRecord collection;
        collection.id = L"col";
        collection.is_active = true;
        collection.program_scene_id = L"a";
        collection.preview_scene_id = L"b";
        snapshot.collections.push_back(collection);
        // A second, inactive collection. It owns scene x below, which lets tests name a scene that
        // exists but belongs to the wrong collection.
        Core::CollectionRecord other;
        other.id = L"other";
        snapshot.collections.push_back(other);
        Core::LayoutRecord layout;
        layout.id = L"lay";
        layout.collection_id = L"col";
        layout.is_active = true;
        snapshot.layouts.push_back(layout);
        for (const wchar_t* id : {L"a", L"b"})
        {
            Core::SceneRecord scene;
            scene.id = id;
            scene.collection_id = L"col";
            snapshot.scenes.push_back(scene);
        }
        Core::SceneRecord foreign;
        foreign.id = L"x";
        foreign.collection_id = L"other";
        snapshot.scenes.push_back(foreign);
        // The tests on default transitions rely on these values: kind fade, 300 ms and the id
        // "default".
        Core::SavedSceneTransitionRecord fade = Transition(L"default", kFade, 300);
        fade.is_default = true;
        snapshot.saved_scene_transitions.push_back(fade);
    }

    // Returns the active collection "col", which the constructor adds first. The reference points
    // into the snapshot, so edits through it change what the resolver sees, and it must not be
    // kept while collections are added.
    Core::CollectionRecord& Collection() { return snapshot.collections.front(); }
};

// A null id means that no saved transition is named. The kind then passes through as given, and
// the duration is the override if there is one, otherwise the requested value.
TEST(ResolveTransitionCommand, WithoutASavedTransitionOnlyKindAndDurationChange)
{
    const Studio studio;
    struct Case
    {
        std::int32_t kind;
        std::uint32_t duration;
        // An empty optional and 0 mean different things: with a request of 700 ms, no override
        // gives 700 and an override of 0 gives 0.
        std::optional<std::uint32_t> override;
        std::uint32_t expected;
    };
    // A cut has no length, so it ends at 0 even when an override of 900 is given.
    const Case cases[] = {
        {kCut, 500, std::nullopt, 0},
        {kCut, 500, 900u, 0},
        {kFade, 700, std::nullopt, 700},
        {kFade, 700, 0u, 0},
        {kFade, 700, 1200u, 1200},
        // The kind is not checked here.
        {42, 250, std::nullopt, 250},
    };
    for (const Case& c : cases)
    {
        ResolvedTransitionCommand command;
        const Runtime::RuntimeResult result =
            Runtime::ResolveTransitionCommand(studio.snapshot, c.kind, c.duration, nullptr, command, c.override);
        ASSERT_TRUE(result.Succeeded()) << c.kind;
        // Starts from a default command and sets two fields, so the comparison also fails if the
        // resolver changes something else.
        ResolvedTransitionCommand expected;
        expected.kind = c.kind;
        expected.durationMilliseconds = c.expected;
        EXPECT_EQ(command, expected) << c.kind << " " << c.duration;
    }
}

// An empty id is treated like a null one: no saved transition is looked up, and the call succeeds.
TEST(ResolveTransitionCommand, ALumaWipeWithoutASavedTransitionPlaysTheDefaultPattern)
{
    const Studio studio;
    ResolvedTransitionCommand command;
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kLuma, 600, L"", command).Succeeded());
    EXPECT_EQ(command.lumaPattern, 100);
    // Compares the file name without folder and extension, so the test does not depend on where
    // the pattern images are installed.
    EXPECT_EQ(std::filesystem::path(command.lumaImagePath).stem(), L"linear-h");
    EXPECT_EQ(command.durationMilliseconds, 600u);
}

// Ids match by exact case, so SOFT does not find soft. An inactive record gives the same answer as
// a missing one, while a record that is found but has another kind is an invalid argument.
TEST(ResolveTransitionCommand, ASavedTransitionMustBeActiveAndOfTheRequestedKind)
{
    Studio studio;
    Core::SavedSceneTransitionRecord inactive = Transition(L"gone", kFade, 800);
    inactive.is_active = false;
    studio.snapshot.saved_scene_transitions.push_back(inactive);
    studio.snapshot.saved_scene_transitions.push_back(Transition(L"soft", kFade, 800));
    // The stored kind is read as a fade before it is compared with the request. Asking for 77 is
    // therefore refused although the record says 77, and asking for a fade succeeds.
    Core::SavedSceneTransitionRecord odd = Transition(L"odd", 77, 400);
    studio.snapshot.saved_scene_transitions.push_back(odd);
    struct Case
    {
        const wchar_t* id;
        std::int32_t kind;
        RuntimeCode code;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"gone", kFade, RuntimeCode::NotFound, L"Saved transition is unavailable."},
        {L"SOFT", kFade, RuntimeCode::NotFound, L"Saved transition is unavailable."},
        {L"soft", kCut, RuntimeCode::InvalidArgument, L"Saved transition does not match this command."},
        // An unknown stored kind plays as a fade.
        {L"odd", 77, RuntimeCode::InvalidArgument, L"Saved transition does not match this command."},
        {L"odd", kFade, RuntimeCode::Success, L""},
        {L"soft", kFade, RuntimeCode::Success, L""},
    };
    for (const Case& c : cases)
    {
        ResolvedTransitionCommand command;
        const Runtime::RuntimeResult result =
            Runtime::ResolveTransitionCommand(studio.snapshot, c.kind, 100, c.id, command);
        EXPECT_EQ(result.code, c.code) << c.id;
        EXPECT_EQ(result.message, c.message) << c.id;
    }
}

// The saved record's 800 ms beats the requested 100 ms, and an override beats both, even when it
// is 0.
TEST(ResolveTransitionCommand, ASavedTransitionGivesItsSettingsAndTheOverrideItsDuration)
{
    Studio studio;
    Core::SavedSceneTransitionRecord soft = Transition(L"soft", kFade, 800);
    soft.direction = 3;
    soft.swipe_in = false;
    soft.switch_point = 0.25;
    soft.color = L"#80112233";
    soft.move.move_scale_type = 7;
    // Set on a fade on purpose: the path must not reach the command, as checked below.
    soft.stinger_path = L"/ignored.mov";
    studio.snapshot.saved_scene_transitions.push_back(soft);

    ResolvedTransitionCommand command;
    // Resolving must keep a scope that the caller has already set, because
    // ApplyTargetSceneTransition later respects it.
    command.scope = L"trigger:act";
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kFade, 100, L"soft", command).Succeeded());
    EXPECT_EQ(command.transitionId, L"soft");
    EXPECT_EQ(command.transitionName, L"soft name");
    EXPECT_EQ(command.durationMilliseconds, 800u);
    EXPECT_EQ(command.direction, 3);
    EXPECT_FALSE(command.swipeIn);
    EXPECT_EQ(command.switchPoint, 0.25);
    // Eight digits are read with alpha first: 80 is the alpha and 112233 the colour.
    EXPECT_EQ(command.colorArgb, 0x80112233u);
    EXPECT_EQ(command.move.move_scale_type, 7);
    EXPECT_EQ(command.scope, L"trigger:act");
    // Stinger fields belong to stingers only.
    EXPECT_TRUE(command.stingerPath.empty());

    ResolvedTransitionCommand overridden;
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kFade, 100, L"soft", overridden, 0u).Succeeded());
    EXPECT_EQ(overridden.durationMilliseconds, 0u);
}

// A colour is a hash sign followed by six or eight hex digits in either case. Six digits get full
// alpha, so #112233 becomes FF112233, and eight digits carry their own. A missing hash, five
// digits or a letter beyond F is refused.
TEST(ApplyTransitionRecord, TheColourMustParseForEveryKind)
{
    struct Case
    {
        const wchar_t* color;
        std::optional<std::uint32_t> argb;
    };
    const Case cases[] = {
        {L"#112233", 0xFF112233u}, {L"#aabbccdd", 0xAABBCCDDu}, {L"#AaBbCc", 0xFFAABBCCu},
        {L"112233", std::nullopt}, {L"#11223", std::nullopt},   {L"#1122334G", std::nullopt},
    };
    // Runs through the kinds 1 to 10, cut included, because a bad colour is refused even by kinds
    // that have no use for one. The rest of each record is valid, so the colour alone decides the
    // outcome.
    for (std::int32_t kind = 1; kind <= 10; ++kind)
    {
        for (const Case& c : cases)
        {
            Core::SavedSceneTransitionRecord record = Transition(L"t", kind, 500);
            record.stinger_path = L"/s.mov";
            record.color = c.color;
            ResolvedTransitionCommand command;
            const Runtime::RuntimeResult result = Runtime::ApplyTransitionRecord(record, command);
            if (c.argb)
            {
                EXPECT_TRUE(result.Succeeded()) << kind << " " << c.color << " " << result.message;
                EXPECT_EQ(command.colorArgb, *c.argb) << kind << " " << c.color;
            }
            else
            {
                EXPECT_EQ(result.code, RuntimeCode::InvalidArgument) << kind << " " << c.color;
                // The technical wording of this refusal reaches the user filtered.
                EXPECT_EQ(result.message, L"Request could not be completed.");
            }
        }
    }
}

// Applies records to commands that already hold marker values. This shows which fields a kind
// writes, which it leaves alone and which it resets.
TEST(ApplyTransitionRecord, EachKindTakesItsOwnFieldsAndRefusesWhatItCannotPlay)
{
    Core::SavedSceneTransitionRecord stinger = Transition(L"sting", kStinger, 1500);
    stinger.stinger_point_type = 2;
    stinger.stinger_point_frame = 12;
    stinger.stinger_track_matte_enabled = true;
    stinger.stinger_matte_layout = 1;
    stinger.stinger_audio_monitoring = 2;
    stinger.stinger_fade_audio = true;
    ResolvedTransitionCommand played;
    // A marker: applying a stinger must not touch the luma pattern, so the 9 has to be there
    // afterwards.
    played.lumaPattern = 9;
    ASSERT_TRUE(Runtime::ApplyTransitionRecord(stinger, played).Succeeded());
    EXPECT_EQ(played.stingerPath, L"/media/sting.mov");
    EXPECT_EQ(played.stingerPointType, 2);
    EXPECT_EQ(played.stingerPointFrame, 12);
    EXPECT_TRUE(played.stingerTrackMatteEnabled);
    EXPECT_EQ(played.stingerMatteLayout, 1);
    EXPECT_EQ(played.stingerAudioMonitoring, 2);
    EXPECT_TRUE(played.stingerFadeAudio);
    EXPECT_EQ(played.lumaPattern, 9);

    Core::SavedSceneTransitionRecord shader = Transition(L"shade", kShader, 900);
    shader.shader.shader_preset = 4;
    shader.shader.shader_page_color = L"#10203040";
    shader.shader.shader_zoom_strength = 0.9;
    ResolvedTransitionCommand shaded;
    // Another marker, which must be overwritten: the record does not set a sample count, and the
    // command has to end up with 10 and not keep the 99.
    shaded.shaderDiffuseSamples = 99;
    ASSERT_TRUE(Runtime::ApplyTransitionRecord(shader, shaded).Succeeded());
    EXPECT_EQ(shaded.shaderPreset, 4);
    EXPECT_EQ(shaded.shaderPageArgb, 0x10203040u);
    EXPECT_EQ(shaded.shaderZoomStrength, 0.9);
    EXPECT_EQ(shaded.shaderDiffuseSamples, 10);

    // Shader fields go back to their defaults for every other kind.
    ResolvedTransitionCommand faded = shaded;
    // The command starts as a copy of the shader one, with preset 4 and page colour 10203040. A
    // fade has to bring back preset 1 and opaque white, or a reused command would carry old shader
    // values along.
    ASSERT_TRUE(Runtime::ApplyTransitionRecord(Transition(L"f", kFade, 200), faded).Succeeded());
    EXPECT_EQ(faded.shaderPreset, 1);
    EXPECT_EQ(faded.shaderPageArgb, 0xFFFFFFFFu);

    // The record's 700 ms is dropped, since a cut takes 0 from a saved record just as it does from
    // a plain request.
    Core::SavedSceneTransitionRecord cut = Transition(L"c", kCut, 700);
    ResolvedTransitionCommand cutCommand;
    ASSERT_TRUE(Runtime::ApplyTransitionRecord(cut, cutCommand).Succeeded());
    EXPECT_EQ(cutCommand.durationMilliseconds, 0u);

    struct Refusal
    {
        Core::SavedSceneTransitionRecord record;
        const wchar_t* message;
    };
    Core::SavedSceneTransitionRecord silent = Transition(L"s", kStinger, 500);
    // Removes the path that Transition filled in for this kind.
    silent.stinger_path.clear();
    Core::SavedSceneTransitionRecord badBackground = Transition(L"b", kShader, 500);
    badBackground.shader.shader_swap_background_color = L"black";
    Core::SavedSceneTransitionRecord badPage = Transition(L"p", kShader, 500);
    badPage.shader.shader_page_color = L"#12";
    Core::SavedSceneTransitionRecord noPattern = Transition(L"l", kLuma, 500);
    noPattern.luma_wipe_name.clear();
    // Each record is broken in one place, so the message shows which check refused it. The shader
    // colours have a message of their own, unlike the transition colour tested above.
    const Refusal refusals[] = {
        {silent, L"Stinger transitions require a media file."},
        {badBackground, L"Shader transition colors are invalid."},
        {badPage, L"Shader transition colors are invalid."},
        {noPattern, L"Luma wipe pattern is required."},
    };
    for (const Refusal& r : refusals)
    {
        ResolvedTransitionCommand command;
        const Runtime::RuntimeResult result = Runtime::ApplyTransitionRecord(r.record, command);
        EXPECT_EQ(result.code, RuntimeCode::InvalidArgument) << r.record.id;
        EXPECT_EQ(result.message, r.message) << r.record.id;
    }
}

// With no active collection or no preview scene there is no target to adjust for. That counts as
// success, and the command comes back unchanged.
TEST(ApplyTargetSceneTransition, WithoutAnActiveCollectionOrPreviewSceneTheCommandStays)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        Studio studio;
        if (variant == 0)
        {
            studio.Collection().is_active = false;
        }
        else
        {
            studio.Collection().preview_scene_id.clear();
        }
        ResolvedTransitionCommand command;
        // Values chosen to differ from the default transition's 300 ms, so that applying the
        // default by mistake would show.
        command.kind = kFade;
        command.durationMilliseconds = 1234;
        const ResolvedTransitionCommand before = command;
        ASSERT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, command).Succeeded());
        EXPECT_EQ(command, before);
    }
}

// The request and the default are both fades, so the command takes the default's id but keeps the
// 1200 ms asked for. The scope becomes "workspace:" followed by the id of the active layout.
TEST(ApplyTargetSceneTransition, AMatchingDefaultKeepsTheRequestedDurationAndNamesTheLayout)
{
    Studio studio;
    ResolvedTransitionCommand command;
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kFade, 1200, nullptr, command).Succeeded());
    ASSERT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, command).Succeeded());
    EXPECT_EQ(command.transitionId, L"default");
    EXPECT_EQ(command.durationMilliseconds, 1200u);
    EXPECT_EQ(command.scope, L"workspace:lay");

    // A request of another kind takes the default whole, its duration too.
    ResolvedTransitionCommand cut;
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kCut, 0, nullptr, cut).Succeeded());
    ASSERT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, cut).Succeeded());
    // The request was a cut, so the kinds differ and the command turns into the 300 ms default
    // fade.
    EXPECT_EQ(cut.kind, kFade);
    EXPECT_EQ(cut.durationMilliseconds, 300u);
}

// Three durations compete: 1200 ms from the request, 3000 ms from the saved stinger and 2000 ms
// from the rule. The rule's value wins, and its transition replaces the requested fade.
TEST(ApplyTargetSceneTransition, ABoardRuleWinsWithItsDurationAndScopeUnlessTheCallerNamedOne)
{
    Studio studio;
    studio.snapshot.saved_scene_transitions.push_back(Transition(L"sting", kStinger, 3000));
    Core::TransitionBoardRuleRecord rule;
    rule.id = L"rule1";
    rule.collection_id = L"col";
    // The rule runs from the program scene to the preview scene, the pair that Studio sets up, so
    // it matches.
    rule.from_scene_id = L"a";
    rule.to_scene_id = L"b";
    rule.transition_id = L"sting";
    rule.duration_ms = 2000;
    studio.snapshot.transition_board_rules.push_back(rule);

    ResolvedTransitionCommand command;
    ASSERT_TRUE(Runtime::ResolveTransitionCommand(studio.snapshot, kFade, 1200, nullptr, command).Succeeded());
    ASSERT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, command).Succeeded());
    EXPECT_EQ(command.kind, kStinger);
    EXPECT_EQ(command.transitionId, L"sting");
    EXPECT_EQ(command.durationMilliseconds, 2000u);
    EXPECT_EQ(command.scope, L"board:rule1");
    EXPECT_EQ(command.stingerPath, L"/media/sting.mov");

    ResolvedTransitionCommand triggered;
    // The caller's scope stays instead of becoming board:rule1, but the rule still decides the
    // kind.
    triggered.scope = L"trigger:act9";
    ASSERT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, triggered).Succeeded());
    EXPECT_EQ(triggered.scope, L"trigger:act9");
    EXPECT_EQ(triggered.kind, kStinger);
}

// A preview id that is set but cannot be used is an error, while an empty one leaves the command
// alone. The first id does not exist, and x exists but belongs to the other collection.
TEST(ApplyTargetSceneTransition, APreviewSceneThatIsMissingOrForeignIsRefused)
{
    for (const wchar_t* preview : {L"missing", L"x"})
    {
        Studio studio;
        studio.Collection().preview_scene_id = preview;
        ResolvedTransitionCommand command;
        const Runtime::RuntimeResult result = Runtime::ApplyTargetSceneTransition(studio.snapshot, command);
        EXPECT_EQ(result.code, RuntimeCode::NotFound) << preview;
        EXPECT_EQ(result.message, L"Target scene transition is unavailable.") << preview;
    }
    // Without a default the scene-pair resolver's own failure comes back converted.
    Studio studio;
    studio.snapshot.saved_scene_transitions.clear();
    ResolvedTransitionCommand command;
    EXPECT_TRUE(Runtime::ApplyTargetSceneTransition(studio.snapshot, command).Failed());
}

// Returns the scene ids of the active collection. Both outputs start with old text, so the checks
// show that success overwrites them and failure clears them.
TEST(ResolveStudioTransitionEndpoints, WritesProgramFirstAndRefusesAnIncompleteStudio)
{
    Studio studio;
    std::wstring program = L"stale";
    std::wstring preview = L"stale";
    ASSERT_TRUE(Runtime::ResolveStudioTransitionEndpoints(studio.snapshot, program, preview).Succeeded());
    EXPECT_EQ(program, L"a");
    EXPECT_EQ(preview, L"b");

    struct Case
    {
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*change)(Studio&);
        const wchar_t* message;
    };
    // The cases cover three refusals: no active collection, a scene id left empty, and an id that
    // is not a scene of this collection. The last two give the same message whichever side is
    // affected.
    const Case cases[] = {
        {[](Studio& s) { s.Collection().is_active = false; }, L"Studio Mode requires an active collection."},
        {[](Studio& s) { s.Collection().program_scene_id.clear(); },
         L"Studio Mode requires Preview and Program scenes."},
        {[](Studio& s) { s.Collection().preview_scene_id.clear(); },
         L"Studio Mode requires Preview and Program scenes."},
        {[](Studio& s) { s.Collection().program_scene_id = L"x"; }, L"Studio Mode scene state is unavailable."},
        {[](Studio& s) { s.Collection().preview_scene_id = L"nope"; }, L"Studio Mode scene state is unavailable."},
    };
    for (const Case& c : cases)
    {
        // A new Studio for each case, so that one case's change does not affect the next.
        Studio broken;
        c.change(broken);
        std::wstring p = L"stale";
        std::wstring v = L"stale";
        const Runtime::RuntimeResult result = Runtime::ResolveStudioTransitionEndpoints(broken.snapshot, p, v);
        EXPECT_EQ(result.code, RuntimeCode::NotFound) << c.message;
        EXPECT_EQ(result.message, c.message);
        // Both outputs are emptied even if just one side is at fault, so a caller never ends up
        // with half a pair.
        EXPECT_TRUE(p.empty());
        EXPECT_TRUE(v.empty());
    }
}

} // namespace
