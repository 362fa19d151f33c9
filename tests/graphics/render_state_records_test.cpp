/*
 * Pins the contract of the render state records: the values they start with, what copying and
 * moving them does, and the order in which they sort. The default tests build untouched objects
 * and read fields back. The value tests show that a copied state shares list elements with its
 * original until one is edited. The order tests call the comparison functions directly or through
 * a sort, mostly on records made by the small helpers Item and Layer, which set just the fields
 * that take part in ordering.
 */
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

TEST(RenderStateDefaults, StateStartsFromTheDocumentedValues)
{
    // A const object declared without an initializer needs a type that gives its members defaults
    // or has its own default constructor, so a new plain number field with neither can stop this
    // test from compiling. The same holds for the other const records in these default tests.
    const SceneRenderState state;
    EXPECT_EQ(state.generation, 0u);
    EXPECT_FALSE(state.generationSet);
    EXPECT_EQ(state.appearanceTheme, L"dark");
    EXPECT_EQ(state.canvasWidth, 1u);
    EXPECT_EQ(state.canvasHeight, 1u);
    EXPECT_EQ(state.frameRateNumerator, 60u);
    EXPECT_EQ(state.frameRateDenominator, 1u);
    EXPECT_EQ(state.canvasColor, 0xFF1F2937u);
    EXPECT_EQ(state.previewAreaColor, 0xFF166534u);
    EXPECT_EQ(state.programAreaColor, 0xFF9A3412u);
    EXPECT_TRUE(state.drawSafeAreas);
    EXPECT_TRUE(state.showPixelAlignmentGuides);
    EXPECT_TRUE(state.multiviewShowSceneNames);
    EXPECT_TRUE(state.multiviewDrawSafeAreas);
    EXPECT_TRUE(state.previewBackgroundForAllTypes);
    // This is the same number that NormalizeSceneTransitionKind falls back to, so an untouched
    // state and one given an out-of-range kind end up with the same transition.
    EXPECT_EQ(state.transition.kind, 2);
    EXPECT_TRUE(state.noSceneEdit);
    EXPECT_FALSE(state.basicFunctionality);
    EXPECT_TRUE(state.scenes.empty());
    EXPECT_TRUE(state.previewGuides.empty());
    EXPECT_FALSE(state.visibilityTransitionStart.has_value());
    // 1.0 is also what the standard unordered containers start with, so these checks fail if
    // someone tunes the load factor in the record's constructor.
    EXPECT_FLOAT_EQ(state.identifierSet.max_load_factor(), 1.0f);
    EXPECT_FLOAT_EQ(state.sourceMotionAppearances.max_load_factor(), 1.0f);
    EXPECT_EQ(SceneRenderPreviewGuide{}.color, 0x66FFFFFFu);
    EXPECT_EQ(std::wstring(kSceneRenderPreviewGuideKinds[0]), L"action-safe");
    // Reading indexes 0 and 15 fixes the position of both names, so inserting a kind ahead of
    // either one, or reordering them, breaks the test.
    EXPECT_EQ(std::wstring(kSceneRenderPreviewGuideKinds[15]), L"grid-64");
}

TEST(RenderStateDefaults, TransitionKindsOutsideOneToTenBecomeFade)
{
    // The inputs sit just outside and exactly on both ends of the range: 0 and 11 become 2, while
    // 1 and 10 pass through unchanged. The negative value shows that the lower bound is checked as
    // well as the upper one.
    EXPECT_EQ(NormalizeSceneTransitionKind(0), 2);
    EXPECT_EQ(NormalizeSceneTransitionKind(11), 2);
    EXPECT_EQ(NormalizeSceneTransitionKind(-3), 2);
    EXPECT_EQ(NormalizeSceneTransitionKind(1), 1);
    EXPECT_EQ(NormalizeSceneTransitionKind(10), 10);
}

