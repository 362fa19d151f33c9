#pragma once

// A host's source provider command record checked and turned into the command its
// source receives. The workspace jobs capture nested command records with it too.

#include "orvex/runtime/source_views.h"

#include "runtime/media/providers/SourceProvider.h"

#include <optional>

namespace Orvex::Native::Runtime
{

// The refusal (code 1) when the record, its kind, its flags or the kind's own fields are
// out of contract; otherwise nothing, with `command` filled (its event name empty).
std::optional<OrvexRuntimeStatus> ParseSourceProviderCommandArgs(const OrvexRuntimeSourceProviderCommandArgs* args,
                                                                 Providers::SourceProviderCommand& command);

} // namespace Orvex::Native::Runtime
