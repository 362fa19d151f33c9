#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>

// Names for records that arrive from a package or a collection copy, so that they do not
// collide with the workspace's own, and the name tests they share with the edits. Names
// are trimmed of tab, line feed, carriage return and space and compared ignoring case;
// an exists test does not count the record whose id is the exclusion id. Numbered
// candidates are the base, one blank and the number. None lock or fail.
namespace Orvex::Native::Core
{

// The trimmed name ("Imported Collection" when blank) when no collection bears it, else
// the first free of "<base> 2" to "<base> 999", else "<base> <UTC time stamp>".
std::wstring BuildImportedCollectionName(const DomainSnapshot& snapshot, std::wstring_view name);
// As BuildImportedCollectionName among the layouts of the collection, with the base
// "Imported Layout" for a blank name.
std::wstring BuildImportedLayoutName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     std::wstring_view name);
// "<base><suffix>" (base "Render Profile" when blank), else "<base><suffix> 2" to 999,
// else "<base><suffix> " and a fresh "rendername" id; unique among all render profiles.
std::wstring BuildUniqueRenderProfileName(const DomainSnapshot& snapshot, std::wstring_view name,
                                          std::wstring_view suffix);
// The base itself (base "Output Profile" when blank), else "<base><suffix>", else
// "<base><suffix> 2" to 9999, else "<base><suffix> " and a fresh "name" id; unique among
// the output profiles of the collection and kind.
std::wstring BuildUniqueOutputProfileName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                          std::int32_t kind, std::wstring_view name, std::wstring_view suffix,
                                          std::wstring_view excludedId);

bool MultiviewNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                         std::wstring_view excludedId);
bool RenderProfileNameExists(const DomainSnapshot& snapshot, std::wstring_view name, std::wstring_view excludedId);

} // namespace Orvex::Native::Core
