/*
 * Holds the rules of the sound effects state and the edits made to it. ApplyCommand trims the
 * name, lets ApplyEdit check the request and change the state in place, then runs ValidateState
 * over the result, the same check that decoded documents pass through. Sounds, pads, favourites
 * and transition bindings point to other records by id text, so removing a sound or a folder also
 * repairs the references to it. Removed sounds stay in the list with a flag set, and the two
 * lookups differ over them: FindSound skips them, FindById does not.
 */
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/core/sound/TransitionSoundTargets.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

constexpr std::size_t kLongestId = 160;
constexpr std::size_t kLongestContext = 512;
constexpr std::size_t kLongestName = 160;
constexpr std::size_t kLongestFile = 1024;
constexpr std::size_t kLongestImportedFile = 180;
constexpr std::size_t kMaximumFolders = 256;
constexpr std::size_t kMaximumSounds = 4096;
constexpr std::size_t kMaximumPads = 256;
constexpr std::size_t kMaximumFavourites = 4096;
// Has to stay within kMaximumTransitionSoundBindings, the cap of ReadTransitionSounds; a larger
// value here would let a state be stored that cannot be read back.
constexpr std::size_t kMaximumBindings = 8192;
constexpr std::size_t kMaximumBatch = 4096;
constexpr std::uint32_t kLongestSoundMilliseconds = 60000;
constexpr wchar_t kUnfiledFolderId[] = L"unfiled";
constexpr wchar_t kNotUpdatedKey[] = L"sfx.native.library.de03edebc7";
constexpr wchar_t kUnreadableKey[] = L"sfx.native.library.22c0f9f17d";
constexpr wchar_t kLimitKey[] = L"sfx.native.library.d70f55d12f";

bool IsIdCharacter(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'.' ||
           c == L':' || c == L'_';
}

CoreResult Refused(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

bool IsValidName(std::wstring_view name) noexcept
{
    return !name.empty() && name.size() <= kLongestName && IsPrintableText(name);
}

bool IsValidFile(std::wstring_view file) noexcept
{
    return !file.empty() && file.size() <= kLongestFile && IsPrintableText(file);
}

bool IsEmptyOrValidId(std::wstring_view id) noexcept
{
    return id.empty() || IsValidId(id);
}

// Equal under the wide lower-case mapping, code unit by code unit.
bool SameFolderName(std::wstring_view left, std::wstring_view right)
{
    return left.size() == right.size() && Text::LowerCodePoints(left) == Text::LowerCodePoints(right);
}

// Finds removed sounds too, which is how ImportSound refuses an id that was used before. The
// pointer goes into the vector, so it must not be used after that vector grows or loses an
// element.
template <typename Record> Record* FindById(std::vector<Record>& records, std::wstring_view id) noexcept
{
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.id == id; });
    return found == records.end() ? nullptr : &*found;
}

Sound* FindExistingSound(State& state, std::wstring_view id) noexcept
{
    return const_cast<Sound*>(FindSound(state, id));
}

// The sound may be referenced again only through a new import under another id.
void RemoveSoundEverywhere(State& state, Sound& sound)
{
    // The record is flagged instead of erased: its id stays taken, and the stored library keeps
    // the removal.
    sound.removed = true;
    const std::wstring id = sound.id;
    std::erase(state.favourites, id);
    for (Pad& pad : state.pads)
    {
        if (pad.soundId == id)
        {
            pad.soundId.clear();
        }
    }
    // A pad may exist without a sound, but a binding needs a valid sound id, so bindings are
    // erased rather than emptied.
    std::erase_if(state.transitionSounds, [&](const auto& binding) { return binding.second == id; });
}

// Every entry a valid id naming an existing sound (not bundled when `unbundledOnly`),
// each named once.
bool IsValidBatch(const State& state, const std::vector<std::wstring>& ids, bool unbundledOnly)
{
    if (ids.empty() || ids.size() > kMaximumBatch)
    {
        return false;
    }
    std::set<std::wstring_view> seen;
    for (const std::wstring& id : ids)
    {
        const Sound* sound = IsValidId(id) ? FindSound(state, id) : nullptr;
        if (sound == nullptr || (unbundledOnly && sound->bundled) || !seen.insert(id).second)
        {
            return false;
        }
    }
    return true;
}

bool HasUniqueIds(const std::vector<std::wstring_view>& ids)
{
    std::set<std::wstring_view> seen(ids.begin(), ids.end());
    return seen.size() == ids.size();
}

