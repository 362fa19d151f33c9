// Which items of a spotlighted scene stay on air: the scene's spotlight item, the
// items whose sources stay visible under a spotlight, the groups that hold them and
// everything inside a group that stays. A pending guest spotlight zoom stamps its frame
// on the item it zooms, and while it zooms in with a transition only the items it hid
// are switched off at once.

#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/session/ApplicationSession.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

// The later item wins: the greater display order, then the greater id (a longer id
// over its own prefix).
bool Outranks(const Core::SceneItemRecord& candidate, const Core::SceneItemRecord& current)
{
    if (candidate.display_order != current.display_order)
    {
        return candidate.display_order > current.display_order;
    }
    return candidate.id > current.id;
}

} // namespace

void ApplicationSession::ProjectSpotlightVisibility(
    std::vector<Core::SceneItemRecord>& items, const std::vector<Core::SourceDefinitionRecord>& sources,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& flags,
    std::map<std::wstring, std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart>>* transitions) const
{
    std::map<std::wstring, PendingSpotlightZoom> zooms;
    {
        std::lock_guard lock(guestGridSpotlightMutex);
        zooms = pendingGuestSpotlightZooms;
    }
    if (transitions != nullptr)
    {
        for (const auto& [sceneId, zoom] : zooms)
        {
            transitions->try_emplace(sceneId, zoom.effect);
        }
    }
    const auto zoomOf = [&](const std::wstring& sceneId) -> const PendingSpotlightZoom*
    {
        const auto zoom = zooms.find(sceneId);
        return zoom == zooms.end() ? nullptr : &zoom->second;
    };
    // An item takes the spotlight only through its own flags or a source's. When none
    // of them asks for it, which is most refreshes, no scene has a spotlight: the
    // sources are not indexed and the items are not walked.
    const bool anySpotlight =
        std::any_of(flags.begin(), flags.end(), [](const auto& own) { return own.second.spotlight; }) ||
        std::any_of(sources.begin(), sources.end(), [](const Core::SourceDefinitionRecord& source)
                    { return Core::GetSourcePresentationFlags(source).spotlight; });
    std::unordered_map<std::wstring_view, Core::SourcePresentationFlags> sourceFlags;
    if (anySpotlight)
    {
        sourceFlags.reserve(sources.size());
        for (const Core::SourceDefinitionRecord& source : sources)
        {
            sourceFlags.try_emplace(source.id, Core::GetSourcePresentationFlags(source));
        }
    }
    const auto flagsOf = [&](const Core::SceneItemRecord& item) -> Core::SourcePresentationFlags
    {
        // Most refreshes give no item a flag of its own: then no item id is hashed.
        if (!flags.empty())
        {
            if (const auto own = flags.find(item.id); own != flags.end())
            {
                return own->second;
            }
        }
        if (const auto source = sourceFlags.find(item.source_id); source != sourceFlags.end())
        {
            return source->second;
        }
        return {};
    };

    std::unordered_map<std::wstring_view, const Core::SceneItemRecord*> spotlightOf;
    if (anySpotlight)
    {
        for (const Core::SceneItemRecord& item : items)
        {
            if (!flagsOf(item).spotlight)
            {
                continue;
            }
            auto [entry, added] = spotlightOf.try_emplace(item.scene_id, &item);
            if (!added && Outranks(item, *entry->second))
            {
                entry->second = &item;
            }
        }
    }
    // A zoom out ends on the grid item it leaves, once its scene has no spotlight.
    if (!zooms.empty())
    {
        std::unordered_map<std::wstring_view, Core::SceneItemRecord*> zoomedOut;
        for (Core::SceneItemRecord& item : items)
        {
            const PendingSpotlightZoom* zoom = zoomOf(item.scene_id);
            if (zoom == nullptr || !zoom->zoomOut || item.source_id != zoom->sourceId ||
                (!zoom->itemId.empty() && item.id != zoom->itemId) || spotlightOf.contains(item.scene_id))
            {
                continue;
            }
            auto [entry, added] = zoomedOut.try_emplace(item.scene_id, &item);
            if (!added && Outranks(item, *entry->second))
            {
                entry->second = &item;
            }
        }
        for (auto& [sceneId, item] : zoomedOut)
        {
            item->spotlight_state.spotlightZoomFrame = zoomOf(item->scene_id)->sequence;
        }
    }
    if (spotlightOf.empty())
    {
        return;
    }

    std::unordered_map<std::wstring_view, const Core::SceneItemRecord*> byId;
    for (const Core::SceneItemRecord& item : items)
    {
        if (spotlightOf.contains(item.scene_id))
        {
            byId.try_emplace(item.id, &item);
        }
    }
    const std::size_t longestWalk = byId.size();
    const auto parentOf = [&](const Core::SceneItemRecord& item) -> const Core::SceneItemRecord*
    {
        const auto parent = byId.find(item.parent_group_item_id);
        return parent == byId.end() ? nullptr : parent->second;
    };

    std::unordered_set<std::wstring_view> protectedIds;
    for (const auto& [id, item] : byId)
    {
        if (spotlightOf.at(item->scene_id) == item || flagsOf(*item).gerro)
        {
            protectedIds.insert(id);
        }
    }
    // Everything inside a protected group stays.
    const std::unordered_set<std::wstring_view> protectedGroups = protectedIds;
    for (const auto& [id, item] : byId)
    {
        const Core::SceneItemRecord* ancestor = parentOf(*item);
        for (std::size_t step = 0; ancestor != nullptr && step < longestWalk; ++step)
        {
            if (protectedGroups.contains(ancestor->id))
            {
                protectedIds.insert(id);
                break;
            }
            ancestor = parentOf(*ancestor);
        }
    }
    // So do the groups that hold a protected item, up to the spotlight item.
    const std::unordered_set<std::wstring_view> protectedMembers = protectedIds;
    for (const std::wstring_view id : protectedMembers)
    {
        const Core::SceneItemRecord* item = byId.at(id);
        const Core::SceneItemRecord* spotlight = spotlightOf.at(item->scene_id);
        if (item == spotlight)
        {
            continue;
        }
        const Core::SceneItemRecord* ancestor = parentOf(*item);
        for (std::size_t step = 0; ancestor != nullptr && step < longestWalk && ancestor != spotlight; ++step)
        {
            protectedIds.insert(ancestor->id);
            ancestor = parentOf(*ancestor);
        }
    }

    // The spotlight items are copied first: the loop below changes the records they
    // point to.
    struct SceneSpotlight
    {
        std::wstring itemId;
        const PendingSpotlightZoom* zoomIn = nullptr;
    };
    std::unordered_map<std::wstring, SceneSpotlight> scenes;
    for (const auto& [sceneId, spotlight] : spotlightOf)
    {
        SceneSpotlight scene{spotlight->id, nullptr};
        const PendingSpotlightZoom* zoom = zoomOf(spotlight->scene_id);
        if (zoom != nullptr && !zoom->zoomOut && zoom->sourceId == spotlight->source_id &&
            (zoom->itemId.empty() || zoom->itemId == spotlight->id))
        {
            scene.zoomIn = zoom;
        }
        scenes.emplace(spotlight->scene_id, std::move(scene));
    }

    for (Core::SceneItemRecord& item : items)
    {
        const auto spotlight = scenes.find(item.scene_id);
        if (spotlight == scenes.end())
        {
            continue;
        }
        const PendingSpotlightZoom* zoomIn = spotlight->second.zoomIn;
        const bool isSpotlight = spotlight->second.itemId == item.id;
        const bool isProtected = protectedIds.contains(item.id);
        Core::SceneItemSpotlightState& state = item.spotlight_state;
        if (zoomIn != nullptr)
        {
            state.duzedazuzUziv = item.id == zoomIn->previousItemId;
            if (isSpotlight)
            {
                state.spotlightZoomFrame = zoomIn->sequence;
            }
        }
        else
        {
            state.duzedazuzUziv = false;
            if (isSpotlight)
            {
                state.spotlightZoomFrame = 0;
            }
        }
        state.spotlightHidden = !isProtected;
        state.spotlightHidEnabled = !isProtected && item.is_enabled;
        // While a transition zooms in, the items it hides go at once and the rest fade
        // with it.
        const bool disable = !isProtected && (zoomIn == nullptr || zoomIn->effect == nullptr ||
                                              zoomIn->hiddenItemIds.contains(item.id));
        if (disable)
        {
            item.is_enabled = false;
        }
    }
}

} // namespace Orvex::Native::Runtime
