/*
 * Builds repeatable snapshots from a seed, along with the helpers that say what a load should make
 * of them. RichSnapshot drives one Generator: List creates rows and calls the Fill overload for
 * their type, which draws the members through Text, Flag, Value or a nested List. The draws share
 * a single random sequence, so adding, removing or moving one changes the values that come after
 * it for the same seed. RichSnapshot then overwrites fields that have limits and adds hand-made
 * rows. ExpectedAfterLoad has to be kept in step with what the format leaves out.
 */
#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/FaceAnalysisAssets.h"
#include "tests/core/face_analysis_samples.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A seeded generator of rich workspace snapshots for the archive tests: every record
// kind, every member set (the uncarried ones too), nested lists at every level, and
// with `exotic` NaN, infinities and value kinds this build does not know.
namespace Orvex::Tests::ArchiveSamples
{

using namespace Native::Core;

// Holds the random sequence and the rules for single values; the Fill overloads decide which
// members get them. It must be passed by reference, since a copy would repeat the same draws.
class Generator
{
public:
    // The standard fixes the output of mt19937_64, so a failing seed can be replayed. The exotic
    // flag changes the bounds used in draws, so the same seed gives different snapshots with and
    // without it.
    Generator(std::uint64_t seed, bool exotic) : random_(seed), exotic_(exotic) {}

    void Text(std::wstring& text)
    {
        // Covers the empty text, characters outside ASCII and outside the 16-bit range, line
        // breaks and the highest code point. The text with an embedded NUL needs its length of 10
        // given, as the constructor would otherwise stop after "nul".
        static const std::wstring kTexts[] = {L"",
                                              L"a",
                                              L"scene_1",
                                              L"Caf\u00e9 \U0001F600 \u4e2d",
                                              std::wstring(L"nul\0inside", 10),
                                              L"line\r\nbreak",
                                              L"\U0010FFFF\uFFFD"};
        text = kTexts[Next(std::size(kTexts))];
        // About a third of the texts get a random number appended, so ids are sometimes unusual
        // and sometimes repeated. A text costs two draws, or three with the number.
        if (Next(3) == 0)
        {
            text += std::to_wstring(random_());
        }
    }

    // Gives zero to two entries, so the empty list is covered too.
    void Texts(std::vector<std::wstring>& texts)
    {
        texts.resize(Next(3));
        for (std::wstring& text : texts)
        {
            Text(text);
        }
    }

    // Uses the lowest bit of one draw.
    void Flag(bool& flag) { flag = (random_() & 1U) != 0; }

    // Picks the rule from the member's type at compile time. Doubles are tested for first, then
    // SettingValue and enums; the last branch is written for integers, where min and max are the
    // two ends of the range.
    template <typename T> void Value(T& value)
    {
        if constexpr (std::is_same_v<T, double>)
        {
            // The cases from 5 up are reachable only when exotic is set. A draw of 13 gives case
            // 5, a NaN, with the bound of 8, but case 3, an ordinary number, with the bound of 5.
            switch (Next(exotic_ ? 8 : 5))
            {
            case 0: value = -0.0; break;
            case 1: value = 0.5; break;
            case 2: value = -1234.25; break;
            // Shifting by 11 leaves 53 bits, which a double holds exactly, and scaling by a power
            // of two adds no rounding. The result uses the full precision, so any loss in the
            // codec would show.
            case 3: value = std::ldexp(static_cast<double>(random_() >> 11U), -20); break;
            case 4: value = std::numeric_limits<double>::denorm_min(); break;
            case 5: value = std::numeric_limits<double>::quiet_NaN(); break;
            case 6: value = -std::numeric_limits<double>::infinity(); break;
            // A quiet NaN with payload bits. A codec that replaced NaN with a standard one would
            // change the bytes on the second save.
            default: value = std::bit_cast<double>(0x7FF8DEADBEEF0001ULL); break;
            }
        }
        else if constexpr (std::is_same_v<T, SettingValue>)
        {
            const std::uint32_t kinds = exotic_ ? 6 : 5;
            // The draw gives 1 to 6, or 1 to 5 without exotic. The 6 is turned into 9 below, a
            // kind with no meaning here, which must still pass through unchanged.
            std::uint32_t kind = 1 + static_cast<std::uint32_t>(Next(kinds));
            value.kind = static_cast<SettingValueKind>(kind == 6 ? 9 : kind);
            // All the fields are filled whatever the kind is, so the codec is also tested on those
            // that the kind does not use.
            Flag(value.booleanValue);
            Value(value.int64Value);
            Value(value.doubleValue);
            Text(value.textValue);
        }
        else if constexpr (std::is_enum_v<T>)
        {
            // Gives 1 to 5 without checking that the enum names such a value. Members with tighter
            // limits must be corrected by the caller, as RichSnapshot does for some integers.
            value = static_cast<T>(1 + Next(5));
        }
        else
        {
            // Small values and both ends of the range.
            switch (Next(4))
            {
            case 0: value = std::numeric_limits<T>::max(); break;
            case 1: value = std::numeric_limits<T>::min(); break;
            // Two of the four cases land here and give 0 to 99999. For a type too narrow for that,
            // the cast keeps only what fits.
            default: value = static_cast<T>(random_() % 100000); break;
            }
        }
    }

    // Replaces whatever the list held. Both bounds are included: least 1 and most 3 give 1 +
    // Next(3), which is 1 to 3 rows. The value of most must not be below least, as the unsigned
    // subtraction would wrap or hand Next a zero.
    template <typename T> void List(std::vector<T>& list, std::size_t least = 0, std::size_t most = 2)
    {
        list.clear();
        const std::size_t count = least + Next(most - least + 1);
        for (std::size_t i = 0; i < count; ++i)
        {
            T item;
            // The overloads are declared after this class. The call still finds them because it
            // depends on T, so they are looked up through the namespace of Generator when the
            // template is used.
            Fill(*this, item);
            list.push_back(std::move(item));
        }
    }

