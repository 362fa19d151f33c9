/*
 * Checks how displays, windows, audio endpoints and processes are listed and how a saved choice is
 * found again. Some tests pass hand-built lists to the lookup functions, so their results do not
 * depend on the machine. The X11 tests create windows over an xcb connection and then ask
 * CaptureCatalog, so a change must have reached the X server before the catalog is asked.
 * ScriptedEndpoints replaces the catalog's endpoint source for as long as it lives, which affects
 * each endpoint lookup made meanwhile.
 */
#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/ProcessWatch.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/TestWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;

namespace
{

// Builds a listed window. The number and its text form come from the same id, so a lookup by
// either one agrees.
WindowTargetDescriptor Window(std::uint64_t id, std::wstring title, std::wstring className, std::wstring executable,
                              std::uint32_t processId = 100)
{
    WindowTargetDescriptor window;
    window.nativeId = id;
    window.processId = processId;
    window.nativeTargetText = ToNativeTargetText(id);
    window.title = std::move(title);
    window.className = std::move(className);
    window.executableName = std::move(executable);
    window.width = 640;
    window.height = 480;
    window.capturable = true;
    return window;
}

// Builds a saved choice that holds the window's number but not its text form; windowNativeId stays
// as constructed until a test sets it.
WindowCaptureSettings Saved(std::uint64_t id, std::wstring title, std::wstring className, std::wstring executable,
                            WindowMatchPriority priority)
{
    WindowCaptureSettings settings;
    settings.nativeTargetValue = id;
    settings.windowTitle = std::move(title);
    settings.windowClassName = std::move(className);
    settings.windowExecutableName = std::move(executable);
    settings.matchPriority = priority;
    return settings;
}

// Restores the endpoint catalog as the source of the endpoint list.
struct ScriptedEndpoints
{
    explicit ScriptedEndpoints(std::vector<AudioEndpointDescriptor> endpoints)
    {
        // The lambda keeps its own copy of the list, because it is called long after the
        // constructor's argument is gone.
        CaptureCatalog::ReplaceAudioEndpointSource(
            [endpoints](AudioCaptureEndpointKind kind)
            {
                std::vector<AudioEndpointDescriptor> ofKind;
                for (const auto& endpoint : endpoints)
                {
                    if (endpoint.kind == kind)
                    {
                        ofKind.push_back(endpoint);
                    }
                }
                return ofKind;
            });
    }
    // An empty function stands for the catalog's own source. With two of these alive the later one
    // is in force, and destroying it brings back the catalog's source, not the earlier script.
    ~ScriptedEndpoints() { CaptureCatalog::ReplaceAudioEndpointSource({}); }
};

} // namespace

TEST(CaptureCatalogDisplays, ThePrimaryMonitorComesFirstAndKeepsTheNameOfItsPosition)
{
    // Each entry is number, x, y, width, height and the primary flag. Monitor 85 is second in this
    // list, so it stays Display 2 although it is sorted to the front.
    const auto displays = DescribeDisplays({{71, 0, 0, 1920, 1080, false}, {85, 1920, 0, 1280, 720, true}});
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].id, L"display:85");
    EXPECT_EQ(displays[0].displayName, L"Display 2");
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].x, 1920);
    EXPECT_EQ(displays[1].displayName, L"Display 1");
    EXPECT_FALSE(displays[1].isMain);

    // Without a primary monitor (as under Xvfb) the first one is the main display.
    const auto none = DescribeDisplays({{3, 0, 0, 800, 600, false}, {4, 800, 0, 800, 600, false}});
    EXPECT_TRUE(none[0].isMain);
    EXPECT_FALSE(none[1].isMain);
}

