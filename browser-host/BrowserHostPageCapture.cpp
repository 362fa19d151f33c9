// Screenshots of a dedicated browser's tab: the visible part, a rectangle of it, or the
// whole page in bands stitched into one PNG (or left as tiles for the runtime to draw
// ink over).

#include "browser-host/BrowserHostPageCapture.h"

#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostPngStitcher.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// Takes a screenshot as a chain of engine commands, with one reply awaited at a time and a phase
// that tells what the next reply means. StartScreenshot creates the capture, Start asks for the
// page's metrics, OnMetrics works out the clip, Capture and OnScreenshot collect the pictures, and
// StartWriting hands them to a thread that decodes and saves them. A whole page adds a metrics
// override before its bands and a restore step after them. Engine replies and the writer's result
// are posted to the client's UI loop, and the first call of Finish settles the outcome.
constexpr const char* kSettleScript = "new Promise(r=>requestAnimationFrame(()=>requestAnimationFrame(()=>r(true))))";
constexpr std::size_t kCopyPieceBytes = 65536;
constexpr std::size_t kMinimumImageBytes = 24;

std::string Fixed6(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

void AppendSignificant(std::string& out, double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    out.append(text, written.ptr);
}

// Checks between pieces whether the capture has finished, so a long copy can stop early; 150000
// bytes go out as 65536, 65536 and 18928. An empty vector writes nothing and succeeds.
bool CopyInPieces(std::ofstream& stream, const std::vector<std::byte>& bytes, const std::atomic<bool>& finished)
{
    for (std::size_t at = 0; at < bytes.size(); at += kCopyPieceBytes)
    {
        if (finished)
        {
            return false;
        }
        const std::size_t piece = std::min(kCopyPieceBytes, bytes.size() - at);
        stream.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(piece));
        if (!stream)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Three tiles of a whole page of 1280 x 2400.5, scrolled down by 300 in a view of 1280 x 720, give
// "3 1280 2400.5 0 300 1280 720 1" and a line feed.
std::string ScreenshotTileLayout(std::size_t tiles, double clipWidth, double clipHeight, double pageOffsetX,
                                 double pageOffsetY, double viewWidth, double viewHeight, bool wholePage)
{
    std::string line = std::to_string(tiles);
    for (const double value : {clipWidth, clipHeight, pageOffsetX, pageOffsetY, viewWidth, viewHeight})
    {
        line += ' ';
        AppendSignificant(line, value);
    }
    line += wholePage ? " 1\n" : " 0\n";
    return line;
}

// The rectangle is in ten-thousandths of the view, so a payload without x, y, width and height
// means all of it. Mode and rectangle are checked only in OnMetrics.
PageCapture::PageCapture(std::weak_ptr<OrvexBrowserHostClient> client, std::int32_t tabId, std::string engineSession,
                         std::uint64_t id, const Json::JsonValue& payload, std::filesystem::path path,
                         double viewWidth, double viewHeight)
    : client_(std::move(client)), tabId_(tabId), engineSession_(std::move(engineSession)), id_(id),
      path_(std::move(path)), mode_(OBrowser::Text(&payload, "mode")), x_(OBrowser::Integer(&payload, "x", 0)),
      y_(OBrowser::Integer(&payload, "y", 0)), width_(OBrowser::Integer(&payload, "width", 10000)),
      height_(OBrowser::Integer(&payload, "height", 10000)),
      stageTiles_(OBrowser::Boolean(&payload, "stageTiles")), configuredViewWidth_(viewWidth),
      configuredViewHeight_(viewHeight)
{
}

// The cancel hook and the timer own the capture, while engine callbacks hold it weakly; these two
// keep it alive between replies.
void PageCapture::Start()
{
    auto client = client_.lock();
    if (!client)
    {
        return;
    }
    // Set before the first Send, because a refused command runs Finish at once, and Finish is what
    // clears the hook again.
    client->screenshotCancel_ = [self = shared_from_this()] { self->Abort(); };
    client->screenshotTabId_ = tabId_;
    Send("Page.getLayoutMetrics", {});
    if (finished_)
    {
        return;
    }
    // One limit covers the whole exchange, not each command. Abort ignores it once writing has
    // begun.
    client->app_.Loop().PostDelayed(std::chrono::milliseconds(kScreenshotLimitMilliseconds),
                                    [self = shared_from_this()] { self->Abort(); });
}

void PageCapture::Abort()
{
    if (!finished_ && !writing_)
    {
        Finish(false, false);
    }
}

// Each command gets a new sequence number and becomes the awaited one, so OnResult drops a late
// reply to an earlier command. A refused command ends the capture inside this call, so callers set
// phase_, failureCode_ and metricsOverridden_ beforehand.
void PageCapture::Send(std::string_view method, const std::string& params)
{
    auto client = client_.lock();
    if (!client)
    {
        return Finish(false, false);
    }
    const std::uint64_t sequence = ++nextSequence_;
    awaited_ = sequence;
    BrowserHostUiLoop& loop = client->app_.Loop();
    std::weak_ptr<PageCapture> weak = weak_from_this();
    const bool sent = client->app_.Engine().Send(
        method, params, engineSession_,
        [weak, &loop, sequence](const Json::JsonValue* result)
        {
            // A screenshot's result is its picture: its size is what counts against the limit.
            std::optional<Json::JsonValue> copy;
            std::size_t bytes = 0;
            if (result != nullptr)
            {
                // The posted task runs after this callback has returned, so it carries its own
                // copy of the result.
                copy = *result;
                if (const std::string* data = StringMember(result, "data"))
                {
                    bytes = data->size();
                }
            }
            loop.Post(
                [weak, sequence, copy = std::move(copy), bytes]
                {
                    if (auto self = weak.lock())
                    {
                        self->OnResult(sequence, copy ? &*copy : nullptr, bytes);
                    }
                });
        });
    if (!sent)
    {
        Finish(false, false);
    }
}

// Moves the capture on by one step for each awaited reply. A null result or a single oversized
// picture ends as "failed" with 100 plus the phase as its code, which shows the step that broke; a
// total over the limit is caught in OnScreenshot and ends as "tooLarge".
void PageCapture::OnResult(std::uint64_t sequence, const Json::JsonValue* result, std::size_t resultBytes)
{
    if (finished_ || sequence != awaited_)
    {
        return;
    }
    if (result == nullptr || resultBytes > kMaxScreenshotResultBytes)
    {
        failureCode_ = 100 + static_cast<std::uint32_t>(phase_);
        return Finish(false, false);
    }
    switch (phase_)
    {
    case Phase::AwaitMetrics:
        return OnMetrics(*result);
    case Phase::AwaitMetricsOverride:
        // Settle leaves the phase to its caller, since it serves both the wait before a band and
        // the one after the last picture.
        phase_ = Phase::AwaitSettle;
        return Settle();
    case Phase::AwaitSettle:
        return Capture();
    case Phase::AwaitScreenshot:
        return OnScreenshot(*result, resultBytes);
    case Phase::AwaitOverrideCleared:
        return RestoreAfterWholePage();
    case Phase::AwaitRestore:
        return StartWriting();
    case Phase::Writing:
        return;
    }
}

void PageCapture::OnMetrics(const Json::JsonValue& result)
{
    auto client = client_.lock();
    const Json::JsonValue* viewport = Json::JsonFind(&result, "cssVisualViewport");
    const Json::JsonValue* content = Json::JsonFind(&result, "cssContentSize");
    if (!client || Json::JsonObjectValue(viewport) == nullptr || Json::JsonObjectValue(content) == nullptr)
    {
        return Finish(false, false);
    }
    pageX_ = NumberMember(viewport, "pageX");
    pageY_ = NumberMember(viewport, "pageY");
    const double clientWidth = NumberMember(viewport, "clientWidth");
    const double clientHeight = NumberMember(viewport, "clientHeight");
    const auto* tab = client->FindTab(tabId_);
    const double zoom = (tab != nullptr ? tab->zoomPercent : 100) / 100.0;
    // At 200 percent zoom a configured width of 1280 spans 640 CSS pixels, the unit of the clip.
    const double viewWidth = configuredViewWidth_ / zoom;
    const double viewHeight = configuredViewHeight_ / zoom;
    const bool wholePage = mode_ == L"full";
    if (mode_ == L"visible")
    {
        clipX_ = pageX_;
        clipY_ = pageY_;
        clipWidth_ = clientWidth;
        clipHeight_ = clientHeight;
    }
    else if (wholePage)
    {
        clipX_ = NumberMember(content, "x");
        clipY_ = NumberMember(content, "y");
        clipWidth_ = NumberMember(content, "width");
        clipHeight_ = NumberMember(content, "height");
    }
    else if (mode_ == L"custom")
    {
        if (x_ < 0 || y_ < 0 || width_ <= 0 || height_ <= 0 || x_ + width_ > 10000 || y_ + height_ > 10000)
        {
            return Finish(false, false);
        }
        // In a view 1280 wide, x 2500 and width 5000 give left 320 and right 960, a clip 640 wide.
        // Right and bottom stop at the client area, and adding the scroll position turns view
        // coordinates into page coordinates.
        const double left = static_cast<double>(x_) * viewWidth / 10000;
        const double top = static_cast<double>(y_) * viewHeight / 10000;
        const double right = std::min(static_cast<double>(x_ + width_) * viewWidth / 10000, clientWidth);
        const double bottom = std::min(static_cast<double>(y_ + height_) * viewHeight / 10000, clientHeight);
        clipX_ = pageX_ + left;
        clipY_ = pageY_ + top;
        clipWidth_ = right - left;
        clipHeight_ = bottom - top;
    }
    else
    {
        return Finish(false, false);
    }
    // A NaN or infinity in one part makes the sum non-finite, so one test covers all four. The
    // bounds also keep the height in range for the conversion to a row count further down. A clip
    // under one pixel ends as "tooLarge" too.
    const bool fits = std::isfinite(clipX_ + clipY_ + clipWidth_ + clipHeight_) && clipWidth_ >= 1 &&
                      clipWidth_ <= kMaxScreenshotWidth && clipHeight_ >= 1 && clipHeight_ <= kMaxScreenshotHeight &&
                      clipWidth_ * clipHeight_ <= kMaxScreenshotPixels;
    if (!fits)
    {
        return Finish(false, true);
    }
    if (stageTiles_)
    {
        viewWidth_ = viewWidth;
        viewHeight_ = viewHeight;
    }
    if (!wholePage)
    {
        return Capture();
    }
    bandHeight_ = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(clipHeight_)), kPngBandMaxRows);
    // Set before the command goes out, so that Finish clears the override if the capture fails
    // from here on.
    metricsOverridden_ = true;
    phase_ = Phase::AwaitMetricsOverride;
    Send("Emulation.setDeviceMetricsOverride",
         ObjectJson(
             [&](Json::JsonWriter& w)
             {
                 w.Key("width").Integer(std::max<std::int64_t>(1, std::llround(viewWidth)));
                 w.Key("height").Integer(std::max<std::int64_t>(1, std::llround(viewHeight)));
                 w.Key("deviceScaleFactor").Number(0.0).Key("mobile").Boolean(false);
                 w.Key("dontSetVisibleSize").Boolean(true);
             }));
}