    // Returns 0 to bound - 1. A bound of zero would divide by zero. The slight bias of the
    // remainder does not matter for test data.
    std::size_t Next(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

private:
    // The only state that changes between draws, which is why the order of calls decides every
    // generated value.
    std::mt19937_64 random_;
    bool exotic_;
};

// Declaring the overloads up front lets one call another wherever the definitions stand, so
// records may be reordered below without breaking nested ones.
inline void Fill(Generator& g, SceneSourceNoteRecord& r);
inline void Fill(Generator& g, SceneRecord& r);
inline void Fill(Generator& g, SceneGroupRecord& r);
inline void Fill(Generator& g, SourceSettingRecord& r);
inline void Fill(Generator& g, SourceDefinitionRecord& r);
inline void Fill(Generator& g, SceneItemTransitionRecord& r);
inline void Fill(Generator& g, SceneItemSpotlightState& r);
inline void Fill(Generator& g, SceneItemRecord& r);
inline void Fill(Generator& g, DomainCrop& r);
inline void Fill(Generator& g, DomainBounds& r);
inline void Fill(Generator& g, DomainTransform& r);
inline void Fill(Generator& g, SceneItemLayoutStateRecord& r);
inline void Fill(Generator& g, CollectionProfileRecord& r);
inline void Fill(Generator& g, CollectionRecord& r);
inline void Fill(Generator& g, DynamicSourceGroupRecord& r);
inline void Fill(Generator& g, CustomLayoutPresetRecord& r);
inline void Fill(Generator& g, DirectRenderSettings& r);
inline void Fill(Generator& g, LayoutRecord& r);
inline void Fill(Generator& g, RenderProfileRecord& r);
inline void Fill(Generator& g, BroadcastAccountRecord& r);
inline void Fill(Generator& g, DynamicContentGroupRecord& r);
inline void Fill(Generator& g, DynamicContentItemRecord& r);
inline void Fill(Generator& g, DynamicMediaTemplateRecord& r);
inline void Fill(Generator& g, DynamicMediaTemplateFieldValueRecord& r);
inline void Fill(Generator& g, DynamicMediaTemplateContentStateRecord& r);
inline void Fill(Generator& g, DynamicMediaTemplateLayoutStateRecord& r);
inline void Fill(Generator& g, AudioTrackRouteRecord& r);
inline void Fill(Generator& g, OutputProfileRecord& r);
inline void Fill(Generator& g, OverlayChannelRecord& r);
inline void Fill(Generator& g, UnderlayChannelRecord& r);
inline void Fill(Generator& g, OverlayChannelLayerRecord& r);
inline void Fill(Generator& g, UnderlayChannelLayerRecord& r);
inline void Fill(Generator& g, SceneChannelPanelSceneRecord& r);
inline void Fill(Generator& g, SceneChannelExcludedSceneRecord& r);
inline void Fill(Generator& g, SceneChannelAssignmentRecord& r);
inline void Fill(Generator& g, SceneChannelPanelSettingsRecord& r);
inline void Fill(Generator& g, MultiviewSceneRecord& r);
inline void Fill(Generator& g, MultiviewSourceRecord& r);
inline void Fill(Generator& g, MultiviewRecord& r);
inline void Fill(Generator& g, ShaderTransitionSettingsRecord& r);
inline void Fill(Generator& g, BrowserTransitionSettingsRecord& r);
inline void Fill(Generator& g, MoveTransitionSettingsRecord& r);
inline void Fill(Generator& g, SavedSceneTransitionRecord& r);
inline void Fill(Generator& g, TransitionBoardRuleRecord& r);
inline void Fill(Generator& g, SceneTransitionOverrideRecord& r);
inline void Fill(Generator& g, AutoSwitcherItemRecord& r);
inline void Fill(Generator& g, AutoSwitcherRecord& r);
inline void Fill(Generator& g, TriggerCommandParameterRecord& r);
inline void Fill(Generator& g, TriggerActionRecord& r);
inline void Fill(Generator& g, TriggerRecord& r);
inline void Fill(Generator& g, FilterParameterValueRecord& r);
inline void Fill(Generator& g, FilterNodeRecord& r);
inline void Fill(Generator& g, FilterPresetItemRecord& r);
inline void Fill(Generator& g, FilterPresetRecord& r);
inline void Fill(Generator& g, DrawToolPresetRecord& r);
inline void Fill(Generator& g, SceneTabRecord& r);
inline void Fill(Generator& g, SceneTabMembershipRecord& r);
inline void Fill(Generator& g, SceneTabSettingsRecord& r);

inline void Fill(Generator& g, SceneSourceNoteRecord& r)
{
    g.Text(r.rich_text_rtf_base64);
    g.Text(r.plain_text);
    // The draw may land at either end of the member's own range, so it is cut to its low 32 bits
    // next. A larger position would not come back equal.
    g.Value(r.cursor_position);
    // A 32-bit value in the file.
    r.cursor_position &= 0xFFFFFFFF;
    g.Value(r.vertical_scroll_offset);
    g.Flag(r.is_locked);
}

// Draws every member without regard to its limits. RichSnapshot afterwards overwrites scene_type
// and the auto_arrange fields, and ExpectedAfterLoad clears normal_background, which is drawn here
// to show that the file does not carry it.
inline void Fill(Generator& g, SceneRecord& r)
{
    g.Text(r.list_color);
    g.Flag(r.user_panel_visible);
    g.Flag(r.normal_background);
    g.Text(r.normal_asset_name);
    g.Text(r.fixed_source);
    g.Flag(r.normal_panel_visible);
    g.Flag(r.flexy);
    g.Flag(r.center_and_fit);
    g.Flag(r.accept_drop);
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.parent_group_id);
    g.Text(r.name);
    g.Value(r.display_order);
    g.Flag(r.is_hidden);
    g.Value(r.scene_type);
    g.Flag(r.allow_card_preview);
    g.Flag(r.allow_hover_preview);
    g.Flag(r.allow_source_card_preview);
    g.Flag(r.allow_source_hover_preview);
    g.Text(r.source_reference_scene_id);
    g.Text(r.source_reference_scene_item_id);
    g.Text(r.transition_id);
    g.Value(r.transition_duration_ms);
    // The note is a nested record, shared in type with source definitions and dynamic content
    // items, so its 32-bit rule is kept in one place.
    Fill(g, r.note);
    g.Flag(r.managed_by_system);
    g.Text(r.duplicate_source);
    g.Flag(r.transform_sync);
    g.Value(r.auto_arrange);
    g.Value(r.auto_arrange_margin);
    g.Value(r.auto_arrange_padding);
    g.Text(r.content_transition);
    g.Value(r.content_transition_duration_ms);
    g.Text(r.spotlight_transition);
    g.Value(r.spotlight_transition_duration_ms);
}

inline void Fill(Generator& g, SceneGroupRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.display_order);
    g.Flag(r.is_expanded);
}

inline void Fill(Generator& g, SourceSettingRecord& r)
{
    g.Text(r.key);
    g.Value(r.value);
}

// The random setting keys come from Text and cannot equal the two behavior keys that are never
// saved. RichSnapshot therefore adds sources that hold those keys on purpose.
inline void Fill(Generator& g, SourceDefinitionRecord& r)
{
    g.Text(r.collection_id);
    g.Value(r.created_order);
    g.Text(r.id);
    g.Value(r.source_type_value);
    g.Text(r.provider_key);
    g.Text(r.name);
    g.Flag(r.hidden_in_mixer);
    // Zero to two settings, possibly with the same key twice, since the list is not a map.
    g.List(r.settings);
    Fill(g, r.note);
}

inline void Fill(Generator& g, SceneItemTransitionRecord& r)
{
    g.Flag(r.enabled);
    g.Text(r.transition_id);
    g.Value(r.duration_ms);
}

// None of these fields survives a load. They get random values so that the comparison fails if the
// format starts to carry one of them or the reader leaves something behind.
inline void Fill(Generator& g, SceneItemSpotlightState& r)
{
    g.Flag(r.spotlightHidden);
    g.Flag(r.spotlightHidEnabled);
    g.Value(r.spotlightZoomFrame);
    g.Flag(r.duzedazuzUziv);
    g.Flag(r.spotlightTemporaryItem);
    g.Flag(r.renderLocked);
}