TEST(CaptureCatalogDisplays, IdsMatchIgnoringCaseOrByTheirBareNumber)
{
    const auto displays = DescribeDisplays({{71, 0, 0, 1920, 1080, false}, {85, 1920, 0, 1280, 720, true}});
    struct Case
    {
        std::wstring id;
        const wchar_t* expected;
    };
    // An empty id means the main display, here 85. The prefix matches in any case and may be left
    // out, but a space after the colon is not skipped, and an unknown number finds nothing rather
    // than falling back to the main display.
    const std::vector<Case> cases{
        {L"", L"display:85"},           {L"DISPLAY:71", L"display:71"}, {L"71", L"display:71"},
        {L"display:85", L"display:85"}, {L"display:9", nullptr},        {L"display: 71", nullptr},
    };
    for (const Case& c : cases)
    {
        const auto found = FindDisplayIn(displays, c.id);
        // The narrowing copy only serves the failure message and is good enough because the ids
        // are plain ASCII.
        ASSERT_EQ(found.has_value(), c.expected != nullptr) << std::string(c.id.begin(), c.id.end());
        if (found)
        {
            EXPECT_EQ(found->id, c.expected);
        }
    }
    // With no displays there is no main one either, so even the empty id finds nothing.
    EXPECT_FALSE(FindDisplayIn({}, L"").has_value());
}

TEST(CaptureCatalogWindows, SavedWindowsAreFoundByNumberOrRanking)
{
    // The second and third titles differ only in case, and the third shares its class and
    // executable with the first. This lets the cases tell an exact title from a case-blind one,
    // and a title match from a class match.
    const std::vector<WindowTargetDescriptor> windows{
        Window(0x10, L"Untitled - Editor", L"editor", L"editor", 100),
        Window(0x20, L"Notes", L"viewer", L"viewer", 200),
        Window(0x30, L"notes", L"editor", L"editor", 100),
    };
    struct Case
    {
        const char* name;
        WindowCaptureSettings settings;
        std::uint64_t expected; // 0: none
    };
    // A number that is still listed wins if the rest of the identity fits, and there the title may
    // differ in case. Once the number is gone, the title must match exactly: Notes finds 0x20
    // although the saved class and executable are those of 0x30, and NOTES finds nothing. The
    // class and executable fallbacks ignore case, so VIEWER and Viewer both lead to 0x20.
    const std::vector<Case> cases{
        {"retitled window by its number",
         Saved(0x10, L"Old title", L"editor", L"editor", WindowMatchPriority::MatchTitleOtherwiseWindowClass), 0x10},
        {"gone number, same title in another application",
         Saved(0x99, L"Notes", L"editor", L"editor", WindowMatchPriority::MatchTitleOtherwiseWindowClass), 0x20},
        {"title differing only in case with priority 0",
         Saved(0x99, L"NOTES", L"", L"", WindowMatchPriority::WindowTitleMustMatch), 0},
        {"continuity accepts a case-different title for its number",
         Saved(0x30, L"NOTES", L"", L"editor", WindowMatchPriority::WindowTitleMustMatch), 0x30},
        {"class fallback", Saved(0x99, L"Missing", L"VIEWER", L"", WindowMatchPriority::MatchTitleOtherwiseWindowClass),
         0x20},
        {"executable fallback",
         Saved(0x99, L"Missing", L"", L"Viewer", WindowMatchPriority::MatchTitleOtherwiseExecutable), 0x20},
        {"no identity at all", Saved(0, L"", L"", L"", WindowMatchPriority::MatchTitleOtherwiseWindowClass), 0},
        {"a number without identity", Saved(0x20, L"", L"", L"", WindowMatchPriority::WindowTitleMustMatch), 0x20},
    };
    for (const Case& c : cases)
    {
        const auto found = FindWindowIn(windows, c.settings);
        // 0 stands for no match, so no window in the list may have the number 0.
        EXPECT_EQ(found ? found->nativeId : 0u, c.expected) << c.name;
    }

    // The number is 0 here, so only the text 0x10 set below can point to the first window. The
    // changed title is accepted while class and executable both match; without the executable, the
    // class alone is not enough.
    WindowCaptureSettings byText =
        Saved(0, L"Old title", L"editor", L"editor", WindowMatchPriority::MatchTitleOtherwiseWindowClass);
    byText.windowNativeId = L"0x10";
    EXPECT_TRUE(MatchesWindowTargetContinuity(windows[0], byText));
    byText.windowExecutableName.clear();
    EXPECT_FALSE(MatchesWindowTargetContinuity(windows[0], byText));
}

