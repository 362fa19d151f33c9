#pragma once

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <cstdint>

namespace Orvex::Native::Core
{

// Whether sources of the type can carry the spotlight: audio-only sources and scene
// zooms never do.
constexpr bool SourceTypeTakesPartInSpotlight(std::uint32_t value) noexcept
{
    switch (static_cast<SourceType>(value))
    {
    case SourceType::AudioInput:
    case SourceType::AudioOutput:
    case SourceType::Audio:
    case SourceType::RemoteAudio:
    case SourceType::SceneZoom:
    case SourceType::ApplicationAudioCapture:
        return false;
    default:
        return true;
    }
}

} // namespace Orvex::Native::Core