bool AreValidRecords(const State& state)
{
    // The sets hold views of the strings in state, so state must not change during the check.
    // Folders come first because the sounds are tested against their ids.
    std::set<std::wstring_view> folderIds;
    for (const Folder& folder : state.folders)
    {
        if (!IsValidId(folder.id) || !IsValidName(folder.name) || !folderIds.insert(folder.id).second)
        {
            return false;
        }
    }
    if (!folderIds.contains(kUnfiledFolderId))
    {
        return false;
    }
    std::set<std::wstring_view> soundIds;
    for (const Sound& sound : state.sounds)
    {
        if (!IsValidId(sound.id) || !IsValidName(sound.name) || !folderIds.contains(sound.folderId) ||
            !soundIds.insert(sound.id).second || !IsValidFile(sound.file) ||
            sound.durationMilliseconds > kLongestSoundMilliseconds)
        {
            return false;
        }
    }
    // Pads, favourites and bindings are checked for well-formed ids, not for a sound that exists;
    // ApplyEdit tests existence when it assigns one.
    std::set<std::wstring_view> padIds;
    for (const Pad& pad : state.pads)
    {
        if (!IsValidId(pad.id) || !IsValidName(pad.name) || !padIds.insert(pad.id).second ||
            !IsEmptyOrValidId(pad.soundId) || !IsEmptyOrValidId(pad.imageFile))
        {
            return false;
        }
    }
    std::vector<std::wstring_view> favourites(state.favourites.begin(), state.favourites.end());
    if (!std::all_of(favourites.begin(), favourites.end(), IsValidId) || !HasUniqueIds(favourites))
    {
        return false;
    }
    return std::all_of(state.transitionSounds.begin(), state.transitionSounds.end(), [](const auto& binding) {
        return IsValidTransitionContext(binding.first) && IsValidId(binding.second);
    });
}

