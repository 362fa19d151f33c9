// Browser-page transitions against a real session: the page runs in the stand-in browser
// host (which paints GPU frames from memory surfaces, or never paints), the graphics
// session on lavapipe takes its frames, and the audio graph its sound input.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/BrowserTransitionRuntime.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "tests/browser/StandInPackage.h"
#include "tests/session/support/browser_transition_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native;
using namespace OrvexBrowserTransitionTest;

struct SwitchPointCase
{
    std::int32_t pointType;
    double percent;
    std::int32_t pointMs;
    std::uint32_t durationMs;
    double expected;
};

TEST(BrowserTransitionPage, TheSwitchPointFollowsTheTimeOrThePercentage)
{
    // Type 1 divides the time by the duration: 250 of 1000 ms gives 0.25, and 2000 of 1000 ms is
    // cut to 1. A duration of zero also gives 1, which avoids a division by zero. Type 0 takes the
    // percentage and ignores the time: 40 gives 0.4 although 900 ms is set, while 150 and -5 are
    // held to 1 and 0.
    const SwitchPointCase cases[] = {
        {1, 50.0, 250, 1000, 0.25}, {1, 50.0, 250, 2000, 0.125}, {1, 50.0, 2000, 1000, 1.0}, {1, 50.0, 250, 0, 1.0},
        {0, 150.0, 250, 1000, 1.0}, {0, -5.0, 250, 1000, 0.0},   {0, 40.0, 900, 1000, 0.4},
    };
    for (const SwitchPointCase& item : cases)
    {
        Core::BrowserTransitionSettingsRecord record;
        record.transition_point_type = item.pointType;
        record.transition_point_percent = item.percent;
        record.transition_point_ms = item.pointMs;
        EXPECT_DOUBLE_EQ(Runtime::ResolveBrowserTransitionSwitchPoint(record, item.durationMs), item.expected)
            << "type " << item.pointType << " duration " << item.durationMs;
    }
}

TEST(BrowserTransitionPage, TheStartEventIsEscapedJsonWithSeventeenDigits)
{
    // Seventeen significant digits are enough to read any double back unchanged, hence the final
    // 31 in the expansion of one third. The second case shows that a short value such as 0.5 is
    // not padded with zeros.
    EXPECT_EQ(Runtime::BuildBrowserTransitionStartPayload(L"Wipe \"A\"", true, 1200, 1.0 / 3.0),
              L"{\"transition\":\"Wipe \\\"A\\\"\",\"trackMatte\":true,\"duration\":1200,"
              L"\"transitionPoint\":0.33333333333333331}");
    EXPECT_EQ(Runtime::BuildBrowserTransitionStartPayload(L"Page", false, 0, 0.5),
              L"{\"transition\":\"Page\",\"trackMatte\":false,\"duration\":0,\"transitionPoint\":0.5}");
}

TEST(BrowserTransitionPage, ThePageSettingsAlwaysRouteSoundThroughTheMixer)
{
    Core::BrowserTransitionSettingsRecord record;
    record.url = L"https://example.test/page";
    // The record asks for sound outside the mixer; the built settings must say true all the same.
    record.control_audio_via_mixer = false;
    record.page_permission_level = 3;
    const std::vector<Core::SourceSettingRecord> settings =
        Runtime::BuildBrowserTransitionSourceSettings(record, 640, 360);
    // The order is part of the check, because the value checks after the loop address the settings
    // by position, such as 3 for the width and 10 for the permission level.
    const wchar_t* keys[] = {L"localFile",
                             L"url",
                             L"localFilePath",
                             L"width",
                             L"height",
                             L"useCustomFrameRate",
                             L"fps",
                             L"customCss",
                             L"shutdownWhenNotVisible",
                             L"refreshWhenSceneBecomesActive",
                             L"pagePermissionLevel",
                             L"controlAudioViaMixer",
                             L"refreshSerial"};
    // Asserted before the loop, since a longer list would read past the end of the key array.
    ASSERT_EQ(settings.size(), std::size(keys));
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        EXPECT_EQ(settings[i].key, keys[i]);
    }
    EXPECT_EQ(settings[1].value.textValue, record.url);
    EXPECT_EQ(settings[3].value.int64Value, 640);
    EXPECT_EQ(settings[10].value.int64Value, 3);
    EXPECT_TRUE(settings[11].value.booleanValue);
    EXPECT_EQ(settings[12].value.int64Value, 0);
}

