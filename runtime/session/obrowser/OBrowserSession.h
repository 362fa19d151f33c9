#pragma once

#include "browser-common/OBrowserDownloadSlots.h"
#include "browser-common/OBrowserPreferences.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserVault.h"
#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "runtime/core/contentimport/ContentImportPlanner.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/session/obrowser/OBrowserImageDownloads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
struct DomainSnapshot;
struct SettingSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Audio
{
class AudioGraphSession;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Output
{
class OutputCoordinator;
struct RecordingSessionConfig;
} // namespace Orvex::Native::Output

namespace Orvex::Native::Motion
{
class MotionSession;
} // namespace Orvex::Native::Motion

namespace Orvex::Native::Browser
{
class OBrowserCapture;
} // namespace Orvex::Native::Browser

namespace Orvex::Native::Runtime::Av
{
class IRuntimeVideoSink;
} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
} // namespace Orvex::Native::Runtime::Providers

namespace Orvex::Native::Runtime
{

// The source id of the browser view: the dedicated host's page session, its video sink
// in the graphics session and the drawing target of the active tab all use it.
inline constexpr wchar_t kOBrowserFrameId[] = L"obrowser";

// The page audio of the dedicated host in the audio mix graph (one input per playing
// tab, and the recording input).
class OBrowserAudio;

// The runtime's side of the built-in tabbed web browser: the dedicated browser host that
// renders its tabs, its persistent state (bookmarks and history, preferences, saved
// logins, the tabs of the last session) and each feature's state. Every entry point runs
// on a workspace job thread under the application session's mutex, so the session takes
// no lock of its own; the host's callbacks run on IPC threads and touch only the capture
// link, the video sink and the tool audio, each through its own shared reference.
class OBrowserSession
{
public:
    // Queues operation 131 with {"generation":n}; true when the job was admitted.
    using FollowUpJob = std::function<bool(std::uint64_t generation)>;
    // Fills a recording configuration from the active layout's render profile.
    using RecordingConfigurationResolver = std::function<Core::CoreResult(Output::RecordingSessionConfig&)>;

    // Starts nothing: no process, no thread.
    OBrowserSession(std::shared_ptr<Browser::OBrowserCapture> capture, Core::CoreSession& core,
                    Graphics::GraphicsSession& graphics, Audio::AudioGraphSession& audio,
                    Output::OutputCoordinator& output, Providers::SourceProviderCatalog& providers,
                    Motion::MotionSession* motion, FollowUpJob followUpJob,
                    RecordingConfigurationResolver recordingConfiguration);
    OBrowserSession(const OBrowserSession&) = delete;
    OBrowserSession& operator=(const OBrowserSession&) = delete;
    ~OBrowserSession();

    // An engaged argument restores the last session's tabs (true) or starts a new one
    // (false); an empty one follows the "restoreTabs" preference. On a healthy host it
    // does nothing.
    Core::CoreResult Open(std::optional<bool> restoreTabs = std::nullopt);
    // Callable when closed; saves the tabs when allowed and stops the host.
    Core::CoreResult Close();
    bool IsOpen() const noexcept { return videoSink != nullptr; }

    // One built-in browser workspace job: an operation id, a tab id, a JSON argument text
    // and the integer of wheel input. `output` is written only on success.
    Core::CoreResult Execute(std::uint32_t operation, std::int32_t tab, const std::wstring& arguments,
                             std::wstring& output, std::int32_t value);
    // The browser's whole state as JSON; `revision` is the state revision the caller
    // holds (-1 for "saved" in any case). A failure leaves `out` as it was.
    Core::CoreResult Snapshot(std::wstring& out, std::int64_t revision);
    // Where downloads, screenshots and recordings go; a path without a root means none.
    std::filesystem::path DownloadFolder() const;

    // Read and cleared by the application session after every job.
    bool TakeWorkspaceChanged() noexcept { return std::exchange(workspaceChanged, false); }

