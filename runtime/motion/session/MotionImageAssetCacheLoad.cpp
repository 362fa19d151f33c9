/*
 * Turns an image reference into a decoded frame, from memory when the backing file's stamp still
 * matches and through the decoder otherwise. Load takes the lock twice, once to look up and once
 * to store, and leaves it free while the file is resolved and decoded. Two callers can therefore
 * decode the same image at once, and the second half settles which frame is kept. Storing a frame
 * then pushes out the least recently used ones until both cache limits hold.
 */
#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionImageCaches.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Motion::Sources
{
namespace
{

constexpr std::uint32_t kLargestImageSide = 8192;

bool FrameIsAcceptable(const MotionDocumentBgraFrame& frame, std::uint64_t pixelBytes)
{
    if (frame.Width < 1 || frame.Width > kLargestImageSide || frame.Height < 1 || frame.Height > kLargestImageSide)
        return false;
    // A row needs 4 bytes per pixel, so a width of 100 takes a stride of at least 400; a larger
    // stride is accepted as padding.
    if (static_cast<std::uint64_t>(frame.Stride) < 4ull * frame.Width || !frame.Pixels)
        return false;
    return pixelBytes >= static_cast<std::uint64_t>(frame.Height) * frame.Stride;
}

} // namespace

std::shared_ptr<const MotionDocumentBgraFrame>
MotionImageAssetCache::Load(const MotionTemplateDocumentSnapshot& document, std::wstring_view reference,
                            std::wstring& error)
{
    const std::wstring normalized = NormalizeAssetReference(reference);
    if (normalized.empty())
    {
        error = L"Motion template image asset is not selected.";
        return {};
    }

    const bool packaged = IsPackageAssetReference(normalized);
    std::wstring key;
    std::filesystem::path stampedFile;
    if (packaged)
    {
        if (document.PackagePath.empty())
        {
            error = L"Motion template image asset could not be found in its package.";
            return {};
        }
        // The "zip:" and "file:" prefixes keep the two kinds of reference from meeting under one
        // key. A packaged image is stamped by its package file, so a new package stamp outdates
        // all images cached from it.
        key = L"zip:" + document.PackagePath + L"|" + normalized;
        stampedFile = std::filesystem::path(document.PackagePath);
    }
    else
    {
        stampedFile = std::filesystem::path(std::wstring(reference));
        if (!stampedFile.is_absolute())
        {
            error = L"Motion template image asset reference is not valid.";
            return {};
        }
        key = L"file:" + std::wstring(reference);
    }

    const std::uint64_t storedStamp = MotionImageFileStamp(stampedFile);
    {
        std::lock_guard lock(state_->Mutex);
        const auto found = state_->Entries.find(key);
        if (found != state_->Entries.end())
        {
            if (found->second.Stamp == storedStamp)
            {
                found->second.LastUse = ++state_->UseClock;
                ++state_->Hits;
                return found->second.Image;
            }
            // An outdated entry leaves together with its byte count and is counted as an eviction
            // and a miss.
            state_->Bytes -= found->second.Bytes;
            state_->Entries.erase(found);
            ++state_->Evictions;
        }
        ++state_->Misses;
    }

    std::filesystem::path file;
    if (packaged)
    {
        const std::wstring prepared = ResolveMotionDesignerGpuImageAssetPath(document, normalized, error);
        if (prepared.empty())
            return {};
        file = std::filesystem::path(prepared);
    }
    else
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(stampedFile, ec))
        {
            error = L"Motion template image asset could not be read.";
            return {};
        }
        file = stampedFile;
    }
    // Taken before decoding on purpose: if the file changes meanwhile, the entry keeps the earlier
    // stamp for the next Load to compare with the file's current one.
    const std::uint64_t stamp = MotionImageFileStamp(stampedFile);

    if (!decoder_)
    {
        error = L"Motion template image decoder is unavailable.";
        return {};
    }
    auto frame = std::make_shared<MotionDocumentBgraFrame>();
    std::wstring decodeError;
    if (!decoder_(file, *frame, decodeError))
    {
        error = decodeError.empty() ? L"Motion template image could not be decoded." : decodeError;
        return {};
    }
    // Widened to 64 bits first, since the product of two 32-bit values may not fit in 32.
    const std::uint64_t bytes = static_cast<std::uint64_t>(frame->Height) * frame->Stride;
    if (!FrameIsAcceptable(*frame, bytes))
    {
        error = L"Motion template image could not be decoded.";
        return {};
    }
    std::shared_ptr<const MotionDocumentBgraFrame> image = std::move(frame);

    std::lock_guard lock(state_->Mutex);
    // An 8192 x 8192 frame with a stride of 32,768 takes 268,435,456 bytes and is returned
    // uncached. One of 4096 x 8192 takes exactly the limit of 134,217,728 and is still stored.
    if (bytes > kMotionImageAssetCacheByteLimit)
    {
        ++state_->Oversized;
        return image;
    }
    const auto found = state_->Entries.find(key);
    if (found != state_->Entries.end() && found->second.Stamp == stamp)
    {
        // Another caller decoded the same file meanwhile: keep one image per key.
        found->second.LastUse = ++state_->UseClock;
        return found->second.Image;
    }
    // An entry with another stamp is about to be overwritten, so its bytes come off first;
    // otherwise they would stay in the total for good.
    if (found != state_->Entries.end())
        state_->Bytes -= found->second.Bytes;
    state_->Entries[key] = State::Entry{image, stamp, ++state_->UseClock, bytes};
    state_->Bytes += bytes;

    // Each turn scans for the smallest LastUse. The new entry has the highest and fits both limits
    // alone, so the loop stops before removing it and the map is not empty at begin().
    while (state_->Entries.size() > kMotionImageAssetCacheEntryLimit || state_->Bytes > kMotionImageAssetCacheByteLimit)
    {
        auto oldest = state_->Entries.begin();
        for (auto it = state_->Entries.begin(); it != state_->Entries.end(); ++it)
        {
            if (it->second.LastUse < oldest->second.LastUse)
                oldest = it;
        }
        state_->Bytes -= oldest->second.Bytes;
        state_->Entries.erase(oldest);
        ++state_->Evictions;
    }
    // Measured after the evictions, so the peak stays within the byte limit.
    state_->PeakBytes = std::max(state_->PeakBytes, state_->Bytes);
    return image;
}

} // namespace Orvex::Native::Motion::Sources
