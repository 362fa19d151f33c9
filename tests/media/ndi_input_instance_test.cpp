/*
 * These tests drive an NDI input through its life, from creation over Show, Activate, Deactivate
 * and Hide to Destroy, and check what it reports along the way. A sender supplies frames whose
 * first byte is a counter, so a new counter in the recording sink proves that the receiver is
 * running. State is read through Health, through a numeric playback state and through a shared
 * record of published states. In these tests playback reads 4 before Show or after Hide, 1 when
 * shown without a receiver, 2 while active, 6 after a failure and 0 once destroyed.
 */
#include "runtime/media/ndi/NdiInputSourceSettings.h"

#include "tests/media/support/NdiInputTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Tests::Media;
using Orvex::Native::Runtime::Providers::ISourceProviderInstance;
using Orvex::Native::Runtime::Providers::SourceProviderHealthState;
using Orvex::Native::Runtime::Providers::SourceProviderRuntimeRenderContext;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;

constexpr std::uint32_t kUyvy = NdiFourCc('U', 'Y', 'V', 'Y');
// Shared by the refused early activation and by the health text after an activation without a
// sink.
constexpr const wchar_t* kGeneric = L"Source status could not be updated.";

// Sends the counter until the sink has seen it: the receiver connects asynchronously.
bool SendUntilSeen(NdiTestSender& sender, const RecordingNdiVideoSink& sink, std::uint8_t counter)
{
    // The steady clock keeps the limit right even if the wall clock changes during the test.
    const auto deadline = std::chrono::steady_clock::now() + kNdiGenerousWait;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // UYVY takes two bytes per pixel, so 64 pixels need a stride of 128. EXPECT is used
        // because a fatal ASSERT returns no value and cannot stand in a bool function.
        EXPECT_TRUE(sender.SendVideo(64, 32, kUyvy, 128, counter).Succeeded());
        // The wait is short so that a frame sent before the connection exists is soon followed by
        // another. Pass a counter the test has not used yet, or an older frame could satisfy the
        // match.
        if (sink.WaitFor([&](const RecordedVideoFrame& f) { return f.firstByte == counter; },
                         std::chrono::milliseconds(50)))
        {
            return true;
        }
    }
    return false;
}

// Inputs are locals of the test bodies, so they are gone before the sender and sinks held here.
class NdiInputInstance : public testing::Test
{
protected:
    SourceProviderSettings Settings(SourceProviderSettings extra = {}) const
    {
        // The sender's name comes first and the extras follow, so a test lists just the settings
        // it varies.
        SourceProviderSettings settings{NdiText(L"sourceName", sender_.Name())};
        settings.insert(settings.end(), extra.begin(), extra.end());
        return settings;
    }

    NdiTestSender sender_{UniqueNdiName(L"Input Instance")};
    RecordingNdiVideoSink video_;
    RecordingNdiAudioSink audio_;
    // Handed to the input by tests that need the sequence of states: a quick stop and start would
    // not show in the current state alone.
    std::shared_ptr<PublishedNdiStates> published_ = std::make_shared<PublishedNdiStates>();
};

TEST_F(NdiInputInstance, ActivationNeedsShowAndAVideoSinkUnlessOnlyAudioOrMetadataIsReceived)
{
    auto input = CreateNdiInput(Settings());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(input->Health().statusText, L"NDI input source provider ready.");
    EXPECT_EQ(NdiPlaybackState(*input), 4u);

    // Activating before Show is refused without touching the health, which stays Ready.
    const auto early = input->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.message, kGeneric);
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Ready);

    ASSERT_TRUE(input->Show().Succeeded());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(input->Health().statusText, L"NDI input source ready. Receiver will connect asynchronously.");
    EXPECT_EQ(NdiPlaybackState(*input), 1u);
    // After Show the missing video sink gives the same result code, but this time the health turns
    // to Failed and playback to 6.
    const auto noSink = input->Activate();
    EXPECT_EQ(noSink.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(input->Health().statusText, kGeneric);
    EXPECT_EQ(NdiPlaybackState(*input), 6u);

    // Neither mode delivers video, so activation succeeds with no sink attached. The two values
    // also show that spaces, capitals and underscores are accepted in the name.
    for (const wchar_t* bandwidth : {L"Audio Only", L"metadata_only"})
    {
        auto audioOnly = CreateNdiInput(Settings({NdiText(L"bandwidth", bandwidth)}));
        ASSERT_TRUE(audioOnly->Show().Succeeded());
        EXPECT_TRUE(audioOnly->Activate().Succeeded()) << bandwidth;
        EXPECT_EQ(audioOnly->Health().messageKey, L"status.a7c69805cc5738dd");
        // Activating an active input succeeds and leaves playback at 2.
        EXPECT_TRUE(audioOnly->Activate().Succeeded());
        EXPECT_EQ(NdiPlaybackState(*audioOnly), 2u);
        EXPECT_TRUE(audioOnly->Destroy().Succeeded());
    }
}

