// Media previews on a started session: clips made with ffmpeg play through the file
// playback provider under their preview ids, their sound takes monitor 0 and gives it
// back, refusals open nothing, and the exports check their records first.

#include "support/source_sync_providers.h"

#include "orvex/runtime/displays.h"
#include "orvex/runtime/media_previews.h"
#include "orvex/runtime/source_views.h"

#include "foundation/text/Paths.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioPreviewMonitor.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
namespace fs = std::filesystem;

// Each wide character is cut down to one char, so only ASCII text comes through whole. That is
// enough here, as the results go into failure messages while the comparisons stay on the wide
// text.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A refusal as the user reads it: technical wording gives way to a plain sentence.
std::wstring Shown(std::wstring text)
{
    // Expected texts go through the same sanitizer as the runtime's own, so a test keeps passing
    // whether a message is shown as written or replaced by a plainer sentence. Where a test
    // compares a literal without this call, the text must arrive word for word.
    return Runtime::SanitizeUserVisibleRuntimeText(std::move(text));
}

// Two seconds of a small picture and, when asked, a tone.
fs::path MakeClip(const fs::path& folder, const std::string& name, bool withSound)
{
    return Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder, name, L"blue", 2, withSound);
}

// Gives each test its own session, database folder and two-second clip with a tone, so monitor
// ownership and open ids never carry over from one test to the next.
class MediaPreviews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the session is built, so that whatever the session reads from this
        // variable already points into the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        // A fatal failure in SetUp skips the test body but still runs TearDown, so the bodies can
        // use these three without checking them again.
        ASSERT_NE(session->SourceProviders(), nullptr);
        ASSERT_NE(session->AudioGraph(), nullptr);
        ASSERT_NE(session->GraphicsSession(), nullptr) << Narrow(session->Outcome().graphicsStartupMessage);
        clip = Core::Paths::ToWideText(MakeClip(folder.Path(), "tone.mp4", true));
    }
    void TearDown() override
    {
        // The session is null when its constructor threw in SetUp, and TearDown runs even then.
        if (session)
        {
            // ShutdownClosesEveryPreview has already called this by the time it gets here, so
            // BeginDestroy must bear a second call.
            session->BeginDestroy();
            session.reset();
        }
    }

    Outcome Open(const std::wstring& id, const std::wstring& path, bool loop = false, bool muted = false)
    {
        // Loop and muted default to off, so a test that gives just an id and a path opens a
        // preview that sounds.
        return Take(session->OpenMediaPreviewSource(id, path, loop, muted));
    }

    // Looks the input up in a snapshot taken at the time of the call and returns a copy of it. A
    // test must call again after each change, as an earlier result does not follow the graph. No
    // value means that the graph has no input under that id.
    std::optional<Audio::AudioInputGraphSnapshot> Input(const std::wstring& id)
    {
        for (const Audio::AudioInputGraphSnapshot& input : session->AudioGraph()->Snapshot().inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        return std::nullopt;
    }

    // Reads the device from the graph itself rather than from the session's record of the owner,
    // so the tests can check the two against each other.
    std::wstring MonitorDevice()
    {
        return Runtime::MediaPreviewMonitorSnapshot(session->AudioGraph()->Snapshot()).outputDeviceId;
    }

    // The playback view once the file has been opened; the bound only guards a hang.
    std::optional<ApplicationSession::SourceProviderPlaybackView> WaitForPlayback(const std::wstring& id)
    {
        // The steady clock keeps the bound at 60 seconds even if the system time is changed during
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            ApplicationSession::SourceProviderPlaybackView view;
            // A view can be had before the file's length is known, so success alone is not enough:
            // a duration above zero is what shows that the file has been opened.
            if (session->PreparePlaybackView(id, view).Succeeded() && view.playback.durationNanoseconds > 0)
            {
                return view;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A timeout comes back as no value, which the caller's assertion turns into an ordinary
        // test failure.
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the session is gone before the environment and
    // the folder it was built on.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::wstring clip;
};

// Follows one preview through its whole life: opened, routed, played, sent a command and closed,
// with the same command sent again afterwards.
TEST_F(MediaPreviews, AClipPlaysUnderItsPreviewIdAndIsHeardOnMonitorZeroOnly)
{
    // Loop and muted are both switched on, against the helper's defaults, so the later checks for
    // true show that the arguments really reach the playback and the audio input.
    const Outcome opened = Open(L"clip-1", clip, true, true);
    ASSERT_EQ(opened.code, 0u) << Narrow(opened.message);
    EXPECT_EQ(session->MediaPreviewIds(), std::vector<std::wstring>{L"clip-1"});

    const std::optional<Audio::AudioInputGraphSnapshot> input = Input(L"clip-1");
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->displayName, L"Media Preview");
    EXPECT_EQ(input->originKind, 4u);
    EXPECT_FALSE(input->routeSends[0].enabled) << "never on the master bus";
    // Muting does not withdraw the input: it is muted, yet its send to monitor 0 stays enabled and
    // the preview counts as the owner.
    EXPECT_TRUE(input->monitorSends[0].enabled);
    EXPECT_TRUE(input->muted);
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"clip-1");

    // Opening returns before the duration is necessarily known, so the playback fields are read
    // after a wait rather than straight away.
    const std::optional<ApplicationSession::SourceProviderPlaybackView> view = WaitForPlayback(L"clip-1");
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->sourceId, L"clip-1");
    EXPECT_EQ(view->providerKey, L"Video");
    EXPECT_TRUE(view->playback.available);
    EXPECT_TRUE(view->playback.loop);
    // The clip is asked for at two seconds, or 2e9 nanoseconds. The margin of 0.2e9 accepts 1.8 to
    // 2.2 seconds, because an encoded file need not end exactly on the requested length.
    EXPECT_NEAR(static_cast<double>(view->playback.durationNanoseconds), 2e9, 0.2e9);

    // Transport commands reach the preview's own session as a media tool target.
    Runtime::Providers::SourceProviderCommand stop;
    stop.kind = 102;
    const Outcome stopped = Take(session->ExecuteSourceProviderCommand(L"clip-1", stop, true));
    EXPECT_EQ(stopped.code, 0u) << Narrow(stopped.message);

    // One close has to undo three things: the listed id, the input in the audio graph and the
    // ownership of the monitor.
    ASSERT_TRUE(session->CloseMediaPreviewSource(L"clip-1").Succeeded());
    EXPECT_TRUE(session->MediaPreviewIds().empty());
    EXPECT_FALSE(Input(L"clip-1").has_value());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"");
    // This is the very command that succeeded above, so code 4 can come only from the preview
    // being closed and not from the command.
    const Outcome gone = Take(session->ExecuteSourceProviderCommand(L"clip-1", stop, true));
    EXPECT_EQ(gone.code, 4u);
    EXPECT_EQ(gone.message, L"This media preview is no longer active.");
}

