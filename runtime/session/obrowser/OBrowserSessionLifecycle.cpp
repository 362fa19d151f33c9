// Opening, closing and destroying the built-in browser: the dedicated host, its video
// sink and callbacks, and the settings that keep the browser's state between runs.
#include "browser-common/OBrowserProfileImport.h"
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/browser/BrowserHostLaunchPlan.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/browser/OBrowserCapture.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "runtime/session/obrowser/OBrowserSessionSupport.h"

#include <exception>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace OBrowserSupport
{

// Open loads the stored state, preferences and logins, starts the host with callbacks that hand
// its frames to a sink and to the capture, and then sends the start commands. Close saves the
// tabs, stops the host, and only then drops the sink and wipes the passwords. Both read videoSink
// as the sign of an open session, while sessionSaveAllowed decides whether Close may replace the
// saved tabs. The destructor and a refused start command go through Close too. The free functions
// at the top are setting, failure and parsing helpers that the snapshot code uses as well.
Core::CoreResult SaveBrowserSetting(Core::CoreSession& core, const wchar_t* key, const std::wstring& text)
{
    Core::SettingSnapshot change;
    change.key = key;
    change.value = Core::SettingValue::Text(text);
    return core.ApplySettingsAtomically({std::move(change)}, {});
}

// On failure text keeps its former content, so a caller has to return before using it. Open reads
// two settings into the same variable and would otherwise parse the state text as preferences.
Core::CoreResult ReadTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& text)
{
    Core::SettingValue value;
    Core::CoreResult result = core.GetSettingValue(key, value);
    if (result.Succeeded())
    {
        text = std::move(value.textValue);
    }
    return result;
}

Core::CoreResult BrowserResult(const Browser::BrowserResult& result)
{
    if (result.Succeeded())
    {
        return Core::CoreOk();
    }
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError,
                                       L"oBrowser.unavailable.command.OBrowserSession.BrowserResult");
}

Core::CoreResult SnapshotUnavailable()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.unavailable.snapshot");
}

Core::CoreResult Invalid()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.command.invalid");
}

// The parser's error text is dropped, so each caller picks its own reaction: RestoreTabs answers
// with Invalid, while SaveTabs returns quietly and leaves the saved session alone.
bool Parse(std::string_view utf8, Core::Security::JsonValue& value)
{
    std::wstring error;
    return Core::Security::ParseJson(utf8, value, error, kDocumentLimit);
}

// SaveTabs skips a tab that fails this test, but RestoreTabs refuses the whole session for one
// such tab. A stricter rule here would therefore make sessions that are already saved fail to
// restore.
bool RestorableAddress(const std::wstring& url)
{
    return url == L"about:blank" || Core::OBrowser::IsWebUrl(url);
}

} // namespace OBrowserSupport

using namespace OBrowserSupport;

OBrowserSession::OBrowserSession(std::shared_ptr<Browser::OBrowserCapture> capture, Core::CoreSession& core,
                                 Graphics::GraphicsSession& graphics, Audio::AudioGraphSession& audio,
                                 Output::OutputCoordinator& output, Providers::SourceProviderCatalog& providers,
                                 Motion::MotionSession* motion, FollowUpJob followUpJob,
                                 RecordingConfigurationResolver recordingConfiguration)
    : capture(std::move(capture)), core(core), graphics(graphics), audio(audio), output(output), providers(providers),
      motion(motion), followUpJob(std::move(followUpJob)), recordingConfiguration(std::move(recordingConfiguration))
{
}

// An exception leaving a destructor ends the program, so everything is caught here. If Close
// throws, the host is still asked to stop before the sink goes, because the start request gave it
// a plain pointer to that sink.
OBrowserSession::~OBrowserSession()
{
    try
    {
        (void)Close();
    }
    catch (...)
    {
        try
        {
            (void)broker.Stop(5000);
        }
        catch (...)
        {
        }
        videoSink.reset();
    }
}

