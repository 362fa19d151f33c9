// Drawing over the built-in browser's pages: the overlays that follow the host's tabs
// (the browser view and the capture sources of each tab as targets, navigation and
// closed tabs), the configure, pointer and action commands with their refusals, and the
// "drawing" object of the state JSON. The draw source commands are collected as the
// graphics session would receive them.

#include "runtime/session/obrowser/OBrowserDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace Drawing = Orvex::Native::Runtime::OBrowserDrawing;
namespace DS = Orvex::Native::Graphics::DrawSources;
namespace Security = Orvex::Native::Core::Security;
using Page = Orvex::Native::Runtime::OBrowserSession::DrawingPage;

// A parse failure is recorded as a test failure with the offending text but does not end the test,
// so a typing error in a literal shows up here before the later checks that it upsets.
Security::JsonValue Json(const std::string& text)
{
    Security::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Security::ParseJson(text, value, error, Security::kDefaultJsonMaxBytes)) << text;
    return value;
}

// Two tabs, "k1" (id 1) and "k2" (id 2); `active` is the active tab's id.
std::string TwoTabs(int active, int visit1 = 1, int visit2 = 1)
{
    // Both tabs are present whatever the arguments, so a test switches tabs by changing `active`
    // alone and stands in for a navigation by raising one tab's visit, as in TwoTabs(1, 2).
    return "{\"active\":" + std::to_string(active) + ",\"tabs\":[{\"id\":1,\"captureKey\":\"k1\",\"visit\":" +
           std::to_string(visit1) + "},{\"id\":2,\"captureKey\":\"k2\",\"visit\":" + std::to_string(visit2) + "}]}";
}

// Owns the state that the drawing functions work on and plays both neighbours: the host, through
// workspace JSON, and the graphics session, through `sent`. The functions keep nothing between
// calls that a test has to reset; each call gets a fresh Board over the same members, and what it
// changes in `pages`, `tool` and `open` is read back from the fixture.
class OBrowserDrawing : public ::testing::Test
{
protected:
    Drawing::Board Board() { return {pages, tool, open, viewportWidth, viewportHeight}; }

    // `tab` is the tab the host believes to be active, while `workspace` says which one is. They
    // are passed separately so that a test can make them disagree. The workspace must parse here;
    // the unparsed case needs a direct call with a null pointer.
    Orvex::Native::Core::CoreResult Run(std::uint32_t command, std::int32_t tab, const std::string& arguments,
                                        const std::string& workspace)
    {
        const Security::JsonValue parsed = Json(workspace);
        return Drawing::Command(Board(), command, tab, Json(arguments), &parsed, captureTargets, Send());
    }

    void Reconcile(const std::string& workspace) { Drawing::Reconcile(Board(), Json(workspace), captureTargets, Send()); }

    // Commands are appended in the order they are sent, which lets the tests check sequences such
    // as a cancel before a target change. The sink captures the fixture, so it must not outlive
    // the test.
    Drawing::CommandSink Send()
    {
        return [this](DS::Command command) { sent.push_back(std::move(command)); };
    }

    // Reduces the commands to their kinds so that one comparison checks number, type and order.
    // Tests assert on it before they index `sent`, since a missing command would otherwise be read
    // out of bounds.
    std::vector<std::uint32_t> Kinds() const
    {
        std::vector<std::uint32_t> kinds;
        for (const DS::Command& command : sent)
        {
            kinds.push_back(command.Kind);
        }
        return kinds;
    }

    // Brings a test to the point where the tools are open on a tab and then forgets the commands
    // this took, so later checks see only what follows. Viewport and capture targets have to be
    // set before the call, as the page is registered with them. The ASSERT leaves just this
    // helper, not the calling test.
    void OpenOn(int tab, const std::string& workspace, const std::string& arguments = R"({"visible":true,"tool":1})")
    {
        ASSERT_TRUE(Run(140, tab, arguments, workspace).Succeeded());
        sent.clear();
    }

    // Keyed by the tab's capture key, not its id. The map's sorted order is also the order in
    // which closing removes the overlays.
    std::map<std::wstring, Page> pages;
    // The template: a new page starts from these settings, and the presentation falls back to them
    // when there is no active page.
    DS::Settings tool;
    bool open = false;
    std::uint32_t viewportWidth = 1280;
    std::uint32_t viewportHeight = 720;
    // Pairs a capture source's id with the capture key of the tab it shows; one tab can have
    // several sources.
    Drawing::CaptureTargets captureTargets;
    std::vector<DS::Command> sent;
};

