/*
 * Validates source definitions one by one and, as a separate step, checks that the sources a
 * collection refers to exist and may be used there. A definition passes through tests of its
 * collection, its text fields, its type and its settings, and last the rules for sources that
 * reference scenes. The availability step resolves ids through an index built once for all
 * collections. Both steps return the first failure, or nullopt when there is none.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <unordered_set>

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);

RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// Tests one definition without comparing it with the others, so a duplicate source id is not
// detected here.
RuleOutcome CheckSource(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    // Replay sources belong to no collection and must leave the id empty, while other types must
    // name an existing one. A replay source with a collection id fails even if that collection
    // exists.
    const bool collectionValid = source.source_type_value == kReplaySourceType
                                     ? source.collection_id.empty()
                                     : CollectionExists(snapshot, source.collection_id);
    if (!collectionValid)
    {
        return Conflict(L"A source does not have a valid collection.", {});
    }
    if (IsBlank(source.id))
    {
        return Conflict(L"Core source definition id cannot be empty.", source.name);
    }
    if (IsBlank(source.provider_key))
    {
        return Conflict(L"Core source definition provider key cannot be empty.", source.id);
    }
    if (IsBlank(source.name))
    {
        return Conflict(L"Core source definition name cannot be empty.", source.id);
    }
    if (RuleOutcome failure = Forward(ValidateSceneSourceNote(source.note)))
    {
        // The note validator does not know the source, so its id is written into the forwarded
        // failure as the detail.
        failure->forwarded->detail = source.id;
        return failure;
    }
    // The type value must be in the registry before the provider key is compared with it.
    if (SourceTypeRegistry::FindByValue(source.source_type_value) == nullptr)
    {
        return Conflict(L"Core source definition type is not part of the approved source catalog.", source.id);
    }
    const SourceTypeMetadataRecord* named = SourceTypeRegistry::FindByName(source.provider_key);
    // The provider key is looked up as a type name and must lead back to the same value, so the
    // key and the type cannot disagree.
    if (named == nullptr || static_cast<std::uint32_t>(named->value) != source.source_type_value)
    {
        return Conflict(L"Core source definition provider key does not match its source type.", source.provider_key);
    }
    // Holds views of this source's setting keys, so keys must be unique within one source but may
    // recur in others.
    std::unordered_set<std::wstring_view> keys;
    keys.reserve(source.settings.size());
    for (const SourceSettingRecord& setting : source.settings)
    {
        // The setting is validated before its key is recorded, so a malformed duplicate is
        // reported as malformed.
        if (RuleOutcome failure = Forward(ValidateSourceSetting(setting)))
        {
            failure->forwarded->detail = source.id;
            return failure;
        }
        if (!keys.insert(setting.key).second)
        {
            return Conflict(L"Core source definition has duplicate source setting keys.", source.id);
        }
    }
    if (IsGroupKindSource(source.source_type_value))
    {
        const SourceSettingRecord* single = FindSourceSetting(source.settings, kGroupSingleActiveSourceSetting);
        // The setting is optional: its absence passes, but when present it must be stored as a
        // Boolean.
        if (single != nullptr && single->value.kind != SettingValueKind::Boolean)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.11e3c80b643e2622", source.id);
        }
    }
    return Forward(ValidateSceneReferenceSourceDefinition(snapshot, source));
}

} // namespace

RuleOutcome CheckSourceAvailability(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // Built before the loops so that the definitions are indexed once, not once for each
    // collection.
    const RecordIndex<SourceDefinitionRecord> sources(snapshot.source_definitions);
    for (const CollectionRecord& collection : snapshot.collections)
    {
        for (const std::wstring& id : ReferencedSourceIdsForCollection(snapshot, collection.id))
        {
            const SourceDefinitionRecord* source = sources.Find(id);
            // A missing source and one that exists but is not available in this collection give
            // the same failure. The null test must come first because the source is dereferenced
            // after it.
            if (source == nullptr || !SourceAvailableInCollection(*source, collection.id))
            {
                return Conflict(L"A source is not available in its collection.", {});
            }
        }
    }
    return std::nullopt;
}

RuleOutcome CheckSourceDefinitions(ValidationContext& context)
{
    for (const SourceDefinitionRecord& source : context.snapshot.source_definitions)
    {
        if (RuleOutcome failure = CheckSource(context.snapshot, source))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
