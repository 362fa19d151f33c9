// The browser features whose own sources have not landed yet: each command refuses as
// unavailable, each presentation is an empty object and each clean-up does nothing, so
// the session opens, snapshots and closes without them.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/session/obrowser/OBrowserSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

Core::CoreResult FeatureUnavailable()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.unavailable.command");
}

} // namespace

// Drawing over pages.
void OBrowserSession::ReconcileDrawing(const Core::Security::JsonValue&) {}

Core::CoreResult OBrowserSession::DrawingCommand(std::uint32_t, std::int32_t, const Core::Security::JsonValue&)
{
    return FeatureUnavailable();
}

std::string OBrowserSession::DrawingPresentation(const Core::Security::JsonValue&) const { return "{}"; }

void OBrowserSession::CloseDrawing() {}

// Tool audio and recording.
Core::CoreResult OBrowserSession::CaptureCommand(std::uint32_t operation, const Core::Security::JsonValue&)
{
    // Nothing records, so a stop or a countdown's end has nothing to do.
    if (operation == 128 || operation == 131)
    {
        return {};
    }
    return FeatureUnavailable();
}

bool OBrowserSession::CancelRecordingCountdown() { return false; }

std::string OBrowserSession::RecordingPresentation() const { return "{}"; }

void OBrowserSession::ConfigureToolAudio(Browser::BrowserProcessStartRequest&) {}

void OBrowserSession::CloseToolAudio() {}

void OBrowserSession::ReconcileToolAudio(const Core::Security::JsonValue&) {}

// Content import.
Core::CoreResult OBrowserSession::ContentCommand(std::uint32_t, const Core::Security::JsonValue&, std::wstring&)
{
    return FeatureUnavailable();
}

std::string OBrowserSession::ContentPresentation() const { return "{}"; }

void OBrowserSession::ReconcileContent(const Core::Security::JsonValue&) {}

void OBrowserSession::CancelContent(bool) {}

void OBrowserSession::DrainContentCleanup() {}

// Page video.
void OBrowserSession::UpdateVideoQualities() {}

// Screenshot and annotation.
Core::CoreResult OBrowserSession::StartScreenshot(std::int32_t, const Core::Security::JsonValue&)
{
    return FeatureUnavailable();
}

void OBrowserSession::CompleteScreenshot(const Core::Security::JsonValue&) {}

void OBrowserSession::ClearScreenshot() {}

std::string OBrowserSession::ScreenshotState(const Core::Security::JsonValue&, const std::string& text) const
{
    return text;
}

bool OBrowserSession::ScreenshotSaved(const Core::Security::JsonValue&) const { return false; }

// Image saving.
Core::CoreResult OBrowserSession::PrepareImageDownload(std::int64_t, std::int32_t, const std::wstring&,
                                                       const std::filesystem::path&)
{
    return FeatureUnavailable();
}

Core::CoreResult OBrowserSession::CompleteImageDownloads(const Core::Security::JsonValue&) { return {}; }

void OBrowserSession::ClearImageDownloads() {}

bool OBrowserSession::EncodeContentImage(const std::filesystem::path&, std::vector<std::uint8_t>&) { return false; }

} // namespace Orvex::Native::Runtime
