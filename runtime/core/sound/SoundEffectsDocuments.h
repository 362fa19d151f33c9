#pragma once

#include "foundation/json/Json.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include <cstddef>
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

// {"version":1,"pads":[...],"favourites":[...],"transitionSounds":[...]} with pads as
// {"id","name","soundId","loop","imageFile"} and bindings as {"context","soundId"} in
// target order. Throws std::invalid_argument("Invalid text") for a text of the state
// that is not a sequence of Unicode scalar values.
std::wstring EncodeCollection(const State& state);

// The stored wide text as a JSON value: "Invalid text" when it is not valid text,
// "Invalid sound library document" when it does not parse.
Security::JsonValue ParseDocument(std::wstring_view document);

// Member readers of an object: "Missing field" when absent, then "Invalid duration"
// (not an integer without fraction or exponent, or outside 0 to 3600000), "Invalid list"
// (not an array, or more than `maximum` entries), "Invalid text field" (not a string),
// "Invalid text" (not valid UTF-8).
std::int64_t ReadInteger(const Security::JsonValue& object, std::string_view name);
const Security::JsonValue::Array& ReadArray(const Security::JsonValue& object, std::string_view name,
                                            std::size_t maximum);
std::wstring ReadText(const Security::JsonValue& object, std::string_view name);

// The "transitionSounds" member of a collection document: each entry needs a "context"
// of 1 to 512 printable code units, met once, and a "soundId" that is a valid id, else
// "Invalid transition sound binding".
std::map<std::wstring, std::wstring> ReadTransitionSounds(const Security::JsonValue& document);

} // namespace Orvex::Native::Core::SoundEffects