TEST_F(OBrowserDrawing, OpeningTheToolsRegistersTheActivePageOverTheViewAndItsCaptureSources)
{
    // Given b before a, yet expected as a, b behind the browser view, so the target list has a
    // fixed order. capture-c shows the other tab and must not appear.
    captureTargets = {{L"capture-b", L"k1"}, {L"capture-a", L"k1"}, {L"capture-c", L"k2"}};
    const auto result =
        Run(140, 1, R"({"visible":true,"tool":2,"size":20,"alpha":50,"color":16711935,"temporary":true})", TwoTabs(1));
    ASSERT_TRUE(result.Succeeded()) << result.message;
    // The overlay is registered before its settings are updated, and both commands carry the
    // complete settings, which the loop below compares field by field.
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::QueueOverlay, DS::UpdateSettings}));
    EXPECT_EQ(sent[0].SourceId, L"obrowser-draw:k1");
    EXPECT_EQ(sent[0].TargetSourceIds, (std::vector<std::wstring>{L"obrowser", L"capture-a", L"capture-b"}));
    EXPECT_EQ(sent[1].SourceId, L"obrowser-draw:k1");
    for (const DS::Settings& settings : {sent[0].Settings, sent[1].Settings})
    {
        EXPECT_EQ(settings.Width, 1280u);
        EXPECT_EQ(settings.Height, 720u);
        EXPECT_TRUE(settings.DrawingEnabled);
        EXPECT_TRUE(settings.TemporaryDrawing);
        EXPECT_EQ(settings.Tool, 2u);
        EXPECT_EQ(settings.ToolSize, 20.0);
        EXPECT_EQ(settings.ToolAlpha, 50.0);
        EXPECT_EQ(settings.ToolColor, 16711935u);
        EXPECT_EQ(settings.CursorColor, 0xFFFF00FFu) << "what the command does not set keeps the template's value";
        EXPECT_EQ(settings.MaximumUndoSteps, 10u);
    }
    EXPECT_TRUE(open);
    EXPECT_EQ(tool.Tool, 2u) << "the configured tool becomes the template";
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.at(L"k1").visit, 1);
    EXPECT_EQ(Drawing::Presentation(Board(), Json(TwoTabs(1))),
              R"({"visible":true,"enabled":true,"page":"k1","tool":2,"size":20,"alpha":50,"color":16711935,)"
              R"("temporary":true,"image":""})");
}

TEST_F(OBrowserDrawing, SwitchingTabsMovesTheBrowserViewToTheNewActivePage)
{
    // A capture source on k1 keeps that page in use after the switch; it loses the browser view
    // but still has a target.
    captureTargets = {{L"capture-a", L"k1"}};
    OpenOn(1, TwoTabs(1));
    Reconcile(TwoTabs(2));
    // The cancel comes first, while k1 still has the browser view among its targets. Then k1 is
    // queued again with the capture source alone, and k2 gets its first overlay because the tools
    // are open.
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::Pointer, DS::QueueOverlay, DS::QueueOverlay}));
    EXPECT_EQ(sent[0].SourceId, L"obrowser-draw:k1");
    EXPECT_EQ(sent[0].PointerPhase, DS::PointerCancel) << "a stroke in the browser view ends";
    EXPECT_EQ(sent[1].SourceId, L"obrowser-draw:k1");
    EXPECT_EQ(sent[1].TargetSourceIds, (std::vector<std::wstring>{L"capture-a"}));
    EXPECT_EQ(sent[2].SourceId, L"obrowser-draw:k2");
    EXPECT_EQ(sent[2].TargetSourceIds, (std::vector<std::wstring>{L"obrowser"}));

    sent.clear();
    Reconcile(TwoTabs(2));
    EXPECT_TRUE(sent.empty()) << "unchanged targets send nothing";
}

