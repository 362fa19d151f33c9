// Output profiles: the upsert that keeps the shared secret in the protected secret
// store, the delete through the edit frame, and the partial edit of a stored profile.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/persistence/WipedBuffers.h"
#include "runtime/core/registries/SrtAddress.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileEditRules.h"

#include <algorithm>
#include <cwchar>

namespace Orvex::Native::Core
{

namespace
{

// EditOutputProfile copies the stored profile, lets one helper per section of the edit write into
// the copy, and hands the result to UpsertOutputProfile, which also stores new profiles. The
// upsert settles the secret first, then changes the workspace model, saves, publishes and records
// the undo step; when a later step fails, it takes back a secret it stored. The profile record
// carries just the id of its secret. Each of the three session methods holds sessionMutex_ for its
// whole run, and the edit calls the upsert while holding it, so the mutex has to be recursive.
constexpr NotOpenRefusal kOutputProfilesNotOpen(EditSubject::OutputProfiles, EditVerb::BeChanged);
// The record's kind and protocol are compared as plain integers, so the enum values are cast once
// here.
constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
constexpr auto kRecording = static_cast<std::int32_t>(OutputProfileKind::Recording);
constexpr auto kSrt = static_cast<std::int32_t>(OutputProfileKind::Srt);
constexpr auto kNdi = static_cast<std::int32_t>(OutputProfileKind::Ndi);
constexpr auto kDeckLink = static_cast<std::int32_t>(OutputProfileKind::DeckLink);
constexpr auto kOmt = static_cast<std::int32_t>(OutputProfileKind::Omt);
constexpr auto kLiveLan = static_cast<std::int32_t>(OutputStreamingProtocol::ZadoRud);

// Compares the text, not the pointers. Null stands for a profile without a secret purpose, and two
// nulls do not count as the same, so such a profile never keeps an earlier secret.
bool SamePurpose(const wchar_t* left, const wchar_t* right) noexcept
{
    return left != nullptr && right != nullptr && std::wcscmp(left, right) == 0;
}

// The passphrase an SRT address carried leaves no copy behind, whatever way the call ends.
struct WipedSrtAddress
{
    SrtAddress address;
    // Has to be declared: the deleted copy constructor suppresses the implicit default one.
    WipedSrtAddress() = default;
    WipedSrtAddress(const WipedSrtAddress&) = delete;
    WipedSrtAddress& operator=(const WipedSrtAddress&) = delete;
    ~WipedSrtAddress()
    {
        if (address.passphrase)
        {
            Security::SecureClear(*address.passphrase);
        }
    }
};

// An absent value leaves the field alone, while a present one is written even when it is false,
// zero or empty. An edit can therefore switch a flag off or clear a text through this helper,
// which AssignText and AssignNumber do not allow.
template <typename Value> void Assign(Value& field, const std::optional<Value>& value)
{
    if (value)
    {
        field = *value;
    }
}

// Empty means "not given", so a stored text can be replaced but not cleared this way.
void AssignText(std::wstring& field, const std::wstring& value)
{
    if (!value.empty())
    {
        field = value;
    }
}

// Zero means "not given": with 5000 stored, 0 leaves 5000 and 250 writes 250. The cast checks no
// range, so a value has to fit a signed 32-bit integer.
void AssignNumber(std::int32_t& field, std::uint32_t value)
{
    if (value != 0)
    {
        field = static_cast<std::int32_t>(value);
    }
}

// The two buffers go through Assign, so an explicit 0 does reach the profile here, unlike the
// numbers of the live LAN edit.
void ApplyMarking(OutputProfileRecord& profile, const OutputProfileMarkingEdit& marking)
{
    Assign(profile.manual_marking_enabled, marking.manual);
    Assign(profile.auto_marking_enabled, marking.automatic);
    Assign(profile.auto_mark_on_motion_template, marking.on_motion_template);
    Assign(profile.auto_mark_on_platform_chat, marking.on_platform_chat);
    Assign(profile.auto_mark_on_zoom, marking.on_zoom);
    Assign(profile.auto_mark_on_draw, marking.on_draw);
    Assign(profile.auto_mark_on_dynamic_image, marking.on_dynamic_image);
    Assign(profile.auto_mark_on_dynamic_video, marking.on_dynamic_video);
    Assign(profile.marking_beginning_buffer_ms, marking.beginning_buffer_ms);
    Assign(profile.marking_end_buffer_ms, marking.end_buffer_ms);
}

// These values carry no separate "given" mark. An edit with port 0 and 20 maximum clients keeps
// the stored port and changes just the client limit.
void ApplyLiveLan(OutputProfileRecord& profile, const OutputProfileLiveLanEdit& lan)
{
    AssignText(profile.live_lan_bind_address, lan.bind_address);
    AssignNumber(profile.live_lan_port, lan.port);
    AssignNumber(profile.live_lan_segment_duration_seconds, lan.segment_duration_seconds);
    AssignNumber(profile.live_lan_playlist_segment_count, lan.playlist_segment_count);
    AssignNumber(profile.live_lan_maximum_clients, lan.maximum_clients);
}

// The timing offset flag and its pixel count are independent: turning the flag on without a count
// brings the stored count back into use.
void ApplyDeckLink(OutputProfileRecord& profile, const OutputProfileDeckLinkEdit& deckLink)
{
    Assign(profile.decklink_device_name, deckLink.device_name);
    Assign(profile.decklink_format_code, deckLink.format_code);
    Assign(profile.decklink_duplex_mode, deckLink.duplex_mode);
    Assign(profile.decklink_sdi_link_mode, deckLink.sdi_link_mode);
    Assign(profile.decklink_square_division_mode, deckLink.square_division_mode);
    Assign(profile.decklink_level_a_mode, deckLink.level_a_mode);
    Assign(profile.decklink_has_timing_offset_pixels, deckLink.has_timing_offset);
    Assign(profile.decklink_timing_offset_pixels, deckLink.timing_offset_pixels);
}

// Writes whatever is present without looking at the profile's kind; the caller has to compare the
// kinds first.
void ApplyExternal(OutputProfileRecord& profile, const OutputProfileExternalEdit& external)
{
    Assign(profile.monitor_id, external.monitor_id);
    Assign(profile.audio_output_device_id, external.audio_output_device_id);
    Assign(profile.fullscreen, external.fullscreen);
    Assign(profile.ndi_groups, external.ndi_groups);
    Assign(profile.alpha_channel_mode, external.alpha_channel_mode);
}

// A delay of 0 keeps the stored length, so the delay is switched off through its flag. An empty
// backup format is ignored too, whereas a present but empty file name template is written.
void ApplyBroadcast(OutputProfileRecord& profile, const OutputProfileBroadcastEdit& broadcast)
{
    Assign(profile.recording_reclaim_enabled, broadcast.reclaim_on_low_space);
    Assign(profile.stream_delay_enabled, broadcast.stream_delay);
    AssignNumber(profile.stream_delay_ms, broadcast.stream_delay_ms);
    Assign(profile.preserve_stream_delay_on_reconnect, broadcast.preserve_delay_on_reconnect);
    Assign(profile.broadcast_backup_recording_enabled, broadcast.backup_recording);
    AssignText(profile.broadcast_backup_recording_format, broadcast.backup_format);
    Assign(profile.broadcast_backup_automatic_file_name, broadcast.backup_automatic_file_name);
    Assign(profile.broadcast_backup_file_name_template, broadcast.backup_file_name_template);
    Assign(profile.broadcast_backup_segmentation_mode, broadcast.backup_segmentation_mode);
    AssignNumber(profile.broadcast_backup_chunk_duration_minutes, broadcast.backup_chunk_minutes);
}

// Takes the format with or without the leading dot and with blanks around it, so " .wav " counts
// as WAV.
bool IsWavFormat(std::wstring_view format)
{
    const std::wstring trimmed = TrimWhitespace(format);
    return EqualIgnoreCase(trimmed, L"wav") || EqualIgnoreCase(trimmed, L".wav");
}

// The recording values, then what follows from them: whether audio is recorded at all,
// a track for it, and explicit render settings for a recording with an alpha channel.
CoreResult ApplyRecording(const DomainSnapshot& snapshot, const std::vector<LayoutPresetOptionRecord>& presetOptions,
                          OutputProfileRecord& profile, const OutputProfileRecordingEdit& recording)
{
    Assign(profile.recording_reclaim_enabled, recording.reclaim_on_low_space);
    Assign(profile.record_video, recording.record_video);
    Assign(profile.record_audio, recording.record_audio);
    Assign(profile.iso_recording_enabled, recording.iso_recording);
    Assign(profile.generate_filename_without_space, recording.file_names_without_spaces);
    Assign(profile.overwrite_if_file_exists, recording.overwrite_if_file_exists);
    Assign(profile.automatically_remux_to_mp4, recording.remux_to_mp4);
    Assign(profile.segmentation_mode, recording.segmentation_mode);
    AssignNumber(profile.chunk_duration_minutes, recording.chunk_duration_minutes);
    AssignText(profile.recording_format, recording.recording_format);
    AssignText(profile.iso_output_mode, recording.iso_output_mode);
    AssignText(profile.file_name_template, recording.file_name_template);
    AssignText(profile.alpha_channel_mode, recording.alpha_channel_mode);

    // Read from the merged profile, not from the edit, so an edit that changes just one flag is
    // still judged with the stored format.
    const bool wav = IsWavFormat(profile.recording_format);
    // Derived anew on each recording edit, replacing the stored value. WAV with both flags off
    // still gives true; another format with both flags off gives false.
    profile.include_audio = wav || profile.record_audio || profile.iso_recording_enabled;
    // Recorded audio needs at least one track, so an empty list gets a default one. Existing
    // tracks stay, also when audio is switched off.
    if (profile.include_audio && profile.audio_tracks.empty())
    {
        profile.audio_tracks.push_back(AudioTrackRouteRecord{});
    }
    // Applies only while the profile still follows the active layout, so render settings chosen
    // earlier, or by the same edit, are not overwritten. WAV is left out of the rule.
    if (profile.alpha_channel_mode != L"None" && profile.render_settings_mode == kOutputRenderActiveLayout && !wav)
    {
        OutputProfileRenderSelection explicitSettings;
        explicitSettings.mode = kOutputRenderDirectSettings;
        return ApplyOutputRenderSelection(snapshot, presetOptions, profile, explicitSettings);
    }
    return CoreOk();
}

// InvalidState tells a section that does not fit the profile apart from a profile that could not
// be found, which gives NotFound.
CoreResult NotForThisProfile(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

} // namespace

// An empty secret has two meanings. With secretSupplied false the stored secret is kept as long as
// its purpose stays the same; with secretSupplied true the profile ends up without one. A nonempty
// secret is stored, or its existing entry reused when the text is unchanged.
// createInActiveCollection adds the checks for a new profile: its collection must be the active
// one, and a missing broadcast provider is filled in from the account.
CoreResult CoreSession::UpsertOutputProfile(const OutputProfileRecord& profile, std::wstring_view secret,
                                            OutputProfileRecord& out, bool secretSupplied,
                                            bool createInActiveCollection)
{
    std::lock_guard lock(sessionMutex_);
    // Cleared before profile is copied, so profile and out must not be the same object.
    out = OutputProfileRecord{};
    if (!IsOpen())
    {
        return kOutputProfilesNotOpen.Result();
    }
    OutputProfileRecord working = profile;
    if (createInActiveCollection)
    {
        // Holding the published state keeps the account pointer found below valid.
        const std::shared_ptr<const DomainSnapshot> published = AcquireDomainState();
        if (!published || working.collection_id.empty() || working.collection_id != ActiveCollectionId(*published))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"automation.output.profile.create.scope");
        }
        if (working.kind == kBroadcast && working.broadcast_provider_subtype.empty() &&
            !working.broadcast_account_id.empty())
        {
            const BroadcastAccountRecord* account = FindBroadcastAccount(*published, working.broadcast_account_id);
            const BroadcastProviderOptionRecord* option =
                account != nullptr ? FindBroadcastProviderOption(BroadcastProviderCatalog(), account->subtype) : nullptr;
            // An unknown account leaves option null as well, so this one test covers it. A
            // provider that works without an account or takes manual ingest cannot be derived from
            // an account either.
            if (option == nullptr || !option->requires_account || option->manual_ingest)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"automation.output.profile.broadcast.accountUnavailable");
            }
            working.broadcast_account_id = account->id;
            working.broadcast_provider_subtype = option->id;
        }
    }

    WipedWideText secretText(secret);
    if (working.kind == kSrt)
    {
        // A whole SRT address in the host field: its parts fill the columns and its
        // passphrase becomes the secret, so the record never holds it.
        WipedSrtAddress parsed;
        // Parsed before anything is stored, so a malformed address leaves the profile and its
        // secret as they were.
        if (CoreResult result = ParseSrtAddress(working.srt_host, parsed.address); result.Failed())
        {
            return result;
        }
        ApplySrtAddress(parsed.address, working);
        if (parsed.address.passphrase)
        {
            // Wiped before the assignment, which may move to another buffer or overwrite only part
            // of the old text.
            Security::SecureClear(secretText.text);
            secretText.text = *parsed.address.passphrase;
            // The address wins over the secret argument. A passphrase that is present but empty
            // counts as supplied too, so it removes the stored secret instead of keeping it.
            secretSupplied = true;
        }
    }

    // Comes before this call stores a secret or changes the model, so a failure here needs no
    // rollback.
    if (CoreResult pruned = PruneOutputProfileSecrets(true); pruned.Failed())
    {
        return pruned;
    }

    const DomainSnapshot previous = workspace_.Snapshot();
    std::wstring existingSecretId;
    const wchar_t* existingPurpose = nullptr;
    // An empty or unknown id leaves both values unset, and the profile is then treated as having
    // no earlier secret.
    if (!profile.id.empty())
    {
        if (const OutputProfileRecord* existing = FindOutputProfileById(previous, TrimWhitespace(profile.id)))
        {
            existingSecretId = existing->secret_id;
            existingPurpose = OutputProfileSecretPurpose(*existing);
        }
    }
    // The id in the caller's record is dropped. Only the stored profile's own id or one made by
    // this call gets in below, so a caller cannot attach another profile's secret.
    working.secret_id.clear();

    const wchar_t* purpose = OutputProfileSecretPurpose(working);
    // A secret belongs to one purpose. When the edit changes the purpose, the old id is not
    // carried over, even if no new secret was given.
    const bool keepsPurpose = !existingSecretId.empty() && SamePurpose(existingPurpose, purpose);
    ProtectedSecretStore store(persistence_);
    std::wstring storedSecretId;
    if (!secretText.text.empty())
    {
        // A secret that the profile has no use for is refused, not silently dropped.
        if (purpose == nullptr)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8289a9b121730a93");
        }
        bool unchanged = false;
        if (keepsPurpose)
        {
            WipedWideText revealed;
            // A secret that cannot be revealed counts as changed, so the supplied text is stored
            // anew.
            unchanged = store.RevealSecret(existingSecretId, purpose, revealed.text).Succeeded() &&
                        revealed.text == secretText.text;
        }
        if (unchanged)
        {
            working.secret_id = existingSecretId;
        }
        else
        {
            if (CoreResult stored = store.StoreSecret(purpose, secretText.text, storedSecretId); stored.Failed())
            {
                return stored;
            }
            working.secret_id = storedSecretId;
        }
    }
    else if (purpose != nullptr && !secretSupplied && keepsPurpose)
    {
        // Without this, an edit that does not mention the secret would drop it, because the id was
        // cleared above.
        working.secret_id = existingSecretId;
    }
    // A secret stored by this call goes again when the profile does not get stored.
    const auto forgetStoredSecret = [&] {
        // storedSecretId is empty when an existing secret was reused, so the rollback never
        // deletes a secret from before this call. A failed delete is ignored because the caller
        // needs the first failure.
        if (!storedSecretId.empty())
        {
            static_cast<void>(store.DeleteSecret(storedSecretId));
        }
    };

    if (CoreResult upserted = workspace_.UpsertOutputProfile(working, out); upserted.Failed())
    {
        forgetStoredSecret();
        return upserted;
    }
    if (CoreResult saved = SaveAgainstPublished(); saved.Failed())
    {
        // The model already holds the new profile here, so it has to go back, and out must not
        // describe a profile that was not saved.
        workspace_.RestoreSnapshot(previous);
        out = OutputProfileRecord{};
        forgetStoredSecret();
        return saved;
    }
    // Published only after the save succeeded, so readers of the published state do not see a
    // profile that failed to save. The undo step is recorded last for the same reason.
    PublishDomainState();
    workspace_.RecordDomainMutation(previous);
    return CoreOk();
}

