/*
 * Checks how the playback snapshot of a provider session becomes extra settings on a render
 * source. A fake provider hands out a fixed snapshot; BuildPlayed registers it in a catalog, opens
 * a session for one of two sources, runs the build and returns that render source. The tests then
 * compare the number, order, kind and value of its settings. The snapshot is copied from test to
 * factory to instance, so it has to be complete before BuildPlayed is called.
 */
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "tests/session/support/described_provider_instance.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime::Providers;
using namespace RenderStateBuildFixtures;

// A provider whose sessions report a fixed playback snapshot.
class PlaybackInstance final : public ProviderTestDoubles::DescribedInstance
{
public:
    PlaybackInstance(const Core::SourceDefinitionRecord& source, SourceProviderPlaybackSnapshot playback)
        : DescribedInstance(source), playback_(std::move(playback))
    {
    }
    // The instance holds no resources, so the lifecycle calls have nothing to do and return a
    // default result.
    SourceProviderResult Activate() override { return {}; }
    SourceProviderResult Deactivate() override { return {}; }
    SourceProviderResult Destroy() override { return {}; }
    // Returns true even when the snapshot's available flag is off, so the unavailable case tests
    // that flag and not a failed call.
    bool TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& out) const override
    {
        out = playback_;
        return true;
    }

private:
    SourceProviderPlaybackSnapshot playback_;
};

class PlaybackFactory final : public ISourceProviderFactory
{
public:
    explicit PlaybackFactory(SourceProviderPlaybackSnapshot playback) : playback_(std::move(playback)) {}
    SourceProviderCatalogEntry DescribeProvider() const override
    {
        SourceProviderCatalogEntry entry;
        // Key and type agree with the provider_key and the source type 2 that BuildPlayed gives
        // the played source; change them together.
        entry.providerKey = L"Playback";
        entry.sourceTypeValue = 2;
        entry.capabilities = 1;
        return entry;
    }
    std::unique_ptr<ISourceProviderInstance> CreateProvider(const SourceProviderCreateContext& context) override
    {
        // Passes a copy of the snapshot, so the factory keeps its own for further sessions.
        return std::make_unique<PlaybackInstance>(context.source, playback_);
    }

private:
    SourceProviderPlaybackSnapshot playback_;
};

// The render source of "played" with a provider session reporting `playback`.
Graphics::SceneRenderSource BuildPlayed(const SourceProviderPlaybackSnapshot& playback)
{
    SourceProviderCatalog catalog(false);
    // The ASSERT macros need a function returning void, so this helper uses EXPECT and runs on
    // after a failure.
    EXPECT_TRUE(catalog.RegisterProvider(std::make_shared<PlaybackFactory>(playback)).Succeeded());
    Core::DomainSnapshot copy;
    // played has one setting of its own, which shows that playback settings are added behind it
    // and do not replace it.
    copy.source_definitions = {Source(L"played", 2, {Setting(L"own", Core::SettingValue::Int64(1))}),
                               Source(L"idle", 2)};
    copy.source_definitions[0].provider_key = L"Playback";
    SourceProviderSessionSnapshot snapshot;
    EXPECT_TRUE(catalog.CreateSession(copy.source_definitions[0], {}, nullptr, nullptr, snapshot).Succeeded());

    Build build;
    build.inputs.sourceProviders = &catalog;
    EXPECT_TRUE(build.Run(copy).Succeeded());
    // A source without a session carries no playback facts.
    EXPECT_TRUE(build.state.sources[1].settings.empty());
    // Copied out, because the state is destroyed with build when the function returns.
    Graphics::SceneRenderSource played = build.state.sources[0];
    catalog.ShutdownAll(std::chrono::milliseconds(2000));
    return played;
}

