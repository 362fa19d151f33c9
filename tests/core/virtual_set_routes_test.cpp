// Layered sources: which asset item stands for which layer, where edits go, which items
// are locked, how the drawn copy of the workspace stacks, hides and locks them, and how
// the workspace's own edits honour the routes.

#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;
using Ids = std::vector<std::wstring>;
using Map = std::unordered_map<std::wstring, std::wstring>;
using Set = std::unordered_set<std::wstring>;

constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(SourceType::Group);
constexpr std::uint32_t kVirtualSet = static_cast<std::uint32_t>(SourceType::VirtualSet);
constexpr std::uint32_t kMultilayer = static_cast<std::uint32_t>(SourceType::Multilayer);

// A bare snapshot filled by hand and never validated, so the tests can build states such as
// repeated ids, missing sources and group cycles.
class Workspace
{
public:
    // The returned reference is good only until the next source is added, because the vector may
    // then move its records. A repeated id is not rejected but adds a second record.
    SourceDefinitionRecord& Source(const wchar_t* id, std::uint32_t type,
                                   std::vector<SourceSettingRecord> settings = {}, const wchar_t* collection = L"col")
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.source_type_value = type;
        source.collection_id = collection;
        source.settings = std::move(settings);
        snapshot.source_definitions.push_back(source);
        return snapshot.source_definitions.back();
    }

    // The defaults make a top-level item of scene s1. As with sources, the returned reference
    // should be used at once, for example to switch the item off, and not be kept across another
    // call.
    SceneItemRecord& Item(const wchar_t* id, const wchar_t* source, const wchar_t* parent = L"", std::int64_t order = 0,
                          const wchar_t* scene = L"s1")
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.source_id = source;
        item.parent_group_item_id = parent;
        item.display_order = order;
        snapshot.scene_items.push_back(item);
        return snapshot.scene_items.back();
    }

    // With a repeated id this finds the item added first. A missing id throws, so a mistyped name
    // ends the test instead of changing nothing.
    SceneItemRecord& At(const wchar_t* id)
    {
        for (SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.id == id)
            {
                return item;
            }
        }
        throw std::out_of_range("no such item");
    }

    // The routes are worked out anew from the current snapshot on each call; a result taken
    // earlier does not follow later edits.
    AssignmentRoutes Routes() const { return ResolveAssignments(snapshot); }

    DomainSnapshot snapshot;
};

SourceSettingRecord Text(const wchar_t* key, const wchar_t* value)
{
    return {key, SettingValue::Text(value)};
}

// A multilayer item "ml" in scene s1 with layers "l1" (source x) and "l2" (source y);
// x is shown by "a5" (order 5) and "a3" (order 3), y by nothing else.
Workspace MultilayerScene()
{
    Workspace w;
    w.Source(L"multi", kMultilayer);
    w.Source(L"x", kImage);
    w.Source(L"y", kImage);
    w.Item(L"ml", L"multi", L"", 10);
    w.Item(L"l1", L"x", L"ml", 0);
    w.Item(L"l2", L"y", L"ml", 1);
    // The item with the higher order is added first, so picking by position in the list would
    // choose a5 and be noticed.
    w.Item(L"a5", L"x", L"", 5);
    w.Item(L"a3", L"x", L"", 3);
    return w;
}

// A virtual set item "vs" (set "lib-1") with the layer "lv" showing x, and the asset "ax".
Workspace VirtualSetScene(const wchar_t* setId = L"lib-1")
{
    Workspace w;
    w.Source(L"set", kVirtualSet, {Text(kSetId, setId)});
    w.Source(L"x", kImage);
    w.Item(L"vs", L"set", L"", 10);
    w.Item(L"lv", L"x", L"vs", 0);
    w.Item(L"ax", L"x", L"", 2);
    return w;
}

// Groups alone create no routes: an item in a plain group is not a layer, and it remains its own
// edit target.
TEST(VirtualSetRoutes, WithoutLayeredSourcesNothingIsRouted)
{
    Workspace w;
    w.Source(L"x", kImage);
    w.Source(L"g", kGroup);
    w.Item(L"grp", L"g");
    w.Item(L"a", L"x", L"grp");
    const AssignmentRoutes routes = w.Routes();
    EXPECT_TRUE(routes.LayerAssets.empty());
    EXPECT_TRUE(routes.LockedItems.empty());
    Ids selection = {L"a", L"a", L"grp"};
    // The selection is edited in place. Without routes it is left exactly as it was, including the
    // repeated id.
    routes.RouteSelection(selection);
    EXPECT_EQ(selection, (Ids{L"a", L"a", L"grp"}));
    EXPECT_EQ(routes.EditTarget(L"a"), L"a");
}

