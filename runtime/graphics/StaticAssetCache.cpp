/*
 * Serves image and cube LUT files as GPU textures and reuses a decoded file while its write time
 * and size still match. Load inspects the file, builds a key, and either returns the matching
 * entry or decodes into a new texture and stores it. LoadTimed works on top of it for a scene
 * source: it turns render time into a frame number through the animation metadata and the caller's
 * clocks, then lets Load fetch that frame. Textures and animation metadata sit in two maps, which
 * Prune and Clear trim together. StaticAssetView wraps an entry for drawing.
 */
#include "runtime/graphics/StaticAssetCache.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/SourceTextureResource.h"
#include "runtime/graphics/composition/CubeLutFiles.h"
#include "runtime/graphics/composition/ImageSequenceSources.h"

#include <chrono>
#include <optional>
#include <system_error>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Diagnostics = Runtime::Diagnostics;

// Path text can hold digits and words like those in the other key parts, so a control character
// marks where one part ends.
constexpr wchar_t kSeparator = L'\x1F';

// What the file system reports about a file at one moment. Load and LoadTimed compare the write
// time and size with those stored beside a cached result, and a difference in either makes them
// read the file again.
struct FileState
{
    std::filesystem::path canonical;
    std::filesystem::file_time_type writeTime{};
    std::uintmax_t size = 0;
};

// Nothing for text that is not Unicode or holds a NUL, which the file system would
// read as the end of a shorter path.
std::optional<std::filesystem::path> NativePath(std::wstring_view text)
{
    std::string utf8;
    if (text.find(L'\0') != std::wstring_view::npos || !Core::Text::TryWideToUtf8(text, utf8))
    {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(utf8));
}

// The canonical form of an absolute path that names a regular file, with its write
// time and size; each failure throws the caller's message.
FileState InspectFile(const std::filesystem::path& path, const char* unavailable, const char* noTime,
                      const char* noSize)
{
    std::error_code error;
    FileState state;
    // weakly_canonical accepts a path whose last parts do not exist, so its success does not prove
    // that the file is there; the regular-file test below does. Symbolic links are resolved, so
    // decoding reads the target.
    state.canonical = std::filesystem::weakly_canonical(path, error);
    if (error || !std::filesystem::is_regular_file(state.canonical, error) || error)
    {
        throw GraphicsException(unavailable, 2);
    }
    state.writeTime = std::filesystem::last_write_time(state.canonical, error);
    if (error)
    {
        throw GraphicsException(noTime, 5);
    }
    state.size = std::filesystem::file_size(state.canonical, error);
    if (error)
    {
        throw GraphicsException(noSize, 5);
    }
    return state;
}

// Gives the canonical path as wide text for the animation and clock keys. A symbolic link can lead
// to a name that is not valid UTF-8 even when the given path was, and that throws here.
std::wstring CanonicalText(const std::filesystem::path& canonical, const char* unavailable)
{
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(canonical.native(), text))
    {
        throw GraphicsException(unavailable, 2);
    }
    return text;
}

// Decides by the name alone, without opening the file. The last path component counts, so
// "/a.gif/still" is not animated, while "/a/clip.GIF" is because case is ignored. A name whose
// only dot comes first, such as ".gif", has no extension.
bool IsAnimatedPath(std::wstring_view path)
{
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring_view::npos || dot == 0)
    {
        return false;
    }
    return Core::Text::AsciiLowered(Core::Text::TrimWideSpace(name.substr(dot))) == L".gif";
}

void RecordUpload(std::wstring_view label, std::wstring_view kind, bool cubeLut, const StaticImageTexture& texture)
{
    const std::wstring_view owner = label.empty() ? std::wstring_view(L"renderer-assets") : label;
    const std::wstring_view area = !kind.empty() ? kind : cubeLut ? std::wstring_view(L"cube-lut")
                                                                  : std::wstring_view(L"image-asset");
    // A LUT texel has four 16-bit channels and takes 8 bytes, an image pixel takes 4. The cast
    // comes before the product so that large sides cannot overflow 32 bits; a 1920 by 1080 image
    // gives 8,294,400 bytes.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(texture.Width()) * texture.Height() * (cubeLut ? 8u : 4u);
    Diagnostics::RecordVisualFrameBoundary(
        Diagnostics::VisualFrameBoundaryKind::Upload, Diagnostics::VisualFramePathKind{2}, owner, area,
        cubeLut ? L"static LUT retained upload" : L"compressed image retained upload", 1, bytes, 0, false, {});
    Diagnostics::RecordVisualFrameBoundary(Diagnostics::VisualFrameBoundaryKind::TextureAllocation,
                                           Diagnostics::VisualFramePathKind{1}, owner, area,
                                           cubeLut ? L"static LUT GPU texture" : L"static image GPU texture", 1,
                                           0, 0, false, {});
}

} // namespace

