#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// A source of the main collection of that registered type, named by its id.
inline SourceDefinitionRecord TypedSource(const wchar_t* id, SourceType type,
                                          std::vector<SourceSettingRecord> settings = {})
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col_main";
    source.name = id;
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.provider_key = std::wstring(SourceTypeRegistry::FindByValue(source.source_type_value)->name);
    source.settings = std::move(settings);
    return source;
}

} // namespace Orvex::Native::Core::Testing
