#pragma once

// The runtime's one application session: the frame of its construction (the
// start-up outcome, the ordered stage table and its timing marks), of its
// destruction (the ordered shutdown table around the drain of host calls,
// operations and callbacks), the host's callbacks and events, start-up
// cancellation and restart, and the activity counts behind quiescence.
//
// Areas of the engine plug into the frame through rows of the two tables
// (ApplicationSessionTables); each area adds its rows when it is built. An area
// without rows has nothing that could fail, so its outcome reads "not failed" and
// none of its timing marks is logged.

#include "foundation/platform/HardwareFacts.h"
#include "foundation/threading/AtomicSharedPtr.h"
#include "foundation/threading/JoiningThread.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/guest/GuestScreenShares.h"
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"
#include "runtime/ops/ArtifactManifest.h"
#include "runtime/ops/OperationsValueFormat.h"
#include "runtime/ops/PackagedDocuments.h"
#include "runtime/ops/ReleaseUpdate.h"
#include "runtime/output/OutputMarkingRecords.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/CameraDiagnosticsRegistration.h"
#include "runtime/session/GlobalAudioRuntimeBindings.h"
#include "runtime/session/OutputFamilyControls.h"
#include "runtime/session/OutputFamilyStart.h"
#include "runtime/session/RenderStateStageTiming.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/SourceRenderContexts.h"
#include "runtime/session/SpeechLiveCaptionDemand.h"
#include "runtime/session/triggers/TriggerCommandRequest.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Records of the trigger interface an external command executor receives; the
// session only keeps the executor, so it never needs their layout.
struct OrvexRuntimeExternalCommandExecuteArgs;
struct OrvexRuntimeExternalCommandExecuteResult;

namespace Orvex::Native::Runtime::Ops
{
class OperationsService;
class ReleaseUpdateService;
struct OperationsResult;
struct OperationsFact;
struct OperationsSnapshot;
struct OperationsPerformanceSnapshot;
struct MemoryPolicySnapshot;
} // namespace Orvex::Native::Runtime::Ops

namespace Orvex::Native::Browser
{
class OBrowserCapture;
} // namespace Orvex::Native::Browser

namespace Orvex::Native::Guest
{
class GuestSession;
struct GuestSnapshot;
struct GuestRoomRecord;
struct GuestParticipantRecord;
struct GuestHostInputRecord;
struct GuestRoomOptions;
struct GuestCardOrderMove;
enum class GuestWriteMode : std::uint32_t;
enum class GuestParticipantStage : std::uint32_t;
enum class GuestReturnFeedKind : std::uint32_t;
struct GuestHostVideoFrame;
struct GuestHostAudioBlock;
} // namespace Orvex::Native::Guest

namespace Orvex::Native::Integrations
{
struct IntegrationStatus;
class IntegrationsSession;
struct IntegrationsSnapshot;
struct DataSourceDefinition;
struct DataSourceSnapshot;
struct PlatformChatAutomaticSettings;
struct PlatformChatSnapshot;
struct PlatformChatBroadcastMutationPlan;
} // namespace Orvex::Native::Integrations

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
class ISourceProviderSecretResolver;
class ISourceProviderTransitionPresetSource;
struct SourceProviderGuestInfoTemplateSettingsSnapshot;
struct SourceProviderResult;
} // namespace Orvex::Native::Runtime::Providers