TEST_F(BrowserTransitionRuntime, RefusedPreparationsLeaveNoPageAndNoToken)
{
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::int32_t matteLayout;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t code;
        const wchar_t* key;
    };
    // A matte doubles one side of the page, and the doubled side may not pass 8192. Stacked, 4097
    // high becomes 8194; side by side, 4097 wide becomes 8194. The 4096 width of the stacked case
    // is not doubled and is no reason for the refusal.
    const Case cases[] = {
        {"not a page", 2, 0, 0, 0, 1, L"native.ac7c57130e67ab9a"},
        {"stacked matte past 8192", 10, 1, 4096, 4097, 1, L"native.ca01ef15ae7b0ea2"},
        {"side by side past 8192", 10, 0, 4097, 100, 1, L"native.ca01ef15ae7b0ea2"},
    };
    for (const Case& item : cases)
    {
        Runtime::ResolvedTransitionCommand command = PageCommand();
        command.kind = item.kind;
        command.browser.track_matte_enabled = true;
        command.browser.matte_layout = item.matteLayout;
        Graphics::GraphicsBrowserTransitionSettings settings;
        // Starts at a value other than zero, so the check below proves that a refusal clears the
        // token.
        std::uint64_t token = 99;
        const Runtime::RuntimeResult result = Session().PrepareBrowserTransitionRuntime(
            command, *Snapshot(), settings, true, false, token, item.width, item.height, L"");
        EXPECT_EQ(static_cast<std::uint32_t>(result.code), item.code) << item.name;
        EXPECT_EQ(result.message, Runtime::UiMessage(item.key)) << item.name;
        EXPECT_EQ(token, 0u) << item.name;
        EXPECT_TRUE(settings.feedId.empty()) << item.name;
    }
    EXPECT_TRUE(Session().BrowserTransitionRuntimeKeys().empty());
    // The refusals come before any browser host is started.
    EXPECT_EQ(Package().CountLog("start"), 0);

    // A changed copy is passed in while the session's own state keeps its active layout, so the
    // refusal shows that the preparation looks for the layout in the snapshot it is given.
    Core::DomainSnapshot inactive = *Snapshot();
    for (Core::LayoutRecord& layout : inactive.layouts)
    {
        layout.is_active = false;
    }
    Graphics::GraphicsBrowserTransitionSettings settings;
    std::uint64_t token = 0;
    const Runtime::RuntimeResult result =
        Session().PrepareBrowserTransitionRuntime(PageCommand(), inactive, settings, true, false, token, 0, 0, L"");
    EXPECT_EQ(result.code, Runtime::RuntimeCode::NotFound);
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.cc1f6ef04d67c724"));
}