// The leading word keeps a file read as a LUT apart from the same file read as an image. Frame 3
// of "/a.gif" gives "image", "/a.gif" and "3" joined by separators; a LUT key ends after the path
// because a LUT has no frames.
std::wstring StaticAssetCache::InnerKey(std::wstring_view path, bool cubeLut, std::uint32_t frame)
{
    std::wstring key(cubeLut ? L"cube" : L"image");
    key.push_back(kSeparator);
    key.append(path);
    if (!cubeLut)
    {
        key.push_back(kSeparator);
        key.append(std::to_wstring(frame));
    }
    return key;
}

// The write time goes in as a nanosecond count, so saving the file again under the same name gives
// a new key. The path should be canonical, or two spellings of one file would get different keys.
std::wstring StaticAssetCache::AnimationClockKey(std::wstring_view canonicalPath, std::int32_t sourceType,
                                                 bool linearAlpha, std::filesystem::file_time_type writeTime)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(writeTime.time_since_epoch());
    std::wstring key(canonicalPath);
    key.push_back(kSeparator);
    key.append(std::to_wstring(sourceType));
    key.push_back(kSeparator);
    key.append(linearAlpha ? L"linear-alpha" : L"premultiplied-alpha");
    key.push_back(kSeparator);
    key.append(std::to_wstring(static_cast<std::int64_t>(nanoseconds.count())));
    return key;
}

// The file is inspected on every call, also when the entry is cached, so a file that has since
// disappeared throws instead of showing its old picture.
const StaticAssetResource* StaticAssetCache::Load(const GraphicsDevice& device, std::wstring_view path,
                                                  bool allowCubeLut, std::uint32_t frame, std::wstring_view owner,
                                                  std::wstring_view label, std::wstring_view kind)
{
    if (path.empty())
    {
        return nullptr;
    }
    if (path.front() != L'/')
    {
        throw GraphicsException("A GPU asset path is not absolute.", 22);
    }
    const std::optional<std::filesystem::path> native = NativePath(path);
    if (!native)
    {
        throw GraphicsException("A GPU asset file is unavailable.", 2);
    }
    // The stamp is taken before decoding. If the file is rewritten while it is being decoded, the
    // entry keeps the older stamp and the next call sees a difference and reloads.
    const FileState file = InspectFile(*native, "A GPU asset file is unavailable.",
                                       "A GPU asset timestamp is unavailable.", "A GPU asset size is unavailable.");
    const bool cubeLut = allowCubeLut && Assets::IsCubeLutPath(*native);
    // The key uses the path as given, not the canonical one, so two spellings of one file are
    // decoded and counted as two entries.
    const std::wstring key = GeneratedSources::ImageAssetCacheKey(InnerKey(path, cubeLut, frame), owner);

    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second.writeTime == file.writeTime && found->second.fileSize == file.size &&
        found->second.texture && found->second.texture->Texture())
    {
        return &found->second;
    }
    // The limit applies to new keys only. With 512 entries a changed file can still replace its
    // own entry, but an unknown one throws, since nothing is evicted here to make room.
    if (found == entries_.end() && entries_.size() >= kMaximumEntries)
    {
        throw GraphicsException("The Metal GPU asset cache is exhausted.", 12);
    }

    // Decoding goes into a fresh object and the map is touched only after it succeeds. Whoever
    // still shares the old texture keeps it unchanged.
    auto texture = std::make_shared<StaticImageTexture>();
    if (cubeLut)
    {
        const std::optional<Assets::CubeLutPayload> payload = Assets::ParseCubeLutFile(file.canonical);
        if (!payload)
        {
            throw GraphicsException("The cube LUT asset is invalid.", 22);
        }
        texture->LoadCubeLut(device, *payload);
    }
    else
    {
        texture->Load(device, file.canonical, frame);
    }
    RecordUpload(label, kind, cubeLut, *texture);

    // Nothing has been inserted or erased since the lookup, so the iterator is still valid.
    StaticAssetResource& entry = found != entries_.end() ? found->second : entries_[key];
    entry.texture = std::move(texture);
    entry.writeTime = file.writeTime;
    entry.fileSize = file.size;
    entry.frame = frame;
    // An unordered_map keeps its elements in place when it grows, so this pointer survives later
    // loads. A reload of the same key overwrites the entry behind it.
    return &entry;
}

const StaticAssetResource* StaticAssetCache::Find(std::wstring_view path, bool, std::uint32_t frame) const
{
    if (path.empty())
    {
        return nullptr;
    }
    const auto found = entries_.find(InnerKey(path, false, frame));
    return found == entries_.end() ? nullptr : &found->second;
}