// The inner frame callback runs one frame after the outer, which gives the page a frame to draw
// its new state. With awaitPromise the reply comes only after both.
void PageCapture::Settle()
{
    Send("Runtime.evaluate", ObjectJson([](Json::JsonWriter& w)
                                        { w.Key("expression").String(kSettleScript).Key("awaitPromise").Boolean(true); }));
}

// Asks for the whole clip, or for a full page the band that starts rowsDone_ rows below its top.
// Code 2 is what gets reported if the command is refused or the time limit passes before the
// reply.
void PageCapture::Capture()
{
    const bool wholePage = mode_ == L"full";
    failureCode_ = 2;
    phase_ = Phase::AwaitScreenshot;
    Send("Page.captureScreenshot",
         ObjectJson(
             [&](Json::JsonWriter& w)
             {
                 w.Key("format").String("png").Key("fromSurface").Boolean(true);
                 w.Key("captureBeyondViewport").Boolean(wholePage).Key("optimizeForSpeed").Boolean(true);
                 w.Key("clip").BeginObject();
                 w.Key("x").Number(clipX_).Key("y").Number(clipY_ + rowsDone_);
                 w.Key("width").Number(clipWidth_);
                 w.Key("height").Number(wholePage ? static_cast<double>(bandHeight_) : clipHeight_);
                 w.Key("scale").Number(1.0);
                 w.EndObject();
             }));
}

