/*
 * Decides, layer by layer, which of a preset change's two transitions an outgoing or incoming
 * layer follows, and packs sliding layers into scenes of their own. GroupPresetTransitionLayers
 * pairs the layers of both scenes by key, compares content and prominence, and splits each scene
 * by the resulting key sets. PreparePresetSlideViewports then rewrites those groups in place and
 * appends the viewport scenes to the caller's list. The proxy items left in the groups refer to
 * these scenes only by id, so the groups and the list must be used together.
 */
#include "runtime/graphics/composition/PresetTransitionLayers.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

constexpr std::int32_t kSlideTransition = 4;
// Rounding in the quad arithmetic must not count as growth, so a layer has to gain more than this
// to be raised.
constexpr double kProminenceTolerance = 0.00001;

// Pairs layers across the two scenes: equal item texts match even when the ids differ. The
// reference points into `item` and lasts only while that item is unchanged.
const std::wstring& LayerKey(const SceneRenderItem& item) noexcept
{
    return item.itemText.empty() ? item.id : item.itemText;
}

// Two different sources with the same content key count as the same content; an unknown source, or
// one without a key, is compared by its id.
const std::wstring& ContentKey(const SceneRenderState& state, const SceneRenderItem& item)
{
    if (!item.sourceId.empty())
    {
        const SceneRenderSource* source = FindSource(state, item.sourceId);
        if (source != nullptr && !source->contentKey.empty())
        {
            return source->contentKey;
        }
    }
    return item.sourceId;
}

// A NaN or infinite size becomes 1 before the clamp, because converting it to an integer would be
// undefined; 1920.7 becomes 1920.
std::uint32_t SourceExtent(double size) noexcept
{
    return static_cast<std::uint32_t>(std::clamp(std::isfinite(size) ? size : 1.0, 1.0, 65536.0));
}

// Moves every item of `scene` into group [0] when `inFirst` holds for its layer key, else [1].
std::array<SceneRenderScene, 2> Split(SceneRenderScene scene, const std::unordered_set<std::wstring>& inFirst)
{
    // The layers are taken out first, so both group copies carry the scene's other fields but no
    // items.
    std::vector<SceneRenderItem> items = std::move(scene.items);
    scene.items.clear();
    std::array<SceneRenderScene, 2> groups{scene, scene};
    for (SceneRenderItem& item : items)
    {
        groups[inFirst.contains(LayerKey(item)) ? 0 : 1].items.push_back(std::move(item));
    }
    return groups;
}

void AppendViewport(SceneRenderScene& group, std::vector<SceneRenderItem> items, std::int64_t displayOrder,
                    const std::wstring& id, std::vector<SceneRenderScene>& viewportScenes)
{
    SceneRenderScene viewport;
    viewport.id = id;
    viewport.layoutId = group.layoutId;
    viewport.width = group.width;
    viewport.height = group.height;
    viewport.colorProfile = group.colorProfile;
    viewport.items = std::move(items);

    // The proxy takes the place of the moved layers: its source is the viewport scene and its size
    // the whole canvas, so the layers keep their positions inside that picture.
    SceneRenderItem proxy;
    proxy.id = viewport.id;
    proxy.sourceId = viewport.id;
    proxy.horizontalScale = group.width;
    proxy.verticalScale = group.height;
    proxy.referenceWidth = group.width;
    proxy.referenceHeight = group.height;
    proxy.displayOrder = displayOrder;
    group.items.push_back(std::move(proxy));
    viewportScenes.push_back(std::move(viewport));
}

void PrepareSide(std::array<SceneRenderScene, 2>& groups, const std::wstring& prefix, bool slideFirst,
                 bool slideSecond, bool together, std::vector<SceneRenderScene>& viewportScenes)
{
    if (together)
    {
        // Both groups slide alike, so one picture holds them all; the emptied second group is then
        // skipped by the loop below.
        std::vector<SceneRenderItem>& first = groups[0].items;
        std::move(groups[1].items.begin(), groups[1].items.end(), std::back_inserter(first));
        groups[1].items.clear();
    }
    for (std::size_t i = 0; i < 2; ++i)
    {
        SceneRenderScene& group = groups[i];
        if (!(i == 0 ? slideFirst : slideSecond) || group.items.empty())
        {
            continue;
        }
        std::vector<SceneRenderItem> taken = std::move(group.items);
        group.items.clear();
        if (together)
        {
            AppendViewport(group, std::move(taken), 0, prefix, viewportScenes);
            continue;
        }
        for (SceneRenderItem& item : taken)
        {
            // A hidden layer gets no viewport and drops out of the group. Order and id are read
            // before the item is moved away.
            if (item.visible)
            {
                const std::int64_t order = item.displayOrder;
                const std::wstring id = prefix + item.id;
                AppendViewport(group, {std::move(item)}, order, id, viewportScenes);
            }
        }
    }
}

} // namespace

