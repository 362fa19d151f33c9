/*
 * Drives a browser capture hub with made-up workspaces, frames and audio, and checks what reaches
 * the sinks of the sources subscribed to it. A source subscribes when it is shown or activated;
 * the latest workspace text then decides which tab it follows, and that tab's frames go to its
 * sink. Its health moves with the same state: closed, waiting, sharing or tab closed. The fixture
 * holds the hub, the factory for its sources and a counter of demand calls, while the recording
 * sink keeps frames in order so that tests can check blanks and numbering.
 */
#include "runtime/browser/OBrowserCapture.h"

#include "orvex/runtime/gpu_records.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
using namespace Orvex::Native::Runtime::Providers;
using Orvex::Native::Core::MediaFrameOrigin;
namespace Av = Orvex::Native::Runtime::Av;

// What a capture source's sinks received, in order.
class RecordingSink final : public Av::IRuntimeVideoSink, public Av::IRuntimeAudioSink
{
public:
    // One submitted frame, cut down to what the tests compare. The borrowed field tells which sink
    // method was called, not what the view's own flags say, so it shows the path the hub chose.
    struct Frame
    {
        bool blank = false;
        bool borrowed = false;
        std::uint64_t sequence = 0;
        std::uint64_t identity = 0; // the origin's generation; 0 without an origin
        std::uint32_t width = 0;
    };

    // Frames on this path are recorded as blank without a look at their pixels, because the blank
    // picture is what these tests expect here. They are admitted whatever the admission field
    // says, so a sink set to refuse GPU frames still takes its blanks.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& view, const MediaFrameOrigin* origin) override
    {
        // The view is copied, but not the memory its planes point to. A test may compare the plane
        // pointers afterwards but must not read through them.
        lastBlank = view;
        frames.push_back({true, false, view.sequenceNumber, origin != nullptr ? origin->Generation : 0, view.format.width});
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // The texture's shared owner is released when this returns, which is fine for a sink that
    // notes numbers and sizes and never reads the texture.
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view,
                                                     const MediaFrameOrigin* origin, std::shared_ptr<void>,
                                                     std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return Gpu(view, origin, false);
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view,
                                                             const MediaFrameOrigin* origin, const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return Gpu(view, origin, true);
    }
    // The sequence number is enough to tell which block arrived, so nothing else of it is kept.
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Av::AudioPlaybackPosition*) override
    {
        audio.push_back(block.sequenceNumber);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    // Gives a running total, since the recorded frames are not cleared between steps. Tests
    // therefore compare with the count so far, as in 1 after Show and 2 after the tab closes.
    std::size_t Blanks() const
    {
        std::size_t count = 0;
        for (const Frame& frame : frames)
        {
            count += frame.blank ? 1 : 0;
        }
        return count;
    }

    // The answer given to GPU frames. A test sets it to a full queue to play a sink that refuses
    // them.
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_ADMITTED;
    std::vector<Frame> frames;
    std::vector<std::uint64_t> audio;
    OrvexRuntimeVideoFrameView lastBlank{};

private:
    // Records the frame before answering, so a refused frame still counts in the list and its
    // number can be checked.
    OrvexRuntimeQueueAdmission Gpu(const OrvexRuntimeGpuTextureFrameView& view, const MediaFrameOrigin* origin,
                                   bool borrowed)
    {
        frames.push_back({false, borrowed, view.sequenceNumber, origin != nullptr ? origin->Generation : 0,
                          view.format.width});
        if (origin != nullptr)
        {
            // A frame without an origin leaves the earlier value in place, so this is the index of
            // the last frame that had one.
            lastOriginFrameIndex = origin->FrameIndex;
        }
        return admission;
    }

public:
    std::int64_t lastOriginFrameIndex = 0;
};

