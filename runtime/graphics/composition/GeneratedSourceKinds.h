#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

// The sources the compositor draws itself rather than from provider frames, when their
// image textures may be dropped, and the playback clocks of animated image assets. The
// registries belong to the backend and are used on the render thread only.
namespace Orvex::Native::Graphics::GeneratedSources
{

enum class GeneratedSourceKind : std::int32_t
{
    None = 0,
    Image = 1,
    DynamicMediaImage = 2,
    TextGdi = 3,
    DynamicText = 4,
    ImageSequence = 5,
    ImageSlideShow = 6,
    Solid = 7,
    Gradient = 8,
    Noise = 9,
    Draw = 10,
};

bool IsDynamicMediaVideoSource(const SceneRenderSource& source);
GeneratedSourceKind Kind(const SceneRenderSource& source);
bool IsRendererGeneratedSource(const SceneRenderSource& source);
bool IsImageSource(const SceneRenderSource& source);
bool IsTextSource(std::int32_t sourceType) noexcept;
bool IsImageSequenceSource(std::int32_t sourceType) noexcept;
bool IsImageSlideShowSource(std::int32_t sourceType) noexcept;
bool IsSolidSource(std::int32_t sourceType) noexcept;
bool IsGradientSource(std::int32_t sourceType) noexcept;
bool IsNoiseSource(std::int32_t sourceType) noexcept;
bool IsDrawSource(std::int32_t sourceType) noexcept;

// Documents and dynamic media videos take their content transitions from provider frames.
bool UsesProviderContentTransition(const SceneRenderSource& source);
// Changes whenever the visible content of a provider-fed source changes.
std::wstring ProviderContentIdentity(const SceneRenderSource& source, std::uint64_t contentKey);

// The source id of an image source, else empty.
std::wstring_view ImageAssetSourceId(const SceneRenderSource& source);
// Whether the source's textures must survive the next prune.
bool RetainImageSourceTextures(const SceneRenderSource& source);

// US "image-source" US sourceId US plainKey, or the plain key when the id is empty.
std::wstring ImageAssetCacheKey(std::wstring plainKey, std::wstring_view sourceId);
// Keys not tied to an image source are always kept; the others while their id is retained.
bool ImageAssetCacheKeyIsRetained(std::wstring_view key, const std::set<std::wstring>& retained);

// Ids of the image sources whose assets were used since the last prune.
class ImageAssetUsage
{
public:
    void MarkUsed(std::wstring_view sourceId);
    // Adds every used id to the set and empties the usage.
    void RetainUsedSources(std::set<std::wstring>& retained);

private:
    std::set<std::wstring> used_;
};

class AnimationClockRegistry
{
public:
    struct Clock
    {
        std::wstring Identity;
        double ElapsedSeconds = 0.0;
        double LastTimeSeconds = 0.0;
        bool Valid = false;
        bool Warmup = false;
    };

    // The animation time of the source's asset at the render time; another identity or
    // time running backwards restarts the clock.
    double Resolve(const std::wstring& sourceId, const std::wstring& identity, double nowSeconds);
    // The next advance after a slow asset load counts at most one 60 Hz frame.
    void MarkWarmup(const std::wstring& sourceId, const std::wstring& identity);
    void Remove(const std::wstring& sourceId);
    void Prune(const std::set<std::wstring>& keep);
    void Clear() noexcept;

    const Clock* Find(const std::wstring& sourceId) const;

private:
    std::unordered_map<std::wstring, Clock> clocks_;
};

bool IsSupportedImagePath(const std::filesystem::path& path);

} // namespace Orvex::Native::Graphics::GeneratedSources
