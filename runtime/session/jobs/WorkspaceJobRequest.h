#pragma once

// The owned arguments of one workspace job: everything the host's record pointed to,
// copied on the thread that began the job, so the job never reads host memory.

#include "foundation/core/SettingValue.h"
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Jobs
{

inline constexpr std::uint32_t kFirstWorkspaceJobKind = 5;
inline constexpr std::uint32_t kLastWorkspaceJobKind = 93;
inline constexpr std::size_t kWorkspaceLaneCount = 7;

// The job kinds this runtime names in code; the host's record carries the number.
enum class WorkspaceJobKind : std::uint32_t
{
    FindMissingSourceFiles = 5,
    MatchMissingSourceFiles = 6,
    ApplyMissingSourceFileReplacements = 7,
    AddDynamicContentItems = 8,
    UpdateDynamicContentItem = 9,
    DeleteDynamicContentItems = 10,
    SetDynamicContentItemActive = 11,
    ReorderDynamicContentItems = 12,
    UpdateDynamicVideoContentRange = 13,
    UpdateSourceProviderPreview = 14,
    CloseSourceProviderPreview = 15,
    SourceProviderPreviewCommand = 16,
    ScanFaces = 18,
    OpenFaceGallery = 19,
    SetFaceSelection = 20,
    CloseFaceGallery = 21,
    ExportScreenshot = 22,
    MutateDynamicContentGroup = 23,
    QueryCameraDevices = 24,
    QueryCameraCapabilities = 25,
    ImportDroppedMedia = 26,
    PlaceCatalogSource = 28,
    ConfigureNormalOverlays = 29,
    SaveSettings = 30,
    ActivateScene = 31,
    SyncDynamicCameraGridSettings = 37,
    SourceCommand = 38,
    QueryWorkspace = 39,
    FilterCommand = 42,
    QueryFilterCatalog = 43,
    SetSceneEditSelection = 45,
    ReadSceneSourceNote = 46,
    SetSceneSourceNote = 47,
    SetStudioModeOptions = 52,
    ControlTransitionTBar = 53,
    SetSavedSceneTransitionDefault = 54,
    SetSavedSceneTransitionDuration = 55,
    PatchSettingTextSet = 57,
    QueryPlayback = 58,
    OpenAudioSourcePreview = 59,
    CloseAudioSourcePreview = 60,
    QueryAudioSourcePreview = 61,
    QueryGuests = 64,
    GuestCommand = 65,
    FileBrowserThumbnail = 66,
    IntegrationCommand = 67,
    MotionDocumentCommand = 68,
    OpenMediaPreview = 69,
    CloseMediaPreview = 70,
    ConfigureMediaPreviewAudio = 71,
    MediaPreviewCommand = 72,
    WorkspaceUtilityCommand = 73,
    PlatformChatMessageAction = 74,
    OutputCommand = 75,
    ReplayCommand = 76,
    PanelOperation = 77,
    EditMotionTemplateOverrides = 78,
    SetBrowserSourceAddress = 79,
    QueryBrowserSource = 80,
    DeleteMissingSourceFiles = 81,
    OBrowserCommand = 82,
    RemovePanelScene = 83,
    TogglePanelSceneItem = 84,
    SoloSceneItemSourceProperties = 85,
    ToggleSceneItemSourceSize = 86,
    ToggleActionCardChannel = 87,
    MutateSceneTabs = 89,
    VirtualSetCommand = 90,
    ControlMotionSourceBinding = 92,
    PdfAndQrCodeSourceCommand = 93,
};

// Kind numbers in the accepted range that name no job.
bool IsUnassignedWorkspaceJobKind(std::uint32_t kind) noexcept;

// The kinds whose arguments a family capture turns into a job function; begin
// refuses those whose capture this runtime does not have yet (all but the replay
// commands and queries and the panel operations).
bool IsCapturedWorkspaceJobKind(std::uint32_t kind) noexcept;

struct WorkspaceJobOutcome;

// A replay command turned into a call when the job was begun: it reads only what it
// copied then, and its status is the job's.
using WorkspaceReplayJobFunction = std::function<RuntimeResult(WorkspaceJobOutcome&)>;

// A panel operation turned into a call when the job was begun; it may write the job's
// progress value. Panel operations never look at the cancel flag.
using WorkspacePanelJobFunction =
    std::function<RuntimeResult(WorkspaceJobOutcome&, Core::MissingSourceFileScanProgress&)>;

// One setting change of a settings save, as the host passed it.
struct WorkspaceSettingMutation
{
    std::wstring key;
    Core::SettingValue value;
};

// The provider command a source, preview or media command carries: what the lanes
// and the coalescing of those kinds look at.
// A source provider command the host attached whole, for the source it names.
struct WorkspaceProviderCommand
{
    std::wstring sourceId;
    Providers::SourceProviderCommand command;
};

struct WorkspaceJobRequest
{
    std::uint32_t kind = 0;
    std::wstring text8;
    std::wstring text16;
    std::wstring text24;
    std::wstring text32;
    std::wstring text40;
    std::wstring text48;
    bool hasPlacement = false;
    double placementX = 0.0;
    double placementY = 0.0;
    double placementWidth = 0.0;
    double placementHeight = 0.0;
    std::uint32_t subKind = 0;
    std::int64_t number64 = 0;
    std::uint64_t number72 = 0;
    // Monotonic nanoseconds; stamped at admission for the stop of one output family.
    std::uint64_t admissionTime = 0;
    double value224 = 0.0;
    std::vector<Core::SourceSettingRecord> sourceSettings;
    std::vector<WorkspaceSettingMutation> settingMutations;
    std::vector<Core::FilterParameterValueRecord> filterParameters;
    std::optional<Core::SceneSourceNoteRecord> sceneSourceNote;
    std::optional<WorkspaceProviderCommand> providerCommand;
    std::vector<std::wstring> ids;
    std::vector<std::filesystem::path> paths;
    std::vector<Core::MissingSourceFileReplacementRecord> replacements;
    std::vector<Core::MissingSourceFileRecord> missingFiles;
    // Replay commands (kind 76): the call their capture made, and what it keeps alive.
    WorkspaceReplayJobFunction replayJob;
    std::uint64_t replayJobBytes = 0;
    // Panel operations (kind 77): likewise.
    WorkspacePanelJobFunction panelJob;
    std::uint64_t panelJobBytes = 0;
    // Output commands (kind 75): the family start or event selection their capture
    // copied, run the same way.
    WorkspaceReplayJobFunction outputJob;
    std::uint64_t outputJobBytes = 0;
    // Guest commands (kind 65): the copied record's guest operation.
    WorkspaceReplayJobFunction guestJob;
    std::uint64_t guestJobBytes = 0;

    WorkspaceJobRequest() = default;
    WorkspaceJobRequest(WorkspaceJobRequest&&) = default;
    WorkspaceJobRequest& operator=(WorkspaceJobRequest&&) = default;
    WorkspaceJobRequest(const WorkspaceJobRequest&) = delete;
    WorkspaceJobRequest& operator=(const WorkspaceJobRequest&) = delete;
    // Texts that may hold service keys are wiped before their memory is freed.
    ~WorkspaceJobRequest();

    // Overwrites the texts that carry secrets (the service keys of a settings
    // utility command) with zeros and empties them.
    void WipeSecretTexts() noexcept;
};

// Test hook: called with each secret text's storage right after it was overwritten
// and before it is freed; null (the default) calls nothing.
using SecretWipeObserver = void (*)(const wchar_t* data, std::size_t units);
void SetSecretWipeObserver(SecretWipeObserver observer) noexcept;

// What the request keeps alive, in bytes: the figure the queue's limits count.
std::uint64_t RequestBytes(const WorkspaceJobRequest& request);

// The worker lane (0 to 6) that runs the request.
unsigned WorkspaceLane(const WorkspaceJobRequest& request);

// Whether a new request may replace the newest queued job of the same target.
bool Coalescible(const WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime::Jobs
