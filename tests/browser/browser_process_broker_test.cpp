#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser/StandInPackage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Tests::CountingSink;
using Orvex::Tests::Eventually;
using Orvex::Tests::kGenerousMilliseconds;
using Orvex::Tests::StandInPackage;

// The request holds a plain pointer to the sink, so the sink must outlive the broker. The tests
// declare the sink before the broker, which makes it the later of the two to be destroyed.
BrowserProcessStartRequest Request(const StandInPackage& package, const std::string& scenario, CountingSink& sink,
                                   std::wstring sourceId = L"s1")
{
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(package.Root(), BrowserSourceSettings{}, sourceId);
    // Widens the scenario name character by character, which is enough for plain ASCII names.
    request.launchPlan.arguments.push_back(L"--stand-in=" + std::wstring(scenario.begin(), scenario.end()));
    // The id is moved only after the launch plan has read it; swapping the two would build the
    // plan from a moved-from string.
    request.sourceId = std::move(sourceId);
    request.videoSink = &sink;
    request.audioSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    return request;
}

// Both requests use the same package but different source ids. Equal process ids show that the
// second start joined the running host instead of launching another.
TEST(BrowserProcessBroker, ASecondBrokerAttachesToTheRunningHostAndOutlivesTheFirst)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker first;
    BrowserProcessBroker second;
    ASSERT_TRUE(first.Start(Request(package, "answer", sink, L"first")).Succeeded());
    const BrowserResult attached = second.Start(Request(package, "answer", sink, L"second"));
    ASSERT_TRUE(attached.Succeeded()) << std::string(attached.message.begin(), attached.message.end());

    const BrowserProcessSnapshot one = first.Snapshot();
    const BrowserProcessSnapshot two = second.Snapshot();
    EXPECT_EQ(one.processId, two.processId);
    EXPECT_TRUE(two.ready);
    EXPECT_TRUE(two.running);

    // Stopping the first broker must end only its own session. The navigation that follows shows
    // the second connection still works, beyond what the running flag says.
    ASSERT_TRUE(first.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(first.Snapshot().stoppedCleanly);
    EXPECT_TRUE(second.Snapshot().running);
    EXPECT_TRUE(second.Navigate(L"https://example.test/").Succeeded());

    // With the last broker stopped the host itself ends, and exit code 0 marks a normal exit.
    ASSERT_TRUE(second.Stop(kGenerousMilliseconds).Succeeded());
    const BrowserProcessSnapshot stopped = second.Snapshot();
    EXPECT_TRUE(stopped.stoppedCleanly);
    EXPECT_EQ(stopped.exitCode, 0u);
    EXPECT_FALSE(stopped.running);
}

TEST(BrowserProcessBroker, AHostThatExitsDuringStartupFailsTheStart)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request = Request(package, "exit-at-start", sink);
    // The host exits once the broker waits for its Ready: the start-up checks ask the
    // cancellation test twice before that wait and then on every round of it.
    const std::filesystem::path marker = package.Root() / "exit-now";
    request.launchPlan.arguments.push_back(L"--stand-in-marker=" + marker.wstring());
    // The counter is shared because copying the callback would otherwise copy the count as well.
    auto calls = std::make_shared<int>(0);
    request.isCancelled = [calls, marker]
    {
        // Calls one and two do nothing; the third writes the marker, when the broker is already
        // waiting. Adding or removing a cancellation check before that wait means changing this
        // number. The callback returns false throughout, so the failure comes from the host's exit
        // and not from a cancellation.
        if (++*calls == 3)
        {
            std::ofstream(marker) << "x";
        }
        return false;
    };
    const BrowserResult result = broker.Start(std::move(request));
    EXPECT_EQ(result.code, BrowserErrorCode::ProcessFailure);
    EXPECT_EQ(result.message, L"Browser source exited before startup completed.");
    EXPECT_EQ(broker.Snapshot().processId, 0u);
    // The broker holds nothing and can start again.
    ASSERT_TRUE(broker.Start(Request(package, "answer", sink)).Succeeded());
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

TEST(BrowserProcessBroker, AnInvalidReadyFailsTheStartWithItsKey)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    const BrowserResult result = broker.Start(Request(package, "bad-ready", sink));
    // A bad Ready is a HostFailure, unlike the ProcessFailure for a host that exits. The process
    // id must also be back to 0.
    EXPECT_EQ(result.code, BrowserErrorCode::HostFailure);
    EXPECT_EQ(result.messageKey, L"native.BrowserIpcServer.2f5584db47e5");
    EXPECT_EQ(broker.Snapshot().processId, 0u);
}

