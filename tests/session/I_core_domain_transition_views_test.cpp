// The whole-workspace view's saved transitions, transition board rules and automatic
// switchers: the mapped values, the embedded settings records and the item lists.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// Needs only the domain as input. The snapshot owns the views, the texts and the item lists they
// point to, so the caller must keep the returned pointer while it reads them.
std::unique_ptr<OwnedCoreDomainSnapshot> Build(Core::DomainSnapshot domain)
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(std::move(domain));
    RuntimeAbiTextScope scope(owner->texts);
    BuildCoreDomainTransitionViews(*owner);
    return owner;
}

// Each case stores one raw number in an otherwise default record and reads one field of the view.
// Edge values sit on both sides of a range, so moving a limit by one breaks a named case.
TEST(CoreDomainTransitionViews, SavedTransitionsMapOutOfRangeValuesToTheirDefaults)
{
    // The two functions belong together: one writes the stored field, the other reads the field of
    // the view that should answer to it. The name is printed on failure, since the index alone
    // would say little.
    struct Case
    {
        const char* name;
        std::function<void(Core::SavedSceneTransitionRecord&)> store;
        std::function<std::uint32_t(const OrvexRuntimeCoreSavedSceneTransitionView&)> read;
        std::uint32_t shown;
    };
    // Kinds 1 and 10 are kept, but 0 and 11 become 2. Easing 4 is kept, while 0 and 5 become 1.
    // Matte layouts have a gap: 4 is kept although 3 is not, so a plain upper limit would be wrong
    // there. Position 15 is kept, and 16 and -1 become 1. Each field has its own fallback, for
    // instance 2 for the scale type, 3 for the appearing transition type and 0 for the matched
    // easing.
    const std::vector<Case> cases = {
        {"kind 0", [](auto& t) { t.transition_kind = 0; }, [](const auto& v) { return v.transitionKind; }, 2},
        {"kind 11", [](auto& t) { t.transition_kind = 11; }, [](const auto& v) { return v.transitionKind; }, 2},
        {"kind 1", [](auto& t) { t.transition_kind = 1; }, [](const auto& v) { return v.transitionKind; }, 1},
        {"kind 10", [](auto& t) { t.transition_kind = 10; }, [](const auto& v) { return v.transitionKind; }, 10},
        {"easing 0", [](auto& t) { t.easing = 0; }, [](const auto& v) { return v.easing; }, 1},
        {"easing 5", [](auto& t) { t.easing = 5; }, [](const auto& v) { return v.easing; }, 1},
        {"easing 4", [](auto& t) { t.easing = 4; }, [](const auto& v) { return v.easing; }, 4},
        {"direction 3", [](auto& t) { t.direction = 3; }, [](const auto& v) { return v.direction; }, 3},
        {"point type 0", [](auto& t) { t.stinger_point_type = 0; }, [](const auto& v) { return v.stingerPointType; },
         1},
        {"point type 3", [](auto& t) { t.stinger_point_type = 3; }, [](const auto& v) { return v.stingerPointType; },
         1},
        {"point type 2", [](auto& t) { t.stinger_point_type = 2; }, [](const auto& v) { return v.stingerPointType; },
         2},
        {"matte 3", [](auto& t) { t.stinger_matte_layout = 3; }, [](const auto& v) { return v.stingerMatteLayout; }, 0},
        {"matte 5", [](auto& t) { t.stinger_matte_layout = 5; }, [](const auto& v) { return v.stingerMatteLayout; }, 0},
        {"matte 4", [](auto& t) { t.stinger_matte_layout = 4; }, [](const auto& v) { return v.stingerMatteLayout; }, 4},
        {"monitoring 3", [](auto& t) { t.stinger_audio_monitoring = 3; },
         [](const auto& v) { return v.stingerAudioMonitoring; }, 0},
        {"appearing position 15", [](auto& t) { t.move.move_appearing_position = 15; },
         [](const auto& v) { return v.moveSettings.appearingPosition; }, 15},
        {"disappearing position 16", [](auto& t) { t.move.move_disappearing_position = 16; },
         [](const auto& v) { return v.moveSettings.disappearingPosition; }, 1},
        {"scale type 7", [](auto& t) { t.move.move_scale_type = 7; },
         [](const auto& v) { return v.moveSettings.scaleType; }, 2},
        {"matched easing 0", [](auto& t) { t.move.move_matched_easing = 0; },
         [](const auto& v) { return v.moveSettings.matchedEasing; }, 0},
        {"matched easing 4", [](auto& t) { t.move.move_matched_easing = 4; },
         [](const auto& v) { return v.moveSettings.matchedEasing; }, 0},
        {"easing function 10", [](auto& t) { t.move.move_matched_easing_function = 10; },
         [](const auto& v) { return v.moveSettings.matchedEasingFunction; }, 1},
        {"transition type 5", [](auto& t) { t.move.move_appearing_transition_type = 5; },
         [](const auto& v) { return v.moveSettings.appearingTransitionType; }, 3},
        {"negative position", [](auto& t) { t.move.move_appearing_position = -1; },
         [](const auto& v) { return v.moveSettings.appearingPosition; }, 1},
    };
    Core::DomainSnapshot domain;
    // One transition is stored per case and the views are built once. From here on the index in
    // the case list is also the index of the transition and of its view.
    for (const Case& c : cases)
    {
        Core::SavedSceneTransitionRecord transition;
        c.store(transition);
        domain.saved_scene_transitions.push_back(transition);
    }
    // The first transition doubles as the sample for the embedded settings. Its own case touches
    // only the transition kind, so the other fields still hold their defaults, apart from the
    // cleared colour and the style text set here.
    domain.saved_scene_transitions[0].shader.shader_page_color.clear();
    domain.saved_scene_transitions[0].browser.custom_css = L"body{}";
    const auto owner = Build(std::move(domain));
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(owner->savedSceneTransitions.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& view = owner->savedSceneTransitions[index];
        EXPECT_EQ(view.size, 648u);
        EXPECT_EQ(view.moveSettings.size, 168u);
        EXPECT_EQ(cases[index].read(view), cases[index].shown) << cases[index].name;
    }
    const OrvexRuntimeCoreSavedSceneTransitionView& first = owner->savedSceneTransitions[0];
    // Cleared text becomes a null pointer, not an empty string. The neighbouring colour was left
    // alone and still shows its default.
    EXPECT_EQ(first.shaderSettings.pageColor, nullptr);
    EXPECT_EQ(std::u16string(first.shaderSettings.swapBackgroundColor), u"#FF000000");
    // These settings carry plain zero-terminated UTF-16 pointers, unlike the text views that Read
    // handles, so null has to be ruled out before a string is made from one.
    EXPECT_EQ(std::u16string(first.browserSettings.customCss), u"body{}");
    EXPECT_EQ(first.browserSettings.localFilePath, nullptr);
    EXPECT_EQ(first.browserSettings.transitionPointMs, 250u);
    EXPECT_EQ(first.durationMilliseconds, 300u);
    EXPECT_EQ(Read(first.lumaWipeName), L"Linear Horizontal");
    // The defaults of a move record as the interface sees them.
    EXPECT_EQ(first.moveSettings.appearingPosition, 11u);
    // The defaults 11 and 13 are not the fallback for bad positions, which is 1. A record left
    // alone and a record with a bad number therefore look different.
    EXPECT_EQ(first.moveSettings.disappearingPosition, 13u);
    EXPECT_EQ(first.moveSettings.appearingZoomPercent, 0.0);
    EXPECT_EQ(first.moveSettings.matchByNameContains, 1u);
}

