/*
 * Checks how a provider for a remote camera, audio or screen link describes itself, judges its
 * settings and keeps trying to connect. The fixture writes a services file, names it in the
 * environment and builds the engine configuration handed to the factories. The catalog and
 * validation tests only compare returned values. The two worker tests activate a provider and
 * follow it from outside by polling its health, because the attempts go on beside the test thread.
 * They run in real time, so a time limit serves either as an upper bound or as the span in which
 * nothing may happen.
 */
#include "runtime/guest/RemoteSourceProvider.h"
#include "tests/guest/support/StubCodecCallbacks.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;
namespace Providers = Orvex::Native::Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderSetting;
using Providers::SourceProviderSettingKind;
using Providers::SourceProviderSettings;
using Clock = std::chrono::steady_clock;

// Sets the kind and only the value field that goes with it, as do the two helpers below. The
// validation table pairs a key with the wrong helper, such as Text for fps, to get a setting of
// the wrong kind.
SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Text;
    s.textValue = std::move(value);
    return s;
}
SourceProviderSetting Boolean(std::wstring key, bool value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Boolean;
    s.boolValue = value;
    return s;
}
SourceProviderSetting Integer(std::wstring key, std::int64_t value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Int64;
    s.intValue = value;
    return s;
}

// Both links carry the same view value and differ only in the host, so swapping them tests that
// the host decides which kind a link belongs to.
const std::wstring kCameraLink = L"https://cam.example/?view=rabcdef0123";
const std::wstring kScreenLink = L"https://screen.example/?view=rabcdef0123";