// This helper and the two after it set the kind together with the matching value field. The
// capture settings are checked by kind, so a test makes a wrongly typed setting by calling the
// wrong helper for a key.
SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting Flag(std::wstring key, bool value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

SourceProviderSetting Number(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

// Settings for a source tied to one tab by its key. The key is passed on unchecked, so tests can
// also hand in an empty or an overlong one.
SourceProviderSettings Specific(std::wstring key, bool audio = true)
{
    return {Text(L"captureMode", L"SpecificTab"), Text(L"tabKey", std::move(key)), Flag(L"captureAudio", audio)};
}

// The number 9000 is far from what a subscription gives out here, so a sink that sees 2 or 3
// proves that frames are renumbered. The borrowed flag decides which of the two GPU methods the
// sink is called through.
OrvexRuntimeGpuTextureFrameView GpuFrame(bool borrowed = true, std::uint32_t width = 640)
{
    OrvexRuntimeGpuTextureFrameView view{};
    // The structure carries its own size, so it must be set before the view is handed over.
    view.size = sizeof(view);
    view.format.width = width;
    view.format.height = 360;
    view.resource.flags = borrowed ? ORVEX_GPU_TEXTURE_FLAG_BORROWED : 0;
    view.sequenceNumber = 9000;
    return view;
}

// Audio numbers reach the sink unchanged, unlike those of video frames, so tests use them to name
// blocks.
OrvexRuntimeAudioBlockView AudioBlock(std::uint64_t sequence)
{
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(block);
    block.sequenceNumber = sequence;
    return block;
}

// {"active":A,"tabs":[{"id":..,"captureKey":..,"documentRevision":..},...]}
struct Tab
{
    int id;
    std::wstring key;
    int revision = 0;
};

// Keys are pasted in without JSON escaping, so a key with a quote or a backslash would make the
// text invalid. The test that uses such a key sends no workspace. An active id of 0 is how tests
// say that no tab is active.
std::wstring Workspace(int active, const std::vector<Tab>& tabs)
{
    std::wstring text = L"{\"active\":" + std::to_wstring(active) + L",\"tabs\":[";
    for (std::size_t i = 0; i < tabs.size(); ++i)
    {
        text += (i == 0 ? L"" : L",");
        text += L"{\"id\":" + std::to_wstring(tabs[i].id) + L",\"captureKey\":\"" + tabs[i].key +
                L"\",\"documentRevision\":" + std::to_wstring(tabs[i].revision) + L"}";
    }
    return text + L"]}";
}

class OBrowserCaptureSource : public ::testing::Test
{
protected:
    // The sinks are attached by reference, so the sink has to outlive the instance; tests declare
    // it first for that reason. With a null sink nothing is attached, which gives a source that
    // cannot be shown.
    std::unique_ptr<ISourceProviderInstance> Make(SourceProviderSettings settings, RecordingSink* sink,
                                                  std::wstring sourceId = L"capture-1")
    {
        SourceProviderCreateContext context;
        context.source.id = std::move(sourceId);
        context.source.provider_key = L"OBrowserCapture";
        context.source.source_type_value = 83;
        context.settings = std::move(settings);
        std::unique_ptr<ISourceProviderInstance> instance = factory.CreateProvider(context);
        if (sink != nullptr)
        {
            instance->AttachVideoSink(*sink);
            instance->AttachAudioSink(*sink);
        }
        return instance;
    }

    // Counts the hub's demand callback, which comes once when a subscription starts and once when
    // it ends, so Show and then Hide give 2. It is declared before the hub because the callback
    // refers to it, and members are destroyed in reverse order.
    std::atomic<int> demand{0};
    std::shared_ptr<OBrowserCapture> capture = std::make_shared<OBrowserCapture>([this] { ++demand; });
    // Shares ownership of the hub, so the sources it makes and the calls of a test meet in the
    // same object.
    OBrowserCaptureFactory factory{capture};
};

TEST_F(OBrowserCaptureSource, SettingsAreReadIntoATargetOrRefusedWithTheirKey)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings settings;
        std::wstring key; // empty: valid
    };
    const std::wstring longest(128, L'k');
    // An empty key is fine for the active tab but not for a specific one, while a key over 128
    // characters is refused in both modes. Mode names are compared with case. A setting of the
    // wrong kind is refused under its own message key, even if its value could be converted, as
    // with the number 1 for audio.
    const Case cases[] = {
        {"no settings are the active tab", {}, L""},
        {"active tab with an empty key", {Text(L"captureMode", L"ActiveTab"), Text(L"tabKey", L"")}, L""},
        {"specific tab with a key", Specific(L"tab-a"), L""},
        {"a key of 128 characters", Specific(longest), L""},
        {"specific tab with an empty key", Specific(L""), L"oBrowserCapture.invalidTarget"},
        {"a key of 129 characters, specific", Specific(longest + L"k"), L"oBrowserCapture.invalidTarget"},
        {"a key of 129 characters, active", {Text(L"tabKey", longest + L"k")}, L"oBrowserCapture.invalidTarget"},
        {"a mode in lower case", {Text(L"captureMode", L"activetab")}, L"oBrowserCapture.invalidTarget"},
        {"audio given as text", {Text(L"captureAudio", L"true")}, L"oBrowserCapture.invalidAudioType"},
        {"audio given as a number", {Number(L"captureAudio", 1)},
         L"oBrowserCapture.invalidAudioType"},
        {"the mode given as a flag", {Flag(L"captureMode", true)}, L"oBrowserCapture.invalidModeType"},
        {"the key given as a flag", {Flag(L"tabKey", true)}, L"oBrowserCapture.invalidTabType"},
        {"the last of a repeated key wins",
         {Text(L"captureMode", L"Bogus"), Text(L"captureMode", L"SpecificTab"), Text(L"tabKey", L"x")},
         L""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        OBrowserCapture::Target target;
        // The settings hold no source id, so reading them must leave the one already in the
        // target, whether they are accepted or refused.
        target.sourceId = L"kept";
        const SourceProviderResult result = OBrowserCapture::ReadTarget(test.settings, target);
        EXPECT_EQ(target.sourceId, L"kept");
        SourceProviderCreateContext context;
        context.settings = test.settings;
        // The factory's check has to agree with the reader, or a source could pass validation and
        // then fail when it is made.
        const SourceProviderResult validated = factory.ValidateSettings(context);
        if (test.key.empty())
        {
            EXPECT_TRUE(result.Succeeded()) << std::string(result.messageKey.begin(), result.messageKey.end());
            EXPECT_TRUE(validated.Succeeded());
        }
        else
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(result.messageKey, test.key);
            EXPECT_FALSE(result.message.empty());
            EXPECT_EQ(validated.messageKey, test.key);
        }
    }
    OBrowserCapture::Target target;
    // The target is used again below, so its values must all differ from the defaults for the
    // second read to prove anything.
    ASSERT_TRUE(OBrowserCapture::ReadTarget(Specific(L"tab-a", false), target).Succeeded());
    EXPECT_EQ(target.mode, L"SpecificTab");
    EXPECT_EQ(target.tabKey, L"tab-a");
    EXPECT_FALSE(target.captureAudio);
    // Reading again starts from the defaults.
    ASSERT_TRUE(OBrowserCapture::ReadTarget({}, target).Succeeded());
    EXPECT_EQ(target.mode, L"ActiveTab");
    EXPECT_TRUE(target.tabKey.empty());
    EXPECT_TRUE(target.captureAudio);
}

