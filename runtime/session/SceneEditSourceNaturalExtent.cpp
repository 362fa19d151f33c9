/*
 * Finds the width and height a source is treated as having while its scene is edited, by trying
 * sources of that size in a fixed order and returning the first usable one. An explicit size comes
 * first, then what is running (graphics session, provider session), then what is saved or can be
 * read from an image file, and last the size settings or the layout. Dynamic media and dynamic
 * text get the renderer's box around their content instead of the bare content size. Some branches
 * limit the result through WithinRange, others return it as found.
 */
#include "runtime/session/SceneEditSourceNaturalExtent.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/session/RenderStateBuild.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr double kLargestSide = 16384.0;
constexpr std::uint32_t kDynamicTextContentWidth = 320;

// A found side within 1 to 16384 is kept; anything else stands for the layout's side.
double WithinRange(double value, std::uint32_t layoutSide) noexcept
{
    // A side out of range is replaced, not clamped: 20000 on a layout side of 1920 gives 1920, not
    // 16384. NaN fails both comparisons and is replaced too. The result is never below 1, even for
    // a layout side of 0.
    if (value >= 1.0 && value <= kLargestSide)
    {
        return value;
    }
    return layoutSide == 0 ? 1.0 : static_cast<double>(layoutSide);
}

// Each side is judged alone, so proportions can change: 20000 by 500 on a 1920 by 1080 layout
// becomes 1920 by 500.
std::pair<double, double> WithinRange(double width, double height, const Core::LayoutRecord& layout) noexcept
{
    return {WithinRange(width, layout.width), WithinRange(height, layout.height)};
}

const Core::SourceSettingRecord* FindSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    // With duplicate keys the first setting wins.
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

const Core::SourceSettingRecord* FindIntegerSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    const Core::SourceSettingRecord* setting = FindSetting(source, key);
    // A setting of another kind counts as absent, so int64Value is read only where it applies.
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Int64 ? setting : nullptr;
}

std::wstring TextSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    const Core::SourceSettingRecord* setting = FindSetting(source, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Text ? setting->value.textValue
                                                                                     : std::wstring();
}

// The image file's pixel size, 0 by 0 when the path is empty or the file cannot be read.
std::pair<std::uint32_t, std::uint32_t> ProbeImageSize(const std::wstring& path)
{
    if (path.empty())
    {
        return {0, 0};
    }
    Media::Sources::ImageSourceFileProbe probe;
    if (!Media::Sources::ProbeImageSourceFile(path, probe).Succeeded())
    {
        return {0, 0};
    }
    return {probe.width, probe.height};
}

// The box the renderer gives a dynamic source around content of that size.
std::pair<double, double> DynamicBox(const Core::SourceDefinitionRecord& source, std::uint32_t contentWidth,
                                     std::uint32_t contentHeight)
{
    Graphics::SceneRenderSource render;
    render.sourceType = static_cast<std::int32_t>(source.source_type_value);
    // Only the aspect ratio is handed to the box plan, and without that setting the plan gets an
    // empty settings list.
    if (const Core::SourceSettingRecord* ratio = FindSetting(source, L"aspectRatio"))
    {
        render.settings.push_back(ToGraphicsSourceSetting(*ratio));
    }
    const Graphics::GeneratedSources::DynamicBoxPlan plan =
        Graphics::GeneratedSources::BuildDynamicBoxPlan(render, contentWidth, contentHeight);
    return {static_cast<double>(plan.Width), static_cast<double>(plan.Height)};
}

bool IsType(const Core::SourceDefinitionRecord& source, Core::SourceType type) noexcept
{
    return source.source_type_value == static_cast<std::uint32_t>(type);
}

// The video size the provider's running session reports, 0 by 0 without one.
std::pair<std::uint32_t, std::uint32_t> ProviderVideoSize(const Providers::SourceProviderCatalog& catalog,
                                                          const std::wstring& sourceId)
{
    // The shared pointer keeps the session alive while it is queried, even if the catalog lets go
    // of it meanwhile.
    const std::shared_ptr<Providers::SourceProviderSession> session = catalog.FindSession(sourceId);
    Providers::SourceProviderPlaybackSnapshot playback;
    if (!session || !session->TryGetPlaybackSnapshot(playback) || !playback.available)
    {
        return {0, 0};
    }
    return {playback.naturalWidth, playback.naturalHeight};
}

} // namespace

