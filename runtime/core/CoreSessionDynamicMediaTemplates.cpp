// Motion template assignments of dynamic media sources, their per-item field values and
// visibility and their per-layout placement: each a frame around the workspace
// session's operation, which holds the rules.
#include "runtime/core/CoreSessionDomainRead.h"

namespace Orvex::Native::Core
{

// The list is filled under the session mutex. While the session is closed it keeps what the caller
// put in, so an untouched list does not mean the source has no templates.
CoreResult CoreSession::ReadDynamicMediaTemplates(const std::wstring& sourceId,
                                                  std::vector<DynamicMediaTemplateRecord>& list)
{
    return RunDomainRead(*this, NotOpenRefusal::Key(L"native.d879712e6915c43b"),
                         [&](WorkspaceSession& workspace)
                         { return workspace.ReadDynamicMediaTemplates(sourceId, list); });
}

// A new assignment is named by source and template together, while updating and deleting address
// an existing one by instanceId alone. `added` is filled by the workspace call.
CoreResult CoreSession::AddDynamicMediaTemplate(const std::wstring& sourceId, const std::wstring& templateId,
                                                const std::wstring& name, DynamicMediaTemplateRecord& added)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.8c9c33f0f1b53044"), [&](WorkspaceSession& workspace)
                         { return workspace.AddDynamicMediaTemplate(sourceId, templateId, name, added); });
}

// Template and name are passed together, so a caller that changes only one of them has to hand in
// the present value of the other. The instance id stays the key.
CoreResult CoreSession::UpdateDynamicMediaTemplate(const std::wstring& instanceId, const std::wstring& templateId,
                                                   const std::wstring& name, DynamicMediaTemplateRecord& updated)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.25a26f6c0693"), [&](WorkspaceSession& workspace)
                         { return workspace.UpdateDynamicMediaTemplate(instanceId, templateId, name, updated); });
}

// Passes on the instance id and nothing else. Field values or layout states that belong to the
// assignment are not touched in this frame; what becomes of them is up to the workspace's rule.
CoreResult CoreSession::DeleteDynamicMediaTemplate(const std::wstring& instanceId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.08ac5e975e30"),
                         [&](WorkspaceSession& workspace) { return workspace.DeleteDynamicMediaTemplate(instanceId); });
}

// Values are looked up by content item and instance together, so one assignment can show different
// values for each item of its source. Visibility is not part of the list;
// ReadDynamicMediaTemplateContentState returns it.
CoreResult CoreSession::ReadDynamicMediaTemplateFieldValues(const std::wstring& contentItemId,
                                                            const std::wstring& instanceId,
                                                            std::vector<DynamicMediaTemplateFieldValueRecord>& list)
{
    return RunDomainRead(*this, NotOpenRefusal::Key(L"native.5c46579bbedd3a7c"),
                         [&](WorkspaceSession& workspace)
                         { return workspace.ReadDynamicMediaTemplateFieldValues(contentItemId, instanceId, list); });
}

// Values and visibility go to the workspace in one call and so form one edit. A caller that wants
// to change only the values still has to pass the present visibility.
CoreResult
CoreSession::SetDynamicMediaTemplateFieldValues(const std::wstring& contentItemId, const std::wstring& instanceId,
                                                const std::vector<DynamicMediaTemplateFieldValueRecord>& values,
                                                bool visible)
{
    return RunDomainEdit(
        NotOpenRefusal::Key(L"native.485ad55cd8270ef5"), [&](WorkspaceSession& workspace)
        { return workspace.SetDynamicMediaTemplateFieldValues(contentItemId, instanceId, values, visible); });
}

// `visible` is only meaningful after a success: while the session is closed the caller's own value
// stays in it.
CoreResult CoreSession::ReadDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                             const std::wstring& instanceId, bool& visible)
{
    return RunDomainRead(*this, NotOpenRefusal::Key(L"native.7d2258a126db0e1f"),
                         [&](WorkspaceSession& workspace) {
                             return workspace.ReadDynamicMediaTemplateContentState(contentItemId, instanceId, visible);
                         });
}

// Changes the visibility for one content item without passing field values, which suits a plain
// show or hide switch.
CoreResult CoreSession::SetDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                            const std::wstring& instanceId, bool visible)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.f721b7bf257b2d2e"), [&](WorkspaceSession& workspace)
                         { return workspace.SetDynamicMediaTemplateContentState(contentItemId, instanceId, visible); });
}

// No instance id is passed, so the list can hold states of several assignments of the source
// within the one layout.
CoreResult CoreSession::ReadDynamicMediaTemplateLayoutStates(const std::wstring& layoutId, const std::wstring& sourceId,
                                                             std::vector<DynamicMediaTemplateLayoutStateRecord>& list)
{
    return RunDomainRead(*this, NotOpenRefusal::Key(L"native.4580292906ef0328"),
                         [&](WorkspaceSession& workspace)
                         { return workspace.ReadDynamicMediaTemplateLayoutStates(layoutId, sourceId, list); });
}

// Layout, source and instance together name the state. Transform and visibility are written as a
// pair, so moving a template also needs its present visibility. `stored` is filled by the
// workspace call.
CoreResult CoreSession::UpsertDynamicMediaTemplateLayoutState(const std::wstring& layoutId,
                                                              const std::wstring& sourceId,
                                                              const std::wstring& instanceId,
                                                              const DomainTransform& transform, bool visible,
                                                              DynamicMediaTemplateLayoutStateRecord& stored)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.22905712a1ec05b9"),
                         [&](WorkspaceSession& workspace)
                         {
                             return workspace.UpsertDynamicMediaTemplateLayoutState(layoutId, sourceId, instanceId,
                                                                                    transform, visible, stored);
                         });
}

// Takes many states in one edit, where calling the upsert for each would make one edit per state.
// No ids stand beside the list, so the records themselves must say where they belong.
CoreResult
CoreSession::SetDynamicMediaTemplateLayoutStates(const std::vector<DynamicMediaTemplateLayoutStateRecord>& states)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.9cb639491aca"), [&](WorkspaceSession& workspace)
                         { return workspace.SetDynamicMediaTemplateLayoutStates(states); });
}

// Takes the same three ids as the upsert and addresses the placement in one layout. The assignment
// itself is removed by DeleteDynamicMediaTemplate.
CoreResult CoreSession::DeleteDynamicMediaTemplateLayoutState(const std::wstring& layoutId,
                                                              const std::wstring& sourceId,
                                                              const std::wstring& instanceId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.4807624a1414"), [&](WorkspaceSession& workspace)
                         { return workspace.DeleteDynamicMediaTemplateLayoutState(layoutId, sourceId, instanceId); });
}

} // namespace Orvex::Native::Core
