/*
 * Classifies scene sources by type and supports the caching and playback of image assets. Kind
 * maps a source's type to a generated kind, and the generated-source and image-source checks build
 * on it. Cache keys of image sources embed the source id, so a prune can read it back and test it
 * against a retained set, which ImageAssetUsage supplies from the ids marked since its last
 * hand-over. AnimationClockRegistry turns render times into elapsed time per source; Resolve has
 * to create a clock before MarkWarmup or Find can reach it.
 */
#include "runtime/graphics/composition/GeneratedSourceKinds.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

#include <cmath>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

using Core::SourceType;

constexpr wchar_t kSeparator = L'\x1F';
// One separator, 12 characters and another separator make the 14 asserted below. The first hex
// escape ends at the i, which is no hex digit.
constexpr std::wstring_view kImageSourcePrefix = L"\x1Fimage-source\x1F";
static_assert(kImageSourcePrefix.size() == 14);

bool Is(std::int32_t sourceType, SourceType type) noexcept
{
    return static_cast<std::uint32_t>(sourceType) == static_cast<std::uint32_t>(type);
}

constexpr double kWarmupLimitSeconds = 0.08;
constexpr double kWarmupStepSeconds = 1.0 / 60.0;

} // namespace

// The kind must match exactly, including case. A source without the setting reads as None, so Kind
// treats it as a dynamic media image.
bool IsDynamicMediaVideoSource(const SceneRenderSource& source)
{
    return Is(source.sourceType, SourceType::DynamicMedia) &&
           SourceSettings::Text(source, L"mediaKind", L"None") == L"Video";
}

GeneratedSourceKind Kind(const SceneRenderSource& source)
{
    switch (static_cast<SourceType>(static_cast<std::uint32_t>(source.sourceType)))
    {
    case SourceType::Image: return GeneratedSourceKind::Image;
    case SourceType::TextGdi: return GeneratedSourceKind::TextGdi;
    case SourceType::DynamicText: return GeneratedSourceKind::DynamicText;
    case SourceType::Solid: return GeneratedSourceKind::Solid;
    case SourceType::ImageSlideShow: return GeneratedSourceKind::ImageSlideShow;
    case SourceType::ImageSequence: return GeneratedSourceKind::ImageSequence;
    case SourceType::Gradient: return GeneratedSourceKind::Gradient;
    case SourceType::Noise: return GeneratedSourceKind::Noise;
    case SourceType::Draw: return GeneratedSourceKind::Draw;
    case SourceType::DynamicMedia:
        return IsDynamicMediaVideoSource(source) ? GeneratedSourceKind::None : GeneratedSourceKind::DynamicMediaImage;
    default: return GeneratedSourceKind::None;
    }
}

bool IsRendererGeneratedSource(const SceneRenderSource& source)
{
    return Kind(source) != GeneratedSourceKind::None;
}

bool IsImageSource(const SceneRenderSource& source)
{
    const GeneratedSourceKind kind = Kind(source);
    return kind == GeneratedSourceKind::Image || kind == GeneratedSourceKind::DynamicMediaImage;
}

bool IsTextSource(std::int32_t sourceType) noexcept
{
    return Is(sourceType, SourceType::TextGdi) || Is(sourceType, SourceType::DynamicText);
}

bool IsImageSequenceSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::ImageSequence); }
bool IsImageSlideShowSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::ImageSlideShow); }
bool IsSolidSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::Solid); }
bool IsGradientSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::Gradient); }
bool IsNoiseSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::Noise); }
bool IsDrawSource(std::int32_t sourceType) noexcept { return Is(sourceType, SourceType::Draw); }

bool UsesProviderContentTransition(const SceneRenderSource& source)
{
    return Is(source.sourceType, SourceType::PdfDocument) || IsDynamicMediaVideoSource(source);
}

// A document combines the key with its view mode, for example 42/Fit, so changing the mode alone
// changes the identity. Other sources are identified by file path and ignore contentKey.
std::wstring ProviderContentIdentity(const SceneRenderSource& source, std::uint64_t contentKey)
{
    if (Is(source.sourceType, SourceType::PdfDocument))
    {
        return std::to_wstring(contentKey) + L"/" + SourceSettings::Text(source, L"pdfViewMode", L"Fit");
    }
    return SourceSettings::Text(source, L"filePath", L"");
}

// The view points into source.id, so it must not outlive the source or a change of its id.
std::wstring_view ImageAssetSourceId(const SceneRenderSource& source)
{
    return IsImageSource(source) ? std::wstring_view(source.id) : std::wstring_view();
}

// Only an image source with an id and no texture hold can give up its textures, and then only when
// its unload setting is on.
bool RetainImageSourceTextures(const SceneRenderSource& source)
{
    if (!IsImageSource(source) || source.id.empty() || source.textureHold != 0)
    {
        return true;
    }
    return !SourceSettings::Boolean(source, L"unloadWhenNotShowing", false);
}