// Looks targetId up in all three lists beforehand, and a case uses the result that fits its kind.
// For ImportSound targetId is the id of the new sound, and for SetTransitionSound it is a context.
// Within a case the tests come before the first change, so a refusal from here leaves state as it
// was.
CoreResult ApplyEdit(State& state, const Command& command, std::wstring_view name, std::wstring& createdId)
{
    Sound* sound = FindById(state.sounds, command.targetId);
    Folder* folder = FindById(state.folders, command.targetId);
    Pad* pad = FindById(state.pads, command.targetId);
    const bool soundExists = sound != nullptr && !sound->removed;
    const auto assignable = [&](std::wstring_view soundId) {
        return soundId.empty() || FindSound(state, soundId) != nullptr;
    };
    // The folder being renamed is left out by id, so Drums can become drums, while a name held by
    // another folder is refused whatever its case.
    const auto nameTaken = [&](const Folder* except) {
        return std::any_of(state.folders.begin(), state.folders.end(), [&](const Folder& other) {
            return (except == nullptr || other.id != except->id) && SameFolderName(other.name, name);
        });
    };

    switch (static_cast<CommandKind>(command.kind))
    {
    case CommandKind::CreateFolder:
        if (!IsValidName(name) || nameTaken(nullptr))
        {
            return Refused(L"sfx.native.library.8255ac97d1");
        }
        createdId = NewId(L"folder");
        state.folders.push_back(Folder{createdId, std::wstring(name)});
        return CoreOk();
    case CommandKind::RenameFolder:
        if (folder == nullptr || !IsValidName(name) || nameTaken(folder))
        {
            return Refused(L"sfx.native.library.8255ac97d1.SoundEffectsLibrary1");
        }
        folder->name = name;
        return CoreOk();
    case CommandKind::DeleteFolder:
    {
        if (folder == nullptr || command.targetId == kUnfiledFolderId)
        {
            return Refused(L"sfx.native.library.b8f14a7f58");
        }
        // Removed sounds are moved as well: ValidateState requires an existing folder for their
        // records too, and would refuse the state if one still named the erased folder.
        for (Sound& moved : state.sounds)
        {
            if (moved.folderId == command.targetId)
            {
                moved.folderId = kUnfiledFolderId;
            }
        }
        state.folders.erase(state.folders.begin() + (folder - state.folders.data()));
        return CoreOk();
    }
    case CommandKind::MoveSound:
        if (!soundExists || FindById(state.folders, command.folderId) == nullptr)
        {
            return Refused(kNotUpdatedKey);
        }
        sound->folderId = command.folderId;
        return CoreOk();
    case CommandKind::RenameSound:
        if (!soundExists || !IsValidName(name))
        {
            return Refused(L"sfx.native.library.c862db22b6");
        }
        sound->name = name;
        return CoreOk();
    // A length of 0 ms is refused for an import, though ValidateState would accept it; 1 to 60000
    // passes. The caller supplies the id, which must be new even among removed sounds.
    case CommandKind::ImportSound:
        // The file must be one the stored library can be read back with.
        if (!IsValidName(name) || !IsValidId(command.targetId) || sound != nullptr || !IsBareFileName(command.file) ||
            FindById(state.folders, command.folderId) == nullptr || command.durationMilliseconds == 0 ||
            command.durationMilliseconds > kLongestSoundMilliseconds)
        {
            return Refused(kNotUpdatedKey);
        }
        state.sounds.push_back(Sound{command.targetId, std::wstring(name), command.folderId, command.file,
                                     command.durationMilliseconds, false, false});
        createdId = command.targetId;
        return CoreOk();
    case CommandKind::RemoveSound:
        if (sound == nullptr)
        {
            return Refused(kNotUpdatedKey);
        }
        RemoveSoundEverywhere(state, *sound);
        return CoreOk();
    case CommandKind::SetFavourite:
        if (!soundExists)
        {
            return Refused(kNotUpdatedKey);
        }
        // Setting a favourite again succeeds without a second entry, since ValidateState refuses
        // repeated ids.
        if (!command.flag)
        {
            std::erase(state.favourites, command.targetId);
        }
        else if (std::find(state.favourites.begin(), state.favourites.end(), command.targetId) ==
                 state.favourites.end())
        {
            state.favourites.push_back(command.targetId);
        }
        return CoreOk();
    case CommandKind::AddPad:
    {
        if (!assignable(command.soundId))
        {
            return Refused(kNotUpdatedKey);
        }
        createdId = NewId(L"pad");
        Pad added{createdId, std::wstring(name), command.soundId, command.flag, {}};
        // A pad may be added without a name and is then named by its position: with 10 pads
        // present the new one becomes Pad 11. Pad names need not be unique, so a name can come up
        // again after a removal.
        if (added.name.empty())
        {
            added.name = L"Pad " + std::to_wstring(state.pads.size() + 1);
        }
        state.pads.push_back(std::move(added));
        return CoreOk();
    }
    case CommandKind::EditPad:
        if (pad == nullptr || !IsValidName(name) || !assignable(command.soundId))
        {
            return Refused(L"sfx.native.library.6f68b1d237");
        }
        pad->name = name;
        pad->soundId = command.soundId;
        pad->loop = command.flag;
        return CoreOk();
    case CommandKind::RemovePad:
        if (pad == nullptr)
        {
            return Refused(kNotUpdatedKey);
        }
        state.pads.erase(state.pads.begin() + (pad - state.pads.data()));
        return CoreOk();
    case CommandKind::SetTransitionSound:
        if (!IsValidTransitionContext(command.targetId) || !assignable(command.soundId))
        {
            return Refused(kNotUpdatedKey);
        }
        // An empty sound id takes the binding away, since ValidateState would refuse one stored
        // with an empty id. Erasing a context that has no binding also succeeds.
        if (command.soundId.empty())
        {
            state.transitionSounds.erase(command.targetId);
        }
        else
        {
            state.transitionSounds.insert_or_assign(command.targetId, command.soundId);
        }
        return CoreOk();
    case CommandKind::RemoveSounds:
        if (!IsValidBatch(state, command.ids, true))
        {
            return Refused(kNotUpdatedKey);
        }
        // The lookup cannot give null here because the batch was checked first. With an id named
        // twice, the second lookup would skip the sound just removed and return null.
        for (const std::wstring& id : command.ids)
        {
            RemoveSoundEverywhere(state, *FindExistingSound(state, id));
        }
        return CoreOk();
    case CommandKind::MoveSounds:
        if (FindById(state.folders, command.folderId) == nullptr || !IsValidBatch(state, command.ids, false))
        {
            return Refused(kNotUpdatedKey);
        }
        for (const std::wstring& id : command.ids)
        {
            FindExistingSound(state, id)->folderId = command.folderId;
        }
        return CoreOk();
    case CommandKind::SetPadImage:
        // The file field carries an id here, not a path: img_1.png passes, while a slash or a
        // space is refused. An empty value clears the image.
        if (pad == nullptr || !IsEmptyOrValidId(command.file))
        {
            return Refused(kNotUpdatedKey);
        }
        pad->imageFile = command.file;
        return CoreOk();
    case CommandKind::Read:
        break;
    }
    // Reached by a kind number that matches no case; ApplyCommand answers Read before it gets
    // here.
    return Refused(kNotUpdatedKey);
}

} // namespace

// Codes below 32 and 127 are refused; 32 itself passes. The comparison is signed, so a wchar_t
// with a negative value fails too. Empty text passes, hence the separate empty tests in the
// callers.
bool IsPrintableText(std::wstring_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c)
                       {
                           const auto value = static_cast<std::int32_t>(c);
                           return value >= 32 && value != 127;
                       });
}

