#pragma once

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <cstddef>
#include <string>

// The JSON descriptions the host's virtual set editor draws from. Throw InvalidSet
// for text that is not Unicode.
namespace Orvex::Native::Core::VirtualSets
{

// The set with its layers and zoom steps, and the draft when one is given.
std::string Describe(const Set& set, const Draft* draft);
// One page of at most 32 slots from `offset`.
std::string DescribeEditableLayers(const Set& set, const Draft& draft, std::size_t offset);
// The visible slots with their on-screen poses and outlines.
std::string DescribeDraftDiagram(const Set& set, const Draft& draft);

// The layer a slot shows: its template layer (or a dynamic layer named by its number)
// with the slot's overrides and asset pose.
Layer LayerForSlot(const Set& set, const Slot& slot, std::size_t index);
// The path of the layer's artwork when it is a regular file beside the set (not a
// link, not the UV map); else empty.
std::wstring ExistingArtwork(const Set& set, const Layer& layer);

} // namespace Orvex::Native::Core::VirtualSets