TEST_F(OBrowserCaptureSource, ASourceShownBeforeTheBrowserOpensReportsClosedThenWaitingThenSharing)
{
    RecordingSink sink;
    const auto source = Make({}, &sink);
    EXPECT_EQ(source->Health().statusText, L"Open the OBrowser to start sharing.");
    ASSERT_TRUE(source->Show().Succeeded());
    auto health = source->Health();
    EXPECT_EQ(health.statusText, L"Open the OBrowser to start sharing.");
    EXPECT_EQ(health.messageKey, L"oBrowserCapture.closed");
    EXPECT_EQ(health.state, SourceProviderHealthState::Warning);
    // One demand call for the new subscription; asking for the health adds none.
    EXPECT_EQ(demand.load(), 1);
    // Subscribing sends the blank frame: a one-pixel BGRA picture without pixels.
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_TRUE(sink.frames[0].blank);
    EXPECT_EQ(sink.frames[0].sequence, 1u);
    EXPECT_EQ(sink.lastBlank.format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(sink.lastBlank.format.width, 1u);
    EXPECT_EQ(sink.lastBlank.format.height, 1u);
    EXPECT_EQ(sink.lastBlank.format.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(sink.lastBlank.format.colorRange, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    // With no pixels to read, the clear flag checked next is what tells the sink to empty the
    // picture.
    EXPECT_EQ(sink.lastBlank.planes[0].data, nullptr);
    EXPECT_NE(sink.lastBlank.presentationFlags & ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR, 0u);
    // The presentation time counts in nanoseconds.
    EXPECT_EQ(sink.lastBlank.presentationTime.timebaseDenominator, 1'000'000'000u);

    capture->Workspace(Workspace(7, {{7, L"seven"}}));
    EXPECT_EQ(source->Health().statusText, L"Waiting for the browser page.");
    EXPECT_EQ(demand.load(), 1); // a workspace changes no demand

    // A frame the sink refuses does not make the source share.
    sink.admission = ORVEX_RUNTIME_QUEUE_FULL;
    // The caller hears "admitted" although the sink's queue is full: a sink's refusal stays
    // between the hub and that subscription and shows in the health alone.
    EXPECT_EQ(capture->Video(7, true, GpuFrame()), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    sink.admission = ORVEX_RUNTIME_QUEUE_ADMITTED;
    // The second argument is false this time, yet the frame reaches a source that follows the
    // active tab. The match is made by the active id of the workspace, which is 7.
    capture->Video(7, false, GpuFrame());
    health = source->Health();
    EXPECT_EQ(health.statusText, L"Sharing browser page.");
    EXPECT_EQ(health.state, SourceProviderHealthState::Live);
    // The subscription numbers its own frames and marks them with the tab's identity.
    ASSERT_EQ(sink.frames.size(), 3u);
    // The refused frame used up number 2, so the accepted one is number 3. The blank frame at the
    // start was number 1, and the 9000 from the incoming view does not appear.
    EXPECT_EQ(sink.frames[1].sequence, 2u);
    EXPECT_EQ(sink.frames[2].sequence, 3u);
    EXPECT_NE(sink.frames[2].identity, 0u);
    // The origin carries the tab's identity but no frame position, which the index -1 expresses.
    EXPECT_EQ(sink.lastOriginFrameIndex, -1);

    // Closing the browser clears the picture and reports closed again.
    capture->Close();
    EXPECT_EQ(sink.Blanks(), 2u);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.closed");
    capture->Video(7, true, GpuFrame());
    // Still four: two blanks and two pictures. After closing, no tab is known, so the frame for
    // tab 7 finds no source.
    EXPECT_EQ(sink.frames.size(), 4u);

    // Reopened without the tab: the picture was cleared already, no second blank frame.
    capture->Workspace(Workspace(0, {{8, L"eight"}}));
    EXPECT_EQ(sink.Blanks(), 2u);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.tabClosed");

    ASSERT_TRUE(source->Hide().Succeeded());
    // Hiding sends a blank even though the picture was already cleared, because the end of a
    // subscription sends one regardless of state.
    EXPECT_EQ(sink.Blanks(), 3u);
    // One call for Show and one for Hide. Closing and reopening the browser in between added none.
    EXPECT_EQ(demand.load(), 2);
}

TEST_F(OBrowserCaptureSource, ClosingTheChosenTabSendsOneBlankFrameAndReportsTheTabClosed)
{
    RecordingSink sink;
    const auto source = Make(Specific(L"news"), &sink);
    ASSERT_TRUE(source->Show().Succeeded());
    // The source finds its tab by key, so it follows id 4 although 1 is the active one.
    capture->Workspace(Workspace(1, {{1, L"home"}, {4, L"news"}}));
    capture->Video(4, false, GpuFrame());
    capture->Video(1, true, GpuFrame()); // another tab's frame is not this source's
    // The blank from Show and the picture of tab 4.
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");

    capture->Workspace(Workspace(1, {{1, L"home"}}));
    // The loss of the tab sends the blank at once, without waiting for another frame, so the last
    // picture of a closed tab does not stay on screen.
    EXPECT_EQ(sink.Blanks(), 2u);
    EXPECT_TRUE(sink.frames.back().blank);
    EXPECT_EQ(source->Health().statusText, L"The selected tab is closed. Choose another tab to share.");
    // The same workspace again sends nothing more.
    capture->Workspace(Workspace(1, {{1, L"home"}}));
    EXPECT_EQ(sink.Blanks(), 2u);

    // The tab comes back under another id: the source waits for its first frame.
    capture->Workspace(Workspace(1, {{1, L"home"}, {9, L"news"}}));
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    capture->Video(9, false, GpuFrame());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");
}

TEST_F(OBrowserCaptureSource, SwitchingTheActiveTabMovesTheSourceWithoutABlankFrame)
{
    RecordingSink sink;
    const auto source = Make({}, &sink);
    // Sent before the source subscribes. The hub keeps the table, so the source starts out waiting
    // rather than closed.
    capture->Workspace(Workspace(1, {{1, L"a"}, {2, L"b"}}));
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    capture->Video(1, true, GpuFrame());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");

    capture->Workspace(Workspace(2, {{1, L"a"}, {2, L"b"}}));
    // The one blank is from the start. On a switch the old tab's picture stays until the new tab
    // delivers, which avoids a flash of nothing.
    EXPECT_EQ(sink.Blanks(), 1u);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    // Tab 1 is no longer the active one in the workspace, so its frame is dropped even with true
    // as the second argument, and the count stays at 2.
    capture->Video(1, true, GpuFrame());
    EXPECT_EQ(sink.frames.size(), 2u);
    // A texture that is not borrowed has to arrive through the other GPU method, and it makes the
    // source share just the same.
    capture->Video(2, true, GpuFrame(false));
    ASSERT_EQ(sink.frames.size(), 3u);
    EXPECT_FALSE(sink.frames.back().borrowed);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");

    // Whatever the host names active counts, even no tab.
    capture->Workspace(Workspace(0, {{1, L"a"}, {2, L"b"}}));
    // Both tabs are still open, but a source on the active tab has nothing to follow, so it is
    // treated like one whose tab was closed and gets a blank.
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.tabClosed");
    EXPECT_EQ(sink.Blanks(), 2u);
}

TEST_F(OBrowserCaptureSource, AWorkspaceTabTableIsTakenWholeOrIgnored)
{
    RecordingSink sink;
    // The key of the last tab in a full table. If a table were cut short or taken in part, this
    // source would lose its tab and its health would show it.
    const auto source = Make(Specific(L"k64"), &sink);
    ASSERT_TRUE(source->Show().Succeeded());
    std::vector<Tab> tabs;
    for (int id = 1; id <= 64; ++id)
    {
        tabs.push_back({id, L"k" + std::to_wstring(id)});
    }
    capture->Workspace(Workspace(1, tabs));
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");

    // 65 tabs, a text that does not parse, or no "tabs" array: the old table stays.
    std::vector<Tab> tooMany = tabs;
    // Removing one tab and adding two gives 63 + 2 = 65, one over the limit. Had the first 64 of
    // them been taken, k64 would be missing and the source would report its tab closed.
    tooMany.erase(tooMany.begin() + 63); // would drop "k64"
    tooMany.push_back({65, L"k65"});
    tooMany.push_back({66, L"k66"});
    ASSERT_EQ(tooMany.size(), 65u);
    for (const std::wstring& text : {Workspace(1, tooMany), std::wstring(L"{\"tabs\":["), std::wstring(L"{\"active\":1}"),
                                     std::wstring(L"[]")})
    {
        capture->Workspace(text);
        EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
        // Still the blank from Show: an ignored text must not disturb the picture either.
        EXPECT_EQ(sink.Blanks(), 1u);
    }

    // Tabs with no id, a negative revision or an id past 32 bits are skipped.
    capture->Workspace(L"{\"active\":1,\"tabs\":[{\"captureKey\":\"k64\"},{\"id\":64,\"captureKey\":\"k64\","
                       L"\"documentRevision\":-1},{\"id\":4294967360,\"captureKey\":\"k64\"}]}");
    // The third id is 2^32 + 64, which would become 64 if cut to 32 bits and so bring the tab
    // back. The table itself is well formed, so it replaces the old one, and with its three
    // entries skipped it holds no tab.
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.tabClosed");

    // Text that is no Unicode is the caller's error.
    const wchar_t lone[] = {L'{', static_cast<wchar_t>(0xD800), L'}', 0};
    // Unlike broken JSON, which is ignored, this throws. The text holds a high surrogate with no
    // partner, so it cannot be converted to another Unicode form.
    EXPECT_THROW(capture->Workspace(lone), std::invalid_argument);
    // An empty text closes the browser.
    capture->Workspace(L"");
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.closed");
}

TEST_F(OBrowserCaptureSource, ATabKeepsItsFrameIdentityUntilItsKeyOrRevisionChanges)
{
    RecordingSink sink;
    const auto source = Make({}, &sink);
    ASSERT_TRUE(source->Show().Succeeded());
    // Applies a workspace, sends one frame from tab 3 and returns the identity that the sink saw.
    // Tab 3 must be active in the given text, or the last frame would be an older one.
    const auto identityAfter = [&](const std::wstring& workspace)
    {
        capture->Workspace(workspace);
        capture->Video(3, true, GpuFrame());
        return sink.frames.back().identity;
    };
    const std::uint64_t first = identityAfter(Workspace(3, {{3, L"page", 1}}));
    // The same table sent again must not renew the identity; a change would tell the sink that the
    // content was replaced.
    EXPECT_EQ(identityAfter(Workspace(3, {{3, L"page", 1}})), first);
    const std::uint64_t revised = identityAfter(Workspace(3, {{3, L"page", 2}}));
    EXPECT_NE(revised, first);
    // Here the revision stays at 2 and the key alone changes. The last check sends an entry with
    // revision 5 before this same one: had the earlier entry taken effect even briefly, the
    // identity would no longer match.
    const std::uint64_t rekeyed = identityAfter(Workspace(3, {{3, L"other", 2}}));
    EXPECT_NE(rekeyed, revised);
    EXPECT_NE(rekeyed, first);
    // A later element with the same id replaces the earlier one.
    EXPECT_EQ(identityAfter(Workspace(3, {{3, L"x", 5}, {3, L"other", 2}})), rekeyed);
}

TEST_F(OBrowserCaptureSource, AudioReachesOnlySourcesOfTheTabThatCaptureIt)
{
    RecordingSink withAudio;
    RecordingSink withoutAudio;
    RecordingSink otherTab;
    // Two sources share one tab but differ in the audio setting, and the third follows another
    // tab, so each reason for not getting audio has its own sink.
    const auto a = Make(Specific(L"music"), &withAudio, L"a");
    const auto b = Make(Specific(L"music", false), &withoutAudio, L"b");
    const auto c = Make(Specific(L"mail"), &otherTab, L"c");
    // Pointers are used because the instances are held by unique pointers and cannot be copied
    // into the list.
    for (const auto* source : {&a, &b, &c})
    {
        ASSERT_TRUE((*source)->Show().Succeeded());
    }
    // Before the browser opens no source has a tab, and tab 0 is no tab.
    capture->Audio(0, false, AudioBlock(10));
    capture->Workspace(Workspace(2, {{2, L"music"}, {3, L"mail"}}));
    capture->Audio(2, false, AudioBlock(11));
    capture->Audio(0, false, AudioBlock(12));
    capture->Audio(-2, false, AudioBlock(13));
    // Block 10 came before there was a workspace, and 12 and 13 carry ids that name no tab, so 11
    // is left.
    EXPECT_EQ(withAudio.audio, std::vector<std::uint64_t>{11});
    EXPECT_TRUE(withoutAudio.audio.empty());
    EXPECT_TRUE(otherTab.audio.empty());

    // A source without an audio sink takes video only.
    SourceProviderCreateContext context;
    context.source.id = L"d";
    context.settings = Specific(L"music");
    RecordingSink videoSink;
    const auto videoOnly = factory.CreateProvider(context);
    videoOnly->AttachVideoSink(videoSink);
    ASSERT_TRUE(videoOnly->Show().Succeeded());
    // The source in question does capture audio and follows this tab; the missing audio sink is
    // what keeps the block from it. The other source on the tab must still get it.
    capture->Audio(2, true, AudioBlock(14));
    EXPECT_TRUE(videoSink.audio.empty());
    EXPECT_EQ(withAudio.audio, (std::vector<std::uint64_t>{11, 14}));
}

TEST_F(OBrowserCaptureSource, PinnedTabsListEachChosenKeyOnceInOrder)
{
    // The list is valid JSON even with nothing in it. No workspace is sent in this test, so the
    // list depends on what the shown sources chose, not on tabs being open.
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[]}");
    RecordingSink sink;
    const auto active = Make({}, &sink, L"active");
    ASSERT_TRUE(active->Show().Succeeded());
    // A source on the active tab names no key, so it pins nothing.
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[]}");
    const auto z = Make(Specific(L"z"), &sink, L"z");
    const auto a1 = Make(Specific(L"a\"b"), &sink, L"a1");
    const auto a2 = Make(Specific(L"a\"b"), &sink, L"a2");
    const auto hidden = Make(Specific(L"m"), &sink, L"hidden");
    for (const auto* source : {&z, &a1, &a2})
    {
        ASSERT_TRUE((*source)->Show().Succeeded());
    }
    // The keys come sorted, not in the order of showing, since z was shown first. The quote is
    // escaped, two sources with one key give one entry, and m is absent because its source was
    // never shown.
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[\"a\\\"b\",\"z\"]}");
    ASSERT_TRUE(a1->Hide().Succeeded());
    // The key stays pinned while the second source still uses it.
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[\"a\\\"b\",\"z\"]}");
    ASSERT_TRUE(a2->Hide().Succeeded());
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[\"z\"]}");
}

TEST_F(OBrowserCaptureSource, DrawingTargetsMapShownSourcesToTheirTabsKey)
{
    RecordingSink sink;
    const auto news = Make(Specific(L"news"), &sink, L"source-news");
    const auto active = Make({}, &sink, L"source-active");
    const auto gone = Make(Specific(L"gone"), &sink, L"source-gone");
    for (const auto* source : {&news, &active, &gone})
    {
        ASSERT_TRUE((*source)->Show().Succeeded());
    }
    // The sources are shown, but without a workspace none of them has a tab to draw.
    EXPECT_TRUE(capture->DrawingTargets().empty());
    capture->Workspace(Workspace(1, {{1, L"home"}, {2, L"news"}}));
    // The active source is mapped through the active id 1 to the key "home". The source for "gone"
    // is left out because no open tab has that key.
    EXPECT_EQ(capture->DrawingTargets(),
              (std::map<std::wstring, std::wstring>{{L"source-active", L"home"}, {L"source-news", L"news"}}));
}

TEST_F(OBrowserCaptureSource, The129thShowIsRefusedUntilAnotherSourceHides)
{
    RecordingSink sink;
    std::vector<std::unique_ptr<ISourceProviderInstance>> sources;
    // Fills the hub to its limit of 128 subscriptions. They count one by one even though they
    // share a sink and a target.
    for (int i = 0; i < 128; ++i)
    {
        sources.push_back(Make({}, &sink, L"s" + std::to_wstring(i)));
        ASSERT_TRUE(sources.back()->Show().Succeeded()) << i;
    }
    const auto extra = Make({}, &sink, L"extra");
    const SourceProviderResult refused = extra->Show();
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(refused.messageKey, L"oBrowserCapture.limit");
    EXPECT_EQ(refused.message, L"Browser capture could not start. Close an unused capture and try again.");
    // A refused Show makes no demand call, so the count is still that of the 128 accepted ones.
    EXPECT_EQ(demand.load(), 128);
    // Any of the shown sources would do; ending one subscription frees one place.
    ASSERT_TRUE(sources[17]->Hide().Succeeded());
    EXPECT_TRUE(extra->Show().Succeeded());

    // Without a video sink there is nothing to show into.
    const auto sinkless = Make({}, nullptr, L"sinkless");
    EXPECT_EQ(sinkless->Show().messageKey, L"oBrowserCapture.limit");
    // Once detached, a source cannot subscribe again until sinks are attached.
    sources[3]->DetachSinks();
    EXPECT_EQ(sources[3]->Show().messageKey, L"oBrowserCapture.limit");
}

TEST_F(OBrowserCaptureSource, ASettingsChangeResubscribesOnlyAShownSource)
{
    RecordingSink sink;
    const auto source = Make({}, &sink);
    capture->Workspace(Workspace(1, {{1, L"home"}, {2, L"news"}}));

    // Hidden: the new target is taken, nothing subscribes.
    ASSERT_TRUE(source->UpdateSettings(Specific(L"news"), {}).Succeeded());
    // A hidden source stores the new target for its next Show, so no demand call and no blank
    // frame come from the update.
    EXPECT_EQ(demand.load(), 0);
    EXPECT_TRUE(sink.frames.empty());
    ASSERT_TRUE(source->Show().Succeeded());
    capture->Video(2, true, GpuFrame());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");
    EXPECT_EQ(demand.load(), 1);

    // Invalid settings leave the running source as it was.
    EXPECT_EQ(source->UpdateSettings(Specific(L""), {}).messageKey, L"oBrowserCapture.invalidTarget");
    // The settings are checked before the subscription is touched, so a refused update causes no
    // gap in the picture.
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");
    // The same target changes nothing.
    ASSERT_TRUE(source->UpdateSettings(Specific(L"news"), {}).Succeeded());
    // An equal target is recognised; resubscribing would blank the picture and raise the count to
    // 3.
    EXPECT_EQ(demand.load(), 1);

    // Another target: unsubscribed and subscribed again, waiting for the new tab.
    const std::size_t blanks = sink.Blanks();
    ASSERT_TRUE(source->UpdateSettings(Specific(L"home"), {}).Succeeded());
    // From 1 to 3: one call for the subscription that ends and one for the new one.
    EXPECT_EQ(demand.load(), 3);
    // The old subscription sends a blank as it ends and the new one sends its own as it starts.
    EXPECT_EQ(sink.Blanks(), blanks + 2);
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    capture->Video(2, true, GpuFrame());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.waiting");
    // This picture becomes number 2 of the new subscription, after its blank with number 1. The
    // dropped frame of tab 2 used no number.
    capture->Video(1, true, GpuFrame());
    EXPECT_EQ(source->Health().messageKey, L"oBrowserCapture.sharing");
    // The source id survives the update.
    EXPECT_EQ(capture->DrawingTargets(), (std::map<std::wstring, std::wstring>{{L"capture-1", L"home"}}));
    // The new subscription numbers its frames from the start.
    EXPECT_EQ(sink.frames.back().sequence, 2u);
}

TEST_F(OBrowserCaptureSource, TheKindAndItsSourcesDescribeThemselves)
{
    const SourceProviderCatalogEntry entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"OBrowserCapture");
    EXPECT_EQ(entry.displayName, L"OBrowser Capture");
    EXPECT_EQ(entry.sourceTypeName, L"OBrowserCapture");
    EXPECT_EQ(entry.sourceTypeValue, 83u);
    // The numbers are written out here and repeated for the descriptor below, so the catalog entry
    // and a running source cannot drift apart without a failure.
    EXPECT_EQ(entry.capabilities, 0x13u);
    EXPECT_EQ(entry.videoDeliveryFlags, 1u);
    EXPECT_EQ(entry.audioDeliveryFlags, 8u);
    EXPECT_TRUE(entry.defaultSettings.empty());

    RecordingSink sink;
    // The last character lies outside the basic plane and takes two UTF-16 units, so this id is 7
    // units long. A length counted in characters would cut it.
    const auto source = Make({}, &sink, L"caf\u00e9-\U0001F600");
    const SourceProviderDescriptor descriptor = source->DescribeSourceProvider();
    // The text is read by its length, without relying on a terminator. The cast needs a wide
    // character of 16 bits, as on Windows.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(descriptor.sourceId.data), descriptor.sourceId.length),
              u"caf\u00e9-\U0001F600");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(descriptor.providerKey.data), descriptor.providerKey.length),
              u"OBrowserCapture");
    EXPECT_EQ(descriptor.sourceTypeValue, 83u);
    EXPECT_EQ(descriptor.capabilities, 0x13u);
    EXPECT_EQ(descriptor.videoDeliveryFlags, 1u);
    EXPECT_EQ(descriptor.audioDeliveryFlags, 8u);
    // Even an empty command is answered with an error result and not an exception.
    EXPECT_EQ(source->ExecuteCommand({}).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(OBrowserCaptureSource, EveryStoppingPathEndsTheSubscriptionOnce)
{
    RecordingSink sink;
    auto destroyed = Make({}, &sink, L"destroyed");
    auto dropped = Make({}, &sink, L"dropped");
    ASSERT_TRUE(destroyed->Show().Succeeded());
    ASSERT_TRUE(dropped->Activate().Succeeded());
    ASSERT_TRUE(dropped->Deactivate().Succeeded());
    // Two subscriptions started and none has ended: Deactivate succeeds but leaves the
    // subscription running.
    EXPECT_EQ(demand.load(), 2);
    ASSERT_TRUE(destroyed->Destroy().Succeeded());
    EXPECT_EQ(demand.load(), 3);
    destroyed.reset();
    // Destroy already ended the subscription, so the destructor that follows must not end it a
    // second time.
    EXPECT_EQ(demand.load(), 3);
    dropped.reset();
    // This source was neither hidden nor destroyed first, so its destructor has to end the
    // subscription, or the hub would keep a sink that may be gone.
    EXPECT_EQ(demand.load(), 4);
    // Two blanks from starting and two from ending, one pair for each source.
    EXPECT_EQ(sink.Blanks(), 4u);
    // An id nobody holds changes nothing.
    capture->Unsubscribe(1);
    capture->Unsubscribe(999);
    EXPECT_EQ(demand.load(), 4);
}

// Through the source catalog: a scene shows the source, the browser opens and shares.
TEST_F(OBrowserCaptureSource, ARegisteredKindRunsThroughTheSourceCatalog)
{
    SourceProviderCatalog catalog;
    ASSERT_TRUE(RegisterOBrowserCaptureProvider(catalog, capture).Succeeded());
    // A second registration of the same kind is refused, so the first one stays in use.
    EXPECT_TRUE(RegisterOBrowserCaptureProvider(catalog, capture).Failed());
    EXPECT_TRUE(RegisterOBrowserCaptureProvider(catalog, nullptr).Failed());

    Orvex::Native::Core::SourceDefinitionRecord source;
    source.id = L"scene-capture";
    source.provider_key = L"OBrowserCapture";
    source.source_type_value = 83;
    // The refusal comes from the capture's own settings check, passed through the catalog before
    // any session exists.
    EXPECT_EQ(catalog.ValidateSettings(source, Specific(L"")).messageKey, L"oBrowserCapture.invalidTarget");

    RecordingSink sink;
    SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog.CreateSession(source, Specific(L"news"), &sink, &sink, snapshot).Succeeded());
    ASSERT_TRUE(catalog.ActivateSession(source.id, kSourceProviderLiveView).Succeeded());
    // Activating the session for the live view is what subscribes the source, so its key is pinned
    // before the browser has sent a workspace.
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[\"news\"]}");
    capture->Workspace(Workspace(1, {{1, L"home"}, {5, L"news"}}));
    capture->Video(5, false, GpuFrame());
    EXPECT_EQ(capture->DrawingTargets(), (std::map<std::wstring, std::wstring>{{L"scene-capture", L"news"}}));
    EXPECT_FALSE(sink.frames.empty());
    EXPECT_FALSE(sink.frames.back().blank);

    // The sink is declared after the catalog and is destroyed before it, so the session has to end
    // here, while its sink still exists.
    ASSERT_TRUE(catalog.DestroySession(source.id, std::chrono::milliseconds(2000)).Succeeded());
    EXPECT_EQ(capture->PinnedTabs(), L"{\"tabs\":[]}");
    EXPECT_TRUE(capture->DrawingTargets().empty());
}

} // namespace