// The ids are drawn on their own and need not match a scene, source or parent in the same
// snapshot. The round trip thus also expects the codec to accept references that lead nowhere.
inline void Fill(Generator& g, SceneItemRecord& r)
{
    g.Text(r.id);
    g.Text(r.scene_id);
    g.Text(r.source_id);
    g.Text(r.parent_group_item_id);
    g.Value(r.display_order);
    g.Flag(r.is_enabled);
    g.Flag(r.is_locked);
    g.Flag(r.hide_in_mixer);
    g.Flag(r.is_group_expanded);
    g.Text(r.list_color);
    g.Value(r.scale_filtering);
    g.Value(r.blending_mode);
    g.Value(r.blending_method);
    g.Value(r.deinterlacing_mode);
    g.Value(r.deinterlacing_field_order);
    // The show and hide transitions have the same type and sit next to each other in the record.
    // Separate draws make a swap of the two visible.
    Fill(g, r.show_transition);
    Fill(g, r.hide_transition);
    g.Text(r.gallery_group_id);
    g.Flag(r.visual_filter_solo);
    g.Flag(r.solo_original_filter_edges);
    g.Text(r.transform_origin);
    g.Flag(r.transform_sync_locked);
    Fill(g, r.spotlight_state);
    g.Text(r.shared_source_id);
}

inline void Fill(Generator& g, DomainCrop& r)
{
    g.Value(r.left);
    g.Value(r.top);
    g.Value(r.right);
    g.Value(r.bottom);
}

inline void Fill(Generator& g, DomainBounds& r)
{
    g.Value(r.type);
    g.Value(r.alignment);
    g.Value(r.width);
    g.Value(r.height);
}

inline void Fill(Generator& g, DomainTransform& r)
{
    g.Value(r.x);
    g.Value(r.y);
    g.Value(r.scale_x);
    g.Value(r.scale_y);
    g.Value(r.rotation_degrees);
}

// The crop and bounds are nested records, while position, scale and rotation are members of this
// record itself and are drawn here.
inline void Fill(Generator& g, SceneItemLayoutStateRecord& r)
{
    g.Text(r.layout_id);
    g.Text(r.scene_item_id);
    g.Value(r.alignment);
    g.Value(r.x);
    g.Value(r.y);
    g.Value(r.scale_x);
    g.Value(r.scale_y);
    g.Value(r.rotation_degrees);
    // Crop edges may be negative or at the limits of their type, since no range is applied; they
    // must be stored as they are.
    Fill(g, r.crop);
    Fill(g, r.bounds);
}

// Fills only the part that CollectionRecord inherits. The functionality level and the two flags
// tied to it are corrected later by RichSnapshot.
inline void Fill(Generator& g, CollectionProfileRecord& r)
{
    g.Text(r.brand_font);
    g.Text(r.default_camera_id);
    g.Text(r.default_audio_input_id);
    g.Text(r.host_name);
    g.Text(r.host_headline);
    g.Value(r.functionality_level);
    g.Flag(r.show_simplified_scene_preview);
    g.Flag(r.auto_assign_monitoring_channel);
    g.Flag(r.monitor_new_inputs);
    g.Flag(r.scene_preview_card_only);
    g.Flag(r.source_preview_card_only);
    g.Flag(r.show_scene_preview);
    g.Flag(r.show_source_preview);
    g.Flag(r.show_scene_hover_preview);
    g.Flag(r.show_source_hover_preview);
    g.Flag(r.show_overlay_preview);
    g.Flag(r.show_underlay_preview);
    g.Flag(r.show_overlay_hover_preview);
    g.Flag(r.show_underlay_hover_preview);
    g.Text(r.assets_directory);
    g.Flag(r.use_floating_ui);
    g.Flag(r.use_glass_blur);
}

inline void Fill(Generator& g, CollectionRecord& r)
{
    // The cast selects the overload for the base part. Without it the call would pick this same
    // function again and never end.
    Fill(g, static_cast<CollectionProfileRecord&>(r));
    g.Text(r.quick_access_source_types);
    g.Flag(r.normal_user_scenes_stage1);
    g.Flag(r.normal_user_scenes_stage2);
    g.Flag(r.normal_user_scenes_stage3);
    // Not carried by the file: ExpectedAfterLoad sets it to false whatever was drawn here.
    g.Flag(r.normal_content_screen_initialized);
    g.Text(r.id);
    g.Text(r.name);
    g.Text(r.brand_primary_color);
    g.Text(r.brand_secondary_color);
    g.Text(r.brand_primary_text_color);
    g.Text(r.brand_secondary_text_color);
    g.Flag(r.is_active);
    g.Text(r.preview_scene_id);
    g.Text(r.program_scene_id);
    g.Flag(r.transition_board_enabled);
    g.Flag(r.replay_suite_enabled);
    g.Flag(r.instant_replay_enabled);
    g.Text(r.instant_replay_output_folder);
    g.Value(r.instant_replay_maximum_seconds);
    g.Value(r.transition_duration_seed_ms);
}

inline void Fill(Generator& g, DynamicSourceGroupRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.display_order);
    g.Value(r.behavior);
}

inline void Fill(Generator& g, CustomLayoutPresetRecord& r)
{
    g.Value(r.kind);
    g.Text(r.id);
    g.Text(r.name);
    g.Text(r.details);
    g.Value(r.layout_type);
    g.Value(r.width);
    g.Value(r.height);
    g.Value(r.frame_rate);
}

// Shared by layouts, render profiles and output profiles, which all inherit these settings. A
// member added here is therefore drawn for all three.
inline void Fill(Generator& g, DirectRenderSettings& r)
{
    g.Value(r.sections);
    g.Value(r.width);
    g.Value(r.height);
    g.Value(r.frame_rate);
    g.Text(r.video_details);
    g.Text(r.audio_details);
    g.Text(r.codec_details);
    g.Text(r.color_details);
    g.Text(r.resize_details);
}

inline void Fill(Generator& g, LayoutRecord& r)
{
    // The cast to the base is needed for the overload to be chosen; passing r as it is would call
    // this function without end.
    Fill(g, static_cast<DirectRenderSettings&>(r));
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.layout_type);
    g.Value(r.width);
    g.Value(r.height);
    g.Value(r.frame_rate_num);
    g.Value(r.frame_rate_den);
    g.Text(r.video_preset_id);
    g.Text(r.audio_preset_id);
    g.Text(r.codec_profile_id);
    g.Text(r.video_color_profile_id);
    g.Text(r.resize_policy_id);
    g.Flag(r.is_active);
    // A plain list of texts, filled by Texts because List works on records that have a Fill
    // overload.
    g.Texts(r.destination_profile_ids);
}

inline void Fill(Generator& g, RenderProfileRecord& r)
{
    // The inherited settings are drawn ahead of the profile's own members, the same order as in
    // layouts and output profiles.
    Fill(g, static_cast<DirectRenderSettings&>(r));
    g.Text(r.id);
    g.Text(r.name);
    g.Text(r.video_preset_id);
    g.Text(r.audio_preset_id);
    g.Text(r.codec_profile_id);
    g.Text(r.video_color_profile_id);
    g.Text(r.resize_policy_id);
    g.Value(r.scope);
    g.Value(r.target_output_kind);
    g.Text(r.target_subtype);
    g.Value(r.quality_tier);
    g.Flag(r.is_default);
    g.Flag(r.is_built_in);
}

