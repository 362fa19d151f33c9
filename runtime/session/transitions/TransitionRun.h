#pragma once

// What the program transition, the T-bar and the transition preview share: the
// renderer's start record made from a resolved command, and a stinger's clips.

#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/media/stingers/StingerAudioClips.h"
#include "runtime/media/stingers/StingerClipRequest.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Orvex::Native::Runtime
{

// The renderer's start of `command`: the normalised kind, the frame count, where it
// begins, and every kind's settings; the stinger and browser parts stay empty.
Graphics::GraphicsTransitionStart MakeGraphicsTransitionStart(const ResolvedTransitionCommand& command,
                                                              std::uint64_t frameCount, bool manual, double position);

// The stinger request of `command` on the lease's device; the media libraries are
// looked up below the runtime payload root (empty when it cannot be found: the clip
// build then says so in its own words).
Media::StingerPreviewClipRequest MakeStingerClipRequest(const ResolvedTransitionCommand& command,
                                                        Core::GpuContextLease lease);

// The audio graph's kind of a transition kind: a shader plays its sound as a fade.
std::uint32_t AudioTransitionKindOf(std::int32_t kind) noexcept;

// Blocks of a stinger's sound the decoder may produce: enough for the duration at the
// graph's rate and block length (256 blocks when either is unknown), plus 16, at most
// 4096.
std::uint32_t StingerAudioBlockLimit(std::uint32_t sampleRate, std::uint32_t durationMilliseconds,
                                     std::uint64_t blockFrames) noexcept;

} // namespace Orvex::Native::Runtime