TEST_F(OBrowserDrawing, ANavigatedPageLosesItsInkAndARemovedTabItsOverlay)
{
    // The page is registered at 1920 × 1080 and the viewport shrinks after the stroke, so the size
    // check below can tell a new registration from the kept one.
    viewportWidth = 1920;
    viewportHeight = 1080;
    OpenOn(1, TwoTabs(1));
    // Kind 2 is the event that marks the page as drawn on; without it, `drawn` being false after
    // the navigation would prove nothing.
    ASSERT_TRUE(Run(141, 1, R"({"page":"k1","kind":2,"x":10,"y":10})", TwoTabs(1)).Succeeded());
    ASSERT_TRUE(pages.at(L"k1").drawn);
    viewportWidth = 1280;
    viewportHeight = 720;
    sent.clear();

    // The visit of k1 goes from 1 to 2 under the same capture key. Removing the overlay and
    // queueing it again is what drops the ink; `drawn` is reset, and the page is free to take the
    // current viewport size.
    Reconcile(TwoTabs(1, 2));
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::RemoveOverlay, DS::QueueOverlay}));
    EXPECT_EQ(sent[1].Settings.Width, 1280u) << "registered again at the viewport size";
    EXPECT_EQ(sent[1].Settings.Height, 720u);
    EXPECT_FALSE(pages.at(L"k1").drawn);
    EXPECT_EQ(pages.at(L"k1").visit, 2);

    sent.clear();
    // k1 is missing from the list, so its overlay goes after the new active page has been queued.
    // No pointer cancel is expected for a page that is removed altogether.
    Reconcile(R"({"active":2,"tabs":[{"id":2,"captureKey":"k2","visit":1}]})");
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::QueueOverlay, DS::RemoveOverlay}));
    EXPECT_EQ(sent[0].SourceId, L"obrowser-draw:k2");
    EXPECT_EQ(sent[1].SourceId, L"obrowser-draw:k1");
    EXPECT_FALSE(pages.contains(L"k1"));
    EXPECT_TRUE(pages.contains(L"k2")) << "drawing is open, so the new active tab gets a page";
}

TEST_F(OBrowserDrawing, APointerIsScaledFromTheViewportToThePagesOwnSize)
{
    viewportWidth = 1920;
    viewportHeight = 1080;
    OpenOn(1, TwoTabs(1));
    // One event at the larger viewport marks the page as drawn, which is what pins its size to
    // 1920 × 1080 when the tools are configured again below.
    ASSERT_TRUE(Run(141, 1, R"({"page":"k1","kind":2,"x":0,"y":0})", TwoTabs(1)).Succeeded());
    viewportWidth = 1280;
    viewportHeight = 720;
    OpenOn(1, TwoTabs(1), R"({"visible":true,"tool":1})");
    EXPECT_EQ(pages.at(L"k1").settings.Width, 1920u) << "a page drawn on keeps its size";

    // The scale is page size over viewport size: 640 × 1920 / 1280 = 960 and 360 × 1080 / 720 =
    // 540. Kind 1 arrives as a move, shift becomes the modifier, and the pressure is 1.0 because
    // the arguments give none.
    ASSERT_TRUE(Run(141, 1, R"({"page":"k1","kind":1,"x":640,"y":360,"shift":true})", TwoTabs(1)).Succeeded());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Kind, DS::Pointer);
    EXPECT_EQ(sent[0].PointerPhase, DS::PointerMove);
    EXPECT_DOUBLE_EQ(sent[0].PointerX, 960.0);
    EXPECT_DOUBLE_EQ(sent[0].PointerY, 540.0);
    EXPECT_TRUE(sent[0].Modifier);
    EXPECT_EQ(sent[0].Pressure, 1.0);
    EXPECT_NE(sent[0].TimestampNanoseconds, 0u);
}

TEST_F(OBrowserDrawing, EveryBadArgumentIsRefusedAndChangesNothing)
{
    OpenOn(1, TwoTabs(1));
    const Page before = pages.at(L"k1");
    const DS::Settings templateBefore = tool;
    struct Case
    {
        std::uint32_t command;
        std::string arguments;
    };
    // Each row breaks one rule. Size is a whole number from 1 to 100 and must not be a string;
    // alpha has to be whole and at least 1; tool runs from 0 to 11, colour from 0 to 4294967295,
    // pointer kind from 1 to 5. Coordinates lie between -8192 and 16384, and the image path has at
    // most 32768 characters. An action must be known and present, and 143 is not a drawing
    // command.
    const Case cases[] = {
        {140, R"({"visible":true,"size":2.5})"},
        {140, R"({"visible":true,"size":"5"})"},
        {140, R"({"visible":true,"size":0})"},
        {140, R"({"visible":true,"size":101})"},
        {140, R"({"visible":true,"alpha":0})"},
        {140, R"({"visible":true,"alpha":7.5})"},
        {140, R"({"visible":true,"tool":12})"},
        {140, R"({"visible":true,"tool":-1})"},
        {140, R"({"visible":true,"color":-1})"},
        {140, R"({"visible":true,"color":4294967296})"},
        {140, R"({"visible":true,"image":")" + std::string(32769, 'a') + "\"}"},
        {141, R"({"page":"k1","kind":0})"},
        {141, R"({"page":"k1","kind":6})"},
        {141, R"({"page":"k1","kind":1,"x":-8193})"},
        {141, R"({"page":"k1","kind":1,"y":16385})"},
        {142, R"({"action":"erase"})"},
        {142, R"({})"},
        {143, R"({})"},
    };
    for (const Case& c : cases)
    {
        const auto result = Run(c.command, 1, c.arguments, TwoTabs(1));
        // Cut to 60 characters because the row with the image path would print more than 32 KB.
        EXPECT_EQ(result.code, Orvex::Native::Core::CoreErrorCode::InvalidArgument) << c.arguments.substr(0, 60);
        EXPECT_EQ(result.messageKey, L"oBrowser.drawing.invalid");
        EXPECT_EQ(result.message, L"Drawing could not be updated. Select a browser tab and try again.");
    }
    // Checked once after the loop: a single command from any of the rows would show up here.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(pages.at(L"k1").settings.Tool, before.settings.Tool);
    EXPECT_EQ(tool.ToolSize, templateBefore.ToolSize);
    EXPECT_TRUE(open);

    // The edges of each range are taken.
    EXPECT_TRUE(Run(140, 1, R"({"visible":true,"tool":11,"size":100,"alpha":1,"color":4294967295,"image":")" +
                               std::string(32768, 'a') + "\"}",
                    TwoTabs(1))
                    .Succeeded());
    // Needs the tools open and enabled on k1, which the call above leaves behind with tool 11.
    EXPECT_TRUE(Run(141, 1, R"({"page":"k1","kind":5,"x":-8192,"y":16384})", TwoTabs(1)).Succeeded());
}