// Consists of texts alone, times included. They are random strings and not valid dates, so the
// codec has to treat them as opaque text.
inline void Fill(Generator& g, BroadcastAccountRecord& r)
{
    g.Text(r.id);
    g.Text(r.name);
    g.Text(r.subtype);
    g.Text(r.provider_account_id);
    g.Text(r.provider_account_handle);
    g.Text(r.provider_account_scope);
    g.Text(r.provider_access_token_secret_id);
    g.Text(r.provider_refresh_token_secret_id);
    g.Text(r.provider_access_token_expires_utc);
    g.Text(r.provider_last_token_refresh_utc);
    g.Text(r.provider_reauthentication_required_utc);
    g.Text(r.provider_last_auth_error);
}

inline void Fill(Generator& g, DynamicContentGroupRecord& r)
{
    g.Text(r.id);
    g.Text(r.source_id);
    g.Text(r.name);
    g.Value(r.display_order);
}

inline void Fill(Generator& g, DynamicContentItemRecord& r)
{
    g.Text(r.id);
    g.Text(r.source_id);
    g.Value(r.content_kind);
    g.Text(r.content_path);
    g.Text(r.text_content);
    // The in and out points are drawn independently, so the out point can lie before the in point.
    // The archive is expected to store them and not to judge them.
    g.Value(r.video_in_point_nanoseconds);
    g.Value(r.video_out_point_nanoseconds);
    g.Value(r.display_order);
    g.Flag(r.is_active_for_source);
    g.Text(r.dynamic_content_created_utc);
    g.Text(r.dynamic_content_updated_utc);
    Fill(g, r.note);
    g.Text(r.group_id);
}

inline void Fill(Generator& g, DynamicMediaTemplateRecord& r)
{
    g.Text(r.id);
    g.Text(r.source_id);
    g.Text(r.template_id);
    g.Text(r.name);
    g.Value(r.display_order);
    g.Text(r.dynamic_template_created_utc);
    g.Text(r.dynamic_template_updated_utc);
}

inline void Fill(Generator& g, DynamicMediaTemplateFieldValueRecord& r)
{
    // Values are tied to content items and template instances only by id, and random ids need not
    // exist elsewhere in the snapshot.
    g.Text(r.content_item_id);
    g.Text(r.template_instance_id);
    g.Text(r.field_key);
    g.Text(r.field_value);
    g.Text(r.updated_utc);
}

inline void Fill(Generator& g, DynamicMediaTemplateContentStateRecord& r)
{
    g.Text(r.content_item_id);
    g.Text(r.template_instance_id);
    g.Flag(r.is_visible);
    g.Text(r.updated_utc);
}

// Resembles a scene item's layout state but has no crop or bounds, and adds visibility and an
// update time.
inline void Fill(Generator& g, DynamicMediaTemplateLayoutStateRecord& r)
{
    g.Text(r.layout_id);
    g.Text(r.source_id);
    g.Text(r.template_instance_id);
    g.Value(r.x);
    g.Value(r.y);
    g.Value(r.scale_x);
    g.Value(r.scale_y);
    g.Value(r.rotation_degrees);
    g.Flag(r.is_visible);
    g.Text(r.updated_utc);
}

// Used only inside output profiles. The track number is random, so tracks may repeat a number or
// come out of order, and the list must keep them as they are.
inline void Fill(Generator& g, AudioTrackRouteRecord& r)
{
    g.Value(r.track_number);
    g.Text(r.name);
    g.Value(r.assignment_kind);
    g.Text(r.assignment_id);
    g.Text(r.assignment_display_name);
    g.Value(r.delay_ms);
}

// The widest record here. Its members are drawn whatever the profile's kind or mode is, so a codec
// that skipped the settings of unused outputs would fail the comparison of output_profiles.
inline void Fill(Generator& g, OutputProfileRecord& r)
{
    // Selects the overload for the inherited render settings; without the cast the function would
    // call itself.
    Fill(g, static_cast<DirectRenderSettings&>(r));
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Text(r.feed_target_id);
    g.Value(r.render_settings_mode);
    g.Text(r.render_profile_id);
    g.Text(r.video_preset_id);
    g.Text(r.audio_preset_id);
    g.Text(r.codec_profile_id);
    g.Text(r.video_color_profile_id);
    g.Text(r.resize_policy_id);
    g.Text(r.broadcast_provider_subtype);
    g.Text(r.broadcast_account_id);
    g.Text(r.destination_name);
    g.Text(r.target_url);
    g.Text(r.target_path);
    g.Text(r.secret_id);
    g.Text(r.recording_format);
    g.Text(r.output_folder);
    g.Flag(r.record_video);
    g.Flag(r.record_audio);
    g.Flag(r.iso_recording_enabled);
    g.Text(r.iso_output_mode);
    g.Text(r.custom_muxer_settings);
    g.Text(r.file_name_template);
    g.Flag(r.generate_filename_without_space);
    g.Flag(r.overwrite_if_file_exists);
    g.Flag(r.automatically_remux_to_mp4);
    g.Flag(r.recording_reclaim_enabled);
    // Keeps its full random range, unlike broadcast_backup_segmentation_mode further down, which
    // RichSnapshot limits to 0 or 1.
    g.Value(r.segmentation_mode);
    g.Value(r.chunk_duration_minutes);
    g.Value(r.srt_mode);
    g.Text(r.srt_host);
    g.Value(r.srt_port);
    g.Text(r.srt_stream_id);
    g.Value(r.srt_encryption_key_length);
    g.Value(r.srt_latency_ms);
    g.Value(r.srt_peer_latency_ms);
    g.Text(r.srt_extra_arguments);
    g.Text(r.ndi_groups);
    g.Value(r.network_ip_family);
    g.Text(r.network_bind_ip_address);
    g.Flag(r.network_tcp_no_delay);
    g.Text(r.rist_host);
    g.Value(r.rist_port);
    g.Value(r.rist_profile);
    g.Value(r.rist_buffer_ms);
    g.Value(r.rist_fifo_size);
    g.Value(r.rist_packet_size);
    g.Value(r.rist_encryption_key_length);
    g.Value(r.network_mode);
    g.Text(r.network_host);
    g.Value(r.network_port);
    g.Value(r.network_local_port);
    g.Value(r.network_rtcp_port);
    g.Value(r.network_local_rtcp_port);
    g.Value(r.network_packet_size);
    g.Value(r.network_buffer_size_bytes);
    g.Value(r.network_ttl);
    g.Value(r.network_dscp);
    g.Value(r.network_connect_timeout_ms);
    g.Value(r.network_listen_timeout_ms);
    g.Flag(r.network_tcp_keep_alive);
    g.Text(r.live_lan_bind_address);
    g.Value(r.live_lan_port);
    g.Value(r.live_lan_segment_duration_seconds);
    g.Value(r.live_lan_playlist_segment_count);
    g.Value(r.live_lan_maximum_clients);
    g.Flag(r.manual_marking_enabled);
    g.Flag(r.auto_marking_enabled);
    g.Flag(r.auto_mark_on_motion_template);
    g.Flag(r.auto_mark_on_platform_chat);
    g.Flag(r.auto_mark_on_zoom);
    g.Flag(r.auto_mark_on_draw);
    g.Flag(r.auto_mark_on_dynamic_image);
    g.Flag(r.auto_mark_on_dynamic_video);
    g.Value(r.marking_beginning_buffer_ms);
    g.Value(r.marking_end_buffer_ms);
    g.Text(r.monitor_id);
    g.Flag(r.fullscreen);
    g.Text(r.decklink_device_name);
    g.Text(r.decklink_format_code);
    g.Text(r.decklink_duplex_mode);
    g.Text(r.decklink_sdi_link_mode);
    g.Text(r.decklink_square_division_mode);
    g.Text(r.decklink_level_a_mode);
    // The flag and the offset after it are independent draws. An offset under a cleared flag must
    // still come back, because the loaded profile is compared member by member.
    g.Flag(r.decklink_has_timing_offset_pixels);
    g.Value(r.decklink_timing_offset_pixels);
    g.Text(r.decklink_extra_arguments);
    g.Value(r.priority);
    g.Flag(r.include_audio);
    g.Text(r.audio_output_device_id);
    g.Text(r.alpha_channel_mode);
    // A list nested in a record, zero to two tracks long. The many members drawn after it would
    // all be misread if the reader took the wrong number of tracks.
    g.List(r.audio_tracks);
    g.Flag(r.stream_delay_enabled);
    g.Value(r.stream_delay_ms);
    g.Flag(r.preserve_stream_delay_on_reconnect);
    g.Flag(r.broadcast_backup_recording_enabled);
    g.Text(r.broadcast_backup_recording_folder);
    g.Text(r.broadcast_backup_recording_format);
    g.Flag(r.broadcast_backup_automatic_file_name);
    g.Text(r.broadcast_backup_file_name_template);
    // The value drawn here does not last: RichSnapshot replaces it with 0 or 1. The draw still
    // counts, as removing it would shift the rest of the sequence.
    g.Value(r.broadcast_backup_segmentation_mode);
    g.Value(r.broadcast_backup_chunk_duration_minutes);
    g.Text(r.broadcast_event_id);
    g.Text(r.broadcast_event_title);
    g.Text(r.broadcast_event_description);
    g.Text(r.broadcast_event_scheduled_start_utc);
    g.Text(r.broadcast_event_status);
    g.Text(r.broadcast_event_privacy_status);
    g.Text(r.broadcast_event_category_id);
    g.Text(r.broadcast_event_thumbnail_url);
    g.Text(r.broadcast_event_selected_at_utc);
}