TEST(VirtualSetRoutes, AMultilayerLayerTakesTheFirstItemOfItsSourceAndLocksIt)
{
    Workspace w = MultilayerScene();
    w.Item(L"other", L"y", L"", 0, L"s2"); // another scene does not count
    const AssignmentRoutes routes = w.Routes();
    // Both a5 and a3 show x, and a3 wins with order 3 against 5. The layer l2 keeps an entry
    // although no asset is found, because the only other item showing y is in scene s2.
    EXPECT_EQ(routes.LayerAssets, (Map{{L"l1", L"a3"}, {L"l2", L""}}));
    EXPECT_EQ(routes.AssetLayers, (Map{{L"a3", L"l1"}}));
    // A layer is locked even when it has no asset, as l2 shows. The unused candidate a5 and the
    // multilayer item itself stay unlocked.
    EXPECT_EQ(routes.LockedItems, (Set{L"l1", L"l2", L"a3"}));
    EXPECT_TRUE(routes.VirtualSetLayers.empty());
    EXPECT_TRUE(routes.VisibleVirtualAssets.empty());
    EXPECT_FALSE(routes.IsEditableVirtualAsset(L"a3"));
    // Editing a multilayer asset is redirected to its layer, while a5 stands for no layer and is
    // edited directly.
    EXPECT_EQ(routes.EditTarget(L"a3"), L"l1");
    EXPECT_EQ(routes.EditTarget(L"a5"), L"a5");
    // Routing turns a3 into l1, which is already selected, so the list shrinks from three ids to
    // two and keeps its order.
    Ids selection = {L"a3", L"l1", L"a5"};
    routes.RouteSelection(selection);
    EXPECT_EQ(selection, (Ids{L"l1", L"a5"}));
}

TEST(VirtualSetRoutes, AssetCandidatesTieOnOrderByTheSmallerId)
{
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* expected;
    };
    // The candidates have equal display orders, so only the id decides. The first and last cases
    // swap the order of adding, and the middle one shows that an id which is the beginning of
    // another counts as smaller.
    for (const Case& c : std::vector<Case>{{L"b", L"a", L"a"}, {L"asset_b", L"asset", L"asset"}, {L"a", L"b", L"a"}})
    {
        Workspace w;
        w.Source(L"multi", kMultilayer);
        w.Source(L"x", kImage);
        w.Item(L"ml", L"multi");
        w.Item(L"l", L"x", L"ml");
        w.Item(c.first, L"x", L"", 4);
        w.Item(c.second, L"x", L"", 4);
        EXPECT_EQ(w.Routes().LayerAssets.at(L"l"), c.expected) << c.first << " " << c.second;
    }
}

// The virtual set differs from the multilayer source on the asset's side: only the layer is
// locked, and the asset remains its own edit target.
TEST(VirtualSetRoutes, AVirtualSetAssetStaysEditableAndIsVisibleWhileEffectivelyEnabled)
{
    Workspace w = VirtualSetScene();
    AssignmentRoutes routes = w.Routes();
    EXPECT_EQ(routes.VirtualSetLayers, (Map{{L"lv", L"ax"}}));
    EXPECT_EQ(routes.LockedItems, (Set{L"lv"}));
    EXPECT_EQ(routes.AssetLayers, (Map{{L"ax", L"lv"}}));
    EXPECT_EQ(routes.VisibleVirtualAssets, (Set{L"ax"}));
    EXPECT_TRUE(routes.IsEditableVirtualAsset(L"ax"));
    EXPECT_EQ(routes.EditTarget(L"ax"), L"ax");
    // Both ids survive, because the asset is not redirected to its layer as a multilayer asset
    // would be.
    Ids selection = {L"ax", L"lv"};
    routes.RouteSelection(selection);
    EXPECT_EQ(selection, (Ids{L"ax", L"lv"}));

    // Switching the asset off empties only the visible set checked here; what is visible is
    // decided apart from which layer the asset belongs to.
    w.At(L"ax").is_enabled = false;
    EXPECT_TRUE(w.Routes().VisibleVirtualAssets.empty());
    w.At(L"ax").is_enabled = true;
    w.Source(L"g", kGroup);
    // The asset itself is enabled again, so now only its disabled group can hide it. The check
    // climbs the parents and does not stop at the item.
    w.Item(L"grp", L"g").is_enabled = false;
    w.At(L"ax").parent_group_item_id = L"grp";
    EXPECT_TRUE(w.Routes().VisibleVirtualAssets.empty());

    // A legacy group made from a library set routes as a virtual set.
    Workspace legacy = VirtualSetScene();
    // The first source record is the set. Its type becomes a plain group while the set id stays,
    // and that id alone keeps the routes alive.
    legacy.snapshot.source_definitions[0].source_type_value = kGroup;
    EXPECT_EQ(legacy.Routes().VirtualSetLayers, (Map{{L"lv", L"ax"}}));
    // Without the set id it is an ordinary group again, so even the layer lock disappears.
    legacy.snapshot.source_definitions[0].settings.clear();
    EXPECT_TRUE(legacy.Routes().LockedItems.empty());
}

