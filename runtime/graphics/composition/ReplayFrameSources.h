#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The frame source ids under which replay publishes its pictures to the compositor,
// compared exactly (case-sensitive code units).
namespace Orvex::Native::Graphics
{

inline constexpr std::wstring_view kReplayProgramSourceId = L"__orvex_replay_program";
inline constexpr std::wstring_view kReplayChannelASourceId = L"__orvex_replay_channel_a";
inline constexpr std::wstring_view kReplayChannelBSourceId = L"__orvex_replay_channel_b";
inline constexpr std::wstring_view kReplayQuadChannelCSourceId = L"__orvex_replay_quad_channel_c";
inline constexpr std::wstring_view kReplayQuadChannelDSourceId = L"__orvex_replay_quad_channel_d";
// The two sides of a transition between replays on a channel.
inline constexpr std::wstring_view kReplayChannelATransitionFromSourceId = L"__orvex_replay_channel_a_transition_from";
inline constexpr std::wstring_view kReplayChannelATransitionToSourceId = L"__orvex_replay_channel_a_transition_to";
inline constexpr std::wstring_view kReplayChannelBTransitionFromSourceId = L"__orvex_replay_channel_b_transition_from";
inline constexpr std::wstring_view kReplayChannelBTransitionToSourceId = L"__orvex_replay_channel_b_transition_to";
inline constexpr std::wstring_view kReplayRecordedInputSourceIdPrefix = L"__orvex_replay_recorded_input_";

// The prefix followed by the slot in decimal; slot 0 throws GraphicsException.
std::wstring ReplayRecordedInputSourceId(std::uint32_t slot);

// The prefix followed by 1 to 10 digits without a leading zero, naming a slot 1..4294967295.
bool IsReplayRecordedInputSourceId(std::wstring_view text) noexcept;

// One of the fixed replay ids or a recorded-input id.
bool IsReplayFrameSourceId(std::wstring_view text) noexcept;

} // namespace Orvex::Native::Graphics
