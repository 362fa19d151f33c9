/*
 * Checks the layouts of a snapshot and the custom presets for them, returning the first failure or
 * an empty outcome. The rule of exactly one active layout is tested by itself in
 * CheckActiveLayoutCount, while CheckLayouts tests the layouts one by one, including that an
 * active one lies in the active collection. Normalization is tested by computing the normalized
 * form into a local value and comparing it with the stored one, so the records stay as they are.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core::Validation
{
namespace
{

RuleOutcome CheckLayout(const ValidationContext& context, const LayoutRecord& layout)
{
    const DomainSnapshot& snapshot = context.snapshot;
    if (!CollectionExists(snapshot, layout.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core layout references a missing collection.", layout.collection_id);
    }
    // With no active collection in the context, an active layout fails. context.activeCollection
    // must therefore be set before this check runs.
    if (layout.is_active &&
        (context.activeCollection == nullptr || layout.collection_id != context.activeCollection->id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core active layout must belong to the active collection.",
                     layout.id);
    }
    // Types 0 to 5 pass; the unsigned cast makes a negative value fail as well.
    if (static_cast<std::uint32_t>(layout.layout_type) >= 6)
    {
        return Plain(CoreErrorCode::InvalidState, L"Layout type is not part of the approved reference layout catalog.",
                     layout.name);
    }
    // A zero size would leave no picture, and a zero denominator would leave the frame rate
    // undefined.
    if (layout.width == 0 || layout.height == 0 || layout.frame_rate_num == 0 || layout.frame_rate_den == 0)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.ee4c188a6af2921d", layout.name);
    }
    // These ids need to be filled in; whether they name existing records is not tested here.
    if (IsBlank(layout.video_preset_id) || IsBlank(layout.audio_preset_id) || IsBlank(layout.codec_profile_id) ||
        IsBlank(layout.video_color_profile_id) || IsBlank(layout.resize_policy_id))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.8538383701705ecc", layout.name);
    }
    std::vector<std::wstring> normalized;
    if (RuleOutcome failure =
            Forward(NormalizeLayoutDestinationProfileIds(snapshot, layout, layout.destination_profile_ids, normalized)))
    {
        return failure;
    }
    // The vectors are compared element by element, so a difference in order, count or spelling is
    // enough to fail.
    if (normalized != layout.destination_profile_ids)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core layout destination profile ids must be normalized and unique.",
                     layout.id);
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckActiveLayoutCount(ValidationContext& context)
{
    int active = 0;
    for (const LayoutRecord& layout : context.snapshot.layouts)
    {
        active += layout.is_active ? 1 : 0;
    }
    // An empty layout list counts zero and fails, just as two active layouts do.
    if (active != 1)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core domain requires exactly one active layout.");
    }
    return std::nullopt;
}

RuleOutcome CheckLayouts(ValidationContext& context)
{
    for (const LayoutRecord& layout : context.snapshot.layouts)
    {
        if (RuleOutcome failure = CheckLayout(context, layout))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Normalizes a copy of each preset, requires the stored fields to match it, and then searches the
// later entries for a duplicate.
RuleOutcome CheckCustomLayoutPresets(ValidationContext& context)
{
    const std::vector<CustomLayoutPresetRecord>& presets = context.snapshot.custom_layout_presets;
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        const CustomLayoutPresetRecord& preset = presets[i];
        CustomLayoutPresetRecord normalized;
        if (RuleOutcome failure = Forward(NormalizeCustomLayoutPreset(context.snapshot, preset, preset.id, normalized)))
        {
            return failure;
        }
        if (normalized.id != preset.id || normalized.name != preset.name || normalized.details != preset.details ||
            normalized.layout_type != preset.layout_type || normalized.width != preset.width ||
            normalized.height != preset.height || normalized.frame_rate != preset.frame_rate)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core custom layout preset must be normalized.", preset.id);
        }
        for (std::size_t j = i + 1; j < presets.size(); ++j)
        {
            // An id needs to be unique within its kind, so presets of different kinds may share
            // one.
            if (presets[j].kind == preset.kind && presets[j].id == preset.id)
            {
                return Plain(CoreErrorCode::InvalidState, L"Core custom layout preset id is duplicated.", preset.id);
            }
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