// Stores the picture still encoded, leaving the decoding to the writer thread, then chooses the
// next step: another band, clearing the override, or a last settle before writing.
void PageCapture::OnScreenshot(const Json::JsonValue& result, std::size_t resultBytes)
{
    failureCode_ = 3;
    resultBytes_ += resultBytes;
    if (resultBytes_ > kMaxScreenshotResultBytes)
    {
        return Finish(false, true);
    }
    const std::string* data = StringMember(&result, "data");
    if (data == nullptr)
    {
        failureCode_ = 103;
        return Finish(false, false);
    }
    results_.push_back(*data);
    auto client = client_.lock();
    if (!client)
    {
        return Finish(false, false);
    }
    const bool wholePage = mode_ == L"full";
    // If kPngBandMaxRows were 4000, a page 9000.5 high would have 9001 rows, taken as bands of
    // 4000, 4000 and 1001 with progress 39, 79 and 90. The rest up to 100 is left for writing.
    const auto totalRows = static_cast<std::uint32_t>(std::ceil(clipHeight_));
    client->screenshotProgress_ =
        wholePage ? static_cast<std::uint32_t>(std::uint64_t{rowsDone_ + bandHeight_} * 90 / totalRows) : 90;
    client->PublishWorkspace();
    if (wholePage && rowsDone_ + bandHeight_ < totalRows)
    {
        rowsDone_ += bandHeight_;
        bandHeight_ = std::min(totalRows - rowsDone_, kPngBandMaxRows);
        phase_ = Phase::AwaitSettle;
        return Settle();
    }
    if (metricsOverridden_)
    {
        phase_ = Phase::AwaitOverrideCleared;
        return Send("Emulation.clearDeviceMetricsOverride", {});
    }
    phase_ = Phase::AwaitRestore;
    Settle();
}

