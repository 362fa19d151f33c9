/*
 * Translates the runtime's own video codec values into FFmpeg's codec ids.
 */
#pragma once

#include "runtime/media/EncodedVideoCodec.h"
#include "runtime/media/ffmpeg/FfmpegLibraries.h"

namespace Orvex::Native::Media
{

// FFmpeg's codec id of an encoded video codec; none for an invalid value.
inline AVCodecID FfmpegCodecIdOf(EncodedVideoCodec codec) noexcept
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a codec is added.
    switch (codec)
    {
    case EncodedVideoCodec::H264: return AV_CODEC_ID_H264;
    case EncodedVideoCodec::Hevc: return AV_CODEC_ID_HEVC;
    case EncodedVideoCodec::Av1: return AV_CODEC_ID_AV1;
    case EncodedVideoCodec::Vp9: return AV_CODEC_ID_VP9;
    case EncodedVideoCodec::Mpeg2: return AV_CODEC_ID_MPEG2VIDEO;
    case EncodedVideoCodec::ProRes: return AV_CODEC_ID_PRORES;
    case EncodedVideoCodec::DnxHd: return AV_CODEC_ID_DNXHD;
    case EncodedVideoCodec::Mjpeg: return AV_CODEC_ID_MJPEG;
    case EncodedVideoCodec::Mpeg4: return AV_CODEC_ID_MPEG4;
    }
    // Reached only by a value outside the cases above, such as an integer cast to the enum.
    return AV_CODEC_ID_NONE;
}

} // namespace Orvex::Native::Media
