// The spotlight's visibility projection on hand-made scene items: which item is a
// scene's spotlight, which items a spotlight leaves on air (their own sources, the
// groups that hold them, everything inside a group that stays), and what the
// projection leaves alone.

#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Runs the spotlight projection on scene items held in memory and looks at two things for each
// item: whether the spotlight hid it and whether it is still enabled. Source and Item build the
// records, the fixture holds the sources the tests share, and Project changes the caller's vector
// in place before reducing it to a map by item id. The cases cover the choice of the spotlight
// item, groups around and below kept items, flags set per item, and parent links that form a loop.
Core::SourceDefinitionRecord Source(const std::wstring& id, std::uint32_t type, const std::wstring& behaviour)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = type;
    if (!behaviour.empty())
    {
        source.settings.push_back({behaviour, Core::SettingValue::Boolean(true)});
    }
    return source;
}

// An empty parent puts the item at the top level of its scene. The enabled state stays at the
// record's default, which the tests expect to be true.
Core::SceneItemRecord Item(const std::wstring& id, const std::wstring& scene, const std::wstring& source,
                           std::int64_t order, const std::wstring& parent = {})
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.display_order = order;
    item.parent_group_item_id = parent;
    return item;
}

class SpotlightVisibility : public testing::Test
{
protected:
    SpotlightVisibility()
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        // The session gets no arguments and no table rows: the projection is handed its items,
        // sources and flags by the caller.
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{}, ApplicationSessionTables{});
        // Type 1 is a picture source; type 35 is sound only and never takes the spotlight.
        sources_ = {Source(L"camera", 1, L"behavior.spotlight"), Source(L"logo", 1, L"behavior.gerro"),
                    Source(L"plain", 1, L""), Source(L"sound", 35, L"behavior.spotlight")};
    }

    // Item id to (hidden, enabled) after the projection.
    std::map<std::wstring, std::pair<bool, bool>>
    Project(std::vector<Core::SceneItemRecord>& items,
            const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& flags = {})
    {
        // The flags are keyed by item id, not source id, so two items of one source can behave
        // differently. The items are modified here, and tests can inspect their vector afterwards
        // for fields the map leaves out.
        session_->ProjectSpotlightVisibility(items, sources_, flags);
        std::map<std::wstring, std::pair<bool, bool>> shown;
        for (const Core::SceneItemRecord& item : items)
        {
            shown[item.id] = {item.spotlight_state.spotlightHidden, item.is_enabled};
        }
        return shown;
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::vector<Core::SourceDefinitionRecord> sources_;
};

TEST_F(SpotlightVisibility, TheLaterSpotlightItemWinsAndHidesWhatIsNotKeptOnAir)
{
    // Both camera items have display order 5, and the tie goes to cam-b, which is listed after
    // cam-a. The plain item has the higher order 9 but does not ask for the spotlight, so its
    // position does not save it. The item in s2 belongs to a scene without a spotlight.
    std::vector<Core::SceneItemRecord> items = {
        Item(L"cam-a", L"s1", L"camera", 5), Item(L"cam-b", L"s1", L"camera", 5), Item(L"logo", L"s1", L"logo", 1),
        Item(L"plain", L"s1", L"plain", 9),  Item(L"other", L"s2", L"plain", 1),
    };
    // Disabled in advance, so that the projection has one item to hide that was already off.
    items[3].is_enabled = false;
    const auto shown = Project(items);
    EXPECT_EQ(shown.at(L"cam-b"), std::make_pair(false, true));
    EXPECT_EQ(shown.at(L"cam-a"), std::make_pair(true, false));
    EXPECT_EQ(shown.at(L"logo"), std::make_pair(false, true));
    EXPECT_EQ(shown.at(L"plain"), std::make_pair(true, false));
    EXPECT_EQ(shown.at(L"other"), std::make_pair(false, true));
    // After the projection cam-a and plain are both hidden and disabled, so this field is what
    // still tells that cam-a was enabled before.
    EXPECT_TRUE(items[0].spotlight_state.spotlightHidEnabled);
    // It was disabled before the spotlight hid it.
    EXPECT_FALSE(items[3].spotlight_state.spotlightHidEnabled);
    EXPECT_EQ(items[4].spotlight_state, Core::SceneItemSpotlightState{});
}