inline void Fill(Generator& g, OverlayChannelRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Text(r.channel_id);
    g.Value(r.overlay_type);
    g.Value(r.display_order);
}

// Differs from the overlay channel in having will_own_overlay and no overlay type, so the two
// cannot share one overload.
inline void Fill(Generator& g, UnderlayChannelRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Text(r.channel_id);
    g.Value(r.display_order);
    g.Flag(r.will_own_overlay);
}

// Has the same shape as the underlay layer below, but the position members are named differently
// and the types are distinct. A change to one usually needs its counterpart in the other.
inline void Fill(Generator& g, OverlayChannelLayerRecord& r)
{
    g.Text(r.id);
    g.Text(r.channel_entity_id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.width);
    g.Value(r.height);
    g.Text(r.effect);
    g.Value(r.effect_duration);
    g.Value(r.duration);
    g.Value(r.duration_unit);
    g.Text(r.stinger_input);
    g.Value(r.stinger_cut_point);
    g.Value(r.stinger_cut_point_unit);
    g.Value(r.alpha);
    g.Value(r.overlay_x);
    g.Value(r.overlay_y);
    g.Value(r.overlay_width);
    g.Value(r.overlay_height);
    g.Value(r.overlay_rotation);
    g.Text(r.transition_id);
    g.Value(r.transition_duration_ms);
}

// Kept in the same draw order as the overlay layer, which makes the two easy to compare when a
// member is added.
inline void Fill(Generator& g, UnderlayChannelLayerRecord& r)
{
    g.Text(r.id);
    g.Text(r.channel_entity_id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.width);
    g.Value(r.height);
    g.Text(r.effect);
    g.Value(r.effect_duration);
    g.Value(r.duration);
    g.Value(r.duration_unit);
    g.Text(r.stinger_input);
    g.Value(r.stinger_cut_point);
    g.Value(r.stinger_cut_point_unit);
    g.Value(r.alpha);
    g.Value(r.underlay_x);
    g.Value(r.underlay_y);
    g.Value(r.underlay_width);
    g.Value(r.underlay_height);
    g.Value(r.underlay_rotation);
    g.Text(r.transition_id);
    g.Value(r.transition_duration_ms);
}

// One type serves both the overlay and the underlay lists. They are generated separately, so
// mixing up the two sections would show as a difference.
inline void Fill(Generator& g, SceneChannelPanelSceneRecord& r)
{
    g.Text(r.collection_id);
    g.Text(r.scene_id);
    g.Value(r.display_order);
    g.Text(r.in_transition_id);
    g.Text(r.out_transition_id);
    g.Value(r.in_duration_ms);
    g.Value(r.out_duration_ms);
}

inline void Fill(Generator& g, SceneChannelExcludedSceneRecord& r)
{
    g.Text(r.collection_id);
    g.Text(r.scene_id);
    g.Value(r.display_order);
    g.Text(r.item_scene_id);
}

// The same record is used for overlays and underlays, and is_active is random in both. Loading
// ignores it and sets true for overlays and false for underlays.
inline void Fill(Generator& g, SceneChannelAssignmentRecord& r)
{
    g.Text(r.collection_id);
    g.Text(r.scene_id);
    g.Text(r.channel_id);
    g.Flag(r.is_active);
}

inline void Fill(Generator& g, SceneChannelPanelSettingsRecord& r)
{
    g.Text(r.collection_id);
    g.Flag(r.also_add_source_to_multiview);
    g.Flag(r.confirm_add_source_to_multiview);
}

inline void Fill(Generator& g, MultiviewSceneRecord& r)
{
    g.Text(r.scene_id);
    g.Value(r.display_order);
}

inline void Fill(Generator& g, MultiviewSourceRecord& r)
{
    g.Text(r.source_id);
    g.Value(r.display_order);
}

// The flags and the nested lists are independent, so a multiview may have show_scenes cleared and
// still list scenes, or the reverse. The lists must be stored either way.
inline void Fill(Generator& g, MultiviewRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Flag(r.show_preview);
    g.Flag(r.show_program);
    g.Flag(r.show_scenes);
    g.Value(r.scene_selection_mode);
    g.Value(r.grid_mode);
    g.Value(r.display_order);
    // Scenes and sources are two lists of nearly identical rows, each an id and an order. Random
    // lengths of zero to two help to reveal a mix-up between them.
    g.List(r.scenes);
    g.List(r.sources);
}

// Used by saved transitions as well as by the override inside an auto switcher item, so a member
// added here is tested in both places.
inline void Fill(Generator& g, ShaderTransitionSettingsRecord& r)
{
    g.Value(r.shader_preset);
    g.Value(r.shader_swap_reflection);
    g.Value(r.shader_swap_perspective);
    g.Value(r.shader_swap_depth);
    g.Value(r.shader_diffuse_samples);
    g.Text(r.shader_swap_background_color);
    g.Text(r.shader_page_color);
    g.Value(r.shader_page_transparency);
    g.Value(r.shader_pixel_power);
    g.Value(r.shader_pixel_center_x);
    g.Value(r.shader_pixel_center_y);
    g.Value(r.shader_zoom_strength);
}

