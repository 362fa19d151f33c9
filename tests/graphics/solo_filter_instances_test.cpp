/*
 * Builds a small scene graph and checks how items soloed for their filters are pointed at private
 * copies of their sources, and of the scene such a source displays. SoloState gives each test a
 * fresh graph, the call under test changes it in place, and results are read by list position or
 * through Source. The order of pushes in SoloState therefore matters: scene 0 is inner, scene 1 is
 * outer, and an added copy lands at index 2.
 */
#include "runtime/graphics/composition/SoloFilterInstances.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;

// The four soloed items of outer differ in what they show: item7 a nested scene, item8 and item9
// the same plain source, and orphan a source that does not exist.
SceneRenderState SoloState()
{
    SceneRenderState state;
    SceneRenderSource camera;
    camera.id = L"cam";
    state.sources.push_back(camera);
    SceneRenderSource nested;
    nested.id = L"nest";
    nested.displayedSceneId = L"inner";
    state.sources.push_back(nested);

    SceneRenderScene inner;
    inner.id = L"inner";
    inner.layoutId = L"L1";
    inner.isPreview = true;
    inner.filters.emplace_back().id = L"scene-filter";
    SceneRenderItem innerItem;
    innerItem.id = L"innerItem";
    innerItem.sourceId = L"cam";
    inner.items.push_back(innerItem);
    state.scenes.push_back(inner);

    SceneRenderScene outer;
    outer.id = L"outer";
    outer.layoutId = L"L1";
    SceneRenderItem item7;
    item7.id = L"item7";
    item7.sourceId = L"nest";
    item7.visualFilterSolo = true;
    item7.soloOriginalFilterEdges = true;
    item7.filters.emplace_back().id = L"blur";
    outer.items.push_back(item7);
    SceneRenderItem second;
    second.id = L"item8";
    second.sourceId = L"cam";
    second.visualFilterSolo = true;
    outer.items.push_back(second);
    SceneRenderItem third;
    third.id = L"item9";
    third.sourceId = L"cam";
    third.visualFilterSolo = true;
    outer.items.push_back(third);
    SceneRenderItem orphan;
    orphan.id = L"orphan";
    orphan.sourceId = L"missing";
    orphan.visualFilterSolo = true;
    outer.items.push_back(orphan);
    state.scenes.push_back(outer);
    return state;
}

const SceneRenderSource* Source(const SceneRenderState& state, const std::wstring& id)
{
    for (const SceneRenderSource& source : state.sources)
    {
        if (source.id == id)
        {
            return &source;
        }
    }
    return nullptr;
}

TEST(SoloFilterInstances, KeysAndNoChangeWithoutSolo)
{
    // The number is the length of the first id and keeps joined ids apart: L1 with item7 gives
    // 2:L1item7, while L1i with tem7 would give 3:L1item7.
    EXPECT_EQ(SoloInstanceKey(L"L1", L"item7"), L"2:L1item7");
    EXPECT_EQ(SoloInstanceKey(L"", L"x"), L"0:x");
    SceneRenderState state = SoloState();
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        for (SceneRenderItem& item : state.scenes.Edit(index).items)
        {
            item.visualFilterSolo = false;
        }
    }
    // The copy is taken after the edits, so both states share storage at this point and only a
    // write by the call could separate them.
    const SceneRenderState before = state;
    ApplySoloFilterRenderInstances(state);
    EXPECT_TRUE(state.sources.SharesStorageWith(before.sources));
    EXPECT_TRUE(state.scenes.SharesStorageWith(before.scenes));
}

