/*
 * Reports what a loaded FFmpeg set offers: library versions, a few decoders and network protocols,
 * socket options and DeckLink outputs. Probe queries the bound function table and copies the
 * answers into a plain record, so the result remains usable after the libraries are released.
 * ProbeLockedFfmpegRuntime wraps it with a temporary runtime for callers that have only a tools
 * root. Both report failure through the record's `result`.
 */
#include "runtime/media/ffmpeg/FfmpegRuntimeProbe.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"

#include <algorithm>
#include <cstring>

namespace Orvex::Native::Media
{
namespace
{

// Keeps the packed value beside its parts: 0x3C1F66 becomes major 60, minor 31, micro 102.
FfmpegLibraryVersion SplitVersion(unsigned value)
{
    return FfmpegLibraryVersion{value, value >> 16, (value >> 8) & 0xFF, value & 0xFF};
}

bool ProtocolListed(const FunctionTable& functions, const char* name, int output)
{
    // The enumerator keeps its position in `opaque`, which must start null to begin at the first
    // protocol. An `output` of 0 walks the protocols usable for reading, 1 those usable for
    // writing.
    void* opaque = nullptr;
    while (const char* protocol = functions.avio_enum_protocols(&opaque, output))
    {
        if (std::strcmp(protocol, name) == 0)
        {
            return true;
        }
    }
    return false;
}

// Support in either direction is enough, so true does not promise that the protocol can both read
// and write.
bool ProtocolAvailable(const FunctionTable& functions, const char* name)
{
    return ProtocolListed(functions, name, 0) || ProtocolListed(functions, name, 1);
}

// A protocol without a class, for instance one absent from the build, gives false just as a
// missing option does.
bool ProtocolHasOption(const FunctionTable& functions, const char* protocol, const char* option)
{
    const AVClass* protocolClass = functions.avio_protocol_get_class(protocol);
    // The class stands in for an object: only its option table is searched.
    return protocolClass != nullptr &&
           functions.av_opt_find(&protocolClass, option, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

const AVOutputFormat* FindDeckLinkDevice(const FunctionTable& functions)
{
    // Passing null starts the iteration and passing the previous device advances it; a null return
    // ends it.
    for (const AVOutputFormat* device = functions.av_output_video_device_next(nullptr); device != nullptr;
         device = functions.av_output_video_device_next(device))
    {
        if (device->name != nullptr && std::strcmp(device->name, "decklink") == 0)
        {
            return device;
        }
    }
    return nullptr;
}

} // namespace

namespace Detail
{

// Appends in list order and also compares with names already in `out`. For example "A", null, "",
// "A", "B" added to an empty list gives "A", "B". With a count of zero `names` is not read, so it
// may be null.
void AppendUniqueSinkNames(const char* const* names, int count, std::vector<std::wstring>& out)
{
    for (int i = 0; i < count; ++i)
    {
        if (names[i] == nullptr || names[i][0] == '\0')
        {
            continue;
        }
        const std::string_view bytes(names[i]);
        std::wstring name;
        if (!Core::Text::TryUtf8ToWide(bytes, name))
        {
            // Bytes that are not valid UTF-8 are widened by the simpler conversion, so a device is
            // not dropped merely for its name's encoding.
            name = WidenAscii(bytes);
        }
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
        {
            out.push_back(std::move(name));
        }
    }
}

} // namespace Detail

FfmpegRuntimeProbe FfmpegRuntime::Probe() const
{
    FfmpegRuntimeProbe probe;
    probe.root = Root();
    // The slots are null while unloaded, so the queries below would call null pointers. The record
    // returned here carries the root and the error, with its other fields at their defaults.
    if (!Loaded())
    {
        probe.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                       L"FFmpeg runtime probe requires the locked runtime to be loaded first.",
                                       probe.root.wstring());
        return probe;
    }
    const FunctionTable& functions = Functions();
    if (const char* version = functions.av_version_info(); version != nullptr)
    {
        probe.version = WidenAscii(version);
    }
    probe.avutil = SplitVersion(functions.avutil_version());
    probe.avcodec = SplitVersion(functions.avcodec_version());
    probe.avformat = SplitVersion(functions.avformat_version());
    probe.avdevice = SplitVersion(functions.avdevice_version());
    probe.avfilter = SplitVersion(functions.avfilter_version());
    probe.swresample = SplitVersion(functions.swresample_version());
    probe.swscale = SplitVersion(functions.swscale_version());
    probe.h264DecoderAvailable = functions.avcodec_find_decoder(AV_CODEC_ID_H264) != nullptr;
    probe.aacDecoderAvailable = functions.avcodec_find_decoder(AV_CODEC_ID_AAC) != nullptr;
    probe.pcmS16leDecoderAvailable = functions.avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE) != nullptr;
    probe.srtProtocolAvailable = ProtocolAvailable(functions, "srt");
    probe.ristProtocolAvailable = ProtocolAvailable(functions, "rist");
    probe.tcpLocalAddressAvailable = ProtocolHasOption(functions, "tcp", "local_addr");
    probe.tcpLocalPortAvailable = ProtocolHasOption(functions, "tcp", "local_port");

    const AVOutputFormat* deckLink = FindDeckLinkDevice(functions);
    // Says that this FFmpeg build has the DeckLink output, not that a card is present: it can be
    // true while `deckLinkOutputs` is empty.
    probe.deckLinkOutputAvailable = deckLink != nullptr;
    if (deckLink != nullptr)
    {
        AVDeviceInfoList* list = nullptr;
        const int listed = functions.avdevice_list_output_sinks(deckLink, nullptr, nullptr, &list);
        // Tested apart from the return code so that a list handed back along with an error is
        // still freed. Its names are used only when the call succeeded.
        if (list != nullptr)
        {
            if (listed >= 0)
            {
                std::vector<const char*> names;
                for (int i = 0; i < list->nb_devices; ++i)
                {
                    const AVDeviceInfo* device = list->devices != nullptr ? list->devices[i] : nullptr;
                    names.push_back(device != nullptr ? device->device_name : nullptr);
                }
                // The collected pointers refer to memory owned by `list`, so they must be
                // converted to strings before the list is freed below.
                Detail::AppendUniqueSinkNames(names.data(), static_cast<int>(names.size()), probe.deckLinkOutputs);
            }
            functions.avdevice_free_list_devices(&list);
        }
    }
    return probe;
}

FfmpegRuntimeProbe ProbeLockedFfmpegRuntime(const std::filesystem::path& toolsRoot)
{
    // The runtime lives only for this call. If no other runtime shares the root, its libraries are
    // released on return, and a later probe verifies and loads them again.
    FfmpegRuntime runtime(toolsRoot);
    if (MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        FfmpegRuntimeProbe probe;
        probe.result = std::move(loaded);
        probe.root = toolsRoot;
        return probe;
    }
    return runtime.Probe();
}

} // namespace Orvex::Native::Media