TEST_F(BrowserTransitionRuntime, ASideBySideMattePageIsTwiceAsWideAndStartsItsTransition)
{
    Package().SetScenario("steady");
    Runtime::ResolvedTransitionCommand command = PageCommand();
    command.browser.track_matte_enabled = true;
    command.browser.matte_layout = 0;
    command.browser.transition_point_type = 1;
    command.browser.transition_point_ms = 250;
    command.durationMilliseconds = 1000;
    Graphics::GraphicsBrowserTransitionSettings settings;
    std::uint64_t token = 0;
    const Runtime::RuntimeResult result =
        Session().PrepareBrowserTransitionRuntime(command, *Snapshot(), settings, true, false, token, 0, 0, L"");
    ASSERT_TRUE(result.Succeeded()) << Text(result.message);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(settings.feedId, L"orvex.runtime.transition.browser");
    // The renderer's numbering differs from the command's: side by side is 0 in the command and 1
    // here.
    EXPECT_EQ(settings.matteLayout, 1u);
    EXPECT_DOUBLE_EQ(settings.switchFraction, 0.25);
    // A program transition hands no completion flag to the renderer.
    EXPECT_EQ(settings.page, nullptr);
    const auto page = Session().FindBrowserTransitionRuntime(L"");
    ASSERT_TRUE(page.has_value());
    // No size was passed, since both arguments are 0. The matte doubles a width of 1920 to 3840
    // and leaves the height at 1080.
    EXPECT_EQ(page->width, 3840u);
    EXPECT_EQ(page->height, 1080u);
    EXPECT_TRUE(page->active);
    EXPECT_EQ(page->runtimeToken, token);
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 1);
    // The event carries the same 0.25 that the renderer received, so page and renderer switch
    // scenes at the same point: 250 of 1000 ms.
    EXPECT_EQ(Package().CountLog("{\"transition\":\"Page\",\"trackMatte\":true,\"duration\":1000,"
                                 "\"transitionPoint\":0.25}"),
              1);
}

TEST_F(BrowserTransitionRuntime, EqualSettingsReuseThePageAndAReloadIsSentOnlyWhenAsked)
{
    Package().SetScenario("steady");
    std::uint64_t first = 0;
    ASSERT_TRUE(Prepare(PageCommand(), first).Succeeded());
    std::uint64_t second = 0;
    ASSERT_TRUE(Prepare(PageCommand(), second).Succeeded());
    // Reusing the page still issues a new, larger token, which is what lets a late stop for the
    // first preparation be told apart.
    EXPECT_GT(second, first);
    EXPECT_EQ(Package().CountLog("start"), 1);
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 2);
    // The space at the end keeps the lines for control 15 out of this count.
    EXPECT_EQ(Package().CountLog("control 1 "), 0);

    Runtime::ResolvedTransitionCommand refreshing = PageCommand();
    refreshing.browser.refresh_when_scene_becomes_active = true;
    std::uint64_t third = 0;
    ASSERT_TRUE(Prepare(refreshing, third).Succeeded());
    std::uint64_t fourth = 0;
    ASSERT_TRUE(Prepare(refreshing, fourth).Succeeded());
    // The changed settings made a new page, whose reuse then reloads it.
    EXPECT_EQ(Package().CountLog("control 1 "), 1);
    // Each of the four preparations sent one start event, whether its page was new or reused.
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 4);
}

TEST_F(BrowserTransitionRuntime, ANewSizeReplacesThePage)
{
    Package().SetScenario("steady");
    std::uint64_t token = 0;
    // Both preparations use the same empty key, so the second size has to replace the first page
    // instead of standing beside it.
    ASSERT_TRUE(Prepare(PageCommand(), token, 800, 600).Succeeded());
    ASSERT_TRUE(Prepare(PageCommand(), token, 640, 360).Succeeded());
    const auto page = Session().FindBrowserTransitionRuntime(L"");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->width, 640u);
    EXPECT_EQ(page->height, 360u);
    ASSERT_NE(Session().SourceProviders(), nullptr);
    // The feed name is the same for the old and the new page; the teardown of the old one must not
    // take the new session with it.
    EXPECT_NE(Session().SourceProviders()->FindSession(L"orvex.runtime.transition.browser"), nullptr);
}