TEST(SoloFilterInstances, SoloedItemsGetPrivateSourcesAndScenes)
{
    SceneRenderState state = SoloState();
    ApplySoloFilterRenderInstances(state);

    const SceneRenderItem& item7 = state.scenes[1].items[0];
    EXPECT_EQ(item7.sourceId, L"solo-source:2:L1item7");
    EXPECT_EQ(state.scenes[1].items[1].sourceId, L"solo-source:2:L1item8");
    EXPECT_EQ(state.scenes[1].items[2].sourceId, L"solo-source:2:L1item9");
    // With no source to copy, the item keeps the id it had.
    EXPECT_EQ(state.scenes[1].items[3].sourceId, L"missing");

    const SceneRenderSource* solo = Source(state, L"solo-source:2:L1item7");
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->originSourceId, L"nest");
    EXPECT_EQ(solo->frameSourceId, L"nest");
    EXPECT_EQ(solo->soloItemId, L"item7");
    ASSERT_EQ(solo->filters.size(), 1u);
    EXPECT_EQ(solo->filters[0].id, L"blur");
    ASSERT_EQ(solo->settings.size(), 1u);
    EXPECT_EQ(solo->settings[0].key, L"filters.visual.edgeReference");
    EXPECT_EQ(solo->settings[0].textValue, L"original");
    EXPECT_EQ(Source(state, L"solo-source:2:L1item8")->settings[0].textValue, L"current");
    EXPECT_EQ(solo->displayedSceneId, L"solo-scene:2:L1item7");

    // Only item7 adds a scene, since the other soloed items show no nested one.
    ASSERT_EQ(state.scenes.size(), 3u);
    const SceneRenderScene& soloScene = state.scenes[2];
    EXPECT_EQ(soloScene.id, L"solo-scene:2:L1item7");
    EXPECT_EQ(soloScene.originSceneId, L"inner");
    // inner had both a filter and the preview mark; its copy must carry neither.
    EXPECT_TRUE(soloScene.filters.empty());
    EXPECT_FALSE(soloScene.isPreview);
    EXPECT_NE(soloScene.renderInstance, 0u);
    EXPECT_EQ(soloScene.items[0].originItemId, L"innerItem");

    // Running it again adds nothing.
    const std::size_t sources = state.sources.size();
    ApplySoloFilterRenderInstances(state);
    EXPECT_EQ(state.sources.size(), sources);
    EXPECT_EQ(state.scenes.size(), 3u);
}

TEST(SoloFilterInstances, CopiesKeepTheirOriginsAndOneEdgeSetting)
{
    SceneRenderState state = SoloState();
    SceneRenderSource& camera = state.sources.Edit(0);
    // Origins that are already set are passed on, so a copy of a copy still names the first
    // source. When they are unset, the source's own id is used, as with nest in the test above.
    camera.originSourceId = L"first";
    camera.frameSourceId = L"frames";
    // An edge setting that is already present must be replaced by current, not joined by a second
    // entry with the same key.
    camera.settings.push_back({L"filters.visual.edgeReference", SceneRenderValueText, false, 0, 0.0, L"x"});
    state.scenes.Edit(1).items[1].originItemId = L"orig8";
    ApplySoloFilterRenderInstances(state);
    const SceneRenderSource* solo = Source(state, L"solo-source:2:L1item8");
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->originSourceId, L"first");
    EXPECT_EQ(solo->frameSourceId, L"frames");
    EXPECT_EQ(solo->soloItemId, L"orig8");
    ASSERT_EQ(solo->settings.size(), 1u);
    EXPECT_EQ(solo->settings[0].textValue, L"current");

    // A source showing a scene of another layout gets no solo scene.
    SceneRenderState other = SoloState();
    other.scenes.Edit(0).layoutId = L"L2";
    ApplySoloFilterRenderInstances(other);
    EXPECT_EQ(other.scenes.size(), 2u);
    EXPECT_EQ(Source(other, L"solo-source:2:L1item7")->displayedSceneId, L"inner");
}

TEST(SoloFilterInstances, SoloedItemsInsideASoloSceneShareTheInstance)
{
    SceneRenderState state = SoloState();
    SceneRenderScene& inner = state.scenes.Edit(0);
    // The item in inner and its counterpart in the copied scene both resolve to the key
    // 2:L1innerItem, so they share one private source and no further scene is added.
    inner.items[0].visualFilterSolo = true;
    ApplySoloFilterRenderInstances(state);
    ASSERT_EQ(state.scenes.size(), 3u);
    EXPECT_EQ(state.scenes[0].items[0].sourceId, L"solo-source:2:L1innerItem");
    EXPECT_EQ(state.scenes[2].items[0].sourceId, L"solo-source:2:L1innerItem");
}

} // namespace