namespace Orvex::Native::Core
{
class CoreSession;
struct TriggerRuleEdit;
struct TriggerActionEdit;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Motion
{
class MotionSession;
struct MotionTemplateAuthoringRenderSettings;
struct MotionTemplateDocumentCommand;
struct MotionTemplateDocumentSnapshot;
struct MotionTemplateDocumentDelta;
struct MotionTemplateCatalogSnapshot;
struct MotionSourceDescriptorSnapshot;
struct MotionTemplateDesignerHitTestArgs;
struct MotionTemplateDesignerHitTestResult;
struct MotionTemplateDesignerDragBeginArgs;
struct MotionTemplateDesignerDragUpdateArgs;
struct MotionTemplateLibraryPage;
struct MotionTemplateInstanceSaveDestination;
struct MotionResult;
} // namespace Orvex::Native::Motion
namespace Orvex::Native::Runtime::Av
{
class IRuntimeVideoSink;
} // namespace Orvex::Native::Runtime::Av
namespace Orvex::Native::Graphics
{
struct MotionDesignerRenderState;
} // namespace Orvex::Native::Graphics
namespace Orvex::Native::Graphics
{
struct GraphicsBrowserTransitionSettings;
struct SceneRenderVisibilityTransitionStart;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Audio
{
class AudioGraphSession;
class IAudioFilterDedicatedOutputFactory;
struct AudioGraphSnapshot;
struct AudioMeterFrameSnapshot;
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Core
{
struct CoreResult;
struct DomainSnapshot;
struct SettingSnapshot;
struct ShortcutStateSnapshot;
struct LayoutRecord;
struct OutputProfileRecord;
struct OutputProfileEdit;
struct DynamicContentItemRecord;
struct DynamicMediaTemplateRecord;
struct DynamicMediaTemplateFieldValueRecord;
struct DynamicMediaTemplateLayoutStateRecord;
struct DomainTransform;
struct RenderProfileRecord;
struct CustomLayoutPresetRecord;
struct ShortcutMatchResult;
struct CollectionProfileRecord;
struct FilterCatalogRecord;
struct StudioTransitionSnapshot;
struct SceneItemRecord;
struct SourceDefinitionRecord;
struct SourcePresentationFlags;
struct SourceTypeMetadataRecord;
struct LayoutPresetOptionRecord;
struct SceneSourceNoteRecord;
struct FilterParameterValueRecord;
struct SourceSettingRecord;
struct DomainTransform;
struct DomainCrop;
struct DomainBounds;
struct ChannelLayerSettingsUpdate;
struct BroadcastCreateDefaultsRecord;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core::Security
{
struct BroadcastAccountStreamTarget;
struct BroadcastEventSummary;
} // namespace Orvex::Native::Core::Security

namespace Orvex::Native::Output
{
struct OutputDependencySnapshot;
} // namespace Orvex::Native::Output

namespace Orvex::Native::Media
{
class OmtRuntime;
struct OmtSource;
} // namespace Orvex::Native::Media

namespace Orvex::Native::Replay
{
struct ReplayBufferSnapshot;
struct ReplayExportRequest;
struct ReplayExportResult;
class ReplayBufferSession;
struct ReplayEventMarkRequest;
struct ReplayEventMarkResult;
struct ReplayCatalogFilterRequest;
struct ReplayCatalogFilterResult;
struct ReplayCatalogSnapshot;
struct ReplayCatalogMutationRequest;
struct ReplayCatalogMutationResult;
struct ReplaySessionListResult;
struct ReplayRecordingStorageEstimate;
struct ReplayPlaybackSnapshot;
struct ReplayPlaybackChannelControlRequest;
struct ReplayPlaybackTargetControlRequest;
struct ReplayPlaylistPlaybackRequest;
struct ReplayEventQueuePlaybackRequest;
enum class ReplayChannelId : std::uint32_t;
enum class ReplayControlTarget : std::uint32_t;
} // namespace Orvex::Native::Replay

namespace Orvex::Native::Graphics
{
struct GraphicsTransitionStart;
struct SceneRenderState;
struct SceneRenderVisibilityTransitionStart;
struct GuestScreenRenderPlacement;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Core
{
struct SceneEditSnapshot;
struct StudioRenderSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core::VirtualSets
{
struct ScenePreview;
} // namespace Orvex::Native::Core::VirtualSets

namespace Orvex::Native::Output
{
class OutputCoordinator;
class OutputMarkingCoordinator;
struct OutputMarkingLayoutSnapshot;
} // namespace Orvex::Native::Output

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct GraphicsSessionSnapshot;
struct SourceFrameCacheSourceSnapshot;
} // namespace Orvex::Native::Graphics

// The display records the session takes from the display exports.
namespace Orvex::Native::Runtime
{
class MotionGraphicsGpuFrameRenderer;
class OBrowserSession;
struct OBrowserSessionDeleter
{
    void operator()(OBrowserSession* session) const noexcept;
};
struct ReplayExportArguments;
struct InstantReplaySaveArguments;
struct ReplayExportJobRecord;
struct ReplayExportJobSnapshotState;
struct GraphicsDisplayAttachRequest;
struct GraphicsDisplayResizeRequest;
struct GraphicsDisplayDetachRequest;
struct GraphicsDisplayInputRequest;
struct DrawSourceCommandRequest;
struct SceneZoomCommandRequest;
struct GraphicsDisplayRegistration;
class SourceDemandRefresh;
class SourceDemandRefreshWorker;
struct VirtualCameraSlotSettingsState;
struct VirtualCameraSlotStateSnapshot;
struct FileBrowserQuery;
struct FileBrowserObserverTable;
struct SceneEditHitTestArguments;
struct GraphicsTopologySnapshot;
struct DesignerRenderStateUpdate;
struct DesignerImageExportRequest;
struct ProjectorPolicyState;
struct ProjectorWindowState;
struct ExternalPanelWindowState;
struct CustomBrowserDockState;
struct FollowMeState;
struct GraphicsScreenshotExportRequest;
} // namespace Orvex::Native::Runtime
namespace Orvex::Native::Runtime::VirtualCamera
{
class VirtualCameraPublisherSession;
} // namespace Orvex::Native::Runtime::VirtualCamera
namespace Orvex::Native::Graphics
{
struct DisplayFeedDescriptor;
struct SceneEditHitTestResult;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Core
{
struct SourceVideoDimensionsChange;
}

namespace Orvex::Native::Runtime::Jobs
{
struct WorkspaceJobRequest;
struct WorkspaceJobRecord;
struct WorkspaceJobOutcome;
struct WorkspaceJobView;
class WorkspaceJobQueue;
struct WorkspaceJobQueueDeleter
{
    void operator()(WorkspaceJobQueue* queue) const noexcept;
};
// A view the boundary prepares for a job, held untyped; null with a failure status.
using WorkspaceJobViewPreparer = std::function<RuntimeResult(const ApplicationSession&, std::shared_ptr<void>&)>;
struct WorkspaceJobViewPreparers
{
    WorkspaceJobViewPreparer domain;
    WorkspaceJobViewPreparer settings;
    WorkspaceJobViewPreparer studioTransition;
    WorkspaceJobViewPreparer filterCatalog;
    WorkspaceJobViewPreparer guests;
    // The one-filter catalog and its workspace view of a quick filter target (target id,
    // filter kind).
    std::function<RuntimeResult(const ApplicationSession&, const std::wstring&, const std::wstring&,
                                std::shared_ptr<void>&, std::shared_ptr<void>&)>
        quickFilter;
    // The note view of an owner (kind 1 to 3, id), with the bytes the view keeps alive.
    std::function<RuntimeResult(const ApplicationSession&, std::uint32_t, const std::wstring&, std::shared_ptr<void>&,
                                std::uint64_t&)>
        note;
    // The playback row of one source id, with the bytes the row keeps alive; code 4
    // when no source of that id is ready.
    std::function<RuntimeResult(const ApplicationSession&, const std::wstring&, std::shared_ptr<void>&,
                                std::uint64_t&)>
        playback;
    // What the interface views of an outcome keep alive, in bytes.
    std::function<std::uint64_t(const WorkspaceJobOutcome&)> viewBytes;
    // The meter and counters of one audio source preview (preview id).
    std::function<RuntimeResult(const ApplicationSession&, const std::wstring&, std::shared_ptr<void>&)>
        audioSourcePreview;
    // The output family controls (false) or their start-up progress (true).
    std::function<RuntimeResult(ApplicationSession&, bool, std::shared_ptr<void>&)> outputControls;
    std::function<RuntimeResult(const ApplicationSession&, std::shared_ptr<void>&)> outputSessions;
    // The events of an account (account id, event id or blank for all of them).
    std::function<RuntimeResult(ApplicationSession&, const std::wstring&, const std::wstring&, std::shared_ptr<void>&)>
        broadcastEvents;
    // The saved broadcast details of an output profile (profile id, mode 0 to 2).
    std::function<RuntimeResult(ApplicationSession&, const std::wstring&, std::uint32_t, std::shared_ptr<void>&)>
        broadcastDefaults;
};
} // namespace Orvex::Native::Runtime::Jobs

namespace Orvex::Native::Core
{
struct SavedSceneTransitionRecord;
struct TransitionBoardRuleRecord;
struct TriggerRecord;
struct TriggerActionRecord;
struct AutoSwitcherRecord;
struct AutoSwitcherItemEdit;
struct AutoSwitcherSettingsPatch;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Graphics
{
class GraphicsStingerVideoClip;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

class VisibilityStingerClipCache;
struct ResolvedTransitionCommand;
struct AutoSwitcherRuntimePlan;
class CommittedStateObserver;
struct StateObserverRegistration;
namespace Triggers
{
class TriggerScheduler;
}
namespace SoundEffects
{
class Session;
struct SoundEffectsRequest;
} // namespace SoundEffects

class ApplicationSession;
class StateFactPump;
struct CoreDomainViewSource;
class AudioEndpointPreviewSession;
class AudioEndpointFileRecorderSession;
struct AudioEndpointPreviewSnapshot;
struct ReplaySettingsState;
struct ReplayRunningBufferState;
struct SceneAudioInputs;
struct AudioControlRequest;

// The host's event callback: called on whatever engine thread raised the event,
// never under a session lock.
using HostEventCallback = void (*)(void* context, std::uint32_t event, const void* payload, std::uint32_t payloadSize);

struct HostDispatcher
{
    HostEventCallback callback = nullptr;
    void* context = nullptr;
};

// The events raised through the dispatcher; every payload is null with size 0.
namespace HostEvents
{
inline constexpr std::uint32_t DispatcherRegistered = 1;
inline constexpr std::uint32_t StartupCancelled = 2;
inline constexpr std::uint32_t CommittedStateChanged = 3;
} // namespace HostEvents

using ExternalCommandExecutorCallback = void (*)(void* context, const OrvexRuntimeExternalCommandExecuteArgs* request,
                                                 OrvexRuntimeExternalCommandExecuteResult* result);

// The longest wait for a restarted process's parent.
inline constexpr std::uint32_t RestartWaitMaximumMilliseconds = 300000;

// What quiescence looks like at one moment. Quiescent: no host callback in flight,
// no open operation and no automatic switcher run.
struct QuiescenceState
{
    bool startupCancelled = false;
    bool quiescent = false;
    std::uint32_t callbacksInFlight = 0;
    std::uint32_t openOperations = 0;
};

// The areas whose start-up failures the outcome records.
enum class StartupArea : std::uint32_t
{
    None = 0,
    Operations,
    Core,
    Graphics,
    Audio,
    Output,
    Replay,
    Guest,
    Integrations,
    SourceProviders,
};

// What construction found: per area a failed flag and a user message, the core
// failure's detail and native error, and the notice shown when saved content could
// not be rendered. Written by construction (and, for guest and source providers,
// by first-run collection creation); nothing clears it.
struct StartupOutcome
{
    bool coreStartupFailed = false;
    bool graphicsStartupFailed = false;
    bool audioStartupFailed = false;
    bool outputStartupFailed = false;
    bool replayStartupFailed = false;
    bool guestStartupFailed = false;
    bool integrationsStartupFailed = false;
    bool sourceProvidersStartupFailed = false;
    bool operationsStartupFailed = false;
    std::wstring startupContentNotice;
    std::wstring coreStartupMessage;
    std::wstring coreStartupDetail;
    std::uint32_t coreStartupNativeError = 0;
    std::wstring graphicsStartupMessage;
    std::wstring audioStartupMessage;
    std::wstring outputStartupMessage;
    std::wstring replayStartupMessage;
    std::wstring guestStartupMessage;
    std::wstring integrationsStartupMessage;
    std::wstring sourceProvidersStartupMessage;
    std::wstring operationsStartupMessage;

    // False for StartupArea::None.
    bool Failed(StartupArea area) const noexcept;
    // Sets the area's flag and message; None records nothing.
    void RecordFailure(StartupArea area, std::wstring message);
};

// What a start-up stage works with.
class StartupContext
{
public:
    StartupContext(ApplicationSession& session, StartupOutcome& outcome) noexcept;

    ApplicationSession& Session() noexcept { return session; }
    StartupOutcome& Outcome() noexcept { return outcome; }

    // Logs "<label>: <ms> ms" under "Startup timing" at Info: the whole
    // milliseconds since the previous mark (or since the payload root was
    // resolved), rounded toward zero; the mark then moves to now.
    void Mark(std::wstring_view label);

    // Records a failure that a stage reports without throwing.
    void Fail(StartupArea area, std::wstring message) { outcome.RecordFailure(area, std::move(message)); }
    void FailCore(std::wstring message, std::wstring detail, std::uint32_t nativeError);

private:
    friend class ApplicationSession;
    ApplicationSession& session;
    StartupOutcome& outcome;
    std::chrono::steady_clock::time_point lastMark;
};

// What happens to an exception that leaves a stage's body.
enum class StartupFailurePolicy : std::uint32_t
{
    // Record the stage's area as failed with the stage's failure message, reset the
    // area and go on.
    Record = 1,
    // Reset the area and go on; nothing is recorded.
    Swallow = 2,
    // The exception leaves the constructor.
    Propagate = 3,
};

// One row of the start-up table. Rows run in ascending order (rows of one order in
// the order given).
struct StartupStage
{
    std::uint32_t order = 0;
    std::wstring name;
    // The stage does nothing when any of these areas has failed by then.
    std::vector<StartupArea> requiredAreas;
    // Where an escaping exception is recorded (policy Record).
    StartupArea area = StartupArea::None;
    StartupFailurePolicy onException = StartupFailurePolicy::Record;
    std::wstring failureMessage;
    std::function<void(StartupContext&)> run;
    // Destroys what the stage built, after an exception it recorded or swallowed.
    std::function<void(ApplicationSession&)> reset;
};

// A row that only logs a timing mark; always runs, and a failure to log leaves the
// constructor.
StartupStage StartupTimingMark(std::uint32_t order, std::wstring label);

enum class ShutdownPhase : std::uint32_t
{
    // After the session is marked closing, before the drain of host calls,
    // operations and callbacks: stops the workers that could start new work.
    BeforeDrain = 1,
    // After the drain: completes what must be completed and takes the areas down.
    AfterDrain = 2,
    // In the destructor, after BeginDestroy: gives up process-wide registrations.
    Release = 3,
};

// One row of the shutdown table; rows of a phase run in ascending order.
struct ShutdownStep
{
    std::uint32_t order = 0;
    std::wstring name;
    ShutdownPhase phase = ShutdownPhase::AfterDrain;
    std::function<void(ApplicationSession&)> run;
};

struct ApplicationSessionTables
{
    std::vector<StartupStage> startup;
    std::vector<ShutdownStep> shutdown;
};

// The rows of every area built into this library.
ApplicationSessionTables DefaultApplicationSessionTables();

// The source provider catalog's rows: its start-up stage (order 19) and its
// shutdown and reset after the drain (order 20).
void AppendSourceProviderSessionRows(ApplicationSessionTables& tables);
// The audio endpoint previews' and recordings' shutdown (order 18, after the drain).
void AppendAudioEndpointPreviewSessionRows(ApplicationSessionTables& tables);
// The OMT discovery runtime's release after the replay buffers stop (order 25, after
// the drain; appended after the replay rows).
void AppendOmtDiscoverySessionRows(ApplicationSessionTables& tables);

// The source demand refresh worker's rows: its start after the initial render (order
// 22) and its stop before the drain (order 3).
void AppendSourceDemandRefreshSessionRows(ApplicationSessionTables& tables);
// The workspace job queue's row: its workers stopped before the drain (order 4).
void AppendWorkspaceJobSessionRows(ApplicationSessionTables& tables);
// The committed-state observer closed first thing in shutdown (order 2) and the
// trigger scheduler stopped after the job workers (order 5), both before the drain.
void AppendStateObserverSessionRows(ApplicationSessionTables& tables);

// The core session's rows: its start-up stage (order 5) with the timing mark after it
// (order 6), and its clean close after the drain (order 30).
void AppendCoreSessionRows(ApplicationSessionTables& tables);

// The graphics session's rows: its start-up stage (order 8) with the timing mark after
// it (order 9), the removal of its audio frame providers (order 26) and its stop
// (order 28) after the drain.
void AppendGraphicsSessionRows(ApplicationSessionTables& tables);
// The recording marks' rows: the marking coordinator's start (order 10; it needs the
// core area and records a failure as the output area's) and the storing of the final
// marks after the drain (order 12).
void AppendOutputMarkingSessionRows(ApplicationSessionTables& tables);

// The operations service's rows: its creation before every other area (order 2), usage
// analytics with the saved consent and diagnostics policy after "Core and provider
// discovery" (order 7), health snapshots and the release update service after the
// initial render (order 23), the release update service's stop before the drain (order
// 3) and the stop of usage analytics and health snapshots after the drain (order 14).
// The service itself goes with the session's last member.
void AppendOperationsSessionRows(ApplicationSessionTables& tables);
// The start-up message of a failed area as the user may see it: one fixed sentence
// for a text with a path, an address or an implementation term; otherwise the text
// with the internal "Native ..." component names turned into the areas' names.
std::wstring SanitizeStartupMessage(std::wstring message);
// An operations result as a runtime result: a key resolved in the interface language,
// the category from the code, severity error, "abandon the operation".
RuntimeResult OperationsResultToRuntimeStatus(const Ops::OperationsResult& result);
// An integrations result as a runtime result: codes 1 and 2 give 1 and 4, every other
// failure 8; the message is the key's text in the interface language, else the
// result's own message, else "The connection could not complete the operation.".
RuntimeResult IntegrationResultToRuntimeStatus(const Integrations::IntegrationStatus& status);
// The integrations session's rows: its start-up stage (order 16; it needs the core,
// graphics, audio, output, replay and guest areas not to have failed) with the timing
// mark after it (order 17), and its shutdown after the drain (order 21).
void AppendIntegrationsSessionRows(ApplicationSessionTables& tables);
// The guest session's rows: its start-up stage (order 15; it needs the core, graphics,
// audio, output and replay areas), the timing mark "Guest and remote providers" after
// the source providers (order 20), its shutdown (order 19, after the drain, before the
// source providers) and its release after them (order 22).
void AppendGuestSessionRows(ApplicationSessionTables& tables);
// The saved automatic platform chat settings into `settings`, validated: a filter text
// that is not a JSON array of texts fails validation. Throws std::runtime_error for a
// filter that is not valid UTF-8.
RuntimeResult ReadAutomaticChatSettings(const Core::CoreSession& core,
                                        Integrations::PlatformChatAutomaticSettings& settings);
// The automatic chat filters as stored: a JSON array of texts. Throws std::runtime_error
// when the UTF-8 text cannot be converted back.
std::wstring SerializeAutomaticChatFilters(const std::vector<std::wstring>& filters);
// The motion session's row: its start-up stage (order 18; it needs the core,
// graphics, audio, output, replay, guest and integrations areas not to have failed),
// whose failures are swallowed.
void AppendMotionSessionRows(ApplicationSessionTables& tables);
// The output coordinator's rows: its start-up stage (order 13; it needs the core,
// graphics and audio areas) and its stop before the drain (order 9).
void AppendOutputSessionRows(ApplicationSessionTables& tables);
// The audio graph's rows: its start-up stage (order 11; it needs the core and the
// graphics areas) and, after the drain, the removal of its input control observer and
// its stop (order 27).
void AppendAudioSessionRows(ApplicationSessionTables& tables);
// The bus a user-facing text names: "master", "busmaster" or "0" the master bus, "1"
// to "8", "a" to "h" and "bus" with one letter "a" to "h" the buses 1 to 8, in any
// letter case, trimmed and without spaces, "-" and "_"; nothing for any other text.
std::optional<std::uint32_t> TryMapAudioBusText(std::wstring_view text);

// The start-up render of the saved collection (order 21): it runs when no area has
// failed and leaves the content notice when the first refresh fails.
void AppendRenderStateRows(ApplicationSessionTables& tables);

// The replay recorders' rows: their start-up stage (order 14; it needs the core,
// graphics, audio and output areas) and their stop after the drain (order 25), again
// on release for a destroy whose drain failed.
void AppendReplaySessionRows(ApplicationSessionTables& tables);

// Set once the session has been destroyed and its members released.
class SessionDestructionSignal
{
public:
    void Signal() noexcept;
    void Wait() noexcept;
    bool Signalled() noexcept;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool destroyed = false;
};

// True while the calling thread runs a host callback raised by the session.
bool IsInsideHostCallback() noexcept;

// One preview guide as it is read and written: its id, whether it shows and its colour.
struct PreviewGuideSettingState
{
    std::wstring id;
    bool enabled = false;
    std::wstring color;
};

class ApplicationSession
{
public:
    // The output format of the motion template designer's surface, resolved from the
    // designer settings; not valid until every preset they name resolved.
    struct MotionDesignerSurfaceRenderSettings
    {
        bool Valid = false;
        std::uint32_t OutputWidth = 0;
        std::uint32_t OutputHeight = 0;
        std::uint32_t FrameRateNumerator = 0;
        std::uint32_t FrameRateDenominator = 0;
        std::uint32_t VideoBitrateKbps = 0;
        std::uint32_t VideoKeyframeIntervalSeconds = 0;
        std::uint32_t AudioSampleRate = 0;
        std::uint32_t AudioChannelCount = 0;
        std::uint32_t AudioBitrateKbps = 0;
        std::wstring CodecVideoEncoder;
        std::wstring CodecAudioEncoder;
        std::wstring FrameType;
        std::uint32_t PixelFormat = 0; // OrvexRuntimePixelFormat
        std::uint32_t ColorSpace = 0;
        std::uint32_t ColorRange = 0;
        std::uint32_t TransferFunction = 0;
        std::uint32_t SdrWhiteLevelNits = 0;
        std::uint32_t HdrNominalPeakLevelNits = 0;
        bool HdrEnabled = false;
        std::uint32_t ResizePolicy = 4; // 1 exact size, 2 fit with padding, 3 fill with crop, 4 stretch
        std::uint32_t ScaleQuality = 1; // 1 bicubic
    };

    // Builds the session from the host's command line with every area's rows.
    explicit ApplicationSession(std::vector<std::wstring> arguments);
    // With the given tables (tests drive their own stages through it).
    ApplicationSession(std::vector<std::wstring> arguments, ApplicationSessionTables tables);
    ~ApplicationSession();

    ApplicationSession(const ApplicationSession&) = delete;
    ApplicationSession& operator=(const ApplicationSession&) = delete;

    const std::vector<std::wstring>& Arguments() const noexcept { return arguments; }
    const std::filesystem::path& PayloadRoot() const noexcept { return payloadRoot; }
    const StartupOutcome& Outcome() const noexcept { return outcome; }

    // The status of runtime creation: success unless the core area failed; the
    // failure writes a diagnostic report and answers code 8.
    RuntimeResult CoreStartupStatus() const;

    // Closes the session to new work, runs the shutdown table's BeforeDrain rows,
    // waits without limit until no host call, operation or callback remains, runs
    // the AfterDrain rows and wakes every waiter. Runs once; later calls return at
    // once. Throws std::runtime_error("Runtime call drain failed") when the drain
    // cannot run; a row that throws does not stop the rows after it, and the first
    // such failure is rethrown at the end.
    void BeginDestroy();
    bool IsDestroying() const;

    // Host callbacks and events.
    // A dispatcher without a callback is refused with code 1.
    RuntimeResult RegisterDispatcher(const HostDispatcher& dispatcher);
    struct ExternalCommandExecutor
    {
        ExternalCommandExecutorCallback callback = nullptr;
        void* context = nullptr;
        // Lays a trigger command out as the callback's records and calls it; installed by
        // the boundary beside the callback.
        TriggerCommandBridge bridge;
    };
    // A null callback removes the executor.
    RuntimeResult RegisterExternalCommandExecutor(const ExternalCommandExecutor& executor);
    // Raises an event through the registered dispatcher, outside every session lock
    // and under a callback lease; nothing without a dispatcher or once destruction
    // has begun. Never fails.
    void RaiseEvent(std::uint32_t event, const void* payload, std::uint32_t payloadSize) noexcept;

    ExternalCommandExecutor CopyExternalCommandExecutor() const;

    // Start-up cancellation and restart.
    RuntimeResult CancelStartup();
    RuntimeResult PrepareApplicationRestart();
    bool IsApplicationRestartPrepared() const;
    static RuntimeResult WaitForRestartParent(const std::vector<std::wstring>& arguments,
                                              std::uint32_t timeoutMilliseconds);
    // Outputs active or in transition; restart preparation refuses while true.
    bool HasActiveOrTransitioningOutputs() const;

    // Activity counts. The begins refuse once destruction has begun.
    bool TryBeginRuntimeCall() noexcept;
    void CompleteRuntimeCall() noexcept;
    bool TryBeginOperation() noexcept;
    void CompleteOperation() noexcept;
    bool WaitForDestroyCallAndCallbackDrain() noexcept;
    QuiescenceState QueryQuiescence() const;
    bool WaitForQuiescence(std::uint32_t timeoutMilliseconds) const;
    // The automatic switcher reports its runs here; a run keeps the session from
    // counting as quiescent.
    void SetAutoSwitcherRunning(bool running) noexcept;

    // Hands a usage signal (kind, value, surface) to the operations area; nothing
    // without one.
    void RecordUsageSignal(std::uint32_t a, std::uint32_t b, std::uint64_t c) noexcept;

    // Exists from its start-up stage (before every other area) until the session's last
    // member goes; null when it could not start.
    Ops::OperationsService* OperationsService() const noexcept { return operationsService.get(); }
    void StartOperationsService(StartupContext& context);
    // Usage analytics with the saved consent, then the saved diagnostics policy; a
    // policy that cannot be applied is recorded under the operations area.
    void StartOperationsAnalyticsAndPolicy(StartupContext& context);
    // "analytics.enabled" as the consent (false without a core session or a readable
    // setting).
    void ApplyUsageAnalyticsConsentFromCore() noexcept;
    // The saved "diagnostics.*" settings as the diagnostics policy.
    RuntimeResult ApplyDiagnosticsPolicyFromCore();
    void StopOperationsWorkers() noexcept;
    void ResetOperationsService() noexcept;
    // What only the running session knows of the machine, for the hardware inventory:
    // the active graphics backend and capability level and every graphics adapter.
    // Polls for the lifecycle lock in 1 ms steps and gives up (empty) on a stop.
    std::vector<Platform::Foundation::HardwareDiagnosticFact>
    CollectHardwareDiagnosticFacts(Core::Threading::StopToken stop) const;

    // ---- The operations snapshot, performance figures and forwarders ---------------------
    // The labelled facts of every area, the operations service's rows first. With a stop
    // token that can stop, the session mutex is polled (1 ms) and a stop answers code 6;
    // statisticsOnly gives the statistics panel's short list instead.
    RuntimeResult CopyOperationsSnapshot(Ops::OperationsSnapshot& snapshot, Core::Threading::StopToken stop,
                                         bool includeDetails, bool statisticsOnly) const;
    // CPU, GPU memory, render frame rate and memory policy for the status bar.
    RuntimeResult CopyOperationsPerformanceSnapshot(Ops::OperationsPerformanceSnapshot& snapshot) const;
    // The main fact list; the caller holds the session mutex (WorkspaceEditMutex).
    std::vector<Ops::OperationsFact>
    BuildOperationsFactsLocked(const std::optional<Graphics::GraphicsSessionSnapshot>& graphics,
                               const std::vector<Graphics::SourceFrameCacheSourceSnapshot>& sourceFrames,
                               const Ops::MemoryPolicySnapshot& memory, const std::wstring& graphicsError,
                               bool includeDetails) const;
    // Without an operations service each answers code 8 "Native Operations service is
    // unavailable." (the help route: "Orvex Help" without an address; the document:
    // "Product information is unavailable.").
    RuntimeResult ExportOperationsDiagnosticReport(const std::filesystem::path& destination) const;
    RuntimeResult CleanupOldOperationsDiagnosticLogs(std::uint32_t retentionDays) const;
    RuntimeResult ExportOperationsArtifactManifest(Ops::OperationsArtifactExportKind kind,
                                                   const std::filesystem::path& destination) const;
    RuntimeResult RecordOperationsManagedErrorEvent(const std::wstring& source, const std::wstring& message,
                                                    const std::wstring& detail, bool fatal,
                                                    std::uint32_t managedThreadId) const;
    RuntimeResult RecordOperationsWatchdogHeartbeat(const std::wstring& source, const std::wstring& detail) const;
    RuntimeResult OpenOperationsShellTarget(const std::wstring& target, const std::wstring& label) const;
    Ops::OperationsHelpRoute ResolveOperationsHelpRoute(Ops::OperationsHelpTarget target) const;
    RuntimeResult ReadOperationsDocument(Ops::OperationsDocumentKind kind, std::wstring& text) const;
    // The motion remote image cache; code 8 while the session has no motion session.
    RuntimeResult ClearDownloadedImageCache();
    // Under the session mutex; refused (code 8) while closing or without the service.
    RuntimeResult ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand command, std::wstring_view argument);
    Ops::ReleaseUpdateSnapshot CopyReleaseUpdate() const;
    // The host's small persistent data: code 7 without a core session, and for the
    // window sizes also once destruction has begun.
    RuntimeResult AssistantHistory(bool save, std::wstring& history);
    RuntimeResult LoadDesktopWindowSizes(std::wstring& json);
    RuntimeResult SaveDesktopWindowSize(const std::wstring& key, std::uint32_t width, std::uint32_t height);
    // The late start-up stage: health snapshots and hardware facts with the operations
    // service, then the release update service over an open core session.
    void StartOperationsLateServices(StartupContext& context);
    void StopReleaseUpdateService() noexcept;

    std::shared_ptr<SessionDestructionSignal> DestructionSignal() const noexcept { return destructionNotice.signal; }

    // Source providers. The catalog exists from its start-up stage until a failed
    // registration or shutdown resets it; null outside that span. Callers use it
    // from the constructing thread or while the session is alive and not resetting.
    Providers::SourceProviderCatalog* SourceProviders() const noexcept { return sourceProviderCatalog.get(); }
    // The start-up stage's body: creates the catalog, wires it to the session and
    // registers the providers in their fixed order. The first failed registration
    // records its message under the source provider area and resets the catalog,
    // which skips every later registration.
    void StartSourceProviders(StartupContext& context);
    // Shuts every provider session down (waiting at most 2 s), hands what would not
    // close to the process-lifetime quarantine and destroys the catalog. Safe
    // without a catalog; does not throw.
    void ShutdownAndResetSourceProviderCatalog() noexcept;

    // ---- Replay settings ------------------------------------------------------------------
    // The active collection's replay settings: code 8 without a core session, 4
    // without an active collection.
    RuntimeResult CopyReplaySettings(ReplaySettingsState& out);
    // Saves the settings under the session mutex. With keepCollectionAndPanelFields
    // the stored Replay and instant replay switches and fields, the channel cards and
    // the quick mark lengths stay as they are, and the state must still belong to the
    // active collection.
    RuntimeResult SetReplaySettings(ReplaySettingsState state, bool keepCollectionAndPanelFields);
    // As SetReplaySettings without keeping; the caller holds the session mutex.
    RuntimeResult SetReplaySettingsLocked(ReplaySettingsState state);
    // Only the channel cards switch and the three quick mark lengths change.
    RuntimeResult SetReplayPanelPreferences(bool showChannelCards, std::int64_t quickASeconds,
                                            std::int64_t quickBSeconds, std::int64_t quickCSeconds);
    // Whether the host may record into the folder (see ValidateReplayRecordingFolder).
    RuntimeResult ValidateReplayRecordingFolder(const std::wstring& folder);
    // Deletes the active collection's recorded replay content, under the replay lock;
    // a non-empty expected id must be the active collection's.
    RuntimeResult DeleteAllReplayContent(std::wstring_view expectedCollectionId);
    // The active collection's recorded sessions, newest first (see ListReplaySessions).
    RuntimeResult ListReplaySessions(Replay::ReplaySessionListResult& result, std::wstring_view expectedCollectionId);
    // Makes the chosen catalog's event and playlist tags those of the two texts.
    RuntimeResult SyncReplayTags(const std::filesystem::path& sessionFolder, std::wstring_view eventTags,
                                 std::wstring_view playlistTags, std::wstring_view collectionId,
                                 std::wstring_view savedSessionId);

    // The recorder of the kind (2 the instant replay recorder, any other the replay
    // recorder). A recorder that does not exist reads as stopped, and a stop or a mark
    // answers that replay is unavailable.
    Replay::ReplayBufferSnapshot ReplayBufferSnapshot(std::uint32_t recorderKind) const;
    // One edit of the chosen catalog under the replay catalog lock (see MutateReplayCatalog).
    RuntimeResult MutateReplayCatalog(Replay::ReplayCatalogMutationRequest request, std::wstring_view collectionId,
                                      std::wstring_view savedSessionId, Replay::ReplayCatalogMutationResult& result);
    // Checks a recording start of the recorder of `recorderKind` (2 instant replay, else
    // the replay recorder), works out its folder, format, inputs and storage budget and
    // starts it (see ApplicationSessionReplayBufferStart.cpp). Instant replay records
    // below the replay settings' recording folder, as the replay recorder does.
    RuntimeResult StartReplayBuffer(std::uint32_t recorderKind, const Graphics::DisplayFeedDescriptor& feed);
    // How long the storage records the given folder, format and inputs (the JSON input
    // list, checked against `nextSlot`) with the other replay settings as stored.
    RuntimeResult EstimateReplayRecordingStorage(std::wstring_view recordingFolder, std::uint32_t width,
                                                 std::uint32_t height, std::uint32_t fpsNumerator,
                                                 std::uint32_t fpsDenominator, std::uint32_t quality,
                                                 bool useLayoutSettings, std::wstring_view inputs,
                                                 std::uint64_t nextSlot, Replay::ReplayRecordingStorageEstimate& out);
    RuntimeResult StopReplayBuffer(std::uint32_t recorderKind, std::wstring_view bufferId,
                                   std::uint32_t timeoutMilliseconds);
    // Marks on the replay recorder (`recorderKind` 1): a Mark In in the numbered event
    // bank, and a whole event or the close of the pending Mark In. The time source 2, 3
    // or 4 is kept, any other is automatic.
    RuntimeResult MarkReplayIn(std::uint32_t recorderKind, std::wstring_view bufferId, std::uint32_t eventListNumber,
                               std::uint32_t timeSource);
    RuntimeResult MarkReplayEvent(std::uint32_t recorderKind, Replay::ReplayEventMarkRequest request,
                                  Replay::ReplayEventMarkResult& result);
    // Takes the mark time from the running buffer, applies the mark to the active
    // collection's catalog of the recording folder and stores it.
    RuntimeResult CommitReplayEventMark(Replay::ReplayEventMarkRequest request, Replay::ReplayEventMarkResult& result);
    // The start-up stage's body: creates and starts the replay recorder and the instant
    // replay recorder; a failure records "Replay startup failed." and leaves neither.
    void StartReplayBuffers(StartupContext& context);
    // Stops both recorders (waiting for their runs) and destroys them.
    void StopReplayBuffers() noexcept;
    // A new default catalog without a session folder, named `sessionName`.
    void CopyDefaultReplayCatalog(std::wstring sessionName, Replay::ReplayCatalogSnapshot& catalog) const;
    // A stored catalog (see CopyReplayCatalog in ApplicationSessionReplayCatalog.h).
    RuntimeResult CopyReplayCatalog(const std::filesystem::path& sessionFolder, bool requireActiveCollection,
                                    std::wstring_view collectionId, std::wstring_view savedSessionId,
                                    Replay::ReplayCatalogSnapshot& catalog);
    // A filtered copy of the active collection's catalog of the request's folder.
    RuntimeResult FilterReplayCatalog(Replay::ReplayCatalogFilterRequest request,
                                      Replay::ReplayCatalogFilterResult& result);
    // The two tag texts of a tag file, each one name per line; and a tag file written
    // from two tag texts. Both need the replay recorders.
    RuntimeResult ImportReplayTagFile(const std::filesystem::path& path, std::wstring& eventTags,
                                      std::wstring& playlistTags);
    RuntimeResult ExportReplayTagFile(const std::filesystem::path& path, const std::wstring& eventTags,
                                      const std::wstring& playlistTags);
    // The export request of the host's arguments (ApplicationSessionReplayExport.cpp),
    // and the export run on the caller's thread; a failed export still hands out the
    // files it finished.
    RuntimeResult PrepareReplayExportRequest(const ReplayExportArguments& args, Replay::ReplayExportRequest& out);
    RuntimeResult ExportReplay(const ReplayExportArguments& args, Replay::ReplayExportResult& out);
    // Cuts the last seconds of the instant replay buffer into "instant replay_" plus the
    // layout name, then plays that clip on channel A on program
    // (ApplicationSessionReplayInstantSave.cpp). A file already written stays when the
    // playback fails.
    RuntimeResult SaveInstantReplayBuffer(const InstantReplaySaveArguments& args, Replay::ReplayExportResult& out);
    // The export of ExportReplay on a worker thread, one job at a time
    // (ApplicationSessionReplayExportJobs.cpp): a start fills the job id, state and
    // sentence; a finished job stays readable until the next start replaces it. A
    // non-empty scope must equal the collection id the job was started with.
    RuntimeResult StartReplayExportJob(const ReplayExportArguments& args, ReplayExportJobSnapshotState& out);
    RuntimeResult CopyReplayExportJobSnapshot(std::uint64_t jobId, ReplayExportJobSnapshotState& out,
                                              std::wstring_view scope);
    RuntimeResult CancelReplayExportJob(std::uint64_t jobId, std::wstring_view scope);
    // Cancels the job and joins its worker; before the replay recorder stops.
    void StopReplayExportJobNoThrow() noexcept;

    // What the output runtimes last answered when asked whether they can be used;
    // starts no new check and takes no session lock. Every flag false and every list
    // empty while no output coordinator runs.
    Output::OutputDependencySnapshot OutputDependencySnapshot() const;

    // ---- Replay playback (ApplicationSessionReplayPlayback*.cpp) -------------------------------
    // The host's playback controls on the replay recorder's channels (channel 2 is B, any
    // other A): code 8 "Replay is unavailable." without it, else the recorder's result. Stop and clear (also as
    // actions 3 and 4) hand the program back to the scene it came from.
    RuntimeResult NextReplayPlaybackPlaylistItem(std::uint32_t channel);
    RuntimeResult PreviousReplayPlaybackPlaylistItem(std::uint32_t channel);
    RuntimeResult PlayReplayPlaybackChannel(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult PauseReplayPlaybackChannel(std::uint32_t channel);
    RuntimeResult StopReplayPlaybackChannel(std::uint32_t channel);
    RuntimeResult ClearReplayPlaybackChannel(std::uint32_t channel);
    RuntimeResult SeekReplayPlaybackChannel(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult SetReplayPlaybackChannelSpeed(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult SetReplayPlaybackChannelLoop(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult SetReplayPlaybackChannelDirection(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult SetReplayPlaybackChannelAudioEnabled(const Replay::ReplayPlaybackChannelControlRequest& request);
    RuntimeResult ControlReplayPlaybackChannels(const Replay::ReplayPlaybackTargetControlRequest& request);
    RuntimeResult ToggleReplayEventInput(std::uint32_t input);
    RuntimeResult SetReplayPlaybackLiveMode(bool live);
    RuntimeResult SetReplayPlaybackChannelInput(std::uint32_t channel, std::uint32_t inputSlot);
    RuntimeResult SetReplayPlaybackQuadMode(bool enabled);
    RuntimeResult SetReplayPlaybackQuadInput(std::uint32_t quadChannel, std::uint32_t inputSlot);
    // Switches the music bed with the file and volume of the replay settings.
    RuntimeResult SetReplayPlaybackMusicEnabled(bool enabled);
    RuntimeResult SetReplayPlaybackControlTarget(std::uint32_t target);
    RuntimeResult PushReplayPlaybackChannelToProgram(std::uint32_t channel);
    // Makes the managed "Replay Channel A"/"B" scene the preview scene first and puts the
    // old one back when the recorder refuses.
    RuntimeResult PushReplayPlaybackChannelToPreview(std::uint32_t channel);
    RuntimeResult SynchronizeReplayPlaybackChannels(std::uint32_t sourceChannel, std::uint32_t targetChannel,
                                                    bool useSourceInput);
    RuntimeResult SwapReplayPlaybackProgramPreview();
    RuntimeResult LoadReplayTimelinePreview(std::uint32_t channel, std::uint32_t inputSlot, std::int64_t positionNs);
    // Loads one event or clip of the active collection's catalog of `sessionFolder` on a
    // channel.
    RuntimeResult LoadReplayPlaybackChannel(std::uint32_t channel, const std::filesystem::path& sessionFolder,
                                            std::wstring eventId, std::wstring clipId, std::uint32_t inputSlot);
    // Plays events on a channel and takes the program over; a negative speed keeps the
    // items' own. A take that fails stops the channel again.
    RuntimeResult PlayReplayPlaybackEventQueue(std::uint32_t channel, const std::filesystem::path& sessionFolder,
                                               std::vector<std::wstring> eventIds, std::uint32_t angleOverrideSlot,
                                               std::int32_t speedPercent, bool loop, bool reverse, bool audioEnabled);
    // One request plays a playlist (or a queue) on its channel, two play on both channels
    // at once; the catalog is loaded for the first request's folder and handed to all.
    RuntimeResult PlayReplayPlaybackPlaylists(std::vector<Replay::ReplayPlaylistPlaybackRequest> requests);
    RuntimeResult PlayReplayPlaybackEventQueues(std::vector<Replay::ReplayEventQueuePlaybackRequest> requests);
    // The newest finished event of the recording folder on the target's channels.
    RuntimeResult PlayLastReplayEvent(std::uint32_t target, std::int32_t speedPercent, bool loop, bool reverse);
    // The recorder's playback snapshot; the empty one without replay.
    Replay::ReplayPlaybackSnapshot ReplayPlaybackSnapshot();
    // Takes a channel that started playing to program on its managed scene and watches
    // it (ApplicationSessionReplayPlaybackOutput.cpp).
    RuntimeResult BeginReplayOutputLifecycle(Replay::ReplayControlTarget target);
    RuntimeResult ReturnReplayOutputToPreviousScene();
    void StopReplayOutputLifecycleWorkerNoThrow() noexcept;
    void RunReplayOutputLifecycleWorker(Core::Threading::StopToken stop, std::uint64_t generation,
                                        Replay::ReplayChannelId channel, std::wstring previousSceneId,
                                        std::wstring returnTransitionId);

private:
    // Both replay recorders exist (neither failed its start).
    bool ReplayRecordersAvailable() const noexcept;
    // Whether the replay recorder exists and in which state it is.
    ReplayRunningBufferState ReplayBufferRunningState() const;
    // Hands the saved rolls and time-order switch to the replay recorder, which marks
    // with them from then on, also while it records.
    RuntimeResult PushReplayMarkSettings(const ReplaySettingsState& saved);
    // Taken by replay stops and deletes, before the replay catalog lock.
    std::mutex replayMutex;
    // Held by every change of a stored replay catalog, from its load to its store.
    std::mutex replayCatalogMutex;

    // The two recorders, from their start-up stage until shutdown; either both or none.
    std::shared_ptr<Replay::ReplayBufferSession> replayBuffer;
    std::shared_ptr<Replay::ReplayBufferSession> instantReplayBuffer;
    // The replay output lifecycle's state, under its own mutex; after the recorders, so
    // its worker, which reads them, is joined before they go.
    struct ReplayOutputState
    {
        std::mutex mutex;
        Core::Threading::JoiningThread worker;
        std::uint64_t generation = 0;
        bool active = false;
        std::wstring previousSceneId;
        std::wstring returnTransitionId;
    } replayOutput;
    // The background export; ids count up from 1 for the session's lifetime.
    std::mutex replayExportJobMutex;
    std::shared_ptr<ReplayExportJobRecord> replayExportJob;
    std::uint64_t nextReplayExportJobId = 1;

public:
    // ---- The core session ----------------------------------------------------------------
    // Exists from its start-up stage until a failed opening or the session's end; null
    // outside that span.
    Core::CoreSession* CoreSession() const noexcept { return coreSession.get(); }
    // The start-up stage's body: creates the core session, opens the database the
    // command line names (the default one otherwise) and applies the saved process
    // priority. A failure is recorded under the core area and leaves no core session.
    void StartCoreSession(StartupContext& context);
    // Closes the core session (marking the clean shutdown); it stays until destruction.
    void CloseCoreSession() noexcept;
    void ResetCoreSession() noexcept;

    // Exists from its start-up stage until a failed start or the session's end; null
    // outside that span.
    Graphics::GraphicsSession* GraphicsSession() const noexcept { return graphicsSession.get(); }
    // The start-up stage's body: resolves the frame rate (30/1 while the workspace
    // awaits its first collection, else the active layout's) and starts the graphics
    // session. A rate that cannot be resolved is recorded under the graphics area.
    void StartGraphicsSession(StartupContext& context);
    void ClearGraphicsAudioFrameProviders() noexcept;
    void StopGraphicsSession() noexcept;
    void ResetGraphicsSession() noexcept;

    // Exists from its start-up stage until a failed start or the session's end; null
    // outside that span.
    Audio::AudioGraphSession* AudioGraph() const noexcept { return audioGraphSession.get(); }
    // The start-up stage's body: starts the graph at 48 kHz stereo with 480-frame quanta
    // over the staged FFmpeg resampler, loads the filter provider modules and hands the
    // graphics session the audio frame providers.
    void StartAudioGraph(StartupContext& context);
    void StopAudioGraph() noexcept;
    void ResetAudioGraph() noexcept;

    // Exists from its start-up stage until a failed start or the session's end; null
    // outside that span.
    Motion::MotionSession* MotionSession() const noexcept { return motionSession.get(); }

    // ---- Motion control: catalog, documents, canvas and the designer surface ----------------
    // Failures of the catalog copies are code 1 with the catalog's own message; the
    // in-use flags follow the current workspace. The copy is filled also on failure.
    RuntimeResult RefreshMotionTemplateCatalog();
    RuntimeResult CopyMotionTemplateCatalogSnapshot(Motion::MotionTemplateCatalogSnapshot& out) const;
    RuntimeResult CopyMotionSourceDescriptor(std::uint32_t sourceType, const std::wstring& templateId,
                                             Motion::MotionSourceDescriptorSnapshot& out) const;
    // Runs a designer document command with the preview, authoring-format and hover
    // cache work around it; library deletes go through the core's in-use check.
    RuntimeResult ExecuteMotionTemplateDocumentCommand(const Motion::MotionTemplateDocumentCommand& command);
    RuntimeResult CopyMotionTemplateDocumentSnapshot(Motion::MotionTemplateDocumentSnapshot& out) const;
    // Hands out the changes gathered since the previous delta.
    RuntimeResult CopyMotionTemplateDocumentDelta(Motion::MotionTemplateDocumentDelta& out) const;
    // One page of a library folder with the in-use marks of the current workspace.
    RuntimeResult CopyMotionTemplateLibraryPage(const std::wstring& folder, const std::optional<std::wstring>& cursor,
                                                Motion::MotionTemplateLibraryPage& out) const;
    // Saves a source's settings as a library template; `saved` receives its id.
    RuntimeResult SaveMotionTemplateInstanceSettings(const std::wstring& templateId,
                                                     const std::vector<Core::SourceSettingRecord>& settings,
                                                     std::wstring& saved,
                                                     const Motion::MotionTemplateInstanceSaveDestination* destination);
    // Refreshes (no row) or re-selects the data row of the data source a motion template
    // source of the active collection is bound to; code 4 when the binding is not there
    // or names another data source than `expectedDataSourceId` (when not empty).
    RuntimeResult ControlMotionSourceBinding(const std::wstring& sourceId, const std::wstring& collectionId,
                                             const std::wstring& expectedDataSourceId, std::optional<int> row);
    // The designer canvas as the render thread draws it; not valid without a motion session.
    Graphics::MotionDesignerRenderState BuildMotionDesignerRenderStateSnapshot() const;
    // Renders the open document without selection marks into the designer document sink
    // and waits for the render thread.
    RuntimeResult RequestMotionDesignerDocumentFrame();
    // At shutdown, before graphics stop: the preview callback, the designer document sink
    // and its frames, and the render-state provider go.
    void ReleaseMotionDesignerRendering() noexcept;

    // Hover probes within 2 canvas units and 12 ms of the last answer are answered from
    // a cache. Drag updates are coalesced and applied on the render thread; the drag end
    // applies the last pending one itself.
    RuntimeResult HitTestMotionDesignerCanvas(const Motion::MotionTemplateDesignerHitTestArgs& args,
                                              Motion::MotionTemplateDesignerHitTestResult& result);
    RuntimeResult BeginMotionDesignerCanvasDrag(const Motion::MotionTemplateDesignerDragBeginArgs& args);
    RuntimeResult UpdateMotionDesignerCanvasDrag(const Motion::MotionTemplateDesignerDragUpdateArgs& args);
    RuntimeResult EndMotionDesignerCanvasDrag();
    RuntimeResult NudgeMotionDesignerSelection(double x, double y, std::uint32_t flags);
    // The template preview's clock advances on the render clock while it plays.
    void StartMotionDesignerPreviewRendering() noexcept;
    void StopMotionDesignerPreviewRendering() noexcept;
    // Counters of the motion calls the host made and of hover probes the cache answered.
    std::uint64_t MotionCallCount() const noexcept { return motionCallCounter.load(); }
    std::uint64_t CoalescedHoverHitTestCount() const noexcept { return coalescedHoverHitTests.load(); }
    // The steady clock the hover cache reads, in nanoseconds; tests give a virtual one.
    void SetMotionDesignerSteadyClock(std::function<std::int64_t()> clock);

    // Runs a custom event on a shown motion source by writing its active event, trigger
    // revision and playback mode. outcome 1 triggered, 2 animations off, 3 the one-time
    // event already ran; revision is the source's trigger revision after the call.
    RuntimeResult ExecuteMotionTemplateSourceCustomEvent(const std::wstring& sourceId, const std::wstring& eventId,
                                                         std::uint32_t& outcome, std::int64_t& revision);
    // 1 when the running motion source skips rules whose values do not match their type.
    RuntimeResult ReadMotionCustomEventInputWarning(std::wstring_view sourceId, std::wstring_view collectionId,
                                                    std::uint32_t& warning) const;

    // Resolves the six designer settings into the designer surface's format, stores it
    // (not valid when anything failed) and gives the transition preview its size and
    // colour. Never fails to the caller.
    void RefreshMotionDesignerSurfaceRenderSettings();
    // The stored format as document authoring settings; not configured unless valid.
    Motion::MotionTemplateAuthoringRenderSettings MotionTemplateAuthoringRenderSettingsFromDesignerSurface() const;
    // Gives the open document the surface's format when it has none yet.
    RuntimeResult ApplyMotionTemplateAuthoringRenderSettingsIfMissing();

    // The guest info graphic every guest source of the active collection draws: built
    // from the saved "guest.infoTemplate." settings, or a preview of unsaved ones. Read
    // without a lock; empty when none could be built.
    std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot> SharedGuestInfoGraphic() const
    {
        return sharedGuestInfoGraphic.load();
    }
    // Rebuilds the saved snapshot and publishes it, ending any preview; never fails.
    void RefreshSharedGuestInfoGraphic();
    // The refresh above, run only when the active collection is not the one the saved
    // snapshot was built for: another collection brings its own guest info settings.
    void RefreshSharedGuestInfoGraphicForActiveCollection();
    // The guest info graphic a settings batch would give (the stored "guest.infoTemplate."
    // settings with the batch's values over them), its template looked up in the motion
    // library; code 8 without a motion session. Nothing is published.
    RuntimeResult BuildGuestInfoGraphicForSettings(
        std::span<const Core::SettingSnapshot> settings,
        std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot>& graphic);
    // Makes `graphic` the saved one and publishes it unless a preview is shown, which
    // then shows it when it ends.
    void
    CommitGuestInfoGraphic(std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot> graphic);
    // Non-empty settings start or replace the preview `previewId`; empty ones end it.
    RuntimeResult PreviewSharedGuestInfoGraphic(const std::wstring& previewId, const std::wstring& collectionId,
                                                std::span<const Core::SettingSnapshot> settings);
    // The start-up stage's body: creates the motion session over the payload root with
    // the image services and refreshes the template catalog.
    void StartMotionSession(StartupContext& context);
    void ResetMotionSession() noexcept;
    // The factory the graph asks for the dedicated outputs of audio filters. Takes
    // effect when the audio stage starts the graph (a stage ordered before it may set
    // it); without one, dedicated output filters cannot be prepared.
    void SetAudioFilterDedicatedOutputFactory(std::shared_ptr<Audio::IAudioFilterDedicatedOutputFactory> factory);
    // Hands the graph the owner's audio filter chain as `snapshot` holds it: owner kind 5
    // names a bus by any text TryMapAudioBusText maps; owner kind 4 gives the chain to
    // the input with that id and to every input whose source a scene item places under
    // that shared source id.
    RuntimeResult RefreshAudioFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                          const Core::DomainSnapshot& snapshot);
    // Whether the owner can carry audio filters: a text TryMapAudioBusText maps (kind 5)
    // or an input the graph runs (kind 4); code 4 otherwise, 1 for any other kind, 8
    // without a graph.
    RuntimeResult ValidateAudioFilterOwner(std::int32_t ownerKind, const std::wstring& ownerId) const;
    // The filter chain of a newly registered input from the committed workspace: that
    // of the shared source the first scene item placing the source shares, else the
    // source's own.
    RuntimeResult RefreshAudioInputFilters(const std::wstring& inputId);

    // Opens (or raises) the editor window of the plug-in instance a VST3 filter runs;
    // the bridge is loaded on first use. `ownerWindow` is the host's window, passed
    // through unchanged. Failures are Audio::AudioException.
    void OpenAudioPluginEditor(const std::wstring& pluginPath, const std::wstring& instanceKey,
                               void* ownerWindow) const;
    // Output taps for clients outside the library. Registration copies the tap id, the
    // bus (0 to 8), the queue depth (0 means 64) and `excludedCount` excluded input ids
    // (null or empty entries refused, at most 4096). A read takes the tap's oldest
    // block into `block` and sets `found`; nothing queued is success without a block.
    // Removing an unknown id is no error. Without a graph each gives code 8.
    RuntimeResult RegisterAudioOutputTap(const std::wstring& tapId, std::uint32_t busId, std::uint32_t queueDepth,
                                         std::uint32_t flags, const char16_t* const* excludedInputIds,
                                         std::uint64_t excludedCount);
    RuntimeResult ReadAudioOutputTap(const std::wstring& tapId, std::uint32_t flags, Audio::AudioOutputTapBlock& block,
                                     bool& found);
    RuntimeResult RemoveAudioOutputTap(const std::wstring& tapId, std::uint32_t flags);

    // ---- The audio graph as the host reads it -------------------------------------------
    // The graph's snapshot completed from the workspace, the settings and the source
    // providers: input states, fades, critical scopes and alerts, and an inactive entry
    // for each audio source a scene places that is not running. Code 8 without a graph.
    RuntimeResult CopyAudioGraphSnapshot(Audio::AudioGraphSnapshot& snapshot) const;
    // For every layout and scene of the active collection, the inputs of `snapshot`
    // that the scene uses; scenes that use none are left out.
    void CopySceneAudioInputs(const Audio::AudioGraphSnapshot& snapshot, std::vector<SceneAudioInputs>& scenes) const;
    // The latest published meter frame without waiting for the mix thread; its
    // configuration revision is replaced by the meter layout revision, which grows by 1
    // whenever the graph's configuration, the endpoints or the source presentation
    // changed since the last frame read. No frame yet is success with `hasFrame` false.
    RuntimeResult CopyAudioMeterFrame(Audio::AudioMeterFrameSnapshot& frame, bool& hasFrame) const;
    // The same read without the copy: `visit` runs on the published frame in place and
    // must not block; `layoutRevision` is set once it returned. The frame's own
    // configuration revision is the graph's, not the layout revision.
    using AudioMeterFrameVisitor = void (*)(const Audio::AudioMeterFrameSnapshot& frame, void* context) noexcept;
    RuntimeResult VisitAudioMeterFrame(AudioMeterFrameVisitor visit, void* context, bool& hasFrame,
                                       std::uint64_t& layoutRevision) const;
    // One mixer change under the audio control mutex: checked, applied to the live graph,
    // stored in one commit and reverted in the graph when the commit fails. Code 8
    // without a graph or a core session.
    RuntimeResult ApplyAudioControl(const AudioControlRequest& request);
    // When another collection became active since the graph last took the saved buses
    // and monitors, brings the new collection's in; success without a graph or a core.
    RuntimeResult RestoreAudioDefinitionsForActiveCollection();
    // Serialises the preparation of audio graph views.
    std::mutex& AudioGraphViewMutex() const noexcept { return audioGraphViewMutex; }

    // Rebuilds the render state from the committed workspace and hands it to the graphics
    // session: started with `transition` when one is given, else as the new state. The
    // ids of sources that could not be brought up are appended to `failedSources` when
    // given. A lightweight refresh changes only what is drawn (it leaves the frame rate
    // and the source demand generation alone). Success without doing anything while
    // the core or the graphics session is missing. Refreshes are serialised up to the
    // build; each state carries a larger revision than the states built before it.
    RuntimeResult RefreshGraphicsSceneRenderState(const Graphics::GraphicsTransitionStart* transition,
                                                  std::vector<std::wstring>* failedSources, bool lightweight);
    // The clock the refresh's stage marks read; the steady clock unless a test sets one.
    // Set it before the first refresh.
    void SetRenderStateStageClock(RenderStateStageClock clock);
    // The latest source demand generation handed out; 0 before the first full refresh.
    std::uint64_t LatestSourceDemandGeneration() const;

    // The end of every core edit: the result as a runtime result and, on success, the
    // running engine brought in line with the committed workspace.
    // Refreshes the render state and raises "committed state changed".
    RuntimeResult CompleteCoreOperation(const Core::CoreResult& result);
    // Raises "committed state changed"; nothing is rebuilt.
    RuntimeResult CompleteCorePresentationOperation(const Core::CoreResult& result);
    // An edit of the scene editing state only: the mapped result, and on success the
    // edit state shown in the graphics session.
    RuntimeResult CompleteCoreEditOperation(const Core::CoreResult& result);
    // A filter edit of one owner: republishes the owner's chain and those of the
    // synchronised sources it changed. When the engine cannot follow, the workspace is
    // rolled back to `previous` and the previous chains are published again.
    RuntimeResult CompleteCoreFilterOperation(const Core::CoreResult& result, const Core::DomainSnapshot& previous,
                                              std::int32_t ownerKind, const std::wstring& ownerId, std::uint32_t domain,
                                              const ChangedFilterParameters& changedParameters);
    // Replaces the owner's visual filter chain in the graphics session's committed state.
    RuntimeResult RefreshGraphicsFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                             const Core::DomainSnapshot& snapshot,
                                             const ChangedFilterParameters& changedParameters);
    // The start-up stage's body: the first refresh, with the content notice on failure.
    void RunStartupRender(StartupContext& context);

    // Shows the scene edit state in the graphics session: a full refresh while a drag
    // previews new source settings, else the edit's delta on top of the current render
    // state. Success without doing anything while the core or the graphics session is
    // missing. A failure publishes nothing.
    RuntimeResult RefreshGraphicsSceneEditState();

    // Locks other areas share, outermost first: workspace edits, then outputs, then
    // the lifecycle mutex.
    std::recursive_mutex& WorkspaceEditMutex() noexcept { return workspaceEditMutex; }
    std::recursive_mutex& OutputMutex() noexcept { return outputMutex; }

    // ---- Application settings, protected settings and shortcut bindings -----------------
    // Commits one batch atomically after the checks of the keys other areas depend on
    // (restart-bound changes, guest audio buses and return feeds, memory policy, guest
    // info template), then runs the follow-up work the changed keys call for. A
    // non-empty `expectedCollectionId` must be the active collection. Raises no event.
    RuntimeResult SetCoreSettings(std::vector<Core::SettingSnapshot> settings, std::wstring_view expectedCollectionId);
    // The settings dialog's save: action 0 saves now, 1 saves the restart-bound changes
    // and prepares the restart, 2 saves everything without restarting; `disposition`
    // says what became of the restart-bound changes. One context selects a narrow save
    // of the workspace jobs. Raises event 3 after releasing the session mutex whenever
    // it wrote or tried to write.
    RuntimeResult SaveCoreSettings(const std::vector<Core::SettingSnapshot>& settings, std::uint32_t action,
                                   std::uint32_t& disposition, std::wstring_view audioMixerContext = {},
                                   std::wstring_view previewLockContext = {}, std::wstring_view guestHostContext = {},
                                   std::wstring_view transitionContext = {});
    // Adds or removes one line of a text setting that holds a set of ids, one per line,
    // and saves the sorted set without empty lines or repeats.
    RuntimeResult PatchCoreSettingTextSet(const std::wstring& key, const std::wstring& member, bool include);
    // The settings state and the pending-restart flag at this moment; code 8 without a
    // core session.
    RuntimeResult CopyCoreSettingsState(std::shared_ptr<const std::vector<Core::SettingSnapshot>>& settings,
                                        bool& pendingRestart) const;
    // Stores `value` as a new protected secret under `purpose`, points `key` at it and
    // writes `settings` in the same change; `secretId` gets the new id on success.
    RuntimeResult SetProtectedCoreSetting(const std::wstring& key, const std::wstring& purpose,
                                          const std::wstring& value, std::wstring& secretId,
                                          const std::vector<Core::SettingSnapshot>& settings);
    // A null key stays as it is; an empty one clears it.
    RuntimeResult SetApiKeys(const std::wstring* giphyKey, const std::wstring* youtubeKey);
    // Without a core session: revision 0; the state and match throw "Shortcuts are not
    // available."; the save answers code 8.
    std::uint64_t CoreShortcutRevision() const;
    Core::ShortcutStateSnapshot CoreShortcutState() const;
    Core::ShortcutMatchResult MatchCoreShortcut(std::uint32_t deviceKind, std::uint32_t triggerKind,
                                                std::wstring_view control, std::wstring_view scope) const;
    RuntimeResult SetCoreShortcutBindings(const std::wstring& document, const std::wstring& expectedDocument,
                                          std::wstring_view collectionId);

    // ---- Preview guides ------------------------------------------------------------------
    // The sixteen guides in their fixed order, as the settings hold them.
    RuntimeResult CopyPreviewGuideSettings(std::vector<PreviewGuideSettingState>& guides) const;
    // All sixteen guides, each once, in one change; then the render state is rebuilt.
    RuntimeResult SetPreviewGuideSettings(std::vector<PreviewGuideSettingState> guides);
    // Mode -1 recolours, 0 and 1 switch off and on, 2 toggles (no colour); `enabled`
    // gets the new state unless the mode is -1.
    RuntimeResult EditPreviewGuide(std::wstring_view id, std::int64_t mode, std::wstring_view color,
                                   std::uint64_t& enabled);

    // ---- Layouts ----------------------------------------------------------------------
    // Each completes a successful core change with CompleteCoreOperation. Deleting a
    // layout an output renders, or switching layouts while outputs run, is refused.
    RuntimeResult CreateCoreLayout(const std::wstring& collectionId, const std::wstring& name);
    RuntimeResult CreateCoreLayout(const std::wstring& collectionId, const Core::LayoutRecord& layout);
    RuntimeResult SuggestDuplicateCoreLayoutName(const std::wstring& layoutId, std::wstring& name) const;
    RuntimeResult DuplicateCoreLayout(const std::wstring& layoutId, const std::wstring& name);
    RuntimeResult ExportCoreLayoutPackage(const std::wstring& layoutId, const std::filesystem::path& path) const;
    // `layoutId` gets the imported layout's id on success only.
    RuntimeResult ImportCoreLayoutPackage(const std::wstring& collectionId, const std::filesystem::path& path,
                                          std::wstring& layoutId);
    RuntimeResult RenameCoreLayout(const std::wstring& layoutId, const std::wstring& name);
    RuntimeResult UpdateCoreLayout(const Core::LayoutRecord& layout);
    RuntimeResult DeleteCoreLayout(const std::wstring& layoutId);
    RuntimeResult SetActiveCoreLayout(const std::wstring& layoutId);
    // Change 0 replaces the list, 1 adds and 2 removes one profile of the layout of
    // `collectionScope` (which must be active when given).
    RuntimeResult SetCoreLayoutOutputDestinations(const std::wstring& layoutId,
                                                  const std::vector<std::wstring>& profileIds, std::uint32_t change,
                                                  std::wstring_view collectionScope);

    // ---- Output profiles ------------------------------------------------------------------
    // Creates (empty id) or replaces one profile; a supplied secret (a stream key, an
    // empty one included) goes to the protected secret store. `profileId` gets the
    // stored profile's id on success.
    RuntimeResult UpsertCoreOutputProfile(const Core::OutputProfileRecord& profile, std::wstring_view secret,
                                          std::wstring& profileId, bool secretSupplied, bool createInActiveCollection);
    // Applies a sparse change to a profile of the given (active) collection.
    RuntimeResult EditCoreOutputProfile(const std::wstring& profileId, std::wstring_view collectionId,
                                        const Core::OutputProfileEdit& edit);
    // Deletes a profile; an empty collection id does not restrict where it is found.
    RuntimeResult DeleteCoreOutputProfile(const std::wstring& profileId, std::wstring_view collectionId);
    // The next free broadcast profile name; refreshes nothing.
    RuntimeResult SuggestBroadcastOutputProfileName(std::wstring& name) const;

    // ---- Broadcast accounts ----------------------------------------------------------------
    // Each completes a successful core operation with CompleteCoreOperation and clears
    // its output text first, so a failure leaves it empty. Connecting blocks for the
    // whole browser sign-in (polling `cancelRequested`), runs a new sign-in for an empty
    // `accountId` and renews that account's otherwise, and writes a diagnostic report
    // when it fails. Disconnecting signs the account out and deletes its tokens;
    // deleting only takes it from the workspace; both refuse an account an output
    // profile uses.
    RuntimeResult ConnectCoreBroadcastAccount(const std::wstring& subtype, const std::wstring& accountId,
                                              std::wstring& connectedAccountId,
                                              const std::function<bool()>& cancelRequested);
    RuntimeResult RefreshCoreBroadcastAccount(const std::wstring& accountId, std::wstring& refreshedAccountId);
    RuntimeResult ValidateCoreBroadcastAccount(const std::wstring& accountId, std::wstring& validatedAccountId);
    RuntimeResult DisconnectCoreBroadcastAccount(const std::wstring& accountId);
    RuntimeResult DeleteCoreBroadcastAccount(const std::wstring& accountId);

    // ---- Dynamic content items and their groups --------------------------------------------
    // Thin calls into the core session; the changing ones complete as every core operation
    // does. Kinds: 1 text, 2 image, 3 video, 4 decided by the file's extension.
    RuntimeResult CopyDynamicContentItems(const std::wstring& sourceId,
                                          std::vector<Core::DynamicContentItemRecord>& items) const;
    RuntimeResult MutateDynamicContentGroup(std::uint32_t operation, const std::wstring& sourceId,
                                            const std::wstring& groupId, const std::wstring& name,
                                            const std::vector<std::wstring>& itemIds, const std::wstring& anchorItemId,
                                            bool placeAfter);
    RuntimeResult AddDynamicContentItem(const std::wstring& sourceId, std::int32_t kind,
                                        const std::filesystem::path& file, const std::wstring& text,
                                        Core::DynamicContentItemRecord& added);
    // Empties `added` and sets `skipped` to 0 first; a set `cancel` stops the batch early.
    RuntimeResult AddDynamicContentItems(const std::wstring& sourceId, std::int32_t kind,
                                         const std::vector<std::filesystem::path>& files,
                                         std::vector<Core::DynamicContentItemRecord>& added, std::uint64_t& skipped,
                                         const std::shared_ptr<const std::atomic<bool>>& cancel);
    RuntimeResult UpdateDynamicContentItem(const std::wstring& itemId, std::int32_t kind,
                                           const std::filesystem::path& file, const std::wstring& text,
                                           Core::DynamicContentItemRecord& updated);
    RuntimeResult UpdateDynamicVideoContentRange(const std::wstring& itemId, std::int64_t inPoint,
                                                 std::int64_t outPoint, Core::DynamicContentItemRecord& updated);
    RuntimeResult DeleteDynamicContentItem(const std::wstring& itemId);
    RuntimeResult SetDynamicContentItemActive(const std::wstring& sourceId, const std::wstring& itemId);
    RuntimeResult StepDynamicContentItem(const std::wstring& sourceId, bool forward, bool wrap);
    // Placement 1 before the target, 2 after it.
    RuntimeResult ReorderDynamicContentItem(const std::wstring& sourceId, const std::wstring& itemId,
                                            const std::wstring& targetItemId, std::uint32_t placement);

    // ---- Motion templates on dynamic image and video sources -------------------------------
    // The reads empty their outputs first (the content state starts visible); the changes
    // complete as every core operation does.
    RuntimeResult CopyDynamicMediaTemplates(const std::wstring& sourceId,
                                            std::vector<Core::DynamicMediaTemplateRecord>& templates) const;
    RuntimeResult
    CopyDynamicMediaTemplateFieldValues(const std::wstring& contentItemId, const std::wstring& assignmentId,
                                        std::vector<Core::DynamicMediaTemplateFieldValueRecord>& values) const;
    RuntimeResult GetDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                      const std::wstring& assignmentId, bool& visible) const;
    RuntimeResult
    CopyDynamicMediaTemplateLayoutStates(const std::wstring& layoutId, const std::wstring& sourceId,
                                         std::vector<Core::DynamicMediaTemplateLayoutStateRecord>& states) const;
    RuntimeResult AddDynamicMediaTemplate(const std::wstring& sourceId, const std::wstring& templateId,
                                          const std::wstring& name, Core::DynamicMediaTemplateRecord& added);
    RuntimeResult UpdateDynamicMediaTemplate(const std::wstring& assignmentId, const std::wstring& templateId,
                                             const std::wstring& name, Core::DynamicMediaTemplateRecord& updated);
    RuntimeResult DeleteDynamicMediaTemplate(const std::wstring& assignmentId);
    RuntimeResult
    SetDynamicMediaTemplateFieldValues(const std::wstring& contentItemId, const std::wstring& assignmentId,
                                       const std::vector<Core::DynamicMediaTemplateFieldValueRecord>& values,
                                       bool visible);
    RuntimeResult SetDynamicMediaTemplateContentState(const std::wstring& contentItemId,
                                                      const std::wstring& assignmentId, bool visible);
    RuntimeResult UpsertDynamicMediaTemplateLayoutState(const std::wstring& layoutId, const std::wstring& sourceId,
                                                        const std::wstring& assignmentId,
                                                        const Core::DomainTransform& transform, bool visible,
                                                        Core::DynamicMediaTemplateLayoutStateRecord& state);
    RuntimeResult DeleteDynamicMediaTemplateLayoutState(const std::wstring& layoutId, const std::wstring& sourceId,
                                                        const std::wstring& assignmentId);

    // ---- Render profiles and custom layout presets ----------------------------------------
    // Each holds the output mutex; the ids are filled on success only.
    RuntimeResult UpsertCoreRenderProfile(const Core::RenderProfileRecord& profile, std::wstring& profileId,
                                          bool change);
    RuntimeResult DeleteCoreRenderProfile(const std::wstring& profileId);
    RuntimeResult RefreshCoreDefaultRenderProfiles(std::wstring& message);
    RuntimeResult UpsertCoreLayoutPreset(const Core::CustomLayoutPresetRecord& preset, std::wstring& presetId,
                                         bool change);
    RuntimeResult DeleteCoreLayoutPreset(std::int32_t kind, const std::wstring& presetId);

    // ---- Collections, workspace exchange and history -------------------------------------
    // Collection work takes, outermost first, the session mutex (WorkspaceEditMutex), the
    // workspace switch mutex and the automatic switcher lock, then briefly the session
    // state mutex, and the output mutex innermost.
    RuntimeResult CreateCoreCollection(const std::wstring& name, const std::wstring& brandPrimaryColor,
                                       const std::wstring& brandSecondaryColor,
                                       const std::wstring& brandPrimaryTextColor,
                                       const std::wstring& brandSecondaryTextColor,
                                       const Core::CollectionProfileRecord& profile, std::uint32_t layoutWidth,
                                       std::uint32_t layoutHeight, bool initialSetup, const std::wstring& language,
                                       const std::wstring& layoutPresetId, bool withoutPreconfiguredScenes,
                                       bool coreOnly, std::uint32_t transitionDurationMs);
    RuntimeResult UpdateCoreCollection(const std::wstring& collectionId, const std::wstring& name,
                                       const std::wstring& brandPrimaryColor, const std::wstring& brandSecondaryColor,
                                       const std::wstring& brandPrimaryTextColor,
                                       const std::wstring& brandSecondaryTextColor,
                                       const Core::CollectionProfileRecord& profile, bool changeAssetsFolder,
                                       std::uint32_t transitionDurationMs);
    RuntimeResult SetCollectionMonitoringDefault(const std::wstring& collectionId, bool enabled);
    RuntimeResult RenameCoreCollection(const std::wstring& collectionId, const std::wstring& name);
    RuntimeResult DeleteCoreCollection(const std::wstring& collectionId);
    // With coreOnly only the workspace's active collection changes: the caller restarts.
    RuntimeResult SetActiveCoreCollection(const std::wstring& collectionId, bool coreOnly);
    RuntimeResult DuplicateCoreCollection(const std::wstring& collectionId);
    // hostRequest only from the host's stop export; the session's own callers pass false.
    RuntimeResult StopAutoSwitcher(bool hostRequest);
    // The first active collection and, when asked for, its first active layout; empty
    // texts without a core session or an active collection.
    void ReadActiveWorkspaceIds(std::wstring& collectionId, std::wstring* layoutId) const;
    RuntimeResult ExportCoreDomain(const std::filesystem::path& file) const;
    RuntimeResult ImportCoreDomain(const std::filesystem::path& file);
    RuntimeResult ExportCoreCollectionPackage(const std::wstring& collectionId,
                                              const std::filesystem::path& file) const;
    RuntimeResult ImportCoreCollectionPackage(const std::filesystem::path& file, std::wstring& collectionId);
    RuntimeResult UndoCoreDomainMutation();
    RuntimeResult RedoCoreDomainMutation();
    RuntimeResult RevealCoreSecret(const std::wstring& secretId, const std::wstring& purpose, std::wstring& secretText);
    // Marks the items of every scene that has a spotlight item as shown or hidden by
    // the spotlight and disables the hidden ones: an item's presentation flags are its
    // entry in `flags`, else its source's. Pending guest spotlight zooms stamp their
    // frames, and with `transitions` their effects are collected per scene.
    void ProjectSpotlightVisibility(
        std::vector<Core::SceneItemRecord>& items, const std::vector<Core::SourceDefinitionRecord>& sources,
        const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& flags,
        std::map<std::wstring, std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart>>* transitions =
            nullptr) const;
    // What the whole-workspace view is made from (see CoreDomainViewSource): the current
    // domain shared, the spotlight projection on a copy of the scene items when a source
    // has its spotlight behaviour on, and the catalogs. Code 8 without a core session or
    // a current domain; `out` is only written on success.
    RuntimeResult CopyCoreDomainViewSource(CoreDomainViewSource& out) const;
    // The scene items of `domain` as its spotlight shows them, into `items`; false (and
    // `items` left empty) when no source of a picture type has its spotlight behaviour on.
    bool ProjectDomainViewSpotlight(const Core::DomainSnapshot& domain,
                                    std::vector<Core::SceneItemRecord>& items) const;
    // A copy of the current workspace (empty when none is loaded); code 8 without a core
    // session, `out` untouched then.
    RuntimeResult CopyCoreDomainSnapshot(Core::DomainSnapshot& out) const;
    RuntimeResult CopyCoreSourceTypes(std::vector<Core::SourceTypeMetadataRecord>& out) const;
    RuntimeResult CopyCoreLayoutPresetOptions(std::vector<Core::LayoutPresetOptionRecord>& out) const;
    // The core session's studio mode and transition state.
    RuntimeResult CopyStudioTransitionSnapshot(Core::StudioTransitionSnapshot& out) const;
    // The merged catalog of built-in and provider filters, replacing `out`.
    RuntimeResult CopyCoreFilterCatalog(std::vector<Core::FilterCatalogRecord>& out) const;
    // Which processing domains (visual, audio) have a chain on the filter clipboard.
    RuntimeResult CopyCoreFilterClipboardState(bool& visualChain, bool& audioChain) const;
    // Called by a collection switch while it holds the collection locks, before the core
    // switches; tests use it to hold a switch open. Set it before the first switch.
    void SetCollectionSwitchHook(std::function<void()> hook);

    // ---- Scene, source and scene item edits ------------------------------------------------
    // Each runs one core operation and completes it; code 8 "Native Core is unavailable."
    // (or the family's own text) without a core session. Scenes are named by id, or where
    // the core allows it by name.
    RuntimeResult CreateCoreScene(const std::wstring& collectionId, const std::wstring& name);
    // `createOptions` as the exported record carries them (exclusions, flags, arrangement).
    RuntimeResult CreateCoreScene(const std::wstring& collectionId, const std::wstring& name, std::uint32_t sceneType,
                                  const std::wstring& transitionId, bool allowCardPreview, bool allowHoverPreview,
                                  bool allowSourceCardPreview, bool allowSourceHoverPreview,
                                  std::uint32_t createOptions);
    RuntimeResult RenameCoreScene(const std::wstring& sceneId, const std::wstring& name);
    RuntimeResult DeleteCoreScene(const std::wstring& sceneId);
    RuntimeResult DuplicateCoreScene(const std::wstring& sceneId, const std::wstring& name);
    RuntimeResult CloneCoreScene(const std::wstring& sceneId, const std::wstring& name);
    // `move` 1 to 4: one place earlier, one later, first, last.
    RuntimeResult MoveCoreScene(const std::wstring& sceneId, std::uint32_t move);
    RuntimeResult SetCoreSceneHidden(const std::wstring& sceneId, bool hidden);
    RuntimeResult SetCoreSceneNormalPanelVisible(const std::wstring& sceneId, bool visible);
    RuntimeResult SetCoreSceneListColor(const std::wstring& sceneId, const std::wstring& color);
    RuntimeResult ReadCoreSceneSourceNote(std::int32_t ownerKind, const std::wstring& ownerId,
                                          Core::SceneSourceNoteRecord& note);
    // Raises "committed state changed" on success without rebuilding anything.
    RuntimeResult SetCoreSceneSourceNote(std::int32_t ownerKind, const std::wstring& ownerId,
                                         const Core::SceneSourceNoteRecord& note);
    RuntimeResult CreateCoreSceneGroup(const std::wstring& collectionId, const std::wstring& name);
    RuntimeResult RenameCoreSceneGroup(const std::wstring& groupId, const std::wstring& name);
    RuntimeResult DeleteCoreSceneGroup(const std::wstring& groupId);
    RuntimeResult ToggleCoreSceneGroupExpanded(const std::wstring& groupId);
    // One source's settings: merged into (`merge`) or replacing the stored list, pruned
    // of what the update makes stale, plain credentials left for the core to seal, judged
    // by the provider and committed as one change. `textContentOnly` allows only the text
    // of a Text source that does not read a file; an `expectedDefinition` must still be
    // the stored one, in the active collection. Serialized by the settings commit mutex.
    RuntimeResult SetCoreSourceSettings(const std::wstring& sourceId,
                                        const std::vector<Core::SourceSettingRecord>& settings, bool merge,
                                        bool textContentOnly, const Core::SourceDefinitionRecord* expectedDefinition);
    // A motion template source's data document: "local" field values merged into its
    // settings, or (`manual`) its whole table of manual rows. The source must still be a
    // motion template source of the active collection `collectionId`, showing `templateId`
    // (empty: any) in the matching data mode; the settings are stored through
    // SetCoreSourceSettings against the definition read first.
    RuntimeResult EditMotionSourceData(const std::wstring& sourceId, const std::wstring& collectionId,
                                       const std::wstring& templateId, bool manual, const std::wstring& dataJson);
    // Sources outside any scene. The type must be in the source type registry under its
    // exact name; a provider-backed type has its provider judge the settings before
    // anything is stored. A non-empty `expectedCollectionId` must be the active
    // collection's.
    RuntimeResult CreateCoreSource(const std::wstring& typeName, const std::wstring& name);
    RuntimeResult CreateCoreSourceWithSettings(const std::wstring& typeName, const std::wstring& name,
                                               bool hiddenInMixer,
                                               const std::vector<Core::SourceSettingRecord>& settings,
                                               const std::wstring& expectedCollectionId);
    RuntimeResult RenameCoreSource(const std::wstring& sourceId, const std::wstring& name);
    // The name and visibility rule of a group, virtual set or multilayer source.
    RuntimeResult SetCoreSourceGroupSettings(const std::wstring& sourceId, const std::wstring& name,
                                             bool singleActiveSource);
    // A provider-backed type has its provider judge the settings before anything is
    // stored; other types need no provider catalog.
    RuntimeResult CreateCoreSourceInScene(const std::wstring& sceneId, const std::wstring& layoutId,
                                          const std::wstring& sourceType, const std::wstring& name, bool enabled);
    // The same with first settings, and with the item's transform in the layout (five
    // zeros leave the placement to the workspace) and the id of a running network preview
    // the new source takes (empty: none; only network source types may name one).
    RuntimeResult CreateCoreSourceInSceneWithSettings(const std::wstring& sceneId, const std::wstring& layoutId,
                                                      const std::wstring& sourceType, const std::wstring& name,
                                                      bool enabled,
                                                      const std::vector<Core::SourceSettingRecord>& settings);
    RuntimeResult CreateCoreSourceInSceneWithSettingsAndTransform(
        const std::wstring& sceneId, const std::wstring& layoutId, const std::wstring& sourceType,
        const std::wstring& name, bool enabled, const std::vector<Core::SourceSettingRecord>& settings,
        const Core::DomainTransform& transform, const std::wstring& previewIdentity);
    // The provider judges the new settings (credentials prepared as a settings update
    // prepares them) in the scene's render context; the core receives them as given.
    RuntimeResult SetCoreSourceSettingsAndSceneItemTransform(const std::wstring& sourceId, const std::wstring& layoutId,
                                                             const std::wstring& sceneIdOrName,
                                                             const std::wstring& sceneItemId,
                                                             const std::vector<Core::SourceSettingRecord>& settings,
                                                             const Core::DomainTransform& transform);
    // An existing source placed in a scene once more, its stored settings judged again by
    // its provider in the scene's render context. The plain form lands enabled at the
    // layout origin at the natural size; a configured all-zero transform asks for the
    // source's natural extent (types placed at their natural size leave it to the core).
    RuntimeResult AddCoreSourceToScene(const std::wstring& sceneId, const std::wstring& layoutId,
                                       const std::wstring& sourceId);
    RuntimeResult AddCoreSourceToSceneConfigured(const std::wstring& sceneId, const std::wstring& layoutId,
                                                 const std::wstring& sourceId, bool enabled,
                                                 const Core::DomainTransform& transform);
    // A copy of a source of `collectionId` under a new name, placed in the scene; scene,
    // guest media, replay and plain group sources cannot be copied.
    RuntimeResult DuplicateCatalogSource(const std::wstring& collectionId, const std::wstring& sceneId,
                                         const std::wstring& layoutId, const std::wstring& sourceId, bool enabled,
                                         bool allowManagedScenes);
    // Missing files of the active collection: the file scan's entries, then the motion
    // templates its sources choose by id that are not installed (label "Template"; code 8
    // without a motion session while any source chooses one). Listing and matching
    // change nothing. When any source chooses a template and `templateOptions` is given,
    // it receives the installed templates (id and name) to choose from.
    RuntimeResult
    FindCoreMissingSourceFiles(std::vector<Core::MissingSourceFileRecord>& entries,
                               std::vector<Core::SourceTemplateOptionRecord>* templateOptions = nullptr) const;
    // Candidates below `folder` for the missing files, template choices left out; the
    // chosen replacements in `anchors` (at most 64) say where folders moved. Without
    // `progress` a search that could not look everywhere fails.
    RuntimeResult
    MatchCoreMissingSourceFilesInDirectory(const std::filesystem::path& folder,
                                           std::vector<Core::MissingSourceFileMatchRecord>& matches,
                                           Core::MissingSourceFileScanProgress* progress,
                                           const std::vector<Core::MissingSourceFileReplacementRecord>& anchors);
    // All replacements as one change, or none; template choices must name an installed
    // template and template overrides a source of the active collection.
    RuntimeResult
    ApplyCoreMissingSourceFileReplacements(const std::vector<Core::MissingSourceFileReplacementRecord>& replacements,
                                           std::uint64_t& updatedCount);
    RuntimeResult ApplyCoreMissingSourceFileReplacement(const std::wstring& sourceId, const std::wstring& itemId,
                                                        const std::wstring& settingKey,
                                                        const std::filesystem::path& path, bool& updated);
    // Removes the chosen missing references (1 to 4,096 entries, each still missing as
    // listed), or with `deleteAll` every missing reference of `collectionId`, which must
    // be the active collection; one change.
    RuntimeResult DeleteCoreMissingSourceFiles(const std::vector<Core::MissingSourceFileRecord>& entries,
                                               std::uint64_t& deletedCount, bool deleteAll,
                                               const std::wstring& collectionId);
    // A media drop as the workspace job runner hands it over: the scene and layout it
    // was made on, the point in the scene view when there is one, the files, and the
    // job's cancel flag and progress values (each may be null).
    struct DroppedMediaImport
    {
        std::wstring sceneId;
        std::wstring layoutId;
        bool hasDropPoint = false;
        double dropX = 0.0;
        double dropY = 0.0;
        double viewWidth = 0.0;
        double viewHeight = 0.0;
        // Without a drop point: the new items start hidden.
        bool importHidden = false;
        std::vector<std::filesystem::path> paths;
        const std::atomic<bool>* cancel = nullptr;
        std::atomic<std::uint64_t>* progress = nullptr;
        std::atomic<bool>* partial = nullptr;
    };
    struct DroppedMediaImportOutcome
    {
        std::uint64_t imported = 0;
        std::uint64_t skipped = 0;
    };
    // Every dropped file the target scene accepts becomes a new source of its media
    // provider, all placed in the scene as one change; a cancelled import succeeds with
    // nothing imported. A drop at a point lands where the scene edit hit test says: in
    // the scene or nested scene under it, or as content items of a dynamic media source
    // under it.
    RuntimeResult ImportDroppedMediaSources(const DroppedMediaImport& job, DroppedMediaImportOutcome& outcome);
    // The scene a drop lands in: the job's scene without a point, else the one the hit
    // test reports for `acceptedTypes`; with `dynamicMediaSourceId`, also the dynamic
    // media source under the point (empty when none).
    RuntimeResult ResolveWorkspaceDropTarget(const DroppedMediaImport& drop,
                                             const std::vector<std::uint32_t>& acceptedTypes, std::wstring& sceneId,
                                             std::wstring* dynamicMediaSourceId) const;
    // The scene panel: scenes (by id or name) into a new expanded group, and dragged
    // entries dropped before (1), after (2) or into (3) the target entry.
    RuntimeResult GroupCoreScenes(const std::vector<std::wstring>& sceneIds, const std::wstring& groupName);
    RuntimeResult ReorderCoreScenePanelItems(const std::vector<std::wstring>& draggedItemIds,
                                             const std::wstring& targetItemId, std::uint32_t placement);
    // Dynamic source groups; with `activeCollectionOnly` an edit outside the active
    // collection is refused.
    RuntimeResult CreateCoreDynamicSourceGroup(const std::wstring& collectionId, const std::wstring& name,
                                               std::uint32_t behavior, bool activeCollectionOnly);
    RuntimeResult RenameCoreDynamicSourceGroup(const std::wstring& groupId, const std::wstring& name,
                                               std::uint32_t behavior, bool activeCollectionOnly);
    RuntimeResult DeleteCoreDynamicSourceGroup(const std::wstring& groupId, bool activeCollectionOnly);
    // Sources of the active collection that nothing uses; each result is 0 (false) until
    // the core fills it. A deletion is one change.
    RuntimeResult CountCoreUnusedExistingSources(std::uint64_t& count) const;
    RuntimeResult CountCoreUnusedExistingSourcesByType(std::uint32_t sourceType, std::uint64_t& count) const;
    RuntimeResult IsCoreExistingSourceUnused(const std::wstring& sourceId, bool& unused) const;
    RuntimeResult DeleteCoreUnusedExistingSource(const std::wstring& sourceId);
    RuntimeResult DeleteCoreUnusedExistingSources(std::uint64_t& count);
    RuntimeResult DeleteCoreUnusedExistingSourcesByType(std::uint32_t sourceType, std::uint64_t& count);
    // Drawing tool presets of a collection, copied from and given to its Draw sources.
    RuntimeResult CreateCoreDrawToolPreset(const std::wstring& collectionId, const std::wstring& sourceId,
                                           const std::wstring& name);
    RuntimeResult UpdateCoreDrawToolPreset(const std::wstring& presetId, const std::wstring& sourceId);
    RuntimeResult ApplyCoreDrawToolPreset(const std::wstring& presetId, const std::wstring& sourceId);
    RuntimeResult RemoveCoreDrawToolPreset(const std::wstring& presetId);
    // The same settings merged into every target dynamic camera grid of the active
    // collection and stored in one commit, under the settings commit mutex. `mode` 1
    // allows only "infoTemplate." keys, 2 only the frame design keys.
    RuntimeResult SyncDynamicCameraGridSettings(const std::wstring& collectionId,
                                                const std::vector<std::wstring>& targetSourceIds,
                                                const std::vector<Core::SourceSettingRecord>& settings,
                                                std::uint32_t mode);
    RuntimeResult SetCoreSceneItemEnabled(const std::wstring& sceneId, const std::wstring& layoutId,
                                          const std::wstring& itemId, bool enabled, bool requireActiveCollection);
    RuntimeResult ToggleCoreSceneItemEnabled(const std::wstring& sceneId, const std::wstring& layoutId,
                                             const std::wstring& itemId, bool requireActiveCollection);
    RuntimeResult SetCoreSceneItemLocked(const std::wstring& sceneId, const std::wstring& layoutId,
                                         const std::wstring& itemId, bool locked, bool requireActiveCollection);
    // The flag belongs to the item in every layout.
    RuntimeResult SetCoreSceneItemHideInMixer(const std::wstring& sceneId, const std::wstring& itemId, bool hide);
    // The item's transform in the layout with its drawn size: a stored scale of
    // magnitude 1 or less reads as the natural extent less the crops. Code 4 when the
    // layout, scene, item, layout state or source is missing.
    RuntimeResult CopyCoreSceneItemTransform(const std::wstring& sceneId, const std::wstring& layoutId,
                                             const std::wstring& itemId, Core::DomainTransform& transform) const;
    RuntimeResult SetCoreSceneItemTransform(const std::wstring& sceneId, const std::wstring& layoutId,
                                            const std::wstring& itemId, const Core::DomainTransform& transform);
    // Needs the item's natural extent (code 4 without one): the crop keeps its pixel scale.
    RuntimeResult SetCoreSceneItemCrop(const std::wstring& sceneId, const std::wstring& layoutId,
                                       const std::wstring& itemId, const Core::DomainCrop& crop);
    RuntimeResult SetCoreSceneItemTransformAndCrop(const std::wstring& sceneId, const std::wstring& layoutId,
                                                   const std::wstring& itemId, const Core::DomainTransform& transform,
                                                   const Core::DomainCrop& crop);
    RuntimeResult SetCoreSceneItemBounds(const std::wstring& sceneId, const std::wstring& layoutId,
                                         const std::wstring& itemId, std::uint32_t alignment,
                                         const Core::DomainBounds& bounds);
    // Scene item structure. Group, ungroup and reorder take the item ids in the host's
    // order; a removal records one usage signal per call. Item moves: 1 one place later,
    // 2 one place earlier, 3 last, 4 first.
    RuntimeResult GroupCoreSceneItems(const std::wstring& sceneId, const std::wstring& groupName,
                                      const std::vector<std::wstring>& itemIds);
    RuntimeResult UngroupCoreSceneItems(const std::wstring& sceneId, const std::vector<std::wstring>& groupItemIds);
    RuntimeResult ToggleCoreSceneItemGroupExpanded(const std::wstring& sceneId, const std::wstring& itemId);
    RuntimeResult RemoveCoreSceneItems(const std::wstring& sceneId, const std::vector<std::wstring>& itemIds);
    RuntimeResult RemoveCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId);
    RuntimeResult DuplicateCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId);
    RuntimeResult MoveCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId, std::uint32_t move);
    RuntimeResult ReorderCoreSceneItems(const std::wstring& sceneId, const std::vector<std::wstring>& draggedItemIds,
                                        const std::wstring& targetItemId, bool placeAfter);
    // Filter edits, one at a time under the filter edit mutex. An audio filter needs an
    // audio owner (an input the graph has, or a bus); a chain the engine cannot take
    // puts the workspace back as it was before the edit.
    RuntimeResult CreateCoreFilterNode(std::int32_t ownerKind, const std::wstring& ownerId,
                                       const std::wstring& filterKind,
                                       const std::vector<Core::FilterParameterValueRecord>& parameters);
    RuntimeResult RemoveCoreFilterNode(const std::wstring& nodeId);
    // `move` 1 to 4 as for scenes.
    RuntimeResult MoveCoreFilterNode(const std::wstring& nodeId, std::uint32_t move);
    RuntimeResult SetCoreFilterNodeEnabled(const std::wstring& nodeId, bool enabled);

    // ---- Scene item options, eye changes, multiviews, channels, panels, filter values ----
    // Code 4 "assistant.geometry.workspaceUnavailable" without a core or a workspace, code
    // 4 "assistant.geometry.itemUnavailable" when the item has no natural extent.
    RuntimeResult PatchCoreSceneItemGeometry(const std::wstring& sceneId, const std::wstring& layoutId,
                                             const std::wstring& itemId, std::uint32_t property, std::uint32_t mode,
                                             double value);
    RuntimeResult SetCoreSceneItemTransition(const std::wstring& sceneId, const std::wstring& itemId, bool show,
                                             bool enabled, const std::wstring& transitionId,
                                             std::uint32_t durationMilliseconds, bool requireActiveCollection);
    // An empty `sourceId` with `hidden` false shows every hidden source again.
    RuntimeResult ControlMixerVisibility(const std::wstring& collectionId, const std::wstring& sourceId, bool hidden);
    // The list colour and the render options answer code 4 "Native Core session is not
    // available." without a core session; the core range-checks the option.
    RuntimeResult SetCoreSceneItemListColor(const std::wstring& sceneId, const std::wstring& itemId,
                                            const std::wstring& color);
    RuntimeResult SetCoreSceneItemScaleFiltering(const std::wstring& sceneId, const std::wstring& itemId,
                                                 std::uint32_t option);
    RuntimeResult SetCoreSceneItemBlendingMode(const std::wstring& sceneId, const std::wstring& itemId,
                                               std::uint32_t option);
    RuntimeResult SetCoreSceneItemBlendingMethod(const std::wstring& sceneId, const std::wstring& itemId,
                                                 std::uint32_t option);
    RuntimeResult SetCoreSceneItemDeinterlacingMode(const std::wstring& sceneId, const std::wstring& itemId,
                                                    std::uint32_t option);
    RuntimeResult SetCoreSceneItemDeinterlacingFieldOrder(const std::wstring& sceneId, const std::wstring& itemId,
                                                          std::uint32_t option);
    // Shows or hides items: every change's transition is resolved and built before
    // `apply` runs the edit; only when it succeeded are the transitions handed to the
    // render thread, the sounds played, the render state refreshed and the host told.
    // `before` is the workspace as it was before the edit.
    RuntimeResult ApplySourceEyeChanges(const Core::DomainSnapshot& before,
                                        const std::vector<std::pair<std::wstring, bool>>& changes,
                                        const std::function<RuntimeResult()>& apply);
    // A spotlight zoom the render thread will report as finished under `key`; a newer
    // generation replaces an older one.
    void RememberPendingSpotlightZoom(const std::wstring& key, std::uint64_t generation);
    // The render thread finished the zoom `key` of `generation`: a pending zoom of that
    // generation ends and the render state is refreshed; a stale report does nothing.
    void ApplySpotlightZoomCompleted(const std::wstring& key, std::uint64_t generation);
    // Multiviews: selection mode 1 to 3, grid mode 1 to 6; scene edits as the core's
    // `MultiviewSceneEdit` numbers them.
    RuntimeResult CreateCoreMultiview(const std::wstring& collectionId, const std::wstring& name, bool showPreview,
                                      bool showProgram, bool showScenes, std::uint32_t sceneSelectionMode,
                                      std::uint32_t gridMode);
    RuntimeResult UpdateCoreMultiview(const std::wstring& multiviewId, const std::wstring& name, bool showPreview,
                                      bool showProgram, bool showScenes, std::uint32_t sceneSelectionMode,
                                      std::uint32_t gridMode);
    RuntimeResult DeleteCoreMultiview(const std::wstring& multiviewId);
    RuntimeResult SetCoreMultiviewScenes(const std::wstring& multiviewId, const std::vector<std::wstring>& sceneIds,
                                         std::uint32_t edit);
    RuntimeResult AddCoreMultiviewSource(const std::wstring& multiviewId, const std::wstring& sourceId);
    RuntimeResult RemoveCoreMultiviewSource(const std::wstring& multiviewId, const std::wstring& sourceId);
    // Overlay and underlay channels and their layers. An overlay type is 1 full screen or
    // 2 picture in picture.
    RuntimeResult CreateCoreOverlayChannel(const std::wstring& collectionId, const std::wstring& name,
                                           const std::wstring& channelKey, std::int32_t overlayType);
    RuntimeResult UpdateCoreOverlayChannel(const std::wstring& channelId, const std::wstring& name,
                                           const std::wstring& channelKey, std::int32_t overlayType);
    RuntimeResult DeleteCoreOverlayChannel(const std::wstring& channelId);
    RuntimeResult MoveCoreOverlayChannel(const std::wstring& channelId, std::uint32_t move);
    RuntimeResult SetCoreOverlayChannelLayerBounds(const std::wstring& layerId, double x, double y, double width,
                                                   double height, double rotation);
    RuntimeResult SetCoreOverlayChannelLayerSettings(const std::wstring& layerId,
                                                     const Core::ChannelLayerSettingsUpdate& update);
    RuntimeResult CreateCoreUnderlayChannel(const std::wstring& collectionId, const std::wstring& name,
                                            const std::wstring& channelKey, bool willOwnOverlay);
    RuntimeResult UpdateCoreUnderlayChannel(const std::wstring& channelId, const std::wstring& name,
                                            const std::wstring& channelKey, bool willOwnOverlay);
    RuntimeResult DeleteCoreUnderlayChannel(const std::wstring& channelId);
    RuntimeResult MoveCoreUnderlayChannel(const std::wstring& channelId, std::uint32_t move);
    RuntimeResult SetCoreUnderlayChannelLayerBounds(const std::wstring& layerId, double x, double y, double width,
                                                    double height, double rotation);
    RuntimeResult SetCoreUnderlayChannelLayerSettings(const std::wstring& layerId,
                                                      const Core::ChannelLayerSettingsUpdate& update);
    RuntimeResult SetCoreChannelLayerTransition(const std::wstring& collectionId, const std::wstring& layerId,
                                                const std::wstring& transitionId, bool underlay,
                                                std::optional<std::uint32_t> durationMilliseconds);
    // The overlay and underlay panels of a layout's collection. The edits that change
    // what a channel can show refresh the scene edit state once more after completing.
    RuntimeResult AddCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId);
    RuntimeResult RemoveCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId);
    RuntimeResult MoveCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                            std::uint32_t move);
    RuntimeResult ClearCoreOverlayPanelScenes(const std::wstring& layoutId);
    RuntimeResult AddCoreOverlayExcludedScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                              const std::wstring& itemSceneId, bool activeCollectionOnly);
    RuntimeResult RemoveCoreOverlayExcludedScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                                 const std::wstring& itemSceneId, bool activeCollectionOnly);
    RuntimeResult ToggleCoreOverlaySceneChannel(const std::wstring& layoutId, const std::wstring& sceneId,
                                                const std::wstring& channelKey);
    RuntimeResult SetCoreOverlaySceneTransitions(const std::wstring& layoutId, const std::wstring& sceneId,
                                                 const std::wstring& inTransitionId,
                                                 const std::wstring& outTransitionId,
                                                 std::optional<std::uint32_t> inDurationMilliseconds,
                                                 std::optional<std::uint32_t> outDurationMilliseconds);
    RuntimeResult SetCoreOverlayPanelSettings(const std::wstring& collectionId, bool alsoAddSourceToMultiview,
                                              bool confirmAddSourceToMultiview);
    RuntimeResult CreateCoreOverlaySourceScene(const std::wstring& layoutId, const std::wstring& sourceScene,
                                               const std::wstring& sceneItemId, const std::wstring& multiviewId);
    RuntimeResult AddCoreUnderlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId);
    RuntimeResult RemoveCoreUnderlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId);
    RuntimeResult MoveCoreUnderlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                             std::uint32_t move);
    RuntimeResult ClearCoreUnderlayPanelScenes(const std::wstring& layoutId);
    RuntimeResult AddCoreUnderlayExcludedScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                               const std::wstring& itemSceneId, bool activeCollectionOnly);
    RuntimeResult RemoveCoreUnderlayExcludedScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                                  const std::wstring& itemSceneId, bool activeCollectionOnly);
    RuntimeResult AssignCoreUnderlaySceneChannel(const std::wstring& layoutId, const std::wstring& sceneId,
                                                 const std::wstring& channelKey);
    RuntimeResult SetCoreUnderlaySceneTransitions(const std::wstring& layoutId, const std::wstring& sceneId,
                                                  const std::wstring& inTransitionId,
                                                  const std::wstring& outTransitionId,
                                                  std::optional<std::uint32_t> inDurationMilliseconds,
                                                  std::optional<std::uint32_t> outDurationMilliseconds);
    RuntimeResult SetCoreUnderlayPanelSettings(const std::wstring& collectionId, bool alsoAddSourceToMultiview,
                                               bool confirmAddSourceToMultiview);
    // Filter values, modes, chains and presets, under the filter edit mutex. A preview
    // shows the value live without storing it; a committed edit of the chain ends it.
    RuntimeResult SetCoreFilterNodeParameter(const std::wstring& nodeId, const Core::FilterParameterValueRecord& value);
    RuntimeResult SetCoreFilterNodeParameters(const std::wstring& nodeId,
                                              const std::vector<Core::FilterParameterValueRecord>& values);
    // `enabledState` -1 keeps the quick filter's enabled flag, 0 switches it off, 1 on.
    RuntimeResult SetQuickSourceFilterParameters(const std::wstring& targetId, const std::wstring& filterKind,
                                                 const std::vector<Core::FilterParameterValueRecord>& values,
                                                 int enabledState);
    RuntimeResult PreviewCoreFilterNodeParameter(const std::wstring& nodeId,
                                                 const Core::FilterParameterValueRecord& value);
    RuntimeResult SetCoreSourceVisualFilterSync(const std::wstring& sourceId, bool on);
    RuntimeResult SetCoreSourceVisualFilterEdges(const std::wstring& sourceId, bool useCurrentEdges);
    // These two rebuild the whole render state; a refresh that fails takes the edit back.
    RuntimeResult SetCoreSceneItemFilterSolo(const std::wstring& itemId, bool on);
    RuntimeResult SetCoreSceneItemSoloFilterEdges(const std::wstring& itemId, bool useOriginalEdges);
    // Domains: 1 visual, 2 audio.
    RuntimeResult CopyCoreFilterChain(std::int32_t ownerKind, const std::wstring& ownerId, std::uint32_t domain);
    RuntimeResult PasteCoreFilterChain(std::int32_t ownerKind, const std::wstring& ownerId, std::uint32_t domain);
    RuntimeResult CreateCoreFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds, const std::wstring& name);
    RuntimeResult CreateCoreFilterNodeFromPreset(std::int32_t ownerKind, const std::wstring& ownerId,
                                                 const std::wstring& presetId);
    RuntimeResult RemoveCoreFilterPreset(const std::wstring& presetId);

