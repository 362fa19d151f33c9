#pragma once

// Turns a transition request into one self-contained command from one immutable
// domain snapshot. The functions change nothing but the command or the texts they
// are given; after a failure the command may be partly written and is to be dropped.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

// The caller's kind and duration, then the saved transition `transitionId` names
// (null or empty: none; a luma wipe then resolves the default pattern). A present
// override wins over every other duration, except that a cut lasts 0.
RuntimeResult ResolveTransitionCommand(const Core::DomainSnapshot& snapshot, std::int32_t kind,
                                       std::uint32_t durationMilliseconds, const wchar_t* transitionId,
                                       ResolvedTransitionCommand& command,
                                       std::optional<std::uint32_t> durationOverride = std::nullopt);

// Copies one saved transition into the command. The colour must parse for every kind;
// the stinger fields are written only for a stinger, the luma pattern only for a wipe.
RuntimeResult ApplyTransitionRecord(const Core::SavedSceneTransitionRecord& record, ResolvedTransitionCommand& command);

// Lets the active collection decide what takes its preview scene to program: a board
// rule, the scene's own transition or the collection default. Only a request that
// matches the default keeps its own duration; a scope the caller set is kept.
RuntimeResult ApplyTargetSceneTransition(const Core::DomainSnapshot& snapshot, ResolvedTransitionCommand& command);

// The program and preview scenes of the active collection, program first.
RuntimeResult ResolveStudioTransitionEndpoints(const Core::DomainSnapshot& snapshot, std::wstring& programSceneId,
                                               std::wstring& previewSceneId);

} // namespace Orvex::Native::Runtime