// An asset belongs to one layer at a time. An effectively enabled layer beats a disabled one
// whatever their orders, then the lower order wins, and with equal orders l1 keeps the asset.
TEST(VirtualSetRoutes, TwoLayersOfOneSourceCompeteForTheAsset)
{
    struct Case
    {
        const char* what;
        std::int64_t order1;
        std::int64_t order2;
        bool layer2Enabled;
        bool group2Enabled;
        const wchar_t* winner;
    };
    // In the second and third cases l2 has the lower order, 1 against 2, and still loses, once
    // because it is disabled itself and once because the item holding it is.
    for (const Case& c : std::vector<Case>{{"lower order", 2, 1, true, true, L"l2"},
                                           {"disabled layer", 2, 1, false, true, L"l1"},
                                           {"disabled layered item", 2, 1, true, false, L"l1"},
                                           {"both disabled", 1, 2, false, true, L"l1"},
                                           {"equal order", 1, 1, true, true, L"l1"}})
    {
        Workspace w;
        w.Source(L"multi", kMultilayer);
        w.Source(L"x", kImage);
        w.Item(L"m1", L"multi");
        w.Item(L"m2", L"multi").is_enabled = c.group2Enabled;
        // The table can disable only the second layer or its parent, so the first parent is
        // switched off here. With neither layer enabled, the order decides again and 1 beats 2.
        if (std::string(c.what) == "both disabled")
        {
            w.At(L"m1").is_enabled = false;
        }
        w.Item(L"l1", L"x", L"m1", c.order1);
        w.Item(L"l2", L"x", L"m2", c.order2).is_enabled = c.layer2Enabled;
        w.Item(L"a", L"x");
        const AssignmentRoutes routes = w.Routes();
        // Only the direction from asset to layer has a single winner. Both layers still point to
        // the asset, so the losing layer can follow whether it is shown.
        EXPECT_EQ(routes.AssetLayers.at(L"a"), c.winner) << c.what;
        EXPECT_EQ(routes.LayerAssets.at(L"l1"), L"a") << c.what;
        EXPECT_EQ(routes.LayerAssets.at(L"l2"), L"a") << c.what;
    }
}

TEST(VirtualSetRoutes, EachChallengerMeetsTheLayerHoldingTheAssetNow)
{
    Workspace w;
    w.Source(L"multi", kMultilayer);
    w.Source(L"x", kImage);
    w.Item(L"m1", L"multi");
    w.Item(L"m2", L"multi");
    w.Item(L"m3", L"multi");
    // The orders are 3, 1 and 2. If each layer were compared with the first holder instead of the
    // current one, l3 would pass with 2 against 3 and wrongly take the asset last.
    w.Item(L"l1", L"x", L"m1", 3);
    w.Item(L"l2", L"x", L"m2", 1);
    w.Item(L"l3", L"x", L"m3", 2);
    w.Item(L"a", L"x");
    // l2 takes the asset from l1; l3 would beat l1 but not l2.
    EXPECT_EQ(w.Routes().AssetLayers, (Map{{L"a", L"l2"}}));
}

// Layer and asset are matched by the source id the items carry, so a source record is needed only
// for the layered item and not for what the layer shows.
TEST(VirtualSetRoutes, ALayerOfAMissingSourceStillFindsItsAsset)
{
    Workspace w;
    w.Source(L"multi", kMultilayer);
    w.Item(L"ml", L"multi");
    w.Item(L"l1", L"gone", L"ml");
    w.Item(L"ag", L"gone");
    const AssignmentRoutes routes = w.Routes();
    EXPECT_EQ(routes.LayerAssets, (Map{{L"l1", L"ag"}}));
    EXPECT_EQ(routes.AssetLayers, (Map{{L"ag", L"l1"}}));
}