Browser::BrowserResult OBrowserSession::Workspace(std::uint32_t command, std::int32_t tab, const std::string& utf8)
{
    return broker.Workspace(command, tab, Core::OBrowser::Wide(utf8));
}

Core::CoreResult OBrowserSession::Open(std::optional<bool> restoreTabs)
{
    // A running, ready host makes a second Open succeed at once, and restoreTabs is then ignored.
    // A sink whose host has failed or gone is a leftover, which is closed before a new start.
    if (videoSink)
    {
        const Browser::BrowserProcessSnapshot snapshot = broker.Snapshot();
        if (snapshot.running && snapshot.ready && !snapshot.failed)
        {
            return Core::CoreOk();
        }
        (void)Close();
    }

    std::wstring text;
    if (Core::CoreResult read = ReadTextSetting(core, L"oBrowser.state", text); read.Failed())
    {
        return read;
    }
    if (Core::CoreResult read = Core::OBrowser::ReadState(text, state); read.Failed())
    {
        return read;
    }
    // Empty text marks the cached JSON as out of date, so the next Snapshot writes the state anew
    // and raises stateRevision.
    stateText.clear();

    if (Core::CoreResult read = ReadTextSetting(core, L"oBrowser.preferences", text); read.Failed())
    {
        return read;
    }
    if (Core::CoreResult read = Core::OBrowser::ReadPreferences(text, preferences); read.Failed())
    {
        return read;
    }

    std::wstring secretId;
    if (Core::CoreResult read = ReadTextSetting(core, L"oBrowser.credentialsSecretId", secretId); read.Failed())
    {
        return read;
    }
    if (!secretId.empty())
    {
        std::wstring revealed;
        Core::CoreResult result = core.RevealSecret(secretId, L"obrowser-logins", revealed);
        if (result.Succeeded())
        {
            result = Core::OBrowser::ReadCredentials(revealed, vault);
        }
        // The revealed logins are wiped before the result is looked at, so the plain text is
        // erased whether reading them worked or not.
        Core::OBrowser::EraseText(revealed);
        if (result.Failed())
        {
            return result;
        }
    }

    importProfiles.clear();
    for (Core::OBrowser::ImportProfile& profile :
         Core::OBrowser::ChromeImportProfiles(::Orvex::Platform::Foundation::ResolveChromeImportRoot()))
    {
        importProfiles.emplace_back(std::move(profile.id), std::move(profile.name));
    }

    currentFormToken = 0;
    automaticFillAttempts = 0;
    lastFilledFormToken = 0;
    lastPromptToken = 0;

    Browser::BrowserSourceSettings settings;
    settings.localFile = false;
    settings.presentation = false;
    settings.visualRegions = false;
    settings.browserPanel = true;
    settings.url = preferences.newTabUrl;
    settings.localFilePath.clear();
    settings.width = viewportWidth;
    settings.height = viewportHeight;
    settings.useCustomFrameRate = false;
    settings.fps = 60;
    settings.customCss.clear();
    settings.shutdownWhenNotVisible = false;
    settings.refreshWhenSceneBecomesActive = false;
    settings.pagePermissionLevel = Browser::BrowserPagePermissionLevel::None;
    settings.controlAudioViaMixer = true;
    settings.refreshSerial = 0;

    Browser::BrowserProcessStartRequest request;
    request.sourceId = kOBrowserFrameId;
    request.audioSink = nullptr;
    request.readyTimeoutMilliseconds = 20000;
    request.launchPlan =
        Browser::BuildBrowserHostLaunchPlan(Browser::DefaultBrowserRuntimeConfig().packageRoot, settings, kOBrowserFrameId);
    request.launchPlan.arguments.emplace_back(L"--orvex-dedicated-browser");
    // The zoom is fixed in the launch arguments, so it has to come from the preferences read
    // above. A value of 125 gives --orvex-browser-default-zoom=125.
    request.launchPlan.arguments.push_back(L"--orvex-browser-default-zoom=" +
                                           std::to_wstring(preferences.defaultZoomPercent));

    videoSink = graphics.CreateSourceVideoSink(kOBrowserFrameId, 1);
    request.videoSink = videoSink.get();

    // Both callbacks hold their own copies of the shared pointers and never touch the session
    // object, so they don't depend on its fields staying unchanged while the host runs.
    request.workspaceCallback = [capture = capture](const std::wstring& workspace)
    {
        if (!capture)
        {
            return;
        }
        try
        {
            capture->Workspace(workspace);
        }
        catch (const std::exception&)
        {
            // A text that is not valid Unicode leaves the capture's tabs as they were.
        }
    };
    request.frameCallback = [capture = capture, sink = videoSink](std::int32_t tab, bool active,
                                                                  const OrvexRuntimeGpuTextureFrameView& view)
    {
        OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_ADMITTED;
        // Only the active tab's frames reach the sink, and only the sink can change the admission
        // that is returned. A background tab's frame is reported as admitted and still goes to the
        // capture, whose own result is ignored.
        if (active && sink)
        {
            admission = (view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0
                            ? sink->SubmitBorrowedGpuTextureFrame(view, nullptr, {}, nullptr)
                            : sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr);
        }
        if (capture)
        {
            (void)capture->Video(tab, active, view);
        }
        return admission;
    };
    ConfigureToolAudio(request);

    if (Browser::BrowserResult started = broker.Start(std::move(request)); started.Failed())
    {
        if (capture)
        {
            capture->Close();
        }
        CloseToolAudio();
        // The sink must be empty again after a failed start, since Open and Close would otherwise
        // take the session for an open one.
        videoSink.reset();
        graphics.RemoveSourceFrames(kOBrowserFrameId);
        return BrowserResult(started);
    }

    // The texts are joined by hand, so booleans must appear as bare JSON words: with password
    // saving off, command 25 carries {"savePasswords":false}.
    const auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
    const std::string pinned = capture ? Core::OBrowser::Utf8(capture->PinnedTabs()) : std::string("{\"tabs\":[]}");
    for (const auto& [command, text] :
         {std::pair<std::uint32_t, std::string>{21, "{\"autoDenyNotifications\":" + flag(preferences.autoDenyNotifications) + "}"},
          std::pair<std::uint32_t, std::string>{25, "{\"savePasswords\":" + flag(preferences.savePasswords) + "}"},
          std::pair<std::uint32_t, std::string>{30, pinned}})
    {
        if (Browser::BrowserResult sent = Workspace(command, 0, text); sent.Failed())
        {
            (void)Close();
            return BrowserResult(sent);
        }
    }

    if (preferences.importOffered)
    {
        offerImport = false;
    }
    else
    {
        offerImport = !importProfiles.empty();
        // The offer is made once. The flag is stored even when no profile was found, and it is set
        // on a copy so that preferences changes only after the save has worked.
        Core::OBrowser::OBrowserPreferences offered = preferences;
        offered.importOffered = true;
        if (Core::CoreResult saved =
                SaveBrowserSetting(core, L"oBrowser.preferences", Core::OBrowser::WritePreferences(offered));
            saved.Failed())
        {
            (void)Close();
            return saved;
        }
        preferences = std::move(offered);
    }

    const bool restore = restoreTabs.value_or(preferences.restoreTabs);
    restoreDone = !restore;
    // While a restore is still due, saving stays barred. Closing before the first tabs are back
    // would otherwise replace the saved session with the lone new tab page. Without a restore,
    // both flags are true at once and Close saves whatever is open.
    sessionSaveAllowed = !restore;
    // Visit numbers kept from the previous host could equal those of new tabs and hide their
    // visits, and an old workspace text could make RecordPages skip the first one.
    recordedVisits.clear();
    lastWorkspaceText.clear();
    suggestionQuery.clear();
    suggestionsWanted = false;
    return Core::CoreOk();
}