TEST(CaptureCatalogAudio, DefaultInAnyCaseFindsTheDefaultInputAndApplicationsListNothing)
{
    // The default input is second, so taking the first entry would fail. The output shares its id,
    // so a lookup that ignored the kind could return the wrong one.
    ScriptedEndpoints endpoints({
        {L"hw:CARD=Mic,DEV=0", L"USB microphone", AudioCaptureEndpointKind::Input, false, true},
        {L"pulse", L"Sound server", AudioCaptureEndpointKind::Input, true, true},
        {L"pulse", L"Sound server", AudioCaptureEndpointKind::Output, true, true},
    });
    for (const wchar_t* id : {L"", L"default", L"DEFAULT", L"Default"})
    {
        const auto found = CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind::Input, std::wstring(id));
        ASSERT_TRUE(found) << static_cast<int>(id[0]);
        EXPECT_EQ(found->endpointId, L"pulse");
        EXPECT_EQ(found->kind, AudioCaptureEndpointKind::Input);
    }
    const auto byId = CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind::Input, L"HW:card=mic,DEV=0");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->endpointId, L"hw:CARD=Mic,DEV=0");
    // Spaces are not trimmed, so this is neither the default nor a known id.
    EXPECT_FALSE(CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind::Input, L" default "));
    EXPECT_TRUE(CaptureCatalog::EnumerateAudioEndpoints(AudioCaptureEndpointKind::Application).empty());

    // Replaces the first script while that one is still alive. The only input is not marked as
    // default, and it must not be picked for want of a better one.
    ScriptedEndpoints noDefault({{L"hw:CARD=Mic,DEV=0", L"Mic", AudioCaptureEndpointKind::Input, false, true}});
    EXPECT_FALSE(CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind::Input, L"default"));
}

TEST(CaptureCatalogX11, TheWindowListShowsTheTestWindowsFrontToBack)
{
    TestDisplayConnection display;
    // 0x7FFFFFF0 is 2,147,483,632, far above the 4,194,304 that Linux allows as a process number
    // limit, so no such process can exist.
    TestWindow back(display, {10, 10, 300, 200, 0xFF0000, "Back window", "backinst", "BackClass", 0x7FFFFFF0u});
    TestWindow front(display, {50, 60, 320, 240, 0x00FF00, "Front window", "frontinst", "FrontClass",
                               static_cast<std::uint32_t>(::getpid())});
    // X places a new window above its siblings, so this one would come first in the list if being
    // unmapped did not keep it out.
    TestWindow hidden(display, {0, 0, 50, 50, 0x0000FF, "Hidden", "hiddeninst", "HiddenClass", 4243});
    xcb_unmap_window(display.Get(), hidden.Id());
    back.SetTitle("Back window");

    const auto windows = CaptureCatalog::EnumerateCapturableWindows();
    // The exact count holds only while no other client has a window on this display. It is an
    // ASSERT because the lines below index both entries.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].nativeId, front.Id());
    EXPECT_EQ(windows[0].title, L"Front window");
    EXPECT_EQ(windows[0].className, L"FrontClass");
    EXPECT_EQ(windows[0].processId, static_cast<std::uint32_t>(::getpid()));
    // A live process gives its executable's file name.
    EXPECT_EQ(windows[0].executableName, L"OrvexCaptureTests");
    EXPECT_EQ(windows[0].x, 50);
    EXPECT_EQ(windows[0].y, 60);
    EXPECT_EQ(windows[0].width, 320);
    EXPECT_EQ(windows[0].height, 240);
    EXPECT_EQ(windows[0].nativeTargetText, ToNativeTargetText(front.Id()));
    EXPECT_EQ(windows[1].nativeId, back.Id());
    // A process that does not exist leaves the instance part of WM_CLASS.
    EXPECT_EQ(windows[1].executableName, L"backinst");
    EXPECT_EQ(windows[1].processId, 0x7FFFFFF0u);

    // Raising changes only the stacking order, so the swap below shows that the order is read anew
    // on each call.
    back.Raise();
    const auto raised = CaptureCatalog::EnumerateCapturableWindows();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].nativeId, back.Id());

    // Only a title is given, with no number. The window it names is now the lower one, so the
    // match cannot come from the order.
    WindowCaptureSettings settings;
    settings.windowTitle = L"Front window";
    const auto found = CaptureCatalog::FindWindowTarget(settings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->nativeId, front.Id());
}

