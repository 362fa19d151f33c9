#pragma once

#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

namespace Orvex::Native::Runtime
{

// A saved move transition's settings as the render state plays them, field for field.
Graphics::GraphicsMoveTransitionSettings ToGraphicsMoveTransitionSettings(const Core::MoveTransitionSettingsRecord& move);

} // namespace Orvex::Native::Runtime
