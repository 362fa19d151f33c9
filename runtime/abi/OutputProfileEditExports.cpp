// The output profile editor's exports: a new profile of one kind from a short record,
// sparse changes of a stored profile (details, marking, render settings) and deletes.
// Every record is checked here before the core sees it; what the stored profile allows
// is for the core to judge.

#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/text/Ascii.h"
#include "runtime/abi/DirectRenderSettingsArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileEditRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/registries/SrtAddress.h"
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

// Turns the host's profile records into core types and hands them to the session. Create fills a
// whole OutputProfileRecord, while the edit, marking and render exports fill a sparse
// OutputProfileEdit, where an unset part means "leave as stored", and end in the same
// EditCoreOutputProfile call. An edit is checked in two rounds: ValidEditRecord looks at numbers
// and pointers before the runtime is resolved, then the Read helpers convert the texts and check
// their length and content. The helpers rely on that first round, so the order matters. Storing is
// the last step, so a refused record changes nothing.
constexpr std::size_t kIdUnits = 512;
// Limits the host text of a new profile. The unit limits here are compared with the converted wide
// text, not with the host's buffer.
constexpr std::size_t kHostUnits = 4096;
// Applied to the bind address when a stored profile is edited.
constexpr std::size_t kLiveLanBindUnits = 64;
// For the short names: recording formats and alpha channel modes.
constexpr std::size_t kShortTextUnits = 32;
constexpr std::size_t kNdiGroupUnits = 255;
// The upper end alone. Port 0 passes, and for the live LAN fields it means "not given".
constexpr std::uint32_t kMaximumPort = 65535;
constexpr std::uint32_t kMaximumChunkMinutes = 30;
// Ten minutes, for the buffer before a mark and the one after it.
constexpr std::uint32_t kMaximumMarkingBufferMs = 600000;
// The lower end is -1, which leaves the stored delay alone.
constexpr std::int32_t kMaximumTrackDelayMs = 5000;
// Existing tracks are numbered 1 to 64; 0 is kept for the operation that names no track.
constexpr std::uint32_t kMaximumTrackNumber = 64;

// Message keys for UiMessage. The track and SRT keys let the host show a more exact message than
// the general one of the same export.
constexpr wchar_t kCreateInvalid[] = L"automation.output.profile.create.invalid.RuntimeAbi.ReadActiveWorkspaceIds";
constexpr wchar_t kEditInvalid[] = L"automation.output.profile.invalid.RuntimeAbi.ReadActiveWorkspaceIds";
constexpr wchar_t kTrackInvalid[] = L"automation.output.profile.audioTrack.invalid.RuntimeAbi.ReadActiveWorkspaceIds";
constexpr wchar_t kMarkingInvalid[] = L"automation.output.marking.invalid.RuntimeAbi.ReadActiveWorkspaceIds";
constexpr wchar_t kRenderInvalid[] = L"automation.output.profile.render.invalid.RuntimeAbi.ReadActiveWorkspaceIds";
constexpr wchar_t kDeleteInvalid[] = L"automation.output.profile.invalid.RuntimeAbi.ReadActiveWorkspaceIds2";
constexpr wchar_t kSrtPassphraseInEditor[] =
    L"srt.address.passphrase.editor.required.RuntimeAbi.ReadActiveWorkspaceIds";

// The code is fixed because every refusal made through it concerns the host's record; failures of
// the core or the session go through ToStatus instead.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// Treats null and "" alike. Where the two differ in meaning, the code compares the pointer itself
// or uses OptionalText.
bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Null becomes an empty text, so the difference between "not given" and "given empty" is lost.
// Callers that need it must look at the pointer.
std::wstring Text(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// Keeps three cases apart: null gives no value (leave as stored), "" gives an empty text, anything
// else gives that text.
std::optional<std::wstring> OptionalText(const OrvexRuntimeChar16* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    return Abi::FromAbiText(text);
}

// Catches 0x00 to 0x1F and 0x7F, so tabs and line breaks count as well.
bool HasControlCharacter(std::wstring_view text) noexcept
{
    for (const wchar_t c : text)
    {
        if (c < 0x20 || c == 0x7F)
        {
            return true;
        }
    }
    return false;
}

// True for an empty text too, as no character speaks against it. ASCII blanks are the ones that
// count.
bool OnlyWhiteSpace(std::wstring_view text) noexcept
{
    for (const wchar_t c : text)
    {
        if (!Core::Text::IsAsciiSpace(c))
        {
            return false;
        }
    }
    return true;
}

// A given text of `low` to `high` units without control characters.
bool PlainText(const std::wstring& text, std::size_t low, std::size_t high) noexcept
{
    // With `low` 0 an empty text passes, with 1 it is refused.
    return text.size() >= low && text.size() <= high && !HasControlCharacter(text);
}

// Interface kinds 2 to 12 map through the table below; 7 and anything else is a broadcast.
std::int32_t ToCoreOutputProfileKind(std::uint32_t kind) noexcept
{
    // Kinds keep their number, so 3 stays 3, while 7 and 13 become 1. The callers here have
    // already refused unknown kinds, so the fallback is reached by kind 1 alone.
    return (kind >= 2 && kind <= 12 && kind != 7) ? static_cast<std::int32_t>(kind) : 1;
}

// 0 unchanged, 1 continuous, 2 chunked; the store counts continuous as 0.
std::optional<std::int32_t> Segmentation(std::uint32_t value) noexcept
{
    // 0 has to leave before the subtraction, which would wrap around. After it, 1 becomes 0 and 2
    // becomes 1. Values above 2 were refused in ValidEditRecord.
    if (value == 0)
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value - 1);
}

// Reads one flag out of a mask and value pair. With mask 101 and values 001 in binary, bit 0 is
// true, bit 2 is false, and bit 1 has no value and stays as stored.
std::optional<bool> MaskedFlag(std::uint32_t mask, std::uint32_t values, std::uint32_t bit) noexcept
{
    if ((mask & (1u << bit)) == 0)
    {
        return std::nullopt;
    }
    return (values & (1u << bit)) != 0;
}

