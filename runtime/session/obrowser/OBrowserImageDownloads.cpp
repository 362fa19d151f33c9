/*
 * Turns a finished browser download into a picture file in two steps that share one map of pending
 * entries, keyed by download id. Staging claims a folder, works out the input and destination
 * paths and sends the host command 16. A later pass over the host's state takes each ended entry
 * out of the map, decodes and re-encodes its bytes in memory, publishes them under a free name and
 * reports with command 28. The staged input is removed whether or not the save worked. The session
 * methods at the end bind these functions to the session's own map, receipt and broker.
 */
#include "runtime/session/obrowser/OBrowserImageDownloads.h"

#include "browser-common/OBrowserText.h"
#include "foundation/image/PngWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegStillImage.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "runtime/session/obrowser/OBrowserScreenshotsStaging.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;
using Core::Security::JsonValue;

// Applied by SaveFinishedImageDownloads before it converts; ConvertImage itself limits the
// picture's dimensions, not the file size.
constexpr std::uint64_t kMaximumInputBytes = 64ULL * 1024 * 1024;
constexpr std::size_t kMaximumEncodedBytes = 256ULL * 1024 * 1024;
constexpr std::uint32_t kMaximumSide = 16'384;
// Applies together with the side limit: 16,384 by 2,048 reaches both exactly and passes, 16,384 by
// 2,049 fails on the pixel count. At four bytes a pixel the largest picture takes 128 MiB.
constexpr std::uint64_t kMaximumPixels = 33'554'432;
constexpr std::uint32_t kDecodeTimeoutMilliseconds = 5'000;

// Indexed by the format index, so the order has to follow the list in the header. ConvertImage
// casts the same index to Media::StillImageFormat, so a new format must keep all three in step.
const wchar_t* const kExtensions[kImageFormatCount] = {L".png", L".jpg", L".bmp", L".tiff", L".webp"};

// Returned both when staging fails and when command 28 fails, so the result alone does not tell a
// caller which of the two happened.
Core::CoreResult PrepareFailed()
{
    return Core::Localization::Failure(Core::CoreErrorCode::StorageFailed, L"oBrowser.imageSave.prepareFailed");
}

Media::FfmpegInputOpenOptions LocalFileOnly()
{
    Media::FfmpegInputOpenOptions options;
    // Limits FFmpeg to its file protocol, so a download whose content refers to other resources,
    // as a playlist does, cannot make it open a network address.
    options.options.push_back({L"protocol_whitelist", L"file", false});
    options.timeoutMilliseconds = kDecodeTimeoutMilliseconds;
    return options;
}

// Straight-alpha BGRA over opaque white, then full-range BT.601 I420 for the JPEG encoder.
std::vector<std::byte> OverWhiteI420(const Media::FfmpegDecodedVideoFrame& frame)
{
    const std::uint32_t width = frame.width;
    const std::uint32_t height = frame.height;
    // Rows are packed here without padding, while the source rows are `stride` bytes apart; that
    // is why the two row pointers are computed differently.
    std::vector<std::uint8_t> opaque(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* in = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride;
        std::uint8_t* out = opaque.data() + static_cast<std::size_t>(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4)
        {
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c)
            {
                // Adding 127 rounds to the nearest value instead of cutting off: a channel of 101
                // at alpha 128 gives 45,313 / 255, about 177.7, and becomes 178. Alpha 0 gives 255
                // and alpha 255 leaves the channel unchanged.
                out[c] = static_cast<std::uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
            }
            out[3] = 255;
        }
    }
    // Each chroma plane has half the width and height, rounded up so that an odd last column or
    // row keeps its sample. A 5 by 3 picture needs 3 * 2 = 6 bytes per chroma plane and 15 + 12 =
    // 27 in all.
    const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
    std::vector<std::byte> planes(static_cast<std::size_t>(width) * height + 2 * chroma);
    const Output::OutputRgbToI420Constants constants =
        Output::BuildOutputRgbToI420Constants(width, height, 2, 2, false);
    Output::ConvertRgbToYuv420(opaque.data(), static_cast<std::size_t>(width) * 4, false, constants, planes.data(), 1);
    return planes;
}