TEST_F(BrowserTransitionRuntime, APageThatNeverPaintsFailsAfterSevenSecondsAndLeavesNothing)
{
    Package().SetScenario("answer");
    // A steady clock is used so that a change of the system time cannot distort the measured wait.
    const auto begin = std::chrono::steady_clock::now();
    std::uint64_t token = 0;
    const Runtime::RuntimeResult result = Prepare(PageCommand(), token);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(result.code, Runtime::RuntimeCode::Failed);
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.b024fa6b6dcf7c3a"));
    EXPECT_EQ(token, 0u);
    // The limit lies 100 ms below seven seconds to allow for timer tolerance. There is no upper
    // limit, so a slow machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(6900));
    EXPECT_TRUE(Session().BrowserTransitionRuntimeKeys().empty());
    EXPECT_EQ(Session().SourceProviders()->FindSession(L"orvex.runtime.transition.browser"), nullptr);
    // The start event waits for the first painted frame, so a page that never paints does not
    // receive one.
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 0);
}

TEST_F(BrowserTransitionRuntime, APreviewKeepsThePageMutedWithBothSendsOff)
{
    Package().SetScenario("steady");
    // The command asks for mixer control and monitoring, so both sends would be on if the preview
    // did not override them.
    Runtime::ResolvedTransitionCommand command = PageCommand();
    command.browser.control_audio_via_mixer = true;
    command.browser.audio_monitoring = 2;
    std::uint64_t token = 0;
    ASSERT_TRUE(Prepare(command, token, 0, 0, false).Succeeded());
    auto input = Input(L"orvex.runtime.transition.browser");
    ASSERT_TRUE(input.has_value());
    EXPECT_TRUE(input->muted);
    EXPECT_FALSE(input->routeSends[0].enabled);
    EXPECT_FALSE(input->monitorSends[0].enabled);

    // The same command prepared for the program opens the sound again, which shows that a
    // preview's muting does not stick to the reused page.
    ASSERT_TRUE(Prepare(command, token).Succeeded());
    // The input was copied out earlier, so it has to be fetched again to show the change.
    input = Input(L"orvex.runtime.transition.browser");
    ASSERT_TRUE(input.has_value());
    EXPECT_FALSE(input->muted);
    EXPECT_TRUE(input->routeSends[0].enabled);
    EXPECT_TRUE(input->monitorSends[0].enabled);
}

// A stop acts only if its token matches the latest preparation, and without a release it leaves
// the page loaded, inactive and muted. The last stop passes token 0 together with the release flag
// and still removes the page, so a release does not need the current token.
TEST_F(BrowserTransitionRuntime, AStopWithAnOlderTokenLeavesTheNewerPreparationRunning)
{
    Package().SetScenario("steady");
    std::uint64_t older = 0;
    ASSERT_TRUE(Prepare(PageCommand(), older).Succeeded());
    std::uint64_t newer = 0;
    ASSERT_TRUE(Prepare(PageCommand(), newer).Succeeded());

    Session().StopBrowserTransitionRuntime(false, older, L"");
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"")->active);
    // Not even the stop event reaches the page, since the token is compared before anything is
    // sent.
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 0);

    Session().StopBrowserTransitionRuntime(false, newer, L"");
    const auto kept = Session().FindBrowserTransitionRuntime(L"");
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->active);
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    EXPECT_TRUE(Input(L"orvex.runtime.transition.browser")->muted);

    // An inactive page gets no second stop event; a release tears it down.
    Session().StopBrowserTransitionRuntime(true, 0, L"");
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    EXPECT_FALSE(Session().FindBrowserTransitionRuntime(L"").has_value());
    EXPECT_EQ(Session().SourceProviders()->FindSession(L"orvex.runtime.transition.browser"), nullptr);
}

// The stop does not ask for a release; the page's own setting turns it into one. The page still
// receives its stop event before it goes.
TEST_F(BrowserTransitionRuntime, APageThatShutsDownWhenHiddenIsReleasedByItsStop)
{
    Package().SetScenario("steady");
    Runtime::ResolvedTransitionCommand command = PageCommand();
    command.browser.shutdown_when_not_visible = true;
    std::uint64_t token = 0;
    ASSERT_TRUE(Prepare(command, token).Succeeded());
    Session().StopBrowserTransitionRuntime(false, token, L"");
    EXPECT_FALSE(Session().FindBrowserTransitionRuntime(L"").has_value());
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
}