TEST(RenderStateDefaults, ItemSceneAndSourceDefaults)
{
    const SceneRenderItem item;
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.locked);
    EXPECT_TRUE(item.groupExpanded);
    EXPECT_EQ(item.x, 0.0);
    EXPECT_EQ(item.horizontalScale, 1.0);
    EXPECT_EQ(item.verticalScale, 1.0);
    EXPECT_EQ(item.referenceWidth, 1.0);
    EXPECT_EQ(item.opacity, 1.0);
    EXPECT_EQ(item.alignment, 5);
    const SceneRenderItem::VisibilityTransition& transition = item.visibilityTransition;
    EXPECT_FALSE(transition.active);
    // An idle item transition reads as a finished show: active is false, show is true and progress
    // is already 1.0.
    EXPECT_TRUE(transition.show);
    EXPECT_EQ(transition.kind, 1);
    EXPECT_EQ(transition.progress, 1.0);
    EXPECT_EQ(transition.color, 0xFF000000u);
    EXPECT_EQ(transition.switchPoint, 0.5);
    // The comparison is exact, which works because the field holds the same double literal.
    // Narrowing the field to float would fail here, since 0.03 rounded to float and widened again
    // is a different number.
    EXPECT_EQ(transition.effect.lumaSoftness, 0.03);
    EXPECT_EQ(transition.effect.moveSettings.switchPointPercent, 50.0);
    EXPECT_EQ(transition.effect.moveSettings.appearingPosition, 11u);
    EXPECT_EQ(transition.effect.moveSettings.disappearingPosition, 13u);
    EXPECT_EQ(transition.effect.moveSettings.scaleType, 2u);
    EXPECT_TRUE(transition.effect.moveSettings.matchByNameWithoutTrailingNumbers);
    EXPECT_FALSE(transition.effect.moveSettings.matchByNameWithoutLastWord);
    EXPECT_EQ(transition.effect.pageColor, 0xFFFFFFFFu);
    EXPECT_EQ(transition.browser.switchFraction, 0.5);

    const SceneRenderScene scene;
    EXPECT_EQ(scene.width, 1u);
    EXPECT_EQ(scene.height, 1u);
    EXPECT_TRUE(scene.items.empty());
    EXPECT_TRUE(scene.spotlightItemId.empty());
    EXPECT_EQ(scene.arrangeEasing, 4);
    EXPECT_EQ(scene.arrangeDurationMs, 0);
    EXPECT_FALSE(scene.arrangeMove.has_value());

    // The default has every bit set instead of being 0, so a source that was never given a slot
    // differs from one holding slot 0.
    EXPECT_EQ(SceneRenderSource{}.soloSlot, 0xFFFFFFFFu);
    EXPECT_EQ(SceneRenderSourceSetting{}.kind, SceneRenderValueText);
    const SceneRenderFilterNode node;
    EXPECT_TRUE(node.enabled);
    EXPECT_FALSE(node.hasProviderEffect);
    EXPECT_TRUE(node.providerEffectKey.empty());
    EXPECT_EQ(node.catalogFlags, 0u);
}

TEST(RenderStateDefaults, ChannelLayerAndTransitionStartDefaults)
{
    const ChannelLayerRenderDefinition layer;
    EXPECT_EQ(layer.alpha, 255);
    EXPECT_EQ(layer.layoutWidth, 1u);
    EXPECT_EQ(layer.layoutHeight, 1u);
    EXPECT_EQ(layer.transitionKind, 1);
    EXPECT_EQ(layer.transitionDurationMs, 0);
    EXPECT_FALSE(layer.transitionStart.has_value());

    const SceneRenderVisibilityTransitionStart start;
    // This default is the opposite of the item's own visibilityTransition, where show starts as
    // true. Code that fills one record from the other has to copy the flag and cannot rely on both
    // defaults agreeing.
    EXPECT_FALSE(start.show);
    EXPECT_EQ(start.kind, 1);
    EXPECT_EQ(start.direction, 1);
    EXPECT_TRUE(start.swipeIn);
    EXPECT_EQ(start.color, 0xFF000000u);
    EXPECT_EQ(start.switchPoint, 0.5);
    EXPECT_EQ(start.lumaWipePattern, 1);

    const SceneEditRenderDelta delta;
    EXPECT_TRUE(delta.noSceneEdit);
    EXPECT_EQ(SceneEditRenderDeltaItem{}.alignment, 5);
    EXPECT_EQ(SceneEditRenderDeltaItem{}.horizontalScale, 1.0);
}