// The destination's name with " (n)" before the extension.
fs::path NumberedName(const fs::path& destination, int number)
{
    if (number == 0)
    {
        return destination;
    }
    // `+=` on a path appends text without a separator, so "photo.png" with number 2 becomes "photo
    // (2).png" in the same folder.
    fs::path numbered = destination.parent_path() / destination.stem();
    numbered += " (" + std::to_string(number) + ")";
    numbered += destination.extension();
    return numbered;
}

// Writes the bytes beside the destination and moves them onto the first free name; the
// name last tried is left in `destination`.
bool Publish(const std::vector<std::byte>& bytes, fs::path& destination)
{
    // Staging inside the target folder keeps the later move on one file system, which an atomic
    // rename needs, and no half-written picture ever appears under the final name.
    const fs::path staging = ClaimDirectory(destination.parent_path());
    if (staging.empty())
    {
        return false;
    }
    // Runs on every way out, exceptions included. After a successful move it removes just the
    // emptied folder.
    struct RemoveStaging
    {
        fs::path folder;
        ~RemoveStaging()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{staging};
    const fs::path encoded = staging / "encoded";
    {
        // The inner scope closes the file before it is moved.
        std::ofstream out(encoded, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the check, so that a write error still hidden in the buffer, such as a
        // full disk, is seen here.
        out.flush();
        if (!out)
        {
            return false;
        }
    }
    // Numbers are added to the original name; numbering `destination` itself would pile up as
    // "photo (1) (2).png".
    const fs::path wanted = destination;
    for (int number = 0; number <= 9999; ++number)
    {
        destination = NumberedName(wanted, number);
        // The move is tried first and the name examined only after a failure, which leaves no gap
        // between a check and the move for another program to take the name.
        const Platform::Foundation::OperationResult moved =
            Platform::Foundation::MovePathAtomically(encoded, destination, false);
        if (moved.succeeded)
        {
            return true;
        }
        std::error_code error;
        // A name that is not taken means the move failed for another reason, so further numbers
        // would not help. The link itself is examined, so a dangling link still counts as a taken
        // name.
        if (!fs::exists(fs::symlink_status(destination, error)))
        {
            return false;
        }
    }
    return false;
}

} // namespace

bool ConvertImage(const fs::path& input, std::int32_t imageFormat, std::vector<std::byte>& bytes)
{
    bytes.clear();
    if (imageFormat < 0 || imageFormat >= kImageFormatCount)
    {
        return false;
    }
    try
    {
        fs::path tools;
        if (Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), tools).Failed())
        {
            return false;
        }
        Media::FfmpegRuntime ffmpeg(tools);
        if (ffmpeg.Load().Failed())
        {
            return false;
        }
        // Probing comes first so that the dimensions can be refused before any frame is decoded.
        const Media::MediaProbeResult probe = ffmpeg.ProbeMediaFile(input, LocalFileOnly());
        if (probe.result.Failed())
        {
            return false;
        }
        // FFmpeg presents a still picture as a video stream; the first one is taken.
        const auto video =
            std::find_if(probe.streams.begin(), probe.streams.end(),
                         [](const auto& stream) { return stream.streamKind == Media::MediaStreamKindVideo; });
        if (video == probe.streams.end())
        {
            return false;
        }
        const std::uint32_t width = video->videoFormat.width;
        const std::uint32_t height = video->videoFormat.height;
        if (width < 1 || height < 1 || width > kMaximumSide || height > kMaximumSide ||
            static_cast<std::uint64_t>(width) * height > kMaximumPixels)
        {
            return false;
        }
        Media::FfmpegVideoDecodeOptions options;
        options.inputOptions = LocalFileOnly();
        options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
        Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(input, options);
        if (opened.result.Failed() || !opened.cursor)
        {
            return false;
        }
        // One read is made, so an animated file contributes just its first frame.
        Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
        opened.cursor->Close();
        const Media::FfmpegDecodedVideoFrame& frame = read.frame;
        // The limits were checked against the probed size, so a frame of any other size is
        // refused. The stride and buffer checks make sure that `height` rows of `width` BGRA
        // pixels can be read from the buffer.
        if (read.result.Failed() || read.endOfStream || frame.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
            frame.width != width || frame.height != height || frame.stride < width * 4 ||
            frame.pixels.size() < static_cast<std::size_t>(frame.stride) * height)
        {
            return false;
        }
        const auto format = static_cast<Media::StillImageFormat>(imageFormat);
        if (format == Media::StillImageFormat::Png)
        {
            return Core::Image::EncodeBgra8(std::as_bytes(std::span(frame.pixels)), width, height, frame.stride, bytes)
                .succeeded;
        }
        if (format == Media::StillImageFormat::Jpeg)
        {
            // JPEG has no alpha channel. The planes are packed, so the stride passed below is the
            // width and not the frame's stride.
            const std::vector<std::byte> planes = OverWhiteI420(frame);
            return ffmpeg.EncodeStillImage(format, width, height, width, planes, bytes, ORVEX_RUNTIME_PIXEL_FORMAT_I420)
                .Succeeded();
        }
        return ffmpeg
            .EncodeStillImage(format, width, height, frame.stride, std::as_bytes(std::span(frame.pixels)), bytes,
                              ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
            .Succeeded();
    }
    catch (...)
    {
        // An encoder may have written part of its output before the exception.
        bytes.clear();
        return false;
    }
}

