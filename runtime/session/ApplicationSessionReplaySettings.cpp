/*
 * Overlays persisted setting rows on a replay settings state and finds the default folder for
 * replay output. Plain fields are driven by two tables that pair a key with a member, and a row
 * counts only if its value has the kind of that member. A missing or mismatched row leaves the
 * field as the caller passed it in. The input slots are decoded and checked between the two
 * tables, because the fields of each input are stored under keys made from its slot.
 */
#include "runtime/session/ApplicationSessionReplaySettings.h"

#include "foundation/platform/ApplicationFolders.h"

#include <exception>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::SettingValueKind;

using StoredField = std::variant<std::wstring ReplaySettingsState::*, std::int64_t ReplaySettingsState::*,
                                 bool ReplaySettingsState::*, double ReplaySettingsState::*>;

// The member pointer's type also decides which kind of stored value is accepted, so a new plain
// setting needs only a row in a table.
struct StoredKey
{
    std::wstring_view key;
    StoredField field;
};

// Every stored key of a plain field; the quality, the low-disk reserve and the inputs
// have rules of their own.
const StoredKey kStoredKeys[] = {
    {L"replay.recording.folder", &ReplaySettingsState::recording_folder},
    {L"replay.recording.width", &ReplaySettingsState::width},
    {L"replay.recording.height", &ReplaySettingsState::height},
    {L"replay.recording.fpsNumerator", &ReplaySettingsState::fps_numerator},
    {L"replay.recording.fpsDenominator", &ReplaySettingsState::fps_denominator},
    {L"replay.recording.useLayoutSettings", &ReplaySettingsState::use_layout_settings},
    {L"replay.recording.bufferSeconds", &ReplaySettingsState::buffer_seconds},
    {L"replay.recording.autoDeleteLowDisk", &ReplaySettingsState::auto_delete_low_disk},
    {L"replay.file.prefix", &ReplaySettingsState::file_prefix},
    {L"replay.file.suffix", &ReplaySettingsState::file_suffix},
    {L"replay.event.preRollSeconds", &ReplaySettingsState::pre_roll_seconds},
    {L"replay.event.postRollSeconds", &ReplaySettingsState::post_roll_seconds},
    {L"replay.event.idDigits", &ReplaySettingsState::event_id_digits},
    {L"replay.playback.audioSource", &ReplaySettingsState::playback_audio_source},
    {L"replay.recording.masterAudio.primaryBus", &ReplaySettingsState::master_audio_primary_bus},
    {L"replay.recording.masterAudio.secondaryBus", &ReplaySettingsState::master_audio_secondary_bus},
    {L"replay.event.doubleClickPlays", &ReplaySettingsState::double_click_plays},
    {L"replay.event.sortNewByTime", &ReplaySettingsState::sort_new_by_time},
    {L"replay.playback.continueAfterEvents", &ReplaySettingsState::continue_after_events},
    {L"replay.playback.automaticallyTakeToOutput", &ReplaySettingsState::automatically_take_to_output},
    {L"replay.playback.playAudioBelow100", &ReplaySettingsState::play_audio_below_100},
    {L"replay.transitions.matchSpeed", &ReplaySettingsState::transitions_match_speed},
    {L"replay.live.showActiveAngle", &ReplaySettingsState::show_active_angle},
    {L"replay.live.showAllAngles", &ReplaySettingsState::show_all_angles},
    {L"replay.live.showChannelCards", &ReplaySettingsState::show_channel_cards},
    {L"replay.quick.a.seconds", &ReplaySettingsState::quick_a_seconds},
    {L"replay.quick.b.seconds", &ReplaySettingsState::quick_b_seconds},
    {L"replay.quick.c.seconds", &ReplaySettingsState::quick_c_seconds},
};

// Applied after the inputs have passed their check, so when the inputs are refused these fields
// keep their earlier values.
const StoredKey kLateStoredKeys[] = {
    {L"replay.transition.in", &ReplaySettingsState::transition_in},
    {L"replay.transition.out", &ReplaySettingsState::transition_out},
    {L"replay.transition.event", &ReplaySettingsState::transition_event},
    {L"replay.transition.playlist", &ReplaySettingsState::transition_playlist},
    {L"replay.music.filePath", &ReplaySettingsState::music_file_path},
    {L"replay.music.volumePercent", &ReplaySettingsState::music_volume_percent},
};

// The first row of each key.
class StoredRows
{
public:
    // Only pointers to the values are kept, so the rows must outlive this object and must not be
    // changed meanwhile.
    explicit StoredRows(const std::vector<Core::PersistedSettingRow>& rows)
    {
        for (const Core::PersistedSettingRow& row : rows)
        {
            // Does nothing when the key is already there, which is what makes the first of several
            // duplicate rows win.
            first_.try_emplace(row.key, &row.value);
        }
    }

    // A value of the wrong kind counts as missing: a width stored as text gives null and the
    // default stays.
    const Core::SettingValue* Find(std::wstring_view key, SettingValueKind kind) const
    {
        const auto found = first_.find(std::wstring(key));
        return found != first_.end() && found->second->kind == kind ? found->second : nullptr;
    }

private:
    std::unordered_map<std::wstring, const Core::SettingValue*> first_;
};

