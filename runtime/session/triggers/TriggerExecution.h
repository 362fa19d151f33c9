#pragma once

// The pieces of trigger action execution that do not need the session: the layout a
// source action names and the checked transition data of a cut or fade.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/triggers/TriggerCommandRequest.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// The collection's active layout, else its first one, else null.
const Core::LayoutRecord* FindLayoutForCollection(const Core::DomainSnapshot& domain, std::wstring_view collectionId);

// Checks the parameters of a cut or fade ("kind", "durationMilliseconds",
// "tbarPosition", "transitionId", "transitionSoundId" and "flags" only) and fills the
// transition data of `request` over the command's defaults; a fade naming a saved
// transition must find it active in the collection of `domain` (which may be null).
RuntimeResult BuildTriggerTransitionRequest(const std::wstring& commandId,
                                            const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                            const Core::DomainSnapshot* domain, const std::wstring& collectionId,
                                            TriggerCommandRequest& request);

} // namespace Orvex::Native::Runtime