TEST_F(SpotlightVisibility, GroupsThatHoldAKeptItemAndEverythingInsideAKeptGroupStay)
{
    // The logo item is kept, and through its parents so are inner and outer. That does not extend
    // to their other members: beside shares the group inner but is hidden. The item kept-group
    // stays because of its own source, so its whole subtree stays too, including the item two
    // levels down.
    std::vector<Core::SceneItemRecord> items = {
        Item(L"spot", L"s1", L"camera", 1),
        Item(L"outer", L"s1", L"plain", 2),
        Item(L"inner", L"s1", L"plain", 3, L"outer"),
        Item(L"logo", L"s1", L"logo", 4, L"inner"),
        Item(L"beside", L"s1", L"plain", 5, L"inner"),
        Item(L"kept-group", L"s1", L"logo", 6),
        Item(L"in-kept-group", L"s1", L"plain", 7, L"kept-group"),
        Item(L"deep-in-kept-group", L"s1", L"plain", 8, L"in-kept-group"),
    };
    const auto shown = Project(items);
    for (const wchar_t* kept :
         {L"spot", L"outer", L"inner", L"logo", L"kept-group", L"in-kept-group", L"deep-in-kept-group"})
    {
        EXPECT_FALSE(shown.at(kept).first) << std::wstring(kept).size();
    }
    EXPECT_EQ(shown.at(L"beside"), std::make_pair(true, false));
}

TEST_F(SpotlightVisibility, ItemFlagsOverrideTheSourceAndSoundSourcesNeverTakeTheSpotlight)
{
    // The sound source asks for the spotlight, but its type rules it out. The scene therefore has
    // no spotlight item, and the vector must equal its copy in all compared fields.
    std::vector<Core::SceneItemRecord> quiet = {Item(L"sound", L"s1", L"sound", 1), Item(L"plain", L"s1", L"plain", 2)};
    const std::vector<Core::SceneItemRecord> before = quiet;
    Project(quiet);
    EXPECT_EQ(quiet, before);

    std::vector<Core::SceneItemRecord> items = {Item(L"cam", L"s1", L"camera", 1), Item(L"plain", L"s1", L"plain", 2)};
    std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags;
    // The second flag decides about the spotlight: false takes it from cam although its source
    // asks for it, and true gives it to plain although its source does not.
    flags[L"cam"] = Core::SourcePresentationFlags{false, false};
    flags[L"plain"] = Core::SourcePresentationFlags{false, true};
    const auto shown = Project(items, flags);
    EXPECT_EQ(shown.at(L"plain"), std::make_pair(false, true));
    EXPECT_EQ(shown.at(L"cam"), std::make_pair(true, false));

    // An item's own flag spotlights it where no source asks for the spotlight, and a
    // spotlight source behind an earlier source of its id does not count.
    sources_ = {Source(L"logo", 1, L"behavior.gerro"), Source(L"plain", 1, L"")};
    // Two items share the source plain, and the flag names just the item mine. So mine takes the
    // spotlight, next is hidden, and logo stays through its own source's setting.
    std::vector<Core::SceneItemRecord> own = {Item(L"mine", L"s1", L"plain", 1), Item(L"next", L"s1", L"plain", 2),
                                              Item(L"logo", L"s1", L"logo", 3)};
    std::unordered_map<std::wstring, Core::SourcePresentationFlags> mine;
    mine[L"mine"] = Core::SourcePresentationFlags{false, true};
    const auto owned = Project(own, mine);
    EXPECT_EQ(owned.at(L"mine"), std::make_pair(false, true));
    EXPECT_EQ(owned.at(L"next"), std::make_pair(true, false));
    EXPECT_EQ(owned.at(L"logo"), std::make_pair(false, true));
    sources_.push_back(Source(L"plain", 1, L"behavior.spotlight"));
    std::vector<Core::SceneItemRecord> shadowed = {Item(L"first", L"s1", L"plain", 1),
                                                   Item(L"second", L"s1", L"plain", 2)};
    // No flags are passed this time, so the first source with the id plain decides for both items,
    // and neither takes the spotlight.
    const std::vector<Core::SceneItemRecord> untouched = shadowed;
    Project(shadowed);
    EXPECT_EQ(shadowed, untouched);
}

TEST_F(SpotlightVisibility, AGroupCycleEndsTheWalks)
{
    // The items x and y are each other's parent, and z is its own. Following parents from x leads
    // to y and back to x, so a walk must notice items it has already visited or it would not end.
    std::vector<Core::SceneItemRecord> items = {
        Item(L"spot", L"s1", L"camera", 1),
        Item(L"x", L"s1", L"logo", 2, L"y"),
        Item(L"y", L"s1", L"plain", 3, L"x"),
        Item(L"z", L"s1", L"plain", 4, L"z"),
    };
    const auto shown = Project(items);
    // x stays through its source and y because it holds x. The loop at z contains no kept item, so
    // z is hidden like any other.
    EXPECT_FALSE(shown.at(L"x").first);
    EXPECT_FALSE(shown.at(L"y").first);
    EXPECT_TRUE(shown.at(L"z").first);
}

} // namespace
