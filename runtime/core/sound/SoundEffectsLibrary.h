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

// Every code unit at least 32 (read as a signed value) and not 127.
bool IsPrintableText(std::wstring_view text) noexcept;
// 1 to 160 printable code units, each an ASCII letter or digit, '-', '.', ':' or '_'.
bool IsValidId(std::wstring_view id) noexcept;
// A transition target as bindings keep it: 1 to 512 printable code units.
bool IsValidTransitionContext(std::wstring_view context) noexcept;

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
