#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Motion
{
class MotionSession;
}

namespace Orvex::Native::Runtime
{

// "__orvex_dynamic_template__" + kind, then "|<length>:<part>" for each part: every
// part carries its length, so distinct part pairs never give the same text.
std::wstring DynamicMediaTemplateSyntheticIdentity(std::wstring_view kind,
                                                   std::initializer_list<std::wstring_view> parts);

// Shows the motion templates of dynamic media sources as ordinary rows of this
// throw-away copy: one motion template source per template and one item of it above
// every item that places the dynamic media source, with a layout state per layout.
// Only appends; the rows are rebuilt from the stored records on every call. The
// selection (scene item ids, may be null) only decides whether a source's templates
// are shown as being edited. Always succeeds.
RuntimeResult AppendDynamicMediaTemplateRenderProjection(Core::DomainSnapshot& snapshot,
                                                         const Motion::MotionSession* motionSession,
                                                         const std::vector<std::wstring>* selection);

} // namespace Orvex::Native::Runtime
