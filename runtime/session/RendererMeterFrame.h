#pragma once

// The renderer's audio meters from the audio graph's meter frame: per input the
// loudest channel's peak and level, each normalised to 0..1 over the -60..0 dB range.

#include "runtime/audio/AudioMeter.h"
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Runtime
{

// (dB + 60) / 60: 0 at or below -60 dB and for values that are not finite, 1 above
// 0 dB (a clipping meter reads full, never silent).
float NormalizedRendererMeterLevel(float decibels) noexcept;

// Overwrites every slot of `meters`; at most its capacity of entries are copied.
void ConvertRendererMeterFrame(const Audio::AudioMeterFrameSnapshot& frame,
                               Graphics::SceneRenderAudioMeterFrame& meters) noexcept;

} // namespace Orvex::Native::Runtime