TEST(CaptureCatalogX11, TheDisplayIsTheScreenAndProcessesAreAliveUntilTheyEnd)
{
    XvfbDisplay();
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].displayName, L"Display 1");
    EXPECT_EQ(displays[0].width, 1920);
    EXPECT_EQ(displays[0].height, 1080);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(displays[0].id.rfind(L"display:", 0), 0u);
    EXPECT_TRUE(CaptureCatalog::FindDisplayById(displays[0].nativeId));
    EXPECT_TRUE(CaptureCatalog::IsDisplayCaptureAvailable());

    EXPECT_TRUE(CaptureCatalog::IsProcessAlive(static_cast<std::uint32_t>(::getpid())));
    EXPECT_FALSE(CaptureCatalog::IsProcessAlive(0));
    // As a signed 32-bit pid_t this is -2,147,483,647, which is no process number; like 0, it must
    // count as not alive.
    EXPECT_FALSE(CaptureCatalog::IsProcessAlive(0x80000001u));
    ChildProcess child({"/bin/sleep", "30"});
    const auto pid = static_cast<std::uint32_t>(child.Pid());
    EXPECT_TRUE(CaptureCatalog::IsProcessAlive(pid));
    child.Stop();
    // There is no wait in between, so the process must already count as ended when Stop returns.
    EXPECT_FALSE(CaptureCatalog::IsProcessAlive(pid));
}

TEST(CaptureProcessWatch, AsksAtOnceThenAtMostOncePerInterval)
{
    EXPECT_TRUE(ProcessWatch(0x80000001u).Gone()) << "the first call asks at once";

    ChildProcess child({"/bin/sleep", "30"});
    ProcessWatch watch(static_cast<std::uint32_t>(child.Pid()));
    // Taken before the first question, so the time measured below is never shorter than the real
    // age of the answer.
    const auto firstAsked = std::chrono::steady_clock::now();
    EXPECT_FALSE(watch.Gone());
    child.Stop();
    const bool gone = watch.Gone();
    // On a slow machine stopping the child may outlast the interval, and then a fresh answer is
    // allowed. The old one is demanded only if the whole stretch was shorter.
    if (std::chrono::steady_clock::now() - firstAsked < ProcessWatch::kCheckInterval)
    {
        EXPECT_FALSE(gone) << "within the interval the last answer stands";
    }
    // A full interval after the last call, the next one has to ask again, whichever way the call
    // before went.
    std::this_thread::sleep_for(ProcessWatch::kCheckInterval);
    EXPECT_TRUE(watch.Gone());
}

