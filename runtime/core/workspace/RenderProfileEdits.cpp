/*
 * Edits the render profiles and custom preset options held in `state_`, each edit being a function
 * handed to RunEdit. A save normalizes the proposed record, replaces or appends it by id, and ends
 * with ValidateState on the changed state; a delete looks the record up, refuses it while
 * something still uses it, and erases it before the same final check. Saves from callers cannot
 * touch a built-in profile, whereas the refresh of the defaults writes the seed records straight
 * over the stored ones. Whether an option is in use depends on the direct sections of its owner as
 * well as on the id stored there.
 */
#include "runtime/core/workspace/RenderProfileEdits.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceSessionEdit.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Custom and built-in render profiles, and the custom options users add to the five
// preset choices of layouts, render profiles and outputs.
namespace Orvex::Native::Core
{
namespace
{

// Whether the owner (a layout, render profile or output profile) names the option in its
// field of that kind without overriding it by a direct section.
template <typename Owner> bool UsesPresetOption(const Owner& owner, std::int32_t kind, std::wstring_view id)
{
    // Stays null only on the path through `default`, which returns before the dereference at the
    // end.
    const std::wstring* field = nullptr;
    std::uint32_t section = 0;
    switch (kind)
    {
    case 2:
        field = &owner.video_preset_id;
        section = kDirectRenderVideoSection;
        break;
    case 3:
        field = &owner.audio_preset_id;
        section = kDirectRenderAudioSection;
        break;
    case 4:
        field = &owner.codec_profile_id;
        section = kDirectRenderCodecSection;
        break;
    case 5:
        field = &owner.video_color_profile_id;
        section = kDirectRenderColorSection;
        break;
    case 6:
        field = &owner.resize_policy_id;
        section = kDirectRenderResizeSection;
        break;
    default:
        return false;
    }
    // The stored id alone does not count as use. With kind 4 and an owner whose `codec_profile_id`
    // equals `id`, the result is true while `kDirectRenderCodecSection` is clear in `sections`,
    // and false once that bit is set, because the owner then carries its own codec settings and
    // the id is idle. The comparison is exact, case included.
    return (owner.sections & section) == 0 && *field == id;
}

// Serves layouts and render profiles, where the owner's fields settle the matter. Outputs also
// depend on their render settings mode, so the deletion below tests them one by one with
// UsesPresetOption. An empty list gives false.
template <typename Owners> bool AnyUsesPresetOption(const Owners& owners, std::int32_t kind, std::wstring_view id)
{
    return std::any_of(owners.begin(), owners.end(),
                       [&](const auto& owner) { return UsesPresetOption(owner, kind, id); });
}

// The pointer leads into the vector of the snapshot, so it must not be used after a profile is
// appended or erased. Ids are compared exactly; callers trim them first.
RenderProfileRecord* FindRenderProfile(DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    const auto found = std::find_if(snapshot.render_profiles.begin(), snapshot.render_profiles.end(),
                                    [&](const RenderProfileRecord& profile) { return profile.id == id; });
    return found == snapshot.render_profiles.end() ? nullptr : &*found;
}

// Replaces the profile with the record's id in place, or appends the record.
void StoreRenderProfile(DomainSnapshot& snapshot, const RenderProfileRecord& record)
{
    if (RenderProfileRecord* stored = FindRenderProfile(snapshot, record.id))
    {
        *stored = record;
    }
    else
    {
        // May reallocate the vector, which ends the validity of pointers and iterators taken from
        // it earlier.
        snapshot.render_profiles.push_back(record);
    }
}

} // namespace

// Works on `out` alone and leaves the snapshot as it is; storing the result is up to the caller.
// The order matters: trimming comes before the emptiness checks, the id is settled before the name
// check that needs it, and the reset of custom profiles comes before the metadata check.
CoreResult NormalizeRenderProfile(const DomainSnapshot& snapshot, const RenderProfileRecord& record,
                                  std::wstring_view existingId, bool keepBuiltIn, RenderProfileRecord& out)
{
    out = record;
    // A given `existingId` wins over the id in the record. If either is only blanks, the trimmed
    // result is empty and a new id is generated below.
    out.id = TrimWhitespace(existingId.empty() ? std::wstring_view(record.id) : existingId);
    for (std::wstring* text : {&out.name, &out.video_preset_id, &out.audio_preset_id, &out.codec_profile_id,
                               &out.video_color_profile_id, &out.resize_policy_id, &out.target_subtype})
    {
        *text = TrimWhitespace(*text);
    }
    out.is_built_in = keepBuiltIn;
    // A default mark survives only together with `keepBuiltIn`, so a custom profile cannot make
    // itself the default by sending the flag.
    out.is_default = keepBuiltIn && record.is_default;
    if (out.id.empty())
    {
        out.id = GenerateDomainId(L"render");
        if (out.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core render profile id could not be generated.");
        }
    }
    if (out.name.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core render profile name cannot be empty.");
    }
    // The profile's own id goes along with the name, so that saving a stored profile again under
    // its present name does not collide with itself.
    if (RenderProfileNameExists(snapshot, out.name, out.id))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core render profile name is duplicated.", out.name);
    }
    // All five ids must be filled in here, even one whose direct section overrides it; `sections`
    // is not consulted in this loop.
    for (const std::wstring* id : {&out.video_preset_id, &out.audio_preset_id, &out.codec_profile_id,
                                   &out.video_color_profile_id, &out.resize_policy_id})
    {
        if (id->empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core render profile preset identifiers cannot be empty.", out.name);
        }
    }
    // Overwrites whatever the caller sent in these fields, so odd values in a custom record are
    // replaced rather than reported. For a built-in profile they stay and must pass the metadata
    // check as they are.
    if (!out.is_built_in)
    {
        out.scope = 0;
        out.target_output_kind = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
        out.target_subtype.clear();
        out.quality_tier = 0;
    }
    if (CoreResult metadata = ValidateRenderProfileMetadata(out); metadata.Failed())
    {
        return metadata;
    }
    // The catalog is built from the snapshot so that custom options count as known ids too. An
    // option that is saved first can therefore be named by a profile saved after it.
    return ValidateRenderProfilePresetIds(out, BuildLayoutPresetCatalogForState(snapshot));
}