TEST(RenderStateDefaults, GuestScreenPlacementsDifferingInModeAreNotEqual)
{
    // The copy is equal until mode changes from 1 to 2. The three texts stay identical, so the
    // final inequality can come from mode alone, and an equality operator that skipped it would
    // fail.
    GuestScreenRenderPlacement a{L"scn", L"route", L"itm", 1};
    GuestScreenRenderPlacement b = a;
    EXPECT_EQ(a, b);
    b.mode = 2;
    EXPECT_NE(a, b);
}

TEST(RenderStateDefaults, DesignerElementAndStateDefaults)
{
    const MotionDesignerRenderElement element;
    // The fields and the expected texts are matched purely by position, so a new field has to be
    // added at the same place in both lists. Comparing whole vectors prints every value at once
    // when one default is wrong.
    const std::vector<std::wstring> texts = {element.strokeStyle,     element.strokeDirection, element.gradientType,
                                             element.gradientWrap,    element.fitSizing,       element.fitAnchor,
                                             element.horizontalAlign, element.verticalAlign,   element.tickerDirection,
                                             element.text3DShading,   element.imageFillSizeMode, element.qrModuleStyle,
                                             element.qrFinderStyle,   element.qrLogoShape};
    const std::vector<std::wstring> expected = {L"Solid",  L"Normal", L"Linear",     L"Clamp",   L"Both",
                                                L"Text",   L"Left",   L"Top",        L"Left",    L"Depth Fade",
                                                L"Stretch", L"Square", L"Square",    L"Rounded"};
    EXPECT_EQ(texts, expected);
    // These numbers are paired by position too: the first, strokeTrimEnd, is 100.0 and the last,
    // qrQuietZoneModules, is 4.0. They are compared exactly, without a tolerance.
    const std::vector<double> doubles = {element.strokeTrimEnd, element.gradientAngle, element.fontSize,
                                         element.tickerGap,     element.tickerSpeed,   element.text3DAngle,
                                         element.text3DLightAngle, element.text3DLightIntensity,
                                         element.qrQuietZoneModules};
    EXPECT_EQ(doubles, (std::vector<double>{100.0, 90.0, 14.0, 32.0, 80.0, 45.0, 315.0, 70.0, 4.0}));
    EXPECT_EQ(element.fontWeight, 400);
    EXPECT_TRUE(element.visible);
    EXPECT_EQ(element.width, 1.0);
    EXPECT_EQ(element.height, 1.0);
    EXPECT_EQ(element.scaleZ, 1.0);
    EXPECT_EQ(element.opacity, 1.0);
    EXPECT_EQ(element.maskOpacity, 1.0);
    EXPECT_EQ(element.reflectionFade, 1.0);
    EXPECT_EQ(element.gradientEndPosition, 1.0);
    EXPECT_TRUE(element.wordWrap);
    EXPECT_TRUE(element.clearFillPlaceholder);
    EXPECT_FALSE(element.isTicker);
    EXPECT_EQ(element.tickerLoop, 1);
    EXPECT_EQ(element.imageFillScaleX, 1.0);
    EXPECT_EQ(element.imageFillOpacity, 1.0);

    const MotionDesignerRenderState state;
    EXPECT_FALSE(state.valid);
    EXPECT_EQ(state.resizePolicy, 4);
    EXPECT_EQ(state.scaleQuality, 1);
    EXPECT_EQ(state.guideSize, 12.0);
    EXPECT_EQ(state.firstGuideColor[1], 0.804);
    EXPECT_EQ(state.secondGuideColor[2], 0.898);
    EXPECT_EQ(state.secondGuideColor[3], 1.0);
    EXPECT_TRUE(state.elements.empty());
}

