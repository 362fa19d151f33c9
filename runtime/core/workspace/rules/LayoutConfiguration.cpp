/*
 * Checks a layout against its render settings and the preset catalog, and tests layout names for
 * duplicates within a collection. Validation runs from cheap field checks to catalog lookups and
 * stops at the first failure, so the order decides which error is reported. The resolved video
 * preset is kept until the end, where the layout's size and frame rate are compared with it. Both
 * functions only read their arguments.
 */
#include "runtime/core/workspace/rules/LayoutConfiguration.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>

namespace Orvex::Native::Core
{

CoreResult ValidateLayoutConfiguration(const LayoutRecord& layout, const std::vector<LayoutPresetOptionRecord>& catalog)
{
    if (CoreResult result = ValidateDirectRenderSettings(layout); result.Failed())
    {
        return result;
    }
    // The unsigned cast lets one comparison cover both ends: 0 to 5 pass, 6 fails, and a negative
    // value such as -1 becomes 4294967295 and fails too.
    if (static_cast<std::uint32_t>(layout.layout_type) >= 6)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout type is not recognized.");
    }
    if (layout.width == 0 || layout.height == 0)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout size must be positive.");
    }
    if (layout.frame_rate_num == 0 || layout.frame_rate_den == 0)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout frame rate must be positive.");
    }
    for (const std::wstring* id : {&layout.video_preset_id, &layout.audio_preset_id, &layout.codec_profile_id,
                                   &layout.video_color_profile_id, &layout.resize_policy_id})
    {
        if (IsBlank(*id))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout render profile identifiers are required.");
        }
    }
    const std::optional<LayoutPresetOptionRecord> video =
        ResolveRenderPreset(catalog, LayoutPresetOptionKind::VideoPreset, layout.video_preset_id, layout);
    if (!video)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout video preset is not recognized.");
    }
    // Relies on the order of the scope values: Designer and whatever is numbered above it are
    // refused for a layout.
    if (static_cast<std::uint32_t>(video->scope) >= static_cast<std::uint32_t>(PresetScopeKind::Designer))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.4003fe3fb00ca3ed");
    }
    // Each row ties a preset kind to the layout's id and its own error text. The id pointers
    // borrow from the layout, which outlives this local table.
    const struct
    {
        LayoutPresetOptionKind kind;
        const std::wstring* id;
        const wchar_t* unknown;
    } components[] = {
        {LayoutPresetOptionKind::AudioPreset, &layout.audio_preset_id, L"Core layout audio preset is not recognized."},
        {LayoutPresetOptionKind::CodecProfile, &layout.codec_profile_id,
         L"Core layout codec profile is not recognized."},
        {LayoutPresetOptionKind::VideoColorProfile, &layout.video_color_profile_id,
         L"Core layout video color profile is not recognized."},
        {LayoutPresetOptionKind::ResizePolicy, &layout.resize_policy_id,
         L"Core layout resize policy is not recognized."},
    };
    for (const auto& component : components)
    {
        if (!ResolveRenderPreset(catalog, component.kind, *component.id, layout))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, component.unknown);
        }
    }
    // The match is exact, not by ratio. With a preset rate of 60, a layout rate of 60/1 passes,
    // while 120/2 and 60000/1001 fail because the denominator must be 1.
    if (layout.width != video->width || layout.height != video->height ||
        static_cast<std::uint32_t>(layout.frame_rate_num) != video->frameRate || layout.frame_rate_den != 1)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core layout dimensions must match the selected video preset.");
    }
    return CoreOk();
}

bool LayoutNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                      std::wstring_view excludedId)
{
    // Skipping the excluded id lets a layout keep its own name, or change only its case, without
    // colliding with itself.
    return std::any_of(snapshot.layouts.begin(), snapshot.layouts.end(),
                       [&](const LayoutRecord& layout) {
                           return layout.collection_id == collectionId && layout.id != excludedId &&
                                  EqualIgnoreCase(layout.name, name);
                       });
}

} // namespace Orvex::Native::Core
