#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// Owns the one editable copy of the workspace behind its mutex. Every edit of the
// workspace ends in ValidateState; an edit whose result fails is undone by putting the
// copy taken before it back with RestoreSnapshot.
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

    // Success when every integrity rule of the workspace model holds, otherwise the
    // result of the first broken rule. The caller holds the session mutex.
    CoreResult ValidateState() const;

private:
    SourceDurationCallback sourceDuration_;
    NaturalSizeCallback naturalSize_;
    LockedEditPermissionCallback lockedEditPermission_;
    std::mutex mutex_;
    DomainSnapshot state_;
};

} // namespace Orvex::Native::Core
