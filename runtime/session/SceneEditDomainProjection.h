#pragma once

#include "foundation/core/CoreResult.h"

namespace Orvex::Native::Core
{
struct DomainSnapshot;
}
namespace Orvex::Native::Motion
{
class MotionSession;
}

namespace Orvex::Native::Runtime
{

// What the core session's scene-edit copy of the workspace gains from the application
// session: the motion templates of dynamic media sources as editable rows, so that a
// scene being edited shows them as the render does. A projection that cannot be made
// fails the edit with "Template editing is unavailable." and no technical detail.
Core::CoreResult ProjectSceneEditDomainTemplates(Core::DomainSnapshot& domain,
                                                 const Motion::MotionSession* motionSession) noexcept;

} // namespace Orvex::Native::Runtime
