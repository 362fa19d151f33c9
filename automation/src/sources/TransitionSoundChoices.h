#pragma once

// The transition sounds a content transition may play, as the runtime lists them for
// a collection.

#include "automation/src/commands/CommandFields.h"

#include "foundation/json/Json.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/types.h"

#include <string>

namespace Orvex::Native::Automation
{

// The runtime's sound choice document of the family and collection; false on any
// failure of the runtime or of the document.
bool ReadTransitionSoundChoices(OrvexRuntimeHandle runtime, OrvexRuntimeTransitionSoundFamily family,
                                const std::wstring& collectionId, Core::Security::JsonValue& out);

// One option per element of the array under the key with an "id" and a "name" text.
void AppendTransitionSoundChoices(LocalControlCommandField& field, const Core::Security::JsonValue& choices,
                                  const char* arrayKey);

} // namespace Orvex::Native::Automation
