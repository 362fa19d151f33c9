#pragma once

// The small conversions every view record makes: a flag word from a bool, a null array
// pointer for an empty list, and the direct render block that layouts and output
// profiles both carry.

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/domain/DirectRenderSettings.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Runtime
{

inline std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

template <typename Element> const Element* DataOrNull(const std::vector<Element>& elements) noexcept
{
    return elements.empty() ? nullptr : elements.data();
}

// Texts go into the current view scope's owner.
template <typename View> void CopyDirectRenderBlock(const Core::DirectRenderSettings& direct, View& view)
{
    view.directSections = direct.sections;
    view.directWidth = direct.width;
    view.directHeight = direct.height;
    view.directFrameRate = direct.frame_rate;
    view.directVideoDetails = MakeTextView(direct.video_details);
    view.directAudioDetails = MakeTextView(direct.audio_details);
    view.directCodecDetails = MakeTextView(direct.codec_details);
    view.directColorDetails = MakeTextView(direct.color_details);
    view.directResizeDetails = MakeTextView(direct.resize_details);
}

} // namespace Orvex::Native::Runtime