private:
    // Pending spotlight zooms by key, with their generations.
    std::mutex spotlightMutex;
    std::unordered_map<std::wstring, std::uint64_t> pendingSpotlightZooms;
    // Shared by the two scene item filter switches: the edit, the full refresh, and the
    // rollback when the refresh fails.
    // A panel edit completed, then with `refreshEditStateAgain` the scene edit state
    // refreshed once more.
    template <typename Edit> RuntimeResult EditScenePanel(bool refreshEditStateAgain, Edit&& edit);
    template <typename Edit>
    RuntimeResult EditSceneItemFilterFlag(const wchar_t* unavailableKey, const wchar_t* rollbackFailedKey,
                                          const wchar_t* restoreFailedKey, Edit&& edit);

public:
    // The automatic switcher's state as collection work reads it; its worker runs
    // transitions and is not part of the session yet.
    struct AutoSwitcherState
    {
        bool running = false;
        bool stopRequested = false;
        bool hostStopRequested = false;
        bool hold = false;
        bool pumpPending = false;
        std::uint64_t pumpCount = 0;
        std::uint64_t runGeneration = 0;
        std::uint32_t state = 0;
        std::wstring collectionId;
        std::wstring statusText;
    };
    AutoSwitcherState CopyAutoSwitcherState() const;

    // The host's surfaces lent to the graphics session, one registration per surface
    // id; a larger generation wins over a smaller one for the same surface. The
    // registrations are guarded by their own mutex, never held across graphics calls.
    RuntimeResult AttachGraphicsDisplay(const GraphicsDisplayAttachRequest& request);
    RuntimeResult ResizeGraphicsDisplay(const GraphicsDisplayResizeRequest& request);
    RuntimeResult DetachGraphicsDisplay(const GraphicsDisplayDetachRequest& request);
    // Routes a pointer event over a visible attached surface to the render thread's
    // scene zoom and draw sources without waiting; an invisible one accepts anything.
    RuntimeResult HandleGraphicsDisplayInput(const GraphicsDisplayInputRequest& event);
    // A Draw source command, posted to the render thread once the source is found in
    // any collection. A Scene Zoom command waits for the render thread, which applies
    // it only to a source the active preview shows.
    RuntimeResult ExecuteDrawSourceCommand(const DrawSourceCommandRequest& request);
    RuntimeResult ExecuteSceneZoomCommand(const SceneZoomCommandRequest& request);
    // The feed checked against `snapshot` as the attach path checks it.
    RuntimeResult ValidateLiveDisplayFeedDomain(const Core::DomainSnapshot& snapshot,
                                                const Graphics::DisplayFeedDescriptor& feed,
                                                const std::set<std::wstring>& allowedIds) const;
    // The ids of the open media and source provider previews, which feeds show like the
    // workspace's sources.
    std::set<std::wstring> OpenPreviewSourceIds() const;
    // Copies of the registrations, ordered by surface id.
    std::vector<std::pair<std::wstring, GraphicsDisplayRegistration>> CopyGraphicsDisplayRegistrations() const;
    // The source ids of the attached display feeds that preview a layered item's preset.
    std::unordered_set<std::wstring> PresetPreviewFeedIds() const;
    // The pixel size of the display showing the default designer document; 0 by 0
    // while none is attached.
    std::pair<std::uint32_t, std::uint32_t> DesignerDocumentDisplaySize() const;
    // The shared source demand refresh the display changes request.
    std::shared_ptr<SourceDemandRefresh> SourceDemand() const;

    // The scene editing surface. The hit test works on copies of the workspace and the
    // edit state, projected as the preview shows them, and waits for nothing; in drop
    // mode `droppedSourceTypes` are the dragged media's source types.
    RuntimeResult HitTestSceneEdit(const SceneEditHitTestArguments& args, Graphics::SceneEditHitTestResult& result,
                                   const std::vector<std::uint32_t>& droppedSourceTypes,
                                   bool allowDynamicMediaTarget) const;
    // Which scene (or, with `explicitSelection`, source) cell of a multiview lies under
    // the point; both ids empty when none. Waits for the render thread.
    RuntimeResult HitTestMultiviewItem(const std::wstring& multiviewId, const std::wstring& referenceSceneId, double x,
                                       double y, std::uint32_t width, std::uint32_t height, std::uint32_t page,
                                       bool explicitSelection, std::wstring& sceneId, std::wstring& sourceId) const;
    // Modes 5 to 9 only: asset and normal scene editing.
    RuntimeResult SetWorkspaceEditMode(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                       const std::vector<std::wstring>& itemIds, std::uint32_t mode);
    // Redraws only the edit overlay unless the change concerns an asset scene, a dynamic
    // media template item or an edit mode.
    RuntimeResult SetSceneEditSelection(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                        const std::vector<std::wstring>& itemIds, std::uint32_t mode);
    // Gestures: one move or transform drag at a time. Updates redraw the edit overlay
    // only and are timed; commits are saved edits.
    RuntimeResult BeginSceneItemMove(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                     const std::vector<std::wstring>& itemIds, double x, double y);
    RuntimeResult UpdateSceneItemMove(double offsetX, double offsetY, std::uint32_t flags);
    RuntimeResult CommitSceneItemMove();
    RuntimeResult CancelSceneItemMove();
    RuntimeResult BeginSceneItemTransformDrag(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                              const std::wstring& itemId, std::uint32_t role, double x, double y);
    RuntimeResult UpdateSceneItemTransformDrag(double x, double y, std::uint32_t flags);
    RuntimeResult CommitSceneItemTransformDrag();
    RuntimeResult CancelSceneItemTransformDrag();
    // One-shot edits of an item's geometry and the clipboards.
    RuntimeResult ApplySceneItemTransformAction(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                                const std::wstring& itemId, std::uint32_t action);
    RuntimeResult CopySceneItemTransform(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                         const std::wstring& itemId);
    RuntimeResult PasteSceneItemTransform(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                          const std::wstring& itemId);
    RuntimeResult CopySceneItemSource(const std::wstring& sceneIdOrName, const std::wstring& itemId);
    RuntimeResult PasteSceneItemSourceReference(const std::wstring& sceneIdOrName);
    RuntimeResult PasteSceneItemSourceDuplicate(const std::wstring& sceneIdOrName);
    // The render state refreshed, then the graphics session's diagnostic copy with the
    // scene edit timings.
    RuntimeResult CopyGraphicsTopologySnapshot(GraphicsTopologySnapshot& out);
    // A client's designer canvas published to (or removed from) the graphics session; the
    // update is handed over without waiting.
    RuntimeResult UpdateGraphicsDesignerRenderState(DesignerRenderStateUpdate update);
    // Renders a published designer canvas and writes it as a PNG file.
    RuntimeResult ExportGraphicsDesignerImage(const DesignerImageExportRequest& request);
    // Renders one frame of a feed at the asked size (0: the layout's) and saves it as an
    // image file: at the request's path, or under a generated name in the screenshot
    // folder. Runs on the calling thread.
    RuntimeResult ExportGraphicsScreenshot(const GraphicsScreenshotExportRequest& request);
    // The host's dock arrangement of a collection (an empty key: the default one), stored
    // as its text in a file of the collection's current functionality level and
    // floating choice; a reset removes the default and every keyed arrangement there.
    RuntimeResult SaveWorkspaceDockLayout(const std::wstring& collectionId, const std::wstring& layoutKey,
                                          const std::wstring& layoutText);
    RuntimeResult LoadWorkspaceDockLayout(const std::wstring& collectionId, const std::wstring& layoutKey,
                                          std::wstring& layoutText);
    RuntimeResult ResetWorkspaceDockLayout(const std::wstring& collectionId);
    // The four projector settings, read in order; the first failed read is the status.
    RuntimeResult CopyProjectorPolicy(ProjectorPolicyState& state) const;
    // Exists from its start-up stage until a failed start or the session's end; null
    // outside that span. Stopped before the drain, so outputs end before the areas
    // they capture from.
    Output::OutputCoordinator* OutputCoordinator() const noexcept { return outputCoordinator.get(); }
    void StartOutputCoordinator(StartupContext& context);
    void StopOutputCoordinator() noexcept;
    void ResetOutputCoordinator() noexcept;
    // ---- Output control: profile synchronization ------------------------------------------
    // What the session remembers of each output session it configured from a profile,
    // under the session id "<layout id>|<profile id>".
    struct OutputProfileRuntimeBinding
    {
        Core::OutputProfileRecord profile;
        std::wstring layoutId;
        std::wstring layoutName;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t frameRateNumerator = 0;
        std::uint32_t frameRateDenominator = 0;
        Output::OutputRenderProfileConfig renderProfile;
        // The transport settings as one text; the secrets never take part.
        std::wstring configFingerprint;
        std::wstring ndiGroups;
        // All zero for kinds that do not reconnect.
        Output::OutputReconnectPolicy reconnectPolicy{0, 0, 0};

        bool operator==(const OutputProfileRuntimeBinding&) const;
    };
    // Brings the output coordinator's sessions in line with the output profiles the
    // layouts of `snapshot` list. Without `sessionIds` (full): removes the sessions of
    // pairs that no longer exist and configures nothing. With them (targeted):
    // configures the listed sessions that exist, a platform-prepared stream target
    // taking the place of the profile's for the ids it names. Running sessions are never
    // reconfigured; an unchanged one is not configured again. The first failure ends the
    // call.
    RuntimeResult SyncOutputSessionsFromProfiles(
        const Core::DomainSnapshot& snapshot, const std::set<std::wstring>* sessionIds,
        const std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget>* preparedTargets);
    // ---- Output control: sessions configured without a profile ------------------------------
    // Each checks the feed kind (1..8), renders at the given size and rate with the active
    // layout's settings and stores the session as configured; nothing starts.
    RuntimeResult ConfigureOutputRecording(Output::RecordingSessionConfig config);
    // `protocol` 0 (automatic), 1 or 2 only gates the command: the stream is RTMP.
    RuntimeResult ConfigureOutputStreaming(Output::StreamingSessionConfig config, std::uint32_t protocol);
    // `protocol` must be 3 and `srtMode` 1..3.
    RuntimeResult ConfigureOutputSrt(Output::SrtSessionConfig config, std::uint32_t protocol);
    // The coordinator runs no monitor sessions yet: "Output is unavailable." (code 8).
    RuntimeResult ConfigureOutputExternalMonitor(Output::ExternalMonitorSessionConfig config);

    // ---- Output control: single sessions ---------------------------------------------------
    // Starts refuse (code 7) while the application closes or prepares its restart. The
    // recording and monitor starts rebuild the session from its profile first; the
    // session start does so for a profile output and otherwise starts what the
    // coordinator holds under the id. A broadcast whose platform prepares its target
    // starts only with its family.
    RuntimeResult StartOutputRecording(const std::wstring& sessionId);
    RuntimeResult StartOutputExternalMonitor(const std::wstring& sessionId);
    RuntimeResult StartOutputSession(const std::wstring& sessionId);
    // The one way an output starts: ordered against the automatic switcher of the active
    // collection once switchers run with outputs; `cancelled`, when set, abandons the
    // start (code 6).
    RuntimeResult StartOutputWithAutoSwitcher(const std::wstring& sessionId,
                                              std::optional<Output::OutputDestinationKind> kind,
                                              const std::function<bool()>& cancelled);
    RuntimeResult PauseOutputRecording(const std::wstring& sessionId);
    RuntimeResult ResumeOutputRecording(const std::wstring& sessionId);
    RuntimeResult SetBroadcastBackupRecording(const std::wstring& sessionId, bool enabled);
    // `requestedAtNs` 0 is the moment of the call; the time-out goes to the coordinator
    // unchanged, 0 included.
    RuntimeResult StopOutputSession(const std::wstring& sessionId, std::uint32_t stopTimeoutMs,
                                    bool deferForAutoSwitcher, std::uint64_t requestedAtNs);
    RuntimeResult RemoveOutputSession(const std::wstring& sessionId);
    // A session of the output coordinator is starting, running, paused, reconnecting or
    // stopping.
    bool HasActiveOutputSessions() const;
    // The coordinator's sessions in its order; none without a coordinator.
    std::vector<Output::OutputSessionSnapshot> OutputSessionSnapshots() const;
    // A copy of the binding of one session id; false when it has none.
    bool FindOutputProfileRuntimeBinding(const std::wstring& sessionId, OutputProfileRuntimeBinding& binding) const;
    // The published size of the binding map.
    std::size_t OutputProfileRuntimeBindingCount() const noexcept { return outputProfileBindingCount.load(); }
    // ---- Output control: layout output docks -------------------------------------------------
    // Opens (after checking that the id names a layout of the active collection other
    // than the active one) or closes a layout's output dock; the set is kept in memory.
    RuntimeResult SetLayoutOutputDockOpen(const std::wstring& layoutId, bool open);
    // The open layouts of the current workspace: the active layout first, then every
    // docked layout that still names a layout of the active collection.
    RuntimeResult CopyOpenLayoutOutputIds(std::vector<std::wstring>& ids);
    RuntimeResult ResolveOpenLayoutOutputIds(const Core::DomainSnapshot& snapshot,
                                             std::vector<std::wstring>& ids) const;
    // ---- Output control: family controls -----------------------------------------------------
    // One row per family (1 broadcast, 2 recording, 3 external) in that order.
    std::vector<OutputFamilyControlSnapshot> OutputFamilyControlSnapshots();
    // ---- Output control: family start, stop and readiness --------------------------------------
    // Starts (flags 0), reviews (1) or schedules after the family's wait time the outputs
    // of a family on the open layouts or of the selection; serialised with every other
    // family start. A success status may start nothing: the items and message say why.
    RuntimeResult StartOutputFamily(const OutputFamilyStartRequest& request, OutputFamilyStartResult& result);
    // The start itself, without a wait; `sessionId` non-empty restricts it to that one
    // output. The caller holds no output lock.
    RuntimeResult StartOutputFamilyImmediate(const OutputFamilyStartRequest& request, OutputFamilyStartResult& result,
                                             const std::wstring& sessionId);
    RuntimeResult ResolveOutputDestinationSelection(const Core::DomainSnapshot& snapshot, std::uint32_t family,
                                                    const OutputDestinationSelection& selection,
                                                    std::set<std::wstring>& sessionIds) const;
    bool TryReadOutputFamilyWaitTime(std::uint32_t family, std::uint32_t& seconds, RuntimeResult& status) const;
    RuntimeResult ScheduleOutputFamilyStart(std::uint32_t family, std::uint32_t seconds,
                                            std::function<OutputFamilyStartResult()> start,
                                            OutputFamilyStartResult& result);
    RuntimeResult CancelOutputFamilyStart(std::uint32_t family);
    // `requestedAtNs` 0 is the moment of the call.
    RuntimeResult StopOutputFamily(std::uint32_t family, std::uint32_t stopTimeoutMs,
                                   const OutputDestinationSelection& selection, std::uint64_t requestedAtNs);
    // One row per control record in family order, from the records alone.
    std::vector<OutputFamilyControlSnapshot> OutputFamilyStartupProgress();
    // The output control worker: runs due countdown starts and ends the broadcast events
    // of stopped outputs. Started after the coordinator, stopped before it.
    void StartOutputFamilyControlWorker();
    void StopOutputFamilyControlWorker() noexcept;
    // Ends the broadcast events of the outputs that were active as the session closed.
    void CompleteClosingBroadcastEventsNoThrow() noexcept;
    // Queues the end of the remote broadcast event the output streams to; the caller
    // holds the output mutex.
    void QueueBroadcastCompletionLocked(const std::wstring& outputId);
    bool HasPendingBroadcastCompletion(const std::wstring& outputId) const;
    // One pass over the pending broadcast completions; ends at most one event.
    void PumpBroadcastCompletions();
    // ---- Output control: automatic switchers tied to outputs -----------------------------------
    // One output auto-switcher session per application session: it begins when an output
    // has started, defers user stops while the collection's before-end switcher plays,
    // and ends once none of its outputs is active. The `Locked` ones need outputMutex.
    // Sets the status line of all three families.
    void SetOutputAutoSwitcherMessageLocked(const std::wstring& message);
    void OnOutputAutoSwitcherStartedLocked(const std::wstring& outputId);
    // True when the stop of `outputIds` waits for the before-end switcher: the caller
    // must not stop them now; the control worker stops them once it completed.
    bool DeferOutputStopForAutoSwitcherLocked(const std::vector<std::wstring>& outputIds,
                                              std::uint32_t stopTimeoutMilliseconds);
    // Returns the program to a scene after a completed before-end run, and ends the
    // session when none of its outputs is active any more.
    void RefreshOutputAutoSwitcherSessionLocked();
    // One pass of the control worker: starts the armed before-end switcher, watches it
    // and stops the deferred outputs when it completed. Takes its own locks by try-lock.
    void PumpOutputAutoSwitcher();
    // Whether the output auto-switcher session is active; for tests and the host's views.
    bool OutputAutoSwitcherSessionActive() const;
    // ---- Output control: broadcast events of output profiles ----------------------------------
    // Creates (now or, without a start time, saved for later), selects or updates the
    // event of a broadcast profile whose account has its target prepared by the platform,
    // and stores it on the profile; `event` gets the chosen event. A success may carry
    // the platform's notice as its message.
    RuntimeResult SelectOutputProfileBroadcastEvent(const OutputFamilyBroadcastDetails& details,
                                                    Core::Security::BroadcastEventSummary& event);
    RuntimeResult ClearOutputProfileBroadcastEvent(const std::wstring& profileId);
    // The family start's saving of broadcast details (flag 2): the create form of the
    // selected broadcast outputs, or with flag 8 a scheduled event selected for each.
    RuntimeResult SaveOutputBroadcastDetails(const OutputFamilyStartRequest& request, OutputFamilyStartResult& result);
    // One event when the trimmed id is not blank, else the account's list.
    RuntimeResult CopyBroadcastEvents(const std::wstring& accountId, const std::wstring& eventId,
                                      std::vector<Core::Security::BroadcastEventSummary>& events);
    RuntimeResult CopyBroadcastFormDefaults(const std::wstring& profileId, Core::BroadcastCreateDefaultsRecord& record);
    RuntimeResult CopyBroadcastProfileCreateDefaults(const std::wstring& profileId,
                                                     Core::BroadcastCreateDefaultsRecord& record);
    // Mode 1 the create form's details, mode 0 the profile's saved ones, mode 2 the saved
    // ones or, when the profile saved none, the create form's.
    RuntimeResult CopyBroadcastDefaults(const std::wstring& profileId, std::uint32_t mode,
                                        Core::BroadcastCreateDefaultsRecord& record);
    // The steady clock of countdowns, confirmations and the control worker; tests move
    // it forward, or hold it still so that moves alone make it pass.
    OutputControlClock::time_point OutputControlNow() const noexcept;
    void AdvanceOutputControlClock(OutputControlClock::duration by) noexcept;
    void HoldOutputControlClock() noexcept;
    // The saved projector windows still current in the workspace (none unless
    // "workspace.projectors.saveOnExit" is on); a stored text that is not valid, or that
    // differs from the filtered list, is rewritten.
    RuntimeResult CopyProjectorRestoreState(std::vector<ProjectorWindowState>& states);
    // Stores the current ones of the host's open projector windows, at most 64.
    RuntimeResult SaveProjectorState(std::vector<ProjectorWindowState> states);
    // The external panel windows of a current layout, sorted by panel key; the layout's
    // setting is filtered against the workspace and rewritten when that changed it.
    RuntimeResult CopyExternalPanelWindowStates(const std::wstring& layoutId,
                                                std::vector<ExternalPanelWindowState>& states);
    // Adds or replaces one panel window of a layout, at most 256 per setting.
    RuntimeResult SetExternalPanelWindowState(ExternalPanelWindowState state);
    // The saved browser docks of a current collection; the stored document is cleaned
    // (reset when broken, deleted collections dropped) on the way.
    RuntimeResult CopyCustomBrowserDocks(const std::wstring& collectionId, std::vector<CustomBrowserDockState>& docks);
    // Appends one live chat dock per stream output of the collection with a chat account.
    void AppendLiveChatBrowserDocks(const std::wstring& collectionId, std::vector<CustomBrowserDockState>& docks) const;
    RuntimeResult ReplaceCustomBrowserDocks(const std::wstring& collectionId,
                                            std::vector<CustomBrowserDockState> docks);
    // Follow Me of a layout: its stored feeds, and those whose windows may show now (only
    // for a layout of the active collection, once another application has been in front
    // for 150 ms, less the feeds dismissed while away).
    RuntimeResult ReadFollowMe(const std::wstring& layoutId, FollowMeState& state);
    // Disables (0) or enables (1) one feed (mask 1 or 2) of a layout, stored at once, or
    // dismisses (2) its window for the current time away.
    RuntimeResult CommandFollowMe(const std::wstring& layoutId, std::uint32_t mask, std::uint32_t command);
    // The clock the 150 ms settle reads; the steady clock unless a test sets one.
    void SetFollowMeClock(std::function<std::chrono::steady_clock::time_point()> clock);

