/*
 * Reads and edits the sound effects state under the session lock. A state is decoded from three
 * parts: the bundled library, which is kept in memory after its first successful read, and the two
 * setting texts. The scoped read and the edit first require the given collection to be the active
 * one and then go through the plain read, which locks again, so the session mutex has to be
 * recursive. An edit is made on a copy, only the settings whose encoded text changed are
 * committed, and the caller receives the new state after that commit.
 */
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <stdexcept>

// The sound effects state lives in two text settings: the user's library
// ("soundEffects.library") and the active collection's pads, favourites and transition
// sounds ("soundEffects.collection"). The sound files themselves belong to the runtime.
namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kNotUpdatedKey[] = L"sfx.native.library.de03edebc7";

CoreResult Refused(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

// The active collection of the snapshot when `collectionId` names it; else null.
const CollectionRecord* NamedActiveCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    // The result points into the snapshot, which must outlive it. An empty id never matches, so a
    // caller cannot leave the collection out to mean the active one.
    const CollectionRecord* active = FindActiveCollection(snapshot);
    return active != nullptr && !collectionId.empty() && active->id == collectionId ? active : nullptr;
}

} // namespace

CoreResult CoreSession::ReadSoundEffects(std::wstring_view libraryFolder, SoundEffects::State& state)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"sfx.native.persistence.ca485d363f");
    }
    // The flag is set only after a successful read, so a failed one is tried again at the next
    // call. After a success the folder argument no longer has any effect.
    if (!bundledSoundEffectsRead_)
    {
        if (CoreResult result =
                SoundEffects::ReadBundledLibrary(Paths::FromWideText(libraryFolder), bundledSoundEffects_);
            result.Failed())
        {
            return result;
        }
        bundledSoundEffectsRead_ = true;
    }
    SettingValue library;
    SettingValue collection;
    if (CoreResult result = settings_.GetValue(SoundEffects::kLibrarySetting, library); result.Failed())
    {
        return result;
    }
    if (CoreResult result = settings_.GetValue(SoundEffects::kCollectionSetting, collection); result.Failed())
    {
        return result;
    }
    return SoundEffects::DecodeState(bundledSoundEffects_, library.textValue, collection.textValue, state);
}

CoreResult CoreSession::SelectTransitionSoundTargets(const DomainSnapshot& snapshot,
                                                     const CollectionRecord& collection,
                                                     SoundEffects::TransitionSoundFamily family,
                                                     std::wstring_view selection,
                                                     std::vector<SoundEffects::TransitionSoundTarget>& targets)
{
    // No lock is taken here; the methods below call this while holding the session mutex.
    return SoundEffects::SelectTransitionSoundTargets(snapshot, collection, family, selection, persistence_, targets);
}

CoreResult CoreSession::ReadScopedTransitionSounds(std::wstring_view libraryFolder, std::wstring_view collectionId,
                                                   SoundEffects::TransitionSoundFamily family,
                                                   std::wstring_view selection, SoundEffects::State& state,
                                                   std::vector<SoundEffects::TransitionSoundTarget>& targets)
{
    // The lock is held over both steps, so the targets and the state belong to the same moment. If
    // the state cannot be read, the targets are already filled, and a caller should use neither.
    std::lock_guard lock(sessionMutex_);
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const CollectionRecord* collection = NamedActiveCollection(snapshot, collectionId);
    if (collection == nullptr)
    {
        return Refused(L"automation.transitionSound.unavailable.CoreSession.SoundEffects.ReadScopedTransitionSounds");
    }
    if (CoreResult result = SelectTransitionSoundTargets(snapshot, *collection, family, selection, targets);
        result.Failed())
    {
        return result;
    }
    return ReadSoundEffects(libraryFolder, state);
}

CoreResult CoreSession::MutateSoundEffects(std::wstring_view libraryFolder, const SoundEffects::Command& command,
                                           SoundEffects::State& state, std::wstring& createdId,
                                           std::optional<SoundEffects::TransitionSoundFamily> family)
{
    std::lock_guard lock(sessionMutex_);
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const CollectionRecord* collection = NamedActiveCollection(snapshot, command.collectionId);
    if (collection == nullptr)
    {
        return Refused(L"sfx.native.persistence.7df2d49551");
    }
    if (family.has_value())
    {
        // A caller that passes a family is limited to setting transition sounds; any other command
        // is refused before anything is read or changed.
        if (command.kind != static_cast<std::uint32_t>(SoundEffects::CommandKind::SetTransitionSound))
        {
            return Refused(L"automation.transitionSound.unavailable.CoreSession.SoundEffects.MutateSoundEffects");
        }
        std::vector<SoundEffects::TransitionSoundTarget> targets;
        if (CoreResult result =
                SelectTransitionSoundTargets(snapshot, *collection, *family, command.targetId, targets);
            result.Failed())
        {
            return result;
        }
        // The selection succeeding is not enough: one of its targets must have exactly the key the
        // command names. Without a family this test is skipped.
        if (std::none_of(targets.begin(), targets.end(), [&](const SoundEffects::TransitionSoundTarget& target) {
                return target.key == command.targetId;
            }))
        {
            return Refused(L"automation.transitionSound.unavailable.CoreSession.SoundEffects.MutateSoundEffects2");
        }
    }
    if (CoreResult result = ReadSoundEffects(libraryFolder, state); result.Failed())
    {
        return result;
    }

    // The command works on this copy, so a refused command or a failed save leaves the caller with
    // the state as it was read. The created id is handed straight to the command and is not held
    // back in that way.
    SoundEffects::State edited = state;
    std::vector<SettingSnapshot> changes;
    try
    {
        // The state is encoded again instead of being compared with the stored text. Both sides
        // then come from the same encoder, and a stored text that is merely written differently
        // does not count as a change.
        const std::wstring library = SoundEffects::EncodeLibrary(state);
        const std::wstring collectionDocument = SoundEffects::EncodeCollection(state);
        if (CoreResult result = SoundEffects::ApplyCommand(edited, command, createdId); result.Failed())
        {
            return result;
        }
        std::wstring editedLibrary = SoundEffects::EncodeLibrary(edited);
        std::wstring editedCollection = SoundEffects::EncodeCollection(edited);
        // Each document is compared on its own, so a command that touches only the collection's
        // part yields one change and leaves the library setting alone.
        if (editedLibrary != library)
        {
            changes.push_back({SoundEffects::kLibrarySetting, SettingValue::Text(std::move(editedLibrary))});
        }
        if (editedCollection != collectionDocument)
        {
            changes.push_back({SoundEffects::kCollectionSetting, SettingValue::Text(std::move(editedCollection))});
        }
    }
    catch (const std::invalid_argument&)
    {
        // A text of the command that is not Unicode (a lone surrogate) cannot be stored.
        return Refused(kNotUpdatedKey);
    }
    // A command that changes neither text skips the commit and still succeeds.
    if (!changes.empty())
    {
        // Both texts go into one commit, so the library and the collection's part cannot be stored
        // one without the other. The empty last argument means no further save is joined to it.
        if (CoreResult result = settings_.ApplyAndCommit(persistence_, changes, {}); result.Failed())
        {
            return result;
        }
    }
    state = std::move(edited);
    return CoreOk();
}

} // namespace Orvex::Native::Core
