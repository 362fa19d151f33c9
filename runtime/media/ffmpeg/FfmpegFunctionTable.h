/*
 * Holds one typed function pointer for each FFmpeg call, so the rest of the runtime reaches FFmpeg
 * through a table passed by reference instead of linking to its symbols. The pointer types are
 * taken from the FFmpeg headers at compile time, while the addresses are filled in at run time. A
 * slot starts as null and must be bound before it is called. AvErrorDetail takes the same table
 * because turning an error code into text is itself an FFmpeg call.
 */
#pragma once

#include "runtime/media/ffmpeg/FfmpegLibraries.h"

#include <string>

namespace Orvex::Native::Media
{

// The leading :: makes decltype look up the global FFmpeg function rather than the member of the
// same name being declared. A slot therefore has the exact signature from the headers, and a wrong
// argument is a compile error. Only the declaration is needed, so this creates no link dependency.
// The user of the macro supplies the semicolon.
#define ORVEX_FFMPEG_SLOT(name) decltype(&::name) name = nullptr

// Every FFmpeg library function the runtime calls, bound by name from the staged
// libraries. All slots are null while the binding is not loaded.
struct FunctionTable
{
    // libavutil, then one version function per library.
    ORVEX_FFMPEG_SLOT(av_version_info);
    // The slot types come from the compile-time headers, so they match the loaded code only if its
    // ABI agrees. These functions report the version of the library that was actually loaded.
    ORVEX_FFMPEG_SLOT(avutil_version);
    ORVEX_FFMPEG_SLOT(avcodec_version);
    ORVEX_FFMPEG_SLOT(avformat_version);
    ORVEX_FFMPEG_SLOT(avdevice_version);
    ORVEX_FFMPEG_SLOT(avfilter_version);
    ORVEX_FFMPEG_SLOT(swresample_version);
    ORVEX_FFMPEG_SLOT(swscale_version);
    // libavcodec
    ORVEX_FFMPEG_SLOT(avcodec_find_decoder);
    ORVEX_FFMPEG_SLOT(avcodec_find_encoder_by_name);
    // libavformat
    ORVEX_FFMPEG_SLOT(av_find_input_format);
    ORVEX_FFMPEG_SLOT(avformat_network_init);
    ORVEX_FFMPEG_SLOT(avio_enum_protocols);
    ORVEX_FFMPEG_SLOT(avio_protocol_get_class);
    // libavdevice
    ORVEX_FFMPEG_SLOT(av_output_video_device_next);
    ORVEX_FFMPEG_SLOT(avdevice_list_output_sinks);
    ORVEX_FFMPEG_SLOT(avdevice_free_list_devices);
    // libavformat
    ORVEX_FFMPEG_SLOT(avformat_alloc_context);
    // Frees a context but does not close its I/O. An opened input goes through
    // avformat_close_input instead, which also sets the caller's pointer to null.
    ORVEX_FFMPEG_SLOT(avformat_free_context);
    ORVEX_FFMPEG_SLOT(avformat_alloc_output_context2);
    ORVEX_FFMPEG_SLOT(avformat_new_stream);
    ORVEX_FFMPEG_SLOT(avio_open);
    ORVEX_FFMPEG_SLOT(avio_open2);
    ORVEX_FFMPEG_SLOT(avio_closep);
    ORVEX_FFMPEG_SLOT(avio_flush);
    ORVEX_FFMPEG_SLOT(avformat_write_header);
    // Takes over the packet's reference, so the caller must not rely on the packet's data
    // afterwards.
    ORVEX_FFMPEG_SLOT(av_interleaved_write_frame);
    ORVEX_FFMPEG_SLOT(av_write_trailer);
    ORVEX_FFMPEG_SLOT(avformat_open_input);
    ORVEX_FFMPEG_SLOT(avformat_find_stream_info);
    ORVEX_FFMPEG_SLOT(avformat_close_input);
    // libavutil
    ORVEX_FFMPEG_SLOT(av_strerror);
    ORVEX_FFMPEG_SLOT(av_dict_set);
    ORVEX_FFMPEG_SLOT(av_dict_free);
    ORVEX_FFMPEG_SLOT(av_dict_count);
    ORVEX_FFMPEG_SLOT(av_dict_get);
    // libavcodec (FFmpeg 5.1 has no avcodec_get_supported_config: encoders list
    // their sample formats in AVCodec::sample_fmts)
    ORVEX_FFMPEG_SLOT(avcodec_alloc_context3);
    ORVEX_FFMPEG_SLOT(avcodec_parameters_to_context);
    ORVEX_FFMPEG_SLOT(avcodec_parameters_from_context);
    ORVEX_FFMPEG_SLOT(avcodec_open2);
    ORVEX_FFMPEG_SLOT(avcodec_free_context);
    ORVEX_FFMPEG_SLOT(avcodec_get_hw_config);
    // libavformat
    ORVEX_FFMPEG_SLOT(av_read_frame);
    ORVEX_FFMPEG_SLOT(av_seek_frame);
    // libavcodec
    ORVEX_FFMPEG_SLOT(av_packet_alloc);
    ORVEX_FFMPEG_SLOT(av_packet_free);
    // Drops the packet's data but keeps the packet itself for reuse; av_packet_free releases both.
    ORVEX_FFMPEG_SLOT(av_packet_unref);
    ORVEX_FFMPEG_SLOT(av_new_packet);
    // libavutil
    ORVEX_FFMPEG_SLOT(av_rescale_q);
    ORVEX_FFMPEG_SLOT(av_buffer_ref);
    ORVEX_FFMPEG_SLOT(av_buffer_unref);
    ORVEX_FFMPEG_SLOT(av_frame_alloc);
    ORVEX_FFMPEG_SLOT(av_frame_free);
    ORVEX_FFMPEG_SLOT(av_frame_unref);
    ORVEX_FFMPEG_SLOT(av_frame_get_buffer);
    ORVEX_FFMPEG_SLOT(av_frame_make_writable);
    ORVEX_FFMPEG_SLOT(av_samples_set_silence);
    ORVEX_FFMPEG_SLOT(av_hwdevice_ctx_create);
    ORVEX_FFMPEG_SLOT(av_hwdevice_ctx_alloc);
    ORVEX_FFMPEG_SLOT(av_hwdevice_ctx_init);
    ORVEX_FFMPEG_SLOT(av_hwframe_map);
    // libavcodec
    ORVEX_FFMPEG_SLOT(avcodec_send_packet);
    ORVEX_FFMPEG_SLOT(avcodec_receive_frame);
    ORVEX_FFMPEG_SLOT(avcodec_send_frame);
    ORVEX_FFMPEG_SLOT(avcodec_receive_packet);
    ORVEX_FFMPEG_SLOT(avcodec_flush_buffers);
    ORVEX_FFMPEG_SLOT(av_packet_rescale_ts);
    // libavutil
    ORVEX_FFMPEG_SLOT(av_mallocz);
    ORVEX_FFMPEG_SLOT(av_free);
    ORVEX_FFMPEG_SLOT(av_channel_layout_default);
    ORVEX_FFMPEG_SLOT(av_channel_layout_uninit);
    ORVEX_FFMPEG_SLOT(av_log_set_level);
    ORVEX_FFMPEG_SLOT(av_log_set_callback);
    // libswresample
    ORVEX_FFMPEG_SLOT(swr_alloc_set_opts2);
    ORVEX_FFMPEG_SLOT(swr_init);
    ORVEX_FFMPEG_SLOT(swr_convert);
    ORVEX_FFMPEG_SLOT(swr_get_delay);
    // A custom mix matrix has to be set after the context is allocated and before swr_init.
    ORVEX_FFMPEG_SLOT(swr_set_matrix);
    ORVEX_FFMPEG_SLOT(swr_free);
    // libswscale
    ORVEX_FFMPEG_SLOT(sws_getContext);
    ORVEX_FFMPEG_SLOT(sws_getCoefficients);
    ORVEX_FFMPEG_SLOT(sws_setColorspaceDetails);
    ORVEX_FFMPEG_SLOT(sws_scale);
    ORVEX_FFMPEG_SLOT(sws_freeContext);
    // libavutil: the output encoder's private options
    ORVEX_FFMPEG_SLOT(av_opt_set);
    ORVEX_FFMPEG_SLOT(av_opt_find);
    // libavutil: the output encoder's VA-API surfaces
    ORVEX_FFMPEG_SLOT(av_hwframe_ctx_alloc);
    ORVEX_FFMPEG_SLOT(av_hwframe_ctx_init);
    ORVEX_FFMPEG_SLOT(av_hwframe_get_buffer);
    ORVEX_FFMPEG_SLOT(av_hwframe_transfer_data);
};

#undef ORVEX_FFMPEG_SLOT

// The text of an FFmpeg error code, or "FFmpeg error <n>" when it has none.
std::wstring AvErrorDetail(const FunctionTable& table, int error);

} // namespace Orvex::Native::Media
