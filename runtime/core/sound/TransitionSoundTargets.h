#pragma once

#include <map>
#include <string>
#include <string_view>

// Transition sound targets ("contexts") name the transition a sound plays on: a fixed
// context such as "guest:in", or a form such as "scene:<scene id>" around the id of a
// workspace entity. Copies of a collection rewrite the embedded ids.
namespace Orvex::Native::Core::SoundEffects
{

// True for the commands whose "targetId" is a transition sound target: those starting
// with "transition.sound.", "guest.transition.sound." or "replay.transition.sound.".
bool IsTransitionSoundCommand(std::wstring_view commandId) noexcept;

// A fixed context comes back unchanged; a context of a known form gets its embedded id
// replaced by its mapping. Empty when the form is unknown, the id is not mapped (or
// maps to nothing), or the result is not 1 to 512 printable code units.
std::wstring RemapTransitionSoundTarget(std::wstring_view target, const std::map<std::wstring, std::wstring>& idMap);

} // namespace Orvex::Native::Core::SoundEffects
