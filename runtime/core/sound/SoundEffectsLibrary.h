#pragma once

#include "foundation/core/CoreResult.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The sound effects library as the core keeps it: folders and sounds (bundled and
// imported), the pads of a collection, favourite sounds and the sounds bound to
// transition targets. Pure values; the documents they are stored in are in
// SoundEffectsDocuments.h, the settings that hold them (kCollectionSetting, ...) in
// settings/SettingKeys.h.
namespace Orvex::Native::Core::SoundEffects
{

inline constexpr unsigned kDefaultPadCount = 10;

struct Folder
{
    std::wstring id;
    std::wstring name;
};

struct Sound
{
    std::wstring id;
    std::wstring name;
    std::wstring folderId;
    // Bundled: the path below the bundled library root; imported: the bare file name.
    std::wstring file;
    std::uint32_t durationMilliseconds = 0;
    bool bundled = false;
    // Removed sounds stay listed so that their ids stay taken.
    bool removed = false;
};

struct Pad
{
    std::wstring id;
    std::wstring name;
    // Empty for an unassigned pad.
    std::wstring soundId;
    bool loop = false;
    // Bare file name of the pad's artwork; empty for none.
    std::wstring imageFile;
};

struct State
{
    std::vector<Folder> folders;
    std::vector<Sound> sounds;
    std::vector<Pad> pads;
    std::vector<std::wstring> favourites;
    // Transition target ("context") to sound id, in code unit order of the targets.
    std::map<std::wstring, std::wstring> transitionSounds;
};

enum class CommandKind : std::uint32_t
{
    Read = 0,
    CreateFolder = 1,
    RenameFolder = 2,
    DeleteFolder = 3,
    MoveSound = 4,
    RenameSound = 5,
    ImportSound = 6,
    RemoveSound = 7,
    SetFavourite = 8,
    AddPad = 9,
    EditPad = 10,
    RemovePad = 11,
    SetTransitionSound = 12,
    RemoveSounds = 13,
    MoveSounds = 14,
    SetPadImage = 15,
};

// One edit of the library. `kind` is a raw CommandKind value: the host's request
// number, so values without a kind reach ApplyCommand and are refused there.
struct Command
{
    std::uint32_t kind = 0;
    // The collection the edit is meant for; the core session checks it.
    std::wstring collectionId;
    // The folder, sound or pad acted on, the id of a sound being imported, or a
    // transition target.
    std::wstring targetId;
    std::wstring soundId;
    std::wstring folderId;
    // Trimmed of wide white space before any use.
    std::wstring name;
    // An imported sound's file name or a pad image file name.
    std::wstring file;
    std::uint32_t durationMilliseconds = 0;
    // Favourite on or off; pad loop.
    bool flag = false;
    // The sounds of the batch kinds.
    std::vector<std::wstring> ids;
};

// Every code unit at least 32 (read as a signed value) and not 127.
bool IsPrintableText(std::wstring_view text) noexcept;
// 1 to 160 printable code units, each an ASCII letter or digit, '-', '.', ':' or '_'.
bool IsValidId(std::wstring_view id) noexcept;
// A file name without any folder part: 1 to 180 printable code units, no root, no
// parent, and neither "." nor "..". Imported sounds are kept under such names.
bool IsBareFileName(std::wstring_view file);
// A transition target as bindings keep it: 1 to 512 printable code units.
bool IsValidTransitionContext(std::wstring_view context) noexcept;

// `prefix`, "_" and 32 lowercase hexadecimal digits from the system's random device.
std::wstring NewId(std::wstring_view prefix);

// The first sound with that id that has not been removed; null when there is none.
const Sound* FindSound(const State& state, std::wstring_view id) noexcept;

// The whole-state check: the limits (code 1, "sfx.native.library.d70f55d12f"), then
// every folder, sound, pad, favourite and binding in turn, ids unique per list and the
// "unfiled" folder present (code 1, "sfx.native.library.de03edebc7").
CoreResult ValidateState(const State& state);

// Applies one edit in place and validates the result (kind 0 only reads). `createdId`
// receives the id of the folder, sound or pad a command creates and is left alone
// otherwise. A failure may leave `state` partly changed: apply to a copy.
CoreResult ApplyCommand(State& state, const Command& command, std::wstring& createdId);

// Appends the pads "pad_default_1" ("Pad 1") to "pad_default_10" ("Pad 10"), unassigned,
// not looping, without artwork.
void AddDefaultPads(State& state);

// The collection document of a copied collection: the transition sounds of `document`
// (a collection document; empty for none) with their targets rewritten through `idMap`
// (old id to new id), bindings whose target cannot be rewritten dropped, next to the
// default pads and no favourites. `out` is empty when the document is empty or no
// binding is left. Fails with code 1: "sfx.native.library.de03edebc7" for a version
// other than 1 or two bindings rewritten to one target, "sfx.native.library.22c0f9f17d"
// for a document that cannot be read.
CoreResult CopyTransitionSoundSettings(std::wstring_view document, const std::map<std::wstring, std::wstring>& idMap,
                                       std::wstring& out);

} // namespace Orvex::Native::Core::SoundEffects
