// Stinger clips of shown and hidden items and channel layers: the session's cache of
// the last 16 clips, and a refresh that draws a channel layer with a stinger, on
// clips made with ffmpeg and the CPU Vulkan driver.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/transitions/TransitionRecordHelpers.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native;
using Runtime::RuntimeCode;
namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

// Makes a real clip of half a second, which at 10 frames a second is five frames, and waits for
// ffmpeg to finish. It throws on failure, because it has to return a path and so cannot use
// ASSERT; the test framework reports the exception as a failed test.
fs::path MakeStinger(const fs::path& folder, const std::wstring& name)
{
    const fs::path target = folder / name;
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    // With -y an existing file is overwritten, and with -nostdin ffmpeg does not read from the
    // console, so the run cannot stop at a question.
    request.arguments = {L"-y",
                         L"-nostdin",
                         L"-loglevel",
                         L"error",
                         L"-f",
                         L"lavfi",
                         L"-i",
                         L"testsrc=size=64x36:rate=10:duration=0.5",
                         L"-c:v",
                         L"libx264",
                         L"-preset",
                         L"ultrafast",
                         L"-pix_fmt",
                         L"yuv420p",
                         L"-f",
                         L"mp4",
                         Core::Paths::ToWideText(target)};
    const Process::ProcessRunResult run = Process::Run(request);
    // Both checks are needed: a process can run to its end and still report with its exit code
    // that it made no file.
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg could not make the stinger");
    }
    return target;
}

// Builds a record in memory only. Tests that store it pass an empty id and use the one in the
// record the core returns. A duration of 0 means that the record has none of its own, and the
// point of 375 ms is half of the 750 ms worked out in the first test.
Core::SavedSceneTransitionRecord Stinger(std::wstring id, const fs::path& media)
{
    Core::SavedSceneTransitionRecord record;
    record.id = std::move(id);
    record.transition_kind = 6;
    record.duration_ms = 0;
    record.stinger_path = Core::Paths::ToWideText(media);
    record.stinger_point_ms = 375;
    return record;
}

// The cache is tested without a session, on a real device and a real media file. Resolve fills in
// what stays the same between calls, so a test varies only the record, the duration and the
// fixture's frame rate.
class VisibilityStingerClipCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device_ = Graphics::GraphicsDevice::CreateHardware(0);
        ASSERT_TRUE(device_ && device_->Device());
        // Resolve needs this lease to make clips, so SetUp ends here if there is none.
        lease_ = device_->AcquireNativeGpuContext(1);
        ASSERT_TRUE(lease_.Available());
        media_ = MakeStinger(folder_.Path(), L"sting.mp4");
        // The rate is a fraction, here 30/1. It is part of the cache key, and a test may change it
        // between two calls.
        rate_.frameRateNumerator = 30;
        rate_.frameRateDenominator = 1;
    }

    // The clip and the point are results and are written on failure as well. The current rate_ is
    // read at each call, so a change to it takes effect on the next one.
    Runtime::RuntimeResult Resolve(const Core::SavedSceneTransitionRecord& record, std::uint32_t duration,
                                   std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& point)
    {
        return cache_.Resolve(record, duration, rate_, lease_, Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(),
                              clip, point);
    }

    // Members are destroyed from last to first, so the cached clips go before the lease, and the
    // lease before the device it came from.
    Orvex::Tests::TemporaryFolder folder_;
    std::unique_ptr<Graphics::GraphicsDevice> device_;
    Core::GpuContextLease lease_;
    fs::path media_;
    Graphics::GraphicsSessionSnapshot rate_;
    Runtime::VisibilityStingerClipCache cache_;
};