private:
    struct DestructionNotice
    {
        std::shared_ptr<SessionDestructionSignal> signal = std::make_shared<SessionDestructionSignal>();
        DestructionNotice() = default;
        DestructionNotice(const DestructionNotice&) = delete;
        DestructionNotice& operator=(const DestructionNotice&) = delete;
        ~DestructionNotice() { signal->Signal(); }
    };

    void RunStartupStages(std::vector<StartupStage>& stages, StartupContext& context);
    void RunShutdownPhase(ShutdownPhase phase, std::exception_ptr& firstFailure) noexcept;
    bool IsQuiescentLocked() const noexcept;

    // Declared first so that it is released last: its signal tells the destroy
    // thread that every member is gone.
    DestructionNotice destructionNotice;
    // Released after every other area, so their last events still reach the log.
    std::unique_ptr<Ops::OperationsService> operationsService;
    // The camera library logs into the diagnostic events while any session lives; the
    // camera sources are gone before this is released.
    CameraDiagnosticsRegistration cameraDiagnostics;

    std::vector<std::wstring> arguments;
    std::filesystem::path payloadRoot;
    StartupOutcome outcome;
    std::vector<ShutdownStep> shutdownSteps;
    // Handed to the catalog's providers; declared first so it outlives the catalog.
    std::shared_ptr<Providers::ISourceProviderSecretResolver> sourceProviderSecretResolver;
    std::shared_ptr<Providers::ISourceProviderTransitionPresetSource> sourceProviderTransitionPresets;
    // Draws the motion graphics sources' frames; only with a motion and a graphics session.
    std::shared_ptr<MotionGraphicsGpuFrameRenderer> motionGraphicsFrameRenderer;
    // Guest sources keep the guest session; declared before the catalog so it outlives it.
    std::unique_ptr<::Orvex::Native::Guest::GuestSession> guestSession;
    // The built-in browser's capture link, shared with the browser session and the
    // "OBrowserCapture" factory; made when the session is constructed.
    std::shared_ptr<Browser::OBrowserCapture> oBrowserCapture;
    std::unique_ptr<Providers::SourceProviderCatalog> sourceProviderCatalog;
    std::unique_ptr<Core::CoreSession> coreSession;
    // Declared after the core session it reads, so it goes first.
    std::unique_ptr<Ops::ReleaseUpdateService> releaseUpdateService;
    // The status bar's frame-rate window; under the session mutex.
    mutable Ops::RenderFrameRateSample renderFrameRateSample;
    std::unique_ptr<Graphics::GraphicsSession> graphicsSession;
    std::unique_ptr<Audio::AudioGraphSession> audioGraphSession;
    struct AudioMeterLayoutState
    {
        // A leaf: nothing else is taken while it is held.
        std::mutex mutex;
        std::uint64_t revision = 1;
        bool seen = false;
        std::uint64_t configurationRevision = 0;
        std::uint64_t endpointRevision = 0;
        std::uint64_t presentationRevision = 0;
    };
    mutable AudioMeterLayoutState audioMeterLayout;
    std::uint64_t AdvanceAudioMeterLayout(std::uint64_t configurationRevision, std::uint64_t endpointRevision) const;
    mutable std::mutex audioGraphViewMutex;
    // Serialises every audio control operation for its whole run, its commit included,
    // and the restores of the saved mixer.
    std::mutex audioControlMutex;
    // The collection whose buses and monitors the graph holds; under the control mutex.
    std::wstring audioDefinitionsCollectionId;
    std::unique_ptr<Motion::MotionSession> motionSession;
    // Motion control state; the hover cache, drag state and designer document sink are
    // under motionDesignerStateMutex, taken after motionDesignerDragMutex when both are.
    struct MotionDesignerHoverCache
    {
        bool valid = false;
        double x = 0;
        double y = 0;
        double tolerance = 0;
        std::uint32_t requestValue = 0;
        std::uint8_t flags[4] = {};
        std::int32_t role = 0;
        std::wstring nodeId;
        std::int64_t time = 0;
    };
    struct MotionDesignerDragUpdate
    {
        double x = 0;
        double y = 0;
        std::uint32_t modifierFlags = 0;
    };
    struct MotionDesignerDragStateRecord
    {
        std::uint64_t generation = 0;
        bool active = false;
        bool pending = false;
        std::uint64_t pendingGeneration = 0;
        MotionDesignerDragUpdate pendingArgs;
        std::uint64_t coalesced = 0;
    };
    void ClearMotionDesignerHoverCacheLocked() noexcept;
    RuntimeResult ScheduleMotionDesignerInteractiveDragUpdate(std::uint64_t generation);
    void ApplyMotionDesignerInteractiveDragUpdateOnRenderThread(std::uint64_t generation) noexcept;
    mutable std::atomic<std::uint64_t> motionCallCounter{0};
    std::atomic<std::uint64_t> coalescedHoverHitTests{0};
    std::mutex motionDocumentCommandMutex;
    std::mutex motionDesignerDragMutex;
    MotionDesignerHoverCache motionDesignerHoverCache;
    MotionDesignerDragStateRecord motionDesignerDrag;
    std::function<std::int64_t()> motionDesignerClock;
    mutable std::mutex motionDesignerStateMutex;
    std::shared_ptr<Av::IRuntimeVideoSink> motionDesignerDocumentSink;
    std::atomic<std::uint64_t> motionDesignerDocumentFrameSequence{0};
    // The motion session's document preview renderer: one frame of the document drawn on
    // the GPU and encoded as PNG.
    Motion::MotionResult RenderMotionTemplateDocumentPreview(const Motion::MotionTemplateDocumentSnapshot& document,
                                                             std::uint32_t width, std::uint32_t height,
                                                             std::vector<std::uint8_t>& png) const;
    Core::Threading::AtomicSharedPtr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot>
        sharedGuestInfoGraphic;
    std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot> savedGuestInfoGraphic;
    std::wstring guestInfoGraphicPreviewId;
    // The collection active when the saved snapshot was last built.
    std::wstring guestInfoGraphicCollectionId;
    // Serialises changes of the four above; readers of the published one never take it.
    std::mutex sharedGuestInfoGraphicMutex;
    // Held by work that must not see the active collection change under it.
    std::recursive_mutex collectionTransitionMutex;
    // Declared after the graphics, audio and core sessions it borrows, so it goes first.
    std::unique_ptr<Output::OutputCoordinator> outputCoordinator;
    // The built-in browser, made by its first job; it borrows the core, graphics, audio
    // and output sessions and the provider catalog, so it is declared after them.
    std::mutex oBrowserJobMutex;
    std::unique_ptr<OBrowserSession, OBrowserSessionDeleter> oBrowserSession;
    std::shared_ptr<Audio::IAudioFilterDedicatedOutputFactory> audioFilterDedicatedOutputFactory;

    std::recursive_mutex workspaceEditMutex;
    mutable std::recursive_mutex outputMutex;
    // Serialises a single start with a family start; taken before outputAdmissionMutex.
    std::mutex outputFamilyStartMutex;
    // Serialises the automatic switcher gate and the backup command; taken before
    // outputMutex.
    std::mutex outputAdmissionMutex;
    // Guarded by outputMutex.
    std::map<std::wstring, OutputProfileRuntimeBinding> outputProfileBindings;
    std::atomic<std::size_t> outputProfileBindingCount{0};
    // The layouts opened in output docks, by id. Guarded by outputMutex.
    std::set<std::wstring> openLayoutOutputDocks;
    // Taken after outputMutex.
    std::mutex outputControlMutex;
    // By family. Guarded by outputControlMutex.
    std::map<std::uint32_t, OutputFamilyControlRecord> outputFamilyControls;
    // Wakes countdowns, confirmation waits, polls and the control worker; with
    // outputControlMutex.
    std::condition_variable outputControlCondition;
    // Under outputControlMutex.
    std::thread outputControlWorker;
    bool outputControlWorkerStopping = false;
    std::atomic<std::int64_t> outputControlClockOffsetNs{0};
    // Non-zero while tests hold the control clock: the steady time it stands at.
    std::atomic<std::int64_t> outputControlClockHeldAtNs{0};
    // Taken before outputMutex by the completion pump.
    std::mutex broadcastCompletionMutex;
    // (account id, event id) to the outputs that streamed to it. Guarded by outputMutex.
    std::map<std::pair<std::wstring, std::wstring>, std::set<std::wstring>> pendingBroadcastCompletions;
    // The output auto-switcher session; guarded by outputMutex.
    struct OutputAutoSwitcherSession
    {
        // Every output started while the session existed.
        std::set<std::wstring> outputs;
        bool active = false;
        // The before-end switcher is looked up at most once per session.
        bool beforeEndSequenceTried = false;
        std::wstring collectionId;
        // The before-end switcher still to be started by the pump; empty when none.
        std::wstring pendingBeforeEndSwitcherId;
        // The switcher run generation the before-end run belongs to.
        std::uint64_t beforeEndRunGeneration = 0;
        // Armed or running: deferred outputs wait for it.
        bool beforeEndSequenceRunning = false;
        // Stopped after a completed run; the program's return to a scene waits for them.
        std::vector<std::wstring> outputsStoppedBySequence;
        std::vector<std::wstring> deferredStopOutputIds;
        std::uint32_t deferredStopTimeoutMilliseconds = 0;
    };
    OutputAutoSwitcherSession outputAutoSwitcher;
    // Drops an armed or running before-end run; the deferred outputs keep running.
    void ClearBeforeEndSequenceLocked();
    // Hands the marking coordinator the sessions' current states and the last marking
    // activities; success without a coordinator. The caller holds outputMutex.
    RuntimeResult SynchronizeOutputMarkingLocked();
    void RunOutputFamilyControlWorker();
    // The broadcast events of active outputs collected as the session closes, completed
    // after the drain. Guarded by outputMutex.
    std::set<std::pair<std::wstring, std::wstring>> closingBroadcastCompletions;
    // Helpers of the family start; each takes outputControlMutex only for its update.
    bool IsOutputStartupCanceled(std::uint32_t family);
    void RecordOutputStartOutcome(std::uint32_t family, const OutputFamilyStartItemResult& item, bool started);
    void SynchronizeOutputFamilyReadinessLocked(const std::vector<Output::OutputSessionSnapshot>& sessions,
                                                OutputControlClock::time_point now);

    // Held from admission until the projections and source synchronisation are done.
    std::mutex renderStateRefreshMutex;
    std::atomic<std::uint64_t> renderStateRefreshCounter{0};
    std::atomic<std::uint64_t> sourceDemandGeneration{0};
    // Taken briefly, possibly inside the refresh lock; never the other way round.
    mutable std::mutex demandGenerationMutex;
    std::uint64_t latestDemandGeneration = 0;
    std::atomic<std::uint64_t> filterChainRevision{0};
    RenderStateStageClock renderStateStageClock = SteadyRenderStateStageClock();

    // With "workspace.preview.locked" on, the drawn copy `edit` of the scene edit keeps only
    // a selection the locked preview may edit; a collection at the reduced level is never
    // restricted, judged by `workspace`. The setting's read failure is returned.
    RuntimeResult RestrictSelectionForLockedPreview(const Core::DomainSnapshot& workspace,
                                                    Core::SceneEditSnapshot& edit);
    // Left set by a full refresh that saw a drag previewing new source settings and
    // cleared by the first one that no longer does: while it is set the scene edit
    // refresh rebuilds in full, so the sources also show the end of such a drag.
    std::atomic<bool> providerAffectingSceneEdit{false};

    mutable std::mutex lifecycleMutex;
    mutable std::condition_variable lifecycleChanged;
    bool destroying = false;
    bool dispatcherRegistered = false;
    HostDispatcher dispatcher;
    ExternalCommandExecutor executor;
    std::uint32_t runtimeCalls = 0;
    std::uint32_t openOperations = 0;
    std::uint32_t callbackLeases = 0;
    bool startupCancelled = false;
    bool restartPrepared = false;
    bool autoSwitcherRunning = false;

    // Collection work (see CreateCoreCollection).
    std::mutex workspaceSwitchMutex;
    std::recursive_mutex autoSwitcherMutex;
    mutable std::mutex sessionStateMutex;
    std::condition_variable_any autoSwitcherWake;
    AutoSwitcherState autoSwitcher;
    std::thread autoSwitcherWorker;
    std::function<void()> collectionSwitchHook;
    std::set<std::wstring> openOutputDockLayouts;
    bool renderRefreshFailed = false;

    // Displays lent by the host, one registration per surface.
    struct DisplayRegistrations;
    DisplayRegistrations& Displays() const;
    void BestEffortDetachGraphicsDisplay(std::uint64_t displayId) noexcept;
    // Made on first use (the type is private to the display files).
    mutable std::once_flag displayRegistrationsOnce;
    mutable std::shared_ptr<DisplayRegistrations> displayRegistrations;

    // Serialises every filter edit; taken before the core session's own lock.
    std::mutex filterEditMutex;
    // Serializes settings commits of sources with each other.
    std::recursive_mutex settingsCommitMutex;
    // The shape remove, move and enable share: the node's owner and domain found in the
    // workspace before `edit` runs, then the owner's chain rebuilt.
    template <typename Edit>
    RuntimeResult EditExistingFilterNode(const std::wstring& nodeId, const wchar_t* unknownKindKey, Edit&& edit);