void RemoveInput(const fs::path& input)
{
    std::error_code ignored;
    fs::remove(input, ignored);
    // The suffix is appended to the whole name, giving "input.png.crdownload" for "input.png", as
    // Chromium names an unfinished download.
    fs::path partial = input;
    partial += ".crdownload";
    fs::remove(partial, ignored);
    fs::remove(input.parent_path() / "encoded", ignored);
    // Comes last because fs::remove deletes a folder only when it is empty; a folder that holds
    // anything else stays.
    fs::remove(input.parent_path(), ignored);
}

Core::CoreResult StageImageDownload(PendingImageDownloads& downloads, std::int64_t downloadId, std::int32_t imageFormat,
                                    const std::wstring& name, const fs::path& targetFolder,
                                    const SendImageWorkspaceCommand& send)
{
    // Refused before a folder is claimed, so there is nothing to clean up.
    if (downloads.contains(downloadId) || imageFormat < 0 || imageFormat >= kImageFormatCount ||
        downloads.size() >= kMaximumPendingImageDownloads)
    {
        return PrepareFailed();
    }
    PendingImageDownload pending;
    try
    {
        const fs::path staging = BrowserImagesFolder();
        const fs::path claimed = staging.empty() ? fs::path{} : ClaimDirectory(staging);
        if (claimed.empty())
        {
            return PrepareFailed();
        }
        const fs::path named = Core::Paths::FromWideText(name);
        // The input keeps the download's own extension while the destination gets that of the
        // chosen format: "photo.webp" with format 1 is staged as "input.webp" and saved as
        // "photo.jpg". Taking the stem also drops any folder part of the name.
        pending.input = claimed / ("input" + named.extension().string());
        pending.destination = targetFolder / named.stem();
        pending.destination += kExtensions[imageFormat];
        pending.imageFormat = imageFormat;
        const std::string command = "{\"id\":" + std::to_string(downloadId) +
                                    ",\"path\":" + Core::OBrowser::Quote(Core::Paths::ToWideText(pending.input)) + "}";
        // Sent before the entry is added, so the map never holds a download the host turned down.
        if (!send(16, command))
        {
            RemoveInput(pending.input);
            return PrepareFailed();
        }
    }
    catch (...)
    {
        // Still empty when the exception came before the staging file had a name.
        if (!pending.input.empty())
        {
            RemoveInput(pending.input);
        }
        return PrepareFailed();
    }
    downloads.emplace(downloadId, std::move(pending));
    return Core::CoreOk();
}