// Link hosts for the three kinds and a signaling host that answers nothing: every
// attempt opens the engine's session and peer and then fails to connect, which is what
// the worker's back-off and texts are tested with.
class RemoteSourceProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from overwriting or
        // removing each other's file.
        file_ = std::filesystem::temp_directory_path() / ("orvex-remote-source-" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the environment names it.
        std::ofstream(file_) << R"({"signalingHost":"127.0.0.1:9",)"
                             << R"("remoteLinkHosts":{"camera":"cam.example","audio":"mic.example","screen":"screen.example"}})";
        environment_.Set("ORVEX_GUEST_SERVICES", file_.string());
        config_ = Orvex::Tests::Guest::EngineConnectionConfig();
    }
    void TearDown() override { std::filesystem::remove(file_); }

    std::unique_ptr<Providers::ISourceProviderInstance> Create(RemoteSourceKind kind, SourceProviderSettings settings)
    {
        Providers::SourceProviderCreateContext context;
        context.source.id = L"remote-1";
        context.settings = std::move(settings);
        // The factory is a temporary that ends with this statement, so the tests go on using the
        // provider after its factory is gone.
        return RemoteSourceProviderFactory(config_, kind).CreateProvider(context);
    }

    // Waits until the health is `state`, at most `limit`.
    static bool WaitFor(const Providers::ISourceProviderInstance& provider, SourceProviderHealthState state,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        // Looks about once a millisecond, so a state that comes and goes faster can be missed. A
        // caller that expects false pays the whole limit, and the result then means only that the
        // state was not seen in that time.
        const auto end = Clock::now() + limit;
        while (Clock::now() < end)
        {
            if (provider.Health().state == state)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::filesystem::path file_;
    Orvex::Tests::ScopedEnvironment environment_;
    RemoteStreamConnectionConfig config_;
};

TEST_F(RemoteSourceProviderTest, CatalogEntriesOfTheThreeKinds)
{
    // The audio kind differs from the other two in its capabilities and has no video delivery
    // flags; the audio delivery flags are the same for the three kinds and are therefore checked
    // outside the table.
    const struct
    {
        RemoteSourceKind kind;
        const wchar_t* key;
        const wchar_t* name;
        std::uint32_t capabilities;
        std::uint32_t videoFlags;
    } cases[] = {
        {RemoteSourceKind::RemoteCamera, L"RemoteCamera", L"Remote Camera", 19, 2},
        {RemoteSourceKind::RemoteAudio, L"RemoteAudio", L"Remote Audio", 2, 0},
        {RemoteSourceKind::RemoteScreen, L"RemoteScreen", L"Remote Screen", 19, 2},
    };
    for (const auto& c : cases)
    {
        const Providers::SourceProviderCatalogEntry entry = RemoteSourceProviderFactory(config_, c.kind).DescribeProvider();
        EXPECT_EQ(entry.providerKey, c.key);
        EXPECT_EQ(entry.displayName, c.name);
        EXPECT_EQ(entry.sourceTypeName, c.key);
        EXPECT_EQ(entry.sourceTypeValue, static_cast<std::uint32_t>(c.kind));
        EXPECT_EQ(entry.capabilities, c.capabilities);
        EXPECT_EQ(entry.videoDeliveryFlags, c.videoFlags);
        EXPECT_EQ(entry.audioDeliveryFlags, 4u);
        std::vector<std::wstring> keys;
        for (const SourceProviderSetting& setting : entry.defaultSettings)
        {
            keys.push_back(setting.key);
        }
        // The comparison includes the order, which the two indexed checks below depend on: index 4
        // is connectionEnabled and index 7 is fps.
        EXPECT_EQ(keys, (std::vector<std::wstring>{L"shareUrl", L"receiverUrl", L"streamKey", L"useFourK",
                                                    L"connectionEnabled", L"width", L"height", L"fps"}));
        EXPECT_TRUE(entry.defaultSettings[4].boolValue);
        EXPECT_EQ(entry.defaultSettings[7].intValue, 30);
    }
}

TEST_F(RemoteSourceProviderTest, SettingsValidation)
{
    const std::wstring link = L"Generate a new remote source link and try again.";
    const std::wstring size = L"Enter a valid source size and frame rate.";
    const std::wstring quality = L"Choose a supported capture quality.";
    const std::wstring enabled = L"Choose whether to connect this source.";
    // Most rows change one thing about a valid link. The plain camera link passes with no other
    // setting, so the rest may be left out. The limits are tested from both sides for the height,
    // where 8192 passes and 8193 does not. A true useFourK is accepted for the camera and refused
    // for the screen, while the number 1 is refused even for the camera because its kind is not
    // Boolean.
    const struct
    {
        const char* name;
        RemoteSourceKind kind;
        SourceProviderSettings settings;
        std::wstring message; // empty: valid
    } cases[] = {
        {"empty link", RemoteSourceKind::RemoteCamera, {}, link},
        {"link of another kind", RemoteSourceKind::RemoteCamera, {Text(L"receiverUrl", kScreenLink)}, link},
        {"camera link", RemoteSourceKind::RemoteCamera, {Text(L"receiverUrl", kCameraLink)}, L""},
        {"width 0", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Integer(L"width", 0)}, size},
        {"height 8193", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Integer(L"height", 8193)}, size},
        {"height 8192", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Integer(L"height", 8192)}, L""},
        {"fps 61", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Integer(L"fps", 61)}, size},
        {"fps as text", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Text(L"fps", L"30")}, size},
        {"4K screen", RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kScreenLink), Boolean(L"useFourK", true)}, quality},
        {"4K camera", RemoteSourceKind::RemoteCamera, {Text(L"receiverUrl", kCameraLink), Boolean(L"useFourK", true)}, L""},
        {"4K as number", RemoteSourceKind::RemoteCamera, {Text(L"receiverUrl", kCameraLink), Integer(L"useFourK", 1)}, quality},
        {"enabled as text", RemoteSourceKind::RemoteCamera,
         {Text(L"receiverUrl", kCameraLink), Text(L"connectionEnabled", L"yes")}, enabled},
    };
    for (const auto& c : cases)
    {
        // Calls the validation directly, without a provider or a worker, so a row's outcome
        // depends on its kind and settings alone.
        const Providers::SourceProviderResult result = ValidateRemoteSourceSettings(c.kind, c.settings);
        if (c.message.empty())
        {
            EXPECT_TRUE(result.Succeeded()) << c.name;
        }
        else
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            EXPECT_EQ(result.message, c.message) << c.name;
        }
    }
}

