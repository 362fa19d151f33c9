// The audio graph's transition input roles across a fade and the cut that follows it,
// and the time-out a T-bar release gives the completion worker.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/transitions/TransitionReleaseTimeout.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Audio = Orvex::Native::Audio;
using Role = Audio::AudioTransitionInputRole;

// Passed as the first argument of SetTransitionTBarPosition and StartTransition below.
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kFade = 2;

// Casts each wide character straight to char, so text outside ASCII comes out garbled. That is
// acceptable here because the result goes into assertion messages and is never compared.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Scans the definitions in order and returns the id of the first one with this exact name. No
// match gives an empty string, which is why the caller asserts that the ids are not empty before
// asking for their roles.
std::wstring SourceNamed(const Core::DomainSnapshot& domain, const std::wstring& name)
{
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.name == name)
        {
            return source.id;
        }
    }
    return {};
}

// Holds a fade open with the T-bar so that both sides have a role, then starts a cut while the
// fade is still active. The cut has to end the fade and leave both inputs at None, although the
// sources carry fade settings of their own.
TEST(TransitionCutRoles, AFadeSetsTheRolesAndTheCutThatFollowsClearsThem)
{
    ScopedCapture capture;
    Orvex::Tests::TemporaryFolder folder;
    // The tables are moved into the session, so all the row groups have to be appended before it
    // is constructed.
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendMotionSessionRows(tables);
    AppendSourceProviderSessionRows(tables);
    AppendAudioSessionRows(tables);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    ASSERT_NE(session.CoreSession(), nullptr);
    ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
    Audio::AudioGraphSession* audio = session.AudioGraph();
    ASSERT_NE(audio, nullptr);

    std::wstring collection;
    std::wstring layout;
    session.ReadActiveWorkspaceIds(collection, &layout);
    ASSERT_TRUE(session.CreateCoreScene(collection, L"Two").Succeeded());
    // This is a local copy of the state. It holds scene Two, but not the sources created further
    // down, so it has to be read again after them.
    Core::DomainSnapshot domain = session.CoreSession()->DomainState();
    std::wstring program;
    std::wstring two;
    for (const Core::CollectionRecord& record : domain.collections)
    {
        if (record.is_active)
        {
            program = record.program_scene_id;
        }
    }
    // The scene was created by name, so its id has to be looked up in the snapshot.
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        if (scene.name == L"Two")
        {
            two = scene.id;
        }
    }
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(two.empty());
    // One source on each side, each fading both ways by its own settings: the cut back
    // gives them roles too, which it must not leave behind.
    for (const auto& [scene, name] : {std::pair{program, L"Leaving"}, std::pair{two, L"Arriving"}})
    {
        const RuntimeResult created = session.CreateCoreSourceInSceneWithSettings(
            scene, layout, L"Solid", name, true,
            {{L"audio.fade.useIn", Core::SettingValue::Boolean(true)},
             {L"audio.fade.useOut", Core::SettingValue::Boolean(true)}});
        ASSERT_TRUE(created.Succeeded()) << Narrow(created.message);
    }
    // Replaces the earlier copy, in which neither Leaving nor Arriving exists yet.
    domain = session.CoreSession()->DomainState();
    const std::wstring leaving = SourceNamed(domain, L"Leaving");
    const std::wstring arriving = SourceNamed(domain, L"Arriving");
    ASSERT_FALSE(leaving.empty());
    ASSERT_FALSE(arriving.empty());
    EXPECT_EQ(audio->InputTransitionRole(leaving), Role::None);

    ASSERT_TRUE(session.EnableStudioMode().Succeeded());
    // With Two in preview, the fade runs from the program scene to Two. Leaving is therefore on
    // the outgoing side and Arriving on the incoming side.
    ASSERT_TRUE(session.SetCorePreviewScene(two).Succeeded());
    // A fade held at its end by the T-bar: it runs until the next request completes it.
    for (const double position : {0.5, 1.0})
    {
        const RuntimeResult fade = session.SetTransitionTBarPosition(kFade, 1000, position, {});
        ASSERT_TRUE(fade.Succeeded()) << Narrow(fade.message);
    }
    // Guards the checks below: if the fade had already completed at position 1.0, the roles would
    // say nothing about what the cut does.
    ASSERT_TRUE(session.CoreSession()->StudioTransitionState().active);
    EXPECT_EQ(audio->InputTransitionRole(leaving), Role::Outgoing);
    EXPECT_EQ(audio->InputTransitionRole(arriving), Role::Incoming);
    // An id the graph does not know reads as None instead of failing.
    EXPECT_EQ(audio->InputTransitionRole(L"no-such-input"), Role::None);

    const RuntimeResult cut = session.StartTransition(kCut, 0, false, 1.0, {}, true, {});
    ASSERT_TRUE(cut.Succeeded()) << Narrow(cut.message);
    EXPECT_FALSE(session.CoreSession()->StudioTransitionState().active);
    EXPECT_EQ(audio->InputTransitionRole(leaving), Role::None);
    EXPECT_EQ(audio->InputTransitionRole(arriving), Role::None);
    session.BeginDestroy();
}

// The expected values follow one formula: clamp the progress to 0..1, multiply the rest by the
// duration (at least 1 ms), round up and add 1000. For 0.25 of 1000 ms, 750 ms remain and the
// result is 1750. For a third of 1000 ms, 666.67 rounds up to 667 and gives 1667.
TEST(ReleasedTransitionTimeout, FollowsTheRemainingProgressPlusASecond)
{
    struct Case
    {
        double progress;
        std::uint32_t durationMilliseconds;
        std::uint32_t expected;
    };
    for (const Case& row : {Case{0.0, 600, 1600}, Case{0.5, 600, 1300}, Case{0.25, 1000, 1750},
                            // A fraction of a millisecond left rounds up.
                            Case{0.9999, 600, 1001}, Case{1.0 / 3.0, 1000, 1667},
                            // Out of range: clamped to the whole or to nothing.
                            Case{-0.5, 600, 1600}, Case{1.5, 600, 1000}, Case{1.0, 600, 1000},
                            // No duration counts as one millisecond.
                            Case{0.0, 0, 1001}, Case{0.5, 0, 1001},
                            Case{0.0, 60000, 61000}})
    {
        // Names the row in a failure message, since all rows share one expectation line.
        SCOPED_TRACE(testing::Message() << row.progress << " of " << row.durationMilliseconds << " ms");
        EXPECT_EQ(ReleasedTransitionTimeoutMilliseconds(row.progress, row.durationMilliseconds), row.expected);
    }
}

} // namespace