    // ---- Drawing over pages ----
    struct DrawingPage
    {
        Graphics::DrawSources::Settings settings;
        std::vector<std::wstring> targets;
        std::int64_t visit = 0;
        bool registered = false;
        bool drawn = false;
    };

    // ---- Tool audio and recording ----
    // Replaces the monotonic clock the recording reads (nanoseconds) and the countdown's
    // 3 s wait, for tests.
    void SetRecordingClockForTesting(std::function<std::int64_t()> now, std::chrono::nanoseconds countdown)
    {
        recordingClock = std::move(now);
        countdownLength = countdown;
    }

    // ---- Content import ----
    struct ContentMenu
    {
        std::uint64_t menuId = 0;
        std::int64_t contextId = 0;
        std::int64_t artifactId = 0;
        std::int64_t tabId = 0;
        std::int64_t visit = 0;
        Core::ContentImportKind kind = Core::ContentImportKind::Image;
        std::wstring origin;
        std::wstring collectionId;
        std::wstring layoutId;
        std::wstring importText;
        std::wstring captureKey;
        std::wstring target;
        std::wstring title;
        std::filesystem::path path;
        bool importableFile = false;
        bool editAccepted = false;
        Core::ContentImportAction editedAction;
        std::vector<Core::SourceSettingRecord> editedSettings;
        std::int32_t variantCount = 0;
        bool qualitiesReady = false;
        std::vector<std::int32_t> qualities;
        std::vector<Core::ContentImportDestination> destinations;
    };

    struct ContentJob
    {
        std::uint64_t id = 0;
        std::uint64_t browserDownloadId = 0;
        std::int64_t deadline = 0;
        ContentMenu menu;
        Core::ContentImportAction action;
        std::vector<Core::SourceSettingRecord> existingSettings;
        std::vector<Core::SourceSettingRecord> defaultSettings;
        std::filesystem::path contentDirectory;
        std::filesystem::path sourcePath;
        std::filesystem::path downloadFolder;
        bool browserDownload = false;
        bool downloadOnly = false;
        std::int32_t qualityHeight = 0;
    };

    struct PreparedContent
    {
        std::filesystem::path path;
        bool ready = false;
        bool downloadFailure = false;
    };

    // A job while it runs and until the reconciliation after it finished. Destroying it
    // asks its worker to stop and joins it.
    struct ContentTransfer : ContentJob
    {
        explicit ContentTransfer(ContentJob job) : ContentJob(std::move(job)) {}

        std::wstring status;
        std::wstring statusKey;
        std::int32_t percent = -1;
        bool finished = false;
        std::uint64_t receipt = 0;
        std::atomic<std::int32_t> videoPercent{-1};
        std::atomic<bool> slotAcquired{false};
        std::future<PreparedContent> prepared;
        std::jthread worker;
    };

    // ---- Screenshot and annotation ----
    struct AnnotatedScreenshot
    {
        std::int64_t id = 0;
        std::filesystem::path tileFolder;
        std::filesystem::path target;
        // The page's drawing overlay, which the composition draws over the tiles.
        Graphics::DrawSources::Overlay overlay;
        std::future<bool> result;
        std::jthread worker;
        bool finished = false;
        bool succeeded = false;
    };

    // ---- Image saving ----
    using PendingImageDownload = Runtime::PendingImageDownload;

private:
    // ---- Drawing over pages (entry points) ----
    void ReconcileDrawing(const Core::Security::JsonValue& workspace);
    Core::CoreResult DrawingCommand(std::uint32_t command, std::int32_t tab, const Core::Security::JsonValue& arguments);
    std::string DrawingPresentation(const Core::Security::JsonValue& workspace) const;
    void CloseDrawing();

