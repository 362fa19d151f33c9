// The frames of the host's external panel windows: the setting of a layout and which
// states are current, on hand-made workspaces; reads and changes through the exports of a
// running session, where every read or write filters the whole setting again.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"
#include "tests/displays/window_state_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace OrvexWindowStateTest;
namespace Core = Orvex::Native::Core;

// The expected text of a message key goes through lookup and sanitizing here, so tests compare
// with the localized message instead of a copy of its words.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

// Two collections, Normal "c0" with layout "l0" and Pro "c1" with layout "l1", and
// scenes of both.
Core::DomainSnapshot Workspace()
{
    Core::DomainSnapshot domain;
    // Each pass links its layout and scene to the collection made in the same pass. Thus l0 and s0
    // belong together, while l0 with s1 crosses collections, which a test below relies on.
    for (int index = 0; index < 2; ++index)
    {
        Core::CollectionRecord collection;
        collection.id = L"c" + std::to_wstring(index);
        collection.functionality_level = index == 0 ? Core::kNormalFunctionalityLevel : Core::kProFunctionalityLevel;
        domain.collections.push_back(collection);
        Core::LayoutRecord layout;
        layout.id = L"l" + std::to_wstring(index);
        layout.collection_id = collection.id;
        domain.layouts.push_back(layout);
        Core::SceneRecord scene;
        scene.id = L"s" + std::to_wstring(index);
        scene.collection_id = collection.id;
        domain.scenes.push_back(scene);
    }
    return domain;
}

// The other fields keep their defaults, among them a usable frame of 720 by 680, so a test sets
// just the field it is about.
ExternalPanelWindowState Panel(std::wstring layoutId, std::wstring key)
{
    ExternalPanelWindowState state;
    state.layoutId = std::move(layoutId);
    state.panelKey = std::move(key);
    return state;
}

TEST(ExternalPanelWindowRules, ALayoutOfANormalCollectionKeepsItsWindowsInTheNormalSetting)
{
    const Core::DomainSnapshot domain = Workspace();
    // Floating makes no difference for a Normal collection: both values must give the docked key.
    for (const bool floating : {false, true})
    {
        EXPECT_EQ(ExternalPanelWindowStateSetting(domain, L"l0", floating),
                  L"workspace.externalPanelWindows.normal.docked");
    }
    // A layout that is not in the workspace gets the same keys as one of a Pro collection, and
    // there the floating flag does choose between two settings.
    for (const std::wstring_view layout : {L"l1", L"unknown"})
    {
        EXPECT_EQ(ExternalPanelWindowStateSetting(domain, layout, true),
                  L"workspace.externalPanelWindows.pro.floating");
        EXPECT_EQ(ExternalPanelWindowStateSetting(domain, layout, false), L"workspace.externalPanelWindows.savedState");
    }
}