// The visit picks the branch for the member's type at compile time, and each branch asks for the
// matching value kind. Without a usable row the field is not touched.
void Apply(const StoredRows& rows, const StoredKey& stored, ReplaySettingsState& state)
{
    std::visit(
        [&](auto member)
        {
            using Value = std::remove_reference_t<decltype(state.*member)>;
            if constexpr (std::is_same_v<Value, std::wstring>)
            {
                if (const Core::SettingValue* value = rows.Find(stored.key, SettingValueKind::Text))
                {
                    state.*member = value->textValue;
                }
            }
            else if constexpr (std::is_same_v<Value, std::int64_t>)
            {
                if (const Core::SettingValue* value = rows.Find(stored.key, SettingValueKind::Int64))
                {
                    state.*member = value->int64Value;
                }
            }
            else if constexpr (std::is_same_v<Value, bool>)
            {
                if (const Core::SettingValue* value = rows.Find(stored.key, SettingValueKind::Boolean))
                {
                    state.*member = value->booleanValue;
                }
            }
            else
            {
                if (const Core::SettingValue* value = rows.Find(stored.key, SettingValueKind::Double))
                {
                    state.*member = value->doubleValue;
                }
            }
        },
        stored.field);
}

} // namespace

// The state is changed in place and step by step. A failure while decoding or checking the inputs
// leaves the earlier fields already overwritten, so the caller should not use the state after one.
Core::CoreResult ApplyReplayStoredSettings(const std::vector<Core::PersistedSettingRow>& rows,
                                           ReplaySettingsState& state)
{
    const StoredRows stored(rows);
    for (const StoredKey& key : kStoredKeys)
    {
        Apply(stored, key, state);
    }
    if (const Core::SettingValue* quality = stored.Find(L"replay.recording.quality", SettingValueKind::Int64))
    {
        state.quality = static_cast<Replay::ReplayRecordingQuality>(quality->int64Value);
    }
    if (const Core::SettingValue* reserve =
            stored.Find(L"replay.recording.lowDiskReserveBytes", SettingValueKind::Int64))
    {
        state.low_disk_reserve_bytes = reserve->int64Value;
    }
    // Runs even without a stored row, so a negative reserve already in the state also becomes 0.
    if (state.low_disk_reserve_bytes < 1)
    {
        state.low_disk_reserve_bytes = 0;
    }

    // The state's own inputs are encoded as the fallback, so with no stored text the decoding
    // below still starts from them.
    std::wstring slots = Core::EncodeReplayInputSlots(state.inputs);
    if (const Core::SettingValue* text = stored.Find(Core::kReplayInputSlotsSetting, SettingValueKind::Text))
    {
        slots = text->textValue;
    }
    // Must come before the loop over the inputs, since it settles which slots exist and so which
    // keys are looked up.
    if (Core::CoreResult decoded = Core::DecodeReplayInputSlots(slots, state.inputs); decoded.Failed())
    {
        return decoded;
    }
    const Core::SettingValue* nextSlot = stored.Find(Core::kReplayNextInputSlotSetting, SettingValueKind::Int64);
    // Without a stored number the next slot is 9, whatever the state held before.
    state.next_slot = nextSlot ? nextSlot->int64Value : 9;
    for (Core::ReplayInputSetting& input : state.inputs)
    {
        const std::pair<std::wstring_view, std::wstring Core::ReplayInputSetting::*> fields[] = {
            {L"sceneId", &Core::ReplayInputSetting::sceneId},
            {L"audioSourceId", &Core::ReplayInputSetting::audioSourceId},
            {L"storageFolder", &Core::ReplayInputSetting::storageFolder},
        };
        for (const auto& [name, member] : fields)
        {
            // The key is built from the slot and the field name, so each input reads its own rows;
            // a missing one keeps the decoded value.
            if (const Core::SettingValue* text =
                    stored.Find(Core::ReplayInputSettingKey(input.slot, name), SettingValueKind::Text))
            {
                input.*member = text->textValue;
            }
        }
    }
    // A next number below 1 allows no input at all.
    const std::uint64_t slotBound = state.next_slot < 1 ? 0 : static_cast<std::uint64_t>(state.next_slot);
    // Checked after the stored fields are read in, so the check sees the inputs as they will be
    // used. The bound was cut off at 0 before the cast because -1 would otherwise become the
    // largest unsigned value and limit nothing.
    if (Core::CoreResult valid = Core::ValidateReplayInputs(state.inputs, slotBound); valid.Failed())
    {
        return valid;
    }
    for (const StoredKey& key : kLateStoredKeys)
    {
        Apply(stored, key, state);
    }
    return Core::CoreOk();
}

// An empty path means that there is no default. That covers both a lookup that throws and a folder
// that is not absolute, since a relative one would depend on the current directory.
std::filesystem::path ResolveDefaultInstantReplayOutputFolder()
{
    try
    {
        std::filesystem::path videos = Platform::Foundation::ResolveVideosDirectory();
        return videos.is_absolute() ? videos : std::filesystem::path{};
    }
    catch (const std::exception&)
    {
        // No usable home folder: the host chooses the folder.
        return {};
    }
}

} // namespace Orvex::Native::Runtime
