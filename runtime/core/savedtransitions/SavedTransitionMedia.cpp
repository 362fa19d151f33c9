/*
 * Finds one source of a snapshot by a linear scan and reads single text settings from it. The path
 * and template lookups both go through the first function, so they share its matching rule. The
 * pointer it returns points into the snapshot and is good only while that snapshot lives
 * unchanged.
 */
#include "runtime/core/savedtransitions/SavedTransitionMedia.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

namespace Orvex::Native::Core
{

const SourceDefinitionRecord* SavedTransitionMediaSource(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                                         std::wstring_view sourceId, SourceType type) noexcept
{
    const auto typeValue = static_cast<std::uint32_t>(type);
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // All three must match: an id that exists under another type or in another collection
        // gives null.
        if (source.collection_id == collectionId && source.id == sourceId && source.source_type_value == typeValue)
        {
            return &source;
        }
    }
    return nullptr;
}

std::wstring_view SavedTransitionMediaPath(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                           std::wstring_view sourceId, SourceType type) noexcept
{
    const SourceDefinitionRecord* source = SavedTransitionMediaSource(snapshot, collectionId, sourceId, type);
    return source == nullptr ? std::wstring_view{} : SourceSettingText(*source, L"filePath");
}

std::wstring_view SavedTransitionTemplateId(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                            std::wstring_view sourceId) noexcept
{
    // The type is fixed here, so the id of any other source type gives an empty view even if that
    // source has a "templateId".
    const SourceDefinitionRecord* source =
        SavedTransitionMediaSource(snapshot, collectionId, sourceId, SourceType::MotionTemplate);
    return source == nullptr ? std::wstring_view{} : SourceSettingText(*source, L"templateId");
}

} // namespace Orvex::Native::Core
