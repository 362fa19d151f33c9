#pragma once

#include "runtime/core/domain/SceneRecords.h"

namespace Orvex::Native::Core
{

// How a source presents itself on air, from its behaviour settings.
struct SourcePresentationFlags
{
    bool gerro = false;
    bool spotlight = false;

    bool operator==(const SourcePresentationFlags&) const = default;
};

SourcePresentationFlags GetSourcePresentationFlags(const SourceDefinitionRecord& source);

} // namespace Orvex::Native::Core