    // ---- Tool audio and recording (entry points) ----
    Core::CoreResult CaptureCommand(std::uint32_t operation, const Core::Security::JsonValue& arguments);
    // Returns the countdown failure flag it cleared.
    bool CancelRecordingCountdown();
    // Not const: a countdown that could not post its end, or an output session that
    // failed, turns the recording state to "failed" here.
    std::string RecordingPresentation();
    void ConfigureToolAudio(Browser::BrowserProcessStartRequest& request);
    void CloseToolAudio();
    void ReconcileToolAudio(const Core::Security::JsonValue& workspace);
    // The steps of CaptureCommand.
    Core::CoreResult RecordingFolder(std::filesystem::path& folder) const;
    Core::CoreResult StartRecording(const Core::Security::JsonValue& arguments);
    Core::CoreResult StopRecording();
    Core::CoreResult EndRecordingCountdown(const Core::Security::JsonValue& arguments);
    Core::CoreResult PauseRecording(const Core::Security::JsonValue& arguments);
    Core::CoreResult MoveRecordingArea(const Core::Security::JsonValue& arguments);
    Core::CoreResult SaveDownload(const Core::Security::JsonValue& arguments);
    std::int64_t RecordingNow() const;

    // ---- Content import (entry points) ----
    Core::CoreResult ContentCommand(std::uint32_t command, const Core::Security::JsonValue& arguments,
                                    std::wstring& output);
    std::string ContentPresentation() const;
    void ReconcileContent(const Core::Security::JsonValue& workspace);
    // Stops the quality discovery, cancels unfinished transfers, joins their workers and
    // cleans their folders; `final` also drops the open menu.
    void CancelContent(bool final);
    void DrainContentCleanup();
    // Plan and apply once the page's published state is parsed.
    Core::CoreResult ContentCommandOnPage(std::uint32_t command, const Core::Security::JsonValue& arguments,
                                          const Core::Security::JsonValue& page, std::wstring& output);
    // The feature's own steps: planning and applying a menu, the commit of a prepared
    // file, the end of a transfer, the preparation worker and the host's side of a cancel.
    Core::CoreResult PlanContent(const Core::Security::JsonValue& arguments, const Core::Security::JsonValue& page,
                                 const Core::DomainSnapshot& snapshot, std::wstring& output);
    Core::CoreResult ApplyContent(const Core::Security::JsonValue& arguments, const Core::Security::JsonValue& page,
                                  const Core::DomainSnapshot& snapshot, std::wstring& output);
    std::vector<Core::ContentImportTemplateFields> ContentTemplateFields(const Core::DomainSnapshot& snapshot,
                                                                         Core::ContentImportKind kind,
                                                                         const std::wstring& sourceId) const;
    Core::CoreResult CommitContent(const ContentJob& job, const std::filesystem::path& prepared);
    void CompleteTransfer(ContentTransfer& transfer, std::wstring status, std::wstring statusKey);
    std::string PageVideoPresentation(const ContentTransfer& transfer) const;
    void CancelTransfer(ContentTransfer& transfer);
    void FailTransfer(ContentTransfer& transfer, std::wstring_view key);
    void CancelContentNetwork(const ContentJob& job);
    void PrepareContentFile(ContentTransfer& transfer);
    void PrepareContentOnWorker(ContentTransfer& transfer, std::stop_token stop, PreparedContent& result);
    // Lets the content import tests drive the feature's private steps.
    friend class OBrowserContentImportProbe;

    // ---- Page video (entry points) ----
    void UpdateVideoQualities();

    // ---- Screenshot and annotation (entry points) ----
    Core::CoreResult StartScreenshot(std::int32_t tab, const Core::Security::JsonValue& request);
    void CompleteScreenshot(const Core::Security::JsonValue& workspace);
    void ClearScreenshot();
    std::string ScreenshotState(const Core::Security::JsonValue& workspace, const std::string& text) const;
    bool ScreenshotSaved(const Core::Security::JsonValue& workspace) const;