TEST_F(RemoteSourceProviderTest, FailedAttemptsBackOffAndAStopWaits)
{
    auto provider = Create(RemoteSourceKind::RemoteCamera, {Text(L"receiverUrl", kCameraLink)});
    EXPECT_EQ(provider->Health().statusText, L"Remote source ready.");
    Providers::SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(provider->TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Providers::kPlaybackStopped);

    // Record when each attempt starts (the health turns to connecting).
    ASSERT_TRUE(provider->Activate().Succeeded());
    std::vector<Clock::time_point> starts;
    // Starting from Ready makes the first change to Visible count as a start too, so the four
    // starts include the attempt made right after activation.
    SourceProviderHealthState last = SourceProviderHealthState::Ready;
    // The three gaps need at least 250 + 500 + 1000 = 1750 ms. Four seconds leave room for the
    // attempts themselves and still end the loop if the worker stalls.
    const auto end = Clock::now() + std::chrono::seconds(4);
    while (starts.size() < 4 && Clock::now() < end)
    {
        const SourceProviderHealthState now = provider->Health().state;
        // Only the change into Visible counts; without the comparison with the last state, one
        // attempt would be recorded again at each look while it is connecting.
        if (now == SourceProviderHealthState::Visible && last != now)
        {
            starts.push_back(Clock::now());
        }
        last = now;
        // Shorter than the pause in WaitFor, because an attempt against the unreachable host may
        // be connecting only briefly and a missed one would merge two gaps.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(starts.size(), 4u);
    const int expected[] = {250, 500, 1000};
    for (int i = 0; i < 3; ++i)
    {
        // A gap runs from start to start, so it holds the failed attempt as well as the wait after
        // it. The wait is the lower bound and 400 ms are left for the rest: the second gap may
        // measure 500 to 899 ms.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(starts[i + 1] - starts[i]).count();
        EXPECT_GE(gap, expected[i]) << i;
        EXPECT_LT(gap, expected[i] + 400) << i;
    }
    // The fourth attempt has to fail first. Otherwise its own connecting state could be taken for
    // a restart in the checks that follow.
    ASSERT_TRUE(WaitFor(*provider, SourceProviderHealthState::Warning));
    EXPECT_EQ(provider->Health().statusText, L"Remote connection was interrupted. Trying again.");

    // A share link change does not restart; a frame rate change does, at once.
    const auto settled = Clock::now();
    ASSERT_TRUE(provider->UpdateSettings({Text(L"receiverUrl", kCameraLink), Text(L"shareUrl", L"x")}, {}).Succeeded());
    // The quiet time is short against the last measured wait of 1000 ms, so a new attempt inside
    // it would point to the settings change and not to the timer.
    EXPECT_FALSE(WaitFor(*provider, SourceProviderHealthState::Visible, std::chrono::milliseconds(300)));
    ASSERT_TRUE(
        provider->UpdateSettings({Text(L"receiverUrl", kCameraLink), Integer(L"fps", 60)}, {}).Succeeded());
    // The limit of 200 ms is below even the first back-off of 250 ms, so the worker has to leave
    // its wait early to pass.
    EXPECT_TRUE(WaitFor(*provider, SourceProviderHealthState::Visible, std::chrono::milliseconds(200)));
    EXPECT_LT(Clock::now() - settled, std::chrono::milliseconds(1500));

    // Disabled: the worker stops and says so.
    ASSERT_TRUE(
        provider->UpdateSettings({Text(L"receiverUrl", kCameraLink), Boolean(L"connectionEnabled", false)}, {})
            .Succeeded());
    // Ready is also the state before activation. The text tells the two apart: it was "Remote
    // source ready." then and is "Remote source stopped." now.
    ASSERT_TRUE(WaitFor(*provider, SourceProviderHealthState::Ready));
    EXPECT_EQ(provider->Health().statusText, L"Remote source stopped.");
    ASSERT_TRUE(provider->TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Providers::kPlaybackStopped);
    EXPECT_EQ(snapshot.status, L"Remote source stopped.");

    // Activation is tried between the two steps of closing: after PrepareDestroy it is already
    // refused, and after Destroy the health reads closed.
    provider->PrepareDestroy();
    const Providers::SourceProviderResult closed = provider->Activate();
    EXPECT_EQ(closed.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(closed.message, L"Remote source is closed.");
    ASSERT_TRUE(provider->Destroy().Succeeded());
    EXPECT_EQ(provider->Health().state, SourceProviderHealthState::Closed);
    EXPECT_EQ(provider->Health().statusText, L"Remote source closed.");
}

TEST_F(RemoteSourceProviderTest, LinkOfAnotherKindParksTheWorkerUntilNewSettings)
{
    auto provider = Create(RemoteSourceKind::RemoteScreen, {Text(L"receiverUrl", kCameraLink)});
    ASSERT_TRUE(provider->Activate().Succeeded());
    ASSERT_TRUE(WaitFor(*provider, SourceProviderHealthState::Warning));
    // A failed connection shows Warning as well, so the state alone does not tell a refused link
    // from a back-off. The text is read after a pause to see that it stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(provider->Health().statusText, L"Generate a new remote source link and try again.");
    // No retry follows.
    EXPECT_FALSE(WaitFor(*provider, SourceProviderHealthState::Visible, std::chrono::milliseconds(600)));
    ASSERT_TRUE(provider->UpdateSettings({Text(L"receiverUrl", kScreenLink)}, {}).Succeeded());
    // The corrected link alone has to wake the parked worker, as Activate is not called again.
    EXPECT_TRUE(WaitFor(*provider, SourceProviderHealthState::Visible, std::chrono::milliseconds(300)));
}

} // namespace
