#pragma once

#include "foundation/json/Json.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The JSON documents the sound effects library is stored in. Writers emit compact
// UTF-8 JSON (no white space, every member always present, members in a fixed order)
// handed over as wide text; readers parse the stored wide text back (at most 2 MiB of
// UTF-8), look members up by exact name and ignore members they do not know.
//
// The readers throw std::invalid_argument with a short English text naming what could
// not be read ("Missing field", "Invalid list", ...); those texts are internal: the
// document operations turn them into their own localized failures.
namespace Orvex::Native::Core::SoundEffects
{

inline constexpr std::size_t kDocumentMaxBytes = 2097152;
inline constexpr std::size_t kMaximumTransitionSoundBindings = 8192;

// {"version":1,"folders":[...],"sounds":[...]} with folders as {"id","name"} and sounds
// as {"id","name","folderId","file","durationMilliseconds","bundled","removed"}, removed
// and bundled sounds included. Throws as EncodeCollection does.
std::wstring EncodeLibrary(const State& state);

// {"folders":[...],"sounds":[...],"pads":[...],"favourites":[...],"transitionSounds":[...]}
// with the element objects of the two stored documents, as UTF-8. Throws as
// EncodeCollection does.
std::string EncodeView(const State& state);

// {"version":1,"pads":[...],"favourites":[...],"transitionSounds":[...]} with pads as
// {"id","name","soundId","loop","imageFile"} and bindings as {"context","soundId"} in
// target order. Throws std::invalid_argument("Invalid text") for a text of the state
// that is not a sequence of Unicode scalar values.
std::wstring EncodeCollection(const State& state);

// Reads "manifest.json" in the bundled library folder `root` into `out`: the folder
// "unfiled", one folder "category:<category>" per category in order of first
// appearance, and every listed sound as bundled. Code 1 with
// "sfx.native.library.5f6cec85cc" when the manifest's size cannot be read or exceeds
// 2 MiB, ".SoundEffectsLibrary1" of that key when it cannot be opened,
// "sfx.native.library.de03edebc7" for a read error, a licence other than "CC0-1.0" or
// an unsafe relative file name, "sfx.native.library.9a9c8c0722" for anything that
// cannot be read, or the state check's failure. `out` changes only on success.
CoreResult ReadBundledLibrary(const std::filesystem::path& root, State& out);

// The full state from the bundled state and the two stored documents (empty for none):
// a library document replaces the bundled folders and sounds (bundled entries must
// match the bundled library in file and length; imported files must be bare names of
// at most 180 code units); a collection document gives pads, favourites and bindings,
// an absent one the ten default pads. Code 1 with "sfx.native.library.de03edebc7" for
// a wrong version or a rule above broken,
// "sfx.native.library.22c0f9f17d.SoundEffectsLibrary.DecodeState" for a document that
// cannot be read, or the state check's failure. `out` changes only on success.
CoreResult DecodeState(const State& bundled, std::wstring_view libraryDocument, std::wstring_view collectionDocument,
                       State& out);

// The stored wide text as a JSON value: "Invalid text" when it is not valid text,
// "Invalid sound library document" when it does not parse.
Security::JsonValue ParseDocument(std::wstring_view document);

// Member readers of an object: "Missing field" when absent, then "Invalid duration"
// (not an integer without fraction or exponent, or outside 0 to 3600000), "Invalid list"
// (not an array, or more than `maximum` entries), "Invalid text field" (not a string),
// "Invalid text" (not valid UTF-8). Members of anything but an object are missing.
std::int64_t ReadInteger(const Security::JsonValue& object, std::string_view name);
const Security::JsonValue::Array& ReadArray(const Security::JsonValue& object, std::string_view name,
                                            std::size_t maximum);
std::wstring ReadText(const Security::JsonValue& object, std::string_view name);
// "Missing field", then "Invalid boolean" for anything but true or false.
bool ReadBoolean(const Security::JsonValue& object, std::string_view name);

// The "transitionSounds" member of a collection document: each entry needs a "context"
// of 1 to 512 printable code units, met once, and a "soundId" that is a valid id, else
// "Invalid transition sound binding".
std::map<std::wstring, std::wstring> ReadTransitionSounds(const Security::JsonValue& document);

} // namespace Orvex::Native::Core::SoundEffects
