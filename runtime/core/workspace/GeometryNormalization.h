#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

// Geometries the engine derives from the layout rather than keeps as the user left them.
// Each walks the layout states once and touches only states of existing layouts.
namespace Orvex::Native::Core
{

// Draw items fill their layout: top-left at the origin, scaled to the layout size,
// unrotated, uncropped and without bounds.
void NormalizeDrawSourceLayoutGeometries(DomainSnapshot& snapshot);

// Dynamic text and media boxes shrink, keeping their aspect ratio, until they fit.
void NormalizeDynamicMediaBoxLayoutGeometries(DomainSnapshot& snapshot);

// The top-level items of centre-and-fit scenes without auto-arrange are fitted into the
// layout.
void NormalizeCenterAndFitSceneGeometries(DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
