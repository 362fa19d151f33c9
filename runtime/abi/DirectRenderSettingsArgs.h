#pragma once

// The render settings a host gives directly, embedded in the layout, output profile
// and broadcast assessment records, as the core's value.

#include "orvex/runtime/core_settings.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/domain/DirectRenderSettings.h"

#include <cstdint>

namespace Orvex::Native::Runtime
{

// The four numbers unchanged, each text converted (null is empty).
inline Core::DirectRenderSettings ToDirectRenderSettings(const OrvexRuntimeDirectRenderSettingsArgs& args)
{
    Core::DirectRenderSettings settings;
    settings.sections = args.sections;
    settings.width = args.width;
    settings.height = args.height;
    settings.frame_rate = args.frameRate;
    settings.video_details = Abi::FromAbiText(args.videoDetails);
    settings.audio_details = Abi::FromAbiText(args.audioDetails);
    settings.codec_details = Abi::FromAbiText(args.codecDetails);
    settings.color_details = Abi::FromAbiText(args.colorDetails);
    settings.resize_details = Abi::FromAbiText(args.resizeDetails);
    return settings;
}

} // namespace Orvex::Native::Runtime
