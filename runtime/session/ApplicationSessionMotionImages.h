#pragma once

#include "runtime/motion/session/MotionImageCaches.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The image services the motion session needs from the media area: decoding a template
// image into BGRA and reading an image's pixel size from its header. The session layer
// hands them over, since the motion area lies below media.
namespace Orvex::Native::Runtime
{

// Decodes the first picture of an image file through the FFmpeg runtime of the locked
// tools folder below `payloadRoot`. False with the reason in `error`: the decoder is
// unavailable when that folder cannot be resolved, the image could not be decoded when
// the file does not open or yields no BGRA picture of 1..8192 pixels a side.
bool DecodeMotionImageFile(const std::filesystem::path& payloadRoot, const std::filesystem::path& file,
                           Motion::Sources::MotionDocumentBgraFrame& frame, std::wstring& error);

// The pixel size from the image's header; false with the probe's reason.
bool ReadMotionImageFileDimensions(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height,
                                   std::wstring& error);

} // namespace Orvex::Native::Runtime