TEST(VirtualSetRoutes, ImageOwnedSourcesTakeNoPartInRouting)
{
    Workspace w = MultilayerScene();
    w.Source(L"art", kImage, {Text(kImageOwner, L"")});
    w.Item(L"artwork", L"art", L"ml", 2);
    // This top-level item shows the same source as two of the layers and would be their asset if
    // the source took part in routing.
    w.Item(L"loose_art", L"art", L"", 0);
    w.Item(L"l3", L"art", L"ml", 3);
    const AssignmentRoutes routes = w.Routes();
    // Private artwork inside a multilayer item gets neither a lock nor a route, unlike the
    // ordinary layers next to it.
    EXPECT_FALSE(routes.LockedItems.contains(L"artwork"));
    EXPECT_FALSE(routes.LockedItems.contains(L"l3"));
    EXPECT_FALSE(routes.LayerAssets.contains(L"artwork"));
    EXPECT_FALSE(routes.AssetLayers.contains(L"loose_art"));
}

// A preset copy looks for assets in the scene of its owner, not in its own. It adds locks there
// and on its own layers, but enters no pairs of layer and asset.
TEST(VirtualSetRoutes, PresetCopiesOnlyLockThroughAValidOwner)
{
    struct Case
    {
        const char* what;
        const wchar_t* ownerOwner;      // the owner's own preset owner
        const wchar_t* ownerCollection; // the owner source's collection
        const wchar_t* importSet;       // the copy's import set
        bool routed;
    };
    // Each refused case breaks one condition: the copy was imported for a set other than lib-1,
    // the owner is itself marked as a preset copy, or the owner's source lies in another
    // collection.
    for (const Case& c : std::vector<Case>{{"a valid owner", L"", L"col", L"", true},
                                           {"a matching import set", L"", L"col", L"lib-1", true},
                                           {"another import set", L"", L"col", L"lib-2", false},
                                           {"an owner that is a copy", L"x", L"col", L"", false},
                                           {"an owner of another collection", L"", L"col2", L"", false}})
    {
        Workspace w;
        w.Source(L"owner_src", kVirtualSet, {Text(kSetId, L"lib-1"), Text(L"multilayer.presetOwner", c.ownerOwner)},
                 c.ownerCollection);
        // Both copy items show this one source, so they share the owner and the import set and
        // differ only in their scenes.
        w.Source(L"copy_src", kMultilayer,
                 {Text(L"multilayer.presetOwner", L"owner"), Text(L"multilayer.presetImportSet", c.importSet)});
        w.Source(L"x", kImage);
        w.Source(L"y", kImage);
        // The owner has no layers of its own here, so locks on the assets of its scene can only
        // come from the copies.
        w.Item(L"owner", L"owner_src", L"", 0, L"s_owner");
        w.Item(L"asset", L"x", L"", 0, L"s_owner");
        w.Item(L"asset_y", L"y", L"", 0, L"s_owner");
        w.Item(L"copy", L"copy_src", L"", 0, L"s_copy");
        w.Item(L"layer", L"x", L"copy", 0, L"s_copy");
        // The copy's later layers share what its first layer found of the owner.
        w.Item(L"layer_y", L"y", L"copy", 1, L"s_copy");
        // A second copy of the same owner, after the first.
        w.Item(L"copy2", L"copy_src", L"", 0, L"s_copy2");
        w.Item(L"layer2", L"y", L"copy2", 0, L"s_copy2");
        const AssignmentRoutes routes = w.Routes();
        // The pairs stay empty even for a valid owner; otherwise edits to the owner's assets would
        // be sent to a layer in another scene.
        EXPECT_FALSE(routes.LayerAssets.contains(L"layer")) << c.what;
        EXPECT_FALSE(routes.AssetLayers.contains(L"asset")) << c.what;
        for (const wchar_t* layer : {L"layer", L"layer_y", L"layer2"})
        {
            EXPECT_EQ(routes.LockedItems.contains(layer), c.routed) << c.what;
        }
        // The copy is multilayer, so the owner's scene's assets are locked too.
        EXPECT_EQ(routes.LockedItems.contains(L"asset"), c.routed) << c.what;
        EXPECT_EQ(routes.LockedItems.contains(L"asset_y"), c.routed) << c.what;
        // The five locks are the three layers of the two copies and the two assets. Neither the
        // owner nor the copies themselves are locked.
        EXPECT_EQ(routes.LockedItems.size(), c.routed ? 5U : 0U) << c.what;
    }
}

TEST(VirtualSetRoutes, AnAssetIdHeldTwiceIsVisibleAsItsFirstItemIs)
{
    // The second "ax" comes first by display order and is the asset; the first item of
    // that id, disabled, decides whether the asset shows, as every lookup by id does.
    for (const bool firstEnabled : {false, true})
    {
        Workspace w = VirtualSetScene();
        // This runs before the second item is added, and a lookup by id finds the first one
        // anyway, so only the item of order 2 changes.
        w.At(L"ax").is_enabled = firstEnabled;
        w.Item(L"ax", L"x", L"", 1);
        const AssignmentRoutes routes = w.Routes();
        // The pairs are keyed by id, so the two items share a single entry, whichever of them was
        // picked.
        EXPECT_EQ(routes.AssetLayers, (Map{{L"ax", L"lv"}}));
        EXPECT_EQ(routes.VisibleVirtualAssets.contains(L"ax"), firstEnabled);
    }
}

