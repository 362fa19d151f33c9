#pragma once

// The job snapshot a read fills from a job's view, its owner, and the view
// preparations the boundary gives the session's jobs.

#include "orvex/runtime/source_views.h"
#include "orvex/runtime/workspace_jobs.h"

#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include <deque>
#include <vector>

namespace Orvex::Native::Runtime
{

// What a job snapshot points into: its texts, its arrays and a share of the outcome,
// which keeps every prepared view alive after the job is released.
struct OwnedWorkspaceJobSnapshot
{
    RuntimeAbiTextOwner texts;
    Jobs::WorkspaceJobView view;
    std::vector<OrvexRuntimeTextView> resultTexts;
    std::vector<OrvexRuntimeMissingSourceFileView> missingFiles;
    std::vector<OrvexRuntimeMissingSourceFileMatchView> missingFileMatches;
    std::vector<OrvexRuntimeSourceTemplateOptionView> templateOptions;
    std::vector<OrvexRuntimeFaceGalleryEntry> faceGallery;
    std::vector<OrvexRuntimeCameraDeviceView> cameraDevices;
    std::vector<OrvexRuntimeCameraCapabilityView> cameraCapabilities;
    std::vector<OrvexRuntimeSourceProviderPlaybackSnapshot> playbackSnapshots;
    OrvexRuntimeBrowserSourceSnapshot browser{};
};

// Fills the record from the view (texts through the owner) and hands the owner to
// the record. Throws on allocation or text conversion failure; the owner is then
// freed and the record's owner stays null.
void PopulateWorkspaceJobSnapshot(std::unique_ptr<OwnedWorkspaceJobSnapshot> owner,
                                  OrvexRuntimeWorkspaceJobSnapshot& record);

// The result a job hands the queue for a status of the interface; takes the status
// and frees it.
RuntimeResult ResultOf(OrvexRuntimeStatus status);

// The views prepared for jobs, over the same preparations as the snapshot exports.
Jobs::WorkspaceJobViewPreparers WorkspaceJobViewPreparers();

} // namespace Orvex::Native::Runtime
