/*
 * Checks how a running graphics session hands rendered output frames to callers: which requests it
 * refuses, when identical captures share one render, and how caller-owned buffers and temporary
 * scenes are treated. The fixture drives the session from a virtual clock, so a new frame is
 * published when a test steps time, and several captures can be made against the same published
 * frame. Sharing is measured through the process-wide diagnostics counters, looked up by requester
 * name, rather than through the session itself. Tests therefore take a baseline count first and
 * compare later counts against it.
 */
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::ThrownBy;
namespace Diagnostics = Orvex::Native::Runtime::Diagnostics;

constexpr std::int64_t kLongWait = 20'000;

// How many frames the exporter rendered as shared textures for that requester.
std::uint64_t RenderedFor(const std::wstring& requester)
{
    for (const auto& counter : Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
    {
        // The owner has to match as well as the kind and operation, so captures made under another
        // requester's name don't disturb a test's count.
        if (counter.boundaryKind == Diagnostics::VisualFrameBoundaryKind::SharedTextureCapture &&
            counter.owner == requester && counter.operation == L"Metal shared output texture")
        {
            return counter.frames;
        }
    }
    // A requester with no matching counter reads as zero, which lets a test take its baseline
    // before its first capture.
    return 0;
}

// States from this builder differ in nothing but the revision, so a fresh render after a revision
// change can't be put down to size or colour. The 16 by 8 canvas matches the size DesignerRequest
// asks for.
MotionDesignerRenderState Designer(std::uint64_t revision)
{
    MotionDesignerRenderState designer;
    designer.valid = true;
    designer.documentRevision = revision;
    designer.canvasWidth = designer.surfaceWidth = 16;
    designer.canvasHeight = designer.surfaceHeight = 8;
    designer.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    designer.colorSpace = 1;
    designer.colorRange = 2;
    designer.transferFunction = 2;
    return designer;
}

// Stands in for real GPU work: it counts encodes, keeps the context details from the latest poll
// and returns whatever answer the test has set. The members are plain, unsynchronised fields, so
// read them after the capture or poll call has returned.
class RecordingPoll final : public GraphicsOutputGpuOperation
{
public:
    void Encode(void*, const OrvexFilterProviderVisualFrame&) override { ++encodes; }
    bool PollResult(const OrvexNativeGpuContext& context) override
    {
        polledContextSize = context.size;
        polledDevice = context.device;
        return answer;
    }

    int encodes = 0;
    bool answer = true;
    std::uint32_t polledContextSize = 0;
    void* polledDevice = nullptr;
};

// A session on lavapipe whose render thread runs on virtual time, with a designer
// provider: the designer canvas feed (12) is what it can show before any render state
// is committed.
class GraphicsSessionCapture : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    // Must stay declared after clock: members are initialised in declaration order, and the
    // session is built from that pointer.
    GraphicsSession session{clock};
    // Atomic because the provider lambda may read it on a different thread from the test that
    // changes it.
    std::atomic<std::uint64_t> designerRevision{4};

    // The provider lambda holds this fixture and reads designerRevision, which is destroyed before
    // session because members go in reverse order. Stopping here happens while all of them are
    // still alive.
    void TearDown() override { session.Stop(); }

    // Leaves the session running with the designer provider installed and at least one further
    // frame published. A failed ASSERT in here returns from this helper alone, so the calling test
    // still runs on.
    void Start()
    {
        GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
        session.SetMotionDesignerRenderStateProvider(
            [this](std::uint64_t, double) { return Designer(designerRevision.load()); });
        // The first frame was published before the provider existed, so one more is stepped to get
        // a published frame from after its installation.
        NextFrame();
    }

    // Steps virtual time by one frame at 30 per second, about 33.3 million nanoseconds, and
    // returns once that frame is published. Captures made between two calls therefore belong to
    // the same published frame.
    void NextFrame()
    {
        // The target is read before time moves; read afterwards, it could already include the new
        // frame and the wait would be for one that never comes.
        const std::uint64_t next = session.RenderedFrames() + 1;
        // Time is advanced once the render thread is waiting on the clock, so the step wakes a
        // wait already in progress.
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock->Advance(FrameIntervalNanoseconds(30, 1));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
    }

    // The requester name doubles as the key for RenderedFor, so a test that counts renders should
    // use a name no other test uses.
    static GraphicsOutputFrameRequest DesignerRequest(std::wstring requester)
    {
        GraphicsOutputFrameRequest request;
        request.feed.kind = 12;
        request.displayKind = 3;
        request.width = 16;
        request.height = 8;
        request.requesterId = std::move(requester);
        request.requesterArea = L"tests";
        return request;
    }
};