bool IsValidId(std::wstring_view id) noexcept
{
    return !id.empty() && id.size() <= kLongestId && std::all_of(id.begin(), id.end(), IsIdCharacter);
}

bool IsBareFileName(std::wstring_view file)
{
    // A lone . or .. has no parent path, so the path test below would let it through; it is
    // refused by name instead.
    if (file.empty() || file.size() > kLongestImportedFile || !IsPrintableText(file) || file == L"." ||
        file == L"..")
    {
        return false;
    }
    const std::filesystem::path path = Paths::FromWideText(file);
    return !path.has_root_path() && !path.has_parent_path();
}

bool IsValidTransitionContext(std::wstring_view context) noexcept
{
    return !context.empty() && context.size() <= kLongestContext && IsPrintableText(context);
}

std::wstring NewId(std::wstring_view prefix)
{
    std::random_device device("/dev/urandom");
    std::wstring id(prefix);
    id.push_back(L'_');
    for (int i = 0; i < 4; ++i)
    {
        // Four values of 8 hex digits give 32 characters, so the prefix pad yields an id of 36 in
        // all. The ninth array element holds the terminator written by snprintf and is not
        // appended.
        std::array<char, 9> digits{};
        std::snprintf(digits.data(), digits.size(), "%08x", static_cast<unsigned>(device()));
        id.append(digits.begin(), digits.begin() + 8);
    }
    return id;
}

const Sound* FindSound(const State& state, std::wstring_view id) noexcept
{
    const auto found = std::find_if(state.sounds.begin(), state.sounds.end(),
                                    [&](const Sound& sound) { return sound.id == id && !sound.removed; });
    return found == state.sounds.end() ? nullptr : &*found;
}

CoreResult ValidateState(const State& state)
{
    if (state.folders.empty() || state.folders.size() > kMaximumFolders || state.sounds.size() > kMaximumSounds ||
        state.pads.size() > kMaximumPads || state.favourites.size() > kMaximumFavourites ||
        state.transitionSounds.size() > kMaximumBindings)
    {
        return Refused(kLimitKey);
    }
    return AreValidRecords(state) ? CoreOk() : Refused(kNotUpdatedKey);
}

// Read succeeds without a check of the state. For an edit the limits are tested on the changed
// state: a 257th pad is already in the list when the failure comes back, so a caller should not go
// on with state after a failed result.
CoreResult ApplyCommand(State& state, const Command& command, std::wstring& createdId)
{
    if (command.kind == static_cast<std::uint32_t>(CommandKind::Read))
    {
        return CoreOk();
    }
    const std::wstring_view name = Text::TrimWideSpace(command.name);
    if (CoreResult result = ApplyEdit(state, command, name, createdId); result.Failed())
    {
        return result;
    }
    return ValidateState(state);
}

void AddDefaultPads(State& state)
{
    for (unsigned n = 1; n <= kDefaultPadCount; ++n)
    {
        Pad pad;
        // The ids are fixed, so calling this twice on one state gives duplicate pad ids, which
        // ValidateState refuses.
        pad.id = L"pad_default_" + std::to_wstring(n);
        pad.name = L"Pad " + std::to_wstring(n);
        state.pads.push_back(std::move(pad));
    }
}

// Rewrites the contexts of a stored collection through idMap and keeps the sound ids as they are.
// The result holds the default pads and no favourites; out stays empty when the document is empty
// or no binding survives. The document must not be a view of out, which is cleared first.
CoreResult CopyTransitionSoundSettings(std::wstring_view document, const std::map<std::wstring, std::wstring>& idMap,
                                       std::wstring& out)
{
    out.clear();
    if (document.empty())
    {
        return CoreOk();
    }
    State copy;
    try
    {
        const Security::JsonValue root = ParseDocument(document);
        if (ReadInteger(root, "version") != 1)
        {
            return Refused(kNotUpdatedKey);
        }
        for (const auto& [context, soundId] : ReadTransitionSounds(root))
        {
            std::wstring remapped = RemapTransitionSoundTarget(context, idMap);
            // An empty target drops this one binding without failing the rest.
            if (remapped.empty())
            {
                continue;
            }
            // Two contexts may map to the same target; the copy is then refused instead of picking
            // one.
            if (!copy.transitionSounds.emplace(std::move(remapped), soundId).second)
            {
                return Refused(kNotUpdatedKey);
            }
        }
        if (copy.transitionSounds.empty())
        {
            return CoreOk();
        }
        // DecodeState adds default pads for an empty document alone, so a collection written
        // without them here would open with no pads.
        AddDefaultPads(copy);
        out = EncodeCollection(copy);
    }
    catch (const std::invalid_argument&)
    {
        out.clear();
        return Refused(kUnreadableKey);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core::SoundEffects
