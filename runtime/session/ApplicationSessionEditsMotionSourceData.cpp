// The data of a motion template source edited as one document: the source, its template
// and its data mode must still be those the editor was opened for, the document is judged
// against the template's fields, and the settings it makes are stored through the source
// settings update against the definition read here, so a change made meanwhile makes the
// edit fail instead of being overwritten.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/MotionSourceDataDocument.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kMotionTemplateType = static_cast<std::uint32_t>(Core::SourceType::MotionTemplate);

// The text of a Text setting; empty when it is missing or of another kind.
std::wstring_view StoredText(const Core::SourceDefinitionRecord& source, std::wstring_view key) noexcept
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return setting.value.kind == Core::SettingValueKind::Text ? std::wstring_view(setting.value.textValue)
                                                                      : std::wstring_view();
        }
    }
    return {};
}

} // namespace

RuntimeResult ApplicationSession::EditMotionSourceData(const std::wstring& sourceId, const std::wstring& collectionId,
                                                       const std::wstring& templateId, bool manual,
                                                       const std::wstring& dataJson)
{
    const auto changed = []
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          UiMessage(L"automation.motion.source.data.changed.ApplicationSession.EditMotionSourceData"));
    };
    const auto invalid = []
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          UiMessage(L"automation.motion.source.data.invalid.ApplicationSession.EditMotionSourceData"));
    };

    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return changed();
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    Motion::MotionSession* motion = motionSession.get();
    if (!domain || motion == nullptr || collectionId.empty())
    {
        return changed();
    }
    const bool activeCollection = std::any_of(domain->collections.begin(), domain->collections.end(),
                                              [&](const Core::CollectionRecord& collection)
                                              { return collection.is_active && collection.id == collectionId; });
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
    if (!activeCollection || source == nullptr || source->collection_id != collectionId ||
        source->source_type_value != kMotionTemplateType)
    {
        return changed();
    }
    const std::wstring storedTemplate(StoredText(*source, L"templateId"));
    const std::wstring_view mode = StoredText(*source, L"dataSource.mode");
    const bool modeMatches = manual ? mode == L"manual" : mode.empty() || mode == L"local";
    if (storedTemplate.empty() || (!templateId.empty() && templateId != storedTemplate) || !modeMatches)
    {
        return changed();
    }

    if (!CheckMotionSourceDataDocument(sourceId, manual, dataJson))
    {
        return invalid();
    }
    const Motion::MotionSourceDescriptorSnapshot descriptor =
        motion->SourceDescriptor(kMotionTemplateType, storedTemplate, collectionId);
    if (descriptor.Status.Failed())
    {
        return changed();
    }
    std::vector<std::wstring> fields;
    fields.reserve(descriptor.Fields.size());
    for (const Motion::MotionSourceFieldDescriptorRecord& field : descriptor.Fields)
    {
        fields.push_back(field.Key);
    }

    std::vector<Core::SourceSettingRecord> settings;
    if (!BuildMotionSourceDataSettings(sourceId, manual, dataJson, fields, source->settings, settings))
    {
        return invalid();
    }
    // The definition judged here is what the update must still find stored.
    const Core::SourceDefinitionRecord expected = *source;
    return SetCoreSourceSettings(sourceId, settings, !manual, false, &expected);
}

} // namespace Orvex::Native::Runtime