public:
    // ---- Committed-state observer ---------------------------------------------------------
    // The host's state observer: registered, then every domain fact and the current
    // studio mode, source view, virtual camera, audio input, output and replay states
    // published to it with initial set; a failing publication removes the registration
    // again.
    RuntimeResult RegisterStateObserver(StateObserverRegistration registration);
    // The shared observer every publisher reports into; never null.
    const std::shared_ptr<CommittedStateObserver>& StateObserver() const noexcept { return committedStateObserver; }
    // Delivers the publishers' reports still on their way, then closes the observer.
    void CloseStateObserver() noexcept;
    // Connects the core session's domain and studio mode reports to the observer (and
    // the trigger scheduler); started by a registered external command executor.
    void StartTriggerScheduler();
    // Disconnects them again; reports nothing and throws nothing.
    void StopTriggerScheduler() noexcept;
    // One committed workspace change, on the committing thread.
    void ObserveCommittedDomain(const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current);
    // Null until an executor has started it once.
    std::shared_ptr<Triggers::TriggerScheduler> TriggerSchedulerInstance() const;
    // Turns one trigger action into its command and hands it to the external command
    // executor; the executor's answer is the status.
    RuntimeResult ExecuteTriggerAction(const Core::TriggerActionRecord& action);
    // Calls the registered executor once with the request.
    RuntimeResult ExecuteExternalCommand(const TriggerCommandRequest& request);
    // Queues one rule by id, or else by name; code 0 "Trigger queued." or why not.
    RuntimeResult ExecuteTrigger(const std::wstring& ruleId, const std::wstring& ruleName);
    // Samples the playback of the sources the scheduler watches.
    void PollTriggerSources();
    // Polls the watched sources when made and again when it ends, holding the polling
    // mutex between: a change made in its life reaches the trigger scheduler as one
    // transition, and no scheduler poll falls between the change and the poll after it.
    // Made after the workspace edit lock where both are held.
    class TriggerPollScope
    {
    public:
        explicit TriggerPollScope(ApplicationSession& session);
        ~TriggerPollScope();
        TriggerPollScope(const TriggerPollScope&) = delete;
        TriggerPollScope& operator=(const TriggerPollScope&) = delete;

    private:
        ApplicationSession& session_;
        std::lock_guard<std::recursive_mutex> polling_;
    };
    // The trigger editor's options for one scope as JSON; `names` are the editor's
    // unsaved rule names, which the suggested name avoids too.
    RuntimeResult GetTriggerEditorOptions(const std::wstring& collectionId, std::uint32_t scopeKind,
                                          const std::wstring& scopeId, const std::vector<std::wstring>& names,
                                          std::wstring& out) const;