TEST(RenderStateValues, CopiesShareThePointersAndDuplicateTheRest)
{
    SceneRenderSource source;
    source.sharedState = std::make_shared<int>(7);
    source.id = L"src";
    source.settings.push_back({L"key", SceneRenderValueText, false, 0, 0.0, L"v"});
    // The count is taken just before the copy, so the check measures the one reference that the
    // copy adds. Both records then point at the same object, and a change made through one pointer
    // would be seen through the other.
    const long before = source.sharedState.use_count();
    SceneRenderSource copy = source;
    EXPECT_EQ(source.sharedState.use_count(), before + 1);
    EXPECT_EQ(copy.sharedState, source.sharedState);
    // Settings belong to each copy separately. Writing "w" into the copy must leave "v" in the
    // source, unlike the shared pointer above.
    copy.settings[0].textValue = L"w";
    EXPECT_EQ(source.settings[0].textValue, L"v");

    MotionDesignerRenderElement element;
    element.tickerFeed = std::make_shared<Orvex::Native::Core::MotionTickerFeed>();
    const MotionDesignerRenderElement elementCopy = element;
    // One reference is held by the element and one by its copy. The temporary returned by
    // make_shared was moved in and no longer counts.
    EXPECT_EQ(element.tickerFeed.use_count(), 2);
}

TEST(RenderStateValues, MovedFromRecordsAreEmpty)
{
    SceneRenderItem item;
    item.id = L"itm";
    item.sourceId = L"src";
    item.filters.emplace_back();
    item.sourceFilters.emplace_back();
    SceneRenderItem moved = std::move(item);
    // The standard promises only a valid but unspecified value for a moved-from string, so
    // expecting empty ids asks for more than the language guarantees. Code that reuses a
    // moved-from record may lean on this.
    EXPECT_TRUE(item.id.empty());
    EXPECT_TRUE(item.sourceId.empty());
    EXPECT_TRUE(item.filters.empty());
    EXPECT_TRUE(item.sourceFilters.empty());
    EXPECT_EQ(moved.id, L"itm");

    ChannelLayerRenderDefinition layer;
    layer.sceneIds = {L"a"};
    layer.transitionStart.emplace();
    ChannelLayerRenderDefinition movedLayer = std::move(layer);
    EXPECT_TRUE(layer.sceneIds.empty());
    // Only the target is checked, because moving from a std::optional leaves the source engaged
    // with a moved-from value. The layer's transitionStart must not be read as cleared after the
    // move.
    EXPECT_TRUE(movedLayer.transitionStart.has_value());

    SceneRenderState state;
    state.scenes.emplace_back().id = L"scn";
    SceneRenderState movedState = std::move(state);
    EXPECT_TRUE(state.scenes.empty());
    EXPECT_EQ(movedState.scenes.size(), 1u);
}

// A state copy shares every scene and source; a write through the copy copies only
// the element it changes, and the original never sees it.
TEST(RenderStateValues, CopiesShareListElementsUntilWritten)
{
    // Three scenes are the fewest that put an untouched neighbour on both sides of the edited one.
    // Their single items keep x at its default of 0.0, which the original must still show after
    // the write.
    SceneRenderState committed;
    for (int index = 0; index < 3; ++index)
    {
        SceneRenderScene& scene = committed.scenes.emplace_back();
        scene.id = L"scn" + std::to_wstring(index);
        scene.items.emplace_back().id = L"itm";
        committed.sources.emplace_back().id = L"src" + std::to_wstring(index);
    }

    SceneRenderState frame = committed;
    EXPECT_TRUE(frame.scenes.SharesStorageWith(committed.scenes));
    EXPECT_TRUE(frame.sources.SharesStorageWith(committed.sources));

    // Edit hands out a writable reference and first separates the element from other owners. The
    // list then has storage of its own, yet scenes 0 and 2 are still the very objects the
    // committed state holds; only scene 1 was duplicated.
    frame.scenes.Edit(1).items[0].x = 42.0;
    EXPECT_FALSE(frame.scenes.SharesStorageWith(committed.scenes));
    EXPECT_TRUE(frame.scenes.SharesElementWith(committed.scenes, 0));
    EXPECT_FALSE(frame.scenes.SharesElementWith(committed.scenes, 1));
    EXPECT_TRUE(frame.scenes.SharesElementWith(committed.scenes, 2));
    EXPECT_EQ(frame.scenes[1].items[0].x, 42.0);
    EXPECT_EQ(committed.scenes[1].items[0].x, 0.0);
    // Sharing is tracked for each list separately, so writing to a scene leaves the sources list
    // wholly shared.
    EXPECT_TRUE(frame.sources.SharesStorageWith(committed.sources));

    // A second write to the same element does not copy it again.
    const SceneRenderScene* own = &frame.scenes[1];
    // Scene 1 now belongs to frame alone, so Edit can return it in place. The unchanged address
    // proves it, and it means that repeated edits within a frame cost one copy. A pointer such as
    // own would go stale if the element were shared again and then edited.
    frame.scenes.Edit(1).items[0].y = 5.0;
    EXPECT_EQ(&frame.scenes[1], own);

    // Growing the copy must not grow the original: frame reaches four scenes while committed keeps
    // three.
    frame.scenes.push_back(SceneRenderScene{});
    EXPECT_EQ(frame.scenes.size(), 4u);
    EXPECT_EQ(committed.scenes.size(), 3u);
}