std::pair<double, double> ResolveSceneEditSourceNaturalExtent(const Core::LayoutRecord& layout,
                                                              const Core::SourceDefinitionRecord& source,
                                                              const Providers::SourceProviderCatalog* catalog,
                                                              const Graphics::GraphicsSession* graphics)
{
    // An explicit size overrides even what a running session reports and skips the range check.
    if (const auto explicitSize = Core::SourceDimensions::Read(source))
    {
        return {explicitSize->width, explicitSize->height};
    }
    const bool natural = Core::SourceTypeRegistry::UsesNaturalSizePlacement(source.source_type_value);
    if (graphics != nullptr && natural)
    {
        // The width is in the upper 32 bits and the height in the lower: 1920 by 1080 arrives as
        // 1920 * 2^32 + 1080. A zero in either half means no usable size, and the search goes on.
        const std::uint64_t packed = graphics->SourceVideoDimensions(source.id);
        const auto width = static_cast<std::uint32_t>(packed >> 32);
        const auto height = static_cast<std::uint32_t>(packed & 0xFFFFFFFFu);
        if (width != 0 && height != 0)
        {
            return {static_cast<double>(width), static_cast<double>(height)};
        }
    }
    if (catalog != nullptr)
    {
        const auto [width, height] = ProviderVideoSize(*catalog, source.id);
        if (width != 0 && height != 0)
        {
            // For dynamic media the video is only the content, so its size goes into the box plan
            // and not straight to the caller.
            if (IsType(source, Core::SourceType::DynamicMedia))
            {
                return DynamicBox(source, width, height);
            }
            return WithinRange(width, height, layout);
        }
    }
    // The saved size is used only after both running sessions gave none, since it may be older
    // than what they report.
    if (natural)
    {
        const auto [width, height] = Core::SourceGroups::SavedVideoDimensions(source);
        if (width != 0 && height != 0)
        {
            return {static_cast<double>(width), static_cast<double>(height)};
        }
    }
    if (IsType(source, Core::SourceType::Image))
    {
        // This opens the file on each call that gets this far; an empty path or a failed probe
        // falls through to the size settings at the end.
        const auto [width, height] = ProbeImageSize(TextSetting(source, L"filePath"));
        if (width != 0 && height != 0)
        {
            return WithinRange(width, height, layout);
        }
    }
    if (IsType(source, Core::SourceType::Scene))
    {
        // A nested scene fills the layout; a layout side of 0 becomes 1 so that the extent is
        // never zero.
        return {layout.width == 0 ? 1.0 : static_cast<double>(layout.width),
                layout.height == 0 ? 1.0 : static_cast<double>(layout.height)};
    }
    if (IsType(source, Core::SourceType::DynamicMedia))
    {
        // Any kind other than Image, and an image that cannot be read, passes 0 by 0 and leaves
        // the box to the plan.
        const auto [width, height] = TextSetting(source, L"mediaKind") == L"Image"
                                         ? ProbeImageSize(TextSetting(source, L"imageFilePath"))
                                         : std::pair<std::uint32_t, std::uint32_t>{0, 0};
        return DynamicBox(source, width, height);
    }
    if (IsType(source, Core::SourceType::DynamicText))
    {
        // Text has no pixel size to probe, so the plan gets a fixed content width and a height of
        // 0.
        return DynamicBox(source, kDynamicTextContentWidth, 0);
    }
    // The template key is tried only when the first key has no integer value. A stored width of 0
    // still counts as found: with a templateWidth of 640 and a layout width of 1920 the result is
    // 1920, because WithinRange rejects the 0.
    const auto side = [&](std::wstring_view key, std::wstring_view templateKey) -> double
    {
        const Core::SourceSettingRecord* setting = FindIntegerSetting(source, key);
        if (setting == nullptr)
        {
            setting = FindIntegerSetting(source, templateKey);
        }
        return setting == nullptr ? 0.0 : static_cast<double>(setting->value.int64Value);
    };
    return WithinRange(side(L"width", L"templateWidth"), side(L"height", L"templateHeight"), layout);
}

} // namespace Orvex::Native::Runtime
