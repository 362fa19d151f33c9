/*
 * Stateless helpers for transition records and channels. One reshapes a scene's transition
 * override into a saved transition record, one writes the values a stinger clip depends on into a
 * text key, and a pair picks the leading channel of a collection through a shared template.
 */
#include "runtime/session/transitions/TransitionRecordHelpers.h"

#include <charconv>
#include <tuple>

namespace Orvex::Native::Runtime
{
namespace
{

// The separator keeps neighbouring numbers apart: 1 and 23 give "|1|23", while 12 and 3 give
// "|12|3". A 32-bit value has at most 10 digits, so the buffer can't run out and the error code
// needs no test. to_chars writes no terminator, hence the append by range.
void AppendNumber(std::wstring& key, std::uint32_t value)
{
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof(digits), value);
    key.push_back(L'|');
    key.append(digits, written.ptr);
}

// A negative value wraps, so -1 becomes 4294967295; different inputs still give different key
// text.
std::uint32_t Unsigned(std::int32_t value) noexcept
{
    return static_cast<std::uint32_t>(value);
}

// One pass that keeps the smallest channel by display order, then channel id, then row id, so the
// list need not be sorted. Orders 2 and 1 pick the channel with 1, whatever their ids. Works for
// any type with these fields.
template <typename Channel>
std::wstring FirstChannelId(const std::vector<Channel>& channels, std::wstring_view collectionId)
{
    const Channel* first = nullptr;
    for (const Channel& channel : channels)
    {
        if (channel.collection_id != collectionId)
        {
            continue;
        }
        // std::wstring compares code unit by code unit, a prefix first.
        if (first == nullptr || std::tie(channel.display_order, channel.channel_id, channel.id) <
                                    std::tie(first->display_order, first->channel_id, first->id))
        {
            first = &channel;
        }
    }
    // An empty string means the collection has no channel in the list.
    return first == nullptr ? std::wstring{} : first->channel_id;
}

} // namespace

// The caller supplies the id, and the record is marked active outright. Fields not assigned here,
// such as collection_id and is_default, keep the record's defaults, so a new field in the override
// has to be copied here as well.
Core::SavedSceneTransitionRecord
TransitionOverrideAsTransitionRecord(const Core::SceneTransitionOverrideRecord& override, std::wstring_view id)
{
    Core::SavedSceneTransitionRecord record;
    record.id = std::wstring(id);
    record.name = override.transition_name;
    record.is_active = true;
    record.transition_kind = override.transition_kind;
    record.duration_ms = override.transition_settings_duration_ms;
    record.easing = override.transition_easing;
    record.direction = override.transition_direction;
    record.swipe_in = override.transition_swipe_in;
    record.color = override.transition_color;
    record.switch_point = override.transition_switch_point;
    record.luma_wipe_name = override.transition_luma_wipe_name;
    record.luma_custom_image_path = override.transition_luma_custom_image_path;
    record.luma_invert = override.transition_luma_invert;
    record.luma_softness = override.transition_luma_softness;
    record.shader = override.shader;
    record.browser = override.browser;
    record.stinger_path = override.transition_stinger_path;
    record.stinger_detected_duration_ms = override.transition_stinger_detected_duration_ms;
    record.stinger_point_type = override.transition_stinger_point_type;
    record.stinger_point_ms = override.transition_stinger_point_ms;
    record.stinger_point_frame = override.transition_stinger_point_frame;
    record.stinger_track_matte_enabled = override.transition_stinger_track_matte_enabled;
    record.stinger_matte_layout = override.transition_stinger_matte_layout;
    record.stinger_invert_matte_colors = override.transition_stinger_invert_matte_colors;
    record.stinger_audio_monitoring = override.transition_stinger_audio_monitoring;
    record.stinger_fade_audio = override.transition_stinger_fade_audio;
    record.move = override.move;
    return record;
}

// Equal keys mean the same clip can be used again, so a new setting that changes the clip must be
// added here. With id "a", path "c.webm", all numbers 0, both flags off and a rate of 60/1 the key
// is "a|c.webm|300|0|0|0|0|0|0|60|1".
std::wstring VisibilityStingerClipCacheKey(const Core::SavedSceneTransitionRecord& transition,
                                           std::uint32_t durationMilliseconds,
                                           const Graphics::GraphicsSessionSnapshot& graphics)
{
    // The caller's duration wins, then the stored one, then 300. The key holds the resolved value,
    // so passing 500 and storing 500 lead to the same text.
    const std::uint32_t duration = durationMilliseconds != 0     ? durationMilliseconds
                                   : transition.duration_ms != 0 ? Unsigned(transition.duration_ms)
                                                                 : 300u;
    std::wstring key = transition.id;
    key.push_back(L'|');
    key += transition.stinger_path;
    AppendNumber(key, duration);
    AppendNumber(key, Unsigned(transition.stinger_point_type));
    AppendNumber(key, Unsigned(transition.stinger_point_ms));
    AppendNumber(key, Unsigned(transition.stinger_point_frame));
    AppendNumber(key, transition.stinger_track_matte_enabled ? 1u : 0u);
    AppendNumber(key, Unsigned(transition.stinger_matte_layout));
    AppendNumber(key, transition.stinger_invert_matte_colors ? 1u : 0u);
    AppendNumber(key, graphics.frameRateNumerator);
    AppendNumber(key, graphics.frameRateDenominator);
    return key;
}

std::wstring FirstOverlayChannelId(const Core::DomainSnapshot& domain, std::wstring_view collectionId)
{
    return FirstChannelId(domain.overlay_channels, collectionId);
}

std::wstring FirstUnderlayChannelId(const Core::DomainSnapshot& domain, std::wstring_view collectionId)
{
    return FirstChannelId(domain.underlay_channels, collectionId);
}

} // namespace Orvex::Native::Runtime
