// The render profile and custom layout preset exports: create, change and delete them,
// and refresh the built-in render profiles.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/DirectRenderSettingsArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// Counted in wchar_t units, not in visible characters. The limit itself is allowed: a text of 512
// units passes and one of 513 is refused. It is applied to changes (mode 1) only.
constexpr std::size_t kMaximumTextUnits = 512;

// Resets an output string without freeing what it held, so the host must have released an earlier
// text itself. Null is accepted, which lets the exports clear their output before they check their
// arguments.
void ClearOwnedString(OrvexRuntimeOwnedString* value) noexcept
{
    if (value != nullptr)
    {
        std::memset(static_cast<void*>(value), 0, sizeof(*value));
        value->size = OwnedStringSize;
    }
}

// Kinds 1 to 6 are kept and anything else becomes 2, so 0 and 7 both give 2. Changes are checked
// against the kind as the host sent it, because after this step a bad kind can no longer be told
// from a real 2.
std::int32_t PresetKind(std::uint32_t kind) noexcept
{
    return kind >= 1 && kind <= 6 ? static_cast<std::int32_t>(kind) : 2;
}

OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// The checks of a change (mode 1) of a render profile; empty when it may go on.
std::optional<OrvexRuntimeStatus> CheckRenderProfileChange(const Core::RenderProfileRecord& profile)
{
    // Used for the id, the name and each preset id, so one overlong text is enough to refuse the
    // whole change.
    const auto tooLong = [](const std::wstring& text) { return text.size() > kMaximumTextUnits; };
    const std::uint32_t sections = profile.sections;
    // Sizes and frame rate belong to the video section; a non-zero value is refused below unless
    // that section's bit is set.
    const bool videoNumbers = profile.width != 0 || profile.height != 0 || profile.frame_rate != 0;
    // Each preset id is paired with the section bit that excludes it. A section is described
    // either by a preset or by direct settings, not by both.
    const std::pair<const std::wstring*, std::uint32_t> presets[] = {
        {&profile.video_preset_id, 1},        {&profile.audio_preset_id, 2},   {&profile.codec_profile_id, 4},
        {&profile.video_color_profile_id, 8}, {&profile.resize_policy_id, 16},
    };
    // A profile needs an id or a name. Both may be given, but with neither there is nothing to
    // tell which profile is meant.
    bool invalid = tooLong(profile.id) || tooLong(profile.name) || (profile.id.empty() && profile.name.empty()) ||
                   ((sections & Core::kDirectRenderVideoSection) == 0 && videoNumbers);
    for (const auto& [id, section] : presets)
    {
        // With sections 5, which is bits 1 and 4, a video preset or a codec profile is refused,
        // while an audio preset (bit 2) may still be given.
        invalid = invalid || tooLong(*id) || (!id->empty() && (sections & section) != 0);
    }
    if (invalid)
    {
        return Refused(L"automation.renderProfile.invalid.RuntimeAbi.ReadActiveWorkspaceIds");
    }
    // The record derives from the direct render settings, so it can be passed as it is. This runs
    // after the cheaper checks, and its own error is passed on instead of the general refusal.
    if (const Core::CoreResult valid = Core::ValidateDirectRenderSettings(profile); valid.Failed())
    {
        return ToStatus(CoreResultToRuntimeStatus(valid));
    }
    return std::nullopt;
}