// The preview "busy" stays open throughout as a witness. After the refusals the list must still
// hold exactly that id, so one that opened something, or closed the wrong thing, would show.
TEST_F(MediaPreviews, RefusedOpensOpenNothing)
{
    // A running session under the id, or a workspace source with it.
    ASSERT_EQ(Open(L"busy", clip).code, 0u);
    const std::shared_ptr<const Core::DomainSnapshot> domain = session->CoreSession()->AcquireDomainState();
    ASSERT_NE(domain, nullptr);
    struct Case
    {
        // Printed with a failed check, since several cases share the same code and message.
        const char* name;
        std::wstring id;
        std::wstring path;
        std::uint32_t code;
        std::wstring message;
    };
    // Arguments that are missing altogether give code 1, while a path that is given but leads to
    // no file gives code 4.
    std::vector<Case> cases = {
        {"no id", L"", clip, 1, L"Native media preview requires a preview id and file path."},
        {"no path", L"p", L"", 1, L"Native media preview requires a preview id and file path."},
        {"missing file", L"p", clip + L".missing", 4, L"Native media preview input file was not found."},
    };
    // The session's domain may hold no sources, and then there is no id to borrow. The case is
    // added only when there is one, so that front() is never called on an empty list.
    if (!domain->source_definitions.empty())
    {
        cases.push_back({"a source's id", domain->source_definitions.front().id, clip, 3,
                         L"This preview cannot open because its source is already in use."});
    }
    for (const Case& c : cases)
    {
        const Outcome refused = Open(c.id, c.path);
        EXPECT_EQ(refused.code, c.code) << c.name;
        EXPECT_EQ(refused.message, Shown(c.message)) << c.name;
    }
    // One check after the loop covers all the cases: had any of them left a preview open, its id
    // would stand here beside "busy".
    EXPECT_EQ(session->MediaPreviewIds(), std::vector<std::wstring>{L"busy"});

    // A provider session already runs under the id: in use.
    auto other = std::make_shared<SourceSyncProviders::CountingFactory>(L"TestVideoOnly", 40, 1);
    // The provider has to be registered before a session can be created for its key. The record
    // below repeats the factory's key and its type value 40 so that the two match.
    ASSERT_TRUE(session->SourceProviders()->RegisterProvider(other).Succeeded());
    Core::SourceDefinitionRecord running;
    running.id = L"elsewhere";
    running.provider_key = L"TestVideoOnly";
    running.source_type_value = 40;
    Runtime::Providers::SourceProviderSessionSnapshot created;
    // The session is created in the catalog directly and not through a preview. The id is
    // therefore absent from MediaPreviewIds, and the refusal has to come from looking at the
    // running provider sessions.
    ASSERT_TRUE(session->SourceProviders()->CreateSession(running, {}, nullptr, nullptr, created).Succeeded());
    const Outcome inUse = Open(L"elsewhere", clip);
    EXPECT_EQ(inUse.code, 3u);
    EXPECT_EQ(inUse.message, L"This preview cannot open because its source is already in use.");
    EXPECT_EQ(session->MediaPreviewIds(), std::vector<std::wstring>{L"busy"});

    // Opening the open id again replaces that preview.
    EXPECT_EQ(Open(L"busy", clip).code, 0u);
    // Replacing leaves one entry for the id, not two. A preview's own id is thus no conflict,
    // unlike the id of a session that something else started.
    EXPECT_EQ(session->MediaPreviewIds(), std::vector<std::wstring>{L"busy"});
}

