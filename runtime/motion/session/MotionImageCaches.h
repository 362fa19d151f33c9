#pragma once

#include "runtime/motion/session/MotionRemoteImageCache.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Orvex::Native::Motion
{
struct MotionTemplateDocumentSnapshot;
}

namespace Orvex::Native::Motion::Sources
{

// Figures of the decoded template image cache.
struct MotionImageAssetCacheDiagnostics
{
    std::uint64_t Hits = 0;
    std::uint64_t Misses = 0;
    std::uint64_t Evictions = 0;
    std::uint64_t Oversized = 0;
    std::uint64_t Entries = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t PeakBytes = 0;
};

// A decoded template image: BGRA, straight alpha, rows top to bottom.
struct MotionDocumentBgraFrame
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Stride = 0;
    std::shared_ptr<const std::uint8_t[]> Pixels;
};

// Decodes the first frame of an image file into BGRA. The media layer, which owns the
// decoders, hands one to the cache. `Pixels` must hold at least Height x Stride bytes,
// which is the size the cache accounts for; false with the reason in the text on failure.
using MotionImageDecoder =
    std::function<bool(const std::filesystem::path& file, MotionDocumentBgraFrame& frame, std::wstring& error)>;

// The most entries and pixel bytes the cache keeps; a larger image is handed out uncached.
inline constexpr std::size_t kMotionImageAssetCacheEntryLimit = 32;
inline constexpr std::uint64_t kMotionImageAssetCacheByteLimit = 134'217'728;

// Decoded template images by cache key. Locks itself, so callers need no other lock.
class MotionImageAssetCache
{
public:
    struct State
    {
        struct Entry
        {
            std::shared_ptr<const MotionDocumentBgraFrame> Image;
            std::uint64_t Stamp = 0;
            std::uint64_t LastUse = 0;
            std::uint64_t Bytes = 0;
        };

        mutable std::mutex Mutex;
        std::map<std::wstring, Entry> Entries;
        std::uint64_t Hits = 0;
        std::uint64_t Misses = 0;
        std::uint64_t Evictions = 0;
        std::uint64_t Oversized = 0;
        std::uint64_t Bytes = 0;
        std::uint64_t PeakBytes = 0;
        std::uint64_t UseClock = 0;
    };

    // Without a decoder every miss fails as "decoder is unavailable".
    explicit MotionImageAssetCache(MotionImageDecoder decoder = {});
    MotionImageAssetCache(const MotionImageAssetCache&) = delete;
    MotionImageAssetCache& operator=(const MotionImageAssetCache&) = delete;

    // The decoded image of a package reference or an absolute file, shared and immutable;
    // empty with the reason in `error`. Decoding runs without the lock.
    std::shared_ptr<const MotionDocumentBgraFrame> Load(const MotionTemplateDocumentSnapshot& document,
                                                        std::wstring_view reference, std::wstring& error);

    MotionImageAssetCacheDiagnostics DiagnosticsSnapshot() const;
    // Drops every entry; the counters keep counting.
    void Clear();

private:
    std::unique_ptr<State> state_;
    MotionImageDecoder decoder_;
};

} // namespace Orvex::Native::Motion::Sources