// Checks a change (mode 1) of a layout preset. The kind comes in separately, as the host sent it,
// because the one in the record has already been through PresetKind.
std::optional<OrvexRuntimeStatus> CheckLayoutPresetChange(const Core::CustomLayoutPresetRecord& preset,
                                                          std::uint32_t givenKind)
{
    const bool numbers = preset.width != 0 || preset.height != 0 || preset.frame_rate != 0;
    // Kinds 2 to 6 are accepted here, so kind 1 is refused although PresetKind keeps it. Without
    // an id, both name and details are needed; with an id, one of them is enough, so a rename can
    // leave the details out. Numbers go only with kind 2 and given details: a width of 1920 with
    // kind 3, or with empty details, is refused.
    const bool invalid = givenKind < 2 || givenKind > 6 || preset.id.size() > kMaximumTextUnits ||
                         preset.name.size() > kMaximumTextUnits ||
                         (preset.id.empty() ? preset.name.empty() || preset.details.empty()
                                            : preset.name.empty() && preset.details.empty()) ||
                         (numbers && !(givenKind == 2 && !preset.details.empty()));
    if (invalid)
    {
        return Refused(L"automation.componentPreset.invalid.RuntimeAbi.ReadActiveWorkspaceIds");
    }
    // Empty details mean the change carries no settings, so there is nothing more to validate.
    if (!preset.details.empty())
    {
        // The details are turned into direct render settings first, so presets and profiles go
        // through the same validation.
        const Core::DirectRenderSettings settings = Core::DirectRenderForComponentPreset(
            static_cast<Core::LayoutPresetOptionKind>(givenKind), preset.details,
            static_cast<std::uint32_t>(preset.width), static_cast<std::uint32_t>(preset.height),
            static_cast<std::uint32_t>(preset.frame_rate));
        if (const Core::CoreResult valid = Core::ValidateDirectRenderSettings(settings); valid.Failed())
        {
            return ToStatus(CoreResultToRuntimeStatus(valid));
        }
    }
    return std::nullopt;
}

} // namespace

// Mode 0 is passed on without the extra checks, and mode 1 goes through CheckRenderProfileChange
// first. The id of the stored profile is handed back in profileId, which stays empty on each
// failure.
OrvexRuntimeStatus
orvex_runtime_core_upsert_render_profile_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreRenderProfileMutationArgs* args,
                                                        OrvexRuntimeOwnedString* profileId)
{
    ClearOwnedString(profileId);
    // The size is tested before any other field is read. Mode 0 needs a name and all five preset
    // ids to be non-null, while in mode 1 they may be left out. The profile's own id may be null
    // in both modes at this point.
    const bool valid = profileId != nullptr && CoreEdit::HasSize(args) && args->mode <= 1 &&
                       (args->mode == 1 || (args->name != nullptr && args->videoPresetId != nullptr &&
                                            args->audioPresetId != nullptr && args->codecProfileId != nullptr &&
                                            args->videoColorProfileId != nullptr && args->resizePolicyId != nullptr));
    if (!valid)
    {
        return CoreEdit::ContractFailure(L"Core render profile arguments did not match the native ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Core::RenderProfileRecord profile;
            // The cast to the base class assigns just the settings part of the record; the ids and
            // the name are filled in after it.
            static_cast<Core::DirectRenderSettings&>(profile) = ToDirectRenderSettings(args->directRenderSettings);
            profile.id = CoreEdit::Text(args->id);
            profile.name = CoreEdit::Text(args->name);
            profile.video_preset_id = CoreEdit::Text(args->videoPresetId);
            profile.audio_preset_id = CoreEdit::Text(args->audioPresetId);
            profile.codec_profile_id = CoreEdit::Text(args->codecProfileId);
            profile.video_color_profile_id = CoreEdit::Text(args->videoColorProfileId);
            profile.resize_policy_id = CoreEdit::Text(args->resizePolicyId);
            if (args->mode == 1)
            {
                if (std::optional<OrvexRuntimeStatus> refused = CheckRenderProfileChange(profile))
                {
                    // The status sits inside an optional, so it has to be moved out explicitly; a
                    // plain return would copy it.
                    return std::move(*refused);
                }
            }
            std::wstring id;
            // The last argument tells the session that this is a change. The id is filled by the
            // session and is copied to the host only on success.
            RuntimeResult upserted = session->UpsertCoreRenderProfile(profile, id, args->mode == 1);
            if (upserted.Failed())
            {
                return ToStatus(upserted);
            }
            *profileId = MakeOwnedString(id);
            return OkStatus();
        });
}