// The local path and the address are both filled whatever local_file says, so the unused one has
// to survive as well.
inline void Fill(Generator& g, BrowserTransitionSettingsRecord& r)
{
    g.Flag(r.local_file);
    g.Text(r.url);
    g.Text(r.local_file_path);
    g.Text(r.custom_css);
    g.Flag(r.use_custom_frame_rate);
    g.Value(r.frame_rate);
    g.Flag(r.shutdown_when_not_visible);
    g.Flag(r.refresh_when_scene_becomes_active);
    g.Value(r.page_permission_level);
    g.Flag(r.control_audio_via_mixer);
    g.Flag(r.track_matte_enabled);
    g.Value(r.matte_layout);
    g.Flag(r.invert_matte_colors);
    g.Value(r.transition_point_type);
    g.Value(r.transition_point_percent);
    g.Value(r.transition_point_ms);
    g.Value(r.audio_fade_style);
    g.Value(r.audio_volume_percent);
    g.Value(r.audio_monitoring);
}

// Many neighbours have the same type and differ only in being matched, appearing or disappearing.
// Separate random values make it likely that a swapped pair is noticed over the seeds.
inline void Fill(Generator& g, MoveTransitionSettingsRecord& r)
{
    g.Value(r.move_switch_point_percent);
    g.Value(r.move_matched_easing);
    g.Value(r.move_appearing_easing);
    g.Value(r.move_disappearing_easing);
    g.Value(r.move_matched_easing_function);
    g.Value(r.move_appearing_easing_function);
    g.Value(r.move_disappearing_easing_function);
    g.Value(r.move_matched_transition_type);
    g.Value(r.move_appearing_transition_type);
    g.Value(r.move_disappearing_transition_type);
    g.Value(r.move_appearing_position);
    g.Value(r.move_disappearing_position);
    g.Value(r.move_appearing_custom_x);
    g.Value(r.move_appearing_custom_y);
    g.Value(r.move_disappearing_custom_x);
    g.Value(r.move_disappearing_custom_y);
    g.Value(r.move_scale_type);
    g.Flag(r.move_match_by_name_contains);
    g.Flag(r.move_match_by_name_without_trailing_numbers);
    g.Flag(r.move_match_by_name_without_last_word);
    g.Value(r.move_matched_curve);
    g.Value(r.move_appearing_curve);
    g.Value(r.move_disappearing_curve);
    g.Value(r.move_appearing_zoom_percent);
    g.Value(r.move_disappearing_zoom_percent);
    g.Value(r.move_appearing_delay_percent);
    g.Value(r.move_disappearing_delay_percent);
}

// Flags such as is_active and is_default are drawn for each row on its own, so none or several
// rows may be marked. The archive is not expected to enforce a single default.
inline void Fill(Generator& g, SavedSceneTransitionRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Flag(r.is_active);
    g.Flag(r.is_default);
    g.Flag(r.is_quick_transition);
    g.Value(r.quick_duration_ms);
    g.Value(r.duration_ms);
    g.Value(r.easing);
    g.Value(r.direction);
    g.Flag(r.swipe_in);
    g.Text(r.color);
    g.Value(r.switch_point);
    g.Text(r.luma_wipe_name);
    g.Text(r.luma_custom_image_path);
    g.Flag(r.luma_invert);
    g.Value(r.luma_softness);
    // The shader, browser and move settings are all filled, although a transition would hardly
    // need them together, so that each block passes through the file.
    Fill(g, r.shader);
    Fill(g, r.browser);
    g.Text(r.stinger_path);
    g.Value(r.stinger_detected_duration_ms);
    g.Value(r.stinger_point_type);
    g.Value(r.stinger_point_ms);
    g.Value(r.stinger_point_frame);
    g.Flag(r.stinger_track_matte_enabled);
    g.Value(r.stinger_matte_layout);
    g.Flag(r.stinger_invert_matte_colors);
    g.Value(r.stinger_audio_monitoring);
    g.Flag(r.stinger_fade_audio);
    Fill(g, r.move);
}

inline void Fill(Generator& g, TransitionBoardRuleRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.from_scene_id);
    g.Text(r.to_scene_id);
    g.Text(r.transition_id);
    g.Value(r.duration_ms);
}

// Repeats much of a saved transition under names of its own and reuses the same three nested
// blocks. It has no id, as it lives inside an auto switcher item.
inline void Fill(Generator& g, SceneTransitionOverrideRecord& r)
{
    g.Text(r.transition_name);
    g.Value(r.transition_settings_duration_ms);
    g.Value(r.transition_easing);
    g.Value(r.transition_direction);
    g.Flag(r.transition_swipe_in);
    g.Text(r.transition_color);
    g.Value(r.transition_switch_point);
    g.Text(r.transition_luma_wipe_name);
    g.Text(r.transition_luma_custom_image_path);
    g.Flag(r.transition_luma_invert);
    g.Value(r.transition_luma_softness);
    Fill(g, r.shader);
    Fill(g, r.browser);
    g.Text(r.transition_stinger_path);
    g.Value(r.transition_stinger_detected_duration_ms);
    g.Value(r.transition_stinger_point_type);
    g.Value(r.transition_stinger_point_ms);
    g.Value(r.transition_stinger_point_frame);
    g.Flag(r.transition_stinger_track_matte_enabled);
    g.Value(r.transition_stinger_matte_layout);
    g.Flag(r.transition_stinger_invert_matte_colors);
    g.Value(r.transition_stinger_audio_monitoring);
    g.Flag(r.transition_stinger_fade_audio);
    Fill(g, r.move);
}

inline void Fill(Generator& g, AutoSwitcherItemRecord& r)
{
    g.Text(r.id);
    g.Text(r.auto_switcher_id);
    g.Text(r.scene_id);
    g.Value(r.display_order);
    g.Flag(r.is_enabled);
    g.Flag(r.starting_position_enabled);
    g.Value(r.starting_position_ms);
    g.Value(r.duration_ms);
    g.Value(r.transition_duration_ms);
    // The override is a nested record with nested records of its own, so an auto switcher reaches
    // four levels: switcher, item, override and block.
    Fill(g, r.transition);
    g.Value(r.display_type);
}

inline void Fill(Generator& g, AutoSwitcherRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.run_trigger);
    g.Flag(r.loop);
    g.Flag(r.start_from_selected);
    g.Flag(r.clear_overlay);
    g.Flag(r.clear_underlay);
    // May give an empty list; the 20 seeds used by the round trips make up for single snapshots
    // without items.
    g.List(r.items);
}

inline void Fill(Generator& g, TriggerCommandParameterRecord& r)
{
    g.Text(r.parameter_key);
    g.Value(r.value);
}

// The middle level of a trigger. Its own trigger_id is random and does not repeat the id of the
// trigger holding it, so the nesting and not the id must decide where it belongs.
inline void Fill(Generator& g, TriggerActionRecord& r)
{
    g.Text(r.id);
    g.Text(r.trigger_id);
    g.Value(r.action_kind);
    g.Value(r.display_order);
    g.Flag(r.is_enabled);
    g.Value(r.delay_ms);
    g.Text(r.target_scene_id);
    g.Text(r.target_scene_item_id);
    g.Text(r.target_source_definition_id);
    g.Text(r.target_auto_switcher_id);
    g.Text(r.command_id);
    // Often short or empty by chance, which is why RichSnapshot also builds a trigger with at
    // least two parameters in its first action.
    g.List(r.command_parameters);
}