// Ownership moves from b to a to b to nobody, while the device goes from "preview-device" to
// "default" and back to what it was at the start.
TEST_F(MediaPreviews, TheLastPreviewWithSoundOwnsMonitorZeroAndClosingHandsItBack)
{
    // Read before the first open, as this is the state that the last close has to restore.
    const std::wstring before = MonitorDevice();
    ASSERT_EQ(Open(L"a", clip).code, 0u);
    ASSERT_EQ(Open(L"b", clip).code, 0u);
    // Both previews were opened unmuted, so both have sound and the later one takes the monitor
    // over from the first.
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"b");

    // Configuring takes the monitor to the device named and sets the input's level.
    const Outcome configured = Take(session->ConfigureMediaPreviewAudio(L"a", L"preview-device", 0.25, true));
    // Configuring is enough to change the owner: b held the monitor until here, and a takes it
    // without being opened again. It keeps it although the same call mutes it.
    ASSERT_EQ(configured.code, 0u) << Narrow(configured.message);
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"a");
    EXPECT_EQ(MonitorDevice(), L"preview-device");
    ASSERT_TRUE(Input(L"a").has_value());
    EXPECT_FLOAT_EQ(Input(L"a")->gain, 0.25f);
    EXPECT_TRUE(Input(L"a")->muted);

    // The owner goes: the other sounding preview takes monitor 0 on its own device.
    ASSERT_TRUE(session->CloseMediaPreviewSource(L"a").Succeeded());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"b");
    // b was never configured, so it comes back on "default". The device chosen for a must not stay
    // behind with the new owner.
    EXPECT_EQ(MonitorDevice(), L"default");
    // The last one goes: monitor 0 is as it was before the first.
    ASSERT_TRUE(session->CloseMediaPreviewSource(L"b").Succeeded());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"");
    EXPECT_EQ(MonitorDevice(), before);
    // Closing an id that is not open counts as success, so a caller may close without first asking
    // whether the preview is there. An empty id is still refused as a bad argument.
    EXPECT_TRUE(session->CloseMediaPreviewSource(L"never-open").Succeeded());
    EXPECT_EQ(Take(session->CloseMediaPreviewSource(L"")).code, 1u);
}

