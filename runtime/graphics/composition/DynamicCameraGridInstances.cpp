/*
 * Rebuilds the scene list so that a scene shown through a grid slot gets its own copy for that
 * slot. ApplyDynamicCameraGridRenderInstances returns early when the workspace has no such grid;
 * otherwise InstanceResolver indexes the original scenes and sources, resolves each scene at index
 * 0 and follows nested scenes recursively from there. Copies collect in two output maps while the
 * originals are just read. The state changes last, when new sources are appended and the scene
 * list is replaced, so the resolver's pointers into the state must not be used after that.
 */
#include "runtime/graphics/composition/DynamicCameraGridInstances.h"

#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

constexpr std::uint32_t kCameraGridSourceType = 25;

using SceneKey = std::pair<std::wstring, std::wstring>; // layout id, scene id

// Orders by layout id, then scene id. The scene map's order becomes the order of the final scene
// list.
struct SceneKeyLess
{
    bool operator()(const SceneKey& a, const SceneKey& b) const noexcept
    {
        if (a.first != b.first)
        {
            return IdentifierLess(a.first, b.first);
        }
        return IdentifierLess(a.second, b.second);
    }
};

struct IdLess
{
    bool operator()(const std::wstring& a, const std::wstring& b) const noexcept { return IdentifierLess(a, b); }
};

// What one slot of a grid instance asks of the item it fills.
struct SlotUse
{
    // The first slot allocated to the item; for a nested scene it is also the instance index that
    // scene is resolved under.
    std::uint32_t slot = 0;
    bool cameraFrame = false;
    bool nestedScene = false;
};

// Holds pointers and string views into the SceneRenderState it was built from, so that state must
// stay unchanged until ResolveAll has returned.
class InstanceResolver
{
public:
    InstanceResolver(const SceneRenderState& state, const Core::DomainSnapshot& workspace) : workspace_(workspace)
    {
        for (const SceneRenderScene& scene : state.scenes)
        {
            // The first scene with a given key wins; a later duplicate is not indexed and so drops
            // out of the rebuilt list.
            originalScenes_.try_emplace(SceneKey{scene.layoutId, scene.id}, &scene);
        }
        originalSources_.reserve(state.sources.size());
        for (const SceneRenderSource& source : state.sources)
        {
            originalSources_.try_emplace(source.id, &source);
        }
    }

    void ResolveAll()
    {
        // Scenes that no slot shows must be resolved too, because the output map replaces the
        // whole scene list.
        for (const auto& [key, scene] : originalScenes_)
        {
            Resolve(key.first, key.second, 0);
        }
    }

