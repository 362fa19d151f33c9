/*
 * Turns the replay settings of the active collection into a checked in-memory state, and a changed
 * state back into stored rows, columns and, where needed, a new catalog. Reading overlays the
 * stored rows on the collection's columns and trims the texts. Saving cleans the given state,
 * checks its values and references, then compares it with a fresh read of what is stored, because
 * several rules depend on what changed and not on the new values alone. Folders must be made
 * absolute before they are compared, and the checks that can refuse a change run before the
 * recording folder is prepared and the store is written.
 */
#include "runtime/session/ApplicationSessionReplaySettings.h"

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

// The audio source id that records the input picture's own sound.
constexpr std::uint64_t kTwoTebibytes = 2'199'023'255'552;
// Counted in wide characters, not bytes. The checks use a plain greater-than, so a text of exactly
// this length still passes.
constexpr std::size_t kLongestFolderText = 32'767;

// The trimmed text is built as a separate string before it replaces `text`, so the characters
// being read are not overwritten during the copy.
void Trim(std::wstring& text)
{
    text = std::wstring(Core::Text::TrimWideSpace(text));
}

// Wraps a localized message, looked up by `key`, in a result. The default code fits bad input;
// callers pass another one for a missing collection, a disk error or a conflict.
RuntimeResult Refused(std::wstring_view key, RuntimeCode code = RuntimeCode::InvalidArgument)
{
    return MakeResult(code, UiMessage(key));
}

RuntimeResult NoCore()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Both bounds are inclusive. The value -1 becomes 2^64 - 1, which is above each upper bound used
// here, so a range starting at 0 still turns negative numbers away.
bool Between(std::int64_t value, std::uint64_t low, std::uint64_t high)
{
    // On the unsigned value: a negative number is out of every range.
    const auto unsignedValue = static_cast<std::uint64_t>(value);
    return unsignedValue >= low && unsignedValue <= high;
}

// Stops at the first value that is out of range, so the order of the checks decides which message
// the user sees when several are wrong. It looks at the numbers and text lengths alone; ids, buses
// and folders on disk are checked later.
RuntimeResult CheckValues(const ReplaySettingsState& s)
{
    if (!Between(s.width, 320, 7680) || !Between(s.height, 180, 4320) || s.width % 2 != 0 || s.height % 2 != 0)
    {
        return Refused(L"native.b78c64d3061f93d9");
    }
    // The last test caps the rate at 240 frames per second without dividing: 30000/1001 gives
    // 30000 against 240240 and passes, while 240000/999 gives 240000 against 239760 and is
    // refused. The range tests come first, so the product stays at or below 240240 and cannot
    // overflow.
    if (!Between(s.fps_numerator, 1, 240'000) || !Between(s.fps_denominator, 1, 1001) ||
        s.fps_numerator > 240 * s.fps_denominator)
    {
        return Refused(L"native.b6f5291d37d7119c");
    }
    if (s.quality != 1 && s.quality != 2)
    {
        return Refused(L"native.dd096d40db4f5106");
    }
    if (!Between(s.buffer_seconds, 1, 30))
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Replay recording buffer must be between 1 and 30 seconds.");
    }
    if (!Between(s.pre_roll_seconds, 0, 60) || !Between(s.post_roll_seconds, 0, 60))
    {
        return Refused(L"native.2bb0a8eb8bfab53c");
    }
    if (!Between(s.low_disk_reserve_bytes, 0, kTwoTebibytes))
    {
        return Refused(L"native.ApplicationSession.9df6ac038d03");
    }
    if (s.event_id_digits != 3 && s.event_id_digits != 4)
    {
        return Refused(L"native.30377530f885a6fe");
    }
    if (!Between(s.quick_a_seconds, 1, 30) || !Between(s.quick_b_seconds, 1, 30) || !Between(s.quick_c_seconds, 1, 30))
    {
        return Refused(L"native.cce526d57e87d07b");
    }
    // The finite test is needed because NaN compares false with both bounds and would otherwise
    // pass as a valid volume.
    if (!std::isfinite(s.music_volume_percent) || s.music_volume_percent < 0.0 || s.music_volume_percent > 100.0)
    {
        return Refused(L"native.ApplicationSession.6e070f77d08a");
    }
    if (s.recording_folder.size() > kLongestFolderText || s.music_file_path.size() > kLongestFolderText ||
        s.instant_replay_output_folder.size() > kLongestFolderText)
    {
        return Refused(L"native.565229293a228f5f");
    }
    if (!Between(s.instant_replay_maximum_seconds, 1, 600))
    {
        return Refused(L"native.ApplicationSession.d66378e611b5");
    }
    return RuntimeOk();
}