TEST(VirtualSetRoutes, AGroupCycleEndsTheEnabledWalk)
{
    Workspace w = VirtualSetScene();
    w.Source(L"g", kGroup);
    // The two groups name each other as parent. A walk up from the asset without a guard would
    // never end.
    w.Item(L"g1", L"g", L"g2");
    w.Item(L"g2", L"g", L"g1");
    w.At(L"ax").parent_group_item_id = L"g1";
    // Every item met on the way is enabled, so closing the circle counts as shown and not as
    // hidden.
    EXPECT_EQ(w.Routes().VisibleVirtualAssets, (Set{L"ax"}));
}

// Each child's order becomes the lowest plus the highest order minus its own. For 5, 7 and 20 the
// sum is 25, which gives 20, 18 and 5, so the gaps and the span are kept while the stacking turns
// round.
TEST(LayeredSourceProjection, StackedChildrenAreMirroredWithinTheirSpan)
{
    struct Case
    {
        const char* what;
        std::uint32_t type;
        const wchar_t* setId;
        std::vector<std::int64_t> orders;
        std::vector<std::int64_t> expected;
    };
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t small = std::numeric_limits<std::int64_t>::min();
    // A built-in set keeps its orders, unlike a library set. In the last case the lowest and
    // highest 64-bit values add up to -1, so 0 becomes -1 and the two ends swap, with each result
    // still in range.
    for (const Case& c : std::vector<Case>{
             {"multilayer", kMultilayer, L"", {0, 1, 2}, {2, 1, 0}},
             {"multilayer, gaps", kMultilayer, L"", {5, 7, 20}, {20, 18, 5}},
             {"library set", kVirtualSet, L"lib-1", {5, 7, 20}, {20, 18, 5}},
             {"built-in set", kVirtualSet, L"builtin-virtual-set-2", {5, 7, 20}, {5, 7, 20}},
             {"extreme orders", kMultilayer, L"", {small, big, 0}, {big, small, -1}},
         })
    {
        Workspace w;
        w.Source(L"layered", c.type, {Text(kSetId, c.setId)});
        w.Source(L"x", kImage);
        w.Item(L"top", L"layered", L"", 100);
        // A layered item without children has no lowest or highest order, so the projection has to
        // cope with an empty span.
        w.Item(L"empty", L"layered", L"", 50);
        for (std::size_t i = 0; i < c.orders.size(); ++i)
        {
            // The temporary string lives until the call has returned, which is long enough because
            // Item copies the id into the record.
            w.Item((L"c" + std::to_wstring(i)).c_str(), L"x", L"top", c.orders[i]);
        }
        w.Item(L"loose", L"x", L"", 7);
        // Empty routes reduce the projection to its stacking step, so the flags checked below must
        // come through unchanged.
        ProjectLayeredSources(w.snapshot, AssignmentRoutes{});
        for (std::size_t i = 0; i < c.orders.size(); ++i)
        {
            // The children follow "top" and "empty" in the list, so child i sits at position 2 +
            // i; the projection changes orders but does not move records.
            EXPECT_EQ(w.snapshot.scene_items[2 + i].display_order, c.expected[i]) << c.what << " " << i;
            // Routes without assets or locks leave the flags alone.
            EXPECT_TRUE(w.snapshot.scene_items[2 + i].is_enabled) << c.what;
            EXPECT_FALSE(w.snapshot.scene_items[2 + i].is_locked) << c.what;
        }
        // Only children of layered items are mirrored. The loose item and the layered item itself
        // keep their places among the other top-level items.
        EXPECT_EQ(w.At(L"loose").display_order, 7) << c.what;
        EXPECT_EQ(w.At(L"top").display_order, 100) << c.what;
    }
}