Core::CoreResult SaveFinishedImageDownloads(PendingImageDownloads& downloads, std::int64_t& receipt,
                                            bool& lastSucceeded, const JsonValue& state,
                                            const SendImageWorkspaceCommand& send)
{
    // Cancelled and failed downloads count too, so a changed receipt means that something ended;
    // `lastSucceeded` describes only the latest one.
    const auto finish = [&](const PendingImageDownload& pending, bool succeeded)
    {
        RemoveInput(pending.input);
        ++receipt;
        lastSucceeded = succeeded;
    };
    const JsonValue* entries = state.Find("downloads");
    if (entries == nullptr || entries->ArrayValue() == nullptr)
    {
        return Core::CoreOk();
    }
    for (const JsonValue& entry : *entries->ArrayValue())
    {
        const JsonValue* idValue = entry.Find("id");
        if (idValue == nullptr || idValue->Integer() == nullptr)
        {
            continue;
        }
        const std::int64_t id = *idValue->Integer();
        const auto found = downloads.find(id);
        // The host may list downloads that were not staged here; those are left alone.
        if (found == downloads.end())
        {
            continue;
        }
        // Checked before "transferComplete", so an entry that has both counts as cancelled. No
        // command 28 is sent for it.
        if (Core::OBrowser::Boolean(&entry, "canceled"))
        {
            const PendingImageDownload pending = std::move(found->second);
            downloads.erase(found);
            finish(pending, false);
            continue;
        }
        // Stays in the map for a later state.
        if (!Core::OBrowser::Boolean(&entry, "transferComplete"))
        {
            continue;
        }
        // Taken out before the conversion, so a later state that lists the same id does not save
        // it again.
        PendingImageDownload pending = std::move(found->second);
        downloads.erase(found);
        bool saved = false;
        try
        {
            std::error_code error;
            // With an error code, a missing file becomes a failed save rather than an exception.
            const std::uintmax_t size = fs::file_size(pending.input, error);
            std::vector<std::byte> bytes;
            if (!error && size <= kMaximumInputBytes && ConvertImage(pending.input, pending.imageFormat, bytes) &&
                !bytes.empty() && bytes.size() <= kMaximumEncodedBytes)
            {
                // Publish changes the destination to the name it used, such as "photo (1).png",
                // and that name is what the command below reports.
                saved = Publish(bytes, pending.destination);
            }
        }
        catch (...)
        {
            saved = false;
        }
        // Done before the host is told, so the receipt and the cleanup hold even if the command
        // fails.
        finish(pending, saved);
        std::string command;
        try
        {
            command = "{\"id\":" + std::to_string(id) + ",\"saved\":" + (saved ? "true" : "false") +
                      ",\"name\":" + Core::OBrowser::Quote(Core::Paths::ToWideText(pending.destination.filename())) +
                      "}";
        }
        catch (...)
        {
            return PrepareFailed();
        }
        if (!send(28, command))
        {
            return PrepareFailed();
        }
    }
    return Core::CoreOk();
}

void RemoveImageDownloads(PendingImageDownloads& downloads)
{
    for (const auto& [id, pending] : downloads)
    {
        RemoveInput(pending.input);
    }
    downloads.clear();
}

SendImageWorkspaceCommand OBrowserSession::ImageWorkspaceSender()
{
    // Captures the session, so the sender must not outlive it. The 0 stands where FillLogin passes
    // a tab id.
    return [this](std::int32_t code, const std::string& json)
    { return broker.Workspace(static_cast<std::uint32_t>(code), 0, Core::OBrowser::Wide(json)).Succeeded(); };
}

Core::CoreResult OBrowserSession::PrepareImageDownload(std::int64_t downloadId, std::int32_t imageFormat,
                                                       const std::wstring& name, const fs::path& targetFolder)
{
    return StageImageDownload(imageDownloads, downloadId, imageFormat, name, targetFolder, ImageWorkspaceSender());
}

Core::CoreResult OBrowserSession::CompleteImageDownloads(const JsonValue& workspace)
{
    if (imageDownloads.empty())
    {
        return Core::CoreOk();
    }
    return SaveFinishedImageDownloads(imageDownloads, imageSaveReceipt, imageSaveSucceeded, workspace,
                                      ImageWorkspaceSender());
}

void OBrowserSession::ClearImageDownloads()
{
    RemoveImageDownloads(imageDownloads);
}

bool OBrowserSession::EncodeContentImage(const fs::path& path, std::vector<std::uint8_t>& bytes)
{
    std::vector<std::byte> encoded;
    // Format 0 is PNG, whatever format the file had.
    if (!ConvertImage(path, 0, encoded))
    {
        bytes.clear();
        return false;
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(encoded.data());
    bytes.assign(first, first + encoded.size());
    return true;
}

} // namespace Orvex::Native::Runtime
