#pragma once

#include "runtime/core/domain/SceneRecords.h"

namespace Orvex::Native::Core
{

// Whether a scene that arranges its items automatically lays out this source's items.
// Sources with no picture of their own to place (audio of every kind), noise, drawing
// and scene zoom sources keep their own geometry, as do the motion template rows that
// stand in for a dynamic media source.
bool IsAutoArrangeControlledSource(const SourceDefinitionRecord& source);

// Whether the scene lays out its items itself: an arrangement mode is set and the scene
// is an ordinary user scene (not managed by the system, no background, no fixed source,
// no managed channel).
bool HasSceneAutoArrangement(const SceneRecord& scene);

} // namespace Orvex::Native::Core
