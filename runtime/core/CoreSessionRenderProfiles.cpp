// The core session's render profiles and custom layout preset options.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core
{

namespace
{

// Checked against the refusal table while compiling; a pair that is not listed there breaks the
// build here.
constexpr NotOpenRefusal kRenderProfiles{EditSubject::RenderProfiles, EditVerb::BeChanged};
constexpr NotOpenRefusal kLayoutPresetCatalog{EditSubject::LayoutPresetCatalog, EditVerb::BeChanged};

// One render component: its preset id member, its direct section bit and details member.
struct RenderComponent
{
    // Member pointers let one loop treat all five components alike. The details pointer is
    // declared on DirectRenderSettings but applied to a RenderProfileRecord, which works because
    // the record has those settings as a base.
    std::wstring RenderProfileRecord::*presetId;
    // A mask, tested with & and cleared with ~, so changing one component leaves the others' bits
    // alone.
    std::uint32_t section;
    std::wstring DirectRenderSettings::*details;
};

// In the order a merge applies them.
constexpr std::array<RenderComponent, 5> kRenderComponents{{
    {&RenderProfileRecord::video_preset_id, kDirectRenderVideoSection, &DirectRenderSettings::video_details},
    {&RenderProfileRecord::audio_preset_id, kDirectRenderAudioSection, &DirectRenderSettings::audio_details},
    {&RenderProfileRecord::codec_profile_id, kDirectRenderCodecSection, &DirectRenderSettings::codec_details},
    {&RenderProfileRecord::video_color_profile_id, kDirectRenderColorSection, &DirectRenderSettings::color_details},
    {&RenderProfileRecord::resize_policy_id, kDirectRenderResizeSection, &DirectRenderSettings::resize_details},
}};

// Details are emptied together with the bit, so no old text stays behind an unset section. Only
// the video section also owns the size and frame rate, which go back to 0.
void ClearSection(RenderProfileRecord& profile, const RenderComponent& component)
{
    profile.sections &= ~component.section;
    profile.*component.details = std::wstring();
    if (component.section == kDirectRenderVideoSection)
    {
        profile.width = 0;
        profile.height = 0;
        profile.frame_rate = 0;
    }
}

// The counterpart of ClearSection. Values are taken as given, even empty or zero ones: the caller
// decides by the section bit, not by the content.
void CopySection(RenderProfileRecord& profile, const RenderProfileRecord& given, const RenderComponent& component)
{
    profile.sections |= component.section;
    profile.*component.details = given.*component.details;
    if (component.section == kDirectRenderVideoSection)
    {
        profile.width = given.width;
        profile.height = given.height;
        profile.frame_rate = given.frame_rate;
    }
}

// The profile a merging upsert stores: the given name, preset ids and direct sections
// over the stored profile of the id, or over the base profile for a new one.
CoreResult MergedRenderProfile(const DomainSnapshot& previous, const RenderProfileRecord& given,
                               RenderProfileRecord& merged)
{
    // Resets whatever the caller's object held. With an empty id this default record is the base
    // of the merge.
    merged = RenderProfileRecord();
    if (!given.id.empty())
    {
        const auto stored = std::find_if(previous.render_profiles.begin(), previous.render_profiles.end(),
                                         [&](const RenderProfileRecord& profile) { return profile.id == given.id; });
        // An id that is given but unknown is refused; a merge never creates a profile under an id
        // the caller chose.
        if (stored == previous.render_profiles.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound,
                                         L"automation.renderProfile.unavailable.CoreSession.UpsertRenderProfile");
        }
        merged = *stored;
    }
    if (!given.name.empty())
    {
        merged.name = given.name;
    }
    for (const RenderComponent& component : kRenderComponents)
    {
        // A newly named preset drops the direct values stored for its component. If the stored
        // profile has direct video and audio and only a video preset is given, the video section
        // is cleared and the audio stays. An empty preset id means unchanged, so a merge cannot
        // remove a stored one.
        if (!(given.*component.presetId).empty())
        {
            merged.*component.presetId = given.*component.presetId;
            ClearSection(merged, component);
        }
    }
    // Has to be a second pass after the presets: ClearSection would otherwise erase a direct
    // section given in the same call as a preset for that component.
    for (const RenderComponent& component : kRenderComponents)
    {
        if ((given.sections & component.section) != 0)
        {
            CopySection(merged, given, component);
        }
    }
    return CoreOk();
}

// The Designer setting that selects a preset of a component kind; null for other kinds.
const wchar_t* DesignerPresetSetting(std::int32_t kind)
{
    // Null makes DeleteLayoutPresetOption skip its in-use check, so a new kind with a Designer
    // setting must be added here too.
    switch (kind)
    {
    case 2:
        return L"designer.videoPresetId";
    case 3:
        return L"designer.audioPresetId";
    case 4:
        return L"designer.codecProfileId";
    case 5:
        return L"designer.videoColorProfileId";
    case 6:
        return L"designer.resizePolicyId";
    default:
        return nullptr;
    }
}

} // namespace

