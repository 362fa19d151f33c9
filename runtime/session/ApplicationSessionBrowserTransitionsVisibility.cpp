// Browser pages that play show and hide transitions (scene items, channel layers, guest
// screens, spotlights, multilayer presets): prepared under their runtime id before the
// render state that starts them is published, stopped once no transition holds them,
// and torn down once what they belonged to has gone.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "runtime/session/transitions/TransitionResolution.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// These prefixes pick the extra checks in RuntimeContextStale. A runtime id with neither prefix is
// judged by its collection and its transition alone.
constexpr std::wstring_view kLayerPrefix = L"layer:";
constexpr std::wstring_view kItemPrefix = L"item:";

// A "layer:<layout>:<kind>:<layer>" runtime whose layout or layer has gone.
bool LayerContextGone(const Core::DomainSnapshot& snapshot, std::wstring_view runtimeId)
{
    // For "layer:main:overlay:cam" the rest is "main:overlay:cam", the layout id is "main", and
    // the text after the last colon gives the layer id "cam". The middle part is not read.
    const std::wstring_view rest = runtimeId.substr(kLayerPrefix.size());
    const std::wstring_view layoutId = rest.substr(0, rest.find(L':'));
    const std::size_t last = runtimeId.rfind(L':');
    const std::wstring_view layerId = runtimeId.substr(last + 1);
    const bool layoutFound = std::any_of(snapshot.layouts.begin(), snapshot.layouts.end(),
                                         [&](const Core::LayoutRecord& layout) { return layout.id == layoutId; });
    if (!layoutFound)
    {
        return true;
    }
    const auto named = [&](const auto& layer) { return layer.id == layerId; };
    // The layer may be in either list, so it counts as gone only when both lack it.
    return std::none_of(snapshot.overlay_channel_layers.begin(), snapshot.overlay_channel_layers.end(), named) &&
           std::none_of(snapshot.underlay_channel_layers.begin(), snapshot.underlay_channel_layers.end(), named);
}

// Tells whether what a page was prepared for has gone: its layer or layout, its collection being
// the active one, its saved transition, or its scene item. With no active collection every page is
// stale.
bool RuntimeContextStale(const Core::DomainSnapshot& snapshot, const Core::CollectionRecord* active,
                         std::wstring_view runtimeId, const std::wstring& collectionId,
                         const std::wstring& transitionId)
{
    if (runtimeId.starts_with(kLayerPrefix) && LayerContextGone(snapshot, runtimeId))
    {
        return true;
    }
    if (active == nullptr || active->id != collectionId)
    {
        return true;
    }
    if (std::none_of(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                     [&](const Core::SavedSceneTransitionRecord& record) { return record.id == transitionId; }))
    {
        return true;
    }
    if (runtimeId.starts_with(kItemPrefix))
    {
        const std::wstring_view itemId = runtimeId.substr(kItemPrefix.size());
        return std::none_of(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                            [&](const Core::SceneItemRecord& item) { return item.id == itemId; });
    }
    return false;
}

} // namespace

// Turns the start's saved transition into a command and prepares its page under runtimeId, with
// the browser settings written straight into start. A transition that is missing or not active
// gives NotFound before any page is touched.
RuntimeResult ApplicationSession::PrepareBrowserVisibilityRuntime(Graphics::SceneRenderVisibilityTransitionStart& start,
                                                                  const Core::DomainSnapshot& snapshot,
                                                                  const std::wstring& runtimeId, std::uint32_t width,
                                                                  std::uint32_t height)
{
    const auto record = std::find_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                     [&](const Core::SavedSceneTransitionRecord& candidate)
                                     { return candidate.is_active && candidate.id == start.transitionId; });
    if (record == snapshot.saved_scene_transitions.end())
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.43987efc9e929cb6.ApplicationSession.context1"));
    }
    ResolvedTransitionCommand command;
    if (RuntimeResult applied = ApplyTransitionRecord(*record, command); applied.Failed())
    {
        return applied;
    }
    // A negative duration becomes 0 before the cast; unsigned, -1 would turn into more than four
    // billion milliseconds.
    command.durationMilliseconds = static_cast<std::uint32_t>(std::max(start.durationMs, 0));
    // Ends a run still going on this id before the next one starts. Release is false, so the page
    // stays open for reuse unless its own settings ask for shutdown.
    StopBrowserTransitionRuntime(false, 0, runtimeId);
    std::uint64_t token = 0;
    // The token is not passed on, since the poller reads it from the binding. A width or height of
    // 0 falls back to the active layout's size.
    return PrepareBrowserTransitionRuntime(command, snapshot, start.browser, true, false, token, width, height,
                                           runtimeId);
}

// Stops pages whose transition has let go of them, and with a snapshot also tears down those whose
// context has gone. It works in two steps, picking under the mutex and stopping without it,
// because StopBrowserTransitionRuntime takes the same mutex.
void ApplicationSession::PollBrowserVisibilityRuntimes(const Core::DomainSnapshot* snapshot) noexcept
{
    try
    {
        const Core::CollectionRecord* active = nullptr;
        if (snapshot != nullptr)
        {
            const auto found =
                std::find_if(snapshot->collections.begin(), snapshot->collections.end(),
                             [](const Core::CollectionRecord& collection) { return collection.is_active; });
            active = found != snapshot->collections.end() ? &*found : nullptr;
        }
        // Copies of the id and token, so the list stays valid after the mutex is released,
        // whatever happens to the map in between.
        struct Picked
        {
            std::wstring runtimeId;
            std::uint64_t token = 0;
            bool stale = false;
        };
        std::vector<Picked> picked;
        {
            std::lock_guard lock(browserTransitionMutex);
            for (const auto& [id, entry] : browserTransitionRuntimes)
            {
                // A key being prepared or stopped belongs to that call until it is done, and an
                // entry without a page has nothing to stop.
                if (id.empty() || browserTransitionKeysPreparing.contains(id) ||
                    browserTransitionKeysStopping.contains(id) || !entry.binding)
                {
                    continue;
                }
                const BrowserTransitionRuntimeBinding& binding = *entry.binding;
                // A transition that still plays the page holds its completion flag.
                if (!binding.completion.expired())
                {
                    continue;
                }
                const bool stale =
                    snapshot != nullptr &&
                    RuntimeContextStale(*snapshot, active, id, binding.collectionId, binding.transitionId);
                // A page that is idle but whose context still exists is left open, ready for its
                // next transition.
                if (stale || binding.active)
                {
                    picked.push_back({id, binding.runtimeToken, stale});
                }
            }
        }
        for (const Picked& entry : picked)
        {
            // Only a stale page is forced to close; others are stopped and kept if their settings
            // allow. If the id was prepared again since the pick, its token differs and the stop
            // does nothing.
            StopBrowserTransitionRuntime(entry.stale, entry.token, entry.runtimeId);
        }
        std::lock_guard lock(browserTransitionMutex);
        // Drops entries left empty by teardowns or by stops on unknown ids. Keys in either set are
        // kept because a call is still working on them.
        std::erase_if(browserTransitionRuntimes,
                      [&](const auto& item)
                      {
                          return !item.second.binding && !browserTransitionKeysPreparing.contains(item.first) &&
                                 !browserTransitionKeysStopping.contains(item.first);
                      });
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