// Times, delays and cooldowns may be negative or extreme where their types allow it, as no range
// is applied here.
inline void Fill(Generator& g, TriggerRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Text(r.scope_id);
    g.Text(r.scope_scene_id);
    g.Text(r.scope_source_definition_id);
    g.Value(r.event_kind);
    g.Value(r.display_order);
    g.Value(r.event_time_ms);
    g.Flag(r.is_enabled);
    g.Value(r.delay_ms);
    g.Value(r.cooldown_ms);
    g.Flag(r.stop_when_scope_inactive);
    g.List(r.actions);
}

inline void Fill(Generator& g, FilterParameterValueRecord& r)
{
    g.Text(r.parameter_id);
    g.Value(r.value);
}

// Leaves face_analysis null. The node kind, the asset parameter and the analysis have to agree, so
// RichSnapshot sets the three together for the nodes it adds.
inline void Fill(Generator& g, FilterNodeRecord& r)
{
    // face_analysis: set by the caller
    g.Text(r.id);
    g.Value(r.owner_kind);
    g.Text(r.owner_id);
    g.Text(r.node_kind);
    g.Value(r.display_order);
    g.Flag(r.is_enabled);
    g.List(r.parameters);
    g.Text(r.name);
}

// Like a filter node without id, owner or order. It has no analysis pointer filled here either.
inline void Fill(Generator& g, FilterPresetItemRecord& r)
{
    g.Text(r.node_kind);
    g.Flag(r.enabled);
    g.List(r.parameters);
    g.Text(r.name);
}

inline void Fill(Generator& g, FilterPresetRecord& r)
{
    g.Text(r.id);
    g.Text(r.name);
    g.Value(r.owner_kind);
    // A preset holds items and an item holds parameters, so this one call can produce three
    // levels.
    g.List(r.items);
}

inline void Fill(Generator& g, DrawToolPresetRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.tool);
    g.Text(r.tool_image_path);
    // The colour is drawn as a plain integer, including both ends of its range, so a codec that
    // handled the top bit wrongly would be noticed.
    g.Value(r.tool_color_rgba);
    g.Value(r.tool_alpha_percent);
    g.Value(r.tool_size_pixels);
}

inline void Fill(Generator& g, SceneTabRecord& r)
{
    g.Text(r.id);
    g.Text(r.collection_id);
    g.Text(r.name);
    g.Value(r.color_mode);
    g.Text(r.color);
    g.Value(r.display_order);
    g.Flag(r.is_visible);
}

// Joins a tab and a scene by ids that need not exist, and the same pair may appear twice.
inline void Fill(Generator& g, SceneTabMembershipRecord& r)
{
    g.Text(r.tab_id);
    g.Text(r.scene_id);
    g.Value(r.display_order);
    g.Flag(r.is_original);
}

inline void Fill(Generator& g, SceneTabSettingsRecord& r)
{
    g.Text(r.collection_id);
    g.Value(r.placement);
    g.Text(r.active_tab_id);
}


// A rich snapshot: 1 to 3 rows of every kind, with the values the format constrains
// kept within its limits, face-blur nodes sharing an analysis, the non-persistent
// source settings and three trigger levels.
inline DomainSnapshot RichSnapshot(std::uint64_t seed, bool exotic = true)
{
    // One generator serves the whole snapshot, so the order of the statements below is part of
    // what a seed means.
    Generator g(seed, exotic);
    DomainSnapshot s;
    // At least one row in each list keeps any section from being empty, and up to three shows that
    // rows are read one after another in order.
    g.List(s.collections, 1, 3);
    g.List(s.dynamic_source_groups, 1, 3);
    g.List(s.custom_layout_presets, 1, 3);
    g.List(s.dynamic_content_items, 1, 3);
    g.List(s.dynamic_content_groups, 1, 3);
    g.List(s.dynamic_media_templates, 1, 3);
    g.List(s.dynamic_media_template_field_values, 1, 3);
    g.List(s.dynamic_media_template_content_states, 1, 3);
    g.List(s.dynamic_media_template_layout_states, 1, 3);
    g.List(s.layouts, 1, 3);
    g.List(s.broadcast_accounts, 1, 3);
    g.List(s.output_profiles, 1, 3);
    g.List(s.render_profiles, 1, 3);
    g.List(s.multiviews, 1, 3);
    g.List(s.overlay_channels, 1, 3);
    g.List(s.underlay_channels, 1, 3);
    g.List(s.saved_scene_transitions, 1, 3);
    g.List(s.transition_board_rules, 1, 3);
    g.List(s.auto_switchers, 1, 3);
    g.List(s.triggers, 1, 3);
    g.List(s.overlay_channel_layers, 1, 3);
    g.List(s.underlay_channel_layers, 1, 3);
    g.List(s.overlay_panel_scenes, 1, 3);
    g.List(s.underlay_panel_scenes, 1, 3);
    g.List(s.overlay_excluded_scenes, 1, 3);
    g.List(s.underlay_excluded_scenes, 1, 3);
    g.List(s.overlay_scene_channel_assignments, 1, 3);
    g.List(s.underlay_scene_channel_assignments, 1, 3);
    g.List(s.overlay_panel_settings, 1, 3);
    g.List(s.underlay_panel_settings, 1, 3);
    g.List(s.source_definitions, 1, 3);
    g.List(s.scene_groups, 1, 3);
    g.List(s.scenes, 1, 3);
    g.List(s.scene_items, 1, 3);
    g.List(s.scene_item_layout_states, 1, 3);
    g.List(s.filter_nodes, 1, 3);
    g.List(s.filter_presets, 1, 3);
    g.List(s.draw_tool_presets, 1, 3);
    g.List(s.scene_tabs, 1, 3);
    g.List(s.scene_tab_memberships, 1, 3);
    g.List(s.scene_tab_settings, 1, 3);

    for (CollectionRecord& collection : s.collections)
    {
        // Fill drew an arbitrary level, and only these two are used by the format, so the value is
        // replaced by one of them at random.
        collection.functionality_level = g.Next(2) == 0 ? kNormalFunctionalityLevel : kProFunctionalityLevel;
        if (collection.functionality_level == kNormalFunctionalityLevel)
        {
            // At the normal level both flags are cleared, so that the saved values equal the
            // loaded ones; at the other level the random flags stay.
            collection.use_floating_ui = false;
            collection.use_glass_blur = false;
        }
    }
    for (SceneRecord& scene : s.scenes)
    {
        // Narrows the full-range draws from Fill: types 0 to 255, arrangement 0 to 3, margin and
        // padding 0 to 2047. Values beyond these limits could not be expected to come back equal.
        scene.scene_type = static_cast<std::int32_t>(g.Next(256));
        scene.auto_arrange = static_cast<std::uint32_t>(g.Next(4));
        scene.auto_arrange_margin = static_cast<std::uint32_t>(g.Next(2048));
        scene.auto_arrange_padding = static_cast<std::uint32_t>(g.Next(2048));
    }
    for (OutputProfileRecord& profile : s.output_profiles)
    {
        // Only 0 and 1 are used, where Fill may have drawn any value of the type.
        profile.broadcast_backup_segmentation_mode = static_cast<std::int32_t>(g.Next(2));
    }

    // The settings the format never keeps, on a camera grid and on a display capture.
    for (std::uint32_t type : {25U, 3U})
    {
        SourceDefinitionRecord& source = s.source_definitions.emplace_back();
        // Fill has to come first, since it draws the type and the settings that are then replaced
        // with fixed ones.
        Fill(g, source);
        source.source_type_value = type;
        // For type 25 the capitalised key and "other" remain after loading. For type 3
        // "behavior.gerro" stays too, making three. The capitalised key shows that the match is
        // case-sensitive.
        source.settings = {{L"behavior.spotlight", SettingValue::Boolean(true)},
                           {L"Behavior.spotlight", SettingValue::Boolean(true)},
                           {L"behavior.gerro", SettingValue::Boolean(true)},
                           {L"other", SettingValue::Text(L"kept")}};
    }

    // Three trigger levels.
    TriggerRecord& trigger = s.triggers.emplace_back();
    Fill(g, trigger);
    // List discards the actions that Fill made and creates two or three, so taking the front one
    // on the next line has an element to refer to.
    g.List(trigger.actions, 2, 3);
    g.List(trigger.actions.front().command_parameters, 2, 3);

    // Two face-blur nodes share one analysis; a third names another one.
    auto shared = std::make_shared<const Native::Core::Faces::Analysis>(FaceSamples::SampleAnalysis(
        static_cast<std::uint32_t>(seed % 200 + 1)));
    // The two analysis seeds are neighbours and so differ for any snapshot seed: seed 5 gives 6
    // and 7. The remainder keeps them between 1 and 201.
    auto other = std::make_shared<const Native::Core::Faces::Analysis>(FaceSamples::SampleAnalysis(
        static_cast<std::uint32_t>(seed % 200 + 2)));
    // The first two nodes point to the same object, which lets the tests see whether the file
    // stores it once for both.
    for (const auto& analysis : {shared, shared, other})
    {
        FilterNodeRecord& node = s.filter_nodes.emplace_back();
        Fill(g, node);
        // Replaces the random kind from Fill. From here on the writer expects an asset parameter
        // and a matching analysis.
        node.node_kind = SelectedFaceBlurFilterKind;
        FilterParameterValueRecord asset;
        asset.parameter_id = FaceAnalysisAssetParameterId;
        // The id has to be computed from the encoded analysis, because the writer refuses a node
        // whose id does not match its contents.
        asset.value = SettingValue::Text(Native::Core::Faces::AnalysisAssetId(Native::Core::Faces::EncodeAnalysis(*analysis)));
        // Goes in front of the random parameters and does not replace them, so the node also tests
        // ordinary parameters beside the asset one.
        node.parameters.insert(node.parameters.begin(), asset);
        node.face_analysis = analysis;
    }

    // Bindings have no Fill overload and are written by hand. The parameters contain quotes and
    // braces and the title an accented letter, which the saved form has to give back unchanged.
    for (int i = 0; i < 2; ++i)
    {
        ShortcutBindingRecord& binding = s.shortcut_bindings.emplace_back();
        binding.bindingId = L"binding-" + std::to_wstring(i);
        binding.commandId = L"scene.switch";
        binding.controlId = L"Ctrl+" + std::to_wstring(i);
        binding.title = L"Switch \u00e9";
        binding.commandParameters = L"{\"sceneId\":\"scn_1\"}";
    }
    return s;
}