// ---- The edit record -----------------------------------------------------------------

bool ValidAudioTrackEdit(const OrvexRuntimeCoreOutputAudioTrackEditArgs& track) noexcept
{
    // Operation 0 means no track edit. The other fields are not looked at then, and
    // ReadAudioTrackEdit skips them too.
    if (track.operation == 0)
    {
        return true;
    }
    if (track.operation > 3 || track.assignmentKind > 3)
    {
        return false;
    }
    // Operation 1 must leave the track number at 0; operations 2 and 3 need one from 1 to 64.
    if (track.operation == 1 ? track.trackNumber != 0
                             : track.trackNumber == 0 || track.trackNumber > kMaximumTrackNumber)
    {
        return false;
    }
    // Assignment kinds 2 and 3 need an id. Kinds 0 and 1 must have a null pointer there, so even
    // "" is refused for them.
    const bool needsId = track.assignmentKind == 2 || track.assignmentKind == 3;
    if (needsId ? !NonEmpty(track.assignmentId) : track.assignmentId != nullptr)
    {
        return false;
    }
    if (track.delayMs < -1 || track.delayMs > kMaximumTrackDelayMs)
    {
        return false;
    }
    // The three "unchanged" values are null, 0 and -1. A delay of 0 is therefore a change.
    const bool changes = track.name != nullptr || track.assignmentKind != 0 || track.delayMs != -1;
    // Operation 3 may not carry changes, operation 2 must carry at least one, and operation 1 may
    // come without. Operation 2 on track 3 with no name, kind 0 and delay -1 is refused; with
    // delay 0 it passes.
    if (track.operation == 3)
    {
        return !changes;
    }
    return track.operation == 1 || changes;
}

bool ValidExternalOptions(const OrvexRuntimeCoreExternalOutputOptionsArgs& external) noexcept
{
    // 0 leaves the setting, 1 turns it off and 2 turns it on, as ReadExternalEdit reads it.
    if (external.fullscreen > 2)
    {
        return false;
    }
    // For these three "unchanged" is null, so "" has no meaning and is refused. The NDI groups are
    // left out because an empty group text is allowed.
    for (const OrvexRuntimeChar16* text : {external.monitorId, external.audioOutputDeviceId, external.alphaChannelMode})
    {
        if (text != nullptr && text[0] == 0)
        {
            return false;
        }
    }
    // The fields fall into two groups, and each kind may carry its own group alone.
    const bool monitorFields =
        external.monitorId != nullptr || external.audioOutputDeviceId != nullptr || external.fullscreen != 0;
    const bool ndiFields = external.ndiGroups != nullptr || external.alphaChannelMode != nullptr;
    // The kind has to agree with the fields: 3 needs a monitor field, 5 an NDI field, and 0 must
    // come with neither. Kind 3 with no fields is refused because it would change nothing.
    switch (external.kind)
    {
    case 0:
        return !monitorFields && !ndiFields;
    case 3:
        return monitorFields && !ndiFields;
    case 5:
        return ndiFields && !monitorFields;
    default:
        return false;
    }
}