void OBrowserSession::SaveTabs(const Browser::BrowserProcessSnapshot& snapshot, Core::CoreResult& result)
{
    // If the host reports no workspace, the last one that RecordPages handled is saved in its
    // place.
    const std::string text =
        snapshot.workspaceJson.empty() ? lastWorkspaceText : Core::OBrowser::Utf8(snapshot.workspaceJson);
    Core::Security::JsonValue workspace;
    if (!Parse(text, workspace) || workspace.Find("tabs") == nullptr || workspace.Find("tabs")->ArrayValue() == nullptr)
    {
        return;
    }
    const std::int64_t activeId = Core::OBrowser::Integer(&workspace, "active", 0);
    std::string tabs;
    std::size_t saved = 0;
    std::size_t active = 0;
    for (const Core::Security::JsonValue& tab : *workspace.Find("tabs")->ArrayValue())
    {
        const std::wstring url = Core::OBrowser::Text(&tab, "url");
        if (!RestorableAddress(url))
        {
            continue;
        }
        // The active tab is stored as a position among the saved tabs, not as a host id. With tabs
        // 7, 8 and 9, where 8 can't be restored and 9 is active, saved is 1 when 9 is reached, so
        // active becomes 1. If the active tab itself is skipped, it stays 0.
        if (Core::OBrowser::Integer(&tab, "id", 0) == activeId)
        {
            active = saved;
        }
        tabs += saved == 0 ? "" : ",";
        tabs += "{\"url\":" + Core::OBrowser::Quote(url) +
                ",\"captureKey\":" + Core::OBrowser::Quote(Core::OBrowser::Text(&tab, "captureKey")) +
                ",\"group\":" + Core::OBrowser::Quote(Core::OBrowser::Text(&tab, "group")) + "}";
        ++saved;
    }
    // With nothing worth restoring, the session saved earlier is kept rather than replaced by an
    // empty one.
    if (saved == 0)
    {
        return;
    }
    const Core::Security::JsonValue* groups = workspace.Find("groups");
    const std::string session = "{\"active\":" + std::to_string(active) + ",\"tabs\":[" + tabs +
                                "],\"groups\":" + (groups ? Core::OBrowser::Json(*groups) : std::string("[]")) + "}";
    Core::CoreResult written = SaveBrowserSetting(core, L"oBrowser.session", Core::OBrowser::Wide(session));
    // The first failure wins: an error from before the save is not overwritten by this one.
    if (result.Succeeded() && written.Failed())
    {
        result = std::move(written);
    }
}