TEST(CoreDomainTransitionViews, SwitchersCarryTheirItemsWithTheirOwnTransitionSettings)
{
    Core::DomainSnapshot domain;
    Core::AutoSwitcherRecord empty;
    empty.id = L"asw_empty";
    Core::AutoSwitcherRecord full;
    full.id = L"asw_full";
    full.run_trigger = 2;
    full.loop = true;
    // Stored display types 0, 3 and 4 are expected as 1, 4 and 1: the view shows 0 and 3 one
    // higher, and 4 falls back to 1 instead of becoming 5.
    for (const std::int32_t displayType : {0, 3, 4})
    {
        Core::AutoSwitcherItemRecord item;
        item.id = L"itm_" + std::to_wstring(displayType);
        item.display_type = displayType;
        // The item's own transition duration and the one in its transition settings get different
        // values, 900 and 1200, so that swapping them cannot go unnoticed.
        item.transition_duration_ms = 900;
        item.transition.transition_settings_duration_ms = 1200;
        item.transition.transition_name = L"Wipe";
        // Beyond the highest kept kind, so the view should show 2, the same fallback as for saved
        // transitions.
        item.transition.transition_kind = 12;
        full.items.push_back(item);
    }
    // The switcher without items comes first, so the item pointer of the second is checked after a
    // neighbour that contributes nothing.
    domain.auto_switchers = {empty, full};
    Core::TransitionBoardRuleRecord rule;
    rule.id = L"tbr_1";
    // The target scene stays unset, to show that one end of a rule can be missing.
    rule.from_scene_id = L"scn_a";
    domain.transition_board_rules = {rule};
    const auto owner = Build(std::move(domain));

    ASSERT_EQ(owner->autoSwitchers.size(), 2u);
    EXPECT_EQ(owner->autoSwitchers[0].size, 120u);
    EXPECT_EQ(owner->autoSwitchers[0].items, nullptr);
    EXPECT_EQ(owner->autoSwitchers[0].itemCount, 0u);
    const OrvexRuntimeCoreAutoSwitcherView& switcher = owner->autoSwitchers[1];
    EXPECT_EQ(switcher.runTrigger, 2u);
    EXPECT_EQ(switcher.loop, 1u);
    ASSERT_EQ(switcher.itemCount, 3u);
    // Listed in the order in which the items were stored, for display types 0, 3 and 4.
    const std::uint32_t displayTypes[] = {1, 4, 1};
    for (std::size_t index = 0; index < 3; ++index)
    {
        const OrvexRuntimeCoreAutoSwitcherItemView& item = switcher.items[index];
        EXPECT_EQ(item.size, 704u);
        // The embedded settings report their own size, separate from the 704 of the item around
        // them.
        EXPECT_EQ(item.transition.size, 584u);
        EXPECT_EQ(item.transition.moveSettings.size, 168u);
        EXPECT_EQ(item.displayType, displayTypes[index]) << index;
        EXPECT_EQ(item.transitionDurationMilliseconds, 900u);
        EXPECT_EQ(item.transition.durationMilliseconds, 1200u);
        EXPECT_EQ(item.transition.transitionKind, 2u);
        EXPECT_EQ(Read(item.transition.name), L"Wipe");
        // This is the item's own duration, left at its default of 5000, and a different field from
        // the transition duration of 900 above.
        EXPECT_EQ(item.durationMilliseconds, 5000u);
    }
    ASSERT_EQ(owner->transitionBoardRules.size(), 1u);
    EXPECT_EQ(owner->transitionBoardRules[0].size, 136u);
    // The rule sets no duration, so 500 is its default.
    EXPECT_EQ(owner->transitionBoardRules[0].durationMilliseconds, 500u);
    EXPECT_EQ(Read(owner->transitionBoardRules[0].fromSceneId), L"scn_a");
    // A scene id that was never set gives a null data pointer.
    EXPECT_EQ(owner->transitionBoardRules[0].toSceneId.data, nullptr);
}

} // namespace
