#pragma once

#include "browser-host/BrowserEngine.h"
#include "browser-host/BrowserHostIpcClient.h"
#include "browser-host/BrowserHostUiLoop.h"
#include "browser-host/BrowserHostWorkspaceCreations.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::BrowserHost
{

class OrvexBrowserHostApp;
class EnginePngReader;

// The engine's numeric code of a failed load from its error text ("net::ERR_ABORTED"
// gives -3); a text it does not know is the generic failure -2.
std::int32_t BrowserNetErrorCode(std::string_view errorText) noexcept;
// The text a page wrote to its console: its arguments joined by spaces, strings as
// they are and other values as the engine describes them.
std::string ConsoleMessageText(const ::Orvex::Native::Core::Security::JsonValue& params);

inline constexpr std::size_t kScreencastSurfaceCount = 4;
// Pictures of a session decoded side by side (a busy page's picture takes longer to
// decode than the engine takes to paint the next), counting the one decoded that waits
// for the sender: with the one being sent they hold three of the surfaces.
inline constexpr std::size_t kScreencastDecoders = 2;
// The engine sends a picture late by a few frames at most: one painted longer than this
// before the last one sent is of a new time base and is shown.
inline constexpr std::int64_t kLatePictureNanoseconds = 1000000000;
inline constexpr std::size_t kMaxAttachArguments = 64;
inline constexpr std::int64_t kAttachConnectMilliseconds = 5000;
inline constexpr std::chrono::milliseconds kScreencastRestartDelay{33};
// How long a page is given to say whether it is in full screen, and how often and how
// many times a page taken out of full screen is asked whether it has left before its
// window is sized anyway.
inline constexpr std::chrono::milliseconds kFullScreenAnswerWait{250};
inline constexpr std::chrono::milliseconds kFullScreenExitCheckInterval{20};
inline constexpr int kFullScreenExitChecks = 150;
// How long a new source page waits for a spare window that is being made.
inline constexpr std::chrono::milliseconds kSparePageWait{1000};
inline constexpr std::uint32_t kPageAudioSampleRate = 48000;
inline constexpr std::uint32_t kPageAudioChannels = 2;
// The frames of one block the page script sends: 10 ms.
inline constexpr std::uint32_t kPageAudioBlockFrames = 480;

// The engine's event flags the runtime sends with input.
inline constexpr std::uint32_t kEngineShiftFlag = 2;
inline constexpr std::uint32_t kEngineControlFlag = 4;
inline constexpr std::uint32_t kEngineAltFlag = 8;
inline constexpr std::uint32_t kEngineCommandFlag = 128;
// The editing command ("selectAll", "copy", "paste", "cut", "undo", "redo") of a key
// down with Command held but neither Control nor Alt; empty for any other key.
std::string_view EditingShortcutCommand(std::uint32_t keyCode, std::uint32_t modifiers) noexcept;

// The dedicated browser's bounds.
inline constexpr std::size_t kMaxWorkspaceTabs = 64;
inline constexpr std::size_t kMaxRecentlyClosed = 20;
inline constexpr std::size_t kMaxPinnedCaptureKeys = 128;
inline constexpr std::size_t kMaxCaptureKeyLength = 128;
inline constexpr std::size_t kMaxTabTitleCharacters = 512;
inline constexpr std::uint32_t kMaxWorkspaceCommand = 34;
inline constexpr std::int32_t kMinZoomPercent = 25;
inline constexpr std::int32_t kMaxZoomPercent = 500;
inline constexpr std::chrono::milliseconds kZoomAnswerLimit{2000};
inline constexpr std::chrono::nanoseconds kWheelZoomSpacing{16000000};
inline constexpr std::int32_t kWheelZoomDeltaPerLevel = 120;
inline constexpr std::int32_t kMaxWheelZoomLevels = 18;
inline constexpr std::chrono::milliseconds kRestoreStepDelay{400};
inline constexpr std::chrono::nanoseconds kRestoreTabLimit{4000000000};

// The next zoom level above (step 1) or below (step -1) `percent`, clamped to the
// outermost levels.
std::int32_t NextZoomLevel(std::int32_t percent, std::int32_t step) noexcept;
// A new id as the system's domain ids are made: `prefix`, "_" and the 32 lower-case
// hexadecimal digits of a random version-4 UUID; empty when no randomness is to be had.
std::wstring NewDomainId(std::wstring_view prefix);
// The cursor shape name of a computed CSS cursor value ("pointer" is "hand", "text" is
// "ibeam", an unknown value "arrow"); of a list, the keyword that ends it.
std::string CursorShapeOfCss(std::string_view css);
inline std::wstring NewCaptureKey()
{
    return NewDomainId(L"browser-tab");
}
inline constexpr std::size_t kMaxGroupTitleCharacters = 80;
inline constexpr std::size_t kMaxSuggestionQueryCharacters = 256;
inline constexpr std::size_t kMaxSuggestionUrlCharacters = 4095;
inline constexpr std::size_t kMaxSuggestionBodyBytes = 65536;
inline constexpr std::chrono::milliseconds kSuggestionDebounce{250};
inline constexpr std::chrono::milliseconds kSuggestionLimit{3000};
inline constexpr std::size_t kMaxGroupIdCharacters = 128;
// The binding the permission script of every page reports its requests through.
inline constexpr const char* kPermissionBindingName = "__orvexPermission";
// Page icons: the binding of the observer script, and the bounds of what is fetched.
inline constexpr const char* kMetadataBindingName = "__orvexMetadata";
inline constexpr std::size_t kMaxIconAddressCharacters = 65536;
inline constexpr std::size_t kMaxFaviconRequests = 12;
inline constexpr std::size_t kMaxFaviconBytes = 32768;
inline constexpr std::int32_t kNoFaviconRank = 12;
// The video anchors of an anchor report for the page at `pageAddress`: by resolved
// download target, left, top, right and bottom in ten-thousandths of the viewport;
// nothing when any entry is malformed (entries without a target are skipped).
std::optional<std::map<std::wstring, std::array<std::int32_t, 4>>>
ReadVideoAnchors(std::wstring_view pageAddress, const ::Orvex::Native::Core::Security::JsonValue& anchors);
// A web address of at most 16,384 characters as the address field would resolve it;
// empty for anything else.
std::wstring ContextUrl(std::wstring_view text);
// A tab group colour name (exact, case-sensitive).
bool ValidGroupColor(std::wstring_view color) noexcept;

// The page script that captures the page's own audio and hands it to `bindingName` in
// blocks of kPageAudioBlockFrames interleaved 32-bit float frames, base64 encoded; a
// failure is handed over as a text that begins with "error:", and a change of the
// windowed page's size as "resized". The capture is asked for at the view's size.
std::string BuildAudioCaptureScript(std::string_view bindingName, std::uint32_t width, std::uint32_t height);

// One page session of the host: one IPC connection and the engine page it shows. The
// session's state changes only on the UI thread; the control reader only posts there.
// Painted pictures arrive as screencast frames, are decoded on the session's decoder
// thread into shared surfaces and sent one at a time by its sender thread, each waiting
// for its acknowledgement.
class OrvexBrowserHostClient : public std::enable_shared_from_this<OrvexBrowserHostClient>
{
public:
    OrvexBrowserHostClient(OrvexBrowserHostApp& app, std::shared_ptr<BrowserHostIpcClient> ipcClient);
    ~OrvexBrowserHostClient();

    // Creates the session's page (UI thread); false when the engine refused it, after
    // which the session has ended.
    bool CreatePage();
    const std::string& EngineSession() const noexcept { return engineSession_; }
    const std::string& TargetId() const noexcept { return targetId_; }

    // Engine events of this page (UI thread).
    void OnEngineEvent(const std::string& method, const ::Orvex::Native::Core::Security::JsonValue& params);
    // A painted picture of the page behind this engine session (UI thread; already
    // acknowledged to the engine). Only the page the session shows passes it on.
    void OnScreencastFrame(const std::string& engineSession, std::string pngBase64,
                           std::int64_t presentationNanoseconds);
    // A popup of the page was closed (an information status for the runtime).
    void PopupBlocked();
    // The dedicated browser keeps a popup a tab opened on a user gesture, as a new
    // current tab, while the strip has room; false when it is to be closed.
    bool AdoptPopup(const std::string& openerTargetId, const std::string& popupTargetId, const std::string& popupUrl);
    // The page is gone (closed, crashed or detached): UI thread.
    void OnPageClosed();

    void RequestShutdownOnUiThread();
    // Reports the page's address, history, loading state and zoom to the runtime; the
    // dedicated browser also reports its workspace and cursor state.
    void PublishNavigationState(bool loadCompleted);

    // The dedicated browser (UI thread): opens the session's first tab; false when the
    // session has ended.
    bool CreateWorkspace();
    bool Dedicated() const noexcept { return ipc_->Config().dedicatedBrowser; }
    bool OwnsTarget(const std::string& targetId) const;
    bool OwnsEngineSession(const std::string& sessionId) const;
    // Frames of this session's pages that run in a process of their own (a frame of
    // another site) are separate engine sessions; the engine pauses each until its
    // scripts are installed.
    bool OwnsFrameSession(const std::string& sessionId) const;
    void OnFrameAttached(const std::string& parentSession, const ::Orvex::Native::Core::Security::JsonValue& params);
    // True when the session was one of this session's frames.
    bool OnFrameDetached(const std::string& frameSession);
    void OnFrameEvent(const std::string& frameSession, const std::string& method,
                      const ::Orvex::Native::Core::Security::JsonValue& params);
    std::string TargetOfEngineSession(const std::string& sessionId) const;
    // An engine event of the page behind this engine session.
    void OnTabEvent(const std::string& sessionId, const std::string& method,
                    const ::Orvex::Native::Core::Security::JsonValue& params);
    // The engine's facts about one of this session's pages changed (its title).
    void OnTargetInfoChanged(const ::Orvex::Native::Core::Security::JsonValue& info);
    // A page of this session is gone; true when the session has no page left and ends.
    bool OnTargetGone(const std::string& targetId);
    // One workspace command (any thread: off the UI thread it posts itself); answered by
    // exactly one status with the request id.
    void WorkspaceOnUiThread(std::uint64_t requestId, std::uint32_t code, std::int32_t tab, std::wstring text);
    void PublishWorkspace();
    void PublishCursor();
    // The engine's download events (UI thread).
    void OnDownloadWillBegin(const ::Orvex::Native::Core::Security::JsonValue& params);
    void OnDownloadProgress(const ::Orvex::Native::Core::Security::JsonValue& params);
    bool OwnsDownload(const std::string& guid) const;
    // Ends every download not yet delivered (the session is ending).
    void CancelRunningDownloads();
    // A screenshot of the tab (command 26); false when it is refused: no such tab, one
    // still pending, or a path without a root. The outcome is published in the state.
    bool StartScreenshot(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& payload);
    // Ends the running screenshot as failed unless it is being written.
    void CancelScreenshot();
    // Draws a tab's icon from its data address into its favicon (UI thread).
    void DrawFavicon(std::int32_t tabId, const std::wstring& page, const std::string& source, std::int32_t rank);

    // What a tab's page reported of its login form (secure pages only). The password
    // is erased before it is replaced, cleared or dropped.
    struct CredentialPage
    {
        std::wstring page;
        std::wstring formOrigin;
        std::wstring formToken;
        std::wstring loginOrigin;
        std::wstring loginUsername;
        std::wstring loginPassword;
        std::wstring bridgeStatus;
        std::uint64_t formSerial = 0;
        std::uint64_t promptSerial = 0;
        std::uint64_t focusSerial = 0;
        bool focused = false;
        bool passwordOnly = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t viewportWidth = 0;
        std::int32_t viewportHeight = 0;
    };

    // One tab of the dedicated browser: one engine page in a window of its own.
    struct Tab
    {
        std::int32_t id = 0;
        std::string targetId;
        std::string engineSession;
        std::int64_t windowId = 0;
        std::wstring captureKey;
        std::wstring cursorState = L"{\"shape\":\"arrow\"}";
        std::wstring title;
        // The document's own script reports its title: the engine's slower and
        // sometimes missing reports of it are not taken until the next document.
        bool titleFromPage = false;
        std::wstring favicon;
        // The rank of the favicon (the order its page listed it; kNoFaviconRank for
        // none) and the icon addresses asked for since the page began loading.
        std::int32_t faviconRank = kNoFaviconRank;
        std::vector<std::wstring> faviconRequests;
        // Empty, "load" or "certificate".
        std::wstring errorKind;
        // Asked for and not yet committed; what a deferred tab loads when activated.
        std::wstring pendingAddress;
        std::wstring startAddress;
        std::wstring faviconPageAddress;
        std::wstring committedAddress;
        // The main frame's address as the engine reports it.
        std::wstring currentUrl;
        std::uint64_t visit = 0;
        std::int32_t zoomPercent = 100;
        std::int32_t requestedZoomPercent = 100;
        std::int32_t zoomRequestKey = 0;
        // Wheel delta not yet turned into zoom steps, and a wheel zoom waiting to go out.
        std::int32_t wheelZoomDelta = 0;
        bool wheelZoomPending = false;
        std::chrono::steady_clock::time_point zoomRequestedAt{};
        std::uint64_t documentRevision = 0;
        bool initialZoomPending = false;
        bool deferLoad = false;
        bool loading = false;
        bool canGoBack = false;
        bool canGoForward = false;
        bool muted = false;
        // The engine's visible security state of the page ("secure", "insecure", ...).
        std::string securityState;
        // The certificate of the page the engine shows, when it has one.
        bool hasCertificate = false;
        std::wstring certificateIssuer;
        std::wstring certificateSubject;
        std::int64_t blankEntryId = -1;
        // The host's own world in the current document (0 until made), and the newest
        // cursor question.
        std::int64_t worldContext = 0;
        std::uint64_t cursorGeneration = 0;
        std::set<std::string> documentRequests;
        // The login form the page reported and the last login submitted on it.
        CredentialPage credentials;
        // The login script's world in the current document (0: none yet).
        std::int64_t loginContext = 0;
        // The document (its visit) whose audio is captured, the audio world in it (0
        // until made) and the view size its capture was last taken at.
        std::uint64_t audioVisit = UINT64_MAX;
        std::int64_t audioContext = 0;
        std::uint32_t captureWidth = 0;
        std::uint32_t captureHeight = 0;
        // Window opens of the page not yet matched with the engine's new page: the
        // address each asked for and whether it came from a user gesture.
        std::vector<std::pair<std::string, bool>> windowOpens;
    };

    struct TabGroup
    {
        std::wstring title;
        std::wstring color;
        bool collapsed = false;
    };

private:
    friend class PageCapture;

    struct PendingFrame
    {
        std::string pngBase64;
        std::int64_t presentationNanoseconds = 0;
        std::int32_t browserId = 0;
        // The picture's place in the order the engine painted them (from 1).
        std::uint64_t arrival = 0;
    };
    struct DecodedFrame
    {
        std::shared_ptr<::Orvex::Platform::Gpu::Surface> surface;
        std::int64_t presentationNanoseconds = 0;
        std::int32_t browserId = 0;
        std::uint64_t arrival = 0;
    };

    // Starts the control reader and the frame threads, after the Ready message; false
    // when the session could not start (it is then shutting down).
    bool StartChannel();
    // The dedicated browser's tab model.
    // `existingTarget`: a page the engine already opened (a popup), shown as it loads.
    bool CreateTab(const std::wstring& address, std::int32_t nextToTabId, bool deferLoad, bool background,
                   const std::string& existingTarget = {});
    void SelectTab(std::int32_t tabId);
    // A window the tab's page (or a frame in it) opened, with its user-gesture flag,
    // matched with the engine's new page when that arrives.
    void RecordWindowOpen(Tab& tab, const ::Orvex::Native::Core::Security::JsonValue& params);
    bool CloseTab(std::int32_t tabId);
    void MarkTabClosing(std::int32_t tabId);
    void UpdateCaptureVisibility();
    void LoadNextRestoredTab();
    void StopWorkspacePage(std::int32_t tabId, bool escape);
    Tab* FindTab(std::int32_t tabId);
    Tab* FindTabBySession(const std::string& sessionId);
    // An open (not closing) tab.
    Tab* OpenTab(std::int32_t tabId);
    std::size_t OpenTabCount() const;
    void LoadAddress(Tab& tab, const std::wstring& address);
    void GoInHistory(Tab& tab, std::int32_t delta);
    void RefreshHistory(std::int32_t tabId);
    void RefreshTitle(std::int32_t tabId);
    // Asks the engine to show the tab at `percent`; the answer (when `requestId` is not
    // 0) comes with the engine's result or after kZoomAnswerLimit.
    bool ApplyPageZoom(Tab& tab, std::int32_t percent, std::uint64_t requestId);
    // Control or Command with the wheel: 120 of delta a zoom level, at most 18 levels a
    // turn, one request of the tab in flight and none sooner than 16 ms after the last.
    void WheelPageZoom(std::int32_t tabId, std::int32_t delta);
    void FlushWheelPageZoom(std::int32_t tabId);
    void FinishPageZoom(std::int32_t tabId, std::int32_t key, std::int32_t percent, std::uint64_t requestId,
                        bool succeeded);
    std::wstring DisplayedAddress(const Tab& tab) const;
    std::string WorkspaceStateJson() const;
    std::string CursorStateJson() const;
    // Tab groups: their members are always one contiguous run of the strip.
    std::wstring GroupOf(std::int32_t tabId) const;
    void PruneGroups();
    bool MoveTab(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& payload);
    bool GroupCommand(std::uint64_t commandId, std::int32_t tabId,
                      const ::Orvex::Native::Core::Security::JsonValue& payload, bool& deferred);
    bool RestoreGroups(const ::Orvex::Native::Core::Security::JsonValue& payload);
    // Where a tab or a run lands at `position` of `order` without splitting a group.
    std::size_t GroupSafePosition(const std::vector<std::int32_t>& order, std::size_t position) const;
    // The cursor of the page under the pointer: the engine reports no cursor changes, so
    // after each pointer input the page's world of the host is asked for the computed
    // cursor there; only the newest answer counts.
    void QueryCursor(std::int32_t tabId, std::int32_t x, std::int32_t y);
    // Runs `script`, a function of a point of the page, in the tab's world of the host at
    // the view point (x, y), which the page lays out at its zoom, and hands the text it
    // returns to `answer` on the UI loop while the client lives.
    void EvaluateAtViewPoint(const Tab& tab, const char* script, std::int32_t x, std::int32_t y,
                             std::function<void(OrvexBrowserHostClient&, const std::string&)> answer);
    void PrepareTabWorld(std::int32_t tabId);
    // Find in page: one count and active match for the session, whichever tab answered;
    // a stopped find drops the answers still on their way.
    void Find(std::int32_t tabId, const std::wstring& text, bool forward, bool matchCase, bool findNext);
    void StopFinding();
    // Search suggestions: the newest query only, fetched on a worker of its own after a
    // pause in typing; a later query makes every step of an earlier one do nothing.
    bool SuggestionUrlAccepted(const std::wstring& query, const std::wstring& url) const;
    void QueueSearchSuggestions(const std::wstring& query, const std::wstring& url);
    void StartSearchSuggestions(std::uint64_t generation, const std::wstring& url);
    void FinishSearchSuggestions(std::uint64_t generation, const std::string& body);
    void ExpireSearchSuggestions(std::uint64_t generation);
    void CancelSuggestionFetch();
    void StopSuggestionWorkers();
    // Permission requests: every page's main world reports them through a binding.
    struct PermissionRequest
    {
        std::string engineSession;
        std::int64_t executionContext = 0;
        std::int64_t pageRequest = 0;
        std::int32_t tabId = 0;
        std::uint32_t flags = 0;
        bool media = false;
        // The engine's permission names to set for the origin.
        std::vector<std::string> names;
        std::wstring origin;
    };
    void InstallPermissionScript(const std::string& engineSession);
    // Waits until the page's renderer has taken the scripts and bindings sent before: the
    // engine's browser process answers some commands (the history query among them) ahead
    // of the ones it hands on, and a navigation that starts first runs the page without them.
    void AwaitPageScripts(const std::string& engineSession);
    // A browser source page's `orvex.browserSource` in every frame: the calls of its
    // studio functions are answered by the host at the page's control level, and the
    // main frame's visual regions go out with the following frames.
    void InstallPageBridge(const std::string& engineSession);
    // A call of the frame behind this engine session (the page's or one of its frames').
    void OnTrustedPageCommand(const std::string& engineSession, const ::Orvex::Native::Core::Security::JsonValue& params);
    void OnVisualRegions(const ::Orvex::Native::Core::Security::JsonValue& params);
    // The main frame's own script contexts, for the reports only it may make.
    void TrackExecutionContext(const std::string& method, const ::Orvex::Native::Core::Security::JsonValue& params);
    // Page icons: the observer script's reports, the requests they start and the best
    // icon of the page.
    void InstallMetadataObserver(const std::string& engineSession);
    void OnMetadataBinding(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& params);
    void SetTabTitle(Tab& tab, std::wstring title);
    void DiscoverPageMetadata(std::int32_t tabId, const std::wstring& pageAddress,
                              const std::vector<std::wstring>& iconAddresses);
    void LoadFavicon(std::int32_t tabId, const std::wstring& page, const std::wstring& icon, std::int32_t rank);
    void SetFavicon(std::int32_t tabId, const std::wstring& page, const std::wstring& pngBase64, std::int32_t rank);
    void OnPermissionBinding(const std::string& engineSession, const ::Orvex::Native::Core::Security::JsonValue& params);
    // The runtime's answer (command 15): only for the pending request's id.
    void AnswerPermission(std::uint64_t permissionId, bool allow);
    // Denies the pending request of this tab (0: whichever is pending).
    void AbandonPermission(std::int32_t tabId);
    void DenyPendingNotifications();
    void ContinuePermission(const PermissionRequest& request, bool allow);
    // Downloads: every download of the engine's default profile lands in the staging
    // folder under the engine's own name and waits there for the runtime's destination.
    struct Download
    {
        std::string guid;
        std::wstring name;
        std::int32_t percent = 0;
        bool choose = false;
        // The engine has finished the file in the staging folder.
        bool staged = false;
        // The file is at its destination.
        bool transferComplete = false;
        bool canceled = false;
        std::filesystem::path destination;
        std::int32_t imageFormat = -1;
        bool imageFinished = false;
        std::uint64_t importId = 0;
        // The content kind of an import (2 picture, 3 video, 4 audio; 0 for none).
        std::int32_t importKind = 0;
    };
    void EnableDownloads();
    void DeliverWhenReady(std::uint32_t id);
    void CancelDownload(Download& download);
    // Commands 16 and 28; false when there is no such download (or, for 28, it is no
    // finished image download).
    bool DownloadDecision(const ::Orvex::Native::Core::Security::JsonValue& payload);
    bool ImageDownloadResult(const ::Orvex::Native::Core::Security::JsonValue& payload);
    std::string DownloadsJson() const;
    // Page media (dedicated browser): the players of each tab's page on screen, and the
    // media under the pointer at the last right click.
    struct VideoAnchors
    {
        std::wstring page;
        std::map<std::wstring, std::array<std::int32_t, 4>> targets;
    };
    struct MediaContext
    {
        std::int32_t tabId = 0;
        std::wstring frameAddress;
        std::wstring source;
        // The media element's name ("video", "audio"): what a frame of another site
        // reports of its own media, which its page cannot see.
        std::wstring kind;
        std::wstring selection;
        std::wstring selectedLines;
        bool encrypted = false;
        std::vector<std::pair<std::wstring, std::wstring>> variants;
    };
    void InstallMediaContext(const std::string& engineSession);
    void ReceiveMediaContext(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& params);
    std::string VideoAnchorsJson(const Tab& tab) const;
    // Login forms (dedicated browser): the script's reports, the runtime's commands 22
    // to 24 (true when this answers) and 25, one fill at a time in the whole session.
    void InstallCredentialForms(const std::string& engineSession);
    bool SecureLoginPage(const Tab& tab, std::wstring_view address) const;
    void ReceiveLoginForm(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& params);
    bool CredentialCommand(std::uint64_t requestId, std::uint32_t command, std::int32_t tabId,
                           const ::Orvex::Native::Core::Security::JsonValue& payload);
    // `outcome`: 1 filled, 0 refused by the page, -1 no answer from it.
    void ReceiveLoginFillResult(std::uint64_t requestId, int outcome);
    void ExpireLoginFill(std::uint64_t requestId);
    void SetSavePasswords(bool save);
    std::string CredentialStateJson(const Tab& tab) const;
    // Context menus (dedicated browser): one open at a time, for the current tab.
    struct ContextItem
    {
        std::int32_t id = 0;
        std::wstring key;
        std::wstring group;
        bool enabled = false;
    };
    // A host-started download waiting for the engine to begin it: an image save in a
    // format, or a content import.
    struct PendingContentDownload
    {
        std::wstring address;
        std::uint64_t importId = 0;
        std::int32_t kind = 0;
        std::int32_t imageFormat = -1;
        bool cancelled = false;
    };
    // Command 32: ends every pending and running download of the import.
    void CancelContentImport(std::uint64_t importId);
    void OpenContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y);
    void QueryContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y, std::uint64_t query);
    void ShowContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y,
                         const ::Orvex::Native::Core::Security::JsonValue& context);
    void DismissContextMenu();
    // Command 17; false when rejected (the menu then stays as it is).
    bool ExecuteContextMenu(const ::Orvex::Native::Core::Security::JsonValue& payload);
    void StartPageDownload(Tab& tab, const std::wstring& address);
    std::string ContextMenuJson() const;
    // Workspace commands that answer with a detail, and the plain ones.
    void AnswerDetail(std::uint64_t requestId, std::wstring_view message, std::wstring_view detail);

    void Answer(std::uint64_t sequence, std::int32_t code, std::wstring_view message);
    void RunControl(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record,
                    const std::wstring& text);
    void Resize(std::uint64_t sequence, std::int32_t width, std::int32_t height);
    void DispatchPointer(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record);
    void DispatchKey(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record);
    void DispatchText(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record,
                      const std::wstring& text);
    void DispatchEvent(std::uint64_t sequence, const std::wstring& text);
    // Lets go of held buttons and keys at the last pointer position, then leaves.
    void ReleaseInput();
    void SendMouse(std::string_view type, std::int32_t x, std::int32_t y, std::string_view button,
                   std::int64_t clickCount, std::uint32_t modifiers, std::int32_t deltaX, std::int32_t deltaY);
    // Runs `then` on the UI thread once the engine has answered every pointer event sent
    // so far to that page session (at once when none awaits its answer).
    void AfterPointerEvents(const std::string& engineSession, std::function<void()> then);
    void PointerEventAnswered(const std::string& engineSession);
    void SendKeyEvent(bool down, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record);
    // A panel's own keys (reload, zoom, Escape); true when the key was used here and
    // answered, so it does not reach the page.
    bool PanelShortcut(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record);
    void ApplySourceZoom(std::int32_t percent);
    // The button a pointer move carries: the first one held.
    std::string_view HeldButton() const noexcept;
    // A link dragged out of the current tab (dedicated browser): the engine hands the
    // drag over instead of running it; releasing the button ends it, opening the link
    // in a new tab when the runtime asks for one. False when no drag was in progress.
    void OnDragIntercepted(std::int32_t tabId, const ::Orvex::Native::Core::Security::JsonValue& params);
    bool FinishTabDrag(std::int32_t x, std::int32_t y, bool openTab);
    void Navigation(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record);
    bool SetContentsSize(std::uint32_t width, std::uint32_t height);
    // Sizes a page's window to width x height on a screen of the engine's that has
    // exactly that size, so that full screen fills the view and never resizes it.
    // A page in full screen (one not captured) is taken out of it and sized once it
    // has left; the window of a page that may be in full screen is therefore sized
    // once the page answered.
    bool FitWindow(std::int64_t windowId, const std::string& engineSession, std::uint32_t width,
                   std::uint32_t height, bool afterFullScreenExit = false);
    // Asks the page of an engine session whether it shows an element in full screen;
    // `answer` runs once on the UI loop, without a value when the page does not answer
    // in time (it went, or shows no document of its own).
    void AskFullScreen(const std::string& engineSession, std::function<void(std::optional<bool>)> answer);
    // Fits a window to the view once its page reports that it is not in full screen,
    // or after `checksLeft` more checks; a page in full screen that is not `leaving`
    // yet is first taken out of it.
    void FitWindowAfterFullScreen(std::int64_t windowId, std::string engineSession, int checksLeft, bool leaving);
    // Whether a window is still the page source's or an open tab's.
    bool WindowIsOpen(std::int64_t windowId) const;
    // Gives a page whose tab is captured its view size back after the engine's sharing
    // bar took rows from it.
    void RefitCapturedWindow(std::int32_t tabId);
    // Ends the screen of a page's window once the page is closing.
    void ReleaseWindowScreen(std::int64_t windowId);
    void ClosePage();
    // Ends the page's own browser context, when it has one.
    void DisposeBrowserContext();
    bool Evaluate(const std::string& script);
    void StartScreencast();
    void RestartScreencastLater();
    void OnLoadFinished();
    // Page audio: a capture of the page's own tab in a world of its own, redone for
    // every new main-frame document; its blocks arrive through a binding.
    void StartAudioCapture();
    // Takes the page's tab (again) in the audio world at the view's size.
    void EvaluateAudioCapture();
    void OnAudioBinding(const ::Orvex::Native::Core::Security::JsonValue& params, std::int32_t browserId,
                        bool isCurrent);
    // The dedicated browser captures a tab's audio from the first time its document plays.
    void StartTabAudio(std::int32_t tabId);
    // Takes the tab (again) in its audio world when its capture is not of the view's
    // size: the engine lays out a captured tab's full screen at the capture's size.
    void EvaluateTabAudioCapture(Tab& tab);
    void OnConsoleMessage(const ::Orvex::Native::Core::Security::JsonValue& params);
    void DecoderLoop();
    void SenderLoop();
    // With the frame lock held: waits until one frame interval after `last`; false when
    // the session stops meanwhile.
    bool WaitForFrameInterval(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point last);
    // Decoder thread: the picture in a free surface of the wanted size, or nothing when
    // it is damaged, of another size (the screencast is then restarted) or no surface
    // is free. `reader` and `png` are the thread's own, kept from picture to picture.
    std::optional<DecodedFrame> DecodeFrame(const PendingFrame& frame, EnginePngReader& reader,
                                            std::vector<std::byte>& png);
    // Sender thread: false when the runtime did not take the frame.
    bool SendFrame(const DecodedFrame& frame);
    // A surface of this size held by nothing, reserved for the picture of `arrival`
    // until its decode ends; null when the pool is spent.
    std::shared_ptr<::Orvex::Platform::Gpu::Surface> FreeSurface(std::uint32_t width, std::uint32_t height,
                                                                 std::uint64_t arrival);

    OrvexBrowserHostApp& app_;
    std::shared_ptr<BrowserHostIpcClient> ipc_;
    // Opens the page's own window in the engine (in a browser context of its own when
    // it keeps its cookies to itself) and attaches to it; false when the engine refused.
    bool OpenPageTarget();

    // Asks the engine to attach to the out-of-process frames of the page or frame
    // behind this engine session.
    void WatchFrames(const std::string& engineSession);
    // The page is gone: so are its frames, whether or not the engine says so.
    void ForgetFramesOf(const std::string& pageSession);
    struct FrameSession
    {
        // The engine session of the page the frame belongs to.
        std::string pageSession;
        std::string targetId;
        std::string url;
    };

    std::string targetId_;
    std::string engineSession_;
    std::map<std::string, FrameSession> frameSessions_;
    // While a frame of another site's media report is handled: that frame (its address
    // is the one the report must name); null for a main frame's.
    const FrameSession* ReportingFrame() const noexcept;
    const FrameSession* reportingFrame_ = nullptr;
    std::string browserContextId_;
    std::int64_t windowId_ = 0;
    // The engine's screen of each of this session's page windows (its id and place),
    // by window.
    std::map<std::int64_t, std::pair<std::string, std::int64_t>> windowScreens_;
    bool pageOpen_ = false;
    bool readerStarted_ = false;
    bool restartPending_ = false;
    // The main frame is loading (between its started and stopped loading events).
    bool loading_ = false;
    // The main frame's address with its fragment and its default script contexts.
    std::string mainFrameUrl_;
    std::set<std::int64_t> mainFrameContexts_;
    // The history entry of the blank page the session set up before its address.
    std::int64_t blankEntryId_ = -1;
    std::uint64_t audioSequence_ = 0;
    // The page's audio world, where its tab capture runs (0 while there is none).
    std::int64_t audioContextId_ = 0;
    std::int32_t zoomPercent_ = 100;
    // Main-frame document loads in flight, by the engine's request id.
    std::set<std::string> mainDocumentRequests_;
    // Held input, released when the page loses focus.
    std::uint32_t pressedButtons_ = 0;
    ::Orvex::Native::Browser::BrowserIpcControlPayload lastPointer_{};
    // Per page session: the pointer events sent and not yet answered by the engine, and
    // what waits for the page to have handled them.
    struct PointerBacklog
    {
        std::uint32_t awaiting = 0;
        std::vector<std::function<void()>> waiting;
    };
    std::map<std::string, PointerBacklog> pointerBacklog_;
    std::map<std::uint32_t, ::Orvex::Native::Browser::BrowserIpcControlPayload> pressedKeys_;
    // A panel page source's zoom level (a power of 1.2, -5 to 5).
    double panelZoomLevel_ = 0.0;
    // The link drag in progress (empty: none) and its operation (1 copy, 2 link), with
    // the engine's drag data to end it with.
    std::wstring dragAddress_;
    std::int32_t dragOperation_ = 0;
    std::string dragData_;
    std::atomic<bool> shuttingDown_{false};

    // The dedicated browser (UI thread, but the current tab id, which the frame path
    // reads too).
    std::map<std::int32_t, Tab> tabs_;
    std::vector<std::int32_t> tabOrder_;
    std::set<std::int32_t> closingTabs_;
    // Tabs and popups being created, which count against the strip's limit.
    WorkspaceCreations creations_{kMaxWorkspaceTabs};
    std::atomic<std::int32_t> currentTabId_{0};
    std::int32_t nextTabId_ = 1;
    std::set<std::wstring> pinnedCaptureKeys_;
    std::vector<std::wstring> recentlyClosed_;
    std::int32_t defaultZoomPercent_ = 100;
    std::int32_t nextZoomKey_ = 0;
    // Zoom requests not yet answered by the engine nor expired.
    // Zoom requests not yet answered by the engine nor expired: their tab and the
    // workspace command (0: none) that waits for them.
    std::map<std::int32_t, std::pair<std::int32_t, std::uint64_t>> pendingZoomKeys_;
    bool savePasswords_ = true;
    std::uint64_t credentialSerial_ = 0;
    std::uint64_t pendingFillRequest_ = 0;
    std::int32_t pendingFillTab_ = 0;
    bool autoDenyNotifications_ = true;
    std::int32_t restoreAnchorTabId_ = 0;
    std::chrono::steady_clock::time_point restoreStartedAt_{};
    bool restoreScheduled_ = false;
    std::wstring lastCursorState_;
    std::map<std::wstring, TabGroup> groups_;
    std::map<std::int32_t, std::wstring> tabGroups_;
    // The group the tab being created joins.
    std::wstring pendingGroup_;
    std::int32_t findCount_ = 0;
    std::int32_t findActive_ = 0;
    std::uint64_t findGeneration_ = 0;
    std::wstring findText_;
    std::wstring suggestionQuery_;
    std::vector<std::wstring> searchSuggestions_;
    bool suggestionsLoading_ = false;
    std::uint64_t suggestionGeneration_ = 0;
    // The fetch in flight (its cancel flag) and the workers not yet joined.
    std::shared_ptr<std::atomic<bool>> suggestionCancel_;
    struct SuggestionWorker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<SuggestionWorker> suggestionWorkers_;
    // The last screenshot (its id, outcome and progress, as published), the hook that
    // cancels a running one and the thread that writes its file.
    std::map<std::uint32_t, Download> downloads_;
    std::uint32_t nextDownloadId_ = 1;
    std::map<std::int32_t, VideoAnchors> videoAnchors_;
    std::optional<MediaContext> mediaContext_;
    std::function<void()> menuAwaitingPointerReport_;
    std::uint64_t contextId_ = 0;
    std::uint64_t contextQuery_ = 0;
    bool contextOpen_ = false;
    std::int32_t contextTab_ = 0;
    std::int32_t contextX_ = 0;
    std::int32_t contextY_ = 0;
    std::wstring contextLink_;
    std::wstring contextImage_;
    std::wstring contextPage_;
    std::wstring contextSelection_;
    std::wstring contextImportText_;
    // Address and label of each media variant offered for import.
    std::vector<std::pair<std::wstring, std::wstring>> contextVariants_;
    std::vector<ContextItem> contextItems_;
    std::vector<PendingContentDownload> pendingContentDownloads_;
    std::optional<PermissionRequest> permissionPending_;
    std::uint64_t permissionId_ = 0;
    std::uint32_t permissionFlags_ = 0;
    std::wstring permissionOrigin_;
    std::uint64_t screenshotId_ = 0;
    std::int32_t screenshotTabId_ = 0;
    std::uint32_t screenshotFailureCode_ = 0;
    std::uint32_t screenshotProgress_ = 0;
    std::string screenshotState_;
    std::function<void()> screenshotCancel_;
    std::thread screenshotWriter_;

    // The frame path: the newest picture waits for a decoder thread (an older one it
    // replaces is dropped); the decoded one waits for the sender thread, which sends one
    // frame at a time and waits for its acknowledgement while the next are decoded. A
    // picture decoded after a newer one was is dropped, and a newer decoded picture
    // replaces one still waiting, so pictures leave in the order they were painted.
    std::mutex frameMutex_;
    std::condition_variable frameSignal_;
    std::optional<PendingFrame> pendingFrame_;
    std::optional<DecodedFrame> decodedFrame_;
    std::optional<DecodedFrame> sendingFrame_;
    bool senderStopping_ = false;
    std::uint64_t framesArrived_ = 0;
    std::uint64_t lastDecodedArrival_ = 0;
    // The page (tab) and paint time of the newest picture passed to the sender: the
    // engine may send a picture of a page painted before one of it that it sent already.
    std::int32_t lastDecodedBrowser_ = 0;
    std::int64_t lastDecodedPresentation_ = 0;
    // Pictures being decoded, with the surface each is decoded into.
    std::map<std::uint64_t, std::shared_ptr<::Orvex::Platform::Gpu::Surface>> decodingSurfaces_;
    std::array<std::thread, kScreencastDecoders> decoders_;
    std::thread sender_;
    // The viewport the sender must deliver (set on the UI thread).
    std::atomic<std::uint32_t> wantedWidth_{0};
    std::atomic<std::uint32_t> wantedHeight_{0};
    std::atomic<std::uint32_t> frameRate_{0};
    // A resize waits for its first picture of the new size.
    std::atomic<bool> sizePending_{false};
    // The decoders' surfaces and the start of the newest decode (under frameMutex_).
    std::vector<std::shared_ptr<::Orvex::Platform::Gpu::Surface>> surfaces_;
    std::chrono::steady_clock::time_point lastDecoded_{};
    // Sender thread only.
    std::uint64_t frameSequence_ = 0;
    // Sender thread: this page has asked for the next page's spare window.
    bool spareRequested_ = false;
    std::chrono::steady_clock::time_point lastSent_{};
};

