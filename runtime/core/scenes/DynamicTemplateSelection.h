#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"

#include <string>
#include <string_view>

// How a selection in the scene editor reaches the items that a dynamic media template
// shows in place of its origin source. Pure functions of the workspace and the edit state.
namespace Orvex::Native::Runtime
{

// The origin source and template instance of the item's source when the item shows a
// template instance: a motion template source carrying both hidden settings, each
// non-empty. Both outputs are cleared first and filled with what the source holds even
// when the answer is false.
bool ResolveDynamicMediaTemplateSyntheticItem(const Core::DomainSnapshot& snapshot, std::wstring_view itemId,
                                              std::wstring& originSourceId, std::wstring& templateInstanceId);

// Whether a motion template item lights up because the editor selects another template
// item that stands for the same origin source. Only when the edit targets the item's
// scene in `layoutId`; `source` is the item's own source.
bool IsEditSelectedThroughTemplate(const Core::DomainSnapshot& snapshot, const Core::SceneEditSnapshot& edit,
                                   std::wstring_view layoutId, const Core::SceneItemRecord& item,
                                   const Core::SourceDefinitionRecord& source);

} // namespace Orvex::Native::Runtime