TEST_F(GraphicsSessionCapture, EveryCaptureRefusesBadInputAndAStoppedSession)
{
    GraphicsOutputFrameRequest cropped = DesignerRequest(L"refusals");
    // Cropping 0.5 from each side removes the whole width. The session isn't started yet, so
    // getting the crop message shows that the region is checked before the running state.
    cropped.outputTransform.cropLeft = 0.5;
    cropped.outputTransform.cropRight = 0.5;
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(cropped); }).message, "Output capture region is invalid.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(DesignerRequest(L"refusals")); }).message,
              "GraphicsSession must be started before capturing output frames.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureTransientOutputFrame(DesignerRequest(L"refusals"), {}); }).message,
              "Graphics session is unavailable.");
    GraphicsReplayTransitionFrameRequest replay;
    EXPECT_EQ(ThrownBy([&] { session.CaptureReplayTransitionFrame(replay); }).message,
              "GraphicsSession must be started before composing Replay transitions.");
    EXPECT_EQ(ThrownBy([&] { session.PollOutputGpuOperation(std::make_shared<RecordingPoll>()); }).message,
              "GPU result polling requires a running graphics session and an operation.");

    Start();
    // NaN is listed because every ordered comparison with it is false, so a check written as "too
    // small or too large" would let it through.
    for (const double coverage : {0.0, 1.5, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        GraphicsOutputFrameRequest request = DesignerRequest(L"refusals");
        request.canvasCoverage = coverage;
        EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(request); }).message,
                  "Graphics output frame canvas coverage is invalid.")
            << coverage;
    }
    GraphicsOutputFrameRequest kept = cropped;
    // The crops now add up to 0.75, leaving a quarter of the width, or 4 of the 16 canvas columns.
    kept.outputTransform.cropLeft = 0.25;
    EXPECT_TRUE(session.CaptureOutputFrame(kept).valid) << "left 0.25 and right 0.5 leave a picture";

    GraphicsOutputFrameRequest analysis = DesignerRequest(L"refusals");
    analysis.analysisCapture = true;
    // Kind 4 is refused although an operation is present; the next case switches to kind 8 and
    // removes the operation, so the two refusals have different causes.
    analysis.feed.kind = 4;
    analysis.gpuOperation = std::make_shared<RecordingPoll>();
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(analysis); }).message,
              "The analysis capture request is invalid.");
    analysis.feed.kind = 8;
    analysis.gpuOperation.reset();
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(analysis); }).message,
              "The analysis capture request is invalid.")
        << "an analysis capture needs its operation";

    // The same default request was refused earlier for the stopped session; with the session
    // running, the check of its contents is reached.
    EXPECT_EQ(ThrownBy([&] { session.CaptureReplayTransitionFrame(replay); }).message,
              "Replay transition frame request is invalid.");
    // These fields get the request past validation, so the failure moves on to finding a frame for
    // the outgoing source.
    replay.streamId = L"replay-event-transition-a";
    replay.outgoingSourceId = L"never-seen";
    replay.incomingSourceId = L"b";
    replay.width = 8;
    replay.height = 4;
    EXPECT_EQ(ThrownBy([&] { session.CaptureReplayTransitionFrame(replay); }).message,
              "Replay transition requires an available outgoing source frame.");
    EXPECT_EQ(ThrownBy([&] { session.PollOutputGpuOperation(nullptr); }).message,
              "GPU result polling requires a running graphics session and an operation.");
}

TEST_F(GraphicsSessionCapture, IdenticalCapturesInOnePublishedFrameRenderOnce)
{
    Start();
    const std::wstring requester = L"identical-captures";
    const std::uint64_t before = RenderedFor(requester);
    const GraphicsOutputVideoFrame first = session.CaptureOutputFrame(DesignerRequest(requester));
    const GraphicsOutputVideoFrame second = session.CaptureOutputFrame(DesignerRequest(requester));
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(RenderedFor(requester), before + 1);
    // A shared render means the same texture and the same wait value, so both callers synchronise
    // on the one piece of GPU work.
    EXPECT_EQ(second.gpuTexture.handle, first.gpuTexture.handle);
    EXPECT_EQ(second.synchronization.waitValue, first.synchronization.waitValue);
    EXPECT_EQ(second.publishedFrameSequence, first.publishedFrameSequence);
    EXPECT_NE(first.publishedFrameSequence, 0u);
    EXPECT_EQ(second.frameNumber, first.frameNumber);

    // Anything the request does not share renders again, and so do requests that
    // carry an operation or a buffer of their own.
    GraphicsOutputFrameRequest other = DesignerRequest(requester);
    other.width = 8;
    session.CaptureOutputFrame(other);
    EXPECT_EQ(RenderedFor(requester), before + 2);
    GraphicsOutputFrameRequest operation = DesignerRequest(requester);
    auto poll = std::make_shared<RecordingPoll>();
    operation.gpuOperation = poll;
    session.CaptureOutputFrame(operation);
    // The request is repeated unchanged, yet both calls render: the count goes from 2 to 4 above
    // the baseline and the operation is encoded twice.
    session.CaptureOutputFrame(operation);
    EXPECT_EQ(RenderedFor(requester), before + 4);
    EXPECT_EQ(poll->encodes, 2);
    EXPECT_TRUE(session.PollOutputGpuOperation(poll));
    EXPECT_EQ(poll->polledContextSize, 112u);
    EXPECT_NE(poll->polledDevice, nullptr);
    // The operation's own answer comes back through the session, so flipping it must flip the
    // result.
    poll->answer = false;
    EXPECT_FALSE(session.PollOutputGpuOperation(poll));
}