// What loading gives back for `saved`: the members the format does not carry take
// their defaults, non-persistent settings are gone, underlay assignments come back
// inactive. Face analyses are left out of the comparison (compare them apart).
inline DomainSnapshot ExpectedAfterLoad(DomainSnapshot saved)
{
    // The snapshot was taken by value, so these changes do not touch the caller's copy, which is
    // still needed for comparing the analyses.
    for (CollectionRecord& collection : saved.collections)
    {
        collection.normal_content_screen_initialized = false;
    }
    for (SceneRecord& scene : saved.scenes)
    {
        scene.normal_background = false;
    }
    for (SceneItemRecord& item : saved.scene_items)
    {
        item.spotlight_state = {};
        // Takes the default from a fresh record instead of a literal, so the expectation follows
        // if the default changes.
        item.transform_sync_locked = SceneItemRecord{}.transform_sync_locked;
    }
    for (SourceDefinitionRecord& source : saved.source_definitions)
    {
        // Mirrors the rule of the format: the spotlight key goes for every source type, the other
        // key only for type 25. The comparison is exact, and the remaining rows keep their order.
        std::erase_if(source.settings, [&](const SourceSettingRecord& setting) {
            return setting.key == L"behavior.spotlight" ||
                   (setting.key == L"behavior.gerro" && source.source_type_value == 25);
        });
    }
    for (SceneChannelAssignmentRecord& assignment : saved.overlay_scene_channel_assignments)
    {
        // Overlay rows come back active even if they were saved as inactive, the reverse of the
        // underlay rows below.
        assignment.is_active = true;
    }
    for (SceneChannelAssignmentRecord& assignment : saved.underlay_scene_channel_assignments)
    {
        assignment.is_active = false;
    }
    for (FilterNodeRecord& node : saved.filter_nodes)
    {
        // Only the pointer is dropped. The node, its kind and the parameter with the asset id stay
        // and are still compared.
        node.face_analysis.reset();
    }
    return saved;
}

// Brings a loaded snapshot into the same form as the result of ExpectedAfterLoad. It works on a
// copy, so the original keeps its analyses for SameFaceAnalyses.
inline DomainSnapshot WithoutFaceAnalyses(DomainSnapshot snapshot)
{
    for (FilterNodeRecord& node : snapshot.filter_nodes)
    {
        node.face_analysis.reset();
    }
    return snapshot;
}

// A rich snapshot without face-blur nodes, comparable as a whole.
inline DomainSnapshot RichSnapshotWithoutFaces(std::uint64_t seed, bool exotic = true)
{
    DomainSnapshot snapshot = RichSnapshot(seed, exotic);
    // Removes whole nodes, not just their pointers, because the writer refuses a face-blur node
    // that names an asset without holding it. The one to three random nodes have no analysis and
    // stay.
    std::erase_if(snapshot.filter_nodes, [](const FilterNodeRecord& node) { return node.face_analysis != nullptr; });
    return snapshot;
}

// Both hold analyses at the same filter nodes, equal in content.
inline bool SameFaceAnalyses(const DomainSnapshot& a, const DomainSnapshot& b)
{
    // Must come before the loop, which uses the same index on both lists.
    if (a.filter_nodes.size() != b.filter_nodes.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.filter_nodes.size(); ++i)
    {
        const auto& left = a.filter_nodes[i].face_analysis;
        const auto& right = b.filter_nodes[i].face_analysis;
        // Differs when just one side is null, or when both are set and their contents are unequal;
        // the null test guards the dereference. Two nulls count as equal. Whether nodes share one
        // object is not checked here.
        if ((left == nullptr) != (right == nullptr) || (left != nullptr && !(*left == *right)))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Tests::ArchiveSamples