// The most entries a transport record of each kind may have. Other kinds give 0, which no count of
// 1 or more can meet.
std::uint64_t MaximumTransportEntries(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
        return 16;
    case 2:
        return 6;
    case 3:
        return 7;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Judges the list as a whole: kind 0 must have neither pointer nor count, and kind 2 passes with
// six entries but not with seven. The entries themselves are read in ReadTransportEdit.
bool ValidTransportOptions(const OrvexRuntimeCoreOutputTransportOptionsArgs& transport) noexcept
{
    if (transport.kind == 0)
    {
        return transport.entries == nullptr && transport.entryCount == 0;
    }
    return transport.kind <= 4 && transport.entries != nullptr && transport.entryCount >= 1 &&
           transport.entryCount <= MaximumTransportEntries(transport.kind);
}

// Compares pointers, so "" counts as given and goes on to the checks in ReadDeckLinkEdit.
bool DeckLinkTextGiven(const OrvexRuntimeCoreDeckLinkOutputOptionsArgs& deckLink) noexcept
{
    return deckLink.deviceName != nullptr || deckLink.formatCode != nullptr || deckLink.duplexMode != nullptr ||
           deckLink.sdiLinkMode != nullptr || deckLink.squareDivisionMode != nullptr || deckLink.levelAMode != nullptr;
}

// Looks at the mask and not at the values, because switching a flag off is a change as well: mask
// 1 with values 0 counts as given.
bool RecordingGiven(const OrvexRuntimeCoreRecordingProfileOptionsArgs& recording) noexcept
{
    return recording.flagMask != 0 || recording.segmentation != 0 || recording.chunkDurationMinutes != 0 ||
           recording.recordingFormat != nullptr || recording.isoOutputMode != nullptr ||
           recording.fileNameTemplate != nullptr || recording.alphaChannelMode != nullptr;
}

// Same rule as for recordings: a set mask bit, a number other than 0 or a non-null text makes the
// group count as given.
bool BroadcastGiven(const OrvexRuntimeCoreBroadcastProfileOptionsArgs& broadcast) noexcept
{
    return broadcast.flagMask != 0 || broadcast.streamDelayMs != 0 || broadcast.backupSegmentation != 0 ||
           broadcast.backupChunkMinutes != 0 || broadcast.backupRecordingFormat != nullptr ||
           broadcast.backupFileNameTemplate != nullptr;
}

// 0 and null both mean "leave as stored" in this group, so an edit cannot ask for port 0.
bool LiveLanGiven(const OrvexRuntimeCoreOutputProfileEditArgs& args) noexcept
{
    return args.liveLanBindAddress != nullptr || args.liveLanPort != 0 || args.liveLanSegmentDurationSeconds != 0 ||
           args.liveLanPlaylistSegmentCount != 0 || args.liveLanMaximumClients != 0;
}

// The offset has its own "given" field because 0 pixels is a real value. The pixel number is not
// consulted, so an offset sent without that field is ignored.
bool DeckLinkGiven(const OrvexRuntimeCoreDeckLinkOutputOptionsArgs& deckLink) noexcept
{
    return DeckLinkTextGiven(deckLink) || deckLink.timingOffsetEnabled != 0 || deckLink.timingOffsetGiven != 0;
}

// The checks that need no text conversion, in the order a host meets them.
bool ValidEditRecord(const OrvexRuntimeCoreOutputProfileEditArgs& args) noexcept
{
    // Null leaves the name and "" is refused. Priority runs from 0 to 100, with -1 for
    // "unchanged".
    if (!NonEmpty(args.collectionId) || !NonEmpty(args.profileId) || (args.name != nullptr && args.name[0] == 0) ||
        args.priority < -1 || args.priority > 100)
    {
        return false;
    }
    const OrvexRuntimeCoreRecordingProfileOptionsArgs& recording = args.recording;
    // 127 covers the seven flags, bits 0 to 6, that ReadRecordingEdit takes out. A value bit
    // outside the mask is refused: mask 0100 with values 0110 leaves 0010 over.
    if (recording.flagMask > 127 || (recording.flagValues & ~recording.flagMask) != 0 || recording.segmentation > 2 ||
        recording.chunkDurationMinutes > kMaximumChunkMinutes)
    {
        return false;
    }
    const OrvexRuntimeCoreBroadcastProfileOptionsArgs& broadcast = args.broadcast;
    // 31 covers the five broadcast flags. A stream delay is either 0 for "unchanged" or 1 to 300
    // seconds, so 999 ms is refused.
    if (broadcast.flagMask > 31 || (broadcast.flagValues & ~broadcast.flagMask) != 0 ||
        (broadcast.streamDelayMs != 0 && (broadcast.streamDelayMs < 1000 || broadcast.streamDelayMs > 300000)) ||
        broadcast.backupSegmentation > 2 || broadcast.backupChunkMinutes > kMaximumChunkMinutes)
    {
        return false;
    }
    // Feed kinds 3 and 4 need a target and the others must have none; the one comparison catches
    // both mistakes. Kind 0 leaves the feed as stored, and 5 is not accepted.
    const bool targeted = args.feedKind == 3 || args.feedKind == 4;
    if (args.feedKind > 7 || args.feedKind == 5 || targeted != NonEmpty(args.feedTargetId))
    {
        return false;
    }
    // The length of the bind address is checked after conversion, in the edit function.
    if ((args.liveLanBindAddress != nullptr && args.liveLanBindAddress[0] == 0) || args.liveLanPort > kMaximumPort)
    {
        return false;
    }
    // The enabled field has three states (0 unchanged, 1 off, 2 on), while the "given" field is a
    // plain 0 or 1.
    if (!ValidAudioTrackEdit(args.audioTrack) || !ValidExternalOptions(args.external) ||
        args.deckLink.timingOffsetEnabled > 2 || args.deckLink.timingOffsetGiven > 1 ||
        !ValidTransportOptions(args.transport))
    {
        return false;
    }
    // An edit must change something, so a record that names a profile and nothing else is refused.
    // Priority 0 counts as a change and -1 does not.
    return args.name != nullptr || args.priority >= 0 || args.feedKind != 0 || LiveLanGiven(args) ||
           RecordingGiven(recording) || BroadcastGiven(broadcast) || args.audioTrack.operation != 0 ||
           args.external.kind != 0 || DeckLinkGiven(args.deckLink) || args.transport.kind != 0;
}

// Returns no value on success and the finished status on refusal, because a bad track has its own
// message. It expects a record that passed ValidAudioTrackEdit. A refusal can leave `edit` half
// filled, so the caller has to drop it.
std::optional<OrvexRuntimeStatus> ReadAudioTrackEdit(const OrvexRuntimeCoreOutputAudioTrackEditArgs& args,
                                                     Core::OutputProfileEdit& edit)
{
    if (args.operation == 0)
    {
        return std::nullopt;
    }
    Core::OutputProfileAudioTrackEdit& track = edit.audio_track.emplace();
    // The core counts operations from 0, so 1, 2 and 3 become 0, 1 and 2. Operation 0 has already
    // returned above, which keeps the subtraction from wrapping.
    track.operation = static_cast<std::int32_t>(args.operation - 1);
    track.track_number = args.trackNumber;
    track.name = OptionalText(args.name);
    // A name that is given needs at least one character other than an ASCII blank. An absent name
    // passes and leaves the stored one.
    if (track.name && (track.name->empty() || track.name->size() > kIdUnits || OnlyWhiteSpace(*track.name)))
    {
        return Refused(kTrackInvalid);
    }
    if (args.assignmentKind != 0)
    {
        Core::OutputProfileAudioTrackAssignment& assignment = track.assignment.emplace();
        // Unlike the operation, the assignment kind keeps its number.
        assignment.kind = static_cast<std::int32_t>(args.assignmentKind);
        assignment.id = Text(args.assignmentId);
        if (assignment.id.size() > kIdUnits)
        {
            return Refused(kTrackInvalid);
        }
        // Kind 2 takes a single capital letter from A to H as its id: "C" passes, "c" and "AB" do
        // not. The size test comes first so that the first character exists when it is read.
        if (args.assignmentKind == 2 &&
            (assignment.id.size() != 1 || assignment.id[0] < L'A' || assignment.id[0] > L'H'))
        {
            return Refused(kTrackInvalid);
        }
    }
    // -1 leaves the optional unset; 0 is stored as a real delay.
    if (args.delayMs >= 0)
    {
        track.delay_ms = args.delayMs;
    }
    return std::nullopt;
}

// Turns the host's tagged key and value entries into core entries. A single bad entry refuses the
// whole edit, and the shape of the list has already passed ValidTransportOptions.
std::optional<OrvexRuntimeStatus> ReadTransportEdit(const OrvexRuntimeCoreOutputTransportOptionsArgs& args,
                                                    Core::OutputProfileEdit& edit)
{
    if (args.kind == 0)
    {
        return std::nullopt;
    }
    Core::OutputProfileTransportEdit& transport = edit.transport.emplace();
    transport.family = static_cast<std::int32_t>(args.kind);
    for (std::uint64_t index = 0; index < args.entryCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingArg& entry = args.entries[index];
        // Only the low half of the trailing reserved field is part of the record here.
        if (entry.size != sizeof(entry) || entry.key == nullptr || static_cast<std::uint32_t>(entry.reserved1) != 0)
        {
            return Refused(kEditInvalid);
        }
        // Appended before its value is known. The reference holds until the next emplace_back, so
        // it must not be kept beyond this round of the loop.
        Core::OutputProfileTransportEntry& converted = transport.entries.emplace_back();
        converted.name = Text(entry.key);
        // The kind decides which one of the value fields is read; what the host left in the others
        // is ignored.
        switch (entry.kind)
        {
        case ORVEX_RUNTIME_CORE_SETTING_BOOLEAN:
            // A boolean is 0 or 1; 2 is refused rather than taken as true.
            if (entry.booleanValue > 1)
            {
                return Refused(kEditInvalid);
            }
            converted.value_type = Core::kOutputTransportValueFlag;
            converted.flag = entry.booleanValue != 0;
            break;
        case ORVEX_RUNTIME_CORE_SETTING_INT64:
            converted.value_type = Core::kOutputTransportValueInteger;
            converted.integer = entry.int64Value;
            break;
        case ORVEX_RUNTIME_CORE_SETTING_TEXT:
            // Null is refused because an entry has to carry a value, but an empty text is a value.
            if (entry.textValue == nullptr)
            {
                return Refused(kEditInvalid);
            }
            converted.value_type = Core::kOutputTransportValueText;
            converted.text = Text(entry.textValue);
            break;
        default:
            // An unknown kind refuses the edit instead of dropping the entry, so the host is not
            // told of success for a setting that was skipped.
            return Refused(kEditInvalid);
        }
    }
    return std::nullopt;
}

// Returns false for a bad text and leaves the message to the caller; true also covers the case
// where no DeckLink field was given.
bool ReadDeckLinkEdit(const OrvexRuntimeCoreDeckLinkOutputOptionsArgs& args, Core::OutputProfileEdit& edit)
{
    if (!DeckLinkGiven(args))
    {
        return true;
    }
    Core::OutputProfileDeckLinkEdit& deckLink = edit.decklink.emplace();
    deckLink.device_name = OptionalText(args.deviceName);
    deckLink.format_code = OptionalText(args.formatCode);
    deckLink.duplex_mode = OptionalText(args.duplexMode);
    deckLink.sdi_link_mode = OptionalText(args.sdiLinkMode);
    deckLink.square_division_mode = OptionalText(args.squareDivisionMode);
    deckLink.level_a_mode = OptionalText(args.levelAMode);
    // Walks over pointers, so the texts are checked without being copied. An empty text passes
    // here; the device name gets a stricter test below.
    for (const std::optional<std::wstring>* text :
         {&deckLink.device_name, &deckLink.format_code, &deckLink.duplex_mode, &deckLink.sdi_link_mode,
          &deckLink.square_division_mode, &deckLink.level_a_mode})
    {
        if (*text && !PlainText(**text, 0, kIdUnits))
        {
            return false;
        }
    }
    if (deckLink.device_name)
    {
        // A device name may not read as a command-line switch.
        const std::size_t first = deckLink.device_name->find_first_not_of(L" \t\n\v\f\r");
        // The npos test has to come first, as it also covers an empty or blank name where there is
        // no character to index. "  -x" is refused because blanks before the dash do not count.
        if (first == std::wstring::npos || (*deckLink.device_name)[first] == L'-')
        {
            return false;
        }
    }
    // 0 leaves the optional unset, 1 stores false and 2 stores true.
    if (args.timingOffsetEnabled != 0)
    {
        deckLink.has_timing_offset = args.timingOffsetEnabled == 2;
    }
    if (args.timingOffsetGiven == 1)
    {
        deckLink.timing_offset_pixels = args.timingOffsetPixels;
    }
    return true;
}

// ValidExternalOptions has let through kind 3 with monitor fields or kind 5 with NDI fields, so
// the fields of the other group stay unset here.
bool ReadExternalEdit(const OrvexRuntimeCoreExternalOutputOptionsArgs& args, Core::OutputProfileEdit& edit)
{
    if (args.kind == 0)
    {
        return true;
    }
    Core::OutputProfileExternalEdit& external = edit.external.emplace();
    external.kind = ToCoreOutputProfileKind(args.kind);
    external.monitor_id = OptionalText(args.monitorId);
    external.audio_output_device_id = OptionalText(args.audioOutputDeviceId);
    external.ndi_groups = OptionalText(args.ndiGroups);
    external.alpha_channel_mode = OptionalText(args.alphaChannelMode);
    if (args.fullscreen != 0)
    {
        external.fullscreen = args.fullscreen == 2;
    }
    // An unset text passes. The NDI groups may be empty and run to 255 units, while the other
    // texts need at least one.
    return (!external.monitor_id || PlainText(*external.monitor_id, 1, kIdUnits)) &&
           (!external.audio_output_device_id || PlainText(*external.audio_output_device_id, 1, kIdUnits)) &&
           (!external.ndi_groups || PlainText(*external.ndi_groups, 0, kNdiGroupUnits)) &&
           (!external.alpha_channel_mode || PlainText(*external.alpha_channel_mode, 1, kShortTextUnits));
}

// Returns true without touching `edit` when no broadcast field was given, so the stored broadcast
// settings are left out of the edit altogether.
bool ReadBroadcastEdit(const OrvexRuntimeCoreBroadcastProfileOptionsArgs& args, Core::OutputProfileEdit& edit)
{
    if (!BroadcastGiven(args))
    {
        return true;
    }
    Core::OutputProfileBroadcastEdit& broadcast = edit.broadcast.emplace();
    // The bit numbers are the host's contract. A new flag also needs the mask limit in
    // ValidEditRecord raised, or its bit is refused there.
    broadcast.stream_delay = MaskedFlag(args.flagMask, args.flagValues, 0);
    broadcast.preserve_delay_on_reconnect = MaskedFlag(args.flagMask, args.flagValues, 1);
    broadcast.backup_recording = MaskedFlag(args.flagMask, args.flagValues, 2);
    broadcast.backup_automatic_file_name = MaskedFlag(args.flagMask, args.flagValues, 3);
    broadcast.reclaim_on_low_space = MaskedFlag(args.flagMask, args.flagValues, 4);
    // Passed on as a plain number, 0 included, whereas the flags and the segmentation become unset
    // optionals.
    broadcast.stream_delay_ms = args.streamDelayMs;
    broadcast.backup_segmentation_mode = Segmentation(args.backupSegmentation);
    broadcast.backup_chunk_minutes = args.backupChunkMinutes;
    // The target is a plain text without an "unset" state, so it is written and checked just when
    // the host sent one. A given "" fails the check.
    if (args.backupRecordingFormat != nullptr)
    {
        broadcast.backup_format = Text(args.backupRecordingFormat);
        if (!PlainText(broadcast.backup_format, 1, kShortTextUnits))
        {
            return false;
        }
    }
    // Here null and "" differ: null leaves the template, "" asks for an empty one.
    broadcast.backup_file_name_template = OptionalText(args.backupFileNameTemplate);
    return !broadcast.backup_file_name_template || PlainText(*broadcast.backup_file_name_template, 0, kIdUnits);
}

// Fills the recording part of the edit, or leaves it out entirely when nothing in it was given.
bool ReadRecordingEdit(const OrvexRuntimeCoreRecordingProfileOptionsArgs& args, Core::OutputProfileEdit& edit)
{
    if (!RecordingGiven(args))
    {
        return true;
    }
    Core::OutputProfileRecordingEdit& recording = edit.recording.emplace();
    // Bits 0 to 6 in the host's order. A flag whose mask bit is clear stays unset.
    recording.record_video = MaskedFlag(args.flagMask, args.flagValues, 0);
    recording.record_audio = MaskedFlag(args.flagMask, args.flagValues, 1);
    recording.iso_recording = MaskedFlag(args.flagMask, args.flagValues, 2);
    recording.file_names_without_spaces = MaskedFlag(args.flagMask, args.flagValues, 3);
    recording.overwrite_if_file_exists = MaskedFlag(args.flagMask, args.flagValues, 4);
    recording.remux_to_mp4 = MaskedFlag(args.flagMask, args.flagValues, 5);
    recording.reclaim_on_low_space = MaskedFlag(args.flagMask, args.flagValues, 6);
    recording.segmentation_mode = Segmentation(args.segmentation);
    recording.chunk_duration_minutes = args.chunkDurationMinutes;
    // These four are plain texts, so a null pointer turns into an empty one and can no longer be
    // told from "".
    recording.recording_format = Text(args.recordingFormat);
    recording.iso_output_mode = Text(args.isoOutputMode);
    recording.file_name_template = Text(args.fileNameTemplate);
    recording.alpha_channel_mode = Text(args.alphaChannelMode);
    // Tests the host's pointers rather than the converted texts for that reason: null passes as
    // "unchanged", while a given "" is refused. The ISO mode must match one of two names exactly,
    // letter case included.
    return (args.recordingFormat == nullptr || PlainText(recording.recording_format, 1, kShortTextUnits)) &&
           (args.isoOutputMode == nullptr || recording.iso_output_mode == L"SeparateFiles" ||
            recording.iso_output_mode == L"BusMixAndSeparateFiles") &&
           (args.fileNameTemplate == nullptr || PlainText(recording.file_name_template, 1, kIdUnits)) &&
           (args.alphaChannelMode == nullptr || PlainText(recording.alpha_channel_mode, 1, kShortTextUnits));
}

} // namespace