// The workspace keeps the source type as a plain number, so the enum values are cast for the
// comparison. A new kind of source that carries sound must be added here before a replay input may
// refer to it.
bool IsAudioSourceType(std::uint32_t type)
{
    using Core::SourceType;
    return type == static_cast<std::uint32_t>(SourceType::AudioInput) ||
           type == static_cast<std::uint32_t>(SourceType::AudioOutput) ||
           type == static_cast<std::uint32_t>(SourceType::Audio) ||
           type == static_cast<std::uint32_t>(SourceType::RemoteAudio) ||
           type == static_cast<std::uint32_t>(SourceType::ApplicationAudioCapture);
}

// Checks that the ids and bus texts in the settings lead to something in the given workspace
// snapshot. Ids are compared exactly, so the input texts must have been trimmed before this call.
// An empty scene or audio source is allowed and means the input has none.
RuntimeResult CheckReferences(const Core::DomainSnapshot& workspace, const ReplaySettingsState& s)
{
    for (const Core::ReplayInputSetting& input : s.inputs)
    {
        if (!input.sceneId.empty() &&
            std::none_of(workspace.scenes.begin(), workspace.scenes.end(),
                         [&](const Core::SceneRecord& scene) { return scene.id == input.sceneId; }))
        {
            return Refused(L"native.46f5b16ce56e0493");
        }
    }
    for (const Core::ReplayInputSetting& input : s.inputs)
    {
        // Needed as an output argument; for an input it matters just that the text parses as a
        // bus, not which bus it names.
        std::uint32_t bus = 0;
        if (input.audioSourceId.empty() || input.audioSourceId == kReplayVisualSourceAudio ||
            Replay::TryParseReplayAudioBusSelection(input.audioSourceId, bus))
        {
            continue;
        }
        // What is left must be the id of a source definition, and one that carries sound: an
        // existing source of another type is refused just like an unknown id.
        if (std::none_of(workspace.source_definitions.begin(), workspace.source_definitions.end(),
                         [&](const Core::SourceDefinitionRecord& source)
                         { return source.id == input.audioSourceId && IsAudioSourceType(source.source_type_value); }))
        {
            return Refused(L"native.a3bb4c3578d24ea2");
        }
    }
    Replay::ReplayPlaybackAudioRoute route;
    if (!Replay::TryParseReplayPlaybackAudioSelection(s.playback_audio_source, route))
    {
        return Refused(L"native.7f8cd1b2edaf56ff");
    }
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    // The primary bus is required, the secondary may be empty. Evaluation runs left to right, so
    // `primary` is already parsed when the two are compared, and they are compared by bus number,
    // not by spelling. With "AudioBus:0" as primary, a secondary that parses to the same number is
    // refused.
    if (!Replay::TryParseReplayAudioBusSelection(s.master_audio_primary_bus, primary) ||
        (!s.master_audio_secondary_bus.empty() &&
         (!Replay::TryParseReplayAudioBusSelection(s.master_audio_secondary_bus, secondary) || secondary == primary)))
    {
        return Refused(L"native.762073e513091790");
    }
    // Recording the sound of a scene's own sources needs a scene to take them from. The loop is
    // separate from the earlier ones, so this message appears after unknown ids and bad buses have
    // been ruled out.
    for (const Core::ReplayInputSetting& input : s.inputs)
    {
        if (input.audioSourceId == kReplayVisualSourceAudio && input.sceneId.empty())
        {
            return Refused(L"native.842a8eb3eacefe8a");
        }
    }
    return RuntimeOk();
}

