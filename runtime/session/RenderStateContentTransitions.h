#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{

// The transition an image slideshow plays between its images, appended to its render
// source as "__orvexRuntimeSlideShow*" settings: the saved transition named by its
// "transition" setting ("trn_fade" when empty), in any collection.
RuntimeResult AppendGraphicsSourceImageSlideShowTransitionSettings(const Core::DomainSnapshot& snapshot,
                                                                   const Core::SourceDefinitionRecord& source,
                                                                   Graphics::SceneRenderSource& renderSource);

// The transition a dynamic media source plays when its item changes, or a PDF document
// source when its page turns, appended as "__orvexRuntimeContent*" settings. A PDF
// document without a transition of its own collection takes its hosting item's show
// transition (with the two sound bindings naming that item and scene) or the
// collection's default; when neither resolves, or it is a stinger or browser
// transition, no transition settings are appended.
RuntimeResult AppendGraphicsSourceContentTransitionSettings(const Core::DomainSnapshot& snapshot,
                                                            const Core::SourceDefinitionRecord& source,
                                                            Graphics::SceneRenderSource& renderSource);

} // namespace Orvex::Native::Runtime