    std::map<SceneKey, SceneRenderScene, SceneKeyLess>& Scenes() { return outputScenes_; }
    std::map<std::wstring, SceneRenderSource, IdLess>& Sources() { return outputSources_; }

private:
    // The id under which scene `sceneId` of `layoutId` is shown for instance `index`.
    std::wstring Resolve(const std::wstring& layoutId, const std::wstring& sceneId, std::uint32_t index)
    {
        const auto original = originalScenes_.find(SceneKey{layoutId, sceneId});
        if (original == originalScenes_.end())
        {
            // An unknown scene gets no copy and keeps its id, so the reference to it stays as it
            // was.
            return sceneId;
        }
        std::wstring instanceId = index == 0 ? sceneId : Core::DynamicCameraGridInstanceId(sceneId, index);
        SceneKey key{layoutId, instanceId};
        // A finished instance is reused. One still in progress means the scenes nest in a circle:
        // returning its id ends the recursion, and the outer call stores the copy under that id
        // once its items are done.
        if (outputScenes_.contains(key) || !inProgress_.insert(key).second)
        {
            return instanceId;
        }

        SceneRenderScene copy = *original->second;
        copy.id = instanceId;
        // Index 0 stands for the scene itself and keeps its id and flags. Other instances record
        // their origin and drop the preview, program and edit marks, so that a nested copy is not
        // taken for the scene on preview or program.
        if (index != 0)
        {
            copy.originSceneId = sceneId;
            copy.isPreview = false;
            copy.isProgram = false;
            copy.editScene = false;
        }
        const std::unordered_map<std::wstring, SlotUse> slots = SlotsOf(layoutId, sceneId, index);
        for (SceneRenderItem& item : copy.items)
        {
            // Slots are keyed by the item id before renaming, so it is saved here for the lookup
            // below.
            const std::wstring originalItemId = item.id;
            if (index != 0)
            {
                item.originItemId = originalItemId;
                item.id = Core::DynamicCameraGridInstanceId(originalItemId, index);
                if (!item.parentGroupItemId.empty())
                {
                    // The group's own item is renamed with the same index, so the link still
                    // matches inside this copy.
                    item.parentGroupItemId = Core::DynamicCameraGridInstanceId(item.parentGroupItemId, index);
                }
                item.editSelected = false;
                item.editSelectedThroughTemplate = false;
            }
            const auto source = originalSources_.find(item.sourceId);
            if (source == originalSources_.end())
            {
                continue;
            }
            SceneRenderSource sourceCopy = *source->second;
            const auto slot = slots.find(originalItemId);
            std::wstring newId;
            if (slot != slots.end() && slot->second.cameraFrame)
            {
                newId = Core::DynamicCameraGridItemFrameId(item.sourceId, originalItemId, slot->second.slot);
            }
            else if (slot != slots.end() && slot->second.nestedScene && !sourceCopy.displayedSceneId.empty())
            {
                // The slot becomes the index of the nested scene: an item filling slot 3 shows
                // instance 3 of that scene through a source copy also made for index 3.
                sourceCopy.displayedSceneId = Resolve(layoutId, sourceCopy.displayedSceneId, slot->second.slot);
                newId = Core::DynamicCameraGridInstanceId(item.sourceId, slot->second.slot);
            }
            else if (index != 0 && !sourceCopy.referenceItemId.empty())
            {
                // A source that refers to another item has to follow it into this copy; otherwise
                // instance 2 would still point at the item of the original scene.
                newId = Core::DynamicCameraGridInstanceId(item.sourceId, index);
                sourceCopy.referenceSceneId = instanceId;
                sourceCopy.referenceItemId = Core::DynamicCameraGridInstanceId(sourceCopy.referenceItemId, index);
            }
            else
            {
                // Nothing here depends on the instance, so the item goes on using the original
                // source.
                continue;
            }
            sourceCopy.originSourceId = item.sourceId;
            sourceCopy.id = newId;
            item.sourceId = newId;
            // If two items arrive at the same id, the copy stored last replaces the earlier one.
            outputSources_.insert_or_assign(std::move(newId), std::move(sourceCopy));
        }
        outputScenes_.try_emplace(key, std::move(copy));
        inProgress_.erase(key);
        return instanceId;
    }

    // The slot each item of the scene fills in this instance, the first allocation of an
    // item counting. The workspace is indexed once per layout.
    std::unordered_map<std::wstring, SlotUse> SlotsOf(const std::wstring& layoutId, const std::wstring& sceneId,
                                                      std::uint32_t index)
    {
        auto slotIndex = slotIndexes_.find(layoutId);
        if (slotIndex == slotIndexes_.end())
        {
            slotIndex = slotIndexes_.try_emplace(layoutId, workspace_, layoutId).first;
        }
        std::unordered_map<std::wstring, SlotUse> slots;
        for (Core::DynamicCameraGridAllocation& allocation : slotIndex->second.Allocate(sceneId, index, {}, false))
        {
            slots.try_emplace(std::move(allocation.sceneItemId),
                              SlotUse{allocation.firstSlot, allocation.isCameraGrid, !allocation.nestedSceneId.empty()});
        }
        return slots;
    }

    const Core::DomainSnapshot& workspace_;
    std::unordered_map<std::wstring, Core::DynamicCameraGridSlotIndex> slotIndexes_;
    std::map<SceneKey, const SceneRenderScene*, SceneKeyLess> originalScenes_;
    std::unordered_map<std::wstring_view, const SceneRenderSource*> originalSources_;
    std::map<SceneKey, SceneRenderScene, SceneKeyLess> outputScenes_;
    std::map<std::wstring, SceneRenderSource, IdLess> outputSources_;
    std::set<SceneKey, SceneKeyLess> inProgress_;
};

} // namespace

void ApplyDynamicCameraGridRenderInstances(SceneRenderState& state, const Core::DomainSnapshot& workspace)
{
    const bool hasGrid = std::any_of(workspace.source_definitions.begin(), workspace.source_definitions.end(),
                                     [](const Core::SourceDefinitionRecord& source) {
                                         return source.source_type_value == kCameraGridSourceType;
                                     });
    if (!hasGrid)
    {
        return;
    }
    InstanceResolver resolver(state, workspace);
    resolver.ResolveAll();
    SharedList<SceneRenderScene> scenes;
    scenes.reserve(resolver.Scenes().size());
    for (auto& [key, scene] : resolver.Scenes())
    {
        scenes.push_back(std::move(scene));
    }
    for (auto& [id, source] : resolver.Sources())
    {
        state.sources.push_back(std::move(source));
    }
    state.scenes = std::move(scenes);
}

} // namespace Orvex::Native::Graphics::Composition