// The one application object of the host process: the engine, the UI loop, the page
// sessions and the count of live pages, whose fall to 0 ends the loop.
class OrvexBrowserHostApp
{
public:
    OrvexBrowserHostApp(BrowserEngine& engine, BrowserHostUiLoop& loop) : engine_(engine), loop_(loop) {}

    BrowserEngine& Engine() noexcept { return engine_; }
    // Where the engine saves downloads until the runtime names their destination.
    void SetDownloadStaging(std::filesystem::path folder);
    const std::filesystem::path& DownloadStaging() const noexcept { return downloadStaging_; }
    BrowserHostUiLoop& Loop() noexcept { return loop_; }

    // Starts a session on the UI thread for this connection.
    void StartSession(std::shared_ptr<BrowserHostIpcClient> ipcClient);
    // From the engine's reader thread.
    void OnEngineEvent(const std::string& method, const std::string& sessionId,
                       const ::Orvex::Native::Core::Security::JsonValue& params);
    // A painted picture (reader thread): acknowledged at once, handed to its session.
    void OnScreencastFrame(const std::string& sessionId, const ::Orvex::Native::Core::Security::JsonValue& params);

    // Connects a further session from its command line (a JSON array of at most 64
    // strings) and starts it on the UI thread; false when any step fails. Any thread.
    bool AttachSession(const std::wstring& argumentsJson);
    // The page of this target has closed (UI thread); its session ends.
    void PageGone(const std::string& targetId);
    void BrowserPageStarted();
    void BrowserPageFinished();