// Builds a complete new profile from one flat record. Which fields count depends on `kind`; fields
// of other kinds are mostly ignored, but an account or live LAN numbers on the wrong kind are
// refused.
OrvexRuntimeStatus orvex_runtime_core_create_output_profile_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreOutputProfileCreateArgs* args, OrvexRuntimeOwnedString* profileId)
{
    // Done before the checks, so a refused call still leaves the host an empty string record of
    // the right size and not old contents.
    if (profileId != nullptr)
    {
        std::memset(static_cast<void*>(profileId), 0, sizeof(*profileId));
        profileId->size = OwnedStringSize;
    }
    // A new profile must name its feed, so kind 0 is refused here although an edit allows it.
    if (args == nullptr || profileId == nullptr || args->size != sizeof(*args) || !NonEmpty(args->collectionId) ||
        !NonEmpty(args->name) || args->feedKind < 1 || args->feedKind > 7 || args->feedKind == 5 ||
        args->priority > 100 || args->port > kMaximumPort || args->includeAudio > 1 || args->recordVideo > 1 ||
        args->fullscreen > 1)
    {
        return Refused(kCreateInvalid);
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Starts from the core's default record. The steps below overwrite a default where the
            // host gave a value, and several of them skip an empty text or a 0.
            Core::OutputProfileRecord profile;
            profile.collection_id = Text(args->collectionId);
            profile.name = Text(args->name);
            profile.feed_kind = args->feedKind >= 2 ? static_cast<std::int32_t>(args->feedKind) : 1;
            profile.feed_target_id = Text(args->feedTargetId);
            profile.priority = static_cast<std::int32_t>(args->priority);
            profile.include_audio = args->includeAudio != 0;
            if (profile.collection_id.size() > kIdUnits || profile.name.size() > kIdUnits ||
                profile.feed_target_id.size() > kIdUnits)
            {
                return Refused(kCreateInvalid);
            }
            const std::wstring host = Text(args->host);
            const std::wstring accountId = Text(args->broadcastAccountId);
            // These numbers describe a broadcast served on the local network, so they go with kind
            // 1 and no account.
            const bool liveLanNumbers = args->liveLanSegmentDurationSeconds != 0 ||
                                        args->liveLanPlaylistSegmentCount != 0 || args->liveLanMaximumClients != 0;
            if (host.size() > kHostUnits || accountId.size() > kIdUnits ||
                (liveLanNumbers && (args->kind != 1 || !accountId.empty())))
            {
                return Refused(kCreateInvalid);
            }
            // An account and an address of one's own exclude each other: with an account the kind
            // must be 1, the host empty and the port 0.
            if (!accountId.empty())
            {
                if (args->kind != 1 || !host.empty() || args->port != 0)
                {
                    return Refused(kCreateInvalid);
                }
                profile.broadcast_account_id = accountId;
            }
            else
            {
                // Picks the fields that belong to the kind. A kind added here also has to be
                // covered by ToCoreOutputProfileKind, or it would be stored as 1.
                switch (args->kind)
                {
                case 1:
                    // Without an account a broadcast is served on the local network.
                    profile.broadcast_provider_subtype = L"ZadoRud";
                    // An empty host and a 0 in the numbers below keep the record's defaults.
                    if (!host.empty())
                    {
                        profile.live_lan_bind_address = host;
                    }
                    if (args->port != 0)
                    {
                        profile.live_lan_port = static_cast<std::int32_t>(args->port);
                    }
                    if (args->liveLanSegmentDurationSeconds != 0)
                    {
                        profile.live_lan_segment_duration_seconds =
                            static_cast<std::int32_t>(args->liveLanSegmentDurationSeconds);
                    }
                    if (args->liveLanPlaylistSegmentCount != 0)
                    {
                        profile.live_lan_playlist_segment_count =
                            static_cast<std::int32_t>(args->liveLanPlaylistSegmentCount);
                    }
                    if (args->liveLanMaximumClients != 0)
                    {
                        profile.live_lan_maximum_clients = static_cast<std::int32_t>(args->liveLanMaximumClients);
                    }
                    break;
                case 2:
                    profile.record_video = args->recordVideo != 0;
                    // The host has a single audio switch, so the recording's own audio flag
                    // follows it.
                    profile.record_audio = profile.include_audio;
                    if (NonEmpty(args->recordingFormat))
                    {
                        profile.recording_format = Text(args->recordingFormat);
                    }
                    if (NonEmpty(args->alphaChannelMode))
                    {
                        profile.alpha_channel_mode = Text(args->alphaChannelMode);
                    }
                    break;
                case 3:
                    // Without a monitor id the text "primary" is stored, so the profile is not
                    // left without one.
                    profile.monitor_id = NonEmpty(args->monitorId) ? Text(args->monitorId) : L"primary";
                    profile.fullscreen = args->fullscreen != 0;
                    break;
                case 4:
                {
                    // A mode has to be chosen: 0, the value of a field the host left alone, is
                    // refused.
                    if (args->srtMode < 1 || args->srtMode > 3)
                    {
                        return Refused(kCreateInvalid);
                    }
                    Core::SrtAddress address;
                    // The host text is parsed as a whole SRT address, which can carry more than a
                    // host name. A parse error goes back with the core's own status.
                    if (const Core::CoreResult parsed = Core::ParseSrtAddress(host, address); parsed.Failed())
                    {
                        return ToStatus(CoreResultToRuntimeStatus(parsed));
                    }
                    if (address.passphrase)
                    {
                        // A pass phrase belongs in the protected store, never in a record.
                        return Refused(kSrtPassphraseInEditor);
                    }
                    // Port and mode are set before the address is applied; keep this order, since
                    // what ApplySrtAddress writes comes on top of them.
                    profile.srt_port = static_cast<std::int32_t>(args->port);
                    profile.srt_mode = static_cast<std::int32_t>(args->srtMode);
                    Core::ApplySrtAddress(address, profile);
                    break;
                }
                case 5:
                    profile.ndi_groups = Text(args->ndiGroups);
                    if (NonEmpty(args->alphaChannelMode))
                    {
                        profile.alpha_channel_mode = Text(args->alphaChannelMode);
                    }
                    break;
                case 6:
                    profile.decklink_device_name = Text(args->deckLinkDeviceName);
                    // The device name is stored as it came, while an empty format code keeps the
                    // default.
                    if (NonEmpty(args->deckLinkFormatCode))
                    {
                        profile.decklink_format_code = Text(args->deckLinkFormatCode);
                    }
                    break;
                // Takes no fields of its own beyond the common ones.
                case 8:
                    break;
                case 9:
                    profile.rist_host = host;
                    profile.rist_port = static_cast<std::int32_t>(args->port);
                    break;
                // The three network kinds share host, port and mode. The mode must be 1 or 2, so a
                // field left at 0 is refused.
                case 10:
                case 11:
                case 12:
                    if (args->networkMode != 1 && args->networkMode != 2)
                    {
                        return Refused(kCreateInvalid);
                    }
                    profile.network_host = host;
                    profile.network_port = static_cast<std::int32_t>(args->port);
                    profile.network_mode = static_cast<std::int32_t>(args->networkMode);
                    break;
                // Catches 0, 7 and everything above 12, so an unknown kind does not slip through
                // ToCoreOutputProfileKind as a broadcast.
                default:
                    return Refused(kCreateInvalid);
                }
            }
            profile.kind = ToCoreOutputProfileKind(args->kind);
            std::wstring id;
            // `id` receives the id of the stored profile, which is copied to the host on success
            // alone.
            if (RuntimeResult stored = session->UpsertCoreOutputProfile(profile, {}, id, false, true); stored.Failed())
            {
                return ToStatus(stored);
            }
            *profileId = MakeOwnedString(id);
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_core_edit_output_profile_implementation(OrvexRuntimeHandle handle,
                                                      const OrvexRuntimeCoreOutputProfileEditArgs* args)
{
    // The null and size tests must come first, as ValidEditRecord reads the fields by reference.
    if (args == nullptr || args->size != sizeof(*args) || !ValidEditRecord(*args))
    {
        return Refused(kEditInvalid);
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const std::wstring collectionId = Text(args->collectionId);
            const std::wstring profileId = Text(args->profileId);
            Core::OutputProfileEdit edit;
            edit.name = OptionalText(args->name);
            // -1 leaves the priority unset; the upper limit of 100 has been checked.
            if (args->priority >= 0)
            {
                edit.priority = args->priority;
            }
            if (args->feedKind != 0)
            {
                edit.feed =
                    Core::OutputProfileFeedEdit{static_cast<std::int32_t>(args->feedKind), Text(args->feedTargetId)};
            }
            // The group is added to the edit when at least one field was given; its other fields
            // then go along as 0 or an empty text.
            if (LiveLanGiven(*args))
            {
                Core::OutputProfileLiveLanEdit& liveLan = edit.live_lan.emplace();
                liveLan.bind_address = Text(args->liveLanBindAddress);
                liveLan.port = args->liveLanPort;
                liveLan.segment_duration_seconds = args->liveLanSegmentDurationSeconds;
                liveLan.playlist_segment_count = args->liveLanPlaylistSegmentCount;
                liveLan.maximum_clients = args->liveLanMaximumClients;
                // The earlier check saw that the address is not empty; its length is known after
                // conversion.
                if (liveLan.bind_address.size() > kLiveLanBindUnits)
                {
                    return Refused(kEditInvalid);
                }
            }
            // The track and transport readers bring their own status, while the four readers after
            // them report just success or failure and share the general message.
            if (std::optional<OrvexRuntimeStatus> refused = ReadAudioTrackEdit(args->audioTrack, edit))
            {
                return *refused;
            }
            if (std::optional<OrvexRuntimeStatus> refused = ReadTransportEdit(args->transport, edit))
            {
                return *refused;
            }
            // Stops at the first reader that fails. What the others already put into `edit` is
            // dropped with it, as nothing has been stored yet.
            if (!ReadDeckLinkEdit(args->deckLink, edit) || !ReadExternalEdit(args->external, edit) ||
                !ReadBroadcastEdit(args->broadcast, edit) || !ReadRecordingEdit(args->recording, edit))
            {
                return Refused(kEditInvalid);
            }
            // The length checks left over from ValidEditRecord, which saw pointers and not
            // lengths. They have to pass before the session is called.
            if (profileId.size() > kIdUnits || collectionId.size() > kIdUnits ||
                (edit.name && edit.name->size() > kIdUnits) || (edit.feed && edit.feed->target_id.size() > kIdUnits))
            {
                return Refused(kEditInvalid);
            }
            // The session takes the profile first and the collection second, the reverse of the
            // order in which they are read above.
            return ToStatus(session->EditCoreOutputProfile(profileId, collectionId, edit));
        });
}

OrvexRuntimeStatus
orvex_runtime_core_set_output_profile_marking_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeCoreOutputProfileMarkingArgs* args)
{
    // 1023 is ten bits: 0 to 7 for the flags, 8 and 9 for the two buffers. An empty mask is
    // refused as it would change nothing. A value bit needs its mask bit among the lower eight, so
    // with mask 0x101 the value 0x01 passes and 0x100 does not. The buffer limits hold even when
    // their bits are clear.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->collectionId) || !NonEmpty(args->profileId) ||
        args->presenceMask == 0 || args->presenceMask > 1023 ||
        (args->flagValues & ~(args->presenceMask & 0xFFu)) != 0 || args->beginningBufferMs > kMaximumMarkingBufferMs ||
        args->endBufferMs > kMaximumMarkingBufferMs)
    {
        return Refused(kMarkingInvalid);
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   const std::wstring collectionId = Text(args->collectionId);
                                   const std::wstring profileId = Text(args->profileId);
                                   if (collectionId.size() > kIdUnits || profileId.size() > kIdUnits)
                                   {
                                       return Refused(kMarkingInvalid);
                                   }
                                   const std::uint32_t mask = args->presenceMask;
                                   const std::uint32_t values = args->flagValues;
                                   Core::OutputProfileEdit edit;
                                   Core::OutputProfileMarkingEdit& marking = edit.marking.emplace();
                                   // Bits 0 to 7 in the host's order; a clear mask bit leaves the
                                   // stored switch alone.
                                   marking.manual = MaskedFlag(mask, values, 0);
                                   marking.automatic = MaskedFlag(mask, values, 1);
                                   marking.on_motion_template = MaskedFlag(mask, values, 2);
                                   marking.on_platform_chat = MaskedFlag(mask, values, 3);
                                   marking.on_zoom = MaskedFlag(mask, values, 4);
                                   marking.on_draw = MaskedFlag(mask, values, 5);
                                   marking.on_dynamic_image = MaskedFlag(mask, values, 6);
                                   marking.on_dynamic_video = MaskedFlag(mask, values, 7);
                                   // The buffers have mask bits because 0 ms is a real value here
                                   // and cannot stand for "unchanged". Without its bit a number in
                                   // the record is ignored.
                                   if ((mask & 0x100u) != 0)
                                   {
                                       marking.beginning_buffer_ms = static_cast<std::int32_t>(args->beginningBufferMs);
                                   }
                                   if ((mask & 0x200u) != 0)
                                   {
                                       marking.end_buffer_ms = static_cast<std::int32_t>(args->endBufferMs);
                                   }
                                   return ToStatus(session->EditCoreOutputProfile(profileId, collectionId, edit));
                               });
}

