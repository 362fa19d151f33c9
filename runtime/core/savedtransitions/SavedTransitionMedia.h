#pragma once

// The sources a saved transition takes its media from: a stinger's clip, a luma wipe's
// image or a browser transition's page. Ids and collection ids compare literally.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <string_view>

namespace Orvex::Native::Core
{

// The first source of the snapshot with that collection id, that id and that type, or
// null.
const SourceDefinitionRecord* SavedTransitionMediaSource(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                                         std::wstring_view sourceId, SourceType type) noexcept;

// That source's Text setting "filePath"; empty when the source or a Text setting of
// that key is missing. A view into the snapshot.
std::wstring_view SavedTransitionMediaPath(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                           std::wstring_view sourceId, SourceType type) noexcept;

// The Text setting "templateId" of that motion template source; empty otherwise.
std::wstring_view SavedTransitionTemplateId(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                            std::wstring_view sourceId) noexcept;

} // namespace Orvex::Native::Core