// Each refused case names a device other than the current one, or none at all, so a check that ran
// too late would show up as a changed monitor device.
TEST_F(MediaPreviews, AudioConfigurationIsCheckedBeforeItTouchesTheMonitor)
{
    ASSERT_EQ(Open(L"a", clip).code, 0u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::wstring id;
        std::wstring device;
        double volume;
        std::uint32_t code;
        std::wstring message;
    };
    // The volume range is 0 to 1 with 1.0 itself allowed: 1.0000001 is refused here and 1.0 is
    // accepted at the end. NaN needs a case of its own because every ordered comparison with it is
    // false, so a test for "below 0 or above 1" would let it through. The last row has valid
    // values but an unknown id, hence code 4 instead of 1.
    const Case cases[] = {
        {L"a", L"dev", 1.0000001, 1, L"Native media preview audio configuration is invalid."},
        {L"a", L"dev", nan, 1, L"Native media preview audio configuration is invalid."},
        {L"a", L"dev", -0.1, 1, L"Native media preview audio configuration is invalid."},
        {L"a", L"", 0.5, 1, L"Native media preview audio configuration is invalid."},
        {L"z", L"dev", 0.5, 4, L"Native media preview is not active."},
    };
    for (const Case& c : cases)
    {
        const Outcome refused = Take(session->ConfigureMediaPreviewAudio(c.id, c.device, c.volume, false));
        // The volume serves as the label of the failing case, as these rows carry no name.
        EXPECT_EQ(refused.code, c.code) << c.volume;
        EXPECT_EQ(refused.message, Shown(c.message)) << c.volume;
    }
    EXPECT_EQ(MonitorDevice(), L"default");
    EXPECT_EQ(Take(session->ConfigureMediaPreviewAudio(L"a", L"dev", 1.0, false)).code, 0u);
}

// The audio graph fails while the preview's sound is being routed: nothing of the
// preview stays, and monitor 0 is not left with it.
TEST_F(MediaPreviews, AnAudioFailureWhileRoutingLeavesNoPreviewBehind)
{
    // Stopping the graph up front makes the open fail partway, at the step that routes the sound,
    // rather than at the argument checks.
    session->AudioGraph()->Stop();
    // This failure leaves as an exception and not as a result code, so the cleanup checked below
    // has to happen while the exception passes through.
    EXPECT_ANY_THROW(session->OpenMediaPreviewSource(L"half", clip, false, false));
    EXPECT_TRUE(session->MediaPreviewIds().empty());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"");
    // The provider session must go too. Otherwise the id would still count as in use, and a later
    // open under it would be refused.
    EXPECT_EQ(session->SourceProviders()->FindSession(L"half"), nullptr);
}

// The session's shutdown takes the previews down before the catalog goes.
TEST_F(MediaPreviews, ShutdownClosesEveryPreview)
{
    ASSERT_EQ(Open(L"a", clip).code, 0u);
    ASSERT_EQ(Open(L"b", clip).code, 0u);
    // Only the shutdown is started here; the session object stays alive so that its state can
    // still be read below.
    session->BeginDestroy();
    EXPECT_TRUE(session->MediaPreviewIds().empty());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"");
}

