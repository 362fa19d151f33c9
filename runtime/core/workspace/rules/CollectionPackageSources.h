#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The source references that a collection package follows beyond the plain record
// columns: sources named by source-reference filter parameters, and the kind of source a
// source command's parameters name.
namespace Orvex::Native::Core
{

// Appends, in repeated passes until a pass adds nothing, the non-empty sources named by
// the source-reference parameters of every filter node whose owner is in the package: a
// source of `sources` (owner kinds 1 and 4), a scene of `sceneIds` (3), or a scene item of
// one of those scenes (2 and 6). A source reached this way brings its own filters into
// the next pass; each node is read once.
void AppendFilterSourceDependencies(const DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds,
                                    std::vector<std::wstring>& sources);

// The kind of source that the parameters of a source command name: any network input
// for "source.networkInput.create" and "source.networkInput.settings.set", otherwise the
// type of the first source command whose prefix followed by exactly "create" or
// "settings.set" is the command; none for any other command.
std::optional<ConfiguredAssetDonor> SourceCommandDonorType(std::wstring_view commandId) noexcept;

// Whether the source type is the donor's type (any of the network input types for an
// any-network-input donor).
bool DonorTypeMatches(const ConfiguredAssetDonor& donor, std::uint32_t sourceType) noexcept;

} // namespace Orvex::Native::Core
