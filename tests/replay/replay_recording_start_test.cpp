// What a replay recording start works out from the workspace and the settings: the
// layout it follows, the folder of an instant replay buffer, and the inputs it records.

#include "runtime/session/ApplicationSessionReplayStart.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// The text is taken by value and moved into the record. Fields that are not set here keep their
// defaults, so a test depends on nothing but what it passes in.
Core::LayoutRecord Layout(std::wstring id, std::wstring collection, std::wstring name, bool active)
{
    Core::LayoutRecord layout;
    layout.id = std::move(id);
    layout.collection_id = std::move(collection);
    layout.name = std::move(name);
    layout.is_active = active;
    return layout;
}

Core::SceneRecord Scene(std::wstring id, std::wstring collection)
{
    Core::SceneRecord scene;
    scene.id = std::move(id);
    scene.collection_id = std::move(collection);
    return scene;
}

Graphics::DisplayFeedDescriptor FeedOf(std::wstring layoutId)
{
    Graphics::DisplayFeedDescriptor feed;
    feed.kind = 2;
    feed.layoutId = std::move(layoutId);
    return feed;
}

// The id in the feed is tried first and wins even for a layout that is not active. An id that
// matches nothing is treated like an empty one and leads to the active layout.
TEST(ReplayRecordingStart, TheRecordingFollowsTheNamedLayoutElseTheActiveOne)
{
    Core::DomainSnapshot domain;
    domain.layouts = {Layout(L"lay-1", L"col-1", L"Wide", false), Layout(L"lay-2", L"col-1", L"Close", true)};
    EXPECT_EQ(ResolveReplayRenderLayout(domain, FeedOf(L"lay-1"))->id, L"lay-1");
    EXPECT_EQ(ResolveReplayRenderLayout(domain, FeedOf(L"gone"))->id, L"lay-2");
    EXPECT_EQ(ResolveReplayRenderLayout(domain, FeedOf(L""))->id, L"lay-2");
    // Without an active layout there is nothing to fall back on, and the first layout in the list
    // is not taken. Callers have to expect null.
    domain.layouts[1].is_active = false;
    EXPECT_EQ(ResolveReplayRenderLayout(domain, FeedOf(L"")), nullptr);
}

TEST(ReplayRecordingStart, AnInstantReplayBufferLivesUnderItsLayoutsFolderName)
{
    ReplaySettingsState settings;
    settings.recording_folder = L"/rec";
    struct Case
    {
        std::wstring id;
        std::wstring name;
        std::filesystem::path expected;
    };
    // The name is used first, then the id, then "default". In "Main Stage #1" the space and the #
    // become one underscore each, which gives two in a row. The ü becomes a single underscore, so
    // replacement goes by wide character and not by UTF-8 byte.
    const Case cases[] = {
        {L"lay-1", L"Main Stage #1", "/rec/Instant Replay/Main_Stage__1"},
        {L"lay-1", L"", "/rec/Instant Replay/lay-1"},
        {L"", L"", "/rec/Instant Replay/default"},
        {L"lay-1", L"Bühne", "/rec/Instant Replay/B_hne"},
    };
    for (const Case& c : cases)
    {
        Core::DomainSnapshot domain;
        domain.layouts = {Layout(c.id, L"col-1", c.name, true)};
        std::filesystem::path root;
        ASSERT_EQ(ResolveInstantReplayBufferStorageRoot(settings, domain, FeedOf(c.id), root).code,
                  RuntimeCode::Success);
        EXPECT_EQ(root, c.expected);
    }

    Core::DomainSnapshot none;
    // The path is preset so that the check after both failures can show that neither of them wrote
    // to it.
    std::filesystem::path root = "/kept";
    const RuntimeResult noLayout = ResolveInstantReplayBufferStorageRoot(settings, none, FeedOf(L""), root);
    EXPECT_EQ(noLayout.code, RuntimeCode::NotFound);
    EXPECT_EQ(noLayout.message, L"Replay requires an active layout.");
    // Now the folder and the layout are both missing, and the storage message comes back. The
    // folder is therefore checked before the layout.
    settings.recording_folder.clear();
    const RuntimeResult noFolder = ResolveInstantReplayBufferStorageRoot(settings, none, FeedOf(L""), root);
    EXPECT_EQ(noFolder.code, RuntimeCode::Failed);
    EXPECT_EQ(noFolder.message, L"Replay storage is unavailable.");
    EXPECT_EQ(root, "/kept");

    std::filesystem::path folder;
    // A null first argument is answered with a failed result and is not dereferenced.
    EXPECT_EQ(ResolveDefaultReplaySessionFolder(nullptr, folder).message, L"Replay storage is unavailable.");
}