TEST(RenderStateValues, SharedListBehavesLikeAVector)
{
    SharedList<std::wstring> list{L"b", L"c", L"a"};
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front(), L"b");
    EXPECT_EQ(list.back(), L"a");
    list.Sort([](const std::wstring& x, const std::wstring& y) { return x < y; });
    EXPECT_EQ(std::vector<std::wstring>(list.begin(), list.end()), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Erasing at begin() + 1 removes "b" from the sorted a, b, c, and the later elements close the
    // gap.
    list.erase(list.begin() + 1);
    EXPECT_EQ(std::vector<std::wstring>(list.begin(), list.end()), (std::vector<std::wstring>{L"a", L"c"}));
    list.Set(0, L"z");
    EXPECT_EQ(list[0], L"z");
    // The list holds two elements here, so 2 is the first index out of range. The cast to void
    // discards the result, which is of no interest when a throw is expected.
    EXPECT_THROW((void)list.at(2), std::out_of_range);
    const SharedList<std::wstring> empty;
    // A list that never held anything must still give matching iterators, so that a range loop
    // over it runs zero times.
    EXPECT_EQ(empty.begin(), empty.end());
    list.clear();
    EXPECT_TRUE(list.empty());
}

// Lists longer than one chunk of handles keep every operation's meaning, and a write
// shares every element but the written one.
TEST(RenderStateValues, LongSharedListsAcrossChunkBoundaries)
{
    SharedList<int> list;
    for (int value = 0; value < 100; ++value)
    {
        // Values run downwards, so index i holds 99 - i. Index 70 therefore starts as 29, the
        // value the untouched copy must still report after the edit.
        list.push_back(99 - value);
    }
    const SharedList<int> copy = list;
    list.Edit(70) = -1;
    EXPECT_EQ(copy[70], 29);
    EXPECT_EQ(list[70], -1);
    for (std::size_t index = 0; index < 100; ++index)
    {
        EXPECT_EQ(list.SharesElementWith(copy, index), index != 70) << index;
    }
    // Sorting yields -1 followed by 0 to 99 without 29, which the edit replaced. Below the gap
    // each value sits one place after its own number, as with 0 at index 1; from 30 onwards value
    // and index agree again.
    list.Sort([](int a, int b) { return a < b; });
    EXPECT_EQ(list.front(), -1);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list.back(), 99);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // Index 33 holds 33, so after the erase 34 moves into its place. The pop then drops 99,
    // leaving 98 elements that end in 98, and the pushed 500 lands at index 98.
    list.erase(list.begin() + 33);
    list.pop_back();
    EXPECT_EQ(list.size(), 98u);
    EXPECT_EQ(list[33], 34);
    EXPECT_EQ(list.back(), 98);
    list.push_back(500);
    EXPECT_EQ(list[98], 500);
    EXPECT_EQ(std::distance(list.begin(), list.end()), 99);
    // The copy was taken before the edit, sort, erase, pop and push, so it must come through them
    // with its 100 elements in the original descending order.
    EXPECT_EQ(copy.size(), 100u);
    EXPECT_EQ(copy[0], 99);
}