// Replaces the render selection as a whole. Unlike the general edit there is no "unchanged" here:
// an id left null is sent on as empty.
OrvexRuntimeStatus
orvex_runtime_core_set_output_profile_render_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreOutputProfileRenderArgs* args)
{
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->collectionId) || !NonEmpty(args->profileId) ||
        args->renderSettingsMode > 2)
    {
        return Refused(kRenderInvalid);
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const std::wstring collectionId = Text(args->collectionId);
            const std::wstring profileId = Text(args->profileId);
            Core::OutputProfileEdit edit;
            Core::OutputProfileRenderSelection& render = edit.render.emplace();
            // The mode keeps its number, so 0 to 2 must match the core's kOutputRender values
            // compared below.
            render.mode = static_cast<std::int32_t>(args->renderSettingsMode);
            render.render_profile_id = Text(args->renderProfileId);
            render.video_preset_id = Text(args->videoPresetId);
            render.audio_preset_id = Text(args->audioPresetId);
            render.codec_profile_id = Text(args->codecProfileId);
            render.video_color_profile_id = Text(args->videoColorProfileId);
            render.resize_policy_id = Text(args->resizePolicyId);
            render.direct_settings = ToDirectRenderSettings(args->directRenderSettings);

            const Core::DirectRenderSettings& direct = render.direct_settings;
            // One number other than 0 is enough to count as given.
            const bool numbers = direct.width != 0 || direct.height != 0 || direct.frame_rate != 0;
            // Pairs each preset with the section of the direct settings that covers the same part,
            // so the loop below can find a conflict between them.
            const std::pair<const std::wstring*, std::uint32_t> presets[] = {
                {&render.video_preset_id, Core::kDirectRenderVideoSection},
                {&render.audio_preset_id, Core::kDirectRenderAudioSection},
                {&render.codec_profile_id, Core::kDirectRenderCodecSection},
                {&render.video_color_profile_id, Core::kDirectRenderColorSection},
                {&render.resize_policy_id, Core::kDirectRenderResizeSection},
            };
            bool anyPreset = false;
            // The comparison of two bools catches both mistakes at once: a saved-profile mode
            // without an id, and an id in another mode. The default render profile's id is refused
            // as well, even in the saved-profile mode.
            bool invalid = render.render_profile_id.empty() == (render.mode == Core::kOutputRenderSavedProfile) ||
                           render.render_profile_id == Core::kDefaultRenderProfileId ||
                           collectionId.size() > kIdUnits || profileId.size() > kIdUnits ||
                           render.render_profile_id.size() > kIdUnits;
            // A part comes from a preset or from direct settings, not from both: a video preset
            // with the video section set is refused, a video preset with the audio section set is
            // fine here.
            for (const auto& [id, section] : presets)
            {
                anyPreset = anyPreset || !id->empty();
                invalid = invalid || id->size() > kIdUnits || (!id->empty() && (direct.sections & section) != 0);
            }
            // Size and frame rate belong to the video section, so in direct mode they need that
            // section's bit.
            if (render.mode == Core::kOutputRenderDirectSettings)
            {
                invalid = invalid || ((direct.sections & Core::kDirectRenderVideoSection) == 0 && numbers);
            }
            else
            {
                // The other modes take nothing from the direct settings or the presets, so
                // leftovers there are refused rather than ignored.
                invalid = invalid || direct.sections != 0 || anyPreset || numbers;
            }
            if (invalid)
            {
                return Refused(kRenderInvalid);
            }
            // Runs once the record makes sense as a whole. It judges the values themselves, and
            // its own status goes back to the host in place of the general message.
            if (const Core::CoreResult valid = Core::ValidateDirectRenderSettings(direct); valid.Failed())
            {
                return ToStatus(CoreResultToRuntimeStatus(valid));
            }
            return ToStatus(session->EditCoreOutputProfile(profileId, collectionId, edit));
        });
}

