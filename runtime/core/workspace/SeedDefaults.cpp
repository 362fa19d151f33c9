/*
 * Fills gaps in the workspace state in place. Each step looks for an existing row before adding
 * one, so running it again adds no duplicates; only the render profiles also have fields of
 * existing rows overwritten. The methods take no lock themselves, so the caller must hold the
 * state lock. A failure returns at once and leaves the rows added so far in the state, so the
 * caller has to deal with a partial result.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"

#include <algorithm>
#include <string>
#include <unordered_map>

// The defaults around outputs and channels that every workspace is completed with: the
// built-in render profiles, a multiview per collection, the sixteen default channels
// with both panel settings rows, and output profiles that name a render profile and carry
// audio tracks exactly when they include audio.
namespace Orvex::Native::Core
{
namespace
{

// Each entry serves both as the channel id and as the end of the default name, so "A" gives the
// channel "Overlay A".
constexpr const wchar_t* kDefaultOverlayChannels[] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
constexpr const wchar_t* kDefaultUnderlayChannels[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"};

// Counts one collection's channels; used as the display order of the next one added.
template <typename Channel>
std::int64_t ChannelCount(const std::vector<Channel>& channels, const std::wstring& collectionId)
{
    return std::count_if(channels.begin(), channels.end(),
                         [&](const Channel& channel) { return channel.collection_id == collectionId; });
}

// An existing row is left as it is, so settings already made for the panel survive.
void EnsurePanelSettingsRow(std::vector<SceneChannelPanelSettingsRecord>& rows, const std::wstring& collectionId)
{
    const bool present =
        std::any_of(rows.begin(), rows.end(),
                    [&](const SceneChannelPanelSettingsRecord& row) { return row.collection_id == collectionId; });
    if (!present)
    {
        SceneChannelPanelSettingsRecord row;
        row.collection_id = collectionId;
        rows.push_back(std::move(row));
    }
}

} // namespace

// Brings the stored profiles in line with the built-in catalog: an unknown id is appended, a known
// one has its catalog fields overwritten. Stored profiles that are not in the catalog are not
// touched.
CoreResult WorkspaceSession::MergeSeedRenderProfilesLocked()
{
    const LayoutPresetCatalogIndex index(BuildLayoutPresetCatalogForState(state_));
    const std::vector<RenderProfileRecord> seeds = BuildSeedRenderProfileCatalog();
    std::vector<RenderProfileRecord>& profiles = state_.render_profiles;
    // Maps ids to indexes and not to pointers, because push_back below may move the profiles in
    // memory.
    std::unordered_map<std::wstring, std::size_t> positions;
    positions.reserve(profiles.size() + seeds.size());
    for (std::size_t i = 0; i < profiles.size(); ++i)
    {
        // emplace keeps the first entry for an id, so if two stored profiles shared one, only the
        // first would follow the catalog.
        positions.emplace(profiles[i].id, i);
    }
    for (const RenderProfileRecord& seed : seeds)
    {
        // Checked before this seed is written, but seeds handled earlier in the loop are already
        // merged when a later one fails.
        if (CoreResult result = ValidateRenderProfilePresetIds(seed, index); result.Failed())
        {
            return result;
        }
        const auto known = positions.find(seed.id);
        if (known == positions.end())
        {
            // Recorded before the append, while size() still equals the index the new profile will
            // get: with five profiles it lands at index 5.
            positions.emplace(seed.id, profiles.size());
            profiles.push_back(seed);
            continue;
        }
        // The built-in fields follow the catalog; the direct render settings stay the user's.
        RenderProfileRecord& profile = profiles[known->second];
        profile.name = seed.name;
        profile.video_preset_id = seed.video_preset_id;
        profile.audio_preset_id = seed.audio_preset_id;
        profile.codec_profile_id = seed.codec_profile_id;
        profile.video_color_profile_id = seed.video_color_profile_id;
        profile.resize_policy_id = seed.resize_policy_id;
        profile.scope = seed.scope;
        profile.target_output_kind = seed.target_output_kind;
        profile.target_subtype = seed.target_subtype;
        profile.quality_tier = seed.quality_tier;
        profile.is_default = seed.is_default;
        profile.is_built_in = seed.is_built_in;
    }
    return CoreOk();
}

// Gives a multiview to each collection that has none; one existing multiview of whatever name is
// enough to skip the collection.
CoreResult WorkspaceSession::EnsureDefaultMultiviewsLocked()
{
    // Collections are not added to below, so the ids stay valid.
    for (const CollectionRecord& collection : state_.collections)
    {
        const bool present =
            std::any_of(state_.multiviews.begin(), state_.multiviews.end(),
                        [&](const MultiviewRecord& multiview) { return multiview.collection_id == collection.id; });
        if (present)
        {
            continue;
        }
        MultiviewRecord multiview;
        multiview.id = NewDomainId(L"mvw");
        // An empty id means that none could be generated, so the row is not added.
        if (multiview.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a default multiview id.");
        }
        multiview.collection_id = collection.id;
        multiview.name = kDefaultMultiviewName;
        state_.multiviews.push_back(std::move(multiview));
    }
    return CoreOk();
}

CoreResult WorkspaceSession::EnsureDefaultChannelsLocked()
{
    for (const CollectionRecord& collection : state_.collections)
    {
        if (CoreResult result = EnsureDefaultChannelsForCollectionLocked(collection.id); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

// Adds only the channels the collection lacks: if A to C exist, D to H are created. Ordering and
// panel settings are then completed even when no channel was missing.
CoreResult WorkspaceSession::EnsureDefaultChannelsForCollectionLocked(const std::wstring& collectionId)
{
    for (const wchar_t* letter : kDefaultOverlayChannels)
    {
        if (OverlayChannelExists(state_, collectionId, letter, L""))
        {
            continue;
        }
        OverlayChannelRecord channel;
        channel.id = NewDomainId(L"och");
        if (channel.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core domain could not generate a default overlay channel id.");
        }
        channel.collection_id = collectionId;
        channel.name = std::wstring(L"Overlay ") + letter;
        channel.channel_id = letter;
        channel.overlay_type = kOverlayChannelTypeFullScreen;
        // Counted before the append, so with three channels present the new one gets order 3.
        channel.display_order = ChannelCount(state_.overlay_channels, collectionId);
        state_.overlay_channels.push_back(std::move(channel));
    }
    for (const wchar_t* number : kDefaultUnderlayChannels)
    {
        if (UnderlayChannelExists(state_, collectionId, number, L""))
        {
            continue;
        }
        UnderlayChannelRecord channel;
        channel.id = NewDomainId(L"uch");
        if (channel.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core domain could not generate a default underlay channel id.");
        }
        channel.collection_id = collectionId;
        channel.name = std::wstring(L"Underlay ") + number;
        channel.channel_id = number;
        channel.display_order = ChannelCount(state_.underlay_channels, collectionId);
        channel.will_own_overlay = true;
        state_.underlay_channels.push_back(std::move(channel));
    }
    // A count is a free position only when the existing orders run from 0 without gaps. With
    // orders 1 and 2 the next channel would get 2 again, so both panels are normalized after the
    // additions.
    NormalizeOverlayChannelOrder(collectionId);
    NormalizeUnderlayChannelOrder(collectionId);
    EnsurePanelSettingsRow(state_.overlay_panel_settings, collectionId);
    EnsurePanelSettingsRow(state_.underlay_panel_settings, collectionId);
    return CoreOk();
}

void WorkspaceSession::ApplyOutputProfileDefaultsLocked()
{
    for (OutputProfileRecord& output : state_.output_profiles)
    {
        // Trimmed first, so an id made only of spaces counts as empty in the test below.
        output.render_profile_id = TrimWhitespace(output.render_profile_id);
        // An output with direct settings may keep an empty profile id; in other modes the default
        // profile fills in.
        if (output.render_settings_mode != kOutputRenderDirectSettings && output.render_profile_id.empty())
        {
            output.render_profile_id = kDefaultRenderProfileId;
        }
        // Turning audio off discards the routes for good. If it is turned on later, the output
        // starts with a single default track, not with its former ones.
        if (!output.include_audio)
        {
            output.audio_tracks.clear();
        }
        else if (output.audio_tracks.empty())
        {
            output.audio_tracks.push_back(AudioTrackRouteRecord{});
        }
    }
}

} // namespace Orvex::Native::Core