double PresetLayerProminence(const SceneRenderScene& scene, const SceneRenderItem& item)
{
    // The negated test also turns a NaN opacity into a score of 0.
    if (!item.visible || !(item.opacity > 0.0))
    {
        return 0.0;
    }
    const SceneItemQuad quad = ResolveSceneItemQuad(scene, item, SourceExtent(item.referenceWidth),
                                                    SourceExtent(item.referenceHeight), false, false, false, 1.0,
                                                    0.0, 0.0);
    if (!quad.Valid)
    {
        return 0.0;
    }
    // The extremes start inverted and the vertices are clamped to the canvas, so a layer wholly to
    // its right has every x at 1, a width of 0 and a score of 0. A rotated layer is measured by
    // its bounding box.
    double left = 1.0;
    double right = -1.0;
    double bottom = 1.0;
    double top = -1.0;
    for (int vertex = 0; vertex < 4; ++vertex)
    {
        const double x = std::clamp(static_cast<double>(quad.Vertices[vertex * 4]), -1.0, 1.0);
        const double y = std::clamp(static_cast<double>(quad.Vertices[vertex * 4 + 1]), -1.0, 1.0);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    const double w = std::max(right - left, 0.0);
    const double h = std::max(top - bottom, 0.0);
    const double cx = (left + right) / 2.0;
    const double cy = (bottom + top) / 2.0;
    // A layer on the left half of the canvas has w 1, h 2 and cx -0.5, which gives 2 / 1.25 = 1.6.
    return w * h / (1.0 + cx * cx + cy * cy);
}

PresetTransitionGroups GroupPresetTransitionLayers(const SceneRenderState& fromState, const SceneRenderState& toState,
                                                   SceneRenderScene fromScene, SceneRenderScene toScene)
{
    // Holds pointers into fromScene.items, so that scene must stay whole until the comparison is
    // done. Of outgoing layers with equal keys, the first one counts.
    std::unordered_map<std::wstring, const SceneRenderItem*> outgoing;
    for (const SceneRenderItem& item : fromScene.items)
    {
        outgoing.emplace(LayerKey(item), &item);
    }
    std::unordered_set<std::wstring> raise;
    std::unordered_set<std::wstring> change;
    for (const SceneRenderItem& b : toScene.items)
    {
        const double prominence = PresetLayerProminence(toScene, b);
        if (!(prominence > 0.0))
        {
            continue;
        }
        const std::wstring& key = LayerKey(b);
        const auto found = outgoing.find(key);
        if (found == outgoing.end() || ContentKey(fromState, *found->second) != ContentKey(toState, b))
        {
            // New or different content changes only the incoming side; the outgoing layer with
            // this key is not raised for it.
            change.insert(key);
        }
        else if (prominence > PresetLayerProminence(fromScene, *found->second) + kProminenceTolerance)
        {
            // Growing from the left half (1.6) to the full canvas (4) puts the key in both sets,
            // so the old and new picture of the layer follow the first transition together.
            raise.insert(key);
            change.insert(key);
        }
    }
    PresetTransitionGroups groups;
    groups.FromLayers = Split(std::move(fromScene), raise);
    groups.ToLayers = Split(std::move(toScene), change);
    return groups;
}

void PreparePresetSlideViewports(PresetTransitionGroups& groups, const MultilayerPresetRenderState& preset,
                                 const std::wstring& idPrefix, std::vector<SceneRenderScene>& viewportScenes)
{
    const bool slideFirst = preset.firstTransition.kind == kSlideTransition;
    const bool slideSecond = preset.secondTransition.kind == kSlideTransition;
    if (!slideFirst && !slideSecond)
    {
        return;
    }
    // One shared picture is possible only when both slides run the same way with the same
    // parameter; otherwise each visible layer of a sliding group gets its own viewport.
    const bool together = slideFirst && slideSecond &&
                          preset.firstTransition.direction == preset.secondTransition.direction &&
                          preset.firstTransitionParameter == preset.secondTransitionParameter;
    PrepareSide(groups.FromLayers, idPrefix + L":from:", slideFirst, slideSecond, together, viewportScenes);
    PrepareSide(groups.ToLayers, idPrefix + L":to:", slideFirst, slideSecond, together, viewportScenes);
}

} // namespace Orvex::Native::Graphics::Composition