// An empty collectionScope deletes by id alone. Otherwise the profile must belong to that
// collection and the collection must be active. The lock is held until the draft is gone too.
CoreResult CoreSession::DeleteOutputProfile(std::wstring_view id, std::wstring_view collectionScope)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring profileId = TrimWhitespace(id);
    // Handed to the edit frame as its check, so the scope is judged on the snapshot the frame
    // passes in.
    const auto inScope = [&](const DomainSnapshot& previous) -> CoreResult {
        if (collectionScope.empty())
        {
            return CoreOk();
        }
        const OutputProfileRecord* profile = FindOutputProfileById(previous, profileId);
        const CollectionRecord* collection = FindCollectionById(previous, collectionScope);
        if (profile == nullptr || profile->collection_id != collectionScope || collection == nullptr ||
            !collection->is_active)
        {
            return Localization::Failure(CoreErrorCode::NotFound,
                                         L"automation.output.profile.unavailable.CoreSession.DeleteOutputProfile");
        }
        return CoreOk();
    };
    // The secret stays: the undo step still holds the profile that names it.
    CoreResult committed = RunCheckedDomainEdit(kOutputProfilesNotOpen, inScope, [&](WorkspaceSession& workspace) {
        // A failed prune is returned as the edit's own failure, and the delete is not attempted.
        CoreResult pruned = PruneOutputProfileSecrets(true);
        return pruned.Failed() ? pruned : workspace.DeleteOutputProfile(profileId);
    });
    if (committed.Succeeded())
    {
        // The draft goes only once the delete is committed; after a refused delete it is still
        // there. Its result is ignored, since the profile itself is already deleted.
        static_cast<void>(draftStore_.Delete(profileId));
    }
    return committed;
}