// A display whose feed names an open media preview shows it; once the preview is closed,
// the id names nothing a display can show.
class MediaPreviewDisplays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        // The session is shared here because the runtime handle made below refers to it as well,
        // and the display export reaches it through that handle.
        session = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        ASSERT_NE(session->GraphicsSession(), nullptr) << Narrow(session->Outcome().graphicsStartupMessage);
        ASSERT_NE(session->AudioGraph(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        clip = Core::Paths::ToWideText(MakeClip(folder.Path(), "tone.mp4", true));
        // Creating a handle takes two steps: a token is reserved first and then handed to the
        // creation.
        std::uint64_t token = 0;
        ASSERT_EQ(Runtime::ReserveRuntimeCreation(token).code, Runtime::RuntimeCode::Success);
        Runtime::RuntimeHandle handle;
        ASSERT_EQ(Runtime::CreateRuntimeHandle(session, handle, token).code, Runtime::RuntimeCode::Success);
        // Set only once the creation has succeeded. If an earlier assertion stops SetUp, the
        // handle stays zero, and TearDown can tell from its id that there is nothing to destroy.
        runtime = Runtime::ToAbiHandle(handle);
        view = Orvex::Platform::Gpu::HeadlessView::Create(64, 36);
    }
    void TearDown() override
    {
        Runtime::RuntimeHandle handle = Runtime::FromAbiHandle(runtime);
        // The fixture lets go of its own reference before the handle is destroyed, so that it does
        // not keep the session alive through the drain below.
        session.reset();
        if (handle.id != 0)
        {
            Runtime::DestroyRuntimeHandle(handle);
            EXPECT_EQ(Runtime::DrainRetiringRuntime(Runtime::DrainWithoutLimit).code, Runtime::RuntimeCode::Success);
        }
        // Comes last, while the view is still held as a member, so blocks queued during the
        // teardown finish before the fixture's members are destroyed.
        Orvex::Platform::Gpu::WaitForQueuedBlocks();
    }

    // Fills a complete attach record for a thumbnail fed by the preview id and returns the
    // export's outcome. The feed's id is the same on every call, so a different outcome comes from
    // the preview's state or from the surface and generation passed in.
    Outcome AttachThumbnail(const std::u16string& surface, std::uint64_t generation)
    {
        OrvexRuntimeDisplayAttachArgs args{};
        args.size = sizeof(args);
        args.nativeSurfaceSize = 32;
        args.nativeSurfaceKind = ORVEX_RUNTIME_NATIVE_SURFACE_HEADLESS_VIEW;
        args.nativeSurfaceHandle = reinterpret_cast<std::uint64_t>(view->Handle());
        // A text view carries a pointer and a length in UTF-16 units, not a copy. The string it
        // points to must live until the export has returned, which the caller's argument does
        // here.
        args.surfaceId = {sizeof(OrvexRuntimeTextView), 0, surface.c_str(), surface.size()};
        args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_THUMBNAIL;
        // Width and height repeat the 64 by 36 that the headless view was created with.
        args.pixelWidth = 64;
        args.pixelHeight = 36;
        args.contentsScale = 1.0;
        args.secondScale = 1.0;
        args.canvasCoverage = 1.0;
        args.visible = 1;
        args.generation = generation;
        args.feed.size = sizeof(args.feed);
        args.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_PROVIDER_PREVIEW;
        args.feed.sourceId = {sizeof(OrvexRuntimeTextView), 0, previewId.c_str(), previewId.size()};
        return Take(orvex_runtime_graphics_attach_display(runtime, &args));
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::shared_ptr<ApplicationSession> session;
    OrvexRuntimeHandle runtime{};
    std::shared_ptr<Orvex::Platform::Gpu::HeadlessView> view;
    std::wstring clip;
    // The same id as the wide "tool-clip" that the test opens, spelled in UTF-16 as the exports
    // take it. The two must be changed together, or the feed would name nothing.
    const std::u16string previewId = u"tool-clip";
};

// The same surface id is refused first and accepted second, so a refused attach does not block a
// later one. The generation rises with each attempt.
TEST_F(MediaPreviewDisplays, AThumbnailOnAPreviewsFeedAttachesOnlyWhileThePreviewIsOpen)
{
    const Outcome early = AttachThumbnail(u"thumb", 1);
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(early.message, Shown(Runtime::UiMessage(L"native.519870f9d5f8be50")));

    ASSERT_EQ(Take(session->OpenMediaPreviewSource(L"tool-clip", clip, false, false)).code, 0u);
    const Outcome attached = AttachThumbnail(u"thumb", 2);
    EXPECT_EQ(attached.code, 0u) << Narrow(attached.message);
    ASSERT_TRUE(session->CloseMediaPreviewSource(L"tool-clip").Succeeded());
    // A fresh surface id is used, so the refusal concerns the closed preview and not a surface
    // that is already attached.
    EXPECT_EQ(AttachThumbnail(u"thumb-2", 3).code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

// A runtime handle no runtime owns: a record in contract reaches its check (code 5).
constexpr OrvexRuntimeHandle kStaleRuntime{987654, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};

// The handle is stale on purpose, which makes the code tell how far a call got: 1 means the record
// was refused first, 5 means the record passed and the handle was looked at.
TEST(MediaPreviewExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle none = kStaleRuntime;
    const std::wstring open = Shown(L"Media preview open arguments did not match the T1 ABI contract.");
    // Starts from a record that is in contract and lets the caller spoil one field, so each
    // refusal has a single cause. The file need not exist, since the stale handle ends the call
    // before any open.
    const auto openWith = [&](auto change)
    {
        OrvexRuntimeMediaPreviewOpenArgs args{};
        args.size = sizeof(args);
        args.previewId = u"p";
        args.filePath = u"/tmp/a.mp4";
        change(args);
        return Take(orvex_runtime_media_preview_open(none, &args));
    };
    EXPECT_EQ(Take(orvex_runtime_media_preview_open(none, nullptr)).message, open);
    EXPECT_EQ(openWith([](auto& a) { a.size = 31; }).message, open);
    EXPECT_EQ(openWith([](auto& a) { a.previewId = u""; }).message, open);
    EXPECT_EQ(openWith([](auto& a) { a.filePath = nullptr; }).message, open);
    // The flags are integers but only 0 and 1 are in contract: 2 is refused here, while 1 gets
    // through to the handle check below.
    EXPECT_EQ(openWith([](auto& a) { a.loop = 2; }).message, open);
    EXPECT_EQ(openWith([](auto& a) { a.muted = 2; }).message, open);
    EXPECT_EQ(openWith([](auto& a) { a.loop = 2; }).code, 1u);
    EXPECT_EQ(openWith([](auto& a) { a.loop = 1; }).code, 5u) << "in contract, the handle is checked";

    const std::wstring audio = Shown(L"Media preview audio arguments did not match the T1 ABI contract.");
    // The base record sits on the upper edge of the range, volume 1.0, and passes unchanged in the
    // last call. The smallest steps outside, 1.0000001 and -0.0001, are refused, so the export
    // keeps the same limits as the session.
    const auto audioWith = [&](auto change)
    {
        OrvexRuntimeMediaPreviewAudioArgs args{};
        args.size = sizeof(args);
        args.previewId = u"p";
        args.monitorDeviceId = u"default";
        args.volume = 1.0;
        change(args);
        return Take(orvex_runtime_media_preview_configure_audio(none, &args));
    };
    EXPECT_EQ(audioWith([](auto& a) { a.volume = 1.0000001; }).message, audio);
    EXPECT_EQ(audioWith([](auto& a) { a.volume = std::numeric_limits<double>::quiet_NaN(); }).message, audio);
    // Reserved fields must be zero, so a caller has to clear the record before filling it.
    EXPECT_EQ(audioWith([](auto& a) { a.reserved1 = 1; }).message, audio);
    EXPECT_EQ(audioWith([](auto& a) { a.muted = 2; }).message, audio);
    EXPECT_EQ(audioWith([](auto& a) { a.monitorDeviceId = u""; }).message, audio);
    EXPECT_EQ(audioWith([](auto& a) { a.volume = -0.0001; }).code, 1u);
    EXPECT_EQ(audioWith([](auto&) {}).code, 5u);

    // Only the size is filled in, so the preview id is still null and that alone puts the record
    // out of contract.
    OrvexRuntimeMediaPreviewCloseArgs close{};
    close.size = sizeof(close);
    EXPECT_EQ(Take(orvex_runtime_media_preview_close(none, &close)).message,
              Shown(L"Media preview close arguments did not match the T1 ABI contract."));
}

// The snapshot exports write into a record owned by the caller. A refusal must leave that record
// untouched, so the tests read the fields back after the call.
TEST(SourceViewExports, RecordsOutOfContractAreRefusedAndLeftAsTheyCame)
{
    const OrvexRuntimeHandle none = kStaleRuntime;
    OrvexRuntimeSourceProviderSessionSnapshot session{};
    session.size = 192;
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_session_snapshot(none, u"s", &session)).message,
              Shown(L"Source provider session snapshot arguments did not match the provider ABI contract."));
    EXPECT_EQ(session.size, 192u);
    OrvexRuntimeSourceProviderPlaybackSnapshot playback{};
    playback.size = 168;
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_playback_snapshot(none, u"s", &playback)).message,
              Shown(L"Source provider playback snapshot arguments did not match the provider ABI contract."));
    playback.size = sizeof(playback);
    int held = 0;
    // The address of a local serves as a recognisable owner. A record with an owner still holds an
    // earlier result, and overwriting it would lose the pointer, so the call is refused and the
    // same address must be there afterwards.
    playback.owner = &held;
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_playback_snapshot(none, u"s", &playback)).code, 1u)
        << "a record still filled is not filled again";
    EXPECT_EQ(playback.owner, &held);
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_playback_snapshot(none, nullptr, &playback)).code, 1u);

    OrvexRuntimeSourceProviderCommandArgs command{};
    command.size = sizeof(command);
    command.sourceId = u"s";
    command.kind = 103;
    // Minus one is the nearest value outside the range. Zero, tried next, is a valid target and
    // gets as far as the handle check.
    command.timeNs = -1;
    EXPECT_EQ(Take(orvex_runtime_source_provider_execute_command(none, &command)).message,
              L"Media cursor set command requires a non-negative target time.");
    command.timeNs = 0;
    EXPECT_EQ(Take(orvex_runtime_source_provider_execute_command(none, &command)).code, 5u);
    // With the owner cleared, the record that was refused above is in contract again and reaches
    // the handle, which shows that the owner was the reason.
    playback.owner = nullptr;
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_playback_snapshot(none, u"s", &playback)).code, 5u);
    session.size = sizeof(session);
    EXPECT_EQ(Take(orvex_runtime_source_provider_get_session_snapshot(none, u"s", &session)).code, 5u);
}

} // namespace