    // ---- Image saving (entry points) ----
    Core::CoreResult PrepareImageDownload(std::int64_t downloadId, std::int32_t imageFormat, const std::wstring& name,
                                          const std::filesystem::path& targetFolder);
    Core::CoreResult CompleteImageDownloads(const Core::Security::JsonValue& workspace);
    void ClearImageDownloads();
    bool EncodeContentImage(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
    // Image saving's commands 16 and 28 to the dedicated host, on the current tab.
    SendImageWorkspaceCommand ImageWorkspaceSender();

    // ---- Credentials (entry points) ----
    Core::CoreResult CredentialOperation(std::uint32_t code, std::int32_t tab, const Core::Security::JsonValue& argument,
                                         std::wstring& out);
    std::string CredentialPresentation(const Core::Security::JsonValue& workspace);
    // Puts one saved login into the form of the active tab; `explicitFill` is the user's
    // own choice, which may replace what the fields hold.
    Core::CoreResult FillLogin(const std::wstring& id, bool explicitFill);
    // Stores `next` with `settings` in one step, then holds it as the vault; `next` keeps
    // the old logins (erased when it goes).
    Core::CoreResult SaveVault(Core::OBrowser::CredentialVault& next, const std::vector<Core::SettingSnapshot>& settings);
    Core::CoreResult AnswerLoginPrompt(std::int32_t tab, const Core::Security::JsonValue& argument);
    Core::CoreResult DeleteLogin(const Core::Security::JsonValue& argument);
    Core::CoreResult ImportLogins(const Core::Security::JsonValue& argument);
    // The prompt for a login already saved unchanged closes without being shown.
    bool PromptedLoginSaved(std::int64_t tab, std::int64_t promptToken);

    // ---- Lifecycle, commands and snapshot (this session's own) ----
    Browser::BrowserResult Workspace(std::uint32_t command, std::int32_t tab, const std::string& utf8);
    Core::CoreResult ExecuteCommand(std::uint32_t operation, std::int32_t tab, const std::wstring& arguments,
                                    const Core::Security::JsonValue& json, std::wstring& output, std::int32_t value);
    Core::CoreResult ResolveAndNavigate(std::uint32_t operation, std::int32_t tab,
                                        const Core::Security::JsonValue& json);
    Core::CoreResult Forward(std::uint32_t operation, std::int32_t tab, const std::wstring& arguments);
    Core::CoreResult AnswerContextMenu(std::int32_t tab, const std::wstring& arguments,
                                       const Core::Security::JsonValue& json);
    Core::CoreResult ResizeViewport(const Core::Security::JsonValue& json);
    Core::CoreResult PageInput(const Core::Security::JsonValue& json, std::int32_t value);
    Core::CoreResult EditState(std::uint32_t operation, const Core::Security::JsonValue& json);
    Core::CoreResult EditPreferences(std::uint32_t operation, const std::wstring& arguments,
                                     const Core::Security::JsonValue& json);
    Core::CoreResult Suggest(const Core::Security::JsonValue& json);
    Core::CoreResult WindowPlacement(std::uint32_t operation, const std::wstring& arguments, std::wstring& output);
    Core::CoreResult RestoreTabs(Core::Security::JsonValue& workspace, std::string& workspaceText);
    Core::CoreResult RecordPages(const Core::Security::JsonValue& workspace, const std::string& workspaceText);
    bool ParseWorkspace(const Browser::BrowserProcessSnapshot& snapshot, Core::Security::JsonValue& workspace,
                        std::string& text) const;
    void SaveTabs(const Browser::BrowserProcessSnapshot& snapshot, Core::CoreResult& result);

    // ---- Links ----
    std::shared_ptr<Browser::OBrowserCapture> capture;
    Core::CoreSession& core;
    Graphics::GraphicsSession& graphics;
    Audio::AudioGraphSession& audio;
    Output::OutputCoordinator& output;
    Providers::SourceProviderCatalog& providers;
    Motion::MotionSession* motion = nullptr;

    // ---- Content import ----
    // Before the transfers, whose page video workers hold its leases.
    Core::OBrowser::DownloadSlots downloadSlots{3};
    // The monotonic clock of the browser download deadlines (replaced by tests).
    std::function<std::int64_t()> contentClock;
    std::optional<ContentMenu> contentMenu;
    std::list<ContentTransfer> contentTransfers;
    std::uint64_t contentSequence = 0;
    std::uint64_t completionCount = 0;
    std::uint64_t lastTransferId = 0;
    std::int32_t lastPercent = 0;
    std::deque<std::string> pageVideoReceipts;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pendingContentCleanup;
    bool workspaceChanged = false;
    std::wstring lastStatus;
    std::wstring lastStatusKey;

    // ---- Page video ----
    std::uint64_t qualityMenuId = 0;
    std::shared_future<std::vector<std::int32_t>> qualityHeights;
    std::jthread qualityDiscovery;

    // ---- Screenshot and annotation ----
    std::filesystem::path lastScreenshotPath;
    std::int64_t screenshotBaselineId = 0;
    std::optional<AnnotatedScreenshot> annotatedScreenshot;

    // ---- Tool audio and recording ----
    std::shared_ptr<OBrowserAudio> toolAudio;
    std::wstring recordingState;
    std::wstring recordingPath;
    std::uint64_t recordingSerial = 0;
    std::int64_t recordingStarted = 0;
    std::int64_t recordingElapsed = 0;
    std::uint64_t countdownGeneration = 0;
    std::int64_t countdownDeadline = 0;
    std::int64_t pauseStarted = 0;
    std::int64_t pausedTotal = 0;
    std::int64_t areaX = 0;
    std::int64_t areaY = 0;
    std::int64_t areaWidth = 10000;
    std::int64_t areaHeight = 10000;
    bool customArea = false;
    bool pageAudio = false;
    std::mutex countdownMutex;
    std::condition_variable_any countdownWake;
    std::jthread countdownThread;
    std::atomic<bool> countdownFailure{false};
    // The monotonic clock of the recording and the countdown's length; tests set both.
    std::function<std::int64_t()> recordingClock;
    std::chrono::nanoseconds countdownLength{3'000'000'000};

    // ---- Callbacks ----
    FollowUpJob followUpJob;
    RecordingConfigurationResolver recordingConfiguration;

    // ---- Host ----
    Browser::BrowserProcessBroker broker;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> videoSink;

    // ---- Browser state ----
    Core::OBrowser::OBrowserState state;
    std::string stateText;
    std::int64_t stateRevision = 0;

    // ---- Preferences ----
    Core::OBrowser::OBrowserPreferences preferences;

    // ---- Credentials ----
    Core::OBrowser::CredentialVault vault;
    std::vector<std::pair<std::wstring, std::wstring>> importProfiles;
    bool offerImport = false;
    std::wstring importSummary;
    std::int64_t lastFilledFormToken = 0;
    std::int64_t lastPromptToken = 0;
    std::int32_t fillStatus = 0;
    std::int64_t currentFormToken = 0;
    std::int32_t automaticFillAttempts = 0;
    std::map<std::int64_t, std::pair<std::wstring, std::wstring>> tabFills;

    // ---- Suggestions ----
    std::wstring suggestionQuery;
    bool suggestionsWanted = false;

    // ---- Workspace tracking ----
    std::string lastWorkspaceText;
    bool restoreDone = false;
    bool sessionSaveAllowed = false;
    std::map<std::int64_t, std::int64_t> recordedVisits;
    std::deque<std::pair<std::wstring, std::wstring>> faviconCache;

    // ---- Image saving ----
    std::map<std::int64_t, PendingImageDownload> imageDownloads;
    std::int64_t imageSaveReceipt = 0;
    bool imageSaveSucceeded = false;

    // ---- Drawing over pages ----
    std::map<std::wstring, DrawingPage> drawingPages;
    Graphics::DrawSources::Settings drawingTemplate;
    bool drawingOpen = false;

    // ---- Viewport ----
    std::uint32_t viewportWidth = 1280;
    std::uint32_t viewportHeight = 720;
};

} // namespace Orvex::Native::Runtime