TEST_F(VisibilityStingerClipCache, AResolvedClipIsReusedUntilAnythingItDependsOnChanges)
{
    const Core::SavedSceneTransitionRecord record = Stinger(L"trn_a", media_);
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> first;
    double point = 0;
    ASSERT_TRUE(Resolve(record, 0, first, point).Succeeded());
    // A clip without frames would be a success in name only, so both the pointer and its content
    // are checked.
    ASSERT_TRUE(first && first->HasFrames());
    // The fixed duration is the media (0.5 s) and a quarter second: 375 of 750 ms.
    EXPECT_DOUBLE_EQ(point, 0.5);
    // Without a duration of its own the key names 300 ms.
    EXPECT_TRUE(cache_.Contains(Runtime::VisibilityStingerClipCacheKey(record, 300, rate_)));

    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> again;
    ASSERT_TRUE(Resolve(record, 0, again, point).Succeeded());
    // The same pointer, not merely an equal clip, shows that the second call was answered from the
    // cache.
    EXPECT_EQ(again, first);

    // Another frame rate or duration makes another clip.
    rate_.frameRateNumerator = 60;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> faster;
    ASSERT_TRUE(Resolve(record, 0, faster, point).Succeeded());
    // Only the rate differs between these two calls, so it must be part of what the cache
    // compares.
    EXPECT_NE(faster, first);
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> longer;
    ASSERT_TRUE(Resolve(record, 900, longer, point).Succeeded());
    // This is compared with the clip made at the same 60 frames a second, so the 900 ms are the
    // one difference.
    EXPECT_NE(longer, faster);
    // Four calls leave three entries: 30 frames a second without a duration, 60 without one and 60
    // with 900 ms. The repeated call added nothing.
    EXPECT_EQ(cache_.Size(), 3u);
}

// The entry to drop is chosen by the order of the keys, not by age or use. The ids have two digits
// at first so that their order as text is also their order as numbers.
TEST_F(VisibilityStingerClipCache, SeventeenStingersLeaveSixteenWithoutTheSmallestKey)
{
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    double point = 0;
    // "trn_10" sorts first; the newest entry is never the one that goes.
    for (int i = 10; i <= 26; ++i)
    {
        // The media file is the same for all of them; the differing ids alone make 17 separate
        // entries.
        ASSERT_TRUE(Resolve(Stinger(L"trn_" + std::to_wstring(i), media_), 0, clip, point).Succeeded()) << i;
    }
    // The seventeenth clip pushes the count over 16 and one entry is dropped.
    EXPECT_EQ(cache_.Size(), 16u);
    // The keys are built with 300 because the clips were resolved with a duration of 0, for which
    // the key holds that default.
    EXPECT_FALSE(cache_.Contains(Runtime::VisibilityStingerClipCacheKey(Stinger(L"trn_10", media_), 300, rate_)));
    EXPECT_TRUE(cache_.Contains(Runtime::VisibilityStingerClipCacheKey(Stinger(L"trn_11", media_), 300, rate_)));

    // A new smallest key stays; the next smallest goes in its place.
    ASSERT_TRUE(Resolve(Stinger(L"trn_0", media_), 0, clip, point).Succeeded());
    EXPECT_EQ(cache_.Size(), 16u);
    // As text "trn_0" sorts before "trn_11", so it is now the smallest key. It is spared as the
    // newest entry, and the cache is left with it and "trn_12" to "trn_26", again 16.
    EXPECT_TRUE(cache_.Contains(Runtime::VisibilityStingerClipCacheKey(Stinger(L"trn_0", media_), 300, rate_)));
    EXPECT_FALSE(cache_.Contains(Runtime::VisibilityStingerClipCacheKey(Stinger(L"trn_11", media_), 300, rate_)));
}

// A failed call must clear its results and add no entry, since a cached failure would also hide a
// media file that turns up later.
TEST_F(VisibilityStingerClipCache, AFailingStingerLeavesTheCacheAlone)
{
    struct Case
    {
        Core::SavedSceneTransitionRecord record;
        RuntimeCode code;
        const wchar_t* message;
    };
    Core::SavedSceneTransitionRecord silent = Stinger(L"trn_silent", media_);
    silent.stinger_path.clear();
    // The two cases fail for different reasons and are told apart by code and message: a record
    // without a path is refused as an argument, while a path to a file that is not there counts as
    // not found.
    const Case cases[] = {
        {silent, RuntimeCode::InvalidArgument, L"Stinger transitions require a media file."},
        {Stinger(L"trn_gone", folder_.Path() / "gone.mp4"), RuntimeCode::NotFound,
         L"Stinger transition media could not be processed."},
    };
    for (const Case& c : cases)
    {
        // The clip starts out set and the point at 0.9, so the checks below can see that the
        // failing call overwrote both and did not just leave them alone.
        std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip =
            std::make_shared<Graphics::GraphicsStingerVideoClip>();
        double point = 0.9;
        const Runtime::RuntimeResult result = Resolve(c.record, 0, clip, point);
        EXPECT_EQ(result.code, c.code) << c.record.id;
        EXPECT_EQ(result.message, c.message) << c.record.id;
        EXPECT_EQ(clip, nullptr);
        // On failure the point falls back to the middle of the transition.
        EXPECT_EQ(point, 0.5);
    }
    // Both cases used the same cache, so this covers them together.
    EXPECT_EQ(cache_.Size(), 0u);
}