// Sections work on a copy, so one that is refused leaves the stored profile untouched, along with
// the sections applied before it. Their order matters: render comes before recording, which looks
// at the render mode; broadcast comes before the backup check; audio tracks come after recording,
// which may add the first track.
CoreResult CoreSession::EditOutputProfile(const std::wstring& id, std::wstring_view collectionScope,
                                          const OutputProfileEdit& edit)
{
    std::lock_guard lock(sessionMutex_);
    // stored and snapshot lead into this state, so the shared pointer has to live until the end of
    // the method.
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    const OutputProfileRecord* stored = published ? FindOutputProfileById(published->snapshot, id) : nullptr;
    const bool scopeActive =
        published && std::any_of(published->snapshot.collections.begin(), published->snapshot.collections.end(),
                                 [&](const CollectionRecord& collection) {
                                     return collection.is_active && collection.id == collectionScope;
                                 });
    // A non-null stored profile also proves that published is set, which the code below relies on.
    if (!IsOpen() || collectionScope.empty() || stored == nullptr || stored->collection_id != collectionScope ||
        !scopeActive)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"automation.output.profile.unavailable.CoreSession.EditOutputProfile");
    }
    const DomainSnapshot& snapshot = published->snapshot;
    OutputProfileRecord copy = *stored;

    if (edit.name)
    {
        copy.name = *edit.name;
        // NDI and OMT profiles use the same text as destination name, so renaming one changes
        // both.
        if (copy.kind == kNdi || copy.kind == kOmt)
        {
            copy.destination_name = *edit.name;
        }
    }
    Assign(copy.priority, edit.priority);
    if (edit.feed)
    {
        // Kind and target are replaced together, because a target id has meaning only for its
        // kind.
        copy.feed_kind = edit.feed->kind;
        copy.feed_target_id = edit.feed->target_id;
    }
    if (edit.render)
    {
        if (CoreResult result = ApplyOutputRenderSelection(snapshot, published->layoutPresetOptions, copy, *edit.render);
            result.Failed())
        {
            return result;
        }
    }
    if (edit.marking)
    {
        if (copy.kind != kBroadcast && copy.kind != kRecording)
        {
            return NotForThisProfile(L"automation.output.marking.profileUnavailable");
        }
        ApplyMarking(copy, *edit.marking);
    }
    if (edit.live_lan)
    {
        if (copy.kind != kBroadcast || copy.streaming_protocol != kLiveLan)
        {
            return NotForThisProfile(L"automation.output.profile.zadoRud.unavailable");
        }
        ApplyLiveLan(copy, *edit.live_lan);
    }
    if (edit.transport)
    {
        if (CoreResult result = ApplyOutputTransportOptions(copy, *edit.transport); result.Failed())
        {
            return result;
        }
    }
    if (edit.decklink)
    {
        if (copy.kind != kDeckLink)
        {
            return NotForThisProfile(L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile");
        }
        ApplyDeckLink(copy, *edit.decklink);
    }
    if (edit.external)
    {
        if (edit.external->kind != copy.kind)
        {
            return NotForThisProfile(L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile2");
        }
        ApplyExternal(copy, *edit.external);
    }
    if (edit.broadcast)
    {
        if (copy.kind != kBroadcast)
        {
            return NotForThisProfile(L"automation.output.profile.broadcast.options.unavailable");
        }
        ApplyBroadcast(copy, *edit.broadcast);
    }
    // Checked after the broadcast section, so one edit may turn on both backup recording and
    // marking. It looks at what this edit turns on: changing just a buffer length, or only the
    // name, passes without a backup.
    if (copy.kind == kBroadcast && !copy.broadcast_backup_recording_enabled && edit.marking &&
        (edit.marking->manual.value_or(false) || edit.marking->automatic.value_or(false)))
    {
        // Broadcast marks are cut from the backup recording.
        return NotForThisProfile(L"automation.output.marking.backupRequired");
    }
    if (edit.recording)
    {
        if (copy.kind != kRecording)
        {
            return NotForThisProfile(L"automation.output.profile.recording.unavailable");
        }
        if (CoreResult result = ApplyRecording(snapshot, published->layoutPresetOptions, copy, *edit.recording);
            result.Failed())
        {
            return result;
        }
    }
    if (edit.audio_track)
    {
        if (CoreResult result = ApplyOutputAudioTrackEdit(snapshot, copy, *edit.audio_track); result.Failed())
        {
            return result;
        }
    }
    // An edit that changes nothing ends here, without a save or an undo step.
    if (copy == *stored)
    {
        return CoreOk();
    }
    // The profile keeps its secret id while its secret purpose stays the same.
    OutputProfileRecord scratch;
    // The empty secret with secretSupplied false selects the branch that keeps the stored one. The
    // creation checks stay off because the profile already exists.
    return UpsertOutputProfile(copy, {}, scratch, false, false);
}

} // namespace Orvex::Native::Core
