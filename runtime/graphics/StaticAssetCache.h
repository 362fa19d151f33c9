#pragma once

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/StaticImageTexture.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Image and cube LUT files decoded once into GPU textures, keyed by path, frame and
// owning image source, and reloaded only when the file's write time or size changes.
// Animated GIFs keep every frame here and pick the one to show from a per-source clock.
// The backend holds one cache; render thread only.
namespace Orvex::Native::Graphics
{

struct SourceTextureResource;

// One cached file frame.
struct StaticAssetResource
{
    std::shared_ptr<StaticImageTexture> texture;
    std::filesystem::file_time_type writeTime{};
    std::uintmax_t fileSize = 0;
    std::uint32_t frame = 0; // the decoded image frame; 0 for still images and LUTs
};

// The frame timing of one animated file as it was when inspected.
struct AnimationMetadataResource
{
    std::vector<std::uint64_t> frameDurationsNanoseconds;
    std::uint64_t totalDurationNanoseconds = 0;
    std::filesystem::file_time_type writeTime{};
    std::uintmax_t fileSize = 0;
};

class StaticAssetCache
{
public:
    static constexpr std::size_t kMaximumEntries = 512;

    // The entry of frame `frame` of the file at `path` (absolute), loading it when it is
    // new or the file changed; nothing for an empty path. A ".cube" file is read as a
    // LUT when `allowCubeLut` is set. `owner` (an image source id, may be empty) keeps
    // the entry apart from other users of the file; `label` and `kind` name the upload
    // in the frame diagnostics. Throws GraphicsException; a failed load leaves an
    // existing entry as it was. The pointer stays valid until the entry is pruned.
    const StaticAssetResource* Load(const GraphicsDevice& device, std::wstring_view path, bool allowCubeLut,
                                    std::uint32_t frame, std::wstring_view owner, std::wstring_view label,
                                    std::wstring_view kind);
    // The unowned entry of the path and frame as cached, without touching the file.
    const StaticAssetResource* Find(std::wstring_view path, bool allowCubeLut, std::uint32_t frame) const;
    // The frame of the source's image to show at render time `timeSeconds`: every frame
    // of an animated GIF is loaded on first use (when all of them fit in the cache) and
    // the source's clock in `clocks` picks one; any other file shows frame 0. An image
    // source is marked in `usage`, which keeps its entries at the next prune. The clocks
    // and the usage belong to the backend, which prunes them with the same ids.
    const StaticAssetResource* LoadTimed(const GraphicsDevice& device, const SceneRenderSource& source,
                                         std::wstring_view path, bool linearAlpha, double timeSeconds,
                                         GeneratedSources::AnimationClockRegistry& clocks,
                                         GeneratedSources::ImageAssetUsage& usage);

    // Drops the entries and animations owned by image sources missing from `retained`
    // (which should include the sources used since the previous prune); unowned
    // entries stay.
    void Prune(const std::set<std::wstring>& retained);
    void Clear() noexcept;

    std::size_t Size() const noexcept { return entries_.size(); }
    // Calls `visit` with every cached file frame, in no particular order.
    template <typename Visit> void ForEachEntry(Visit&& visit) const
    {
        for (const auto& [key, entry] : entries_)
        {
            visit(entry);
        }
    }
    const AnimationMetadataResource* FindAnimation(std::wstring_view ownedKey) const;

    static std::wstring InnerKey(std::wstring_view path, bool cubeLut, std::uint32_t frame);
    // The clock identity of a source's animated file: it restarts when the file, the
    // source type or the alpha mode changes.
    static std::wstring AnimationClockKey(std::wstring_view canonicalPath, std::int32_t sourceType,
                                          bool linearAlpha, std::filesystem::file_time_type writeTime);

private:
    std::unordered_map<std::wstring, StaticAssetResource> entries_;
    std::unordered_map<std::wstring, AnimationMetadataResource> animations_;
};

// A cached asset as a drawable source texture: a full-range sRGB BGRA picture whose
// content revision and texture identity are `revision`, keeping the asset alive.
SourceTextureResource StaticAssetView(const StaticAssetResource& asset, std::uint64_t revision);

} // namespace Orvex::Native::Graphics
