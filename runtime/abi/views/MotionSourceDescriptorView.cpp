/*
 * Fills a descriptor record with the choices, fields and events of one motion source and, when
 * there is one, the full view of its template document. The prepare call copies the descriptor
 * from the session into a heap owner, may cut it down to its fields, then populates the record and
 * hands the owner over. The embedded document goes through the same snapshot function as the
 * document view and lives inside the descriptor's owner, so freeing that owner ends both.
 */
#include "runtime/abi/views/MotionSourceDescriptorView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/motion/document/MotionDocumentEstimates.h"
#include "runtime/session/ApplicationSession.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Runtime
{
namespace
{

// Shared by the five lists that are plain pairs of value and label. The texts go to the scope the
// caller has opened, and the target list is expected to be empty.
void AppendOptions(std::vector<OrvexRuntimeMotionSourceOptionView>& views,
                   const std::vector<Motion::MotionSourceOptionDescriptorRecord>& options)
{
    views.reserve(options.size());
    for (const Motion::MotionSourceOptionDescriptorRecord& option : options)
    {
        OrvexRuntimeMotionSourceOptionView view{};
        view.size = sizeof(view);
        view.value = MakeTextView(option.Value);
        view.label = MakeTextView(option.Label);
        views.push_back(view);
    }
}

// Sets pointer and count from the same list in one step, so they cannot disagree. Call it only
// once the list is complete, as a later append could move the elements.
template <typename View>
void SetArray(const std::vector<View>& views, const View*& pointer, std::uint64_t& count) noexcept
{
    pointer = DataOrNull(views);
    count = views.size();
}

template <typename Record> void ResetRecord(Record& record) noexcept
{
    std::memset(static_cast<void*>(&record), 0, sizeof(Record));
    record.size = sizeof(Record);
}

} // namespace

void PopulateMotionSourceDescriptor(OwnedMotionSourceDescriptor& owner, OrvexRuntimeMotionSourceDescriptor& record)
{
    RuntimeAbiTextScope scope(owner.texts);
    const Motion::MotionSourceDescriptorSnapshot& descriptor = owner.descriptor;
    owner.templates.clear();
    owner.fields.clear();
    owner.bindings.clear();
    owner.events.clear();
    owner.speechModels.clear();
    owner.audioBuses.clear();
    owner.languages.clear();
    owner.document = OwnedMotionDocumentSnapshot{};
    // This clears the size as well, which is set again only when a document is embedded.
    std::memset(static_cast<void*>(&owner.documentRecord), 0, sizeof(owner.documentRecord));

    AppendOptions(owner.templates, descriptor.Templates);
    AppendOptions(owner.bindings, descriptor.DataBindings);
    AppendOptions(owner.speechModels, descriptor.Models);
    AppendOptions(owner.audioBuses, descriptor.AudioBuses);
    AppendOptions(owner.languages, descriptor.Languages);
    owner.fields.reserve(descriptor.Fields.size());
    for (const Motion::MotionSourceFieldDescriptorRecord& field : descriptor.Fields)
    {
        OrvexRuntimeMotionSourceFieldView view{};
        view.size = sizeof(view);
        view.key = MakeTextView(field.Key);
        view.label = MakeTextView(field.Label);
        view.kind = MakeTextView(field.Kind);
        view.defaultValue = MakeTextView(field.DefaultValue);
        view.attributes = field.Reserved;
        owner.fields.push_back(view);
    }
    owner.events.reserve(descriptor.Events.size());
    for (const Motion::MotionSourceEventDescriptorRecord& event : descriptor.Events)
    {
        OrvexRuntimeMotionSourceEventView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(event.Id);
        view.label = MakeTextView(event.Name);
        owner.events.push_back(view);
    }

    record.sourceType = descriptor.SourceType;
    record.providerKey = MakeTextView(descriptor.SourceKind);
    record.displayName = MakeTextView(descriptor.DisplayName);
    record.templateName = MakeTextView(descriptor.TemplateName);
    record.width = descriptor.TemplateWidth;
    record.height = descriptor.TemplateHeight;
    record.itemLimit = descriptor.ItemLimit;
    SetArray(owner.templates, record.templates, record.templateCount);
    SetArray(owner.fields, record.fields, record.fieldCount);
    SetArray(owner.bindings, record.bindings, record.bindingCount);
    SetArray(owner.events, record.events, record.eventCount);
    SetArray(owner.speechModels, record.speechModels, record.speechModelCount);
    SetArray(owner.audioBuses, record.audioBuses, record.audioBusCount);
    SetArray(owner.languages, record.languages, record.languageCount);

    record.document = nullptr;
    if (descriptor.HasDocument)
    {
        // The embedded record is complete but owns nothing itself: its views belong to
        // this descriptor's owner.
        owner.document.document = descriptor.Document;
        // The snapshot function does not write the size, so it has to be set before the host can
        // see the record.
        owner.documentRecord.size = sizeof(OrvexRuntimeMotionTemplateDocumentSnapshot);
        PopulateMotionDocumentSnapshot(owner.document, owner.documentRecord);
        // The address lies inside the owner itself, so the owner must not be moved after this.
        record.document = &owner.documentRecord;
    }
}

OrvexRuntimeStatus PrepareMotionSourceDescriptorView(const ApplicationSession& session, std::uint32_t sourceType,
                                                     const std::wstring& templateId,
                                                     OrvexRuntimeMotionSourceDescriptor& record, bool fieldsOnly,
                                                     std::size_t* payloadBytes)
{
    auto owner = std::make_unique<OwnedMotionSourceDescriptor>();
    if (const RuntimeResult copied = session.CopyMotionSourceDescriptor(sourceType, templateId, owner->descriptor);
        copied.Failed())
    {
        return ToStatus(copied);
    }
    if (fieldsOnly)
    {
        // The fields are moved out before the descriptor is replaced, or they would be lost with
        // it. The item limit is saved for the same reason, and the source type comes from the
        // argument; the rest returns to its defaults.
        std::vector<Motion::MotionSourceFieldDescriptorRecord> fields = std::move(owner->descriptor.Fields);
        const std::uint32_t itemLimit = owner->descriptor.ItemLimit;
        owner->descriptor = Motion::MotionSourceDescriptorSnapshot{};
        owner->descriptor.ItemLimit = itemLimit;
        owner->descriptor.SourceType = sourceType;
        owner->descriptor.Fields = std::move(fields);
    }
    // The session copy has succeeded by now, so a failed copy leaves the record untouched. An
    // owner pointer in the record would be overwritten here, so it must not hold one on entry.
    ResetRecord(record);
    try
    {
        PopulateMotionSourceDescriptor(*owner, record);
    }
    catch (...)
    {
        ResetRecord(record);
        throw;
    }
    if (payloadBytes != nullptr)
    {
        *payloadBytes = 0;
        // With fieldsOnly the size stays 0. Otherwise it is four times the estimate, so 250
        // becomes 1000, and a source without a document is measured as an empty one.
        if (!fieldsOnly)
        {
            const Motion::MotionTemplateDocumentSnapshot empty;
            const Motion::MotionTemplateDocumentSnapshot& document =
                owner->descriptor.HasDocument ? owner->descriptor.Document : empty;
            *payloadBytes = static_cast<std::size_t>(4 * Motion::EstimateMotionDocumentPayload(document));
        }
    }
    // Release comes last because the estimate above still reads through owner.
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