private:
    static std::shared_ptr<CommittedStateObserver> MakeCommittedStateObserver();
    std::shared_ptr<CommittedStateObserver> committedStateObserver = MakeCommittedStateObserver();
    // Carries the audio graph's, the output coordinator's and the replay recorders'
    // reports to the observer, off their locks; stopped when the observer closes.
    static std::shared_ptr<StateFactPump> MakeStateFactPump(std::shared_ptr<CommittedStateObserver> observer);
    std::shared_ptr<StateFactPump> stateFacts = MakeStateFactPump(committedStateObserver);
    // A leaf lock: only the pointer is read and set under it.
    mutable std::mutex triggerSchedulerMutex;
    std::shared_ptr<Triggers::TriggerScheduler> triggerScheduler;

public:
    // ---- Virtual cameras -----------------------------------------------------------------
    // Normalizes and stores one slot's three settings in one atomic settings commit.
    RuntimeResult SetVirtualCameraSettings(VirtualCameraSlotSettingsState state);
    // Eight slot snapshots, slots 1..8: the current settings and the live publisher state.
    RuntimeResult CopyVirtualCameraSlots(std::vector<VirtualCameraSlotStateSnapshot>& out);
    RuntimeResult StartVirtualCamera(const std::wstring& layoutId, std::uint32_t slot);
    RuntimeResult StopVirtualCamera(const std::wstring& layoutId, std::uint32_t slot,
                                    std::uint32_t timeoutMilliseconds);
    RuntimeResult ToggleVirtualCamera(const std::wstring& layoutId, std::uint32_t slot,
                                      std::uint32_t timeoutMilliseconds);
    // Stops and destroys every publisher; called when destruction begins.
    void StopVirtualCamerasNoThrow() noexcept;

private:
    // Started slots by number; guarded by the lifecycle mutex.
    std::map<std::uint32_t, std::shared_ptr<VirtualCamera::VirtualCameraPublisherSession>> virtualCameraPublishers;

public:
    // ---- File browser --------------------------------------------------------------------
    // One request of the host's file browser: action 0 lists the folder, 1 toggles it
    // among the favourite folders, 2 records it among the recent ones (both then list
    // it again), 3 releases the query's observer key and answers "{}". On success
    // `json` holds the listing.
    RuntimeResult QueryFileBrowser(const FileBrowserQuery& query, std::uint32_t action, std::wstring& json);

private:
    // Serializes the requests; guards the observer table, made by the first request.
    std::mutex fileBrowserMutex;
    std::shared_ptr<FileBrowserObserverTable> fileBrowserObservers;

public:
    // ---- Guest spotlight -----------------------------------------------------------------
    // A spotlight solo change the next render-state projection animates in its scene.
    struct PendingSpotlightZoom
    {
        // The outermost placement's source and item, or the grid's when it is not nested.
        std::wstring sourceId;
        std::uint64_t sequence = 0;
        bool zoomOut = false;
        std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart> effect;
        // Items of the preview scene the spotlight hid.
        std::set<std::wstring> hiddenItemIds;
        // The item that carried the spotlight before (may be empty).
        std::wstring previousItemId;
        std::wstring itemId;
    };
    // Sets or clears the plain spotlight (`solo` false) or the spotlight solo of one card.
    RuntimeResult SetGuestSpotlightTarget(const ::Orvex::Native::Guest::GuestSpotlightTarget& target, bool enabled,
                                          bool solo);
    RuntimeResult BeginGuestSpotlightBatch(std::int64_t batchId);
    RuntimeResult CommitGuestSpotlightBatch(std::int64_t batchId);
    RuntimeResult CancelGuestSpotlightBatch(std::int64_t batchId);
    // The scene's spotlight transition as the render thread plays it; `effect` is left
    // as it was when the change is immediate.
    RuntimeResult PrepareSpotlightEffect(const Core::DomainSnapshot& domain, const Core::SceneRecord& scene,
                                         std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart>& effect);
    // Drops the routes (and their zooms) that no longer fit `workspace` or the guest
    // session's spotlight solo.
    void ReconcileGuestGridSpotlight(const Core::DomainSnapshot& workspace);
    // Copies of the routes that apply to `target`'s active collection, with their nested
    // item copies. Null `flags`: the stored view (items enabled, sources marked as
    // spotlight); a map: the render projection, which fills the map and of `target`
    // only adds the temporary grid.
    std::vector<GuestGridSpotlightRoute>
    ProjectGuestGridSpotlight(Core::DomainSnapshot& target,
                              std::unordered_map<std::wstring, Core::SourcePresentationFlags>* flags) const;
    std::optional<GuestGridSpotlightRoute> CurrentGuestSpotlightRoute() const;
    std::optional<GuestGridSpotlightRoute> PreviousGuestSpotlightRoute() const;
    std::map<std::wstring, PendingSpotlightZoom> PendingGuestSpotlightZooms() const;
    // The render thread finished the guest zoom of `sceneId` at `sequence`: the zoom
    // ends and the outgoing route of that scene goes; false when nothing matched.
    bool CompleteGuestSpotlightZoom(const std::wstring& sceneId, std::uint64_t sequence);

private:
    // Held by a spotlight solo change from its first workspace read to its last update.
    std::mutex guestSpotlightMutex;
    // Guards the two routes, the pending zooms, the sequence and the context.
    mutable std::mutex guestGridSpotlightMutex;
    std::optional<GuestGridSpotlightRoute> guestGridSpotlightRoute;
    std::optional<GuestGridSpotlightRoute> previousGuestGridSpotlightRoute;
    std::map<std::wstring, PendingSpotlightZoom> pendingGuestSpotlightZooms;
    std::uint64_t guestSpotlightSequence = 0;
    // The active collection, its preview and program scene as the last reconcile saw them.
    std::array<std::wstring, 3> guestSpotlightContext;

public:
    // ---- Guest screen placement ----------------------------------------------------------
    // Where the share on air is shown: a Dynamic Guest Screen item of the Program scene.
    struct GuestScreenPlacementRoute
    {
        ::Orvex::Native::Guest::GuestScreenShareId shareId;
        std::wstring collectionId;
        std::wstring programSceneId;
        std::wstring layoutId;
        // The stored item; `projectedItemId` is its render copy's id when that differs.
        std::wstring itemId;
        std::wstring projectedItemId;
        bool isNormalContent = false;
    };
    // Puts the share on air in the Program scene (the guest session accepts it) or takes
    // it off; hiding a share that is not on air only deselects it.
    RuntimeResult ShowGuestScreen(const ::Orvex::Native::Guest::GuestScreenShareId& id, bool show);
    // The route while it is current in `domain` and its share still accepted.
    std::optional<GuestScreenPlacementRoute> ActiveGuestScreenPlacement(const Core::DomainSnapshot& domain) const;
    static bool IsGuestScreenPlacementCurrent(const Core::DomainSnapshot& domain, const GuestScreenPlacementRoute& route);
    // Ends the route (and withdraws its share) when the share or its item is gone,
    // otherwise brings its scene, layout and items up to date from `studio`.
    void ReconcileGuestScreenPlacement(const Core::DomainSnapshot& workspace, const Core::StudioRenderSnapshot& studio);
    // Shows the route's item in `target` (routes read against `workspace`); the placement
    // for the render state, none without a shown item.
    std::optional<Graphics::GuestScreenRenderPlacement>
    ProjectGuestScreenPlacement(Core::DomainSnapshot& target, const Core::DomainSnapshot& workspace,
                                bool keepHidden) const;
    // The domain the host's whole-workspace view shows: `domain` itself, or a copy with
    // the guest spotlight (stored view) and the screen share on air projected into it.
    std::shared_ptr<const Core::DomainSnapshot>
    ProjectGuestDomainView(std::shared_ptr<const Core::DomainSnapshot> domain) const;
    // Set when a reconcile ended the route: the state-changed event is owed.
    bool TakeGuestScreenStateChange() noexcept { return guestScreenStateChangedPending.exchange(false); }

private:
    // Serialises whole show and hide requests.
    std::mutex guestScreenMutex;
    // Guards the route; held only around selection changes and route updates.
    mutable std::mutex guestScreenRouteMutex;
    std::optional<GuestScreenPlacementRoute> activeGuestScreenRoute;
    std::atomic<bool> guestScreenStateChangedPending{false};

public:
    // ---- Guest session -------------------------------------------------------------------
    // Exists from its start-up stage until late in shutdown; null when the stage failed.
    ::Orvex::Native::Guest::GuestSession* ActiveGuestSession() const noexcept { return guestSession.get(); }
    // The start-up stage's body: the guest session started with the session's hooks and
    // the shared codec callbacks, then the active collection's saved guest configuration.
    void StartGuestSession(StartupContext& context);
    void ShutdownGuestSession() noexcept;
    void ResetGuestSession() noexcept;
    // Reloads the active collection's guest configuration into the guest session; a
    // collection without rooms gets the default room, stored back.
    RuntimeResult RestoreGuestConfigurationFromCore();
    // Stores the guest session's configuration (or `snapshot`) into the core session; a
    // non-empty `context` must name the snapshot's collection exactly.
    RuntimeResult PersistGuestConfiguration(std::wstring_view context);
    RuntimeResult PersistGuestConfigurationSnapshot(const ::Orvex::Native::Guest::GuestSnapshot& snapshot,
                                                    std::wstring_view context);
    // Replaces `snapshot` with the guest session's; unchanged without a guest session.
    RuntimeResult CopyGuestSnapshot(::Orvex::Native::Guest::GuestSnapshot& snapshot) const;

    // The host's guest operations: each calls the guest session, stores the guest
    // configuration, rebuilds the render state (and with it the source demand); the
    // operation's own failure wins over a failure of what follows it.
    RuntimeResult SetGuestRoomActive(std::wstring_view roomId, bool active);
    RuntimeResult SetGuestRoomOptions(std::wstring_view roomId, const ::Orvex::Native::Guest::GuestRoomOptions& options);
    RuntimeResult UpsertGuestRoom(const ::Orvex::Native::Guest::GuestRoomRecord& room,
                                  ::Orvex::Native::Guest::GuestWriteMode mode, std::wstring_view context);
    RuntimeResult ResetGuestRoomCode(std::wstring_view roomId);
    RuntimeResult DeleteGuestRoom(std::wstring_view roomId);
    RuntimeResult UpsertGuestParticipant(const ::Orvex::Native::Guest::GuestParticipantRecord& participant,
                                         ::Orvex::Native::Guest::GuestWriteMode mode, std::wstring_view context);
    RuntimeResult DeleteGuestParticipant(std::wstring_view roomId, std::wstring_view participantId,
                                         std::wstring_view context);
    RuntimeResult ResetGuestParticipantInvite(std::wstring_view context, std::wstring_view roomId,
                                              std::wstring_view participantId, std::wstring_view newParticipantId);
    RuntimeResult UpsertGuestHostInput(::Orvex::Native::Guest::GuestHostInputRecord hostInput,
                                       ::Orvex::Native::Guest::GuestWriteMode mode, std::wstring_view context);
    RuntimeResult UpdateGuestHostCard(std::wstring_view hostInputId,
                                      std::optional<::Orvex::Native::Guest::GuestParticipantStage> stage,
                                      std::optional<bool> audioEnabled, std::optional<bool> videoEnabled,
                                      std::optional<bool> speakerEnabled);
    RuntimeResult DeleteGuestHostInput(std::wstring_view hostInputId, std::wstring_view context);
    RuntimeResult SetGuestParticipantStage(std::wstring_view roomId, std::wstring_view participantId,
                                           ::Orvex::Native::Guest::GuestParticipantStage stage);
    RuntimeResult SetGuestParticipantMediaState(std::wstring_view roomId, std::wstring_view participantId,
                                                std::optional<bool> audioEnabled, std::optional<bool> videoEnabled,
                                                std::optional<bool> speakerEnabled);
    RuntimeResult MoveGuestCardOrder(const ::Orvex::Native::Guest::GuestCardOrderMove& move, std::int64_t batchId);
    RuntimeResult AskAllGuestParticipantsToUnmute(std::wstring_view roomId);
    RuntimeResult MuteGuestRoomParticipants(std::wstring_view roomId);
    RuntimeResult SetGuestHostMediaState(std::optional<bool> audioEnabled, std::optional<bool> videoEnabled);
    RuntimeResult SetGuestCoordinatedParticipant(std::wstring_view roomId, std::wstring_view participantId,
                                                 bool coordinated);
    RuntimeResult SendGuestPrivateMessage(std::wstring_view roomId, std::wstring_view participantId,
                                          std::wstring_view text);
    // The common end of a guest change: the configuration stored (with `persist`) and
    // the render state rebuilt, even after a failed operation, whose failure is returned.
    RuntimeResult CompleteGuestMutationWithRuntimeDemand(RuntimeResult operation, bool persist,
                                                         std::wstring_view context);

    // ---- Guest return feeds --------------------------------------------------------------
    // The host's return picture for a feed kind, as the guest session's return-video
    // workers ask for it: the program, the preview, a return scene or a raw camera at the
    // size of the kind's layout, handed over as a GPU texture. No picture is not a failure.
    ::Orvex::Native::Guest::GuestHostVideoFrame
    CaptureGuestHostReturnVideoFrame(::Orvex::Native::Guest::GuestReturnFeedKind kind, std::wstring_view roomId);
    // One block of a guest's mix-minus: the newest block of the guest's output tap (its
    // feed kind's bus without its own audio), levelled; true when `block` holds samples.
    // Runs on the room's return-audio worker; the block's storage circulates.
    bool CaptureGuestHostReturnAudioBlock(std::wstring_view roomId, std::wstring_view participantId,
                                          ::Orvex::Native::Guest::GuestHostAudioBlock& block);
    // Removes every return-audio tap; the next capture of each guest registers again.
    void RemoveGuestHostReturnAudioTaps() noexcept;
    // Removes the taps of every guest whose participant audio source id is not kept.
    void RemoveGuestHostReturnAudioTapsExcept(const std::set<std::wstring>& kept) noexcept;
    // New exclusions for the return taps; when they differ, every tap goes so that each
    // guest's next capture registers with them.
    void ReplaceGuestReturnAudioExclusions(std::set<std::wstring> excluded);

private:
    // One registered return tap with the guest's own levelling (whose filter state runs
    // from block to block); defined where the captures are.
    struct GuestReturnAudioTapBinding;
    // Guards the two members below; taken before the audio graph's own lock.
    std::mutex guestReturnAudioTapMutex;
    // Keyed by the guest's participant audio source id.
    std::map<std::wstring, std::shared_ptr<GuestReturnAudioTapBinding>> guestReturnAudioTaps;
    // Inputs every return tap leaves out besides the guest's own source.
    std::set<std::wstring> guestReturnAudioExcludedInputIds;

public:
    // ---- Guest individual recordings -----------------------------------------------------
    // While a room is active, each of its guests and host inputs (as the settings ask)
    // records into a file of its own through a recording session of the output
    // coordinator. Start validates the settings and installs the state for the room,
    // then reconciles; Reconcile brings the sessions in line with the room's guests,
    // host inputs and active layout; Stop stops and removes them all.
    RuntimeResult StartGuestIndividualRecordings(std::wstring_view roomId);
    RuntimeResult ReconcileGuestIndividualRecordings();
    RuntimeResult StopGuestIndividualRecordings();
    // One demand per running recording, in key order; none while none run.
    std::vector<GuestIndividualRecordingDemand> GuestIndividualRecordingDemands();
    // (video source id, display name) of every running recording, in key order.
    std::vector<std::pair<std::wstring, std::wstring>> GuestIndividualRecordingRenderSources();

private:
    struct GuestIndividualRecordingRuntime;
    RuntimeResult RollBackGuestIndividualRecordings(RuntimeResult failure, const std::vector<std::wstring>& added);
    // Null while no individual recordings run; guarded by guestIndividualRecordingMutex,
    // which is never held across a call into another session.
    std::shared_ptr<GuestIndividualRecordingRuntime> guestIndividualRecording;
    std::mutex guestIndividualRecordingMutex;
    // Serialises whole reconciliations; taken before the workspace edit mutex.
    std::mutex guestIndividualRecordingReconcileMutex;

public:
    // ---- Guest audio inputs (ApplicationSessionGuestAudioBindings.cpp) -------------------
    // One mix graph input, its sink and its provider session per demanded guest and per
    // microphone a needed host input uses, kept in line with the guest snapshot and the
    // demand once per source pass; also the guests' bus routes, the hosts' monitor sends
    // and the capture inputs that return audio leaves out.
    struct GuestParticipantAudioRuntimeBinding
    {
        std::wstring roomId;
        std::wstring participantId;
        // The participant audio source id: graph input id and provider session id.
        std::wstring sourceId;
        std::shared_ptr<Av::IRuntimeAudioSink> audioSink;
    };
    struct GuestHostAudioRuntimeBinding
    {
        std::wstring endpointId;
        std::wstring normalizedEndpointId;
        // Graph input id and provider session id; shared by the host inputs of a device.
        std::wstring bindingKey;
        std::set<Audio::AudioBusId> busIds;
        std::shared_ptr<Av::IRuntimeAudioSink> audioSink;
        // The last pass set monitor send 0 because of grid routing.
        bool monitorSendManaged = false;
    };
    // A pass older than the latest recorded generation changes nothing.
    RuntimeResult SynchronizeGuestAudioRuntimeBindings(
        const ::Orvex::Native::Guest::GuestSnapshot& guest, const SourceIdSet& participantAudioSourceIds,
        const SourceIdSet& onScreenHostInputIds, const SourceIdSet& recordedHostInputIds, std::uint64_t generation,
        const std::map<std::wstring, Lifecycle::GridAudioRoute>& participantGridAudioRoutes,
        const std::map<std::wstring, Lifecycle::GridAudioRoute>& hostInputGridAudioRoutes);
    // Tears every guest audio binding down; those that do not stop stay retiring. The
    // return taps and their exclusions are left alone.
    void ShutdownGuestAudioRuntimeBindings() noexcept;
    // True when the binding is gone: sink closed, bus sends cleared, provider session
    // destroyed and graph input removed; false (graph input left) when the session did
    // not stop.
    bool TryDestroyGuestAudioProviderBinding(const std::wstring& id,
                                             const std::shared_ptr<Av::IRuntimeAudioSink>& audioSink) noexcept;
    // Raises the generation guest audio passes must carry (never lowers it).
    void RecordGuestAudioGeneration(std::uint64_t generation);
    // After the catalog shut its sessions down: retiring guest audio bindings are tried
    // once more, and the sinks of those that still did not stop are handed out, keyed by
    // binding id, for the catalog's quarantine to keep alive.
    std::vector<std::pair<std::wstring, std::shared_ptr<Av::IRuntimeAudioSink>>> TakeStuckGuestAudioSinks() noexcept;
    struct GuestAudioBindingTables
    {
        std::map<std::wstring, GuestParticipantAudioRuntimeBinding> participants;
        std::map<std::wstring, GuestHostAudioRuntimeBinding> hosts;
        std::map<std::wstring, GuestParticipantAudioRuntimeBinding> retiringParticipants;
        std::map<std::wstring, GuestHostAudioRuntimeBinding> retiringHosts;
        std::set<std::wstring> excludedReturnCaptureInputs;
    };
    GuestAudioBindingTables GuestAudioBindingTablesSnapshot();

private:
    RuntimeResult SynchronizeGuestAudioRuntimeBindingsLocked(
        const ::Orvex::Native::Guest::GuestSnapshot& guest, const SourceIdSet& participantAudioSourceIds,
        const SourceIdSet& onScreenHostInputIds, const SourceIdSet& recordedHostInputIds,
        const std::map<std::wstring, Lifecycle::GridAudioRoute>& participantGridAudioRoutes,
        const std::map<std::wstring, Lifecycle::GridAudioRoute>& hostInputGridAudioRoutes);
    // Serialises guest audio passes; taken before guestAudioBindingsMutex.
    mutable std::mutex guestAudioMutex;
    std::uint64_t latestGuestAudioGeneration = 0;
    // Guards the four maps; never held while guestReturnAudioTapMutex is taken.
    mutable std::mutex guestAudioBindingsMutex;
    std::map<std::wstring, GuestParticipantAudioRuntimeBinding> guestParticipantAudioBindings;
    std::map<std::wstring, GuestHostAudioRuntimeBinding> guestHostAudioBindings;
    std::map<std::wstring, GuestParticipantAudioRuntimeBinding> retiringGuestParticipantAudioBindings;
    std::map<std::wstring, GuestHostAudioRuntimeBinding> retiringGuestHostAudioBindings;

public:
    // ---- Guest host video (ApplicationSessionGuestHostVideo.cpp) -------------------------
    // Publishes the demanded host feeds as display feed sources and keeps one preview
    // session per host camera a guest-facing picture needs.
    RuntimeResult SynchronizeGuestHostVideoSources(
        const Core::DomainSnapshot& domain, const SourceIdSet& demandedSourceIds,
        const std::map<std::wstring, Graphics::DisplayFeedDescriptor>& hostFeeds,
        const std::vector<::Orvex::Native::Guest::GuestHostInputRecord>& hostInputs,
        const OrvexGpuDeviceIdentity& gpuDevice, std::uint64_t gpuDeviceRevision);
    // Tears down every host raw camera preview binding outside `keep` that no opened
    // source preview holds. Never throws.
    void DestroyGuestHostRawCameraSourceBindings(const std::set<std::wstring>& keep) noexcept;

