#pragma once

#include "runtime/graphics/designer/MotionDesignerImageEffectConstants.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The chain of full-image passes an image element's effects run through: every pass
// output is kept under a key of its own and stamped with an identity of the effects up
// to it, so that an edit re-renders only the edited pass and those after it.
namespace Orvex::Native::Graphics::MotionDesignerComposition
{

// One identity per effect: value i identifies effects 0..i together (their kinds,
// colours and the bit patterns of their parameters).
std::vector<std::uint64_t> ImageEffectPrefixIdentities(const MotionDesignerRenderElement& element);

// The element's id and image path, joined by U+001F.
std::wstring ImageEffectCacheKey(const MotionDesignerRenderElement& element);
// The source texture key of pass `index` (0 for the first effect).
std::wstring ImageEffectPassCacheKey(const MotionDesignerRenderElement& element, std::size_t index);

// The identity of an image file's content as its cached asset records it.
std::uint64_t ImageEffectContentIdentity(std::uintmax_t fileSize, std::filesystem::file_time_type writeTime) noexcept;

// The constant block of the effect pass over an input of that size (each side taken as
// at least 1).
MotionDesignerImageEffectConstants BuildImageEffectConstants(const MotionDesignerImageEffect& effect,
                                                             std::uint32_t inputWidth,
                                                             std::uint32_t inputHeight) noexcept;

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
