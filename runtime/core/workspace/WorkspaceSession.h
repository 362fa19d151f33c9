#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

// Owns the one editable copy of the workspace behind its mutex. Every edit of the
// workspace ends in ValidateState; an edit whose result fails leaves the state exactly
// as it was before the call.
//
// Public members take the (non-recursive) mutex for their whole run and never call
// other public members; members whose names end in "Locked", and the order and layout
// state upkeep members, expect the caller to hold it. The callbacks run with the mutex
// held and must not call back into the session.
class WorkspaceSession
{
public:
    // The natural playback length of a source, in milliseconds.
    using SourceDurationCallback = std::function<std::uint32_t(const SourceDefinitionRecord&)>;
    // The natural width and height of a source, by source id.
    using NaturalSizeCallback = std::function<std::pair<std::uint32_t, std::uint32_t>(std::wstring_view)>;
    // Whether an edit may change an effectively locked item on a layout.
    using LockedEditPermissionCallback =
        std::function<bool(const DomainSnapshot&, const SceneItemRecord&, std::wstring_view)>;

    // Any callback may be empty.
    explicit WorkspaceSession(SourceDurationCallback sourceDuration = {}, NaturalSizeCallback naturalSize = {},
                              LockedEditPermissionCallback lockedEditPermission = {});

    WorkspaceSession(const WorkspaceSession&) = delete;
    WorkspaceSession& operator=(const WorkspaceSession&) = delete;

    // Replaces the state by `snapshot`; nothing else changes.
    void RestoreSnapshot(DomainSnapshot snapshot);
    // A copy of the state taken under the mutex.
    DomainSnapshot Snapshot() const;

    // Where new record ids take their randomness from (the kernel's secure source unless
    // replaced); the source must outlive the session or the next call of this member.
    void UseDomainIdRandomSource(DomainIdRandomSource& random);

    // Success when every integrity rule of the workspace model holds, otherwise the
    // result of the first broken rule. The caller holds the session mutex.
    CoreResult ValidateState() const;

    // ---- Order upkeep (caller holds the mutex; never fails) ----------------------------
    // Each renumbers one list 0, 1, 2, ... after sorting its rows by the list's keys.
    void NormalizeOverlayChannelOrder(std::wstring_view collectionId);
    void NormalizeUnderlayChannelOrder(std::wstring_view collectionId);
    void NormalizeMultiviewOrder(std::wstring_view collectionId);
    void NormalizeDynamicSourceGroupOrder(std::wstring_view collectionId);
    // Scenes and scene groups of the collection share one numbering.
    void NormalizeSceneOrder(std::wstring_view collectionId);
    void NormalizeExcludedSceneOrder(SceneChannelPanelKind kind, std::wstring_view collectionId);
    void NormalizeFilterNodeOrder(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId);
    // Every item of the scene, group members included, by order then id.
    void NormalizeSceneItemOrder(std::wstring_view sceneId);

    // ---- Per-layout item states (caller holds the mutex) -------------------------------
    SceneItemLayoutStateRecord* FindSceneItemLayoutState(std::wstring_view layoutId, std::wstring_view sceneItemId);
    const SceneItemLayoutStateRecord* FindSceneItemLayoutState(std::wstring_view layoutId,
                                                               std::wstring_view sceneItemId) const;
    // Adds the default state of the item on the layout when it has none.
    CoreResult EnsureSceneItemLayoutStateForLayout(std::wstring_view layoutId, std::wstring_view sceneItemId);
    // The same for every item of the scene on every layout of its collection.
    CoreResult EnsureSceneItemLayoutStatesForScene(std::wstring_view sceneId);
    // In the scene (every scene when empty), a group holding "singleActiveSource" keeps at
    // most one enabled member: the preferred one when it is enabled, else the first.
    void ApplySourceGroupVisibilityRulesLocked(std::wstring_view sceneId, std::wstring_view preferredItemId);

private:
    // Holds the mutex; in debug builds it also catches a thread that enters twice.
    class StateLock
    {
    public:
        explicit StateLock(const WorkspaceSession& session);
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;

    private:
        const WorkspaceSession& session_;
    };

    // Runs `edit` under the mutex and keeps its changes only when it succeeds.
    template <typename Edit> CoreResult RunEdit(Edit&& edit);
    // A new id with the prefix, empty when no random value could be had.
    std::wstring NewDomainId(const wchar_t* prefix) const;

    SourceDurationCallback sourceDuration_;
    NaturalSizeCallback naturalSize_;
    LockedEditPermissionCallback lockedEditPermission_;
    DomainIdRandomSource* idRandom_;
    mutable std::mutex mutex_;
    mutable std::atomic<std::thread::id> owner_{};
    DomainSnapshot state_;
};

} // namespace Orvex::Native::Core
