// The workspace view exports: each checks its record, resolves the handle and lets
// the view's preparation fill the record; the disposes free the owner.

#include "orvex/runtime/core_domain.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/CoreDomainView.h"
#include "runtime/abi/views/FilterCatalogView.h"
#include "runtime/abi/views/StudioTransitionView.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus orvex_runtime_core_get_domain_snapshot_implementation(OrvexRuntimeHandle handle,
                                                                         OrvexRuntimeCoreDomainSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeCoreDomainSnapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Core domain snapshot output did not match the E1 ABI contract.");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareCoreDomainView(*session, *snapshot); });
}

OrvexRuntimeStatus orvex_runtime_core_get_filter_catalog_implementation(OrvexRuntimeHandle handle,
                                                                        OrvexRuntimeFilterCatalogSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeFilterCatalogSnapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Core filter catalog snapshot output did not match the F0 ABI contract.");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareFilterCatalogView(*session, *snapshot); });
}

OrvexRuntimeStatus
orvex_runtime_studio_transition_snapshot_implementation(OrvexRuntimeHandle handle,
                                                        OrvexRuntimeStudioTransitionSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeStudioTransitionSnapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.517a5db70fa77f04"));
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareStudioTransitionView(*session, *snapshot); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_get_filter_catalog(OrvexRuntimeHandle runtime, OrvexRuntimeFilterCatalogSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_core_get_filter_catalog_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_filter_catalog_snapshot_dispose(OrvexRuntimeFilterCatalogSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedFilterCatalogSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_studio_transition_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeStudioTransitionSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_studio_transition_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_studio_transition_snapshot_dispose(OrvexRuntimeStudioTransitionSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedStudioTransitionSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_get_domain_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeCoreDomainSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_core_get_domain_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_core_domain_snapshot_dispose(OrvexRuntimeCoreDomainSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedCoreDomainSnapshot>(snapshot);
}
