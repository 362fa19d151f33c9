#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>

namespace Orvex::Native::Core::VirtualSets
{

// The presets of an owner item for the host: the resolved selection, the content
// transitions and one entry per zoom preset (virtual sets) or per stored preset after
// the original arrangement (multilayer layouts). Throws InvalidSet for text that is
// not Unicode.
std::string DescribePresets(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                            const SourceDefinitionRecord& source);

} // namespace Orvex::Native::Core::VirtualSets