// The vector is taken by value, so sorting rearranges a private copy and the caller's case keeps
// its input order. Returning ids alone lets a case state its expected order as plain text.
std::vector<std::wstring> SortedItemIds(std::vector<SceneRenderItem> items)
{
    std::sort(items.begin(), items.end(), RenderItemComesBefore);
    std::vector<std::wstring> ids;
    for (const SceneRenderItem& item : items)
    {
        ids.push_back(item.id);
    }
    return ids;
}

SceneRenderItem Item(std::int64_t order, std::wstring id)
{
    SceneRenderItem item;
    item.displayOrder = order;
    item.id = std::move(id);
    return item;
}

TEST(RenderStateOrders, RenderItemsByDisplayOrderThenCodePoints)
{
    struct Case
    {
        std::vector<SceneRenderItem> items;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{Item(0, L"only")}, {L"only"}},
        {{Item(0, L"itm_b"), Item(0, L"itm_a")}, {L"itm_a", L"itm_b"}},
        {{Item(3, L"a"), Item(-1, L"z"), Item(0, L"m")}, {L"z", L"m", L"a"}},
        {{Item(0, L"itm_9"), Item(0, L"itm_10")}, {L"itm_10", L"itm_9"}},
        {{Item(0, L"\u0069"), Item(0, L"\u0049")}, {L"\u0049", L"\u0069"}},
        {{Item(0, L"ab"), Item(0, L""), Item(0, L"a")}, {L"", L"a", L"ab"}},
        // Code points above the BMP and above 0x7FFFFFFF as wchar_t compare unsigned.
        {{Item(0, std::wstring(1, static_cast<wchar_t>(0x80000000u))), Item(0, L"\U0001F600")},
         {L"\U0001F600", std::wstring(1, static_cast<wchar_t>(0x80000000u))}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SortedItemIds(c.items), c.expected);
    }
    // A group item and its children form one flat list by display order and id.
    SceneRenderItem child = Item(1, L"child");
    // The parent link has no say in the order. The child at 1 lands before its own group at 2, so
    // code walking the sorted items cannot assume that a group has been seen before its children.
    child.parentGroupItemId = L"group";
    EXPECT_EQ(SortedItemIds({Item(2, L"group"), child}), (std::vector<std::wstring>{L"child", L"group"}));
}

