#pragma once

#include "foundation/json/Json.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::BrowserHost
{

class OrvexBrowserHostClient;

inline constexpr std::uint64_t kMaxScreenshotId = 30000000;
inline constexpr std::uint64_t kMaxScreenshotResultBytes = 96ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxScreenshotImageBytes = 64ull * 1024 * 1024;
inline constexpr double kMaxScreenshotWidth = 8192;
inline constexpr double kMaxScreenshotHeight = 32768;
inline constexpr double kMaxScreenshotPixels = 67108864;
inline constexpr std::int64_t kScreenshotLimitMilliseconds = 20000;

// The geometry line of a staged tile folder: tile count, clip size, the scroll position
// relative to the clip, the view size in CSS pixels and the mode, in the classic locale
// with 17 significant digits.
std::string ScreenshotTileLayout(std::size_t tiles, double clipWidth, double clipHeight, double pageOffsetX,
                                 double pageOffsetY, double viewWidth, double viewHeight, bool wholePage);

// One running screenshot of a tab: the engine's layout metrics, then one picture (or,
// for the whole page, one band of at most 2,048 rows after another with the page laid
// out at the view's width), then the file written on a thread of its own through a
// temporary file. Every step but the writing runs on the UI thread; the first Finish
// ends it and everything after is ignored.
class PageCapture : public std::enable_shared_from_this<PageCapture>
{
public:
    enum class Phase : std::uint32_t
    {
        AwaitMetrics = 0,
        AwaitMetricsOverride = 1,
        AwaitSettle = 2,
        AwaitScreenshot = 3,
        AwaitOverrideCleared = 4,
        AwaitRestore = 5,
        Writing = 6,
    };

    PageCapture(std::weak_ptr<OrvexBrowserHostClient> client, std::int32_t tabId, std::string engineSession,
                std::uint64_t id, const ::Orvex::Native::Core::Security::JsonValue& payload, std::filesystem::path path,
                double viewWidth, double viewHeight);

    void Start();
    // A cancellation, a time-out or the page going away: fails unless writing.
    void Abort();
    std::uint64_t Id() const noexcept { return id_; }

private:
    void Send(std::string_view method, const std::string& params);
    void OnResult(std::uint64_t sequence, const ::Orvex::Native::Core::Security::JsonValue* result,
                  std::size_t resultBytes);
    void OnMetrics(const ::Orvex::Native::Core::Security::JsonValue& result);
    void OnScreenshot(const ::Orvex::Native::Core::Security::JsonValue& result, std::size_t resultBytes);
    void Settle();
    void Capture();
    void RestoreAfterWholePage();
    void StartWriting();
    // File thread.
    bool Write();
    bool WriteTiles(const std::vector<std::vector<std::byte>>& images);
    void Finish(bool ok, bool tooLarge);

    std::weak_ptr<OrvexBrowserHostClient> client_;
    std::int32_t tabId_;
    std::string engineSession_;
    std::uint64_t id_;
    std::filesystem::path path_;
    std::wstring mode_;
    std::int64_t x_;
    std::int64_t y_;
    std::int64_t width_;
    std::int64_t height_;
    bool stageTiles_;
    double configuredViewWidth_;
    double configuredViewHeight_;
    std::uint64_t awaited_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::uint32_t failureCode_ = 1;
    Phase phase_ = Phase::AwaitMetrics;
    bool metricsOverridden_ = false;
    double clipX_ = 0;
    double clipY_ = 0;
    double clipWidth_ = 0;
    double clipHeight_ = 0;
    double pageX_ = 0;
    double pageY_ = 0;
    std::uint32_t rowsDone_ = 0;
    std::uint32_t bandHeight_ = 0;
    std::uint64_t resultBytes_ = 0;
    // The pictures as the engine sent them (base64), in capture order.
    std::vector<std::string> results_;
    double viewWidth_ = 0;
    double viewHeight_ = 0;
    std::atomic<bool> writing_{false};
    std::atomic<bool> finished_{false};
};

} // namespace Orvex::BrowserHost
