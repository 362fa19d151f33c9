// Motion templates assigned to dynamic image and video sources: their field values and
// visibility per content item and their placement per layout. The core session checks
// and stores everything; a change completes as every core operation does.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Reads and edits the templates assigned to a source, with the core session holding the data and
// this code keeping none of its own. An assignment id names one template on one source; paired
// with a content item id it reaches the field values and visibility for that item, and paired with
// a layout and source id the placement in that layout. The reads put their output into a known
// state before they look for the core, then convert its result. The edits go through
// CompleteCoreOperation instead, which receives the core's result whether it succeeded or not.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

RuntimeResult
ApplicationSession::CopyDynamicMediaTemplates(const std::wstring& sourceId,
                                              std::vector<Core::DynamicMediaTemplateRecord>& templates) const
{
    // Cleared ahead of the null check, so that a failure for lack of a core leaves an empty list
    // and not the templates of a source read earlier into the same vector.
    templates.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ReadDynamicMediaTemplates(sourceId, templates));
}

RuntimeResult ApplicationSession::CopyDynamicMediaTemplateFieldValues(
    const std::wstring& contentItemId, const std::wstring& assignmentId,
    std::vector<Core::DynamicMediaTemplateFieldValueRecord>& values) const
{
    // The values belong to a pair of content item and assignment, so a vector reused for the next
    // item must lose the old item's values even when the read cannot take place.
    values.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ReadDynamicMediaTemplateFieldValues(contentItemId, assignmentId, values));
}

RuntimeResult ApplicationSession::GetDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                                      const std::wstring& assignmentId,
                                                                      bool& visible) const
{
    // Visible is the starting value, set before anything can fail. A caller that passes in false
    // and meets a missing core gets a failed result with visible at true, so the flag alone does
    // not tell a stored state from this default; check the result first.
    visible = true;
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ReadDynamicMediaTemplateContentState(contentItemId, assignmentId, visible));
}

RuntimeResult ApplicationSession::CopyDynamicMediaTemplateLayoutStates(
    const std::wstring& layoutId, const std::wstring& sourceId,
    std::vector<Core::DynamicMediaTemplateLayoutStateRecord>& states) const
{
    // The list covers one source within one layout. Emptying it first keeps states of another
    // layout from surviving when there is no core.
    states.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ReadDynamicMediaTemplateLayoutStates(layoutId, sourceId, states));
}

RuntimeResult ApplicationSession::AddDynamicMediaTemplate(const std::wstring& sourceId, const std::wstring& templateId,
                                                          const std::wstring& name,
                                                          Core::DynamicMediaTemplateRecord& added)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The record is filled through the caller's reference and is not reset here. When the core is
    // missing it keeps its former contents, unlike the outputs of the reads above.
    return CompleteCoreOperation(core->AddDynamicMediaTemplate(sourceId, templateId, name, added));
}

RuntimeResult ApplicationSession::UpdateDynamicMediaTemplate(const std::wstring& assignmentId,
                                                             const std::wstring& templateId, const std::wstring& name,
                                                             Core::DynamicMediaTemplateRecord& updated)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The assignment is found by its own id, so no source id is needed; templateId and name are
    // both passed on every call, even if the caller means to change just one of them.
    return CompleteCoreOperation(core->UpdateDynamicMediaTemplate(assignmentId, templateId, name, updated));
}

RuntimeResult ApplicationSession::DeleteDynamicMediaTemplate(const std::wstring& assignmentId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteDynamicMediaTemplate(assignmentId));
}

RuntimeResult ApplicationSession::SetDynamicMediaTemplateFieldValues(
    const std::wstring& contentItemId, const std::wstring& assignmentId,
    const std::vector<Core::DynamicMediaTemplateFieldValueRecord>& values, bool visible)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Values and visibility travel in one core call and therefore share one completion. Setting
    // them through two calls would complete twice, with a moment in between where the new values
    // are paired with the old visibility.
    return CompleteCoreOperation(
        core->SetDynamicMediaTemplateFieldValues(contentItemId, assignmentId, values, visible));
}

RuntimeResult ApplicationSession::SetDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                                      const std::wstring& assignmentId, bool visible)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Changes the visibility without sending field values, for callers that do not have the values
    // at hand and would otherwise have to read them first.
    return CompleteCoreOperation(core->SetDynamicMediaTemplateContentState(contentItemId, assignmentId, visible));
}

RuntimeResult ApplicationSession::UpsertDynamicMediaTemplateLayoutState(
    const std::wstring& layoutId, const std::wstring& sourceId, const std::wstring& assignmentId,
    const Core::DomainTransform& transform, bool visible, Core::DynamicMediaTemplateLayoutStateRecord& state)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Layout, source and assignment together name the state, and the same three ids are used to
    // delete it below. Transform and visibility are sent together, so a caller that wants to
    // change one has to supply the current value of the other too.
    return CompleteCoreOperation(
        core->UpsertDynamicMediaTemplateLayoutState(layoutId, sourceId, assignmentId, transform, visible, state));
}

RuntimeResult ApplicationSession::DeleteDynamicMediaTemplateLayoutState(const std::wstring& layoutId,
                                                                        const std::wstring& sourceId,
                                                                        const std::wstring& assignmentId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteDynamicMediaTemplateLayoutState(layoutId, sourceId, assignmentId));
}

} // namespace Orvex::Native::Runtime
