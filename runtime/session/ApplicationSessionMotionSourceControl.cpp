// Motion source control: library pages with the workspace's in-use marks, a source's
// settings saved as a library template, and the data row a bound motion source reads.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kMotionTemplateType = 20;

// All refusals of a binding request made in this file share this answer, so the caller does not
// learn which check failed.
RuntimeResult BindingUnavailable()
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(L"motion.binding.unavailable"));
}

// Requires the collection to be active before it looks at sources, then matches id, collection and
// type together. The result points into the given workspace, so the caller has to keep that
// snapshot alive.
const Core::SourceDefinitionRecord* BoundMotionSource(const Core::DomainSnapshot& workspace,
                                                      const std::wstring& sourceId, const std::wstring& collectionId)
{
    bool collectionActive = false;
    for (const Core::CollectionRecord& collection : workspace.collections)
    {
        if (collection.id == collectionId && collection.is_active)
        {
            collectionActive = true;
            break;
        }
    }
    if (!collectionActive)
    {
        return nullptr;
    }
    for (const Core::SourceDefinitionRecord& source : workspace.source_definitions)
    {
        if (source.id == sourceId && source.collection_id == collectionId &&
            source.source_type_value == kMotionTemplateType)
        {
            return &source;
        }
    }
    return nullptr;
}

} // namespace

// Reads one page from the library, then overwrites each package's Referenced mark from the current
// workspace. The library read comes first because the marks are set on the records it puts into
// out.
RuntimeResult ApplicationSession::CopyMotionTemplateLibraryPage(const std::wstring& folder,
                                                                const std::optional<std::wstring>& cursor,
                                                                Motion::MotionTemplateLibraryPage& out) const
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Motion service is unavailable.");
    }
    // The direct conversion reports every failed read as InvalidArgument and writes no diagnostic
    // record.
    if (const Motion::MotionResult read = motionSession->ReadTemplateLibraryPage(folder, cursor, out); read.Failed())
    {
        return MotionResultToDirectStatus(read);
    }
    // The marks are optional: without a core session or workspace the page still succeeds, with
    // Referenced as the library read left it.
    if (coreSession)
    {
        // One snapshot serves the whole page, so the marks all describe the same workspace state.
        if (const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState())
        {
            for (Motion::MotionTemplatePackageRecord& package : out.Packages)
            {
                package.Referenced =
                    Core::IsMotionTemplateReferenced(*workspace, package.TemplateId, package.PackagePath);
            }
        }
    }
    return RuntimeOk();
}

// Passes the settings to the motion session, which receives saved to fill in. A failure is also
// recorded in the diagnostics under the operation name given below.
RuntimeResult ApplicationSession::SaveMotionTemplateInstanceSettings(
    const std::wstring& templateId, const std::vector<Core::SourceSettingRecord>& settings, std::wstring& saved,
    const Motion::MotionTemplateInstanceSaveDestination* destination)
{
    if (!motionSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"motion.templateSettings.unavailable"));
    }
    std::optional<Motion::MotionTemplateInstanceSaveDestination> target;
    // A null destination becomes an empty optional; otherwise the session gets a copy, and the
    // caller's object is not referred to again.
    if (destination != nullptr)
    {
        target = *destination;
    }
    return MotionResultToRuntimeStatus(motionSession->SaveInstanceSettings(templateId, settings, saved, target),
                                       L"SaveMotionTemplateInstanceSettings");
}

// Finds the data source that the motion source is bound to, then selects a row in it when row is
// given, or refreshes it when not. The caller names the motion source, and the data source id
// itself is taken from the settings.
RuntimeResult ApplicationSession::ControlMotionSourceBinding(const std::wstring& sourceId,
                                                             const std::wstring& collectionId,
                                                             const std::wstring& expectedDataSourceId,
                                                             std::optional<int> row)
{
    if (!coreSession || !integrationsSession || sourceId.empty() || collectionId.empty())
    {
        return BindingUnavailable();
    }
    const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    if (!workspace)
    {
        return BindingUnavailable();
    }
    const Core::SourceDefinitionRecord* source = BoundMotionSource(*workspace, sourceId, collectionId);
    // The null test must come first, since the second half dereferences source.
    if (source == nullptr || Core::SourceSettingText(*source, L"dataSource.mode") != L"dataBinding")
    {
        return BindingUnavailable();
    }
    const std::wstring bound(Core::SourceSettingText(*source, L"dataBinding.sourceId"));
    // A non-empty expected id guards against a binding that changed since the caller looked:
    // expecting A while B is bound is refused. An empty expected id accepts whatever is bound.
    if (bound.empty() || (!expectedDataSourceId.empty() && expectedDataSourceId != bound))
    {
        return BindingUnavailable();
    }
    // Tests whether a row was given, not its value, so row 0 is a selection and not a refresh.
    if (row)
    {
        return IntegrationResultToRuntimeStatus(integrationsSession->SelectDataSourceRow(bound, *row, collectionId));
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->RefreshDataSource(bound, nullptr, collectionId));
}

} // namespace Orvex::Native::Runtime
