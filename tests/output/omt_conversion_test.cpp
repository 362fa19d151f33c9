// An OMT output started by the coordinator over real program frames (GPU textures of
// a lavapipe graphics session): the lower-case "nv12" render format converts the
// frames for the wire, any other spelling sends the packed frames.
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/output/OutputSenderDiagnostics.h"
#include "tests/output/CoordinatorHarness.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;
namespace Media = Orvex::Native::Media;

using OmtSenderConversion = CoordinatorStart;

TEST_F(OmtSenderConversion, OnlyLowerCaseNv12ConvertsGpuFrames)
{
    Media::OmtRuntimePaths paths;
    ASSERT_TRUE(Media::ResolveLockedOmtRuntimePaths(ORVEX_TEST_NDI_PAYLOAD_ROOT, paths).Succeeded());
    const std::pair<const wchar_t*, const char*> cases[] = {{L"nv12", "NV12"}, {L"NV12", "BGRA"}, {L"bgra", "BGRA"}};
    // Numbers the cases omt1 to omt3, giving each its own session id and sender name, so a
    // receiver cannot pick up the sender of another case.
    int index = 0;
    for (const auto& [word, codec] : cases)
    {
        const std::wstring id = L"omt" + std::to_wstring(++index);
        OmtSessionConfig config;
        config.sessionId = id;
        FillSmallPicture(config);
        config.includeAudio = false;
        config.audioRoutes.clear();
        config.omtSenderName = L"Orvex conversion " + id;
        config.renderProfile.pixelFormat = word;
        ASSERT_TRUE(coordinator.ConfigureOmtSession(config).Succeeded()) << codec;
        const OutputResult started = coordinator.StartSession(id);
        ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);

        // The receiving side loads its own runtime object from the same paths, so the frames pass
        // through a real connection.
        Media::OmtRuntime receiving(paths);
        Media::OmtReceiverSettings settings;
        // The address is read from the session state after the start, because the sender has to
        // exist before it has one.
        settings.address = State(id).omtSenderAddress;
        Media::OmtReceiverHandle receiver;
        ASSERT_TRUE(receiving.CreateReceiver(settings, receiver).Succeeded());
        Media::OmtReceiveResult video;
        // The first calls may return without a video frame while the connection settles, so up to
        // 100 are made.
        for (int i = 0; i < 100 && video.frameKind != 2; ++i)
        {
            video = receiving.Receive(receiver, 2, 100);
        }
        // The codec and size below mean something only for a video frame, hence the assertion
        // first.
        ASSERT_EQ(video.frameKind, 2) << Narrow(word);
        EXPECT_EQ(FourCcText(video.video.codec), codec) << Narrow(word);
        EXPECT_EQ(video.video.width, static_cast<int>(Width));
        EXPECT_EQ(video.video.height, static_cast<int>(Height));
        EXPECT_TRUE(receiving.DestroyReceiver(receiver).Succeeded());
        ASSERT_TRUE(coordinator.StopSession(id, 5000ms, 0).Succeeded());
        // StopSession may return before the session has ended, and the next case should begin with
        // this one finished.
        ASSERT_TRUE(WaitFor([&] { return State(id).state == OutputSessionState::Stopped; }, 10s));
    }
}

} // namespace
