// Screenshots: one frame of a display feed rendered at the asked size, read back,
// encoded as PNG, JPEG, BMP, TIFF or WebP and saved to an exact file or under a
// generated name in the screenshot folder, always through a temporary file beside it.

#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"

#include "foundation/image/PngWriter.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/platform/TimeFacts.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegStillImage.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <set>
#include <span>
#include <system_error>
#include <thread>

namespace Orvex::Native::Runtime
{

namespace
{

namespace fs = std::filesystem;
namespace Foundation = Orvex::Platform::Foundation;

// An export request is checked against the feed rules and the published domain snapshot, then
// turned into a frame, CPU pixels, encoded bytes and finally a file, and the first step that fails
// ends the export with its own result. ExportGraphicsScreenshot drives this path, while the free
// functions below it take plain arguments and can run without the application session.
// PopulateScreenshotFrameCpuPixels must succeed before encoding, because the encoders read the
// frame's pixels and row stride. Nothing is written to disk until encoding has succeeded. The
// functions share no mutable state of their own.
constexpr std::uint32_t kLargestSide = 16384;
// Bounds the wait for a busy readback: with 1 ms of sleep after each timeout, sixteen timeouts add
// at least about 16 ms before the export gives up.
constexpr int kReadbackAttempts = 16;
// Counts wide characters of the layout name only. With a four-digit year the timestamp adds 20, a
// collision suffix up to 4 and the extension up to 5, so a generated name stays within 109
// characters.
constexpr std::size_t kLongestNameStem = 80;
constexpr int kLastCollisionSuffix = 999;
constexpr std::wstring_view kSaveFailed = L"screenshot.file.saveFailed";

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    // The key goes through UiMessage here, so callers pass localization keys; fixed English texts
    // go to MakeResult directly instead.
    return MakeResult(code, UiMessage(key));
}

// Zero is refused here, so a request's 0 must already have been replaced by the layout's side.
bool ValidSide(std::uint32_t side) noexcept
{
    return side >= 1 && side <= kLargestSide;
}

bool HoldsPixels(const Graphics::GraphicsOutputVideoFrame& frame) noexcept
{
    // A zero stride is ruled out first, since it would make the needed size zero and let an empty
    // buffer pass. The product is formed in 64 bits so that it cannot wrap. A 1920 x 1080 frame
    // with a stride of 7680 needs 8294400 bytes.
    return frame.cpuRowBytes != 0 && frame.cpuPixels.size() >= static_cast<std::uint64_t>(frame.cpuRowBytes) *
                                                                   static_cast<std::uint64_t>(frame.description.height);
}

Output::OutputVideoFrameCapture DescribeCapture(const Graphics::GraphicsOutputVideoFrame& frame, bool readYuv420)
{
    Output::OutputVideoFrameCapture capture;
    capture.ownerId = L"graphics-screenshot";
    capture.format = frame.description;
    // Changes the capture's copy of the description only; the frame takes the value over once the
    // readback has succeeded.
    if (readYuv420)
    {
        capture.format.colorSpace = 2;
    }
    capture.presentationTime = frame.presentationTime;
    capture.duration = frame.duration;
    capture.gpuPixelFormat = frame.texturePixelFormat;
    capture.rowBytes = frame.cpuRowBytes;
    const auto* bytes = reinterpret_cast<const std::byte*>(frame.cpuPixels.data());
    capture.pixels.assign(bytes, bytes + frame.cpuPixels.size());
    // Texture, synchronization and lease are handed over together, because the readback sees only
    // this capture and not the frame it came from.
    capture.gpuTexture = frame.gpuTexture;
    capture.gpuSync = frame.synchronization;
    capture.gpuLifetime = frame.lease;
    // A GPU texture wins even when the frame also carries CPU bytes. For other storage the bytes
    // decide, so a frame with none is described as no frame.
    capture.storage = frame.storage == Graphics::GraphicsOutputFrameStorage::GpuTexture
                          ? Output::OutputCaptureGpuTexture
                      : frame.cpuPixels.empty() ? Output::OutputCaptureNoFrame
                                                : Output::OutputCaptureCpuPixels;
    return capture;
}

// Exclusive of an existing file: only a move that found its target taken tries the
// next name.
enum class MoveOutcome
{
    Moved,
    // The target name exists, so another suffix is worth trying.
    Taken,
    // The move failed for some other reason, or the target could not be examined.
    Failed,
};

MoveOutcome MoveExclusively(const fs::path& from, const fs::path& to)
{
    // The false argument forbids replacing. The existence test comes only after a failed move:
    // testing first would leave a gap in which another writer could take the name.
    if (Foundation::MovePathAtomically(from, to, false).succeeded)
    {
        return MoveOutcome::Moved;
    }
    std::error_code error;
    const bool exists = fs::exists(to, error);
    // An error while examining the target counts as Failed, so an unreachable folder does not run
    // through all the suffixes.
    return !error && exists ? MoveOutcome::Taken : MoveOutcome::Failed;
}

// Removes the temporary file on every way out.
struct TemporaryFile
{
    fs::path path;
    ~TemporaryFile()
    {
        // After a successful move nothing is left at this path, and removing an absent file is
        // harmless. The error_code overload reports failures without throwing from the destructor.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

std::wstring TwoDigits(std::int32_t value)
{
    // 7 gives "07" and 12 stays "12". The length test guards the unsigned subtraction, which would
    // wrap for longer text.
    std::wstring text = std::to_wstring(value);
    return text.size() < 2 ? std::wstring(2 - text.size(), L'0') + text : text;
}

std::wstring Padded(std::int64_t value, std::size_t width)
{
    // Widens but never cuts: 48 at width 3 gives "048", and a number already wider than the width
    // is kept whole.
    std::wstring text = std::to_wstring(value);
    return text.size() < width ? std::wstring(width - text.size(), L'0') + text : text;
}

Media::StillImageFormat StillFormatOf(ScreenshotFormat format) noexcept
{
    // Converts by number, so both enums must give each format the same value; adding or reordering
    // a format in one means changing the other.
    return static_cast<Media::StillImageFormat>(static_cast<std::uint32_t>(format));
}

} // namespace

std::wstring_view ScreenshotFileExtension(ScreenshotFormat format) noexcept
{
    switch (format)
    {
    case ScreenshotFormat::Png:
        return L".png";
    case ScreenshotFormat::Jpeg:
        return L".jpg";
    case ScreenshotFormat::Bmp:
        return L".bmp";
    case ScreenshotFormat::Tiff:
        return L".tiff";
    case ScreenshotFormat::WebP:
        return L".webp";
    }
    // Reached only by a value outside the enum. The export refuses such numbers before casting, so
    // its generated names get a real extension.
    return {};
}

// The frame is changed only after a successful readback; on refusal it keeps its description,
// pixels and storage. JPEG passes readYuv420, which skips the early return even when the frame
// already holds pixels, as those are not in the planar layout wanted.
RuntimeResult PopulateScreenshotFrameCpuPixels(Graphics::GraphicsOutputVideoFrame& frame, bool readYuv420,
                                               const ScreenshotFrameReadback& readback)
{
    if (!readYuv420 && HoldsPixels(frame))
    {
        return RuntimeOk();
    }
    Output::OutputVideoFrameCapture capture = DescribeCapture(frame, readYuv420);
    std::vector<std::byte> scratch;
    bool read = false;
    // Only a timeout is repeated; another error returns at once, since waiting would not be
    // expected to cure it. The same capture and scratch buffer serve each attempt.
    for (int attempt = 0; attempt < kReadbackAttempts && !read; ++attempt)
    {
        const Output::OutputResult result = readback(capture, scratch);
        if (result.Succeeded())
        {
            read = true;
        }
        else if (result.code == Output::OutputErrorCode::TimedOut)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        else
        {
            return Refuse(RuntimeCode::Failed, L"native.c2d76a3477eebc66");
        }
    }
    if (!read)
    {
        // All attempts timed out, which gets a different message from a readback that failed
        // outright.
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.e07096cd1b96");
    }
    // Format and stride are taken from the capture along with its pixels, because the readback
    // receives the capture by reference and may change all three. Keeping the old stride with new
    // pixels would make the encoder read rows at wrong offsets.
    frame.description = capture.format;
    frame.cpuRowBytes = capture.rowBytes;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(capture.pixels.data());
    frame.cpuPixels.assign(bytes, bytes + capture.pixels.size());
    frame.storage = Graphics::GraphicsOutputFrameStorage::CpuMemory;
    return RuntimeOk();
}

RuntimeResult PopulateScreenshotFrameCpuPixels(Graphics::GraphicsOutputVideoFrame& frame,
                                               Graphics::GraphicsSession& session, bool readYuv420)
{
    // Repeats the test of the other overload so that a frame already in memory does not cause a
    // GPU reader to be built.
    if (!readYuv420 && HoldsPixels(frame))
    {
        return RuntimeOk();
    }
    // The reader asks the session for its GPU context through this callback. The session is held
    // by reference, which holds because the reader does not outlive this call.
    Output::OutputGpuFrameReader reader([&session] { return session.AcquireNativeGpuContext(); });
    // Needed by the readback call below, but dropped on return, so a screenshot's counts reach no
    // one else.
    Output::OutputVideoCaptureCounters counters;
    return PopulateScreenshotFrameCpuPixels(
        frame, readYuv420,
        [&](Output::OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch)
        {
            if (readYuv420)
            {
                return reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 2);
            }
            return Output::EnsureCpuPixelsForOutputSink(capture, scratch, reader, counters,
                                                        Output::OutputCpuVideoBoundaryKind::CpuOnly,
                                                        L"Screenshot file encoding requires one final CPU pixel "
                                                        L"readback.",
                                                        0);
        });
}

std::wstring SanitizeScreenshotLayoutName(std::wstring_view name)
{
    if (name.empty())
    {
        return L"Layout";
    }
    constexpr std::wstring_view kReserved = L"<>:/\\|?*\"";
    // Cuts before replacing. Each replacement is one character for one, so the length stays within
    // the limit; "Main: A/B" becomes "Main_ A_B".
    std::wstring stem(name.substr(0, kLongestNameStem));
    for (wchar_t& character : stem)
    {
        if (character < 0x20 || kReserved.find(character) != std::wstring_view::npos)
        {
            character = L'_';
        }
    }
    return stem;
}

bool CurrentScreenshotTimestamp(ScreenshotTimestamp& stamp)
{
    Foundation::LocalCalendarTime calendar;
    // On failure the caller's stamp is left untouched.
    if (!Foundation::TryGetLocalCalendarTime(calendar))
    {
        return false;
    }
    // The calendar fields used here stop at whole seconds, so the milliseconds come from the
    // system clock.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Filled by position, so the order must follow the members of ScreenshotTimestamp. The
    // remainder of a negative count is negative in C++, hence the second step: -1 gives -1, then
    // 999, while 1234567 gives 567.
    stamp = {calendar.year,
             calendar.month,
             calendar.day,
             calendar.hour,
             calendar.minute,
             calendar.second,
             static_cast<std::uint32_t>(((milliseconds % 1000) + 1000) % 1000)};
    return true;
}

std::wstring ScreenshotFileStem(std::wstring_view layoutName, const ScreenshotTimestamp& stamp)
{
    // Fixed widths make names of one layout sort by time. "Studio" on 7 March 2025 at 09:05:02.048
    // gives "Studio_20250307_090502_048".
    return SanitizeScreenshotLayoutName(layoutName) + L"_" + Padded(stamp.year, 4) + TwoDigits(stamp.month) +
           TwoDigits(stamp.day) + L"_" + TwoDigits(stamp.hour) + TwoDigits(stamp.minute) + TwoDigits(stamp.second) +
           L"_" + Padded(stamp.millisecond, 3);
}

// Takes the time as an argument, so the generated name depends only on the inputs and on which
// names are already taken. In file mode the stem and format play no part: the destination is used
// exactly as given, with no extension added.
RuntimeResult SaveScreenshotBytesAt(const fs::path& destination, bool destinationIsFolder, std::wstring_view layoutName,
                                    ScreenshotFormat format, const std::vector<std::byte>& bytes,
                                    const ScreenshotTimestamp& stamp)
{
    if (bytes.empty())
    {
        return Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    const fs::path folder = destinationIsFolder ? destination : destination.parent_path();
    // Refuses a bare file name, whose parent is empty, and relative folders, which would depend on
    // the current directory. On Windows "C:shots" is refused too, as it has a drive but no root
    // directory.
    if (folder.empty() || !folder.has_root_directory())
    {
        return Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    std::error_code error;
    // A folder that already exists is not an error. Missing parents are created as well, and they
    // stay even if a later step fails.
    fs::create_directories(folder, error);
    if (error)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"screenshot.destination.createFailed");
    }
    const std::wstring stem = ScreenshotFileStem(layoutName, stamp);
    // Sixteen random bytes become 32 hex digits, which keeps simultaneous saves into one folder
    // from sharing a temporary file.
    std::array<std::uint8_t, 16> random{};
    if (!Foundation::FillSecureRandom(std::span<std::uint8_t>(random)).succeeded)
    {
        return Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring name = L".orvex-image-";
    for (const std::uint8_t value : random)
    {
        // High half first, so 0xA3 is written as "a3".
        name.push_back(kHex[value >> 4]);
        name.push_back(kHex[value & 0xF]);
    }
    name += L".tmp";
    // Declared before the stream and outside its block, so the stream is closed before the file is
    // moved or removed; Windows can refuse either while it is open. Lying in the target folder,
    // the file can be moved by a rename within one volume.
    TemporaryFile temporary{folder / Core::Paths::FromWideText(name)};
    {
        std::ofstream stream(temporary.path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.flush();
        stream.close();
        // One test covers opening, writing, flushing and closing, since a stream keeps its failure
        // state. Testing before close would miss an error raised by the last write to disk.
        if (!stream)
        {
            return Refuse(RuntimeCode::Failed, kSaveFailed);
        }
    }
    if (!destinationIsFolder)
    {
        return Foundation::ReplaceFileAtomically(temporary.path, destination).succeeded
                   ? RuntimeOk()
                   : Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    const std::wstring extension(ScreenshotFileExtension(format));
    // Tries up to 1000 names: first "stem.png", then "stem_1.png" through "stem_999.png". Each try
    // moves the same temporary file, which stays in place while names are taken.
    for (int suffix = 0; suffix <= kLastCollisionSuffix; ++suffix)
    {
        const std::wstring file = suffix == 0 ? stem + extension : stem + L"_" + std::to_wstring(suffix) + extension;
        const MoveOutcome moved = MoveExclusively(temporary.path, folder / Core::Paths::FromWideText(file));
        if (moved == MoveOutcome::Moved)
        {
            return RuntimeOk();
        }
        if (moved == MoveOutcome::Failed)
        {
            break;
        }
    }
    return Refuse(RuntimeCode::Failed, kSaveFailed);
}

RuntimeResult SaveScreenshotBytes(const fs::path& destination, bool destinationIsFolder, std::wstring_view layoutName,
                                  ScreenshotFormat format, const std::vector<std::byte>& bytes)
{
    // Checked before the clock is read, though SaveScreenshotBytesAt tests it again for its direct
    // callers.
    if (bytes.empty())
    {
        return Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    ScreenshotTimestamp stamp;
    if (!CurrentScreenshotTimestamp(stamp))
    {
        return Refuse(RuntimeCode::Failed, kSaveFailed);
    }
    return SaveScreenshotBytesAt(destination, destinationIsFolder, layoutName, format, bytes, stamp);
}

RuntimeResult ResolveScreenshotFolder(std::wstring_view setting, fs::path& folder)
{
    folder = setting.empty() ? Foundation::ResolvePicturesDirectory() : Core::Paths::FromWideText(setting);
    if (!folder.has_root_directory())
    {
        // Cleared so that a caller cannot go on with a relative path after the refusal. The
        // Pictures folder passes the same test, so an empty lookup is refused as well.
        folder.clear();
        return Refuse(RuntimeCode::InvalidArgument, L"screenshot.destination.unavailable");
    }
    return RuntimeOk();
}

// Cheap checks of the request come first, then those needing the domain, then the destination, and
// only then rendering and encoding. A bad path setting is therefore reported before a frame is
// captured.
RuntimeResult ApplicationSession::ExportGraphicsScreenshot(const GraphicsScreenshotExportRequest& request)
{
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.6d3941856ab4");
    }
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable for Graphics screenshot export.");
    }
    // The raw number is tested before it is cast to ScreenshotFormat below, and the refresh flag
    // accepts only 0 or 1.
    if (request.skipRenderStateRefresh > 1 || request.format > kLargestScreenshotFormat)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"screenshot.request.invalid");
    }
    if (request.displayKind == 0 || request.feedRecordSize != 136)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Graphics screenshot export arguments did not match the native feed contract.");
    }
    const Graphics::DisplayFeedDescriptor& feed = request.feed;
    if (feed.layoutId.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"screenshot.layout.required");
    }
    static const std::set<std::uint32_t> kCapturableFeeds = {kFeedKindPreview,   kFeedKindProgram,
                                                             kFeedKindScene,     kFeedKindSource,
                                                             kFeedKindMultiview, kFeedKindProviderPreview};
    if (!kCapturableFeeds.contains(feed.kind))
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Graphics screenshot export supports native Preview, "
                                                        L"Program, Scene, Source, Multiview and Provider Preview "
                                                        L"feeds.");
    }
    // Checks the descriptor by itself; whether the things it names exist is tested later against
    // the domain snapshot.
    if (RuntimeResult valid = ValidateDisplayFeed(request.displayKind, feed); valid.Failed())
    {
        return valid;
    }
    const ScreenshotFormat format = static_cast<ScreenshotFormat>(request.format);
    try
    {
        // Holding the shared pointer keeps this snapshot alive to the end of the export. The
        // layout iterator points into it and its name is still read when saving, even if a newer
        // state has been published meanwhile.
        const std::shared_ptr<const Core::DomainSnapshot> published = coreSession->AcquireDomainState();
        // Stands in when nothing has been published, so the checks below run on an empty domain
        // instead of a null pointer.
        const Core::DomainSnapshot empty;
        const Core::DomainSnapshot& domain = published != nullptr ? *published : empty;
        // An open media or provider preview is saved like a workspace source.
        const std::set<std::wstring> previewIds = OpenPreviewSourceIds();
        if (RuntimeResult valid = ValidateLiveDisplayFeedDomain(domain, feed, previewIds); valid.Failed())
        {
            return valid;
        }
        const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                         [&](const Core::LayoutRecord& record) { return record.id == feed.layoutId; });
        if (layout == domain.layouts.end())
        {
            return Refuse(RuntimeCode::NotFound, L"native.d437cfd9707af3cc");
        }
        // Each side falls back on its own and no aspect ratio is kept: asking for width 1280 and
        // height 0 on a 1920 x 1080 layout gives 1280 x 1080.
        const std::uint32_t width = request.width != 0 ? request.width : layout->width;
        const std::uint32_t height = request.height != 0 ? request.height : layout->height;
        if (!ValidSide(width) || !ValidSide(height))
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.032536ba65726e5b");
        }
        // Must come before the capture, which would otherwise render from the previous render
        // state. A caller that passes 1 accepts the state as it is.
        if (request.skipRenderStateRefresh == 0)
        {
            if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
            {
                return refreshed;
            }
        }
        fs::path destination;
        bool folderMode = false;
        if (!request.outputPath.empty())
        {
            destination = Core::Paths::FromWideText(request.outputPath);
        }
        else
        {
            std::wstring setting;
            if (RuntimeResult read = ReadCoreTextSetting(*coreSession, L"general.screenshotDestination", setting);
                read.Failed())
            {
                return read;
            }
            if (RuntimeResult resolved = ResolveScreenshotFolder(setting, destination); resolved.Failed())
            {
                return resolved;
            }
            // Stays false for an explicit path, which may overwrite an existing file; a generated
            // name never does.
            folderMode = true;
        }

        Graphics::GraphicsOutputFrameRequest capture;
        capture.displayKind = request.displayKind;
        capture.feed = feed;
        capture.width = width;
        capture.height = height;
        // TIFF is captured with red first and the others with blue first, matching what each
        // encoding path is given. For JPEG this is only the captured form, as its pixels are read
        // back as I420 afterwards.
        capture.pixelFormat =
            format == ScreenshotFormat::Tiff ? ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8 : ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        Graphics::GraphicsOutputVideoFrame frame = graphicsSession->CaptureOutputFrame(capture, {});
        if (!frame.valid || frame.storage == Graphics::GraphicsOutputFrameStorage::None)
        {
            return Refuse(RuntimeCode::NotFound, L"native.a9ae894cc21525cc");
        }
        if (RuntimeResult pixels =
                PopulateScreenshotFrameCpuPixels(frame, *graphicsSession, format == ScreenshotFormat::Jpeg);
            pixels.Failed())
        {
            return pixels;
        }
        std::vector<std::byte> encoded;
        // A view into the frame's buffer without a copy, so the frame must stay alive and
        // unchanged until encoding is done.
        const std::span<const std::byte> pixels(reinterpret_cast<const std::byte*>(frame.cpuPixels.data()),
                                                frame.cpuPixels.size());
        if (format == ScreenshotFormat::Png)
        {
            // PNG needs no FFmpeg, so it still works where the tools are absent. The stride is
            // passed apart from the width because rows may carry padding.
            if (!Core::Image::EncodeBgra8(pixels, width, height, frame.cpuRowBytes, encoded,
                                          Core::Image::PngInputAlpha::Straight)
                     .succeeded)
            {
                return Refuse(RuntimeCode::Failed, L"screenshot.png.encodeFailed");
            }
        }
        else
        {
            fs::path toolsRoot;
            if (Media::ResolveLockedFfmpegToolsRoot(PayloadRoot(), toolsRoot).Failed())
            {
                return Refuse(RuntimeCode::Failed, L"screenshot.encoder.unavailable");
            }
            Media::FfmpegRuntime ffmpeg(toolsRoot);
            // Loading must come first, and the short circuit keeps the encoder from being called
            // when it fails. Both failures give the same message.
            if (ffmpeg.Load().Failed() ||
                ffmpeg.EncodeStillImage(StillFormatOf(format), width, height, frame.cpuRowBytes, pixels, encoded, 0)
                    .Failed())
            {
                return Refuse(RuntimeCode::Failed, L"screenshot.image.encodeFailed");
            }
        }
        return SaveScreenshotBytes(destination, folderMode, layout->name, format, encoded);
    }
    catch (const Graphics::GraphicsException& exception)
    {
        // Graphics errors have their own handler ahead of the general one, so they keep their
        // mapped status instead of the generic failure.
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        // The exception text goes only to the diagnostic breadcrumb; the caller gets a general
        // message. This also covers failed allocations for large images.
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Screenshot", L"Graphics screenshot export",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return Refuse(RuntimeCode::Failed, L"native.a972b0614dd85c41");
    }
}

} // namespace Orvex::Native::Runtime
