#pragma once

// The result of one workspace job: one field for every kind of result, of which a
// job fills those of its kind. Prepared interface views are held untyped: the
// boundary prepared them and its read casts them back; each pointer's deleter is the
// view's dispose.

#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// One person of an open face gallery: its index in the analysis, whether it is picked
// for blurring, and the source id its preview is published under.
struct FaceGalleryEntry
{
    std::uint32_t personIndex = 0;
    bool selected = false;
    std::wstring previewId;

    bool operator==(const FaceGalleryEntry&) const = default;
};

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime::Jobs
{

struct WorkspaceJobOutcome
{
    std::wstring resultText;
    std::wstring detailText;
    std::vector<std::uint8_t> resultBytes;
    std::vector<std::wstring> resultTexts;
    std::wstring resultPath;
    std::uint64_t resultNumber = 0;
    std::shared_ptr<void> domain;
    std::shared_ptr<void> settings;
    std::shared_ptr<void> filterCatalog;
    std::shared_ptr<void> studioTransition;
    std::shared_ptr<void> replaySettings;
    // The replay query results (kind 76 from sub-kind 100): the two recorders' states,
    // the playback channels, a catalog and the texts of a tag file import.
    std::shared_ptr<void> replayRecorder;
    std::shared_ptr<void> replayRecorder2;
    std::shared_ptr<void> replayPlayback;
    std::shared_ptr<void> replayCatalog;
    std::wstring replayText1;
    std::wstring replayText2;
    // A replay recording estimate (kind 76 sub-kind 23), present from the moment the
    // job asked for it, filled or all zero.
    std::shared_ptr<void> recordingEstimate;
    // The guest rooms, participants and host inputs (kind 64).
    std::shared_ptr<void> guests;
    // Output commands (kind 75): a family start's snapshot, the family controls and the
    // output sessions, an account's or a selection's events and saved broadcast details.
    std::shared_ptr<void> outputView;
    std::shared_ptr<void> outputFamilyControl;
    std::shared_ptr<void> outputSessions;
    std::shared_ptr<void> broadcastEvents;
    std::shared_ptr<void> broadcastCreateDefaults;
    std::shared_ptr<void> sceneSourceNote;
    // The byte estimate of the note view, which the cap of a note outcome allows for.
    std::uint64_t sceneSourceNoteBytes = 0;
    // What the other interface views above keep alive, as the boundary measured them
    // once the job had run.
    std::uint64_t viewBytes = 0;
    std::uint32_t statusCode = 0;
    std::wstring message;
    std::wstring resultId;
    std::uint64_t affectedCount = 0;
    std::uint64_t processedCount = 0;
    std::uint32_t settingsSaveDisposition = 0;
    // The installed templates a missing template may be replaced by (kind 5).
    std::vector<Core::SourceTemplateOptionRecord> templateOptions;
    std::vector<Core::MissingSourceFileRecord> missingSourceFiles;
    std::vector<Core::MissingSourceFileMatchRecord> missingSourceFileMatches;
    // The cameras (kind 24) or one camera's formats (kind 25) the library listed.
    std::vector<Media::CameraNativeDevice> cameraDevices;
    std::vector<Media::CameraNativeCapabilityRecord> cameraCapabilities;
    // Face jobs: the filter's analysis asset id and the gallery they opened.
    std::wstring faceAnalysisAssetId;
    std::vector<FaceGalleryEntry> faceGallery;
    // The interface record a panel operation filled (kind 77), freed by its dispose;
    // the sub-kind that made it tells the host its type.
    // The playback rows of a playback query (kind 58) in the order of its ids, each a
    // prepared interface record freed by its dispose; the read copies them side by side.
    std::vector<std::shared_ptr<void>> playbackSnapshotOwners;
    std::uint64_t playbackSnapshotBytes = 0;
    // The audio source preview a preview query read (kind 61), freed by its dispose.
    std::shared_ptr<void> audioSourcePreview;
    // The navigation state of a browser source (kind 80).
    std::optional<Providers::SourceProviderBrowserSnapshot> browserSnapshot;
    std::shared_ptr<void> panelResult;
    std::uint32_t panelResultKind = 0;
    std::uint64_t panelResultBytes = 0;

    WorkspaceJobOutcome() = default;
    WorkspaceJobOutcome(WorkspaceJobOutcome&&) = default;
    WorkspaceJobOutcome& operator=(WorkspaceJobOutcome&&) = default;
    WorkspaceJobOutcome(const WorkspaceJobOutcome&) = delete;
    WorkspaceJobOutcome& operator=(const WorkspaceJobOutcome&) = delete;
};

inline constexpr std::uint64_t kOutcomeCapBytes = 8388608;
inline constexpr std::uint64_t kNoteOutcomeCapBytes = 29360128;
inline constexpr std::uint64_t kKeptJobBytes = 33554432;

// What the outcome keeps alive, in bytes (the views of the workspace, settings,
// filter catalog, studio transition and replay settings are not counted).
std::uint64_t OutcomeBytes(const WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