TEST(ExternalPanelWindowRules, CurrentStatesNeedALayoutAWellFormedKeyAndAUsableFrame)
{
    Core::DomainSnapshot domain = Workspace();
    // Each copy of s0 stays in collection c0 and, apart from its id, differs in one property. A
    // refusal in the list below can therefore be traced to that property.
    Core::SceneRecord hidden = domain.scenes[0];
    hidden.id = L"hidden";
    hidden.is_hidden = true;
    Core::SceneRecord system = domain.scenes[0];
    system.id = L"system";
    system.managed_by_system = true;
    Core::SceneRecord background = domain.scenes[0];
    background.id = L"background";
    background.normal_background = true;
    Core::SceneRecord fixed = domain.scenes[0];
    fixed.id = L"fixed";
    fixed.fixed_source = L"src";
    Core::SceneRecord kind3 = domain.scenes[0];
    kind3.id = L"kind3";
    kind3.scene_type = 3;
    for (const Core::SceneRecord& scene : {hidden, system, background, fixed, kind3})
    {
        domain.scenes.push_back(scene);
    }

    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", L"Mixer")));
    // Besides letters and digits, a key may hold hyphens, colons and underscores; a space or a dot
    // is refused below.
    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", L"a-b:c_D9")));
    // 128 characters is the longest accepted key; the refused list has the same key with one more.
    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", std::wstring(128, L'k'))));
    // A key with this prefix names a scene by the id that follows, and that scene must be in the
    // layout's own collection: s0 and l0 both belong to c0.
    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", L"SceneContentDock_s0")));
    // The bare prefix names the scene of the empty id, which no scene has.
    EXPECT_FALSE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", L"SceneContentDock_")));
    // One letter short of the prefix, so no scene is looked up and the ordinary key rules apply.
    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, Panel(L"l0", L"SceneContentDoc_")));
    // These values lie just inside the limits. A size of 1 is accepted and 0.5 is not; positions
    // up to 99999.5 either way are accepted, while 100000 and -100000 themselves are refused
    // below.
    ExternalPanelWindowState smallest = Panel(L"l0", L"Mixer");
    smallest.width = 1;
    smallest.height = 1;
    smallest.left = -99999.5;
    smallest.top = 99999.5;
    EXPECT_TRUE(IsCurrentExternalPanelWindowState(domain, smallest));

    struct Case
    {
        const char* name;
        ExternalPanelWindowState state;
    };
    // Each entry breaks one rule and keeps the rest of the panel acceptable, so a case that passes
    // by mistake shows which rule was lost.
    std::vector<Case> refused = {
        {"unknown layout", Panel(L"l9", L"Mixer")},
        {"empty key", Panel(L"l0", L"")},
        {"129 characters", Panel(L"l0", std::wstring(129, L'k'))},
        {"inner space", Panel(L"l0", L"Mi xer")},
        {"dot", Panel(L"l0", L"Mi.xer")},
        {"hidden scene", Panel(L"l0", L"SceneContentDock_hidden")},
        {"system scene", Panel(L"l0", L"SceneContentDock_system")},
        {"background scene", Panel(L"l0", L"SceneContentDock_background")},
        {"fixed source scene", Panel(L"l0", L"SceneContentDock_fixed")},
        {"scene type 3", Panel(L"l0", L"SceneContentDock_kind3")},
        {"scene of another collection", Panel(L"l0", L"SceneContentDock_s1")},
        {"missing scene", Panel(L"l0", L"SceneContentDock_s9")},
    };
    // The pointer to member lets one helper change any of the frame's fields. Layout and key stay
    // valid, so the frame alone can cause the refusal.
    const auto framed = [](double ExternalPanelWindowState::*field, double value)
    {
        ExternalPanelWindowState state = Panel(L"l0", L"Mixer");
        state.*field = value;
        return state;
    };
    refused.push_back({"width 0.5", framed(&ExternalPanelWindowState::width, 0.5)});
    refused.push_back({"height 100000", framed(&ExternalPanelWindowState::height, 100000)});
    refused.push_back({"left -100000", framed(&ExternalPanelWindowState::left, -100000)});
    refused.push_back({"top 100000", framed(&ExternalPanelWindowState::top, 100000)});
    // NaN needs its own case: every ordered comparison with it is false, so a check that merely
    // looks for values below or above the limits would let it through.
    refused.push_back({"left NaN", framed(&ExternalPanelWindowState::left, std::nan(""))});
    refused.push_back({"width infinity", framed(&ExternalPanelWindowState::width, INFINITY)});
    for (const Case& test : refused)
    {
        EXPECT_FALSE(IsCurrentExternalPanelWindowState(domain, test.state)) << test.name;
    }
}

TEST(ExternalPanelWindowRules, FilteringKeepsTheLastOfEachPanelSortedByLayoutAndKey)
{
    const Core::DomainSnapshot domain = Workspace();
    ExternalPanelWindowState later = Panel(L"l0", L"b");
    later.left = 7;
    // Of the five states, the one of layout "gone" is dropped and the two for l0/b become one, the
    // later with left 7. That leaves three.
    const auto current = FilterCurrentExternalPanelWindowStates(
        domain, {Panel(L"l1", L"a"), Panel(L"l0", L"b"), Panel(L"gone", L"a"), Panel(L"l0", L"B"), later});
    ASSERT_EQ(current.size(), 3u);
    // Keys are case-sensitive, so B and b are two panels, and the capital sorts first because its
    // character code is lower (66 against 98).
    EXPECT_EQ(current[0].layoutId + L"/" + current[0].panelKey, L"l0/B");
    EXPECT_EQ(current[1].layoutId + L"/" + current[1].panelKey, L"l0/b");
    EXPECT_EQ(current[1].left, 7);
    EXPECT_EQ(current[2].layoutId + L"/" + current[2].panelKey, L"l1/a");
}