TEST_F(OBrowserDrawing, CommandsNeedAReadableWorkspaceWithTheActiveTabTheHostMeant)
{
    const Security::JsonValue arguments = Json(R"({"visible":true,"tool":1})");
    EXPECT_EQ(Drawing::Command(Board(), 140, 1, arguments, nullptr, captureTargets, Send()).messageKey,
              L"oBrowser.drawing.invalid")
        << "a workspace that did not parse";
    // The first workspace has no tab list, the second names an active tab that is not in its list.
    for (const std::string& workspace :
         {std::string(R"({"active":1})"), std::string(R"({"active":3,"tabs":[{"id":1,"captureKey":"k1"}]})")})
    {
        EXPECT_EQ(Run(140, 1, R"({"visible":true,"tool":1})", workspace).messageKey, L"oBrowser.drawing.invalid")
            << workspace;
    }
    EXPECT_EQ(Run(140, 2, R"({"visible":true,"tool":1})", TwoTabs(1)).messageKey, L"oBrowser.drawing.invalid")
        << "the desktop host believes another tab is active";
    EXPECT_EQ(Run(140, 1, R"({"visible":true,"tool":1})", R"({"active":1,"tabs":[{"id":1}]})").messageKey,
              L"oBrowser.drawing.invalid")
        << "a tab without a capture key";
    // Every refusal above comes before any state is touched: no page is made and the tools stay
    // closed, although each call asked for visible tools.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(open);
}

TEST_F(OBrowserDrawing, PointerEventsForAnotherPageOrAClosedOrDisabledToolAreDroppedWithSuccess)
{
    EXPECT_TRUE(Run(141, 1, R"({"page":"k1","kind":2})", TwoTabs(1)).Succeeded()) << "no page yet";
    OpenOn(1, TwoTabs(1));
    // Three ways for an event to miss: it names another page, it comes from a tab that is not
    // active, or its page has gone into the background. Late events of this kind are normal around
    // a tab switch, hence success instead of an error.
    EXPECT_TRUE(Run(141, 1, R"({"page":"k2","kind":2})", TwoTabs(1)).Succeeded());
    EXPECT_TRUE(Run(141, 2, R"({"page":"k1","kind":2})", TwoTabs(1)).Succeeded());
    // Kind 99 would be refused for the active page, so the success shows that the page is checked
    // before the kind.
    EXPECT_TRUE(Run(141, 1, R"({"page":"k1","kind":99})", TwoTabs(2)).Succeeded()) << "the page is not shown";
    EXPECT_TRUE(sent.empty());

    // Tool 0 leaves the tools visible but disables drawing, so a pointer on the right page is
    // dropped as well and does not mark the page as drawn.
    OpenOn(1, TwoTabs(1), R"({"visible":true,"tool":0})");
    EXPECT_TRUE(open) << "tool 0 keeps the tools open";
    EXPECT_EQ(Drawing::Presentation(Board(), Json(TwoTabs(1))).substr(0, 32), R"({"visible":true,"enabled":false,)");
    EXPECT_TRUE(Run(141, 1, R"({"page":"k1","kind":2})", TwoTabs(1)).Succeeded());
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(pages.at(L"k1").drawn);
}

