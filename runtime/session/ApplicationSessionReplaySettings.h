#pragma once

// The replay settings of the active collection as the application session holds them:
// the collection's replay columns and its stored "replay." setting rows in one value.

#include "foundation/core/CoreResult.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/replay/ReplayRecordingProfile.h"
#include "runtime/replay/ReplaySessionSettings.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// The audio source text of an input that records the sound of its scene's own sources.
inline constexpr std::wstring_view kReplayVisualSourceAudio = L"__orvex_replay_visual_source_audio";

// A numbered event list or playlist that a new replay catalog starts with.
struct ReplayInitialCatalogRowState
{
    std::uint32_t number = 0;
    std::wstring name;
    std::wstring tab_name;
    bool enabled = true;
};

struct ReplaySettingsState
{
    std::wstring collection_id;
    bool replay_suite_enabled = false;
    std::wstring recording_folder;
    std::int64_t width = 1920;
    std::int64_t height = 1080;
    std::int64_t fps_numerator = 30000;
    std::int64_t fps_denominator = 1001;
    Replay::ReplayRecordingQuality quality = 2;
    bool use_layout_settings = true;
    std::int64_t buffer_seconds = 2;
    std::int64_t low_disk_reserve_bytes = 5'368'709'120; // 5 GiB
    bool auto_delete_low_disk = false;
    std::wstring file_prefix;
    std::wstring file_suffix;
    std::int64_t pre_roll_seconds = 2;
    std::int64_t post_roll_seconds = 2;
    std::int64_t event_id_digits = 4;
    std::wstring playback_audio_source = L"Master";
    std::wstring master_audio_primary_bus = L"AudioBus:0";
    std::wstring master_audio_secondary_bus;
    bool double_click_plays = true;
    bool sort_new_by_time = true;
    bool continue_after_events = true;
    bool automatically_take_to_output = true;
    bool play_audio_below_100 = false;
    bool transitions_match_speed = false;
    bool show_active_angle = false;
    bool show_all_angles = false;
    bool show_channel_cards = false;
    std::int64_t quick_a_seconds = 5;
    std::int64_t quick_b_seconds = 10;
    std::int64_t quick_c_seconds = 20;
    std::vector<Core::ReplayInputSetting> inputs = Core::DefaultReplayInputs();
    std::int64_t next_slot = 9;
    std::wstring transition_in;
    std::wstring transition_out;
    std::wstring transition_event;
    std::wstring transition_playlist;
    std::wstring music_file_path;
    double music_volume_percent = 75.0;
    bool instant_replay_enabled = false;
    std::wstring instant_replay_output_folder;
    std::int64_t instant_replay_maximum_seconds = 15;
    // Set by the host only; they seed the numbered lists of a new catalog.
    std::vector<ReplayInitialCatalogRowState> initial_event_lists;
    std::vector<ReplayInitialCatalogRowState> initial_playlists;
};

// Overlays the stored rows on `state`: the first row of each key is used when its kind
// is the field's kind, anything else leaves the field as it is. The input list comes
// from "replay.inputs.slots" and the per-input rows and is validated against
// "replay.inputs.nextSlot" (9 without that row); its faults are returned as they are,
// with the fields read so far applied.
Core::CoreResult ApplyReplayStoredSettings(const std::vector<Core::PersistedSettingRow>& rows,
                                           ReplaySettingsState& state);

// The user's Videos folder, or an empty path when that is not absolute.
std::filesystem::path ResolveDefaultInstantReplayOutputFolder();

// The settings as a recording takes them, under the active collection's name; only
// inputs with a scene, an audio source or a storage folder are recorded.
Replay::ReplaySessionSettingsSnapshot ToReplaySessionSettingsSnapshot(const ReplaySettingsState& state,
                                                                      const std::wstring& sessionName);

// The "replay." setting rows of `state`, in their stored order.
std::vector<Core::PersistedSettingRow> BuildReplaySettingRows(const ReplaySettingsState& state);

// The replay settings of the active collection: its replay columns and stored rows,
// texts trimmed, inputs checked, and an empty instant replay folder filled with the
// default one. `core` may be null (no core session).
RuntimeResult CopyReplaySettings(Core::CoreSession* core, ReplaySettingsState& out);

// What a settings change must respect of the running replay buffer.
struct ReplayRunningBufferState
{
    bool exists = false;
    std::uint32_t recorderState = 5;
};

// Checks `state` as a whole and saves it with the collection's replay columns and,
// for a new recording folder, a fresh catalog; the stored settings stay as they were
// on any failure. Recording, storage and input changes are refused while the buffer
// starts, records or stops. `saved` receives the state as stored.
RuntimeResult SaveReplaySettings(Core::CoreSession* core, ReplaySettingsState state,
                                 const ReplayRunningBufferState& buffer, ReplaySettingsState* saved = nullptr);

} // namespace Orvex::Native::Runtime