// A layer is drawn when it is enabled itself, has an asset, and that asset is enabled along with
// its groups. Failing one of these is enough to hide it, and the lock applies in every case.
TEST(LayeredSourceProjection, LayersShowOnlyWhileTheirAssetIsEffectivelyEnabled)
{
    struct Case
    {
        const char* what;
        bool layerEnabled;
        bool assetEnabled;
        bool assetGroupEnabled;
        bool withAsset;
        bool layerShown;
    };
    for (const Case& c : std::vector<Case>{{"both enabled", true, true, true, true, true},
                                           {"asset disabled", true, false, true, true, false},
                                           {"asset in a disabled group", true, true, false, true, false},
                                           {"no asset", true, true, true, false, false},
                                           {"layer disabled", false, true, true, true, false}})
    {
        Workspace w = VirtualSetScene();
        w.Source(L"g", kGroup);
        w.Item(L"grp", L"g").is_enabled = c.assetGroupEnabled;
        w.At(L"ax").parent_group_item_id = L"grp";
        w.At(L"ax").is_enabled = c.assetEnabled;
        w.At(L"lv").is_enabled = c.layerEnabled;
        // Pointing the asset at another source leaves the layer without a match, while the item
        // itself stays in the scene.
        if (!c.withAsset)
        {
            w.Source(L"other", kImage);
            w.At(L"ax").source_id = L"other";
        }
        // The routes are resolved before the projection, because they record which assets are
        // visible. The projection switches the assets off, so resolving afterwards would find none
        // of them shown.
        const AssignmentRoutes routes = w.Routes();
        ProjectLayeredSources(w.snapshot, routes);
        EXPECT_EQ(w.At(L"lv").is_enabled, c.layerShown) << c.what;
        EXPECT_TRUE(w.At(L"lv").is_locked) << c.what;
        if (c.withAsset)
        {
            // The asset is drawn through its layer, so the item itself is hidden in the drawn
            // copy, even in the case where the layer is not shown either.
            EXPECT_FALSE(w.At(L"ax").is_enabled) << c.what;
            // A virtual set asset is not locked.
            EXPECT_FALSE(w.At(L"ax").is_locked) << c.what;
        }
        EXPECT_FALSE(w.At(L"grp").is_locked) << c.what;
    }

    // A multilayer asset is locked and hidden; a preset copy's layer keeps its state.
    Workspace m = MultilayerScene();
    // The copy names "ml" as its owner and lives in another scene, so its layer is locked through
    // the owner but has no entry of its own among the layer assets.
    m.Source(L"copy_src", kMultilayer, {Text(L"multilayer.presetOwner", L"ml")});
    m.Item(L"copy", L"copy_src", L"", 0, L"s2");
    m.Item(L"copy_layer", L"y", L"copy", 0, L"s2").is_enabled = false;
    const AssignmentRoutes routes = m.Routes();
    ProjectLayeredSources(m.snapshot, routes);
    EXPECT_TRUE(m.At(L"a3").is_locked);
    EXPECT_FALSE(m.At(L"a3").is_enabled);
    // The second item showing x is not the chosen asset, so it goes on being drawn as an ordinary
    // item.
    EXPECT_TRUE(m.At(L"a5").is_enabled);
    EXPECT_TRUE(m.At(L"l1").is_enabled);
    // This layer has no asset in its scene and is hidden, although its own flag was on.
    EXPECT_FALSE(m.At(L"l2").is_enabled);
    EXPECT_TRUE(m.At(L"copy_layer").is_locked);
    // The copy's layer was switched off beforehand and stays off, while its lock is new.
    EXPECT_FALSE(m.At(L"copy_layer").is_enabled);
}

TEST(VirtualSetRoutes, ASourceIdHeldTwiceIsLayeredOrImageOwnedWhenEitherRecordIs)
{
    // The layered record comes second: its items are still layered items.
    Workspace layered;
    // A lookup that stopped at the first record of the id would see an image here and find no
    // layered item.
    layered.Source(L"multi", kImage);
    layered.Source(L"multi", kMultilayer);
    layered.Source(L"x", kImage);
    layered.Item(L"ml", L"multi");
    layered.Item(L"l1", L"x", L"ml");
    layered.Item(L"ax", L"x");
    EXPECT_EQ(layered.Routes().LayerAssets, (Map{{L"l1", L"ax"}}));

    // The image-owned record comes second: the layer showing it is private artwork.
    Workspace owned = MultilayerScene();
    // The extra record affects every item showing x, so both the layer l1 and its former asset a3
    // lose their route. The layer l2 shows y and is untouched.
    owned.Source(L"x", kImage, {Text(kImageOwner, L"")});
    const AssignmentRoutes routes = owned.Routes();
    EXPECT_FALSE(routes.LayerAssets.contains(L"l1"));
    EXPECT_FALSE(routes.AssetLayers.contains(L"a3"));
    EXPECT_TRUE(routes.LayerAssets.contains(L"l2"));
}