TEST_F(OBrowserDrawing, ActionsGoToTheActivePageAndNeedOne)
{
    EXPECT_TRUE(Run(142, 1, R"({"action":"redo"})", TwoTabs(1)).Succeeded());
    EXPECT_TRUE(sent.empty()) << "no drawing page, nothing to redo";
    OpenOn(1, TwoTabs(1));
    // Each action sends exactly one command to the active page's overlay; clearing `sent` on every
    // pass keeps the index at 0.
    for (const auto& [action, kind] : {std::pair{"undo", DS::Undo}, {"redo", DS::Redo}, {"clear", DS::Clear}})
    {
        sent.clear();
        ASSERT_TRUE(Run(142, 1, std::string(R"({"action":")") + action + "\"}", TwoTabs(1)).Succeeded());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Kind, kind) << action;
        EXPECT_EQ(sent[0].SourceId, L"obrowser-draw:k1");
        EXPECT_NE(sent[0].TimestampNanoseconds, 0u);
    }
}

TEST_F(OBrowserDrawing, ConfigureWithoutVisibleClosesTheToolsAndSendsEveryOverlayDisabled)
{
    OpenOn(1, TwoTabs(1));
    // The switch gives k2 a page too, so that closing has two overlays to disable, one of them in
    // the background.
    Reconcile(TwoTabs(2));
    sent.clear();
    // Leaving out `visible` counts as false, and the tool 3 in the same call is not taken over:
    // both overlays still report tool 1. They are queued again as disabled, not removed as Close
    // does.
    ASSERT_TRUE(Run(140, 2, R"({"tool":3})", TwoTabs(2)).Succeeded());
    EXPECT_FALSE(open);
    EXPECT_FALSE(tool.DrawingEnabled);
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::QueueOverlay, DS::QueueOverlay}));
    for (const DS::Command& command : sent)
    {
        EXPECT_FALSE(command.Settings.DrawingEnabled) << command.SourceId;
        EXPECT_EQ(command.Settings.Tool, 1u) << "the tool itself stays";
    }
    EXPECT_EQ(Drawing::Presentation(Board(), Json(TwoTabs(2))).substr(0, 33), R"({"visible":false,"enabled":false,)");
}

TEST_F(OBrowserDrawing, ThePresentationWithoutTabsShowsTheTemplate)
{
    const std::string expected = R"({"visible":false,"enabled":false,"page":"","tool":0,"size":10,"alpha":100,)"
                                 R"("color":4278190335,"temporary":false,"image":""})";
    EXPECT_EQ(Drawing::Presentation(Board(), Json("{}")), expected);
    // An active id that is not in the list gives the same result as no tabs at all.
    EXPECT_EQ(Drawing::Presentation(Board(), Json(R"({"active":5,"tabs":[{"id":1,"captureKey":"k1"}]})")), expected);
    tool.ToolSize = 7.9;
    // Holds a backslash and two quotes, each of which has to come out escaped for the JSON to stay
    // readable.
    tool.ToolImagePath = L"C:\\ink \"pen\".png";
    EXPECT_NE(Drawing::Presentation(Board(), Json("{}")).find(R"("size":7,)"), std::string::npos) << "cut, not rounded";
    EXPECT_NE(Drawing::Presentation(Board(), Json("{}")).find(R"("image":"C:\\ink \"pen\".png")"), std::string::npos);
}

TEST_F(OBrowserDrawing, ClosingRemovesEveryOverlayInKeyOrderAndKeepsTheTemplate)
{
    // Opens on k2 and reaches k1 afterwards, so the order of creation is the reverse of the key
    // order expected from Close.
    OpenOn(2, TwoTabs(2), R"({"visible":true,"tool":4})");
    Reconcile(TwoTabs(1));
    sent.clear();
    Drawing::Close(Board(), Send());
    ASSERT_EQ(Kinds(), (std::vector<std::uint32_t>{DS::RemoveOverlay, DS::RemoveOverlay}));
    EXPECT_EQ(sent[0].SourceId, L"obrowser-draw:k1");
    EXPECT_EQ(sent[1].SourceId, L"obrowser-draw:k2");
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(open);
    EXPECT_EQ(tool.Tool, 4u);
    sent.clear();
    // A reconcile would register the active tab if `open` were still set; the workspace alone must
    // not bring the overlays back.
    Reconcile(TwoTabs(1));
    EXPECT_TRUE(sent.empty()) << "closed tools make no new page";
}

} // namespace