// Items of one display order and id are told apart by their source; the sort must put
// them where std::sort does, and every item must arrive once. The long lists make
// std::sort partition before it finishes by insertion.
TEST(RenderStateOrders, SortingRenderItemsEndsInStdSortsOrder)
{
    // Builds a repeatable list from the seed; the unsigned arithmetic wraps by definition, so a
    // given seed yields the same items on each run. Both orders and ids must be at least 1, as
    // they are used as divisors. The running number in sourceId makes otherwise equal items
    // recognisable.
    const auto make = [](std::size_t count, std::uint32_t seed, std::int64_t orders, int ids)
    {
        std::vector<SceneRenderItem> items;
        std::uint32_t state = seed;
        for (std::size_t n = 0; n < count; ++n)
        {
            state = state * 1664525u + 1013904223u;
            SceneRenderItem item = Item(static_cast<std::int64_t>((state >> 8) % static_cast<std::uint32_t>(orders)),
                                        L"itm_" + std::to_wstring((state >> 16) % static_cast<std::uint32_t>(ids)));
            item.sourceId = L"src_" + std::to_wstring(n);
            items.push_back(std::move(item));
        }
        return items;
    };
    std::vector<SceneRenderItem> sorted = {Item(0, L"a"), Item(1, L"b"), Item(2, L"c")};
    std::vector<SceneRenderItem> reversed = {Item(2, L"c"), Item(1, L"b"), Item(0, L"a")};
    // With one order and one id, 40 items all compare equal, so their final positions depend
    // entirely on the steps the sort takes.
    std::vector<SceneRenderItem> equal = make(40, 7, 1, 1);
    // The generated lists differ in how often items tie. Seventeen items share 3 × 4 = 12
    // combinations of order and id, so some must repeat, and 200 items share only 15. The 400
    // items draw from 160,000 combinations, which makes ties rare.
    const std::vector<std::vector<SceneRenderItem>> cases = {
        {}, {Item(0, L"only")}, sorted, reversed, equal, make(17, 1, 3, 4), make(200, 2, 5, 3), make(400, 3, 400, 400),
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        std::vector<SceneRenderItem> expected = cases[c];
        // std::sort is not stable, so the order of tied items is whatever the library's algorithm
        // produces. The expected list is computed here for that reason and not written out by
        // hand.
        std::sort(expected.begin(), expected.end(), RenderItemComesBefore);
        std::vector<SceneRenderItem> actual = cases[c];
        SortRenderItems(actual);
        // A size mismatch has to end the test at once, because the loop below indexes both lists
        // up to the size of actual.
        ASSERT_EQ(actual.size(), expected.size()) << c;
        for (std::size_t n = 0; n < actual.size(); ++n)
        {
            EXPECT_EQ(actual[n].id, expected[n].id) << c << " at " << n;
            // This is the check that exposes a different arrangement of ties, since their ids and
            // display orders match anyway.
            EXPECT_EQ(actual[n].sourceId, expected[n].sourceId) << c << " at " << n;
            EXPECT_EQ(actual[n].displayOrder, expected[n].displayOrder) << c << " at " << n;
        }
    }
}

TEST(RenderStateOrders, MultiviewEntriesAndDefinitions)
{
    // The number decides first, so 1 beats 2 although "b" follows "a". With equal numbers the
    // first text decides, and the middle one is ignored: "Zed" goes ahead of "Alpha" in the next
    // line.
    EXPECT_TRUE(MultiviewSourceComesBefore({L"b", L"Zed", 1}, {L"a", L"Alpha", 2}));
    EXPECT_TRUE(MultiviewSourceComesBefore({L"a", L"Zed", 1}, {L"b", L"Alpha", 1}));
    EXPECT_FALSE(MultiviewSourceComesBefore({L"b", L"Alpha", 1}, {L"a", L"Zed", 1}));
    EXPECT_TRUE(MultiviewSceneComesBefore({L"z", -1}, {L"a", 0}));
    EXPECT_TRUE(MultiviewSceneComesBefore({L"a", 0}, {L"b", 0}));
    MultiviewRenderDefinition first;
    first.id = L"mv_a";
    // The collection ids run opposite to the definition ids, so first can win only if the
    // collection plays no part. Display orders are still equal at this point; lowering the second
    // to -1 then reverses the result.
    first.collectionId = L"col_z";
    MultiviewRenderDefinition second;
    second.id = L"mv_b";
    second.collectionId = L"col_a";
    EXPECT_TRUE(MultiviewComesBefore(first, second));
    EXPECT_FALSE(MultiviewComesBefore(second, first));
    second.displayOrder = -1;
    EXPECT_TRUE(MultiviewComesBefore(second, first));
}

ChannelLayerRenderDefinition Layer(ChannelLayerRenderKind kind, std::wstring layout, std::int64_t order, std::wstring id)
{
    ChannelLayerRenderDefinition layer;
    layer.kind = kind;
    layer.layoutId = std::move(layout);
    layer.channelDisplayOrder = order;
    layer.layerId = std::move(id);
    return layer;
}