// The engine has confirmed the clearing, so the flag drops first and Finish won't send it again.
// The zoom is then reapplied, unless the tab is gone, and the page is scrolled back to where it
// was.
void PageCapture::RestoreAfterWholePage()
{
    metricsOverridden_ = false;
    if (auto client = client_.lock())
    {
        if (auto* tab = client->FindTab(tabId_))
        {
            client->ApplyPageZoom(*tab, tab->requestedZoomPercent, 0);
        }
    }
    phase_ = Phase::AwaitRestore;
    // The script's value is its last expression, the settle promise, so the reply waits until two
    // frames after the scroll.
    const std::string expression = "window.scrollTo({left:" + Fixed6(pageX_) + ",top:" + Fixed6(pageY_) +
                                   ",behavior:'instant'});" + kSettleScript;
    Send("Runtime.evaluate", ObjectJson([&](Json::JsonWriter& w)
                                        { w.Key("expression").String(expression).Key("awaitPromise").Boolean(true); }));
}

void PageCapture::StartWriting()
{
    auto client = client_.lock();
    if (!client)
    {
        return Finish(false, false);
    }
    failureCode_ = 6;
    // From here Abort does nothing, and dropping the hook below means CancelScreenshot no longer
    // reaches this capture.
    writing_ = true;
    phase_ = Phase::Writing;
    client->screenshotCancel_ = nullptr;
    client->screenshotTabId_ = 0;
    client->screenshotProgress_ = 95;
    client->PublishWorkspace();
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // writer is joined even if its work is long done.
    if (client->screenshotWriter_.joinable())
    {
        client->screenshotWriter_.join();
    }
    BrowserHostUiLoop& loop = client->app_.Loop();
    client->screenshotWriter_ = std::thread(
        [self = shared_from_this(), &loop]
        {
            // The lambda's reference keeps the capture alive while the thread works. Finish is
            // posted back because it changes client state that the loop's tasks use.
            const bool ok = self->Write();
            loop.Post([self, ok] { self->Finish(ok, false); });
        });
}