TEST(ExternalPanelWindowRules, TheStoredFormIsFixedAndReadsBack)
{
    ExternalPanelWindowState state = Panel(L"l0", L"Mixer");
    // 0.1 has no exact binary form. The 17 significant digits expected below are enough to read
    // back the very same double.
    state.left = 0.1;
    state.isOpen = true;
    EXPECT_EQ(SerializeExternalPanelWindowStateJson({state}),
              LR"({"version":1,"windows":[{"layoutId":"l0","panelKey":"Mixer","left":0.10000000000000001,"top":0,)"
              LR"("width":720,"height":680,"isOpen":true,"isMaximized":false}]})");
    // No windows are stored as an empty text, not as an empty list; the blank text parsed further
    // down is the way back.
    EXPECT_EQ(SerializeExternalPanelWindowStateJson({}), L"");

    std::vector<ExternalPanelWindowState> states;
    // The input leaves out top, width and height and pads the layout id with blanks, so this one
    // window shows both the defaults and the trimming.
    ASSERT_TRUE(ParseExternalPanelWindowStateJson(
        LR"({"version":1,"windows":[{"layoutId":" l0 ","panelKey":"k","left":3,"isOpen":1,"isMaximized":true}]})",
        states));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].layoutId, L"l0");
    EXPECT_EQ(states[0].left, 3);
    EXPECT_EQ(states[0].width, 720);
    EXPECT_EQ(states[0].height, 680);
    // The text has the number 1 here, and a number does not count as true: the flag must be a JSON
    // boolean, as isMaximized is.
    EXPECT_FALSE(states[0].isOpen);
    EXPECT_TRUE(states[0].isMaximized);
    // Blank text succeeds with no windows, and it also clears the window that the vector still
    // holds from the parse before.
    EXPECT_TRUE(ParseExternalPanelWindowStateJson(L" \n", states));
    EXPECT_TRUE(states.empty());

    // One empty object and 256 more from the loop make 257 entries, one above the limit of 256.
    std::wstring many = LR"({"version":1,"windows":[{})";
    for (int index = 1; index < 257; ++index)
    {
        many += L",{}";
    }
    many += L"]}";
    // The version has to be the integer 1, so 2 and even 1.0 are refused. The root must be an
    // object and windows an array of objects; the last text fails by its count.
    for (const std::wstring& text :
         {std::wstring(L"{"), std::wstring(LR"({"version":2,"windows":[]})"),
          std::wstring(LR"({"version":1.0,"windows":[]})"), std::wstring(LR"({"version":1,"windows":{}})"),
          std::wstring(LR"({"version":1,"windows":[1]})"), std::wstring(LR"([])"), many})
    {
        // The texts are plain ASCII, so narrowing each character for the failure message loses
        // nothing.
        EXPECT_FALSE(ParseExternalPanelWindowStateJson(text, states)) << std::string(text.begin(), text.end());
    }
}

// Drives the exports through Set and Get, while Store and Stored reach the same setting directly
// through the core session. That lets a test plant text the exports would not write and see what a
// call left behind.
class ExternalPanelWindows : public OrvexWindowStateTest::WindowStateSession
{
protected:
    void SetUp() override
    {
        OpenSession();
        // A fatal assertion inside OpenSession ends that function alone, so the failure has to be
        // looked up here before the core session is used.
        if (HasFatalFailure())
        {
            return;
        }
        const auto domain = Core().AcquireDomainState();
        layoutId_ = domain->layouts.front().id;
        // The key depends on the layout's collection and on the appearance. Working it out from
        // the live session keeps Store and Stored on the setting that the exports use.
        settingKey_ = ExternalPanelWindowStateSetting(*domain, layoutId_, Core().UsesFloatingAppearance());
        Core::SceneRecord scene;
        // Gives the tests a real scene id for a SceneContentDock_ key, which is refused when its
        // scene does not exist.
        ASSERT_TRUE(Core().CreateScene(domain->collections.front().id, L"Wide shot", scene).Succeeded());
        sceneId_ = scene.id;
        OpenRuntime();
    }