TEST_F(NdiInputInstance, InvalidSettingsFailShowWithTheirKey)
{
    // Creation accepts the bad syncMode; the refusal comes at Show, and its key appears both in
    // the result and in the health.
    auto input = CreateNdiInput({NdiText(L"sourceName", L"x"), NdiText(L"syncMode", L"Genlock")});
    const auto refused = input->Show();
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.messageKey, L"native.4fcce68eca240670");
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(input->Health().messageKey, L"native.4fcce68eca240670");
    // An empty command has a refusal key of its own, so it is not just the settings error again.
    const auto command = input->ExecuteCommand({});
    EXPECT_EQ(command.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(command.messageKey, L"native.a36fc1c383025355");
}

TEST_F(NdiInputInstance, ShowOnAnActiveInputStopsTheReceiverAndDeactivateThenHideWalkTheHealthBack)
{
    auto input = CreateNdiInput(Settings());
    input->AttachVideoSink(video_);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    ASSERT_TRUE(SendUntilSeen(sender_, video_, 1));

    // Show on an active input succeeds but takes playback from 2 back to 1, so frames need another
    // Activate.
    ASSERT_TRUE(input->Show().Succeeded());
    EXPECT_EQ(input->Health().messageKey, L"status.c443db93bcd8304d");
    EXPECT_EQ(NdiPlaybackState(*input), 1u);

    // The receiver was stopped by Show, so it is started again to give Deactivate something to
    // stop.
    ASSERT_TRUE(input->Activate().Succeeded());
    EXPECT_TRUE(input->Deactivate().Succeeded());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(input->Health().statusText, L"NDI input source receiver stopped.");
    EXPECT_EQ(NdiPlaybackState(*input), 1u);
    EXPECT_TRUE(input->Hide().Succeeded());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(input->Health().statusText, L"NDI input source hidden and receiver closed.");
    EXPECT_EQ(NdiPlaybackState(*input), 4u);
}

TEST_F(NdiInputInstance, OnlyAChangedSettingRestartsTheReceiver)
{
    auto input = CreateNdiInput(Settings(), published_);
    input->AttachVideoSink(video_);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    ASSERT_TRUE(SendUntilSeen(sender_, video_, 1));
    // Taken once frames flow, so the states published by Show and Activate are already counted.
    const std::size_t before = published_->Snapshot().size();

    // The same record with an unknown key and the delivery flag: nothing restarts.
    SourceProviderRuntimeRenderContext context;
    ASSERT_TRUE(input->UpdateSettings(Settings({NdiText(L"unknown", L"x")}), context).Succeeded());
    EXPECT_EQ(input->Health().messageKey, L"status.a7c69805cc5738dd");
    // A restart would publish 1 and then 2, so an unchanged count shows that the receiver was left
    // alone.
    EXPECT_EQ(published_->Snapshot().size(), before);

    ASSERT_TRUE(input->UpdateSettings(Settings({NdiBool(L"fixAlphaBlending", true)}), context).Succeeded());
    EXPECT_EQ(input->Health().messageKey, L"status.a7c69805cc5738dd");
    // Playing, stopped by the restart (shown), playing again.
    const std::vector<std::uint32_t> states = published_->Snapshot();
    // The assertion also guards the index below: with fewer than two states, size() - 2 would wrap
    // round.
    ASSERT_GE(states.size(), before + 2);
    EXPECT_EQ(states[states.size() - 2], 1u);
    EXPECT_EQ(states.back(), 2u);
    EXPECT_TRUE(SendUntilSeen(sender_, video_, 2));
}