// Each call for a ticket makes the one before it invalid, so a launch that was overtaken by a
// newer preview does nothing. A ticket of 0 is not handed out here, and the two tickets differ.
TEST_F(BrowserTransitionRuntime, APreviewTicketFromBeforeTheLastPrepareStartsNoWorker)
{
    Package().SetScenario("steady");
    std::uint64_t token = 0;
    ASSERT_TRUE(Prepare(PageCommand(), token, 0, 0, false).Succeeded());
    const std::uint64_t stale = Session().PrepareBrowserTransitionPreviewWorker();
    const std::uint64_t current = Session().PrepareBrowserTransitionPreviewWorker();
    EXPECT_NE(stale, 0u);
    EXPECT_NE(current, 0u);
    EXPECT_NE(stale, current);
    // A frame target of 0 is already reached, so a worker started by mistake would be due to stop
    // the page at once.
    Session().LaunchBrowserTransitionPreviewWorker(stale, token, 0, 1000);
    EXPECT_FALSE(Session().BrowserTransitionPreviewWorkerInstalled());
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"")->active);

    // The current ticket's worker sees the frame target reached and stops the page.
    Session().LaunchBrowserTransitionPreviewWorker(current, token, 0, 5000);
    // The worker acts on its own thread, so the test polls. The lookup is dereferenced without a
    // check because this stop leaves the page registered.
    EXPECT_TRUE(Orvex::Tests::Eventually([&] { return !Session().FindBrowserTransitionRuntime(L"")->active; }));
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    // The worker has done its task but still counts as installed until it is stopped from outside,
    // so this call is needed before the check.
    Session().StopBrowserTransitionPreviewWorker();
    EXPECT_FALSE(Session().BrowserTransitionPreviewWorkerInstalled());
}

TEST_F(BrowserTransitionRuntime, AStoppedPreviewWorkerLeavesThePageRunning)
{
    Package().SetScenario("steady");
    std::uint64_t token = 0;
    ASSERT_TRUE(Prepare(PageCommand(), token, 0, 0, false).Succeeded());
    // The ticket is taken after the preparation and is the latest one, so this launch does install
    // a worker.
    const std::uint64_t ticket = Session().PrepareBrowserTransitionPreviewWorker();
    // A frame the renderer will not reach for a long time.
    Session().LaunchBrowserTransitionPreviewWorker(ticket, token, ~0ull, 60000);
    EXPECT_TRUE(Session().BrowserTransitionPreviewWorkerInstalled());
    Session().StopBrowserTransitionPreviewWorker();
    EXPECT_FALSE(Session().BrowserTransitionPreviewWorkerInstalled());
    // Ending the worker early ends the waiting alone; stopping the page remains the caller's task.
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"")->active);
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 0);
}

TEST_F(BrowserTransitionRuntime, ATransitionPreviewPlaysThePageSilentlyAndItsWorkerStopsIt)
{
    Package().SetScenario("steady");
    // The record is filled in by hand and passed directly, without being saved first. It takes its
    // collection from the active layout.
    Core::SavedSceneTransitionRecord record;
    record.id = L"preview-page";
    record.collection_id = Core::FindActiveLayout(*Snapshot())->collection_id;
    record.name = L"Preview page";
    record.transition_kind = 10;
    record.duration_ms = 300;
    record.browser.url = L"https://example.test/preview";
    const Runtime::RuntimeResult started = Session().StartTransitionPreview(record, false);
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 1);
    EXPECT_TRUE(Input(L"orvex.runtime.transition.browser")->muted);
    // The preview lasts 300 ms, after which its worker stops the page without a call from the
    // test.
    EXPECT_TRUE(Orvex::Tests::Eventually([&] { return !Session().FindBrowserTransitionRuntime(L"")->active; }));
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    // The page stays loaded for the next preview, which only reloads it when asked.
    ASSERT_TRUE(Session().StartTransitionPreview(record, true).Succeeded());
    // Only the second start asked for a reload, so one is logged over both previews, and the
    // single host start shows that the page was reused.
    EXPECT_EQ(Package().CountLog("control 1 "), 1);
    EXPECT_EQ(Package().CountLog("start"), 1);
}

