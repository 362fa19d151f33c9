/*
 * Covers two separate rules: whether a scene item is shown, and whether a source stays active
 * while hidden. For the first, a fixture stores items, layout states and sources and links them
 * through maps of pointers, which the rule reads afresh on each call, so a test can add records
 * between checks. The second needs only a provider key and a settings list, and runs from tables.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SceneItemVisibility.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{

using namespace Orvex::Native;

// Items, their layout states and sources, with the lookup maps the rule reads.
class VisibilityFixture : public testing::Test
{
protected:
    // Adds an item and, unless told otherwise, its layout state. No source is added, so an item
    // stays without one until SourceOf or Spotlight is called for it.
    Core::SceneItemRecord& Item(std::wstring id, std::wstring parent = {}, bool enabled = true,
                                bool withLayoutState = true)
    {
        Core::SceneItemRecord& item = items.emplace_back();
        item.id = id;
        // SourceOf builds the same id from the item's name; the two must stay in step or the
        // source is not found.
        item.source_id = L"src-" + id;
        item.parent_group_item_id = std::move(parent);
        item.is_enabled = enabled;
        itemsById[item.id] = &item;
        if (withLayoutState)
        {
            Core::SceneItemLayoutStateRecord& state = states.emplace_back();
            state.scene_item_id = id;
            statesById[state.scene_item_id] = &state;
        }
        return item;
    }

    // Stores a new source on each call. A second call for the same item makes the map point to the
    // newer one and leaves the older one unreachable.
    Core::SourceDefinitionRecord& SourceOf(const std::wstring& itemId, Core::SourceType type = Core::SourceType::Image)
    {
        Core::SourceDefinitionRecord& source = sources.emplace_back();
        source.id = L"src-" + itemId;
        source.source_type_value = static_cast<std::uint32_t>(type);
        sourcesById[source.id] = &source;
        return source;
    }

    void Spotlight(const std::wstring& itemId, Core::SourceType type = Core::SourceType::Image)
    {
        SourceOf(itemId, type).settings.push_back({L"behavior.spotlight", Core::SettingValue::Boolean(true)});
    }

    bool Visible(const std::wstring& id)
    {
        // Looking up with at() throws on an unknown id, so a mistyped name stops the test and does
        // not pass for a hidden item.
        return Runtime::SceneItemVisible(*itemsById.at(id), itemsById, statesById, sourcesById, flags);
    }

    // Deques, because adding at the end leaves existing elements where they are. The maps hold
    // pointers into them and Item returns references; a vector could move its elements and leave
    // both dangling.
    std::deque<Core::SceneItemRecord> items;
    std::deque<Core::SceneItemLayoutStateRecord> states;
    std::deque<Core::SourceDefinitionRecord> sources;
    Runtime::SceneItemsById itemsById;
    Runtime::SceneItemLayoutStatesById statesById;
    Runtime::SourcesById sourcesById;
    Runtime::PresentationFlagsByItemId flags;
};

TEST_F(VisibilityFixture, LayoutStateEnabledFlagsAndGroups)
{
    // Has no source at all and is still visible, so a source is not required.
    Item(L"plain");
    Item(L"nostate", {}, true, false);
    Spotlight(L"nostate");
    Item(L"off", {}, false);
    Item(L"outer", {}, false);
    Item(L"inner", L"outer");
    Item(L"leaf", L"inner");
    // Its parent id names no item. The item hides and is not treated as if it stood at the top
    // level.
    Item(L"orphan", L"missing");
    Item(L"stateless-parent", {}, true, false);
    // The parent is enabled but has no layout state, which hides the child although the child has
    // its own.
    Item(L"under-stateless", L"stateless-parent");

    EXPECT_TRUE(Visible(L"plain"));
    EXPECT_FALSE(Visible(L"nostate")); // spotlighted, but not in this layout
    EXPECT_FALSE(Visible(L"off"));
    EXPECT_FALSE(Visible(L"leaf")); // enabled inside enabled inside disabled
    EXPECT_FALSE(Visible(L"orphan"));
    EXPECT_FALSE(Visible(L"under-stateless"));

    // Only the outermost group gets the spotlight. It overrides that group's disabled flag, and
    // the two enabled levels below then show through.
    Spotlight(L"outer");
    EXPECT_TRUE(Visible(L"leaf")); // the spotlighted outer group shows what it holds
    EXPECT_TRUE(Visible(L"outer"));
}

TEST_F(VisibilityFixture, SpotlightSourcesAndPresentationFlags)
{
    Item(L"disabled", {}, false);
    Spotlight(L"disabled");
    Item(L"audio", {}, false);
    // For audio inputs and scene zooms the spotlight setting does not count, so these items stay
    // hidden as disabled ones.
    Spotlight(L"audio", Core::SourceType::AudioInput);
    Item(L"zoom", {}, false);
    Spotlight(L"zoom", Core::SourceType::SceneZoom);
    Item(L"text-flag", {}, false);
    // Three entries share one key. The text "true" is not a Boolean and the false one does not end
    // the search, so the third decides.
    SourceOf(L"text-flag").settings = {{L"behavior.spotlight", Core::SettingValue::Text(L"true")},
                                       {L"behavior.spotlight", Core::SettingValue::Boolean(false)},
                                       {L"behavior.spotlight", Core::SettingValue::Boolean(true)}};
    Item(L"flagged", {}, false);
    Spotlight(L"flagged");

    EXPECT_TRUE(Visible(L"disabled"));
    EXPECT_FALSE(Visible(L"audio"));
    EXPECT_FALSE(Visible(L"zoom"));
    EXPECT_TRUE(Visible(L"text-flag")); // a later true Boolean still counts

    // An entry with nothing set is enough: its mere presence means the source's setting is no
    // longer asked.
    flags[L"flagged"] = Core::SourcePresentationFlags{};
    EXPECT_FALSE(Visible(L"flagged")); // the presentation entry decides over the setting
    // The source type limits only the setting. A spotlight in the presentation entry shows even an
    // audio item.
    flags[L"audio"].spotlight = true;
    EXPECT_TRUE(Visible(L"audio"));
}

TEST_F(VisibilityFixture, ParentLoopHidesTheItem)
{
    // All three items are enabled and have layout states, so only the loop can hide them.
    // Following the parents from a goes to b and back to a, a walk that would not end without a
    // check for items already seen.
    Item(L"a", L"b");
    Item(L"b", L"a");
    Item(L"self", L"self");
    EXPECT_FALSE(Visible(L"a"));
    EXPECT_FALSE(Visible(L"self"));
}

// Sets only the provider key and the settings; everything else keeps its default.
Core::SourceDefinitionRecord Source(std::wstring providerKey, std::vector<Core::SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.provider_key = std::move(providerKey);
    source.settings = std::move(settings);
    return source;
}

TEST(SourceProviderKeepsActiveWhenHiddenTest, Cameras)
{
    using Core::SettingValue;
    // Cameras stay active unless a setting says otherwise, and the case of the key does not
    // matter. Of two deactivateWhenNotShowing entries the first decides, unlike the spotlight
    // search above, where a later true still counts. Manual deactivation counts only as a true
    // Boolean and wins even when the other setting is false.
    const struct
    {
        const wchar_t* key;
        std::vector<Core::SourceSettingRecord> settings;
        bool keeps;
    } cases[] = {
        {L"Camera", {}, true},
        {L"AppleDeviceScreen", {}, true},
        {L"camera", {{L"deactivateWhenNotShowing", SettingValue::Boolean(true)}}, false},
        {L"camera",
         {{L"deactivateWhenNotShowing", SettingValue::Boolean(false)},
          {L"deactivateWhenNotShowing", SettingValue::Boolean(true)}},
         true},
        {L"camera", {{L"manuallyDeactivated", SettingValue::Boolean(true)}}, false},
        {L"camera", {{L"manuallyDeactivated", SettingValue::Boolean(false)}}, true},
        {L"camera", {{L"manuallyDeactivated", SettingValue::Text(L"true")}}, true},
        {L"camera",
         {{L"deactivateWhenNotShowing", SettingValue::Boolean(false)},
          {L"manuallyDeactivated", SettingValue::Boolean(true)}},
         false},
        {L"Image", {}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Runtime::SourceProviderKeepsActiveWhenHidden(Source(c.key, c.settings)), c.keeps);
    }
}

TEST(SourceProviderKeepsActiveWhenHiddenTest, NdiHiddenPolicies)
{
    using Core::SettingValue;
    // The reverse default to cameras: without a setting that asks for it, the source does not stay
    // active. Setting names match in any case, and values match whether their words are joined or
    // split by a hyphen, blank or underscore. A Boolean under a known name is passed over, so the
    // next entry can still decide, and the name "policy" is not recognized.
    const struct
    {
        std::vector<Core::SourceSettingRecord> settings;
        bool keeps;
    } cases[] = {
        {{{L"HIDDENPOLICY", SettingValue::Text(L"KeepConnected")}}, true},
        {{{L"behavior", SettingValue::Text(L"PauseThrottleWhenHidden")}}, false},
        {{{L"behavior", SettingValue::Text(L"keep-active")}}, true},
        {{{L"selectedbehavior", SettingValue::Text(L"Keep Active")}}, true},
        {{{L"behavior", SettingValue::Boolean(true)}, {L"hiddenPolicy", SettingValue::Text(L"keep_connected")}}, true},
        {{{L"policy", SettingValue::Text(L"KeepActive")}}, false},
        {{}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Runtime::SourceProviderKeepsActiveWhenHidden(Source(L"NdiInput", c.settings)), c.keeps);
    }
}

} // namespace