public:

    // ---- Integrations --------------------------------------------------------------------
    // Exists from its start-up stage until the session's end; null when the stage failed.
    // It is declared after the core session, so it goes first.
    Integrations::IntegrationsSession* IntegrationsSession() const noexcept { return integrationsSession.get(); }
    // The start-up stage's body: the saved chat settings read into the configuration,
    // then the session started over the core session's secret store. A failure is
    // recorded under the integrations area and leaves no integrations session.
    void StartIntegrationsSession(StartupContext& context);
    void ShutdownIntegrationsSession() noexcept;
    // Set while the chat broadcast configuration changes; chat sources then keep what
    // they show (see ScopedPlatformChatBroadcastPublicationBlock).
    const std::shared_ptr<std::atomic<bool>>& PlatformChatPublicationBlocked() const noexcept
    {
        return platformChatPublicationBlocked;
    }
    // Gives a new provider session's binding the data and chat adapters the session can
    // serve (data with an integrations session, chat with it and a core session) and the
    // live caption store.
    void AttachIntegrationAdapters(SourceProviderRuntimeBinding& binding) const;
    // Gives the binding a guest room adapter over `guest`; nothing without a guest session.
    void AttachGuestParticipantAdapter(SourceProviderRuntimeBinding& binding, Guest::GuestSession* guest) const;
    void ResetIntegrationsSession() noexcept;
    // The collection to work in: `collectionId` when it names an active collection, the
    // first active collection for an empty id; empty without a match or a core session.
    std::wstring ResolveDataSourceCollection(const std::wstring& collectionId) const;
    // Each of these answers code 8 without an integrations session and code 4 when the
    // collection does not resolve; an empty collection id picks the first active one.
    // A snapshot for an empty id that resolves to nothing is the revision alone.
    RuntimeResult CopyIntegrationsSnapshot(Integrations::IntegrationsSnapshot& out, std::uint64_t knownRevision,
                                           const std::wstring& collectionId) const;
    // The definition's own collection id must name an active collection.
    RuntimeResult PreviewIntegrationDataSource(const Integrations::DataSourceDefinition& definition,
                                               Integrations::DataSourceSnapshot& out) const;
    RuntimeResult UpsertIntegrationDataSource(const Integrations::DataSourceDefinition& definition,
                                              Integrations::DataSourceSnapshot& out);
    RuntimeResult RemoveIntegrationDataSource(const std::wstring& id, const std::wstring& collectionId);
    RuntimeResult RefreshIntegrationDataSource(const std::wstring& id, const std::wstring& collectionId);
    // -1 clears the selection.
    RuntimeResult SelectIntegrationDataSourceRow(const std::wstring& id, std::int32_t row,
                                                 const std::wstring& collectionId);
    RuntimeResult RefreshAllIntegrationDataSources(const std::wstring& collectionId);

    // ---- Platform chat on air (ApplicationSessionPlatformChat.cpp) ----------------------
    // Every operation but favourites, moderation and sending first rebuilds the
    // broadcast targets from the active collection's Platform Chat sources and brings
    // the routing stored in its settings back into the integrations session.
    RuntimeResult CopyPlatformChatSnapshot(Integrations::PlatformChatSnapshot& out, std::uint64_t sinceRevision,
                                           std::wstring_view chatFilter);
    // With `allowMultipleUserWindows` and a routing equal to the current one, only that
    // setting is written.
    RuntimeResult SetPlatformChatBroadcastRouting(std::wstring base, std::wstring paid, std::wstring member,
                                                  bool useBaseForPaid, bool useBaseForMember,
                                                  bool showMemberMessagesSeparately,
                                                  Integrations::PlatformChatAutomaticSettings settings,
                                                  std::optional<bool> allowMultipleUserWindows);
    // Without `show` the integrations session decides whether the message goes on or off air.
    RuntimeResult TogglePlatformChatMessageBroadcast(const std::wstring& messageId, std::optional<bool> show,
                                                     std::wstring_view chatFilter);
    RuntimeResult SetPlatformChatMessageFavorite(const std::wstring& messageId, bool favorite,
                                                 std::wstring_view chatFilter);
    RuntimeResult RemovePlatformChatMessagesFromBroadcast(std::wstring_view chatFilter);
    RuntimeResult ModeratePlatformChatMessage(const std::wstring& messageId, std::uint32_t action,
                                              std::wstring_view chatFilter);
    RuntimeResult SendPlatformChatMessage(std::wstring text, std::wstring replyToMessageId, std::wstring targetKey,
                                          std::wstring_view chatFilter);
    // One step of the automatic chat, called by the integrations scheduler; does nothing
    // once destruction has begun.
    void AdvanceAutomaticPlatformChat() noexcept;

private:
    RuntimeResult RestoreCollectionChatRoutingLocked();
    RuntimeResult ApplyPlatformChatBroadcastMutationLocked(const Integrations::PlatformChatBroadcastMutationPlan& plan,
                                                           const std::vector<Core::SettingSnapshot>& settings);
    // Serialises every on-air change, the routing restore and the automatic advance.
    std::mutex platformChatMutex;

private:
    RuntimeResult IntegrationsUnavailable() const;
    std::unique_ptr<Integrations::IntegrationsSession> integrationsSession;
    std::shared_ptr<std::atomic<bool>> platformChatPublicationBlocked = std::make_shared<std::atomic<bool>>(false);

    // ---- Source synchronization ------------------------------------------------------
    // Runs exactly the sources something shows: computes the demand from the rendered
    // workspace and the feeds, then opens, updates, reopens or closes provider sessions
    // through the catalog. Ids of sources that failed to open are appended to
    // `failedSourceIds` (at most 10 a pass). Callers hold the render-state refresh mutex.
public:
    RuntimeResult SyncSourceProviderSessions(const SourceSyncPassInputs& inputs,
                                             std::vector<std::wstring>* failedSourceIds);
    // Removes the source's running binding and tears it down; one whose session does
    // not stop in time is kept retiring. Never throws.
    void DestroySourceProviderRuntimeBinding(const std::wstring& sourceId) noexcept;
    // False when the catalog session did not finish stopping (nothing else is undone).
    bool TryDestroySourceProviderRuntimeBinding(SourceProviderRuntimeBinding& binding) noexcept;
    void ShutdownSourceProviderRuntimeBindings() noexcept;
    void ShutdownSourceProviderPreviewRuntimeBindings() noexcept;

    // The sources that own a browser profile folder ("Browser" and "Ptz" providers, live
    // chat sources) as the snapshot holds them; the folders of sources that left are
    // marked for deletion and deleted once no provider session of the source runs.
    void ObserveBrowserProfileSources(const Core::DomainSnapshot& snapshot);
    // Deletes the marked folders no session uses; a folder that cannot go stays marked.
    // Never throws.
    void CleanupDeletedBrowserProfiles() noexcept;

    // A preview binding for `source` with `context`, unless the pass runs the source, an
    // earlier preview of it is still stopping, or its provider has no video; the same
    // definition and context again changes nothing.
    RuntimeResult
    EnsureSourceProviderPreviewRuntimeBindingNoRefresh(const Core::SourceDefinitionRecord& source,
                                                       const Providers::SourceProviderRuntimeRenderContext& context);
    // Tears the source's preview binding down (kept retiring when it does not stop).
    void DestroySourceProviderPreviewRuntimeBinding(const std::wstring& sourceId) noexcept;
    // The displays whose pictures demand sources, by display id.
    void SetSourceDemandDisplay(std::uint64_t displayId, SourceDemandDisplayEntry entry);
    void RemoveSourceDemandDisplay(std::uint64_t displayId);
    SourceProviderBindingTables SourceProviderBindingTablesSnapshot() const;
    // From then on previews are refused and previews being made are torn down.
    void BeginSourceBindingDestruction() noexcept;

private:
    void DeferSourceProviderBindingDestruction(SourceProviderRuntimeBinding binding) noexcept;
    RuntimeResult RefreshPreviewAppearanceTheme(const std::wstring& theme);
    // One feed per running virtual camera slot whose settings can be read, in slot order.
    void AppendVirtualCameraFeeds(std::vector<SourceDemandFeed>& feeds) const;
    RuntimeResult ReconcileSourceProviderSessions(const SourceSyncPassInputs& inputs,
                                                  const SourceDemandSnapshot& demand,
                                                  const SourceRenderContextLookups& lookups, const std::wstring& theme,
                                                  std::vector<std::wstring>* failedSourceIds);
    // Under bindingsMutex: the next preview binding sequence number, taken for the id.
    std::uint64_t NextPreviewBindingSequence(const std::wstring& sourceId);
    // A preview binding dropped outside the maps: torn down, or kept retiring.
    bool TearDownPreviewBinding(SourceProviderRuntimeBinding& binding) noexcept;
    // The pass of a full refresh over its working copy, with the graphics session's
    // device; and the pass of a scene edit that changes a provider's render context,
    // over a fresh studio render snapshot under a new demand generation.
    RuntimeResult SyncSourceProviderSessionsForRefresh(
        const Core::DomainSnapshot& workingCopy, const Core::StudioTransitionSnapshot& studioTransition,
        const std::map<std::wstring, std::wstring>& studioSourceIds,
        const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags,
        std::uint64_t generation, const Core::SceneEditSnapshot& sceneEdit, std::vector<std::wstring>* failedSourceIds,
        const std::vector<GuestGridSpotlightRoute>* spotlightRoutes = nullptr);
    RuntimeResult SyncSourceProvidersForSceneEdit(const Core::SceneEditSnapshot& sceneEdit);
    // Taken before bindingsMutex when both are held.
    mutable std::mutex providerLifecycleMutex;
    // Guards the binding maps, the capture property edits, the display entries and the
    // published source views; never held across a call into another area.
    mutable std::mutex bindingsMutex;
    SourceProviderBindingMap sourceProviderBindings;
    std::map<std::wstring, SourceProviderRuntimeBinding> sourceProviderPreviewBindings;
    std::map<std::wstring, SourceProviderRuntimeBinding> retiringSourceProviderBindings;
    // The sources owning a browser profile as last observed, and those whose profile
    // waits for deletion; under browserProfileMutex, never held across other calls.
    std::mutex browserProfileMutex;
    std::set<std::wstring> observedBrowserProfileSources;
    std::set<std::wstring> browserProfilesAwaitingDeletion;
    std::map<std::wstring, CapturePropertyEdit> capturePropertyEdits;
    std::map<std::uint64_t, SourceDemandDisplayEntry> sourceDemandDisplays;
    SourceViewActivityMap publishedSourceViews;
    std::uint64_t sourceViewGeneration = 0;
    SourceCountMap sourceVisibleDemandCounts;
    SourceCountMap sourceDemandCounts;
    // The render contexts the last pass shared, offered to the next one for reuse.
    std::vector<std::shared_ptr<const Providers::SourceProviderRuntimeRenderContext>> sharedSourceRenderContexts;
    // The last pass's sources ordered by id, offered to the next pass's lookups for reuse.
    std::vector<std::uint32_t> sourceIdOrder;
    // The number of the latest operation that began to change each preview binding.
    std::map<std::wstring, std::uint64_t> previewBindingSequence;
    std::uint64_t previewBindingSequenceCounter = 1;
    // Set once the session's destruction began: no preview binding is made or changed.
    bool sourceBindingDestroyStarted = false;
    // Under lifecycleMutex: bindings whose session could not be destroyed yet.
    std::map<std::wstring, SourceProviderRuntimeBinding> deferredBindingDestructions;

    // ---- Provider previews (ApplicationSessionProviderPreviews.cpp) ---------------------
    // A source being configured runs under a preview id, outside the workspace: one
    // provider session per preview id, drawn under that id until it is closed. Opening an
    // open id again updates it. A network source created under the id of its open
    // preview takes the preview's running binding over (CreateCoreSourceInScene...).
public:
    // With an edited source id, the preview edits that existing source's capture
    // properties instead: the source is drawn with the edited settings, unsaved, until
    // the preview closes.
    RuntimeResult OpenSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                  std::uint32_t sourceType, const std::wstring& displayName,
                                                  const std::vector<Core::SourceSettingRecord>& settings,
                                                  const std::wstring& editedSourceId = {});
    RuntimeResult UpdateSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                    std::uint32_t sourceType, const std::wstring& displayName,
                                                    const std::vector<Core::SourceSettingRecord>& settings,
                                                    const std::wstring& editedSourceId = {});
    // Success when the id is neither open nor bound: a preview taken over by its source
    // is that source's now and is not closed. A poster's close is queued for the poster
    // worker unless the worker itself calls.
    RuntimeResult CloseSourceProviderPreviewSource(const std::wstring& previewId);
    // Lays the capture property edits over the sources of a workspace copy the render
    // state or a hit test is built from; `studioSourceIds` maps the ids of studio copies
    // to the sources they stand for (empty outside studio mode).
    void ApplyCapturePropertyEdits(Core::DomainSnapshot& workspace,
                                   const std::map<std::wstring, std::wstring>& studioSourceIds) const;
    // A still frame of a video for a filmstrip: a preview of the file that plays only a
    // narrow marked area around the sampling point, opened and closed one at a time on
    // the poster worker.
    RuntimeResult RequestSourceProviderPosterFrame(const std::wstring& posterId, const std::wstring& providerKey,
                                                   std::uint32_t sourceType, const std::wstring& displayName,
                                                   std::vector<Core::SourceSettingRecord> settings,
                                                   std::uint32_t frameIndex, std::uint32_t frameCount,
                                                   double durationSeconds);
    // Empty while the poster is pending or open, the user message when it failed or is
    // still closing; none for an id that is no poster.
    std::optional<std::wstring> SourceProviderPosterOutcome(const std::wstring& posterId) const;
    // Refuses later poster requests, drops queued work, joins the worker and forgets
    // every outcome.
    void StopSourceProviderPosterWorker() noexcept;
    struct SourceProviderPreviewMarks
    {
        std::set<std::wstring> open;
        // Ids with a generation stamp of their last open, update or close.
        std::set<std::wstring> stamped;
    };
    SourceProviderPreviewMarks SourceProviderPreviewMarksSnapshot() const;

private:
    struct SourceProviderPosterWork
    {
        std::wstring posterId;
        std::wstring providerKey;
        std::wstring displayName;
        std::uint32_t sourceType = 0;
        std::vector<Core::SourceSettingRecord> settings;
        bool close = false;
    };
    RuntimeResult OpenCapturePropertyEdit(const std::wstring& previewId, const std::wstring& providerKey,
                                          std::uint32_t sourceType,
                                          const std::vector<Core::SourceSettingRecord>& settings,
                                          const std::wstring& editedSourceId);
    void RunSourceProviderPosterWorker();
    // Ids of the open provider previews, under bindingsMutex.
    std::set<std::wstring> openSourceProviderPreviews;
    // Taken before bindingsMutex: one capture property edit opens or closes at a time.
    std::mutex capturePropertyEditMutex;
    // Never held with the other preview locks.
    mutable std::mutex posterMutex;
    std::condition_variable posterWake;
    std::map<std::wstring, SourceProviderPosterWork> posterQueue;
    std::map<std::wstring, std::wstring> posterOutcomes;
    std::thread posterWorker;
    std::thread::id posterWorkerId;
    bool posterWorkerStopping = false;

    // ---- Source views, commands and media previews (ApplicationSessionProviderViews.cpp,
    // ApplicationSessionProviderMediaPreviews.cpp) ------------------------------------------
    // A running source looked at and driven from outside, by source id or preview id; a
    // media preview plays one file through the "Video" provider under a preview id,
    // drawn in the frame cache under that id and heard on monitor 0 only.
public:
    // The playback state of one id: a poster outcome, a provider preview, a media preview
    // or a workspace source. Code 4 for an id that is gone or not ready yet.
    RuntimeResult CopySourcePlaybackSnapshot(const std::wstring& sourceId,
                                             Providers::SourceProviderPlaybackSnapshot& snapshot) const;
    struct SourceProviderPlaybackView
    {
        std::wstring sourceId;
        // Empty when the catalog has no session for the id.
        std::wstring providerKey;
        Providers::SourceProviderPlaybackSnapshot playback;
        // Localized and sanitized.
        std::wstring status;
        std::wstring detail;
    };
    RuntimeResult PreparePlaybackView(const std::wstring& sourceId, SourceProviderPlaybackView& view) const;
    // One command: browser kinds go straight to the source; transport kinds also keep an
    // audio source preview's meter, the single playing master source of a Normal
    // workspace and the render state in step. `mediaToolPreviewTarget` requires the id to
    // be an open media preview.
    RuntimeResult ExecuteSourceProviderCommand(const std::wstring& sourceId,
                                               const Providers::SourceProviderCommand& command,
                                               bool mediaToolPreviewTarget);

    RuntimeResult OpenMediaPreviewSource(const std::wstring& previewId, const std::wstring& filePath, bool loop,
                                         bool muted);
    RuntimeResult ConfigureMediaPreviewAudio(const std::wstring& previewId, const std::wstring& monitorDeviceId,
                                             double volume, bool muted);
    // Closing an id that is not open succeeds.
    RuntimeResult CloseMediaPreviewSource(const std::wstring& previewId);
    void ShutdownMediaPreviewRuntimeBindings() noexcept;
    std::vector<std::wstring> MediaPreviewIds() const;

private:
    // Caller holds audioSourcePreviewMutex.
    void DestroyMediaPreviewRuntimeBinding(const std::wstring& previewId) noexcept;
    // Stops the other master sources of a Normal workspace and shows the commanded one;
    // true when the call is complete (`result` is its status), false to deliver.
    bool ApplyMasterAudioExclusivity(const std::wstring& sourceId, RuntimeResult& result);
    // Held from the first trigger poll of a transport command to the second.
    mutable std::recursive_mutex triggerPollingMutex;
    // Under bindingsMutex; changed only with audioSourcePreviewMutex held as well.
    std::map<std::wstring, SourceProviderRuntimeBinding> mediaPreviewBindings;
    // Under audioSourcePreviewMutex: media previews whose provider session did not stop
    // when closed; an open of the id tries to destroy it again first.
    std::map<std::wstring, SourceProviderRuntimeBinding> stoppingMediaPreviews;

    // ---- OMT discovery (ApplicationSessionOmtDiscovery.cpp) ------------------------------
    // The media transport library loaded for discovery on first use and kept until
    // shutdown; one discovery runs at a time, for up to its time-out.
public:
    // Time-outs outside 1000..30000 ms are refused (code 1); code 7 while closing.
    RuntimeResult DiscoverOmtSources(std::int32_t timeoutMs, std::vector<Media::OmtSource>& sources);
    void ShutdownOmtDiscoveryRuntime() noexcept;

private:
    // Caller holds omtDiscoveryMutex.
    RuntimeResult EnsureOmtDiscoveryRuntimeStartedLocked();
    std::mutex omtDiscoveryMutex;
    std::shared_ptr<Media::OmtRuntime> omtDiscoveryRuntime;

    // ---- Transitions and studio mode (runtime/session/transitions/) ----------------------
public:
    // The stinger clip a scene item or channel layer plays when shown or hidden, from
    // the session's cache of the last 16 (see VisibilityStingerClipCache); code 8
    // without a graphics session.
    RuntimeResult ResolveVisibilityStingerClip(const Core::SavedSceneTransitionRecord& transition,
                                               std::uint32_t durationOverride,
                                               const Graphics::GraphicsSessionSnapshot& graphics,
                                               std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip,
                                               double& switchPoint);

    // Studio mode and scene selection; each answers code 8 "Native Core is unavailable."
    // without a core session and completes a successful core edit (event 3).
    RuntimeResult EnableStudioMode();
    // Cancels the renderer's and the audio graph's transitions first, each only where
    // its session runs.
    RuntimeResult DisableStudioMode();
    // A completion that fails puts the previous options back.
    RuntimeResult SetStudioModeOptions(bool autoTransition, bool duplicateScene, bool duplicateSources,
                                       bool swapAfterTransition);
    // In studio mode the scene becomes the preview; otherwise it goes to program with a
    // cut through TransitionToScene.
    RuntimeResult SetCorePreviewScene(const std::wstring& sceneId);
    RuntimeResult SetCoreProgramScene(const std::wstring& sceneId);
    // Takes a scene (id or name in the active layout) to program through preview; when
    // the transition cannot start, preview and program are put back. Raises event 3 in
    // either case.
    RuntimeResult TransitionToScene(const std::wstring& sceneReference, std::int32_t kind,
                                    std::uint32_t durationMilliseconds, const std::wstring& transitionId,
                                    const std::wstring& scope, bool explicitTransition);

    // ---- Transition run (runtime/session/transitions/) -------------------------------------
    // A request resolved against the workspace and taken to air in three halves (audio
    // graph, core studio transition, renderer); a half started is rolled back when a later
    // one fails. A request never interrupts a transition that is visibly in flight: it
    // answers success and does nothing.
    RuntimeResult StartTransition(std::int32_t kind, std::uint32_t durationMilliseconds, bool manual, double position,
                                  const std::wstring& transitionId, bool explicitTransition, const std::wstring& scope);
    // `previewSceneId`, when not empty, becomes the preview scene first.
    RuntimeResult ExecuteResolvedTransition(ResolvedTransitionCommand command, bool manual, double position,
                                            const std::wstring& previewSceneId);
    // A trigger rule's cut (explicitTransition false) or fade action of the active collection.
    RuntimeResult StartTriggerTransition(std::int32_t kind, std::uint32_t durationMilliseconds, bool explicitTransition,
                                         const std::wstring& transitionId, const std::wstring& collectionId,
                                         const std::wstring& actionId, const std::wstring& contentCueId);
    // Finishes the running transition in every half before a new one replaces it.
    RuntimeResult CompleteActiveTransitionForReplacement();
    // The T-bar: the first position starts a manual transition, later ones move it.
    RuntimeResult SetTransitionTBarPosition(std::int32_t kind, std::uint32_t durationMilliseconds, double position,
                                            const std::wstring& transitionId);
    RuntimeResult ReleaseTransitionTBar();
    RuntimeResult CancelTransitionTBar();
    // Activation kinds 1..4: 1 single choice, 2 double choice, 3 explicit transition,
    // 4 always to program.
    RuntimeResult ActivateCoreScene(const std::wstring& sceneReference, std::int32_t activationKind, std::int32_t kind,
                                    std::uint32_t durationMilliseconds, const std::wstring& transitionId);
    // Plays a saved transition on the transition preview; no scene, studio state or
    // audio changes.
    RuntimeResult StartTransitionPreview(const Core::SavedSceneTransitionRecord& record, bool reloadPage);
    // The designer surface's output format as the designer settings last resolved it;
    // absent until they resolved to a valid one. A transition preview plays at its rate
    // and size.
    std::optional<MotionDesignerSurfaceRenderSettings> MotionDesignerSurfaceRenderSettingsSnapshot() const;
    // What the designer settings resolved to; one that is not valid clears the copy.
    void ApplyMotionDesignerSurfaceRenderSettings(const MotionDesignerSurfaceRenderSettings& settings);

    // The transition completion worker: at most one thread, current while its ticket
    // equals the counter and the session is not closing. Replacing advances the counter,
    // stops the old stop source and joins the old thread (detached when called on it).
    std::uint64_t ReplaceTransitionCompletionWorker(std::stop_source stop);
    std::uint64_t PrepareTransitionCompletionWorker();
    void StopTransitionCompletionWorker();
    bool TransitionCompletionIsCurrent(std::uint64_t ticket) const;
    // Starts the worker unless the session is closing, the ticket is stale or a worker
    // is installed. It waits for the renderer to reach `targetFrame`, then completes
    // the transition in every half and raises event 3.
    void LaunchTransitionCompletionWorker(std::uint64_t ticket, std::uint64_t targetFrame,
                                          std::uint32_t timeoutMilliseconds);
    // True while a completion worker thread is installed (it may have ended already).
    bool HasTransitionCompletionWorker() const;

    // ---- Browser transition runtimes (ApplicationSessionBrowserTransitions*.cpp) -------
    // One running page of a browser-page transition: its source binding, what it was
    // made from, and whether a "transitionStart" went out without its "transitionStop".
    struct BrowserTransitionRuntimeBinding
    {
        SourceProviderRuntimeBinding source;
        Core::BrowserTransitionSettingsRecord settings;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint64_t runtimeToken = 0;
        bool active = false;
        // Alive while the graphics session still holds the transition that plays the page
        // (visibility runtimes only).
        std::weak_ptr<const void> completion;
        std::wstring collectionId;
        std::wstring transitionId;
    };
    // A runtime key's entry: the page, when one runs, and whether its next stop releases it.
    struct BrowserTransitionRuntimeEntry
    {
        std::optional<BrowserTransitionRuntimeBinding> binding;
        bool releaseOnStop = false;
    };
    // Prepares (or reuses) the page of `contextKey` (empty: program transitions and the
    // transition preview), waits up to 7 s for its first GPU frame, sends
    // "transitionStart" and fills `settings`. `runtimeToken` is 0 unless it succeeds.
    RuntimeResult PrepareBrowserTransitionRuntime(const ResolvedTransitionCommand& command,
                                                  const Core::DomainSnapshot& snapshot,
                                                  Graphics::GraphicsBrowserTransitionSettings& settings, bool audible,
                                                  bool reloadPage, std::uint64_t& runtimeToken,
                                                  std::uint32_t widthOverride, std::uint32_t heightOverride,
                                                  const std::wstring& contextKey);
    // Ends the page of `contextKey` when `runtimeToken` is 0 or its own: "transitionStop",
    // its sound muted, and with `release` (or a page that shuts down when hidden) its
    // source torn down. Failures are only recorded.
    void StopBrowserTransitionRuntime(bool release, std::uint64_t runtimeToken, const std::wstring& contextKey) noexcept;
    // Stops the visibility poller and destroys every page.
    void StopAllBrowserTransitionRuntimes() noexcept;
    // The keys that hold a running page, in key order.
    std::vector<std::wstring> BrowserTransitionRuntimeKeys() const;
    // A copy of the page of `contextKey`; absent when none runs.
    std::optional<BrowserTransitionRuntimeBinding> FindBrowserTransitionRuntime(const std::wstring& contextKey) const;
    bool BrowserVisibilityPollerRunning() const;

    // The preview worker: waits for a browser transition preview to play out, then
    // stops its page. Tickets come from the generation, which is never 0.
    std::uint64_t PrepareBrowserTransitionPreviewWorker();
    void LaunchBrowserTransitionPreviewWorker(std::uint64_t ticket, std::uint64_t runtimeToken,
                                              std::uint64_t targetFrame, std::uint32_t timeoutMilliseconds);
    void StopBrowserTransitionPreviewWorker() noexcept;
    void JoinCompletedBrowserTransitionPreviewWorker() noexcept;
    bool BrowserTransitionPreviewWorkerInstalled() const;

    // A scene item, layer, guest screen, spotlight or preset show or hide played by a
    // browser page: the start's saved transition (active, any collection) prepared under
    // `runtimeId` at `width` x `height`.
    RuntimeResult PrepareBrowserVisibilityRuntime(Graphics::SceneRenderVisibilityTransitionStart& start,
                                                  const Core::DomainSnapshot& snapshot, const std::wstring& runtimeId,
                                                  std::uint32_t width, std::uint32_t height);
    // Stops the pages no transition uses any more; with a snapshot, also tears down those
    // whose collection, layout, layer, scene item or saved transition has gone. Never throws.
    void PollBrowserVisibilityRuntimes(const Core::DomainSnapshot* snapshot) noexcept;

    // Shared by an output start and the automatic switcher it starts: the switcher sets
    // `ready` once its first scene is shown and waits until the output sets
    // `outputStarted` (see WaitOutputAutoSwitcherStartGate and
    // ReleaseOutputAutoSwitcherStartGate). Under sessionStateMutex.
    struct OutputAutoSwitcherStartGate
    {
        bool ready = false;
        bool outputStarted = false;
        std::uint64_t generation = 0;
    };
    // Starts the stored switcher `id` (empty: the first of the active collection) at
    // `startItemId` (empty: the first item); a non-empty `collectionView` must be the
    // active collection. A running switcher is stopped first.
    RuntimeResult StartAutoSwitcher(const std::wstring& id, const std::wstring& startItemId,
                                    std::shared_ptr<OutputAutoSwitcherStartGate> gate,
                                    const std::wstring& collectionView);
    RuntimeResult StartAutoSwitcher(const std::wstring& id, const std::wstring& startItemId,
                                    const std::wstring& collectionView);
    // The run state as one JSON object.
    RuntimeResult GetAutoSwitcherStatus(std::wstring& text) const;
    // For the output start: waits until the switcher of `gate` is ready for the output.
    // Code 6 with the switcher's status text when its run ended, was replaced or is being
    // stopped, or the session closes; code 6 "Output startup canceled." (the switcher
    // stopped) when `cancelled` answers true. Polls `cancelled` every 25 ms, unlocked.
    RuntimeResult WaitOutputAutoSwitcherStartGate(const std::shared_ptr<OutputAutoSwitcherStartGate>& gate,
                                                  const std::function<bool()>& cancelled);
    // Lets the switcher of `gate` go on once the output start has finished.
    void ReleaseOutputAutoSwitcherStartGate(const std::shared_ptr<OutputAutoSwitcherStartGate>& gate);
    // Stops the switcher of `gate` unless another run has replaced it.
    void StopOutputAutoSwitcherOfGate(const std::shared_ptr<OutputAutoSwitcherStartGate>& gate);