TEST(RenderStateOrders, ChannelLayersUnderlaysFirstThenLayoutOrderAndId)
{
    using K = ChannelLayerRenderKind;
    struct Case
    {
        ChannelLayerRenderDefinition a;
        ChannelLayerRenderDefinition b;
    };
    // In every case a comes before b and not the other way round.
    const std::vector<Case> cases = {
        {Layer(K::Underlay, L"lay", 100, L"x"), Layer(K::Overlay, L"lay", 0, L"a")},
        {Layer(K::Underlay, L"lay_b", 0, L"a"), Layer(K::Overlay, L"lay_a", 0, L"a")},
        {Layer(K::Overlay, L"lay_a", 9, L"z"), Layer(K::Overlay, L"lay_b", 0, L"a")},
        {Layer(K::Underlay, L"lay_a", 9, L"z"), Layer(K::Underlay, L"lay_b", 0, L"a")},
        {Layer(K::Overlay, L"lay", -5, L"z"), Layer(K::Overlay, L"lay", 0, L"a")},
        {Layer(K::Overlay, L"lay", 0, L"a"), Layer(K::Overlay, L"lay", 0, L"b")},
    };
    for (const Case& c : cases)
    {
        // The failure label narrows the wide id one character at a time, which is enough for the
        // plain ASCII ids used in these cases.
        EXPECT_TRUE(ChannelLayerComesBefore(c.a, c.b)) << std::string(c.a.layerId.begin(), c.a.layerId.end());
        EXPECT_FALSE(ChannelLayerComesBefore(c.b, c.a));
    }
    // Kinds other than underlay are not told apart by the first step.
    const ChannelLayerRenderDefinition odd = Layer(static_cast<K>(7), L"lay_a", 0, L"a");
    EXPECT_TRUE(ChannelLayerComesBefore(odd, Layer(K::Overlay, L"lay_b", 0, L"a")));
    // A record must not come before itself. std::sort requires this of its comparison, and
    // breaking it makes the sort's behaviour undefined.
    EXPECT_FALSE(ChannelLayerComesBefore(odd, odd));
}

TEST(RenderStateOrders, ChannelScenesAndFilterNodes)
{
    // This comparison takes loose order and id pairs, first the left side and then the right, so
    // swapping an argument between the sides compiles without complaint.
    EXPECT_TRUE(ChannelSceneComesBefore(0, L"z", 1, L"a"));
    EXPECT_TRUE(ChannelSceneComesBefore(1, L"a", 1, L"b"));
    EXPECT_FALSE(ChannelSceneComesBefore(1, L"b", 1, L"a"));

    // The same four entries are written into two record types, whose order fields are spelled
    // display_order and displayOrder. Both must sort alike. The two entries at order 1 arrive as
    // n1b, n1a, so only the id can put n1a first.
    std::vector<Orvex::Native::Core::FilterNodeRecord> records(4);
    const std::int64_t orders[] = {2, 0, 1, 1};
    const wchar_t* ids[] = {L"n2", L"n0", L"n1b", L"n1a"};
    std::vector<SceneRenderFilterNode> nodes(4);
    for (std::size_t index = 0; index < 4; ++index)
    {
        records[index].display_order = orders[index];
        records[index].id = ids[index];
        nodes[index].displayOrder = orders[index];
        nodes[index].id = ids[index];
    }
    // Sorting wrappers moves references around and leaves the records where they are. The records
    // vector must outlive refs and must not be resized while refs is in use.
    std::vector<std::reference_wrapper<const Orvex::Native::Core::FilterNodeRecord>> refs(records.begin(),
                                                                                          records.end());
    std::sort(refs.begin(), refs.end(),
              [](const auto& a, const auto& b) { return FilterNodeComesBefore(a.get(), b.get()); });
    SharedList<SceneRenderFilterNode> chain;
    for (SceneRenderFilterNode& node : nodes)
    {
        chain.push_back(std::move(node));
    }
    // FilterNodeComesBefore accepts both record types, so its bare name would not tell a sort
    // template which form is meant. The lambda picks it through its parameter types.
    chain.Sort([](const SceneRenderFilterNode& a, const SceneRenderFilterNode& b) { return FilterNodeComesBefore(a, b); });
    const std::vector<std::wstring> expected = {L"n0", L"n1a", L"n1b", L"n2"};
    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(refs[index].get().id, expected[index]);
        EXPECT_EQ(chain[index].id, expected[index]);
    }
}

} // namespace