TEST(RenderStateBuildPlaybackTest, AnAvailableSnapshotAppendsTheTenPlaybackSettings)
{
    SourceProviderPlaybackSnapshot playback;
    playback.available = true;
    playback.state = kPlaybackPaused;
    // A negative index has to come through with its sign.
    playback.itemIndex = -1;
    playback.itemCount = 3;
    playback.positionNanoseconds = 1500;
    playback.durationNanoseconds = 9000;
    playback.loop = true;
    // Four billion fits an unsigned 32-bit value but not a signed one. It must be widened to 64
    // bits directly, as a detour through a signed 32-bit value would give -294967296.
    playback.naturalWidth = 4000000000u;
    playback.naturalHeight = 720;
    playback.visualLevelPercent = 42.5;
    const Graphics::SceneRenderSource source = BuildPlayed(playback);

    // One own setting plus ten playback settings make 11. The assertion also guards the indexed
    // reads below.
    ASSERT_EQ(source.settings.size(), 11u);
    EXPECT_EQ(source.settings[0].key, L"own");
    // Skips the source's own setting, so at(0) is settings[1].
    const auto at = [&](std::size_t index) -> const Graphics::SceneRenderSourceSetting&
    { return source.settings.at(index + 1); };
    // The number is the kind of value stored: 1 boolean, 2 integer, 3 double, 4 text, matching the
    // members read below.
    const std::vector<std::pair<std::wstring, std::int32_t>> expected = {
        {L"__orvexRuntimePlaybackAvailable", 1},
        {L"__orvexRuntimePlaybackState", 4},
        {L"__orvexRuntimePlaybackItemIndex", 2},
        {L"__orvexRuntimePlaybackItemCount", 2},
        {L"__orvexRuntimePlaybackPositionNanoseconds", 2},
        {L"__orvexRuntimePlaybackDurationNanoseconds", 2},
        {L"__orvexRuntimePlaybackLoop", 1},
        {L"__orvexRuntimeNaturalWidth", 2},
        {L"__orvexRuntimeNaturalHeight", 2},
        {L"__orvexRuntimeVisualLevelPercent", 3}};
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        EXPECT_EQ(at(index).key, expected[index].first) << index;
        EXPECT_EQ(at(index).kind, expected[index].second) << index;
    }
    EXPECT_TRUE(at(0).boolValue);
    EXPECT_EQ(at(1).textValue, L"Paused");
    EXPECT_EQ(at(2).int64Value, -1);
    EXPECT_EQ(at(3).int64Value, 3);
    EXPECT_EQ(at(4).int64Value, 1500);
    EXPECT_EQ(at(5).int64Value, 9000);
    EXPECT_TRUE(at(6).boolValue);
    EXPECT_EQ(at(7).int64Value, 4000000000);
    EXPECT_EQ(at(8).int64Value, 720);
    EXPECT_EQ(at(9).doubleValue, 42.5);
}

TEST(RenderStateBuildPlaybackTest, PlaybackStatesAsWords)
{
    // 7 and 9 lie beyond the last state that has a word of its own and fall back to the same word
    // as 0.
    const std::pair<SourceProviderPlaybackState, const wchar_t*> cases[] = {
        {0, L"Unavailable"}, {1, L"Ready"},  {2, L"Playing"},     {3, L"Paused"},     {4, L"Stopped"},
        {5, L"Ended"},       {6, L"Failed"}, {7, L"Unavailable"}, {9, L"Unavailable"}};
    for (const auto& [state, word] : cases)
    {
        SourceProviderPlaybackSnapshot playback;
        playback.available = true;
        playback.state = state;
        const Graphics::SceneRenderSource source = BuildPlayed(playback);
        ASSERT_EQ(source.settings.size(), 11u) << state;
        // Index 0 is the source's own setting and 1 the available flag, which puts the state at 2.
        EXPECT_EQ(source.settings[2].textValue, word) << state;
    }
}

TEST(RenderStateBuildPlaybackTest, AnUnavailableSnapshotAppendsNothing)
{
    SourceProviderPlaybackSnapshot playback;
    // The state says playing while available keeps its default, so the flag alone holds the
    // settings back and just the source's own one remains.
    playback.state = kPlaybackPlaying;
    EXPECT_EQ(BuildPlayed(playback).settings.size(), 1u);
}

} // namespace