// The count is milliseconds times the numerator, divided by 1000 times the denominator, and a
// started frame counts as a whole one.
TEST(StingerRenderFrameCount, RoundsUpAndIsZeroWithoutARate)
{
    // 750 ms at 30 frames a second are 22.5 frames, so 23.
    EXPECT_EQ(Runtime::StingerRenderFrameCount(750, 30, 1), 23u);
    // One second at 30000/1001 is about 29.97 frames, so 30.
    EXPECT_EQ(Runtime::StingerRenderFrameCount(1000, 30000, 1001), 30u);
    // Even a tiny fraction of a frame gives 1, so a transition with a duration and a rate is never
    // left without frames.
    EXPECT_EQ(Runtime::StingerRenderFrameCount(1, 1, 1000), 1u);
    EXPECT_EQ(Runtime::StingerRenderFrameCount(0, 30, 1), 0u);
    EXPECT_EQ(Runtime::StingerRenderFrameCount(750, 0, 1), 0u);
    // A denominator of zero is answered with zero instead of being divided by.
    EXPECT_EQ(Runtime::StingerRenderFrameCount(750, 30, 0), 0u);
}

// Follows a stinger from the database to the screen: the transition is stored, attached to the
// layer of a new channel and picked up by a refresh, and its clip must then be in the state the
// graphics side has taken over.
TEST(VisibilityStingerRefresh, AChannelLayerWithAStingerRefreshesAndPublishesItsClip)
{
    using namespace OrvexSessionTest;
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    auto session = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                                 CoreAndGraphicsRows());
    ASSERT_NE(session->CoreSession(), nullptr);
    ASSERT_NE(session->GraphicsSession(), nullptr);
    Core::CoreSession& core = *session->CoreSession();
    Core::CollectionRecord collection;
    collection.name = L"Show";
    Core::LayoutRecord layout;
    layout.name = L"Main";
    ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    // Setup has just created the only collection, so the first one is the right one.
    const std::wstring collectionId = core.AcquireDomainState()->collections.front().id;

    Core::SavedSceneTransitionRecord record = Stinger(L"", MakeStinger(folder.Path(), L"layer.mp4"));
    record.collection_id = collectionId;
    record.name = L"Sting";
    // The stored record gets a duration of its own here, in place of the 0 that the helper leaves.
    record.duration_ms = 750;
    Core::SavedSceneTransitionRecord stinger;
    ASSERT_TRUE(core.CreateSavedSceneTransition(record, stinger, false).Succeeded());
    Core::OverlayChannelRecord channel;
    ASSERT_TRUE(
        core.CreateOverlayChannel(collectionId, L"Lower third", L"Q", Core::kOverlayChannelTypeFullScreen, channel)
            .Succeeded());
    // Creating the channel also creates its layer, so the layer's id is looked up in a snapshot
    // taken afterwards.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const auto layer =
        std::find_if(domain->overlay_channel_layers.begin(), domain->overlay_channel_layers.end(),
                     [&](const Core::OverlayChannelLayerRecord& l) { return l.channel_entity_id == channel.id; });
    ASSERT_NE(layer, domain->overlay_channel_layers.end());
    // The stored record's id is used, as the one built above has none.
    ASSERT_TRUE(core.SetChannelLayerTransition(collectionId, layer->id, stinger.id, false, 750u).Succeeded());

    const Runtime::RuntimeResult refreshed = session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    ASSERT_TRUE(refreshed.Succeeded()) << std::string(refreshed.message.begin(), refreshed.message.end());
    Graphics::GraphicsSession& graphics = *session->GraphicsSession();
    // Waiting for two more frames gives the render thread time to take over the refreshed state
    // before it is read.
    ASSERT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    const Graphics::SceneRenderState state = Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
    // Without this flag the loop would also pass when no layer has a clip at all.
    bool found = false;
    for (const Graphics::ChannelLayerRenderDefinition& published : state.channelLayers)
    {
        if (published.stingerClip)
        {
            found = true;
            EXPECT_TRUE(published.stingerClip->HasFrames());
        }
    }
    EXPECT_TRUE(found);
    session->BeginDestroy();
}