// Looks at the stored profile, not at the proposed record, so a caller cannot get past it by
// clearing `is_built_in` in what it sends.
CoreResult WorkspaceSession::ValidateRenderProfileEdit(const RenderProfileRecord& profile)
{
    if (profile.is_built_in)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.9cb0d8e6c34951f1", profile.id);
    }
    return CoreOk();
}

CoreResult WorkspaceSession::ValidateRenderProfileDelete(const DomainSnapshot& snapshot,
                                                         const RenderProfileRecord& profile)
{
    if (profile.is_built_in || profile.id == kDefaultRenderProfileId)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.1120a25d4b054733", profile.id);
    }
    // An output blocks the deletion only while it is in the saved profile mode. One that still
    // holds the id but runs in another mode does not count, and keeps that id after the profile is
    // gone.
    const bool used = std::any_of(snapshot.output_profiles.begin(), snapshot.output_profiles.end(),
                                  [&](const OutputProfileRecord& output)
                                  {
                                      return output.render_settings_mode == kOutputRenderSavedProfile &&
                                             !output.render_profile_id.empty() &&
                                             output.render_profile_id != kDefaultRenderProfileId &&
                                             output.render_profile_id == profile.id;
                                  });
    if (used)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.fda89156fa73aa11", profile.id);
    }
    return CoreOk();
}

// `out` is emptied before `record` is read, so the two must be different objects. After a failure
// `out` holds a default record.
CoreResult WorkspaceSession::UpsertRenderProfile(const RenderProfileRecord& record, RenderProfileRecord& out)
{
    out = RenderProfileRecord{};
    // Declared outside the lambda so that the stored form can be handed to the caller once RunEdit
    // has reported success.
    RenderProfileRecord normalized;
    const CoreResult result = RunEdit(
        [&]() -> CoreResult
        {
            // The lookup uses the trimmed id: L" p1 " finds the stored L"p1". An empty id means a
            // new profile with a generated id, while a filled id that matches nothing is appended
            // under that very id.
            const std::wstring existingId(TrimWhitespaceView(record.id));
            bool builtIn = false;
            if (const RenderProfileRecord* existing = existingId.empty() ? nullptr : FindRenderProfile(state_, existingId))
            {
                if (CoreResult editable = ValidateRenderProfileEdit(*existing); editable.Failed())
                {
                    return editable;
                }
                builtIn = existing->is_built_in;
            }
            // The built-in flag comes from the stored profile and not from `record`, so a new
            // profile sent with `is_built_in` set is stored without it.
            if (CoreResult normal = NormalizeRenderProfile(state_, record, existingId, builtIn, normalized);
                normal.Failed())
            {
                return normal;
            }
            StoreRenderProfile(state_, normalized);
            return ValidateState();
        });
    if (result.Succeeded())
    {
        out = std::move(normalized);
    }
    return result;
}

CoreResult WorkspaceSession::DeleteRenderProfile(std::wstring_view id)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const std::wstring_view profileId = TrimWhitespaceView(id);
            if (profileId.empty())
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core render profile id cannot be empty.");
            }
            const auto found = std::find_if(state_.render_profiles.begin(), state_.render_profiles.end(),
                                            [&](const RenderProfileRecord& profile) { return profile.id == profileId; });
            if (found == state_.render_profiles.end())
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core render profile was not found.",
                                   std::wstring(profileId));
            }
            // The check takes the state as const, so `found` is still valid for the erase that
            // follows.
            if (CoreResult deletable = ValidateRenderProfileDelete(state_, *found); deletable.Failed())
            {
                return deletable;
            }
            state_.render_profiles.erase(found);
            return ValidateState();
        });
}

