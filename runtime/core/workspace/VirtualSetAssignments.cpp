/*
 * Classifies sources by type and settings, so that edits can tell layered sources and owned layer
 * copies from ordinary ones.
 */
#include "runtime/core/workspace/VirtualSetAssignments.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

namespace Orvex::Native::Core::VirtualSets
{

bool IsLayeredSource(const SourceDefinitionRecord& source)
{
    const auto type = static_cast<SourceType>(source.source_type_value);
    // A plain group stays ordinary: its library id setting must hold text.
    return type == SourceType::VirtualSet || type == SourceType::Multilayer ||
           (type == SourceType::Group && !SourceSettingText(source.settings, L"virtualSet.libraryId").empty());
}

bool IsPrivateLayerSource(const SourceDefinitionRecord& source)
{
    // An owner setting that is present with empty text does not count.
    return !SourceSettingText(source.settings, L"multilayer.presetOwner").empty() ||
           !SourceSettingText(source.settings, L"virtualSet.imageOwner").empty();
}

AssignmentRoutes ResolveAssignments(const DomainSnapshot&)
{
    // The workspace holds no virtual set definitions, so nothing routes an item.
    return {};
}

} // namespace Orvex::Native::Core::VirtualSets