// The two directions get different stingers: hiding uses one that can be decoded, showing one that
// cannot. The same item can then show both outcomes, a change that goes through and one that is
// refused.
TEST(VisibilityStingerEyeChange, AnItemShownOrHiddenWithAStingerNeedsAClipItCanDecode)
{
    using namespace OrvexSessionTest;
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    auto session = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                                 CoreAndGraphicsRows());
    ASSERT_NE(session->GraphicsSession(), nullptr);
    Core::CoreSession& core = *session->CoreSession();
    Core::CollectionRecord collection;
    collection.name = L"Show";
    Core::LayoutRecord layout;
    layout.name = L"Main";
    ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const std::wstring collectionId = domain->collections.front().id;
    const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
    ASSERT_NE(active, domain->layouts.end());
    Core::SceneRecord scene;
    ASSERT_TRUE(core.CreateScene(collectionId, L"Interview", scene).Succeeded());
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Backdrop", source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(scene.id, active->id, source.id, item).Succeeded());

    // A file that is no video: its clip cannot be decoded.
    const fs::path broken = folder.Path() / "broken.mp4";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anything opens it.
    std::ofstream(broken) << "not a video";
    // Stores a stinger and returns the id it was given. EXPECT is used because the lambda returns
    // a value. Saving succeeds for the broken file too, as the media is not what is tested until
    // the item is switched.
    const auto saved = [&](const std::wstring& name, const fs::path& media)
    {
        Core::SavedSceneTransitionRecord record = Stinger(L"", media);
        record.collection_id = collectionId;
        record.name = name;
        record.duration_ms = 750;
        Core::SavedSceneTransitionRecord stored;
        EXPECT_TRUE(core.CreateSavedSceneTransition(record, stored, false).Succeeded());
        return stored.id;
    };
    const std::wstring good = saved(L"Sting", MakeStinger(folder.Path(), L"eye.mp4"));
    const std::wstring bad = saved(L"Broken", broken);
    const auto transition = [](const std::wstring& id)
    {
        Core::SceneItemTransitionRecord record;
        record.enabled = true;
        record.transition_id = id;
        record.duration_ms = 750;
        return record;
    };
    // The third argument picks the direction: false is the transition for hiding, true the one for
    // showing.
    ASSERT_TRUE(core.SetSceneItemTransition(scene.id, item.id, false, transition(good), false).Succeeded());
    ASSERT_TRUE(core.SetSceneItemTransition(scene.id, item.id, true, transition(bad), false).Succeeded());
    // A new snapshot is taken at each call, since one held from before a switch would still show
    // the old value. It lives until the end of the expression that reads the item from it.
    const auto enabled = [&] { return Core::FindSceneItemById(*core.AcquireDomainState(), item.id)->is_enabled; };

    // Hiding must work first: it proves that stingers can be played here at all, and it leaves the
    // item hidden for the refused attempt to show it.
    const Runtime::RuntimeResult hidden = session->SetCoreSceneItemEnabled(scene.id, active->id, item.id, false, false);
    ASSERT_TRUE(hidden.Succeeded()) << std::string(hidden.message.begin(), hidden.message.end());
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(session->SetCoreSceneItemEnabled(scene.id, active->id, item.id, true, false).Succeeded());
    EXPECT_FALSE(enabled()) << "a stinger whose clip cannot be made leaves the item as it was";
    session->BeginDestroy();
}

} // namespace