    void Store(const std::wstring& text)
    {
        // A failed assertion returns from this helper only; the test that called it goes on and is
        // reported as failed.
        ASSERT_TRUE(Core().SetSettingValue(settingKey_, Core::SettingValue::Text(text)).Succeeded());
    }

    std::wstring Stored()
    {
        Core::SettingValue value;
        // A fatal assertion cannot be used in a function that returns a value, so a failed read is
        // recorded and the text is still returned.
        EXPECT_TRUE(Core().GetSettingValue(settingKey_, value).Succeeded());
        return value.textValue;
    }

    Outcome Set(const std::u16string& key, double left = 10, std::uint32_t open = 1,
                const std::u16string* layout = nullptr)
    {
        // The view borrows both texts, so this copy has to live until the export returns. Without
        // a layout argument the fixture's own layout is used.
        const std::u16string layoutId = layout != nullptr ? *layout : U16(layoutId_);
        OrvexRuntimeExternalPanelWindowStateView view{};
        view.size = sizeof(view);
        view.layoutId = View(layoutId);
        view.panelKey = View(key);
        view.left = left;
        view.top = 20;
        view.width = 300;
        view.height = 200;
        view.isOpen = open;
        return Take(orvex_runtime_ui_external_panel_window_set(runtime_, &view));
    }

    // The layout's windows as "key@left" texts.
    std::vector<std::wstring> Get(Outcome* outcome = nullptr, const std::u16string* layout = nullptr)
    {
        const std::u16string layoutId = layout != nullptr ? *layout : U16(layoutId_);
        OrvexRuntimeExternalPanelWindowStateKeyArgs args{};
        args.size = sizeof(args);
        args.layoutId = View(layoutId);
        OrvexRuntimeExternalPanelWindowStateSnapshot snapshot{};
        const Outcome result = Take(orvex_runtime_ui_external_panel_windows_get(runtime_, &args, &snapshot));
        // A caller that passes an outcome judges it itself, as the refusal tests do; otherwise
        // anything but success is recorded as a failure here.
        if (outcome != nullptr)
        {
            *outcome = result;
        }
        else
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_SUCCESS);
        }
        // Checked for refused calls too: the size must be filled in whatever the outcome is.
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        std::vector<std::wstring> windows;
        for (std::uint64_t index = 0; index < snapshot.windowCount; ++index)
        {
            const OrvexRuntimeExternalPanelWindowStateView& view = snapshot.windows[index];
            EXPECT_EQ(view.size, sizeof(view));
            EXPECT_EQ(view.reserved, 0u);
            // A read must return windows of the requested layout alone, although the setting may
            // hold those of several.
            EXPECT_EQ(Wide(view.layoutId), layoutId_);
            windows.push_back(Wide(view.panelKey) + L"@" + std::to_wstring(static_cast<int>(view.left)));
        }
        // The keys have been copied into the result by now; the snapshot's windows must not be
        // used after this.
        orvex_runtime_ui_external_panel_window_state_snapshot_dispose(&snapshot);
        return windows;
    }

    std::wstring layoutId_;
    std::wstring sceneId_;
    std::wstring settingKey_;
};