// Runs on the writer thread. One picture that can't be decoded or is too short fails the whole
// capture, so a page is never saved with a band missing.
bool PageCapture::Write()
{
    if (finished_)
    {
        return false;
    }
    std::vector<std::vector<std::byte>> images;
    std::uint64_t total = 0;
    for (std::string& result : results_)
    {
        std::vector<std::byte> image;
        if (!Json::Base64UrlDecode(result, image) || image.size() < kMinimumImageBytes)
        {
            images.clear();
            break;
        }
        // Swapping with an empty string releases the encoded text at once, where clear() could
        // keep its memory; the encoded and decoded forms of all pictures are thus not held
        // together.
        std::string().swap(result);
        total += image.size();
        images.push_back(std::move(image));
    }
    results_.clear();
    if (images.empty() || total > kMaxScreenshotImageBytes)
    {
        return false;
    }
    if (stageTiles_)
    {
        return WriteTiles(images);
    }
    if (!path_.has_root_directory())
    {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    // The picture is built beside its target and moved there only when complete, so a failed write
    // leaves no partial file under the final name.
    std::filesystem::path part = path_;
    part += ".part";
    bool ok;
    {
        std::ofstream stream(part, std::ios::binary | std::ios::trunc);
        // A single picture is already a complete PNG and is copied as it is, also when a whole
        // page fits in one band.
        if (images.size() == 1)
        {
            ok = stream && CopyInPieces(stream, images.front(), finished_);
        }
        else
        {
            ok = stream && WritePngRows(stream, images, static_cast<std::uint32_t>(std::ceil(clipWidth_)),
                                        static_cast<std::uint32_t>(std::ceil(clipHeight_)));
        }
        stream.flush();
        stream.close();
        // Buffered data may fail only at the flush or close, so the stream is checked after both
        // and before the move.
        ok = ok && !stream.fail();
    }
    ok = ok && ::Orvex::Platform::Foundation::MovePathAtomically(part, path_, false).succeeded;
    if (!ok)
    {
        std::filesystem::remove(part, error);
    }
    return ok;
}

// Here path_ is a folder: the tiles are named 0.png, 1.png and so on in band order, and the layout
// is written only after each tile has closed without error.
bool PageCapture::WriteTiles(const std::vector<std::vector<std::byte>>& images)
{
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    for (std::size_t index = 0; index < images.size(); ++index)
    {
        std::ofstream stream(path_ / (std::to_string(index) + ".png"), std::ios::binary | std::ios::trunc);
        if (!stream || !CopyInPieces(stream, images[index], finished_))
        {
            return false;
        }
        stream.close();
        if (stream.fail())
        {
            return false;
        }
    }
    std::ofstream layout(path_ / "layout", std::ios::binary | std::ios::trunc);
    // The offsets place the view within the picture: 0 and 0 for the visible part, minus 320
    // across for a custom clip starting 320 into the view, and the scroll position for a page
    // whose content starts at 0.
    layout << ScreenshotTileLayout(images.size(), clipWidth_, clipHeight_, pageX_ - clipX_, pageY_ - clipY_,
                                   viewWidth_, viewHeight_, mode_ == L"full");
    layout.close();
    return !layout.fail();
}

// The exchange lets only the first caller through, so a cancel, a timeout and a late result can't
// overwrite each other's outcome. Too large counts only when ok is false.
void PageCapture::Finish(bool ok, bool tooLarge)
{
    if (finished_.exchange(true))
    {
        return;
    }
    auto client = client_.lock();
    if (!client)
    {
        return;
    }
    auto* tab = client->FindTab(tabId_);
    if (metricsOverridden_)
    {
        metricsOverridden_ = false;
        // No callback is passed, as the capture is already finished and would ignore the reply.
        client->app_.Engine().Send("Emulation.clearDeviceMetricsOverride", {}, engineSession_, {});
        if (tab != nullptr)
        {
            client->ApplyPageZoom(*tab, tab->requestedZoomPercent, 0);
        }
    }
    client->screenshotCancel_ = nullptr;
    client->screenshotTabId_ = 0;
    // The published state belongs to the latest screenshot, so a capture with an older id leaves
    // it alone.
    if (client->screenshotId_ != id_)
    {
        return;
    }
    client->screenshotState_ = ok ? "saved" : tooLarge ? "tooLarge" : "failed";
    client->screenshotFailureCode_ = ok ? 0 : failureCode_;
    client->screenshotProgress_ = ok ? 100 : 0;
    client->PublishWorkspace();
}

// True means the capture was started, not that it will be saved; the outcome shows later in
// screenshotState_. Refused are a tab that OpenTab doesn't give, a second capture while one is
// pending, and a path without a root directory, such as shots/a.png.
bool OrvexBrowserHostClient::StartScreenshot(std::int32_t tabId, const Json::JsonValue& payload)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || screenshotState_ == "pending" || screenshotId_ > kMaxScreenshotId)
    {
        return false;
    }
    std::filesystem::path path;
    try
    {
        path = ::Orvex::Native::Core::Paths::FromWideText(OBrowser::Text(&payload, "path"));
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (!path.has_root_directory())
    {
        return false;
    }
    // State and id are set before Start, which may fail at once and reach Finish; set afterwards,
    // "pending" would overwrite that result and block later screenshots.
    screenshotState_ = "pending";
    screenshotFailureCode_ = 0;
    screenshotProgress_ = 0;
    ++screenshotId_;
    auto capture = std::make_shared<PageCapture>(weak_from_this(), tab->id, tab->engineSession, screenshotId_, payload,
                                                 std::move(path), static_cast<double>(wantedWidth_.load()),
                                                 static_cast<double>(wantedHeight_.load()));
    capture->Start();
    return true;
}

// Does nothing when no capture is running or when the current one has reached writing.
void OrvexBrowserHostClient::CancelScreenshot()
{
    if (screenshotCancel_)
    {
        // The hook holds the capture; it clears itself as the capture finishes.
        const auto cancel = screenshotCancel_;
        cancel();
    }
}

} // namespace Orvex::BrowserHost
