#pragma once

// The small conversions every view record makes: a flag word from a bool, a null array
// pointer for an empty list, the direct render block that layouts and output profiles
// both carry, and one source setting.

#include "orvex/runtime/core_domain.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/domain/DirectRenderSettings.h"
#include "runtime/core/domain/SceneRecords.h"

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

// One setting with its texts in the current owner; a stored kind outside 1 to 5 is
// reported as text (4).
inline OrvexRuntimeCoreSourceSettingView SourceSettingView(const Core::SourceSettingRecord& setting)
{
    OrvexRuntimeCoreSourceSettingView view{};
    view.size = sizeof(view);
    view.key = MakeTextView(setting.key);
    const auto kind = static_cast<std::uint32_t>(setting.value.kind);
    view.kind = kind >= 1 && kind <= 5 ? kind : 4u;
    view.booleanValue = Flag(setting.value.booleanValue);
    view.int64Value = setting.value.int64Value;
    view.doubleValue = setting.value.doubleValue;
    view.textValue = MakeTextView(setting.value.textValue);
    return view;
}

} // namespace Orvex::Native::Runtime