private:
    void RunTransitionCompletionWorker(std::uint64_t ticket, std::uint64_t targetFrame,
                                       std::uint32_t timeoutMilliseconds, std::stop_token stop);
    void RecoverTransitionCompletion(std::uint64_t ticket);
    // The first step of destruction: the completion worker and the switcher stopped.
    void StopTransitionRunWorkersNoThrow() noexcept;
    void RunAutoSwitcherWorker(std::shared_ptr<const AutoSwitcherRuntimePlan> plan, std::uint64_t generation,
                               std::shared_ptr<OutputAutoSwitcherStartGate> gate);
    // Held for the whole of a trigger's transition start.
    std::recursive_mutex triggerTransitionMutex;
    // Under transitionWorkerMutex.
    mutable std::mutex transitionWorkerMutex;
    std::uint64_t transitionCompletionTicket = 0;
    std::stop_source transitionCompletionStop{std::nostopstate};
    std::thread transitionCompletionThread;
    // Under browserTransitionMutex: the pages by runtime key, the keys being prepared or
    // stopped (browserTransitionChanged wakes waiters when either shrinks), the token
    // counter and the visibility poller.
    mutable std::mutex browserTransitionMutex;
    std::condition_variable browserTransitionChanged;
    std::map<std::wstring, BrowserTransitionRuntimeEntry> browserTransitionRuntimes;
    std::set<std::wstring> browserTransitionKeysPreparing;
    std::set<std::wstring> browserTransitionKeysStopping;
    std::uint64_t browserTransitionTokenCounter = 0;
    std::jthread browserVisibilityPoller;
    void StartBrowserVisibilityPollerLocked();
    // Tears a page's source down, or parks it for a later destruction.
    void ReleaseBrowserTransitionSource(SourceProviderRuntimeBinding binding) noexcept;
    // Under transitionWorkerMutex: the browser transition preview worker.
    std::jthread browserPreviewThread;
    bool browserPreviewRunning = false;
    bool browserPreviewStopping = false;
    std::uint64_t browserPreviewGeneration = 0;
    std::condition_variable_any browserPreviewChanged;
    void RunBrowserTransitionPreviewWorker(std::uint64_t ticket, std::uint64_t runtimeToken, std::uint64_t targetFrame,
                                           std::uint32_t timeoutMilliseconds);
    bool BrowserPreviewIsCurrent(std::uint64_t ticket) const;
    // The switcher's run details beside `autoSwitcher`, under sessionStateMutex.
    struct AutoSwitcherRunDetails
    {
        std::wstring switcherId;
        std::wstring switcherName;
        std::wstring currentItemId;
        std::uint64_t itemIndex = 0;
        std::uint64_t itemCount = 0;
        std::uint32_t durationMilliseconds = 0;
        std::uint32_t frozenElapsedMilliseconds = 0;
        bool followingMedia = false;
        std::chrono::steady_clock::time_point phaseStart{};
    };
    AutoSwitcherRunDetails autoSwitcherRun;
    // Under designerSettingsMutex.
    mutable std::mutex designerSettingsMutex;
    std::optional<MotionDesignerSurfaceRenderSettings> motionDesignerSurfaceRenderSettings;

public:

    // Saved transitions and the transition board: the core edit, then (except for the
    // export and the archive read) the completion. `restrict` keeps the edit to the
    // active collection; an empty `collection` checks none.
    RuntimeResult CreateCoreSavedSceneTransition(const Core::SavedSceneTransitionRecord& record, bool restrict);
    RuntimeResult UpdateCoreSavedSceneTransition(const std::wstring& id, const Core::SavedSceneTransitionRecord& record,
                                                 bool restrict);
    RuntimeResult SetCoreSavedSceneTransitionDefault(const std::wstring& id, const std::wstring& collection);
    RuntimeResult SetCoreSavedSceneTransitionQuick(const std::wstring& id, bool enabled, std::uint32_t durationMs,
                                                   const std::wstring& collection);
    RuntimeResult DeleteCoreSavedSceneTransition(const std::wstring& id, const std::wstring& collection);
    RuntimeResult SetCoreTransitionBoardEnabled(const std::wstring& collection, bool enabled, bool restrict);
    // The saved rule's id goes to `savedId` when one is given.
    RuntimeResult UpsertCoreTransitionBoardRule(const Core::TransitionBoardRuleRecord& rule, std::wstring* savedId,
                                                bool restrict);
    RuntimeResult DeleteCoreTransitionBoardRules(const std::wstring& collection, const std::vector<std::wstring>& ids,
                                                 bool restrict);
    RuntimeResult ExportCoreTransitionBoard(const std::wstring& collection, const std::vector<std::wstring>& ids,
                                            const std::filesystem::path& path, bool restrict);
    RuntimeResult ImportCoreTransitionBoard(const std::wstring& collection, const std::filesystem::path& path,
                                            bool restrict);

    // Trigger rules: every edit becomes the complete rule list of one scope, replaced in
    // one committed change. `newRuleId` is filled on a successful create or duplicate.
    RuntimeResult EditCoreTriggerRule(const Core::TriggerRuleEdit& edit, std::wstring& newRuleId);
    // `newActionId` is the created action's id after a successful create, else empty.
    RuntimeResult EditCoreTriggerAction(const Core::TriggerActionEdit& edit, std::wstring& newActionId);
    // Checks every rule's event and every action's targets against the published
    // workspace; the first fault is code 1 "Trigger <n>: <text>". Fade settings are
    // checked as the fade would send them, and run-command actions are handed to the
    // executor to check without running; their failures come back unchanged.
    RuntimeResult ValidateTriggerActions(const std::wstring& collectionId, std::int32_t scopeKind,
                                         const std::wstring& scopeId,
                                         const std::vector<Core::TriggerRecord>& rules);
    // With `expected` the commit is refused unless that very snapshot is still the
    // published one; `newRuleId` (when given) gets the id of the list's last rule.
    RuntimeResult ReplaceCoreTriggersForScope(const std::wstring& collectionId, std::int32_t scopeKind,
                                              const std::wstring& scopeId,
                                              const std::vector<Core::TriggerRecord>& rules,
                                              const Core::DomainSnapshot* expected, std::wstring* newRuleId);
    RuntimeResult ReadCoreTransitionBoardArchive(const std::wstring& collection, const std::vector<std::wstring>& ids,
                                                 std::string& archive);
    RuntimeResult ApplyCoreTransitionBoardArchive(const std::wstring& collection, const std::string& archive);

    // A scene's own transitions and its settings page; an absent value stays as stored.
    RuntimeResult SetCoreSceneTransition(const std::wstring& sceneId, const std::optional<std::wstring>& transitionId,
                                         std::optional<std::uint32_t> durationMs,
                                         const std::optional<std::wstring>& contentTransitionId,
                                         const std::optional<std::wstring>& spotlightTransitionId,
                                         std::optional<std::uint32_t> spotlightDurationMs,
                                         std::optional<std::uint32_t> contentDurationMs);
    struct SceneSettingsChange
    {
        std::wstring sceneId;
        std::wstring name;
        std::uint32_t sceneType = 0;
        std::wstring transitionId;
        bool allowCardPreview = false;
        bool allowHoverPreview = false;
        bool allowSourceCardPreview = false;
        bool allowSourceHoverPreview = false;
        std::wstring sceneItemId;
        bool excludeFromOverlays = false;
        bool excludeFromUnderlays = false;
        bool flexy = false;
        bool centerAndFit = false;
        bool acceptDrop = true;
        bool transformSync = false;
        std::uint32_t arrangement = 0;
        std::uint32_t margin = 0;
        std::uint32_t padding = 0;
        std::optional<std::uint32_t> durationMs;
        std::optional<std::wstring> contentTransitionId;
        std::optional<std::wstring> spotlightTransitionId;
        std::optional<std::uint32_t> spotlightDurationMs;
        std::optional<std::uint32_t> contentDurationMs;
    };
    RuntimeResult SetCoreSceneSettings(const SceneSettingsChange& change);
    // Draws how a scene would arrange itself with other settings, storing nothing; the
    // all-ones mode takes the preview away.
    RuntimeResult PreviewCoreSceneArrangement(const Jobs::WorkspaceJobRequest& request);

    // Auto Switcher editing. Updates and item edits of the running switcher are
    // refused; deleting it stops it first. `createdId` / `itemId` get the new ids.
    RuntimeResult CreateCoreAutoSwitcher(const Core::AutoSwitcherRecord& record, bool restrict,
                                         std::wstring* createdId);
    RuntimeResult UpdateCoreAutoSwitcher(const std::wstring& id, const Core::AutoSwitcherRecord& record,
                                         std::uint32_t scope, const Core::AutoSwitcherSettingsPatch* patch,
                                         bool restrict);
    RuntimeResult EditCoreAutoSwitcherItem(const Core::AutoSwitcherItemEdit& edit, std::wstring& itemId);
    RuntimeResult DeleteCoreAutoSwitcher(const std::wstring& id, const std::wstring& collection);

private:
    // Made on first use.
    std::once_flag visibilityStingerClipsOnce;
    std::shared_ptr<VisibilityStingerClipCache> visibilityStingerClips;
    // Audio endpoint previews and recordings: host-chosen ids, one worker per session,
    // started and stopped outside the lifecycle mutex that guards the two maps.
public:
    RuntimeResult StartAudioEndpointPreview(const std::wstring& previewId, std::uint32_t flow,
                                            const std::wstring& endpointId, bool captureOption, std::uint32_t processId,
                                            std::uint32_t flags);
    RuntimeResult CopyAudioEndpointPreviewSnapshot(const std::wstring& previewId,
                                                   AudioEndpointPreviewSnapshot& snapshot) const;
    RuntimeResult StopAudioEndpointPreview(const std::wstring& previewId);
    RuntimeResult StartAudioEndpointRecording(const std::wstring& recordingId, const std::wstring& endpointId,
                                              const std::filesystem::path& outputPath, bool captureOption,
                                              std::uint32_t flags);
    RuntimeResult StopAudioEndpointRecording(const std::wstring& recordingId);
    // Previews first, then recorders, whose files are finalized.
    void ShutdownAudioEndpointPreviewSessions() noexcept;

    // Global audio inputs (desktop audio per display, the microphone slots and the two
    // sound channels) as the settings say; a generation not above the last applied one
    // does nothing. The first failing slot ends the pass.
    RuntimeResult SynchronizeGlobalAudioRuntimeBindings(std::uint64_t generation);
    // Refuses every later synchronization and stops every global input.
    void ShutdownGlobalAudioRuntimeBindings() noexcept;
    std::map<std::wstring, GlobalAudioRuntimeBinding> GlobalAudioBindingsSnapshot() const;

    // Audio source previews: an audio-only provider heard on monitor 0 before its source
    // is placed. Opening the same id with the same provider and settings keeps the
    // preview; other settings reopen it. Closing an unknown id succeeds.
    RuntimeResult OpenAudioSourcePreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                               std::uint32_t sourceKind, const std::wstring& displayName,
                                               const std::vector<Core::SourceSettingRecord>& settings);
    RuntimeResult CopyAudioSourcePreviewSnapshot(const std::wstring& previewId,
                                                 AudioSourcePreviewSnapshot& snapshot) const;
    RuntimeResult CloseAudioSourcePreviewSource(const std::wstring& previewId);
    void DestroyAudioSourcePreviewRuntimeBinding(const std::wstring& previewId) noexcept;
    void ShutdownAudioSourcePreviewRuntimeBindings() noexcept;
    std::vector<std::wstring> AudioSourcePreviewIds() const;
    // The preview that plays on monitor 0 now; empty when none does.
    std::wstring PreviewAudioMonitorOwner() const;

    // Live captions: the one demand the speech tools poll (stored by the source
    // synchronization pass) and the store of the captions they send back, which the
    // session hands to every subtitle source as its live caption source.
    void SetSpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot demand);
    // The stored demand with a core session; the empty demand without one.
    RuntimeResult CopySpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot& demand) const;
    // Code 8 without a core session or a caption store.
    RuntimeResult UpdateSpeechLiveCaption(Providers::SourceProviderLiveCaptionSnapshot caption);
    const std::shared_ptr<Providers::SourceProviderLiveCaptionStore>& LiveCaptionStore() const noexcept
    {
        return liveCaptionStore;
    }

    // The sound effects player, made on first use over the core session and the mix
    // graph (null without either); the audio graph's shutdown stops it first.
    std::shared_ptr<SoundEffects::Session> AcquireSoundEffects();
    RuntimeResult ExecuteSoundEffectsCommand(const SoundEffects::SoundEffectsRequest& request, std::wstring& result);
    void ShutdownSoundEffects() noexcept;
    // Transition sounds for transitions, triggers, replay and guests: nothing to play
    // (success) until the active collection stored a sound effects document.
    bool HasTransitionSound(const std::wstring& context);
    RuntimeResult PlayTransitionSound(const std::wstring& context, const std::wstring& fallback);
    // Lets the player silence the old collection's sounds after a switch.
    void SynchronizeSoundEffectsCollection();
    // The transition families' scoped operation (codes 17 to 19), for the core export.
    RuntimeResult ExecuteScopedTransitionSound(std::uint32_t family, const SoundEffects::SoundEffectsRequest& request,
                                               std::wstring& result);

private:
    std::mutex soundEffectsMutex;
    std::shared_ptr<SoundEffects::Session> soundEffects;
    std::map<std::wstring, std::shared_ptr<AudioEndpointPreviewSession>> audioEndpointPreviews;
    std::map<std::wstring, std::shared_ptr<AudioEndpointFileRecorderSession>> audioEndpointRecorders;
    // Held for a whole global audio synchronization; bindingsMutex is taken inside it.
    mutable std::mutex globalAudioMutex;
    std::uint64_t lastGlobalAudioGeneration = 0;
    std::map<std::wstring, GlobalAudioRuntimeBinding> globalAudioBindings;
    // Caller holds audioSourcePreviewMutex.
    void RestoreOrTransferPreviewAudioMonitorLocked(const std::wstring& previewId);
    void DestroyAudioSourcePreviewRuntimeBindingLocked(const std::wstring& previewId) noexcept;
    // Held for a whole open, read or close, provider session calls included.
    mutable std::mutex audioSourcePreviewMutex;
    std::map<std::wstring, SourceProviderRuntimeBinding> audioSourcePreviewBindings;
    // Monitor 0 as it was before the first preview took it.
    std::optional<Audio::AudioMonitorSnapshot> savedPreviewMonitor;
    std::wstring previewMonitorOwner;
    SpeechLiveCaptionDemandStore speechLiveCaptionDemand;
    std::shared_ptr<Providers::SourceProviderLiveCaptionStore> liveCaptionStore =
        std::make_shared<Providers::SourceProviderLiveCaptionStore>();

    // ---- Recording marks (ApplicationSessionMarks*.cpp) ------------------------------------
    // The marking coordinator starts after the core session and stores its final marks
    // at shutdown; every mark operation first brings it up to date with the outputs and
    // then calls it without the session's locks.
public:
    void StartOutputMarking(StartupContext& context);
    void StopOutputMarking() noexcept;
    void ResetOutputMarking() noexcept;
    // Shared, so an operation keeps it while it runs; empty when marking is not running.
    std::shared_ptr<Output::OutputMarkingCoordinator> OutputMarking() const;
    // Builds the marking activities of every output session from the render state just
    // committed, keeps them and synchronizes the coordinator (for the render-state
    // refresh and the output commands).
    RuntimeResult RefreshOutputMarking(const Graphics::SceneRenderState& renderState,
                                       const std::vector<Core::DynamicContentItemRecord>& dynamicContentItems);
    // Hands the marking configs of the bound output profiles to the coordinator (for the
    // output profile synchronization).
    RuntimeResult ConfigureOutputMarking(std::vector<Output::OutputMarkingSessionConfig> configs);
    // Switches the manual mark of a layout (`outputId`); needs the output coordinator.
    RuntimeResult ToggleOutputManualMark(const std::wstring& outputId, const std::wstring& text);
    // The profile view (saved sessions of `profileId`) when a profile is given, else the
    // layout view (manual mark flags; without a collection also every artifact).
    RuntimeResult CopyOutputMarkingLayoutSnapshot(const std::wstring& layoutId, const std::wstring& profileId,
                                                  Core::PersistedOutputMarkFamily family,
                                                  const std::wstring& collectionId, bool requireFamily,
                                                  bool includeLive, Output::OutputMarkingLayoutSnapshot& out);
    // Actions 3 and 4 begin an export and fill `artifact` with the ranges to cut; 1 and 2
    // delete saved marks (1: the whole session). Deleting skips the synchronization.
    RuntimeResult PrepareOutputMarkAction(std::uint32_t action, const std::wstring& profileId,
                                          const std::wstring& layoutId, Core::PersistedOutputMarkFamily family,
                                          const std::wstring& artifactId, std::vector<std::wstring> rangeIds,
                                          const std::wstring& collectionId, bool requireFamily,
                                          Core::PersistedOutputMarkArtifactRow& artifact);
    void CompleteOutputMarkExport(const std::wstring& exportKey);
    // Moves a closed broadcast range; `mediaDuration` is the probed length of the saved file.
    RuntimeResult UpdateBroadcastMarkRange(const std::wstring& profileId, const std::wstring& layoutId,
                                           const std::wstring& artifactId, const std::wstring& rangeId,
                                           std::int64_t inNanoseconds, std::int64_t outNanoseconds,
                                           const std::wstring& collectionId, std::int64_t mediaDuration);
    // Keeps a rendered preview clip of a marked range until its lease is released (at
    // most 64 at once); releasing deletes the clip and its folder.
    RuntimeResult RetainBroadcastMarkPreview(const std::filesystem::path& path, std::wstring& leaseId);
    RuntimeResult ReleaseBroadcastMarkPreview(const std::wstring& leaseId);

private:
    // Synchronizes the coordinator with the output sessions and the kept activities and
    // hands out a shared reference; status 8 with `unavailableKey` without a coordinator.
    RuntimeResult SynchronizeOutputMarkingFirst(const wchar_t* unavailableKey,
                                                std::shared_ptr<Output::OutputMarkingCoordinator>& marking);
    // A preview clip that deletes itself and then its folder (when empty).
    class BroadcastMarkPreviewFile
    {
    public:
        explicit BroadcastMarkPreviewFile(std::filesystem::path clip) : path(std::move(clip)) {}
        ~BroadcastMarkPreviewFile();
        BroadcastMarkPreviewFile(const BroadcastMarkPreviewFile&) = delete;
        BroadcastMarkPreviewFile& operator=(const BroadcastMarkPreviewFile&) = delete;

    private:
        std::filesystem::path path;
    };
    // Guards the coordinator pointer and the activities; a leaf below the output mutex.
    mutable std::mutex outputMarkingMutex;
    std::shared_ptr<Output::OutputMarkingCoordinator> outputMarking;
    std::map<std::wstring, std::vector<Output::OutputMarkingActivity>> outputMarkingActivities;
    // Independent of every other lock.
    std::mutex markPreviewMutex;
    std::map<std::wstring, std::unique_ptr<BroadcastMarkPreviewFile>> markPreviews;

    // Virtual set editor previews (ApplicationSessionVirtualSetPreviews.cpp): the
    // registry the refresh projects into hidden preview scenes, and the library
    // thumbnails captured from them. The mutex guards the registry only; projections,
    // refreshes and captures run outside it on copied pointers.
public:
    // Installs, replaces or (null) removes the preview under `id`, then refreshes, in
    // light mode when only poses changed; a failed refresh puts the old preview back.
    RuntimeResult SetVirtualSetPreview(std::shared_ptr<const Core::VirtualSets::ScenePreview> preview,
                                       const std::wstring& id);
    // Projects every preview into the render copy, in id order; true when one of them
    // switched its collection's preview scene. `ids` learns what the copies stand for.
    bool ProjectVirtualSetPreviews(Core::DomainSnapshot& snapshot,
                                   std::unordered_map<std::wstring, std::wstring>* ids) const;
    // Per preview id its layout; with `editCanvases`, per editable canvas (the set item
    // of an ordinary preview) the preview id.
    std::map<std::wstring, std::wstring> VirtualSetPreviewLayouts(bool editCanvases) const;
    // A 640 x 360 PNG of the preview's layers, rendered while the preview is installed.
    RuntimeResult CaptureVirtualSetLibraryThumbnail(std::shared_ptr<const Core::VirtualSets::ScenePreview> preview,
                                                    std::vector<std::byte>& png);

    // The canvas editor of the previews (ApplicationSessionVirtualSetCanvas.cpp): the
    // selected layer of every preview offered as a canvas edit target of the state, and
    // one edit job, which answers with the new pose and never writes the workspace.
    void ConfigureVirtualSetCanvasEdits(Graphics::SceneRenderState& state, const Core::DomainSnapshot& snapshot) const;
    RuntimeResult EditVirtualSetCanvas(const Jobs::WorkspaceJobRequest& request, Jobs::WorkspaceJobOutcome& outcome);
    // Per edited layer or asset the poses to undo and redo, and the copied pose.
    struct VirtualSetCanvasHistory;
    // One pointer drag on a preview canvas, from "begin" to the next other action.
    struct VirtualSetCanvasGesture;

private:
    mutable std::mutex virtualSetPreviewMutex;
    std::map<std::wstring, std::shared_ptr<const Core::VirtualSets::ScenePreview>> virtualSetPreviews;
    // Under virtualSetPreviewMutex, per preview id.
    std::map<std::wstring, std::shared_ptr<VirtualSetCanvasHistory>> virtualSetCanvasHistories;
    std::map<std::wstring, std::shared_ptr<VirtualSetCanvasGesture>> virtualSetCanvasGestures;

    // Workspace jobs (runtime/session/jobs/): begin admits an owned request, one of
    // seven lane workers runs it through ExecuteWorkspaceJob, read and release work by
    // id, and StopWorkspaceJobs (a shutdown step before the drain) cancels, joins and
    // fires the completions not yet fired.
public:
    RuntimeResult BeginWorkspaceJob(Jobs::WorkspaceJobRequest request, std::uint64_t& jobId,
                                    std::function<void()> completion);
    RuntimeResult ReadWorkspaceJob(std::uint64_t jobId, Jobs::WorkspaceJobView& view) const;
    RuntimeResult ReleaseWorkspaceJob(std::uint64_t jobId, bool cancel);

    // The built-in browser's two services. The countdown continuation queues, as a
    // detached job, the command that ends the capture countdown of `generation`; true
    // when the job was admitted. The recording configuration provider fills the
    // layout-dependent part of a page recording from the first active layout.
    static Jobs::WorkspaceJobRequest MakeOBrowserCountdownRequest(std::uint64_t generation);
    bool ContinueOBrowserCountdown(std::uint64_t generation);
    Core::CoreResult ProvideOBrowserRecordingConfiguration(Output::RecordingSessionConfig& config) const;
    // The built-in browser capture's demand changed: a detached job recomputes it; a
    // refusal is only logged.
    void RefreshOBrowserCaptureDemand();
    // Makes the shared capture link once (it outlives catalog resets) and registers the
    // "OBrowserCapture" source kind over it.
    Providers::SourceProviderResult RegisterOBrowserCaptureSource();
    const std::shared_ptr<Browser::OBrowserCapture>& OBrowserCaptureLink() const noexcept { return oBrowserCapture; }
    // Runs one built-in browser job (kind 82) under the browser job mutex, making the
    // browser session on first use; its answer text goes into the outcome.
    RuntimeResult ExecuteOBrowserJob(const Jobs::WorkspaceJobRequest& request, Jobs::WorkspaceJobOutcome& outcome);
    // Takes the browser session out and destroys it (after the workspace jobs stopped).
    void DestroyOBrowserSession() noexcept;
    void StopWorkspaceJobs() noexcept;
    RuntimeResult ExecuteWorkspaceJob(Jobs::WorkspaceJobRecord& record, Jobs::WorkspaceJobOutcome& outcome);
    // Face scan, gallery open, selection and gallery close (kinds 18 to 21), on lane 0.
    RuntimeResult ExecuteFaceWorkspaceJob(Jobs::WorkspaceJobRecord& record, Jobs::WorkspaceJobOutcome& outcome);
    // The open face galleries' previews, by gallery key.
    std::vector<std::wstring> FaceGalleryPreviewIds(const std::wstring& galleryKey) const;
    // The boundary's view preparations; installed once, before the first job runs.
    void InstallWorkspaceJobViewPreparers(Jobs::WorkspaceJobViewPreparers preparers);
    // From the render thread: applied later on lane 0.
    void QueueSourceVideoDimensions(const Core::SourceVideoDimensionsChange& change);
    void QueueSpotlightZoomCompleted(const std::wstring& key, std::uint64_t value);
    // Run by the lane 0 worker: re-fits a source placed at its natural size.
    void ApplySourceVideoDimensions(const Core::SourceVideoDimensionsChange& change);

    // ---- Source demand refresh (ApplicationSessionSourceDemandRefresh.cpp) ----------------
    // The worker that answers each burst of source demand requests with one full refresh;
    // started after the initial render, stopped before the drain.
    void StartSourceDemandRefreshWorker();
    void StopSourceDemandRefreshWorker() noexcept;
    // Takes the pending source demand request for a full refresh that is about to read
    // what the requests reported, so the worker finds nothing left to answer. Gives the
    // chain the refresh runs in when the requesters' rule ids add to the calling
    // thread's chain, none otherwise.
    std::optional<std::vector<std::wstring>> TakeSourceDemandRequestsForRefresh();

private:
    void RunSourceDemandRefresh(std::vector<std::wstring> ruleIds);
    std::mutex sourceDemandRefreshWorkerMutex;
    std::shared_ptr<SourceDemandRefreshWorker> sourceDemandRefreshWorker;

private:
    // Gallery key -> the previews its gallery published; at most 32 galleries. Only the
    // lane 0 worker touches it, and the shutdown once every worker has been joined.
    std::map<std::wstring, std::vector<std::wstring>> faceGalleries;
    Jobs::WorkspaceJobQueue& WorkspaceJobs() const;
    mutable std::mutex workspaceJobsMutex;
    std::shared_ptr<const Jobs::WorkspaceJobViewPreparers> workspaceJobViews;
    // Declared last: destroyed first, so its workers never outlive what they use.
    mutable std::unique_ptr<Jobs::WorkspaceJobQueue, Jobs::WorkspaceJobQueueDeleter> workspaceJobQueue;
};

} // namespace Orvex::Native::Runtime