    // A blank engine page in a window of its own, attached and ready to become the next
    // source page: opening a window is most of what a page costs once the engine runs,
    // so it is done ahead, while the engine is otherwise idle. It lives in the default
    // browser context, so only a page that shares cookies can take it.
    struct SparePage
    {
        std::string targetId;
        std::string engineSession;
        std::int64_t windowId = 0;
    };
    // Starts making a spare page when there is none and none is being made; returns at
    // once (the engine's answers finish it). Any thread.
    void PrepareSparePage();
    // The spare page, handed over once; waits for one being made (at most
    // kSparePageWait); empty when there is none. Any thread.
    std::optional<SparePage> TakeSparePage();
    // Drops the spare page when it is this target (its renderer went away).
    void ForgetSparePage(const std::string& targetId);

private:
    std::shared_ptr<OrvexBrowserHostClient> FindByTarget(const std::string& targetId) const;
    void SparePageMade(std::optional<SparePage> page);

    BrowserEngine& engine_;
    BrowserHostUiLoop& loop_;
    // UI thread only.
    std::vector<std::shared_ptr<OrvexBrowserHostClient>> sessions_;
    std::uint64_t livePages_ = 0;
    std::filesystem::path downloadStaging_;
    std::mutex spareMutex_;
    std::condition_variable spareChanged_;
    std::optional<SparePage> sparePage_;   // under spareMutex_
    bool sparePageRequested_ = false;      // under spareMutex_
};

} // namespace Orvex::BrowserHost