// One index shared by the routes and the drawn form gives what each gives alone, and an
// index of other items is never used in place of the snapshot's own.
TEST(LayeredSourceProjection, ASharedItemIndexServesOnlyTheItemsItWasBuiltOver)
{
    const auto build = []
    {
        Workspace w = MultilayerScene();
        w.Source(L"set", kVirtualSet, {Text(kSetId, L"lib-1")});
        w.Item(L"vs", L"set", L"", 10, L"s2");
        w.Item(L"lv", L"x", L"vs", 0, L"s2");
        w.Item(L"ax2", L"x", L"", 2, L"s2");
        // The spare place lets a later item be added without moving the list in memory. An
        // outdated index can then not be recognised by a changed address alone.
        w.snapshot.scene_items.reserve(w.snapshot.scene_items.size() + 1);
        return w;
    };
    Workspace plain = build();
    const AssignmentRoutes expected = plain.Routes();
    ProjectLayeredSources(plain.snapshot, expected);
    // Something must really be routed in this scene, since comparing empty tables would prove
    // nothing.
    ASSERT_FALSE(expected.AssetLayers.empty());

    // The last two kinds must not be trusted for the whole snapshot: one covers only the items of
    // s2 and would miss the multilayer item in s1, and the other is one item short.
    enum class Built
    {
        Whole,
        OneScene,
        BeforeAnItemWasAdded,
    };
    for (const Built built : {Built::Whole, Built::OneScene, Built::BeforeAnItemWasAdded})
    {
        Workspace w = build();
        std::vector<SceneItemRecord>& items = w.snapshot.scene_items;
        const SceneItemIndex index = built == Built::OneScene ? SceneItemIndex(items, L"s2") : SceneItemIndex(items);
        // The reference workspace gets the same edits but is resolved and projected without an
        // index handed in, which gives the answer to compare with.
        Workspace reference = build();
        // The index is in use before anything changes.
        EXPECT_FALSE(ResolveAssignments(w.snapshot, index).LockedItems.empty());
        if (built == Built::BeforeAnItemWasAdded)
        {
            // A second asset of x in s2 that comes first: only a fresh index sees it.
            w.Item(L"ax0", L"x", L"", 0, L"s2");
            // The same item goes into both workspaces, so a difference in the results can only
            // come from using the old index.
            reference.Item(L"ax0", L"x", L"", 0, L"s2");
        }
        const AssignmentRoutes referenceRoutes = reference.Routes();
        ProjectLayeredSources(reference.snapshot, referenceRoutes);

        const AssignmentRoutes routes = ResolveAssignments(w.snapshot, index);
        EXPECT_EQ(routes.LayerAssets, referenceRoutes.LayerAssets) << static_cast<int>(built);
        EXPECT_EQ(routes.AssetLayers, referenceRoutes.AssetLayers) << static_cast<int>(built);
        EXPECT_EQ(routes.LockedItems, referenceRoutes.LockedItems) << static_cast<int>(built);
        EXPECT_EQ(routes.VirtualSetLayers, referenceRoutes.VirtualSetLayers) << static_cast<int>(built);
        EXPECT_EQ(routes.VisibleVirtualAssets, referenceRoutes.VisibleVirtualAssets) << static_cast<int>(built);
        // The projection gets the same index and has to make the same decision again about whether
        // it fits the items.
        ProjectLayeredSources(w.snapshot, routes, index);
        // Comparing the whole records covers the orders, the enabled flags and the locks at once,
        // along with every field the projection should leave alone.
        EXPECT_EQ(w.snapshot.scene_items, reference.snapshot.scene_items) << static_cast<int>(built);
    }
    // The item added after the index was built takes the virtual set layer's asset.
    Workspace added = build();
    // This shows that the added item matters: with order 0 it replaces ax2, which has order 2, so
    // an answer from the old index would have differed.
    added.Item(L"ax0", L"x", L"", 0, L"s2");
    EXPECT_EQ(added.Routes().VirtualSetLayers.at(L"lv"), L"ax0");
}

// The workspace's own edits see the routes.
class VirtualSetWorkspaceTest : public Testing::SessionTest
{
protected:
    // One scene holds a virtual set and a multilayer item, each with one layer and one matching
    // top-level asset. The snapshot is loaded last, because the session should see all sources and
    // items together.
    void SetUp() override
    {
        AddSource(L"src_set", kVirtualSet).settings = {Text(kSetId, L"lib-1")};
        AddSource(L"src_multi", kMultilayer);
        AddSource(L"src_x", kImage).settings = {Text(L"filePath", L"/tmp/x.png")};
        AddSource(L"src_y", kImage).settings = {Text(L"filePath", L"/tmp/y.png")};
        AddItem(L"itm_set", L"src_set", L"scn_main", 0);
        // The layers are tied to their layered items by the parent id; the assets are later items
        // of the same sources without a parent.
        AddItem(L"itm_vlayer", L"src_x", L"scn_main", 1).parent_group_item_id = L"itm_set";
        AddItem(L"itm_multi", L"src_multi", L"scn_main", 2);
        AddItem(L"itm_mlayer", L"src_y", L"scn_main", 3).parent_group_item_id = L"itm_multi";
        AddItem(L"itm_xasset", L"src_x", L"scn_main", 4);
        AddItem(L"itm_yasset", L"src_y", L"scn_main", 5);
        LoadValid();
    }
};