TEST_F(GraphicsSessionCapture, AChangeOfWhatTheFrameShowsRendersAgain)
{
    Start();
    const std::wstring requester = L"changed-captures";
    const std::uint64_t before = RenderedFor(requester);
    const GraphicsOutputVideoFrame first = session.CaptureOutputFrame(DesignerRequest(requester));

    // A render-thread change of what a frame shows clears the cache within the frame.
    MotionDesignerRenderState stored = Designer(9);
    // The capture request stays the same and no frame is stepped, so the second render can only
    // come from this update.
    session.UpdateDesignerRenderState(L"stored", stored);
    session.CaptureOutputFrame(DesignerRequest(requester));
    EXPECT_EQ(RenderedFor(requester), before + 2);
    session.CaptureOutputFrame(DesignerRequest(requester));
    EXPECT_EQ(RenderedFor(requester), before + 2) << "cached again after the new render";

    // A new document revision is another designer key.
    designerRevision = 5;
    // Still within the same published frame, so the new revision has to be noticed at capture time
    // rather than at the next frame.
    session.CaptureOutputFrame(DesignerRequest(requester));
    EXPECT_EQ(RenderedFor(requester), before + 3);

    // The next published frame makes the cached one stale.
    NextFrame();
    const GraphicsOutputVideoFrame later = session.CaptureOutputFrame(DesignerRequest(requester));
    EXPECT_EQ(RenderedFor(requester), before + 4);
    EXPECT_GT(later.frameNumber, first.frameNumber);
    EXPECT_GT(later.publishedFrameSequence, first.publishedFrameSequence);
}

TEST_F(GraphicsSessionCapture, ACpuCaptureIntoTheCallersBufferAlwaysRendersAndHandsTheBufferBack)
{
    Start();
    std::vector<std::uint8_t> buffer;
    // Reserving the full 512 bytes gives the empty vector its storage now, so filling it with 16
    // by 8 pixels of 4 bytes needs no reallocation and the address can be compared.
    buffer.reserve(16 * 8 * 4);
    const std::uint8_t* storage = buffer.data();
    GraphicsOutputFrameRequest request = DesignerRequest(L"cpu-buffer");
    request.cpuReadback = true;
    request.destinationBuffer = &buffer;
    GraphicsOutputVideoFrame frame = session.CaptureOutputFrame(request);
    ASSERT_EQ(frame.cpuPixels.size(), 16u * 8u * 4u);
    EXPECT_EQ(frame.cpuPixels.data(), storage) << "the caller's storage is reused";
    EXPECT_GE(frame.queueWaitNanoseconds, 0);
    EXPECT_GE(frame.renderNanoseconds, 0);
    // The capture took the storage out of buffer, so it is moved back before the next call. The
    // request still points at buffer, which is why it can be reused unchanged.
    buffer = std::move(frame.cpuPixels);
    const GraphicsOutputVideoFrame again = session.CaptureOutputFrame(request);
    EXPECT_EQ(again.cpuPixels.data(), storage);
}

TEST_F(GraphicsSessionCapture, ATransientCaptureAddsItsScenesToTheLiveStateForOneFrame)
{
    Start();
    SceneRenderSource solid = Orvex::Tests::Graphics::Source(L"transient-solid", 12);
    solid.settings = {Orvex::Tests::Graphics::Int(L"width", 8), Orvex::Tests::Graphics::Int(L"height", 4),
                      Orvex::Tests::Graphics::Text(L"color", L"#00FF00")};
    SceneRenderScene scene = Orvex::Tests::Graphics::Scene(
        L"transient-scene", {Orvex::Tests::Graphics::PlacedItem(L"a", L"transient-solid", 0, 0, 0, 8, 4)});
    // This has to equal the layout named in the request's feed below, as the scene identifier
    // does, for the capture to find the transient scene.
    scene.layoutId = L"T";
    scene.width = 8;
    scene.height = 4;
    scene.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
    const SceneRenderState transient = Orvex::Tests::Graphics::StateWith({solid}, {scene});

    GraphicsOutputFrameRequest request;
    request.feed.kind = 3;
    request.feed.layoutId = L"T";
    request.feed.sceneId = L"transient-scene";
    request.displayKind = 3;
    request.width = 8;
    request.height = 4;
    request.cpuReadback = true;
    const GraphicsOutputVideoFrame frame = session.CaptureTransientOutputFrame(request, transient);
    EXPECT_TRUE(frame.valid);
    ASSERT_EQ(frame.cpuPixels.size(), 8u * 4u * 4u);
    // Rows are 8 pixels of 4 bytes, so byte 52 is 32 plus 20: row 1, column 5, well inside the
    // green area. Pure green reads the same whether red or blue comes first.
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel({frame.cpuPixels[52], frame.cpuPixels[53], frame.cpuPixels[54],
                                                   frame.cpuPixels[55]},
                                                  {0, 255, 0, 255}));
    // The live state never held the scene, nor its layout's colours.
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(request); }).message,
              "Graphics output frame capture requires resolved active layout video color settings.");
}

} // namespace