// Does not call ValidateRenderProfileEdit, which would refuse the built-in profiles that this
// refresh is meant to rewrite. Profiles whose ids are not among the seeds stay as they are.
CoreResult WorkspaceSession::RefreshDefaultRenderProfiles(std::wstring& message)
{
    message.clear();
    const CoreResult result = RunEdit(
        [&]() -> CoreResult
        {
            for (const RenderProfileRecord& seed : BuildSeedRenderProfileCatalog())
            {
                RenderProfileRecord normalized;
                // Each seed is checked against the state that already holds the seeds before it.
                // If a profile with another id bears the seed's name, the refresh stops here with
                // InvalidState, and `message` stays empty.
                if (CoreResult normal = NormalizeRenderProfile(state_, seed, seed.id, seed.is_built_in, normalized);
                    normal.Failed())
                {
                    return normal;
                }
                StoreRenderProfile(state_, normalized);
            }
            return ValidateState();
        });
    if (result.Succeeded())
    {
        message = L"Default output presets were refreshed.";
    }
    return result;
}

// Follows the same course as UpsertRenderProfile, including the reset of `out` before `record` is
// read; the rules for the option itself are left to NormalizeCustomLayoutPreset.
CoreResult WorkspaceSession::UpsertLayoutPresetOption(const CustomLayoutPresetRecord& record,
                                                      CustomLayoutPresetRecord& out)
{
    out = CustomLayoutPresetRecord{};
    CustomLayoutPresetRecord normalized;
    const CoreResult result = RunEdit(
        [&]() -> CoreResult
        {
            if (CoreResult normal =
                    NormalizeCustomLayoutPreset(state_, record, TrimWhitespaceView(record.id), normalized);
                normal.Failed())
            {
                return normal;
            }
            // An option is identified by kind and id together, so the same id under kinds 2 and 3
            // means two separate records. The normalized values are compared, since those are what
            // gets stored.
            const auto stored = std::find_if(state_.custom_layout_presets.begin(), state_.custom_layout_presets.end(),
                                             [&](const CustomLayoutPresetRecord& preset)
                                             { return preset.kind == normalized.kind && preset.id == normalized.id; });
            if (stored != state_.custom_layout_presets.end())
            {
                *stored = normalized;
            }
            else
            {
                state_.custom_layout_presets.push_back(normalized);
            }
            return ValidateState();
        });
    if (result.Succeeded())
    {
        out = std::move(normalized);
    }
    return result;
}

CoreResult WorkspaceSession::DeleteLayoutPresetOption(std::int32_t kind, std::wstring_view id)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const std::wstring_view optionId = TrimWhitespaceView(id);
            // These are the kinds that UsesPresetOption knows. Any other, such as 1 or 7, would
            // make it report no use at all, so the range has to be checked before the usage tests
            // and before the cast to the enum.
            if (kind < 2 || kind > 6)
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset kind is not mutable.",
                                   std::to_wstring(kind));
            }
            if (optionId.empty())
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core layout preset id cannot be empty.");
            }
            // The catalog built without the state is asked first, so an id found there is refused
            // as not deletable instead of being reported as not found.
            if (FindLayoutPresetOption(BuildLayoutPresetCatalog(), static_cast<LayoutPresetOptionKind>(kind),
                                       optionId) != nullptr)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.108161c951929272",
                                             std::wstring(optionId));
            }
            const auto found = std::find_if(state_.custom_layout_presets.begin(), state_.custom_layout_presets.end(),
                                            [&](const CustomLayoutPresetRecord& preset)
                                            { return preset.kind == kind && preset.id == optionId; });
            if (found == state_.custom_layout_presets.end())
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core custom layout preset was not found.",
                                   std::wstring(optionId));
            }
            // Three separate usage checks, so that the error tells the caller whether a layout, a
            // render profile or an output holds the option. They only read the state, which keeps
            // `found` valid up to the erase.
            if (AnyUsesPresetOption(state_.layouts, kind, optionId))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.0c568f23fde09d6f",
                                             std::wstring(optionId));
            }
            if (AnyUsesPresetOption(state_.render_profiles, kind, optionId))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.02a090e4620b2163",
                                             std::wstring(optionId));
            }
            // An output reaches preset ids of its own only in the custom preset mode.
            const bool outputUses = std::any_of(state_.output_profiles.begin(), state_.output_profiles.end(),
                                                [&](const OutputProfileRecord& output)
                                                {
                                                    return output.render_settings_mode == kOutputRenderDirectSettings &&
                                                           UsesPresetOption(output, kind, optionId);
                                                });
            if (outputUses)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.8dd4d1aab6732ad4",
                                             std::wstring(optionId));
            }
            state_.custom_layout_presets.erase(found);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
