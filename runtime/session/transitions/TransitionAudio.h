#pragma once

// The audio side of a program transition: which inputs fade out and in, and the one
// extra input a stinger plays its sound through.

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/stingers/StingerAudioClips.h"
#include "runtime/session/RuntimeResult.h"

#include <map>
#include <string>
#include <string_view>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Runtime
{

inline constexpr std::wstring_view kStingerTransitionAudioInputId = L"runtime.transition.stinger.media";

// Sources heard only in the program scene fade out (role 1), sources heard only in the
// preview scene fade in (role 2), each when it is not excluded and either the global
// setting or its own asks for it; sources heard on both sides keep playing. The scenes
// shown on the collection's visible overlay and underlay layers count for both sides
// unless the side's scene excludes them. Never fails: what is missing adds nothing.
std::map<std::wstring, Audio::AudioTransitionInputRole>
BuildTransitionAudioInputRoles(const Core::DomainSnapshot& snapshot, const std::wstring& programSceneId,
                               const std::wstring& previewSceneId, bool useFadeIn, bool useFadeOut);

// Registers the stinger input for the clip (replacing an earlier one) with the clip's
// block count as its queue and routes it by `monitoring` (0 as registered, 1 monitor
// only, 2 monitor and output). A clip without blocks registers nothing.
RuntimeResult RegisterStingerTransitionAudioInput(Audio::AudioGraphSession& audio, const Media::StingerAudioClip& clip,
                                                  std::int32_t monitoring);
// Queues every block of the clip on the stinger input, in order.
RuntimeResult SubmitStingerTransitionAudioClip(Audio::AudioGraphSession& audio, const Media::StingerAudioClip& clip);
// Never throws; nothing when the input is not registered.
void RemoveStingerTransitionAudioInput(Audio::AudioGraphSession& audio) noexcept;

// An audio graph failure as a runtime result.
RuntimeResult TransitionAudioFailureStatus(const Audio::AudioException& failure);

} // namespace Orvex::Native::Runtime
