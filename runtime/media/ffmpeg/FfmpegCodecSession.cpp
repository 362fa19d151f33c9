#include "runtime/media/ffmpeg/FfmpegCodecSession.h"

namespace Orvex::Native::Media
{

void CloseOpenedCodecSession(const FunctionTable& ffmpeg, OpenedCodecSession& session) noexcept
{
    if (session.packet != nullptr)
    {
        ffmpeg.av_packet_free(&session.packet);
    }
    if (session.frame != nullptr)
    {
        ffmpeg.av_frame_free(&session.frame);
    }
    if (session.codec != nullptr)
    {
        ffmpeg.avcodec_free_context(&session.codec);
    }
    if (session.hardware.deviceReference != nullptr)
    {
        ffmpeg.av_buffer_unref(&session.hardware.deviceReference);
    }
    if (session.format != nullptr)
    {
        ffmpeg.avformat_close_input(&session.format);
    }
    session.stream = nullptr;
    session.streamIndex = -1;
    session.interruption.reset();
}

} // namespace Orvex::Native::Media
