/*
 * A provider key, a name and optional settings become a source record in state_ through a single
 * edit. The settings are validated and reduced to one value per key, defaults are filled in from
 * the active collection, and the record is checked before it is appended. A scene source then
 * joins the visual filter sync of a matching source, which works on the stored record and so has
 * to follow the append. The caller's copy is taken after that, and a validation of the whole state
 * ends the edit.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/SettingValue.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/CreatedOrder.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kFlexySetting[] = L"behavior.flexy";

// Presence counts and not the value, so an explicit false from the caller also keeps a default
// out.
bool HasSetting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    return FindSourceSetting(source.settings, key) != nullptr;
}

} // namespace

// Returns the settings sorted by key with one value for each. All input is validated before output
// is assigned, so a failure leaves output unchanged.
CoreResult NormalizeSourceSettings(const std::vector<SourceSettingRecord>& input,
                                   std::vector<SourceSettingRecord>& output)
{
    for (const SourceSettingRecord& setting : input)
    {
        if (CoreResult result = ValidateSourceSetting(setting); result.Failed())
        {
            return result;
        }
    }
    std::vector<SourceSettingRecord> sorted = input;
    // The sort must be stable, because the loop below relies on equal keys keeping their input
    // order. Input b=1, a=2, b=3 becomes a=2, b=1, b=3; b=1 is then skipped and a=2, b=3 remain.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SourceSettingRecord& left, const SourceSettingRecord& right) { return left.key < right.key; });
    std::vector<SourceSettingRecord> unique;
    unique.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        // Of a run of equal keys the last one, the caller's latest value, is kept.
        if (i + 1 < sorted.size() && sorted[i + 1].key == sorted[i].key)
        {
            continue;
        }
        // Moving this element is harmless to the comparison above, since later rounds look only at
        // higher indexes.
        unique.push_back(std::move(sorted[i]));
    }
    output = std::move(unique);
    return CoreOk();
}

// Completes the record in place and may also extend the collection's quick access list in the
// snapshot. Each default set here gives way to a setting the caller supplied.
void PrepareCreatedSourceRecord(DomainSnapshot& snapshot, std::wstring_view collectionId,
                                SourceDefinitionRecord& source)
{
    // Runs first, so a setting removed here no longer counts as present when the defaults are
    // decided.
    RemoveNonPersistentSourceSettings(source);
    source.collection_id = std::wstring(collectionId);
    source.created_order = CreatedOrderNow();
    const std::uint32_t type = source.source_type_value;
    if (!HasSetting(source, kFlexySetting))
    {
        // Written as true or false for every type, with true only for the dynamic camera grid. It
        // precedes the collection lookup, so a source without a collection gets it too.
        SetSourceSettingBoolean(source.settings, kFlexySetting, type == SourceTypeValue(SourceType::DynamicCameraGrid));
    }
    const auto collection = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                         [&](const CollectionRecord& record) { return record.id == collectionId; });
    // CreateSourceDefinition passes an empty id when no collection is active. The source is then
    // kept, but without routing and device defaults.
    if (collection == snapshot.collections.end())
    {
        return;
    }
    const auto addBoolean = [&](const wchar_t* key, bool value) {
        if (!HasSetting(source, key))
        {
            SetSourceSettingBoolean(source.settings, key, value);
        }
    };
    addBoolean(L"audio.route.bus.Master.enabled", true);
    addBoolean(L"audio.route.monitor.0.enabled", collection->auto_assign_monitoring_channel);
    const bool monitoredMedia =
        type == SourceTypeValue(SourceType::Video) || type == SourceTypeValue(SourceType::DynamicMedia);
    // The source starts muted on this monitor unless both conditions hold. With monitor_new_inputs
    // on, a video gets muted false and a camera muted true.
    addBoolean(L"audio.route.monitor.0.muted", !(collection->monitor_new_inputs && monitoredMedia));
    if (type == SourceTypeValue(SourceType::Camera) && !HasSetting(source, L"deviceId"))
    {
        SetSourceSettingText(source.settings, L"deviceId", collection->default_camera_id);
    }
    if (type == SourceTypeValue(SourceType::AudioInput) && !HasSetting(source, L"endpointId"))
    {
        SetSourceSettingText(source.settings, L"endpointId", collection->default_audio_input_id);
    }
    const std::wstring entry = ToWide(type) + L",";
    // Each entry ends in a comma, and a comma is put in front of both texts so that only whole
    // entries match. For type 2 and the list "12,3," the search for ",2," in ",12,3," finds
    // nothing, whereas "2," alone would match inside 12.
    if ((L"," + collection->quick_access_source_types).find(L"," + entry) == std::wstring::npos)
    {
        collection->quick_access_source_types += entry;
    }
}

// The pointer leads into the vector and may dangle after an append, so code that adds sources
// keeps the id and looks it up again.
SourceDefinitionRecord* WorkspaceSession::FindSource(std::wstring_view sourceId)
{
    const auto found =
        std::find_if(state_.source_definitions.begin(), state_.source_definitions.end(),
                     [&](const SourceDefinitionRecord& source) { return source.id == sourceId; });
    return found == state_.source_definitions.end() ? nullptr : &*found;
}

CoreResult WorkspaceSession::CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                                    SourceDefinitionRecord& source)
{
    // The shorter overloads only fill in missing arguments, so every creation runs through the one
    // edit below.
    return CreateSourceDefinition(providerKey, name, {}, false, source);
}

CoreResult WorkspaceSession::CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                                    const std::vector<SourceSettingRecord>& settings,
                                                    SourceDefinitionRecord& source)
{
    return CreateSourceDefinition(providerKey, name, settings, false, source);
}

CoreResult WorkspaceSession::CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                                    const std::vector<SourceSettingRecord>& settings,
                                                    bool hiddenInMixer, SourceDefinitionRecord& source)
{
    // Each early return hands its failure to RunEdit. The output parameter source stays untouched
    // until the record is stored, but it has already been written if the closing ValidateState
    // fails.
    return RunEdit([&] {
        if (CoreResult result = RequireNonEmpty(providerKey, L"source.providerKey"); result.Failed())
        {
            return result;
        }
        if (CoreResult result = RequireNonEmpty(name, L"source.name"); result.Failed())
        {
            return result;
        }
        const SourceTypeMetadataRecord* type = nullptr;
        if (CoreResult result = FindCreatableSourceType(providerKey, type); result.Failed())
        {
            return result;
        }
        SourceDefinitionRecord record;
        if (CoreResult result = NormalizeSourceSettings(settings, record.settings); result.Failed())
        {
            return result;
        }
        record.id = NewDomainId(L"src");
        if (record.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a source definition id.");
        }
        record.source_type_value = SourceTypeValue(type->value);
        // The name comes from the registry entry and not from the argument, so the stored spelling
        // is the registry's.
        record.provider_key = std::wstring(type->name);
        record.name = std::wstring(name);
        record.hidden_in_mixer = hiddenInMixer;
        const CollectionRecord* active = FindActiveCollection(state_);
        const std::wstring activeCollectionId = active == nullptr ? std::wstring() : active->id;
        PrepareCreatedSourceRecord(state_, activeCollectionId, record);
        // Called after the defaults are in place, so it works on the full set of settings.
        if (!CompleteSingleActiveSourceSetting(record))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.5d03eb0d3230");
        }
        // Checked while the record is still outside state_, so a rejected source is never in the
        // list.
        if (CoreResult result = ValidateSceneReferenceSourceDefinition(state_, record); result.Failed())
        {
            return result;
        }
        // Copied because the record is moved away on the next line and the id is then the way to
        // find it.
        const std::wstring id = record.id;
        state_.source_definitions.push_back(std::move(record));
        if (CoreResult result = InheritSourceVisualFilterSyncLocked(id); result.Failed())
        {
            return result;
        }
        source = *FindSource(id);
        return ValidateState();
    });
}

// Applies to scene sources only; for other types, or when no matching source has sync turned on,
// it succeeds without a change.
CoreResult WorkspaceSession::InheritSourceVisualFilterSyncLocked(std::wstring_view sourceId)
{
    SourceDefinitionRecord* source = FindSource(sourceId);
    if (source == nullptr || source->source_type_value != SourceTypeValue(SourceType::Scene))
    {
        return CoreOk();
    }
    const auto other = std::find_if(
        state_.source_definitions.begin(), state_.source_definitions.end(), [&](const SourceDefinitionRecord& candidate) {
            const SourceSettingRecord* sync = FindSourceSetting(candidate.settings, kVisualFilterSyncSetting);
            // The new source is already in the list, so its own id has to be excluded. The null
            // and kind tests guard the read of booleanValue, and the first match in list order
            // becomes the master.
            return candidate.id != source->id && sync != nullptr && sync->value.kind == SettingValueKind::Boolean &&
                   sync->value.booleanValue && SameVisualFilterSource(*source, candidate);
        });
    if (other == state_.source_definitions.end())
    {
        return CoreOk();
    }
    const std::wstring masterId = other->id;
    // The new source is marked as synced before the filters are passed on from the master. The ids
    // collected in changed are not used here.
    SetSourceSettingBoolean(source->settings, kVisualFilterSyncSetting, true);
    std::vector<std::wstring> changed;
    return SyncSourceVisualFiltersLocked(masterId, changed);
}

} // namespace Orvex::Native::Core