TEST(ReplayRecordingStart, InputsWithAnExistingSceneRecordItUnderItsCollectionsLayoutWithTheirSound)
{
    Core::DomainSnapshot domain;
    domain.layouts = {Layout(L"lay-a", L"col-1", L"A", false), Layout(L"lay-b", L"col-1", L"B", true),
                      Layout(L"lay-c", L"col-2", L"C", false)};
    domain.scenes = {Scene(L"scene-1", L"col-1"), Scene(L"scene-2", L"col-2")};
    ReplaySettingsState settings;
    // Slot 2 names a scene that is not in the workspace and slot 5 names none, so both are left
    // out although they have a sound selection. The others keep their order and their own numbers,
    // which is why slots[1] below is slot 3.
    settings.inputs = {{1, L"scene-1", L"AudioBus:3", L"/fast"},
                       {2, L"deleted", L"AudioBus:1", L""},
                       {3, L"scene-2", L"AudioBus:9", L""},
                       {4, L"scene-1", L"", L""},
                       {5, L"", L"mic", L""},
                       {6, L"scene-2", L"mic", L""}};
    const std::vector<Replay::ReplayCaptureInputSlot> slots = ResolveReplayCaptureInputSlots(settings, domain, {});
    // A wrong count ends the test here, because the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].slot, 1u);
    EXPECT_EQ(slots[0].visualFeed.kind, 3u);
    // lay-a comes first in the collection, but lay-b is its active layout and is chosen.
    EXPECT_EQ(slots[0].visualFeed.layoutId, L"lay-b");
    EXPECT_EQ(slots[0].visualFeed.sceneId, L"scene-1");
    EXPECT_EQ(slots[0].audioRoute.routeKind, 2u);
    EXPECT_EQ(slots[0].audioRoute.busIndex, 3u);
    EXPECT_EQ(slots[0].storageFolder, "/fast");
    // A collection without an active layout records under its first.
    EXPECT_EQ(slots[1].slot, 3u);
    EXPECT_EQ(slots[1].visualFeed.layoutId, L"lay-c");
    // "AudioBus:9" names no bus: the whole text is one source.
    EXPECT_EQ(slots[1].audioRoute.routeKind, 1u);
    EXPECT_EQ(slots[1].audioRoute.audioSourceIds, (std::vector<std::wstring>{L"AudioBus:9"}));
    EXPECT_EQ(slots[2].slot, 4u);
    // An input without a sound selection is still recorded. It gets route kind 0 and an empty list
    // of sources.
    EXPECT_EQ(slots[2].audioRoute.routeKind, 0u);
    EXPECT_TRUE(slots[2].audioRoute.audioSourceIds.empty());
    EXPECT_EQ(slots[3].slot, 6u);
    EXPECT_EQ(slots[3].audioRoute.audioSourceIds, (std::vector<std::wstring>{L"mic"}));
}

TEST(ReplayRecordingStart, TheBudgetIsTheFreeSpaceLessTheReserveFrom64MiBUpToItsLimit)
{
    constexpr std::uint64_t MiB64 = 67'108'864;
    struct Case
    {
        std::uint64_t available;
        std::uint64_t reserve;
        std::uint64_t budget;
    };
    // The reserve is taken off first, and what is left decides: 67,108,864 is enough, while one
    // byte less gives 0. With 500 free and 1,000 reserved an unsigned subtraction would wrap to a
    // huge number and end up at the upper limit, so that case has to give 0 as well.
    const Case cases[] = {
        {MiB64, 0, MiB64},
        {MiB64 - 1, 0, 0},
        {MiB64 + 1000, 1000, MiB64},
        {MiB64 + 999, 1000, 0},
        {500, 1000, 0},
        {Replay::kReplayMaximumMaxBytes + 5, 0, Replay::kReplayMaximumMaxBytes},
        {~std::uint64_t{0}, 1, Replay::kReplayMaximumMaxBytes},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReplayRecordingBudget(c.available, c.reserve), c.budget) << c.available << " - " << c.reserve;
    }
}

TEST(ReplayRecordingStart, OnlyFeedKindsOneToFiveCanBeRecorded)
{
    const Core::DomainSnapshot domain;
    // These are the nearest values on either side of the range. The feed sets nothing else, and
    // the workspace is empty.
    for (const std::uint32_t kind : {0u, 6u})
    {
        Graphics::DisplayFeedDescriptor feed;
        feed.kind = kind;
        const RuntimeResult refused = ValidateReplayCaptureFeed(domain, feed);
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
        EXPECT_EQ(refused.message, L"Darara Didir recording surface is not available.");
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
