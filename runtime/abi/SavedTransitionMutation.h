#pragma once

// The saved transition record of the interface, shared by the saved transition
// exports and by the Auto Switcher items that carry one.

#include "orvex/runtime/transitions.h"
#include "runtime/core/domain/TransitionRecords.h"

namespace Orvex::Native::Runtime
{

// The settings of every kind: kind, easing, direction, finite reals, the stinger point
// type, matte layout and audio monitoring, and the nested shader, browser and move
// settings. Identity, name, activity and flags are the caller's to check.
bool IsValidSavedTransitionSettings(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& args) noexcept;

// The default and quick marks are never taken from the record: the core keeps them.
Core::SavedSceneTransitionRecord ToSavedTransitionRecord(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& args);

} // namespace Orvex::Native::Runtime