TEST(BrowserProcessBroker, StoppingWithoutTimeKillsTheHost)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(package, "linger", sink)).Succeeded());
    // A limit of zero leaves the lingering host no time to finish, so Stop reports a failure, yet
    // the host is still ended: exit code 1 instead of the 0 of a clean stop.
    const BrowserResult stopped = broker.Stop(0);
    EXPECT_EQ(stopped.code, BrowserErrorCode::HostFailure);
    EXPECT_EQ(stopped.message, L"Browser source did not stop before timeout.");
    EXPECT_EQ(broker.Snapshot().exitCode, 1u);
    EXPECT_FALSE(broker.Snapshot().stoppedCleanly);
}

TEST(BrowserProcessBroker, FramesAndAudioFlowAndADeadHostRefusesCommands)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(package, "crash", sink)).Succeeded());
    ASSERT_TRUE(broker.Focus(true).Succeeded());
    // The counts below are read only once the host is seen to be gone. The frame count is exact,
    // in both sink and snapshot, while audio has only a lower bound.
    ASSERT_TRUE(Eventually([&] { return !broker.Snapshot().running; }));
    EXPECT_EQ(sink.frames.load(), 3);
    EXPECT_GE(sink.audioBlocks.load(), 2);
    EXPECT_EQ(broker.Snapshot().framesTaken, 3u);

    // Navigate is refused by the broker with its own code and message.
    const BrowserResult navigation = broker.Navigate(L"https://example.test/");
    EXPECT_EQ(navigation.code, BrowserErrorCode::ProcessFailure);
    EXPECT_EQ(navigation.message, L"Browser source is not available for navigation.");
    // Navigation and workspace commands go straight to the connection, which is gone.
    EXPECT_TRUE(broker.Navigation(BrowserIpcControlKind::GoBack, 0).Failed());
    // The result is not checked, as the host has already ended.
    broker.Stop(kGenerousMilliseconds);
}

TEST(BrowserProcessBroker, StartsAreRefusedUntilTheRequestAndPackageAreComplete)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    BrowserProcessStartRequest noSink = Request(package, "answer", sink);
    noSink.videoSink = nullptr;
    EXPECT_EQ(broker.Start(std::move(noSink)).messageKey, L"native.9175affbd5ff8836");

    BrowserProcessStartRequest cancelled = Request(package, "answer", sink);
    // An exception from the cancellation callback must come back as a keyed result and not escape
    // from Start.
    cancelled.isCancelled = []() -> bool { throw std::runtime_error("gone"); };
    EXPECT_EQ(broker.Start(std::move(cancelled)).messageKey, L"native.1a3a099f470efb4d");

    BrowserProcessStartRequest noEngine = Request(package, "answer", sink);
    // The engine is removed after the request was built, so Start has to look at the disk itself
    // and cannot rely on the plan.
    std::filesystem::remove(package.Root() / "engine" / "chromium");
    const BrowserResult missing = broker.Start(std::move(noEngine));
    EXPECT_EQ(missing.code, BrowserErrorCode::ComponentsUnavailable);
    EXPECT_EQ(missing.messageKey, L"native.BrowserProcessBroker.9c861b75fd36");
    // No start has succeeded on this broker, so this is the refusal for a broker without a host,
    // not for one whose host died.
    EXPECT_EQ(broker.Navigate(L"https://example.test/").messageKey, L"native.f7048f9dd3dc2569");
}

TEST(BrowserProcessBroker, CommandsReachTheHostWhileFramesFlow)
{
    StandInPackage package;
    CountingSink sink;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(package, "steady", sink)).Succeeded());
    EXPECT_TRUE(broker.Resize(320, 200).Succeeded());
    // The values agree with the key tables: key 13 has native code 36 and types character 13.
    EXPECT_TRUE(broker.Key(BrowserIpcControlKind::KeyDown, 13, 36, 13, 0).Succeeded());
    EXPECT_TRUE(broker.Workspace(2, 0, L"{}").Succeeded());
    // Frames arrive in their own time, so the test polls for at least two instead of expecting an
    // exact number.
    ASSERT_TRUE(Eventually([&] { return broker.Snapshot().framesTaken >= 2; }));
    ASSERT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(broker.Snapshot().stoppedCleanly);
}

} // namespace
