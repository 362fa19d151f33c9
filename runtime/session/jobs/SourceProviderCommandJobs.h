#pragma once

// The preview update, the preview command and the source command jobs (kinds 14, 16
// and 38): commands a preview or a workspace source's provider runs, built from the
// job's numbers unless the host attached one whole.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <string>

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// True only for a browser source available in the collection `collectionId`, which
// must be the first collection row of that id and be active.
bool IsBrowserSourceInActiveCollection(const Core::DomainSnapshot* snapshot, const std::wstring& collectionId,
                                       const std::wstring& sourceId);

// Kind 14: updates preview `text8`; with `number64` set, a preview that was playing
// plays again from its start.
RuntimeResult ExecuteSourceProviderPreviewUpdateJob(ApplicationSession& session, const WorkspaceJobRequest& request);

// Kind 16: a playback command to preview `text8`.
RuntimeResult ExecuteSourceProviderPreviewCommandJob(ApplicationSession& session, const WorkspaceJobRequest& request);

// Kind 38: a command to source `text8`; on the browser lane the source must still be a
// browser source of the active collection `text24`, unless it is a pointer interaction.
RuntimeResult ExecuteSourceCommandJob(ApplicationSession& session, const WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime::Jobs