TEST_F(BrowserTransitionRuntime, AProgramTransitionPlaysThePageAndItsCompletionStopsIt)
{
    Package().SetScenario("steady");
    std::wstring collection;
    Session().ReadActiveWorkspaceIds(collection, nullptr);
    ASSERT_TRUE(Session().CreateCoreScene(collection, L"Two").Succeeded());
    std::wstring two;
    // The new scene's id is not taken from the creation result, so it is looked up by name in the
    // current snapshot.
    for (const Core::SceneRecord& scene : Snapshot()->scenes)
    {
        two = scene.name == L"Two" ? scene.id : two;
    }
    // Studio mode is switched on before the preview scene is chosen, so the transition starts with
    // the new scene in the preview.
    ASSERT_TRUE(Session().EnableStudioMode().Succeeded());
    ASSERT_TRUE(Session().SetCorePreviewScene(two).Succeeded());

    Runtime::ResolvedTransitionCommand command = PageCommand();
    // The duration leaves time to read the transition and the audio input while it is still
    // running.
    command.durationMilliseconds = 1500;
    const Runtime::RuntimeResult started = Session().ExecuteResolvedTransition(command, false, 0.0, L"");
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    const Graphics::GraphicsTransitionSnapshot running = Session().GraphicsSession()->TransitionSnapshot();
    EXPECT_EQ(running.kind, 10);
    EXPECT_EQ(running.browser.feedId, L"orvex.runtime.transition.browser");
    EXPECT_FALSE(Input(L"orvex.runtime.transition.browser")->muted);
    // Nothing in the test stops the page; the stop follows from the end of the transition.
    EXPECT_TRUE(Orvex::Tests::Eventually([&] { return !Session().FindBrowserTransitionRuntime(L"")->active; }));
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    // Completion makes the page inactive but keeps it loaded, as an ordinary stop does.
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"").has_value());
}

TEST_F(BrowserTransitionRuntime, StoppingAllEndsEveryPageAndThePoller)
{
    Package().SetScenario("steady");
    std::uint64_t token = 0;
    ASSERT_TRUE(Prepare(PageCommand(), token).Succeeded());
    // The second page has a key of its own, so it runs beside the first, and the key is appended
    // to the feed name after a colon. Its token overwrites the first one, which does no harm
    // because stopping all pages takes no token.
    Graphics::GraphicsBrowserTransitionSettings settings;
    ASSERT_TRUE(Session()
                    .PrepareBrowserTransitionRuntime(PageCommand(), *Snapshot(), settings, true, false, token, 320, 180,
                                                     L"item:one")
                    .Succeeded());
    // A page with a key hands the renderer a completion flag, unlike the page prepared under the
    // empty key.
    EXPECT_NE(settings.page, nullptr);
    EXPECT_EQ(settings.feedId, L"orvex.runtime.transition.browser:item:one");
    EXPECT_TRUE(Session().BrowserVisibilityPollerRunning());
    EXPECT_EQ(Session().BrowserTransitionRuntimeKeys().size(), 2u);

    Session().StopAllBrowserTransitionRuntimes();
    EXPECT_FALSE(Session().BrowserVisibilityPollerRunning());
    EXPECT_TRUE(Session().BrowserTransitionRuntimeKeys().empty());
    // Both pages were active, so each gets its stop event before it is removed.
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 2);
    EXPECT_EQ(Session().SourceProviders()->FindSession(L"orvex.runtime.transition.browser:item:one"), nullptr);
}

} // namespace