OrvexRuntimeStatus orvex_runtime_core_delete_render_profile_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeCoreEntityIdArgs* args)
{
    // The outcome is worked out here and handed to Run with the message for a mismatch. The lambda
    // reads args->id, so it depends on this check having passed.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, L"Core render profile delete arguments did not match the native ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.DeleteCoreRenderProfile(CoreEdit::Text(args->id)); });
}

// The host's message string is the one argument to check besides the handle. It is cleared before
// the handle is resolved, so it stays empty if the refresh fails.
OrvexRuntimeStatus orvex_runtime_core_refresh_default_render_profiles_implementation(OrvexRuntimeHandle handle,
                                                                                     OrvexRuntimeOwnedString* message)
{
    if (message == nullptr)
    {
        return CoreEdit::ContractFailure(L"Core render-profile refresh could not complete.");
    }
    ClearOwnedString(message);
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::wstring text;
                                   RuntimeResult refreshed = session->RefreshCoreDefaultRenderProfiles(text);
                                   if (refreshed.Failed())
                                   {
                                       return ToStatus(refreshed);
                                   }
                                   *message = MakeOwnedString(text);
                                   return OkStatus();
                               });
}

// Follows the same path as the render profile upsert: clear the output, check the contract, build
// the record, check a change, then store it and return the id.
OrvexRuntimeStatus orvex_runtime_core_upsert_layout_preset_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreLayoutPresetMutationArgs* args, OrvexRuntimeOwnedString* presetId)
{
    ClearOwnedString(presetId);
    // Mode 0 needs name and details to be non-null; mode 1 may leave either out, and
    // CheckLayoutPresetChange decides whether enough was given.
    const bool valid = presetId != nullptr && CoreEdit::HasSize(args) && args->mode <= 1 &&
                       (args->mode == 1 || (args->name != nullptr && args->details != nullptr));
    if (!valid)
    {
        return CoreEdit::ContractFailure(L"Core layout preset arguments did not match the native ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Core::CustomLayoutPresetRecord preset;
            // In mode 0 an unknown kind is stored as 2 instead of being refused.
            preset.kind = PresetKind(args->kind);
            preset.id = CoreEdit::Text(args->id);
            preset.name = CoreEdit::Text(args->name);
            preset.details = CoreEdit::Text(args->details);
            preset.layout_type = args->layoutType;
            preset.width = static_cast<std::int32_t>(args->width);
            preset.height = static_cast<std::int32_t>(args->height);
            preset.frame_rate = static_cast<std::int32_t>(args->frameRate);
            if (args->mode == 1)
            {
                // The check gets args->kind and not preset.kind. A kind of 9 is already 2 in the
                // record and would pass as valid there.
                if (std::optional<OrvexRuntimeStatus> refused = CheckLayoutPresetChange(preset, args->kind))
                {
                    return std::move(*refused);
                }
            }
            std::wstring id;
            RuntimeResult upserted = session->UpsertCoreLayoutPreset(preset, id, args->mode == 1);
            if (upserted.Failed())
            {
                return ToStatus(upserted);
            }
            *presetId = MakeOwnedString(id);
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_core_delete_layout_preset_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreLayoutPresetDeleteArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    // The kind is folded as in the upsert, so a preset created with kind 0 was stored as 2 and is
    // also found here with kind 0.
    return CoreEdit::Run(handle, valid, L"Core layout preset delete arguments did not match the native ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.DeleteCoreLayoutPreset(PresetKind(args->kind), CoreEdit::Text(args->id)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Like the other entry points, this one just forwards its arguments. The lambda may capture them
// by reference because its status is what the guard returns, so it has run by then.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_upsert_render_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreRenderProfileMutationArgs* args,
    OrvexRuntimeOwnedString* profileId)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_upsert_render_profile_implementation(runtime, args, profileId); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_render_profile(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_delete_render_profile_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_refresh_default_render_profiles(OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* message)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_refresh_default_render_profiles_implementation(runtime, message); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_upsert_layout_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutPresetMutationArgs* args, OrvexRuntimeOwnedString* presetId)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_upsert_layout_preset_implementation(runtime, args, presetId); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_layout_preset(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutPresetDeleteArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_delete_layout_preset_implementation(runtime, args); });
}
