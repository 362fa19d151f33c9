#pragma once

// The automatic switcher's run plan: the stored switcher and the workspace turned into
// the ordered steps one run plays, fixed for the whole run.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

struct AutoSwitcherRuntimeItem
{
    std::wstring itemId;
    std::wstring sceneId;
    std::wstring sceneName;
    // Empty unless the step follows a media source's playback.
    std::wstring mediaSourceId;
    // The overlay or underlay channel of a layer step.
    std::wstring channelId;
    // Scope "auto-switcher:" and the item id.
    ResolvedTransitionCommand transition;
    std::uint32_t waitMilliseconds = 0;
    std::uint32_t holdMilliseconds = 5000;
    // 0 program, 1 preview, 2 overlay layer, 3 underlay layer.
    std::int32_t displayType = 0;
};

struct AutoSwitcherRuntimePlan
{
    std::wstring switcherId;
    std::wstring switcherName;
    std::wstring collectionId;
    std::wstring layoutId;
    bool loop = false;
    bool startFromSelected = false;
    bool clearOverlay = false;
    bool clearUnderlay = false;
    std::vector<AutoSwitcherRuntimeItem> steps;
    std::uint64_t startIndex = 0;
};

// Plays the enabled items in display order, ties by item id. An empty `id` takes the
// first switcher of the active collection; a non-empty `collectionView` must be the
// active collection.
RuntimeResult BuildAutoSwitcherRuntimePlan(const Core::DomainSnapshot& domain, const std::wstring& id,
                                           const std::wstring& startItemId, const std::wstring& collectionView,
                                           AutoSwitcherRuntimePlan& plan);

} // namespace Orvex::Native::Runtime