std::wstring ImageAssetCacheKey(std::wstring plainKey, std::wstring_view sourceId)
{
    if (sourceId.empty())
    {
        return plainKey;
    }
    std::wstring key;
    key.reserve(kImageSourcePrefix.size() + sourceId.size() + 1 + plainKey.size());
    key.append(kImageSourcePrefix).append(sourceId).push_back(kSeparator);
    key.append(plainKey);
    return key;
}

bool ImageAssetCacheKeyIsRetained(std::wstring_view key, const std::set<std::wstring>& retained)
{
    if (!key.starts_with(kImageSourcePrefix))
    {
        return true;
    }
    // The first separator after the prefix ends the id, so an id must not contain that character,
    // while the plain key may. A prefixed key without it names no source and is not retained.
    const std::size_t separator = key.find(kSeparator, kImageSourcePrefix.size());
    if (separator == std::wstring_view::npos)
    {
        return false;
    }
    const std::wstring_view id = key.substr(kImageSourcePrefix.size(), separator - kImageSourcePrefix.size());
    return retained.find(std::wstring(id)) != retained.end();
}

void ImageAssetUsage::MarkUsed(std::wstring_view sourceId)
{
    if (!sourceId.empty())
    {
        used_.emplace(sourceId);
    }
}

void ImageAssetUsage::RetainUsedSources(std::set<std::wstring>& retained)
{
    // The merge moves set nodes without copying strings. Ids already present in the target stay
    // behind in used_, hence the clear.
    retained.merge(used_);
    used_.clear();
}

double AnimationClockRegistry::Resolve(const std::wstring& sourceId, const std::wstring& identity, double nowSeconds)
{
    // An unknown source gets a default clock here, whose Valid flag is false, so it takes the
    // restart path below.
    Clock& clock = clocks_[sourceId];
    const bool positive = std::isfinite(nowSeconds) && nowSeconds > 0.0;
    if (positive && clock.Valid && clock.Identity == identity && nowSeconds >= clock.LastTimeSeconds)
    {
        // Repeated calls at one render time return the same elapsed time and leave a warmup mark
        // in place for the next real advance.
        if (nowSeconds == clock.LastTimeSeconds)
        {
            return clock.ElapsedSeconds;
        }
        double delta = nowSeconds - clock.LastTimeSeconds;
        // After a mark, a gap of 0.5 s advances the clock by 1/60 s, while a gap of 0.05 s is
        // within the limit and counts in full. The mark is used up either way.
        if (clock.Warmup && delta > kWarmupLimitSeconds)
        {
            delta = kWarmupStepSeconds;
        }
        clock.Warmup = false;
        clock.ElapsedSeconds += std::max(delta, 0.0);
        clock.LastTimeSeconds = nowSeconds;
        return clock.ElapsedSeconds;
    }
    // A restart replaces the whole clock, so a pending warmup mark is dropped too.
    clock = Clock{identity, 0.0, positive ? nowSeconds : 0.0, true, false};
    return 0.0;
}

void AnimationClockRegistry::MarkWarmup(const std::wstring& sourceId, const std::wstring& identity)
{
    const auto found = clocks_.find(sourceId);
    // A mark for an asset the source has since replaced is ignored, and no clock is created for an
    // unknown source.
    if (found != clocks_.end() && found->second.Identity == identity)
    {
        found->second.Warmup = true;
    }
}

void AnimationClockRegistry::Remove(const std::wstring& sourceId)
{
    clocks_.erase(sourceId);
}

void AnimationClockRegistry::Prune(const std::set<std::wstring>& keep)
{
    std::erase_if(clocks_, [&](const auto& entry) { return keep.find(entry.first) == keep.end(); });
}

void AnimationClockRegistry::Clear() noexcept
{
    clocks_.clear();
}

// The pointer stays valid while other clocks are added, but not after this entry is removed,
// pruned or cleared.
const AnimationClockRegistry::Clock* AnimationClockRegistry::Find(const std::wstring& sourceId) const
{
    const auto found = clocks_.find(sourceId);
    return found == clocks_.end() ? nullptr : &found->second;
}

bool IsSupportedImagePath(const std::filesystem::path& path)
{
    // Only the name is examined, not the file's content. The extension keeps its leading dot, as
    // the entries below do, and a path without an extension matches none of them.
    const std::wstring extension =
        Core::Text::AsciiLowered(Core::Text::TrimWideSpace(path.extension().wstring()));
    for (const wchar_t* supported : {L".bmp", L".tga", L".gif", L".jpeg", L".jpg", L".jxr", L".png", L".webp"})
    {
        if (extension == supported)
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Graphics::GeneratedSources