// A failing step doesn't end the clean-up. The first failure is remembered and returned after
// everything else has run, and without a sink the host part is skipped, so a repeated call does no
// harm to the saved tabs.
Core::CoreResult OBrowserSession::Close()
{
    CancelContent(true);
    lastScreenshotPath.clear();
    CloseDrawing();
    Core::CoreResult result = CaptureCommand(128, Core::Security::JsonValue{});

    if (videoSink)
    {
        // The snapshot is taken before the stop because it supplies both the tabs to save and the
        // running flag. A failed stop counts as an error only if the host was running at this
        // point.
        const Browser::BrowserProcessSnapshot snapshot = broker.Snapshot();
        if (sessionSaveAllowed)
        {
            SaveTabs(snapshot, result);
        }
        const Browser::BrowserResult stopped = broker.Stop(5000);
        if (result.Succeeded() && stopped.Failed() && snapshot.running)
        {
            result = BrowserResult(stopped);
        }
        videoSink.reset();
        graphics.RemoveSourceFrames(kOBrowserFrameId);
    }

    ClearScreenshot();
    if (capture)
    {
        capture->Close();
    }
    CloseToolAudio();
    ClearImageDownloads();
    DrainContentCleanup();

    // Clearing the list frees the strings without overwriting them, so each password is erased
    // first.
    for (Core::OBrowser::Login& login : vault.logins)
    {
        Core::OBrowser::EraseText(login.password);
    }
    vault.logins.clear();
    vault.blocked.clear();

    importProfiles.clear();
    tabFills.clear();
    offerImport = false;
    lastFilledFormToken = 0;
    return result;
}

} // namespace Orvex::Native::Runtime