// Both layers and the multilayer asset are locked by the routes, whatever their own lock flag
// says. The virtual set's asset is the one item here that can still be edited.
TEST_F(VirtualSetWorkspaceTest, LockedItemsRefuseUnlockingAndMovingWhileEditableAssetsMove)
{
    struct Case
    {
        const wchar_t* item;
        bool refused;
    };
    const DomainTransform moved{10, 20, 1, 1, 0};
    for (const Case& c :
         std::vector<Case>{{L"itm_vlayer", true}, {L"itm_mlayer", true}, {L"itm_yasset", true}, {L"itm_xasset", false}})
    {
        // All three edits are tried before checking, so a refusal has to come from each entry
        // point by itself, the batch form included.
        const CoreResult unlock = session_.SetSceneItemLocked(L"scn_main", L"lay_main", c.item, false);
        const CoreResult move = session_.SetSceneItemTransform(L"scn_main", L"lay_main", c.item, moved);
        const CoreResult batch = session_.SetSceneItemTransforms(L"scn_main", L"lay_main", {{c.item, moved}});
        if (c.refused)
        {
            // The error text ends with the name of the operation that refused, so the three
            // expected messages differ only in that part.
            EXPECT_TRUE(FailsWith(unlock, CoreErrorCode::InvalidState,
                                  L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemLocked"))
                << c.item;
            EXPECT_TRUE(FailsWith(move, CoreErrorCode::InvalidState,
                                  L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemTransform"))
                << c.item;
            EXPECT_TRUE(FailsWith(batch, CoreErrorCode::InvalidState,
                                  L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemTransforms"))
                << c.item;
        }
        else
        {
            EXPECT_TRUE(Succeeds(unlock)) << c.item;
            EXPECT_TRUE(Succeeds(move)) << c.item;
            EXPECT_TRUE(Succeeds(batch)) << c.item;
        }
    }
}

// A scene showing one source at a time leaves the asset of a layer to the layer.
class SingleVisibleSourceSceneTest : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        // The scene type is set before loading, so the rule of one visible source already applies
        // when the session takes over the snapshot.
        snapshot_.scenes.front().scene_type = kSceneTypeSingleVisibleSource;
        AddSource(L"src_set", kVirtualSet).settings = {Text(kSetId, L"lib-1")};
        AddSource(L"src_x", kImage).settings = {Text(L"filePath", L"/tmp/x.png")};
        AddSource(L"src_y", kImage).settings = {Text(L"filePath", L"/tmp/y.png")};
        AddItem(L"itm_set", L"src_set", L"scn_main", 0);
        AddItem(L"itm_vlayer", L"src_x", L"scn_main", 1).parent_group_item_id = L"itm_set";
        // Both candidates start hidden while the virtual set item is shown, so each change in the
        // test comes from a single call that shows an item.
        AddItem(L"itm_xasset", L"src_x", L"scn_main", 2).is_enabled = false;
        AddItem(L"itm_plain", L"src_y", L"scn_main", 3).is_enabled = false;
        LoadValid();
    }

    // The flag is read from the session's current state and not from the snapshot it was loaded
    // from. An id that is not found reads as not enabled.
    bool Enabled(const wchar_t* id) const
    {
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.id == id)
            {
                return item.is_enabled;
            }
        }
        return false;
    }
};

// Showing the asset of a layer does not count as switching to another source, so the virtual set
// item stays on beside it.
TEST_F(SingleVisibleSourceSceneTest, ShowingALayersAssetKeepsTheLayeredItemShown)
{
    ASSERT_TRUE(Succeeds(session_.SetSceneItemEnabled(L"scn_main", L"lay_main", L"itm_xasset", true)));
    EXPECT_TRUE(Enabled(L"itm_xasset"));
    EXPECT_TRUE(Enabled(L"itm_set"));
    // An ordinary item does take over the scene: the virtual set item goes off. The asset keeps
    // its flag, because it belongs to the layer and is left out of the exclusive choice in both
    // directions.
    ASSERT_TRUE(Succeeds(session_.SetSceneItemEnabled(L"scn_main", L"lay_main", L"itm_plain", true)));
    EXPECT_TRUE(Enabled(L"itm_plain"));
    EXPECT_FALSE(Enabled(L"itm_set"));
    EXPECT_TRUE(Enabled(L"itm_xasset"));
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
