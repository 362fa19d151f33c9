#pragma once

#include <cstdint>

namespace Orvex::Native::Media
{

// The compressed video codecs of the encoded mux and the packet video decoder.
// 0 and values above 9 are not valid.
enum class EncodedVideoCodec : std::uint32_t
{
    H264 = 1,
    Hevc = 2,
    Av1 = 3,
    Vp9 = 4,
    Mpeg2 = 5,
    ProRes = 6,
    DnxHd = 7,
    Mjpeg = 8,
    Mpeg4 = 9,
};

} // namespace Orvex::Native::Media