// A relative text is resolved against the current directory of the process. The folder need not
// exist. Failure comes back as an empty optional, since the error code overload does not throw for
// file system errors.
std::optional<std::filesystem::path> Absolute(const std::wstring& text)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(text), error);
    if (error || absolute.empty())
    {
        return std::nullopt;
    }
    return absolute;
}

// Setting a folder where there was none, or clearing one, is a difference. Two empty texts are
// equal, and the location comparison is reached just when both are set, so it is not asked about
// an empty path.
bool FoldersDiffer(const std::wstring& current, const std::wstring& next)
{
    if (current.empty() != next.empty())
    {
        return true;
    }
    return !current.empty() && !Replay::ReplaySessionPathsReferToSameLocation(current, next);
}

// Accepts each additional storage folder as a normal absolute path outside the main
// folder; folders of different inputs may be the same but not nested.
RuntimeResult ResolveStorageFolders(ReplaySettingsState& s)
{
    // Holds the normalized folders of the inputs handled so far; each new folder is tested against
    // these, so every pair is compared once.
    std::vector<std::filesystem::path> accepted;
    // The caller must already have stored the absolute recording folder in the state, because the
    // tests below compare it with absolute paths.
    const std::filesystem::path main(s.recording_folder);
    for (Core::ReplayInputSetting& input : s.inputs)
    {
        if (input.storageFolder.empty())
        {
            continue;
        }
        std::optional<std::filesystem::path> folder = Absolute(input.storageFolder);
        std::error_code error;
        // Unlike the main recording folder, an additional folder must already exist as a
        // directory. An error while looking counts as a refusal too.
        if (!folder || !std::filesystem::is_directory(folder->lexically_normal(), error) || error)
        {
            return Refused(L"native.ApplicationSession.7662b0c21022");
        }
        const std::filesystem::path normal = folder->lexically_normal();
        // Naming the main folder again is not a fault: the entry is cleared, so the input is saved
        // without a folder of its own. This has to come before the nesting test below, which is
        // meant for folders that really differ.
        if (!main.empty() && Replay::ReplaySessionPathsReferToSameLocation(main, normal))
        {
            input.storageFolder.clear();
            continue;
        }
        if (!main.empty() && (Replay::IsReplayPathWithin(normal, main) || Replay::IsReplayPathWithin(main, normal)))
        {
            return Refused(L"native.bca396a4b2f90fc8");
        }
        for (const std::filesystem::path& other : accepted)
        {
            // Two inputs may share one folder; `continue` skips just this pair, and the remaining
            // accepted folders are still tested.
            if (Replay::ReplaySessionPathsReferToSameLocation(other, normal))
            {
                continue;
            }
            if (Replay::IsReplayPathWithin(normal, other) || Replay::IsReplayPathWithin(other, normal))
            {
                return Refused(L"native.b55c0c9e281d8ede");
            }
        }
        accepted.push_back(normal);
        input.storageFolder = normal.wstring();
    }
    return RuntimeOk();
}