TEST(CaptureCatalogX11, WithoutAWindowManagerTheFocusedWindowIsTheForegroundOne)
{
    TestDisplayConnection display;
    TestWindow other(display, {0, 0, 200, 200, 0x112233, "Other", "other", "Other", 5151});
    TestWindow full(display, {0, 0, 1920, 1080, 0x445566, "Full", "full", "Full", 5252});
    xcb_set_input_focus(display.Get(), XCB_INPUT_FOCUS_POINTER_ROOT, full.Id(), XCB_CURRENT_TIME);
    // xcb only queues the focus request. Waiting for a reply on the same connection makes sure the
    // server has handled it, as requests are processed in order. The reply is allocated with
    // malloc and belongs to the caller.
    std::free(xcb_get_input_focus_reply(display.Get(), xcb_get_input_focus(display.Get()), nullptr));
    const auto foreground = CaptureCatalog::FindForegroundWindow();
    ASSERT_TRUE(foreground);
    EXPECT_EQ(foreground->nativeId, full.Id());
    EXPECT_TRUE(CaptureCatalog::FindForegroundFullscreenWindow());

    // This window was created first and lies under the full-size one, so finding it shows that
    // focus decides and not the stacking order.
    xcb_set_input_focus(display.Get(), XCB_INPUT_FOCUS_POINTER_ROOT, other.Id(), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(display.Get(), xcb_get_input_focus(display.Get()), nullptr));
    const auto small = CaptureCatalog::FindForegroundWindow();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->nativeId, other.Id());
    // 200 by 200 does not cover the 1920 by 1080 screen, so the focused window is not a fullscreen
    // one.
    EXPECT_FALSE(CaptureCatalog::FindForegroundFullscreenWindow());
}

TEST(CaptureCatalogAudio, ACamerasInputIsTheOneEndpointOnItsDevice)
{
    using Orvex::Native::Audio::AudioCaptureAssociationStatus;
    using Candidate = Orvex::Native::Audio::AudioCaptureAssociationCandidate;
    struct Case
    {
        const char* name;
        std::wstring linked;
        std::vector<Candidate> candidates;
        AudioCaptureAssociationStatus status;
        std::wstring endpoint;
    };
    const std::wstring usb = L"/sys/devices/pci0000:00/usb1/1-2";
    // Candidates are matched by device path. Listing one endpoint twice still gives a single
    // answer, while two different ids on the device are ambiguous and yield no id. The last case
    // has an empty path on both sides, which must not count as equal devices.
    const std::vector<Case> cases{
        {"one match",
         usb,
         {{L"hw:CARD=Other,DEV=0", L"/sys/other"}, {L"hw:CARD=Cam,DEV=0", usb}},
         AudioCaptureAssociationStatus::Found,
         L"hw:CARD=Cam,DEV=0"},
        {"the same endpoint twice",
         usb,
         {{L"hw:CARD=Cam,DEV=0", usb}, {L"hw:CARD=Cam,DEV=0", usb}},
         AudioCaptureAssociationStatus::Found,
         L"hw:CARD=Cam,DEV=0"},
        {"two endpoints on the device",
         usb,
         {{L"hw:CARD=Cam,DEV=0", usb}, {L"hw:CARD=Cam,DEV=1", usb}},
         AudioCaptureAssociationStatus::Ambiguous,
         L""},
        {"an empty endpoint id is passed over", usb, {{L"", usb}}, AudioCaptureAssociationStatus::NotFound, L""},
        {"no device", L"", {{L"hw:CARD=Cam,DEV=0", L""}}, AudioCaptureAssociationStatus::NotFound, L""},
    };
    for (const Case& c : cases)
    {
        const auto association = Orvex::Native::Audio::SelectUniqueCaptureAssociation(c.linked, c.candidates);
        EXPECT_EQ(association.status, c.status) << c.name;
        EXPECT_EQ(association.endpointId, c.endpoint) << c.name;
    }
    EXPECT_EQ(Orvex::Native::Audio::AudioEndpointCatalog::FindCaptureEndpointForVideoDevice(L"").status,
              AudioCaptureAssociationStatus::NotFound);
    // An id that leads to no video device is answered like an empty one, with NotFound.
    EXPECT_EQ(Orvex::Native::Audio::AudioEndpointCatalog::FindCaptureEndpointForVideoDevice(L"v4l2:none:Camera").status,
              AudioCaptureAssociationStatus::NotFound);
}