TEST_F(ExternalPanelWindows, SetsAddOrReplaceAndReadsReturnTheLayoutsWindowsByKey)
{
    ASSERT_EQ(Set(u"Mixer", 10).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Blanks around a key are trimmed, so this window reads back as Chat.
    ASSERT_EQ(Set(u"  Chat ", 30).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Set(U16(L"SceneContentDock_" + sceneId_), 40).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same key again replaces the first Mixer window: the read below has three windows, not
    // four, and Mixer is at 50.
    ASSERT_EQ(Set(u"Mixer", 50).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The order is that of the keys and not of the calls, so Chat comes before Mixer although it
    // was set later.
    EXPECT_EQ(Get(), (std::vector<std::wstring>{L"Chat@30", L"Mixer@50", L"SceneContentDock_" + sceneId_ + L"@40"}));
    const std::wstring stored = Stored();
    EXPECT_TRUE(stored.starts_with(LR"({"version":1,"windows":[{"layoutId":")" + layoutId_ +
                                   LR"(","panelKey":"Chat","left":30,"top":20,"width":300,"height":200,)"
                                   LR"("isOpen":true,"isMaximized":false},)"))
        << std::string(stored.begin(), stored.end());

    // A window of a layout that is gone leaves the setting at the next read.
    const std::wstring other = stored.substr(0, stored.size() - 2) + LR"(,{"layoutId":"zz-gone","panelKey":"Mixer"}]})";
    // The text planted here is the stored one with its last two characters, the closing brackets,
    // cut off and a fourth window added before they are put back. That window's frame takes the
    // defaults, so its layout is what makes it stale.
    Store(other);
    EXPECT_EQ(Get().size(), 3u);
    // The read has written the filtered list back, and the result equals the earlier text exactly.
    EXPECT_EQ(Stored(), stored);

    // The content panel of a deleted scene vanishes at the next read.
    ASSERT_TRUE(Core().DeleteScene(sceneId_).Succeeded());
    EXPECT_EQ(Get(), (std::vector<std::wstring>{L"Chat@30", L"Mixer@50"}));
    // The panel has to be gone from the setting as well, not just left out of the returned list.
    EXPECT_EQ(Stored().find(L"SceneContentDock_"), std::wstring::npos);
}

TEST_F(ExternalPanelWindows, ABrokenStoredTextIsResetAndTheNextSetStartsAfresh)
{
    for (const std::wstring& text : {std::wstring(L"{broken"), std::wstring(LR"({"version":2,"windows":[]})")})
    {
        Store(text);
        // Get expects success here: a stored text that cannot be read gives no windows and no
        // error, and the read itself replaces it with an empty text.
        EXPECT_TRUE(Get().empty());
        EXPECT_EQ(Stored(), L"");
    }
    // This time a set meets the broken text first, with no read in between that would have reset
    // it.
    Store(L"{broken");
    ASSERT_EQ(Set(u"Mixer").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Get(), (std::vector<std::wstring>{L"Mixer@10"}));
}

TEST_F(ExternalPanelWindows, ASettingHoldsAtMost256Windows)
{
    std::vector<ExternalPanelWindowState> states;
    for (int index = 0; index < 256; ++index)
    {
        // The keys run from k1000 to k1255. As they have equal length, text order is number order,
        // which makes k1000 the first window in the check at the end.
        states.push_back(Panel(layoutId_, L"k" + std::to_wstring(1000 + index)));
    }
    Store(SerializeExternalPanelWindowStateJson(states));
    // This would be window 257. The call is refused as a whole and no older window is pushed out.
    const Outcome full = Set(u"new");
    EXPECT_EQ(full.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(full.message, Keyed(L"native.56ac59cca04e2491"));
    EXPECT_EQ(full.message, Contract(L"External panel window state contains too many windows."));
    // Replacing a panel leaves the count at 256, so it still works when the setting is full.
    EXPECT_EQ(Set(u"k1000", 99).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const auto windows = Get();
    ASSERT_EQ(windows.size(), 256u);
    EXPECT_EQ(windows.front(), L"k1000@99");
}

TEST_F(ExternalPanelWindows, StatesThatAreNotCurrentAndUnknownLayoutsAreRefused)
{
    const Outcome notCurrent = Set(u"Mi.xer");
    EXPECT_EQ(notCurrent.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(notCurrent.message, Keyed(L"native.63894cb540fb796d"));
    // A position on the excluded limit and, below, an unknown layout give the same message as the
    // malformed key: a set does not say which rule was broken.
    EXPECT_EQ(Set(u"Mixer", -100000).message, notCurrent.message);
    const std::u16string unknown = u"unknown";
    EXPECT_EQ(Set(u"Mixer", 10, 1, &unknown).message, notCurrent.message);

    // Planted to expose the order of the checks: a read that got as far as the stored text would
    // reset it. It is still unchanged at the end, so the unknown layout was refused first.
    Store(L"{broken");
    Outcome outcome;
    EXPECT_TRUE(Get(&outcome, &unknown).empty());
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Keyed(L"native.aa56ae8d144e55e0"));
    EXPECT_EQ(outcome.message, Contract(L"External panel windows require a current layout."));
    EXPECT_EQ(Stored(), L"{broken");
}

TEST_F(ExternalPanelWindows, RecordsAreChecked)
{
    const std::wstring output = Contract(L"External panel window output did not match the Runtime ABI contract.");
    const std::wstring query = Contract(L"External panel window query did not match the Runtime ABI contract.");
    OrvexRuntimeExternalPanelWindowStateKeyArgs args{};
    args.size = sizeof(args);
    EXPECT_EQ(Take(orvex_runtime_ui_external_panel_windows_get(runtime_, &args, nullptr)).message, output);
    // With both pointers null the message is the one about the output, so the output is checked
    // before the query.
    EXPECT_EQ(Take(orvex_runtime_ui_external_panel_windows_get(runtime_, nullptr, nullptr)).message, output);

    // A size of 32 without flags and a size of 40 with a flag set are both refused, and with the
    // same message.
    for (const auto& [size, flags] : {std::pair<std::uint32_t, std::uint32_t>{32, 0}, {40, 1}})
    {
        args.size = size;
        args.flags = flags;
        OrvexRuntimeExternalPanelWindowStateSnapshot snapshot{};
        // A made-up count shows that a refused call still clears the output; a caller that ignored
        // the error would otherwise walk windows that do not exist.
        snapshot.windowCount = 5;
        const Outcome outcome = Take(orvex_runtime_ui_external_panel_windows_get(runtime_, &args, &snapshot));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, query);
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        EXPECT_EQ(snapshot.windowCount, 0u);
    }

    const std::wstring update = Contract(L"External panel window update did not match the Runtime ABI contract.");
    const std::wstring state = Contract(L"External panel window state did not match the Runtime ABI contract.");
    EXPECT_EQ(Take(orvex_runtime_ui_external_panel_window_set(runtime_, nullptr)).message, update);
    const std::u16string layout = U16(layoutId_);
    const std::u16string key = u"Mixer";
    // The starting point for the cases below: layout, key and frame are acceptable, so the four
    // fields that each case overwrites decide the result.
    OrvexRuntimeExternalPanelWindowStateView good{};
    good.size = sizeof(good);
    good.layoutId = View(layout);
    good.panelKey = View(key);
    good.width = 300;
    good.height = 200;
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint64_t reserved;
        std::uint32_t open;
        std::uint32_t maximized;
        bool accepted;
    };
    // The two flags take 0 or 1. In reserved, bit 0 is refused but bit 32 is let through, as the
    // last case shows: 1ull << 32 leaves the low 32 bits at zero.
    const Case cases[] = {
        {"size", 96, 0, 0, 0, false},
        {"low reserved bits", 104, 1, 0, 0, false},
        {"open 2", 104, 0, 2, 0, false},
        {"maximized 2", 104, 0, 0, 2, false},
        {"high reserved bits", 104, 1ull << 32, 1, 1, true},
    };
    for (const Case& test : cases)
    {
        OrvexRuntimeExternalPanelWindowStateView view = good;
        view.size = test.size;
        view.reserved = test.reserved;
        view.isOpen = test.open;
        view.isMaximized = test.maximized;
        const Outcome outcome = Take(orvex_runtime_ui_external_panel_window_set(runtime_, &view));
        if (test.accepted)
        {
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << test.name;
        }
        else
        {
            EXPECT_EQ(outcome.message, state) << test.name;
        }
    }
    // Disposing of a null snapshot must simply return; the test would crash here if it did not.
    orvex_runtime_ui_external_panel_window_state_snapshot_dispose(nullptr);
}

TEST(ExternalPanelWindowsWithoutCore, BothOperationsAreUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    // With empty tables the session has no core session, as the assertion confirms before the two
    // calls. They are made on the session itself, since no runtime handle is created here.
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    std::vector<ExternalPanelWindowState> states;
    const RuntimeResult copied = session.CopyExternalPanelWindowStates(L"l0", states);
    EXPECT_EQ(copied.code, RuntimeCode::Failed);
    EXPECT_EQ(copied.message, Keyed(L"native.3316cc747f818edb"));
    // The two operations report different messages, so each is compared with a key of its own.
    const RuntimeResult set = session.SetExternalPanelWindowState(Panel(L"l0", L"k"));
    EXPECT_EQ(set.code, RuntimeCode::Failed);
    EXPECT_EQ(set.message, Keyed(L"native.ApplicationSession.d81e9336ed49"));
}

} // namespace