TEST_F(NdiInputInstance, ARefusedUpdateFailsTheHealthAndKeepsTheReceiverRunning)
{
    auto input = CreateNdiInput(Settings());
    input->AttachVideoSink(video_);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    ASSERT_TRUE(SendUntilSeen(sender_, video_, 1));

    // The empty record has no sourceName and is refused. Failed health does not mean a stopped
    // receiver here: the old one keeps delivering, as counter 2 shows at the end.
    const auto refused = input->UpdateSettings({}, {});
    EXPECT_EQ(refused.messageKey, L"native.e965c148dcc49ba2");
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(NdiPlaybackState(*input), 6u);
    EXPECT_TRUE(SendUntilSeen(sender_, video_, 2));
}

TEST_F(NdiInputInstance, AChangedUpdateAfterAReceiverFailureStartsItAgain)
{
    // Nothing is sent before the failure, so the 10 ms timeout runs out. It happens
    // asynchronously, which is why the test waits for the health key.
    auto input = CreateNdiInput(Settings({NdiText(L"timeoutBehavior", L"Fail"), NdiInt(L"discoveryTimeoutMs", 10)}));
    input->AttachVideoSink(video_);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    ASSERT_TRUE(WaitForNdiHealthKey(*input, L"native.59cee30d29ee588b"));
    EXPECT_EQ(input->Health().statusText, L"NDI input did not receive frames before the configured timeout.");
    EXPECT_EQ(input->Health().detail, sender_.Name());
    EXPECT_EQ(NdiPlaybackState(*input), 6u);

    // No Activate follows: the changed update itself starts the receiver again, and the health
    // leaves Failed.
    ASSERT_TRUE(input->UpdateSettings(Settings({NdiText(L"timeoutBehavior", L"Wait")}), {}).Succeeded());
    EXPECT_EQ(input->Health().messageKey, L"status.a7c69805cc5738dd");
    EXPECT_TRUE(SendUntilSeen(sender_, video_, 3));
}

TEST_F(NdiInputInstance, DisconnectEndsTheReceiverWithoutAFailure)
{
    auto input =
        CreateNdiInput(Settings({NdiText(L"timeoutBehavior", L"disconnect"), NdiInt(L"discoveryTimeoutMs", 10)}));
    input->AttachVideoSink(video_);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    // The same timeout under this behavior ends in Visible with playback 1, where "Fail" gives
    // Failed with 6.
    ASSERT_TRUE(WaitForNdiHealthKey(*input, L"status.995f0fecddada15c"));
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(NdiPlaybackState(*input), 1u);
    // A later activation joins the finished worker and starts a new one.
    ASSERT_TRUE(input->Activate().Succeeded());
    EXPECT_EQ(NdiPlaybackState(*input), 2u);
}

TEST_F(NdiInputInstance, DestroyIsFinalAndRepeatable)
{
    auto input = CreateNdiInput(Settings(), published_);
    input->AttachVideoSink(video_);
    Orvex::Native::Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    // A snapshot is available before Show; its size stays 0 by 0 until a frame has arrived.
    ASSERT_TRUE(input->TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 0u);
    EXPECT_EQ(snapshot.naturalHeight, 0u);
    ASSERT_TRUE(input->Show().Succeeded());
    ASSERT_TRUE(input->Activate().Succeeded());
    ASSERT_TRUE(SendUntilSeen(sender_, video_, 4));
    ASSERT_TRUE(input->TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.naturalWidth, 64u);
    EXPECT_EQ(snapshot.naturalHeight, 32u);

    EXPECT_TRUE(input->Destroy().Succeeded());
    // Destroy publishes 0 as its last state.
    EXPECT_EQ(published_->Snapshot().back(), 0u);
    EXPECT_TRUE(input->Destroy().Succeeded());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Closed);
    EXPECT_EQ(NdiPlaybackState(*input), 0u);
    // The braces run the three calls in order before the loop starts; after Destroy they are
    // refused as closing.
    for (const auto& result : {input->Show(), input->UpdateSettings(Settings(), {}), input->Activate()})
    {
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_CLOSING);
    }
    // Hide and Deactivate still succeed, so cleanup code may call them late, but they do not move
    // the health away from Closed.
    EXPECT_TRUE(input->Hide().Succeeded());
    EXPECT_TRUE(input->Deactivate().Succeeded());
    EXPECT_EQ(input->Health().state, SourceProviderHealthState::Closed);
}

} // namespace