const StaticAssetResource* StaticAssetCache::LoadTimed(const GraphicsDevice& device, const SceneRenderSource& source,
                                                       std::wstring_view path, bool linearAlpha, double timeSeconds,
                                                       GeneratedSources::AnimationClockRegistry& clocks,
                                                       GeneratedSources::ImageAssetUsage& usage)
{
    if (path.empty())
    {
        return nullptr;
    }
    const std::wstring_view owner = GeneratedSources::ImageAssetSourceId(source);
    // Marked before anything can throw, so a source whose file fails to load still counts as used.
    usage.MarkUsed(owner);
    const std::wstring_view kind = source.name.empty() ? std::wstring_view(L"generated-image") : source.name;

    std::uint32_t frame = 0;
    if (IsAnimatedPath(path))
    {
        constexpr const char* kUnavailable = "An animated GPU asset is unavailable.";
        constexpr const char* kNoMetadata = "Animated GPU asset metadata is unavailable.";
        if (path.front() != L'/')
        {
            throw GraphicsException("A GPU asset path is not absolute.", 22);
        }
        const std::optional<std::filesystem::path> native = NativePath(path);
        if (!native)
        {
            throw GraphicsException(kUnavailable, 2);
        }
        const FileState file = InspectFile(*native, kUnavailable, kNoMetadata, kNoMetadata);
        const std::wstring canonical = CanonicalText(file.canonical, kUnavailable);
        const std::wstring clockKey = AnimationClockKey(canonical, source.sourceType, linearAlpha, file.writeTime);
        // The clock belongs to the source and key together, so two sources showing the same file
        // can run at different times.
        const double clockTime = clocks.Resolve(source.id, clockKey, timeSeconds);

        const std::wstring animationKey = GeneratedSources::ImageAssetCacheKey(canonical, owner);
        const auto found = animations_.find(animationKey);
        if (found != animations_.end() && found->second.writeTime == file.writeTime &&
            found->second.fileSize == file.size)
        {
            frame = static_cast<std::uint32_t>(GeneratedSources::ResolveTimedFrameIndex(
                found->second.frameDurationsNanoseconds, found->second.totalDurationNanoseconds, clockTime));
        }
        else
        {
            ImageAnimationInspection inspection = StaticImageTexture::InspectAnimation(file.canonical);
            // All frames or none: an animation that does not fit is not remembered, so
            // it cannot creep in frame by frame on later calls.
            const std::size_t frames = inspection.frameDurationsNanoseconds.size();
            // The guard keeps the unsigned subtraction from wrapping. With 500 entries there is
            // room for 12, so a GIF of 20 frames is refused before any of its frames is decoded.
            const std::size_t room = entries_.size() > kMaximumEntries ? 0 : kMaximumEntries - entries_.size();
            if (frames > room)
            {
                animations_.erase(animationKey);
                throw GraphicsException("The retained animated GPU texture budget is exhausted.", 12);
            }
            // This reference stays valid through the loop below, because Load changes only the
            // texture map.
            AnimationMetadataResource& animation = animations_[animationKey];
            animation.frameDurationsNanoseconds = std::move(inspection.frameDurationsNanoseconds);
            animation.totalDurationNanoseconds = inspection.totalDurationNanoseconds;
            animation.writeTime = file.writeTime;
            animation.fileSize = file.size;
            // A GIF with a single frame reports no durations, so this loop and the warmup mark are
            // skipped for it.
            for (std::size_t i = 0; i < frames; ++i)
            {
                Load(device, path, false, static_cast<std::uint32_t>(i), owner, source.id, kind);
            }
            frame = static_cast<std::uint32_t>(GeneratedSources::ResolveTimedFrameIndex(
                animation.frameDurationsNanoseconds, animation.totalDurationNanoseconds, clockTime));
            if (frames > 1)
            {
                clocks.MarkWarmup(source.id, clockKey);
            }
        }
    }
    // After the loop above this normally finds the frame already cached. For a still image it does
    // the whole load, with frame 0.
    return Load(device, path, false, frame, owner, source.id, kind);
}

// Both maps are filtered by the same test on their keys, so the timing of an animation goes along
// with its frames. Pointers to dropped entries are invalid afterwards.
void StaticAssetCache::Prune(const std::set<std::wstring>& retained)
{
    const auto unretained = [&](const auto& entry) {
        return !GeneratedSources::ImageAssetCacheKeyIsRetained(entry.first, retained);
    };
    std::erase_if(entries_, unretained);
    std::erase_if(animations_, unretained);
}

void StaticAssetCache::Clear() noexcept
{
    entries_.clear();
    animations_.clear();
}

SourceTextureResource StaticAssetView(const StaticAssetResource& asset, std::uint64_t revision)
{
    SourceTextureResource view;
    if (asset.texture)
    {
        view.planes[0] = asset.texture->Texture();
        view.width = asset.texture->Width();
        view.height = asset.texture->Height();
    }
    // Shares ownership of the texture object, so the view stays drawable after its entry is
    // reloaded or pruned.
    view.keepAlive = asset.texture;
    view.contentRevision = revision;
    // Nothing here derives the revision from the asset, so the caller has to pass a new value when
    // the picture changes.
    view.textureIdentity = revision;
    view.planeCount = 1;
    view.blendHint = false;
    view.empty = false;
    view.format = {};
    view.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    view.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    view.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    view.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    view.format.width = view.width;
    view.format.height = view.height;
    return view;
}

// The key must have the form LoadTimed builds: the canonical path combined with the image source
// id by ImageAssetCacheKey. The path alone as the source gave it may not match.
const AnimationMetadataResource* StaticAssetCache::FindAnimation(std::wstring_view ownedKey) const
{
    const auto found = animations_.find(std::wstring(ownedKey));
    return found == animations_.end() ? nullptr : &found->second;
}

} // namespace Orvex::Native::Graphics