OrvexRuntimeStatus orvex_runtime_core_delete_output_profile_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeCoreEntityIdArgs* args)
{
    if (args == nullptr || args->size != sizeof(*args) || args->id == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Core output profile delete arguments did not match the O0 ABI contract.");
    }
    // The empty second argument means that no collection is named; the function below is the one
    // that names it.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteCoreOutputProfile(Text(args->id), {})); });
}

// Takes bare texts instead of a record, so there is no size to check; null and "" both end as
// empty and are refused.
OrvexRuntimeStatus orvex_runtime_core_delete_output_profile_in_collection_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeChar16* collectionId, const OrvexRuntimeChar16* profileId)
{
    const std::wstring collection = Text(collectionId);
    const std::wstring profile = Text(profileId);
    if (collection.empty() || collection.size() > kIdUnits || profile.empty() || profile.size() > kIdUnits)
    {
        return Refused(kDeleteInvalid);
    }
    // The arguments change places: the host gives the collection first, the session wants the
    // profile first.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteCoreOutputProfile(profile, collection)); });
}

} // namespace Orvex::Native::Runtime

// C linkage keeps the exported name free of C++ decoration, so the host finds it by this exact
// spelling. The body runs inside the guard.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_output_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileCreateArgs* args, OrvexRuntimeOwnedString* profileId)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport(
        [&] { return orvex_runtime_core_create_output_profile_implementation(runtime, args, profileId); });
}

// Sparse edit: fields at their "unchanged" value keep what is stored.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_edit_output_profile(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileEditArgs* args)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&] { return orvex_runtime_core_edit_output_profile_implementation(runtime, args); });
}

// Marking settings have their own export because the general edit record does not carry them.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_output_profile_marking(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileMarkingArgs* args)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_output_profile_marking_implementation(runtime, args); });
}

// Sends a full render selection, so the host has to fill in the parts it wants to keep.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_output_profile_render(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileRenderArgs* args)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_output_profile_render_implementation(runtime, args); });
}

// Deletes by profile id, with no collection to narrow it.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_output_profile(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&] { return orvex_runtime_core_delete_output_profile_implementation(runtime, args); });
}

// The collection comes before the profile here; both are texts, so a swap would compile without
// complaint.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_delete_output_profile_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* collectionId, const OrvexRuntimeChar16* profileId)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_delete_output_profile_in_collection_implementation(runtime, collectionId,
                                                                                         profileId);
        });
}