// Inputs are matched by slot number, not by position, so reordering the list is no change. A slot
// without a stored counterpart is treated as having had no folder: a new input counts as a change
// if it brings a folder and does not if it is blank.
bool StorageChanged(const ReplaySettingsState& current, const ReplaySettingsState& next)
{
    for (const Core::ReplayInputSetting& input : next.inputs)
    {
        const auto old = std::find_if(current.inputs.begin(), current.inputs.end(),
                                      [&](const Core::ReplayInputSetting& c) { return c.slot == input.slot; });
        const std::wstring before = old == current.inputs.end() ? std::wstring{} : old->storageFolder;
        if (FoldersDiffer(before, input.storageFolder))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// The casts to unsigned types do no checking, and a negative number would wrap to a very large
// one. A state being saved goes through the value checks before it gets here.
Replay::ReplaySessionSettingsSnapshot ToReplaySessionSettingsSnapshot(const ReplaySettingsState& state,
                                                                      const std::wstring& sessionName)
{
    Replay::ReplaySessionSettingsSnapshot s;
    s.replaySuiteEnabled = state.replay_suite_enabled;
    s.collectionText = sessionName;
    s.recordingFolder = std::filesystem::path(state.recording_folder);
    s.width = static_cast<std::uint32_t>(state.width);
    s.height = static_cast<std::uint32_t>(state.height);
    s.fpsNumerator = static_cast<std::uint32_t>(state.fps_numerator);
    s.fpsDenominator = static_cast<std::uint32_t>(state.fps_denominator);
    s.quality = state.quality;
    s.useLayoutSettings = state.use_layout_settings;
    s.bufferSeconds = static_cast<std::uint64_t>(state.buffer_seconds);
    s.lowDiskReserveBytes = static_cast<std::uint64_t>(state.low_disk_reserve_bytes);
    s.autoDeleteLowDisk = state.auto_delete_low_disk;
    s.filePrefix = state.file_prefix;
    s.fileSuffix = state.file_suffix;
    s.preRollSeconds = static_cast<std::uint64_t>(state.pre_roll_seconds);
    s.postRollSeconds = static_cast<std::uint64_t>(state.post_roll_seconds);
    s.idDigits = static_cast<std::uint64_t>(state.event_id_digits);
    s.playbackAudioSource = state.playback_audio_source;
    s.masterAudioPrimaryBus = state.master_audio_primary_bus;
    s.masterAudioSecondaryBus = state.master_audio_secondary_bus;
    s.doubleClickPlays = state.double_click_plays;
    s.sortNewByTime = state.sort_new_by_time;
    s.continueAfterEvents = state.continue_after_events;
    s.automaticallyTakeToOutput = state.automatically_take_to_output;
    s.playAudioBelow100 = state.play_audio_below_100;
    s.matchSpeed = state.transitions_match_speed;
    s.showActiveAngle = state.show_active_angle;
    s.showAllAngles = state.show_all_angles;
    s.showChannelCards = state.show_channel_cards;
    s.quickASeconds = static_cast<std::uint64_t>(state.quick_a_seconds);
    s.quickBSeconds = static_cast<std::uint64_t>(state.quick_b_seconds);
    s.quickCSeconds = static_cast<std::uint64_t>(state.quick_c_seconds);
    for (const Core::ReplayInputSetting& input : state.inputs)
    {
        // Blank inputs are left out, so adding or removing one leaves the snapshot's input list as
        // it was, which matters when two snapshots are compared during a running recording.
        if (input.sceneId.empty() && input.audioSourceId.empty() && input.storageFolder.empty())
        {
            continue;
        }
        s.inputs.push_back(Replay::ReplaySessionInputSetting{input.slot, input.sceneId, input.audioSourceId,
                                                             std::filesystem::path(input.storageFolder)});
    }
    s.transitionIn = state.transition_in;
    s.transitionOut = state.transition_out;
    s.transitionEvent = state.transition_event;
    s.transitionPlaylist = state.transition_playlist;
    s.musicFilePath = std::filesystem::path(state.music_file_path);
    s.musicVolumePercent = state.music_volume_percent;
    return s;
}

// The suite switch and the instant replay values have no rows here; they are columns of the
// collection and are saved through its record. The collection id and the initial lists are left
// out as well. A key written here must match the one the reader looks for, or the field falls back
// to its default on the next read.
std::vector<Core::PersistedSettingRow> BuildReplaySettingRows(const ReplaySettingsState& s)
{
    using Core::SettingValue;
    std::vector<Core::PersistedSettingRow> rows;
    const auto add = [&rows](std::wstring key, SettingValue value) {
        rows.push_back({std::move(key), std::move(value)});
    };
    add(L"replay.configuration.version", SettingValue::Int64(5));
    add(L"replay.recording.folder", SettingValue::Text(s.recording_folder));
    add(L"replay.recording.width", SettingValue::Int64(s.width));
    add(L"replay.recording.height", SettingValue::Int64(s.height));
    add(L"replay.recording.fpsNumerator", SettingValue::Int64(s.fps_numerator));
    add(L"replay.recording.fpsDenominator", SettingValue::Int64(s.fps_denominator));
    add(L"replay.recording.quality", SettingValue::Int64(s.quality));
    add(L"replay.recording.useLayoutSettings", SettingValue::Boolean(s.use_layout_settings));
    add(L"replay.recording.bufferSeconds", SettingValue::Int64(s.buffer_seconds));
    add(L"replay.recording.lowDiskReserveBytes", SettingValue::Int64(s.low_disk_reserve_bytes));
    add(L"replay.recording.autoDeleteLowDisk", SettingValue::Boolean(s.auto_delete_low_disk));
    add(L"replay.file.prefix", SettingValue::Text(s.file_prefix));
    add(L"replay.file.suffix", SettingValue::Text(s.file_suffix));
    add(L"replay.event.preRollSeconds", SettingValue::Int64(s.pre_roll_seconds));
    add(L"replay.event.postRollSeconds", SettingValue::Int64(s.post_roll_seconds));
    add(L"replay.event.idDigits", SettingValue::Int64(s.event_id_digits));
    add(L"replay.playback.audioSource", SettingValue::Text(s.playback_audio_source));
    add(L"replay.recording.masterAudio.primaryBus", SettingValue::Text(s.master_audio_primary_bus));
    add(L"replay.recording.masterAudio.secondaryBus", SettingValue::Text(s.master_audio_secondary_bus));
    add(L"replay.event.doubleClickPlays", SettingValue::Boolean(s.double_click_plays));
    add(L"replay.event.sortNewByTime", SettingValue::Boolean(s.sort_new_by_time));
    add(L"replay.playback.continueAfterEvents", SettingValue::Boolean(s.continue_after_events));
    add(L"replay.playback.automaticallyTakeToOutput", SettingValue::Boolean(s.automatically_take_to_output));
    add(L"replay.playback.playAudioBelow100", SettingValue::Boolean(s.play_audio_below_100));
    add(L"replay.transitions.matchSpeed", SettingValue::Boolean(s.transitions_match_speed));
    add(L"replay.live.showActiveAngle", SettingValue::Boolean(s.show_active_angle));
    add(L"replay.live.showAllAngles", SettingValue::Boolean(s.show_all_angles));
    add(L"replay.live.showChannelCards", SettingValue::Boolean(s.show_channel_cards));
    add(L"replay.quick.a.seconds", SettingValue::Int64(s.quick_a_seconds));
    add(L"replay.quick.b.seconds", SettingValue::Int64(s.quick_b_seconds));
    add(L"replay.quick.c.seconds", SettingValue::Int64(s.quick_c_seconds));
    add(Core::kReplayInputSlotsSetting, SettingValue::Text(Core::EncodeReplayInputSlots(s.inputs)));
    add(Core::kReplayNextInputSlotSetting, SettingValue::Int64(s.next_slot));
    // Each input gets three rows keyed by its slot number. Empty texts are written too, so a
    // cleared scene, source or folder is stored as empty and not just missing.
    for (const Core::ReplayInputSetting& input : s.inputs)
    {
        add(Core::ReplayInputSettingKey(input.slot, L"sceneId"), SettingValue::Text(input.sceneId));
        add(Core::ReplayInputSettingKey(input.slot, L"audioSourceId"), SettingValue::Text(input.audioSourceId));
        add(Core::ReplayInputSettingKey(input.slot, L"storageFolder"), SettingValue::Text(input.storageFolder));
    }
    add(L"replay.transition.in", SettingValue::Text(s.transition_in));
    add(L"replay.transition.out", SettingValue::Text(s.transition_out));
    add(L"replay.transition.event", SettingValue::Text(s.transition_event));
    add(L"replay.transition.playlist", SettingValue::Text(s.transition_playlist));
    add(L"replay.music.filePath", SettingValue::Text(s.music_file_path));
    add(L"replay.music.volumePercent", SettingValue::Double(s.music_volume_percent));
    return rows;
}

// `out` is reset first and receives the result in one move at the end, so after a failure it holds
// the defaults and not a half-read mix.
RuntimeResult CopyReplaySettings(Core::CoreSession* core, ReplaySettingsState& out)
{
    out = ReplaySettingsState{};
    if (core == nullptr)
    {
        return NoCore();
    }
    // The shared pointer must live as long as `collection` is used, because that pointer leads
    // into the snapshot.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    const Core::CollectionRecord* collection = workspace ? Core::FindActiveCollection(*workspace) : nullptr;
    if (collection == nullptr)
    {
        return Refused(L"native.96bd1fa874863d1a", RuntimeCode::NotFound);
    }
    ReplaySettingsState state;
    state.collection_id = collection->id;
    state.replay_suite_enabled = collection->replay_suite_enabled;
    state.instant_replay_enabled = collection->instant_replay_enabled;
    state.instant_replay_output_folder = collection->instant_replay_output_folder;
    state.instant_replay_maximum_seconds = collection->instant_replay_maximum_seconds;
    std::vector<Core::PersistedSettingRow> rows;
    if (const Core::CoreResult read = core->GetReplaySettings(collection->id, rows); read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    // Runs on a state that already holds defaults and columns, so a setting without a stored row
    // keeps its default value.
    if (const Core::CoreResult applied = ApplyReplayStoredSettings(rows, state); applied.Failed())
    {
        return CoreResultToRuntimeStatus(applied);
    }
    Trim(state.recording_folder);
    if (const Core::CoreResult valid =
            Core::ValidateReplayInputs(state.inputs, static_cast<std::uint64_t>(state.next_slot));
        valid.Failed())
    {
        return CoreResultToRuntimeStatus(valid);
    }
    for (Core::ReplayInputSetting& input : state.inputs)
    {
        Trim(input.sceneId);
        Trim(input.audioSourceId);
        Trim(input.storageFolder);
    }
    Trim(state.instant_replay_output_folder);
    if (state.instant_replay_output_folder.empty())
    {
        state.instant_replay_output_folder = ResolveDefaultInstantReplayOutputFolder().wstring();
    }
    out = std::move(state);
    return RuntimeOk();
}

// The steps depend on each other: trimming comes before the id checks, absolute folders before the
// comparisons, and the comparisons before the buffer and manifest rules. `state` is taken by value
// because it is cleaned up along the way and the caller's copy must stay untouched.
RuntimeResult SaveReplaySettings(Core::CoreSession* core, ReplaySettingsState state,
                                 const ReplayRunningBufferState& buffer, ReplaySettingsState* saved)
{
    // Slots and inputs are checked before anything else, so faulty inputs are reported even when
    // there is no core session.
    if (const Core::CoreResult valid =
            Core::ValidateReplayInputs(state.inputs, static_cast<std::uint64_t>(state.next_slot));
        valid.Failed())
    {
        return CoreResultToRuntimeStatus(valid);
    }
    for (Core::ReplayInputSetting& input : state.inputs)
    {
        Trim(input.sceneId);
        Trim(input.audioSourceId);
        Trim(input.storageFolder);
    }
    if (core == nullptr)
    {
        return NoCore();
    }
    // The list holds pointers so that trimming changes the state itself and not copies of the
    // texts.
    for (std::wstring* text :
         {&state.recording_folder, &state.file_prefix, &state.file_suffix, &state.playback_audio_source,
          &state.master_audio_primary_bus, &state.master_audio_secondary_bus, &state.transition_in,
          &state.transition_out, &state.transition_event, &state.transition_playlist, &state.music_file_path,
          &state.instant_replay_output_folder})
    {
        Trim(*text);
    }
    if (state.instant_replay_output_folder.empty())
    {
        state.instant_replay_output_folder = ResolveDefaultInstantReplayOutputFolder().wstring();
    }
    // A folder without a root directory would depend on the current directory. On Windows this
    // also refuses a form like C:clips, which has a drive but no root. The test applies just when
    // instant replay is on, so an unusable folder does not block saving the other settings.
    if (state.instant_replay_enabled && !std::filesystem::path(state.instant_replay_output_folder).has_root_directory())
    {
        return Refused(L"native.8c68d8072a587405");
    }
    if (RuntimeResult checked = CheckValues(state); checked.code != RuntimeCode::Success)
    {
        return checked;
    }
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    if (!workspace)
    {
        return NoCore();
    }
    if (RuntimeResult checked = CheckReferences(*workspace, state); checked.code != RuntimeCode::Success)
    {
        return checked;
    }
    const Core::CollectionRecord* collection = Core::FindActiveCollection(*workspace);
    if (collection == nullptr)
    {
        return Refused(L"native.ApplicationSession.0c4a419058e5", RuntimeCode::NotFound);
    }
    // The state carries the id of the collection it was read from. If another collection has
    // become active since then, saving would put one collection's settings into the other.
    if (collection->id != state.collection_id)
    {
        return Refused(L"replay.inputs.collectionChanged.ApplicationSession.SetReplaySettingsLocked");
    }
    // Stays empty when no recording folder is set, so "no folder" is not turned into the current
    // directory.
    std::wstring absoluteFolder;
    if (!state.recording_folder.empty())
    {
        const std::optional<std::filesystem::path> folder = Absolute(state.recording_folder);
        if (!folder)
        {
            return Refused(L"native.358754d03dffcbc0");
        }
        absoluteFolder = folder->wstring();
    }

    // A fresh read of the stored settings serves as the baseline for the slot, folder and buffer
    // rules below, so the caller does not have to supply the old state.
    ReplaySettingsState current;
    if (RuntimeResult copied = CopyReplaySettings(core, current); copied.code != RuntimeCode::Success)
    {
        return copied;
    }
    // The next slot number may stay or grow but not fall, since a lower one would release used
    // numbers. With 9 stored, 9 and 10 pass and 8 is refused.
    if (state.next_slot < current.next_slot)
    {
        return Refused(L"replay.inputs.invalid.ApplicationSession1");
    }
    for (const Core::ReplayInputSetting& input : state.inputs)
    {
        const bool kept = std::any_of(current.inputs.begin(), current.inputs.end(),
                                      [&](const Core::ReplayInputSetting& c) { return c.slot == input.slot; });
        // Numbers of removed inputs are never handed out again.
        if (!kept && static_cast<std::int64_t>(input.slot) < current.next_slot)
        {
            return Refused(L"replay.inputs.invalid.ApplicationSession2");
        }
    }
    const bool folderChanged = FoldersDiffer(current.recording_folder, absoluteFolder);
    // Must come before the storage folders are resolved, because they are tested against this
    // absolute path.
    state.recording_folder = absoluteFolder;
    if (RuntimeResult resolved = ResolveStorageFolders(state); resolved.code != RuntimeCode::Success)
    {
        return resolved;
    }
    // Compared after resolving, so an additional folder that was cleared for being the main folder
    // is seen as empty here.
    const bool storageChanged = StorageChanged(current, state);

    // The numbers 2 to 4 are the states in which the buffer starts, records or stops. In other
    // states, or without a buffer, recording settings may change freely as far as this rule goes.
    if (buffer.exists && buffer.recorderState >= 2 && buffer.recorderState <= 4)
    {
        // Both snapshots use the same collection name, so the name cannot show up as a difference.
        Replay::ReplaySessionSettingsSnapshot before = ToReplaySessionSettingsSnapshot(current, collection->name);
        const Replay::ReplaySessionSettingsSnapshot after = ToReplaySessionSettingsSnapshot(state, collection->name);
        // Spellings of the same folders are no change.
        if (!folderChanged)
        {
            before.recordingFolder = after.recordingFolder;
        }
        if (!storageChanged)
        {
            for (Replay::ReplaySessionInputSetting& input : before.inputs)
            {
                const auto next =
                    std::find_if(after.inputs.begin(), after.inputs.end(),
                                 [&](const Replay::ReplaySessionInputSetting& n) { return n.slot == input.slot; });
                // An input that was removed has no counterpart and keeps its old folder in the
                // comparison.
                if (next != after.inputs.end())
                {
                    input.storageFolder = next->storageFolder;
                }
            }
        }
        if (!Replay::ReplayRecordingSettingsMatch(before, after))
        {
            return Refused(L"native.c6d1fb4b261016c7");
        }
    }
    // Applies when additional folders change under an unchanged main folder. A manifest there
    // means the folder already holds a replay session, and the change is refused as a conflict;
    // choosing a new main folder avoids this rule.
    if (storageChanged && !folderChanged && !state.recording_folder.empty())
    {
        std::error_code error;
        const bool manifest = std::filesystem::is_regular_file(
            std::filesystem::path(state.recording_folder) / "session.oxrbmanifest", error);
        // A missing file or folder simply means there is no manifest. After another error it is
        // unknown whether one exists, so the save stops instead of assuming there is none.
        if (error && error != std::errc::no_such_file_or_directory)
        {
            return Refused(L"native.cdd77dd2040b00a4", RuntimeCode::Failed);
        }
        if (manifest)
        {
            return Refused(L"native.12d2c6249f2a23ff", RuntimeCode::Conflict);
        }
    }

    // The catalog is built on every save, even if it is not stored in the end, so faulty initial
    // lists are reported before the recording folder is touched.
    Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog({}, collection->name);
    if (RuntimeResult applied = ApplyReplayInitialCatalogRows(catalog, state.initial_event_lists, false);
        applied.code != RuntimeCode::Success)
    {
        return applied;
    }
    if (RuntimeResult applied = ApplyReplayInitialCatalogRows(catalog, state.initial_playlists, true);
        applied.code != RuntimeCode::Success)
    {
        return applied;
    }
    // Placed after the rules above so that a change they refuse does not get as far as preparing
    // the folder. Clearing the folder needs no preparation.
    if (folderChanged && !state.recording_folder.empty())
    {
        if (const Replay::ReplayResult prepared =
                Replay::PrepareReplayRecordingFolder(std::filesystem::path(state.recording_folder), false, true);
            prepared.Failed())
        {
            return ReplayResultToRuntimeStatus(prepared);
        }
    }
    std::optional<Core::PersistedReplayCatalogRow> catalogRow;
    const bool seeded = !state.initial_event_lists.empty() || !state.initial_playlists.empty();
    // A changed folder gets a new catalog, also when it was cleared. Without a folder, initial
    // lists alone are enough reason for one. With an unchanged folder set, the row stays empty and
    // the initial lists are not stored.
    if (folderChanged || (state.recording_folder.empty() && seeded))
    {
        catalogRow = ToPersistedReplayCatalog(collection->id, catalog);
    }

    // The snapshot is read-only, so the record is copied and four columns are replaced; the others
    // go back with the values they had in the snapshot.
    Core::CollectionRecord record = *collection;
    record.replay_suite_enabled = state.replay_suite_enabled;
    record.instant_replay_enabled = state.instant_replay_enabled;
    record.instant_replay_output_folder = state.instant_replay_output_folder;
    record.instant_replay_maximum_seconds = state.instant_replay_maximum_seconds;
    // Record, setting rows and catalog go to the core in one call. A null catalog pointer means
    // that this save brings no new catalog.
    if (const Core::CoreResult stored =
            core->SaveReplayConfiguration(record, BuildReplaySettingRows(state), catalogRow ? &*catalogRow : nullptr);
        stored.Failed())
    {
        return CoreResultToRuntimeStatus(stored);
    }
    // Reached after a successful store, so on failure the caller's object is left alone. It
    // receives the cleaned state, with trimmed texts and absolute folders, and the move is fine
    // because `state` is not used afterwards.
    if (saved != nullptr)
    {
        *saved = std::move(state);
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