// Without merge the profile is stored as given. With merge, empty fields mean "keep", and the base
// comes from the snapshot passed to this same edit, not from a separate earlier read.
CoreResult CoreSession::UpsertRenderProfile(const RenderProfileRecord& profile, RenderProfileRecord& stored,
                                            bool merge)
{
    return RunDomainEditUnlessUnchanged(
        kRenderProfiles, [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool&) {
            if (!merge)
            {
                return workspace.UpsertRenderProfile(profile, stored);
            }
            RenderProfileRecord merged;
            CoreResult result = MergedRenderProfile(previous, profile, merged);
            return result.Failed() ? result : workspace.UpsertRenderProfile(merged, stored);
        });
}

CoreResult CoreSession::DeleteRenderProfile(std::wstring_view renderProfileId)
{
    return RunDomainEdit(kRenderProfiles,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteRenderProfile(renderProfileId); });
}

// Takes the session lock and goes through the steps itself: check, snapshot, refresh, save. The
// message is cleared first, so a refusal leaves no old text in it.
CoreResult CoreSession::RefreshDefaultRenderProfiles(std::wstring& message)
{
    message.clear();
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kRenderProfiles.Result();
    }
    // Must be taken before the refresh, because SaveDomainMutation is given it as the state before
    // the edit.
    const DomainSnapshot previous = workspace_.Snapshot();
    CoreResult result = workspace_.RefreshDefaultRenderProfiles(message);
    if (result.Failed())
    {
        // The workspace keeps what the refresh left: its own operation decides.
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

CoreResult CoreSession::UpsertLayoutPresetOption(const CustomLayoutPresetRecord& preset,
                                                 CustomLayoutPresetRecord& stored, bool merge)
{
    return RunDomainEditUnlessUnchanged(
        kLayoutPresetCatalog, [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool&) {
            // Without an id there is nothing to look up, so even a merging call stores the preset
            // as given.
            if (!merge || preset.id.empty())
            {
                return workspace.UpsertLayoutPresetOption(preset, stored);
            }
            const auto existing =
                std::find_if(previous.custom_layout_presets.begin(), previous.custom_layout_presets.end(),
                             [&](const CustomLayoutPresetRecord& record) {
                                 // The id alone does not identify a preset; the kind must match as
                                 // well.
                                 return record.kind == preset.kind && record.id == preset.id;
                             });
            if (existing == previous.custom_layout_presets.end())
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound, L"automation.componentPreset.unavailable.CoreSession.UpsertLayoutPresetOption");
            }
            // Starts from the given record, the opposite of MergedRenderProfile, so fields not
            // restored below come from the caller.
            CustomLayoutPresetRecord merged = preset;
            if (merged.name.empty())
            {
                merged.name = existing->name;
            }
            // Details and dimensions travel as one unit. A call with width 1280 but empty details,
            // against a stored width of 1920, keeps 1920; new dimensions count only together with
            // non-empty details.
            if (merged.details.empty())
            {
                merged.details = existing->details;
                merged.width = existing->width;
                merged.height = existing->height;
                merged.frame_rate = existing->frame_rate;
            }
            return workspace.UpsertLayoutPresetOption(merged, stored);
        });
}

// The check runs ahead of the deletion and refuses a preset that the Designer setting of its kind
// currently selects, which would otherwise name a missing preset. A failed settings read also
// stops the deletion.
CoreResult CoreSession::DeleteLayoutPresetOption(std::int32_t kind, std::wstring_view presetId)
{
    return RunCheckedDomainEdit(
        kLayoutPresetCatalog,
        [&](const DomainSnapshot&) {
            const wchar_t* key = DesignerPresetSetting(kind);
            if (key == nullptr)
            {
                return CoreOk();
            }
            SettingValue selected;
            CoreResult result = settings_.GetValue(key, selected);
            if (result.Failed())
            {
                return result;
            }
            // Another preset of the same kind may be selected without blocking this deletion. The
            // kind is tested first, since textValue counts here only for a text setting.
            if (selected.kind == SettingValueKind::Text && selected.textValue == presetId)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.2a32128be8d62cb4",
                                             std::wstring(presetId));
            }
            return CoreOk();
        },
        [&](WorkspaceSession& workspace) { return workspace.DeleteLayoutPresetOption(kind, presetId); });
}

} // namespace Orvex::Native::Core
