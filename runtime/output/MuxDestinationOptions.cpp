/*
 * Turns a session's settings into the name and value pairs that the FFmpeg muxer and its protocols
 * take, and answers the questions around a recording: muxer, free space and result codes.
 * AppendMuxBranchOptions is the entry for options and splits into a network path and a file path.
 * User arguments pass through ParseMuxArgumentList on both, which keeps out the keys the session
 * owns. Network settings go to the muxer list or to the connection list, depending on which layer
 * reads them. The functions share no mutable state.
 */
#include "runtime/output/MuxDestinationOptions.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/persistence/RecordingFileCatalog.h"

#include <algorithm>
#include <array>
#include <sys/statvfs.h>
#include <utility>

namespace Orvex::Native::Output
{
namespace
{

using Media::FfmpegMuxOption;
namespace fs = std::filesystem;

// The leading plus signs add flags to the muxer's defaults, and they let more flags be appended to
// the same text.
constexpr std::wstring_view SessionMovFlags = L"+frag_keyframe+empty_moov+default_base_moof";
constexpr std::uint64_t MinimumRecordingBytes = 134217728;

std::wstring Decimal(std::uint64_t value)
{
    return std::to_wstring(value);
}

void AddOption(std::vector<FfmpegMuxOption>& options, std::wstring name, std::wstring value)
{
    options.push_back(FfmpegMuxOption{std::move(name), std::move(value)});
}

bool TakesNextAsValue(const std::vector<std::wstring>& arguments, std::size_t next)
{
    // An empty text is a value, while one that starts with a dash is taken for the next key.
    return next < arguments.size() && (arguments[next].empty() || arguments[next].front() != L'-');
}

bool IsSessionOwnedKey(std::wstring_view key)
{
    static constexpr std::array<std::wstring_view, 7> Owned{
        L"map", L"f", L"an", L"vn", L"c:v", L"c:a", L"force_key_frames"};
    return std::find(Owned.begin(), Owned.end(), key) != Owned.end();
}

// The fragment flags keep a killed recording readable, so a user's flags join them
// instead of replacing them.
void AppendUserFormatOptions(const std::vector<std::wstring>& arguments, std::vector<FfmpegMuxOption>& options)
{
    for (FfmpegMuxOption& option : ParseMuxArgumentList(arguments))
    {
        // Searched anew for each option, because push_back may move the vector's storage. A user's
        // own movflags is found too, so repeated ones merge even when the session set none.
        const auto session = std::find_if(options.begin(), options.end(),
                                          [](const FfmpegMuxOption& existing) { return existing.name == L"movflags"; });
        if (option.name == L"movflags" && session != options.end())
        {
            // A bare name needs a joining plus: "faststart" gives
            // "...+default_base_moof+faststart". A value such as "-empty_moov" brings its own sign
            // and takes that flag away.
            if (!option.value.empty() && option.value.front() != L'+' && option.value.front() != L'-')
            {
                session->value += L'+';
            }
            session->value += option.value;
            continue;
        }
        options.push_back(std::move(option));
    }
}

int HexDigit(wchar_t c) noexcept
{
    if (c >= L'0' && c <= L'9')
    {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F')
    {
        // Letters continue after 9, so "B" is 1 + 10 = 11.
        return c - L'A' + 10;
    }
    if (c >= L'a' && c <= L'f')
    {
        return c - L'a' + 10;
    }
    return -1;
}

// The composed RIST URL percent-encodes its values as UTF-8.
std::wstring PercentDecoded(std::wstring_view text)
{
    // Bytes are gathered first and decoded together at the end, since one character can span
    // several escapes: "%C3%A9" becomes the bytes C3 A9, which are one "é".
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Both digits must be present and valid; otherwise the percent sign is kept as text, as in
        // "100%".
        if (text[i] == L'%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0)
        {
            // For "%C3" this is 12 * 16 + 3 = 195.
            bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
            continue;
        }
        // A character outside ASCII does not fit one byte, so it is encoded as UTF-8 by itself;
        // one that cannot be encoded is left out.
        if (text[i] > 0x7F)
        {
            std::string encoded;
            if (Core::Text::TryWideToUtf8(text.substr(i, 1), encoded))
            {
                bytes += encoded;
            }
            continue;
        }
        bytes.push_back(static_cast<char>(text[i]));
    }
    std::wstring wide;
    // Bytes that are not valid UTF-8 give an empty value rather than a partly decoded one.
    return Core::Text::TryUtf8ToWide(bytes, wide) ? wide : std::wstring{};
}

// librist refuses its settings as URL keys; they move to protocol options and the
// target keeps scheme, host and port.
void MoveRistQueryToOptions(std::wstring& target, std::vector<FfmpegMuxOption>& ioOptions)
{
    const std::size_t query = target.find(L'?');
    if (query == std::wstring::npos)
    {
        return;
    }
    // Copied before the erase, because the views taken in the loop point into this text.
    const std::wstring pairs = target.substr(query + 1);
    target.erase(query);
    std::size_t begin = 0;
    // The last pair sets begin to size + 1, which ends the loop. Equality still enters, for an
    // empty query or a trailing "&", and finds an empty pair that is skipped.
    while (begin <= pairs.size())
    {
        std::size_t end = pairs.find(L'&', begin);
        if (end == std::wstring::npos)
        {
            end = pairs.size();
        }
        // Splitting comes before decoding, so an escaped "&" stays inside its value:
        // "buffer=20&cname=a%26b" gives buffer "20" and cname "a&b".
        const std::wstring_view pair = std::wstring_view(pairs).substr(begin, end - begin);
        const std::size_t equals = pair.find(L'=');
        if (!pair.empty())
        {
            std::wstring key(pair.substr(0, equals));
            // A key without "=" gets an empty value, unlike the "1" that ParseMuxArgumentList
            // supplies. The key itself is not decoded.
            std::wstring value =
                equals == std::wstring_view::npos ? std::wstring{} : PercentDecoded(pair.substr(equals + 1));
            AddOption(ioOptions, std::move(key), std::move(value));
        }
        begin = end + 1;
    }
}

bool IsMpegTsKind(OutputDestinationKind kind) noexcept
{
    return kind == OutputDestinationKind::UdpMpegTs || kind == OutputDestinationKind::TcpMpegTs ||
           kind == OutputDestinationKind::RtpMpegTs;
}

void AppendNetworkOptions(const OutputSessionSnapshot& snapshot, const MuxBranchOptionContext& context,
                          Media::FfmpegEncodedMuxConfig& config)
{
    auto& format = config.muxerOptions;
    auto& io = config.connectionOptions;
    if (Core::Text::AsciiLowered(config.formatName) == L"flv" && config.hasVideo &&
        config.videoCodec == Media::EncodedVideoCodec::H264)
    {
        // Keeps the flv muxer from writing its H.264 end-of-sequence tag when the stream closes.
        AddOption(format, L"flvflags", L"no_sequence_end");
    }
    // The three cases return early, so none of the socket options below reach them.
    switch (snapshot.streamingProtocol)
    {
    case OutputStreamingProtocol::Hls:
        // Two-second segments and a list of five make a playlist of about ten seconds.
        AddOption(format, L"hls_time", L"2");
        AddOption(format, L"hls_list_size", L"5");
        // The hls muxer opens its own playlist and segment files and never sees the
        // connection options; its HTTP settings are muxer options, the time-out in
        // seconds.
        AddOption(format, L"method", L"PUT");
        AddOption(format, L"http_persistent", L"1");
        AddOption(format, L"timeout", L"5");
        return;
    case OutputStreamingProtocol::ZadoRud:
        AddOption(format, L"hls_time", Decimal(snapshot.zadoRudSegmentDurationSeconds));
        AddOption(format, L"hls_list_size", Decimal(snapshot.zadoRudPlaylistSegmentCount));
        // Segments that leave the playlist are deleted, which bounds the folder's size, and a
        // restarted writer continues the existing playlist.
        AddOption(format, L"hls_flags", L"delete_segments+append_list+independent_segments+program_date_time");
        // The counter is padded to eight digits, so segment 7 is written as segment-00000007.ts.
        AddOption(format, L"hls_segment_filename",
                  Core::Paths::ToWideText(snapshot.zadoRudFolder / L"segment-%08d.ts"));
        return;
    case OutputStreamingProtocol::Whip:
        AddOption(io, L"handshake_timeout", L"5000000");
        if (!snapshot.streamKey.empty())
        {
            AddOption(io, L"authorization", snapshot.streamKey);
        }
        return;
    default:
        break;
    }
    // rw_timeout is in microseconds: 15,000 ms becomes 15,000,000. The value is widened first
    // because the product can exceed 32 bits.
    AddOption(io, L"rw_timeout", Decimal(static_cast<std::uint64_t>(EffectiveConnectTimeoutMs(snapshot)) * 1000));
    // The MPEG-TS kinds take only the time-out; the buffer, bind address and no-delay settings
    // below do not apply to them.
    if (IsMpegTsKind(snapshot.kind))
    {
        return;
    }
    const bool rtmp = snapshot.kind == OutputDestinationKind::Streaming &&
                      (snapshot.streamingProtocol == OutputStreamingProtocol::Rtmp ||
                       snapshot.streamingProtocol == OutputStreamingProtocol::Rtmps);
    if (rtmp)
    {
        // No close time-out: this FFmpeg's RTMP protocol has no such option, and the
        // finalize deadline bounds the close through the interrupt check.
        AddOption(io, L"send_buffer_size", Decimal(snapshot.networkBufferSizeBytes));
    }
    if (!snapshot.networkBindAddress.empty() && context.tcpHasLocalAddress)
    {
        AddOption(io, L"local_addr", snapshot.networkBindAddress);
    }
    if (snapshot.networkTcpNoDelay)
    {
        AddOption(io, L"tcp_nodelay", L"1");
    }
    if (snapshot.kind == OutputDestinationKind::Srt)
    {
        // The user's SRT arguments become connection options, after the parser has removed the
        // keys the session owns.
        for (FfmpegMuxOption& option : ParseMuxArgumentList(snapshot.extraArgumentList))
        {
            io.push_back(std::move(option));
        }
    }
    if (snapshot.kind == OutputDestinationKind::Rist)
    {
        // Runs before log_level is added, so that option stands behind any pair the URL carried.
        MoveRistQueryToOptions(config.target, io);
        // librist keeps the logging settings of the first sender of the process and goes
        // on logging through them, to the protocol context of a stream that has ended:
        // a later RIST stream crashes in the log call. With librist's logging off no
        // such call is made; FFmpeg's own log says what failed.
        AddOption(io, L"log_level", L"-1");
    }
}

void AppendFileOptions(const OutputSessionSnapshot& snapshot, const MuxBranchOptionContext& context,
                       Media::FfmpegEncodedMuxConfig& config)
{
    const std::wstring muxer = Core::Text::AsciiLowered(config.formatName);
    if (muxer == L"mp4" || muxer == L"mov")
    {
        // Must come before the user's options, which look for this entry to join their flags to
        // it.
        AddOption(config.muxerOptions, L"movflags", std::wstring(SessionMovFlags));
    }
    if (context.backupWriter && muxer == L"matroska")
    {
        // The limit is in milliseconds, so a cluster spans about one second and a backup cut off
        // abruptly loses little.
        AddOption(config.muxerOptions, L"cluster_time_limit", L"1000");
    }
    // The user's muxer arguments shape the primary recording only; the backup keeps the session's
    // own settings.
    if (!context.backupWriter)
    {
        AppendUserFormatOptions(snapshot.customMuxerArgumentList, config.muxerOptions);
    }
}

} // namespace

std::wstring MuxerForPath(const fs::path& path)
{
    static constexpr std::array<std::pair<std::wstring_view, std::wstring_view>, 11> Muxers{{
        {L".mkv", L"matroska"},
        {L".mp4", L"mp4"},
        {L".m4v", L"mp4"},
        {L".mov", L"mov"},
        {L".mxf", L"mxf"},
        {L".ts", L"mpegts"},
        {L".m2ts", L"mpegts"},
        {L".mpg", L"mpeg"},
        {L".mpeg", L"mpeg"},
        {L".avi", L"avi"},
        {L".wav", L"wav"},
    }};
    // Only the last extension counts, dot included: "take.ts.MP4" gives ".mp4". A path without one
    // gives an empty text, which matches no entry.
    const std::wstring extension = Core::Text::AsciiLowered(Core::Paths::ToWideText(path.extension()));
    for (const auto& [known, muxer] : Muxers)
    {
        if (extension == known)
        {
            return std::wstring(muxer);
        }
    }
    return {};
}

std::vector<FfmpegMuxOption> ParseMuxArgumentList(const std::vector<std::wstring>& arguments)
{
    std::vector<FfmpegMuxOption> options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        std::wstring key = arguments[i];
        // A text of dashes alone, or an empty one, has no other character to find, so all of it is
        // erased and the argument is skipped.
        key.erase(0, key.find_first_not_of(L'-'));
        if (key.empty())
        {
            continue;
        }
        // Looked up before the owned-key test so that the value is skipped along with its key;
        // otherwise "-map 0:1" would leave "0:1" behind as a key.
        const bool hasValue = TakesNextAsValue(arguments, i + 1);
        if (IsSessionOwnedKey(key))
        {
            i += hasValue ? 1 : 0;
            continue;
        }
        std::wstring value = L"1";
        if (hasValue)
        {
            // Moves past the value as well: "-movflags", "faststart", "-shortest" give movflags
            // "faststart" and shortest "1".
            value = arguments[++i];
        }
        AddOption(options, std::move(key), std::move(value));
    }
    return options;
}

std::uint32_t EffectiveConnectTimeoutMs(const OutputSessionSnapshot& snapshot) noexcept
{
    // Raises short settings only: for a stream 5,000 becomes 15,000 and 20,000 stays. Other kinds
    // keep their value, even zero.
    if (snapshot.kind == OutputDestinationKind::Streaming && snapshot.networkConnectTimeoutMs < 15000)
    {
        return 15000;
    }
    return snapshot.networkConnectTimeoutMs;
}

void AppendMuxBranchOptions(const OutputSessionSnapshot& snapshot, const MuxBranchOptionContext& context,
                            Media::FfmpegEncodedMuxConfig& config)
{
    // Has the muxer flush its output after each packet, so data does not linger in a buffer on its
    // way to the file or the network.
    AddOption(config.muxerOptions, L"flush_packets", L"1");
    if (context.network)
    {
        AppendNetworkOptions(snapshot, context, config);
    }
    else
    {
        AppendFileOptions(snapshot, context, config);
    }
}

std::uint64_t RequiredRecordingBytes(std::uint32_t videoBitrateKbps, std::uint32_t audioBitrateKbps,
                                     std::size_t audioInputCount) noexcept
{
    const std::uint64_t kbps =
        static_cast<std::uint64_t>(videoBitrateKbps) + static_cast<std::uint64_t>(audioBitrateKbps) * audioInputCount;
    // 1 kbit/s is 125 bytes a second, hence 625 for five seconds. Video at 6,000 and two inputs at
    // 160 make 6,320 kbit/s, or 3,950,000 bytes, so the floor applies; it does so up to 214,748
    // kbit/s.
    return std::max<std::uint64_t>(MinimumRecordingBytes, 625 * kbps);
}

std::optional<std::uint64_t> FileSystemFreeSpace(const fs::path& folder)
{
    struct statvfs facts
    {
    };
    if (::statvfs(folder.c_str(), &facts) != 0)
    {
        return std::nullopt;
    }
    // f_bavail leaves out blocks reserved for privileged users, and it is counted in units of
    // f_frsize: 1,000,000 blocks of 4,096 are 4,096,000,000 bytes.
    return static_cast<std::uint64_t>(facts.f_bavail) * static_cast<std::uint64_t>(facts.f_frsize);
}

RecordingSpaceVerdict CheckRecordingSpace(const fs::path& target, std::wstring_view outputProfileId,
                                          bool reclaimEnabled, bool chunked, Core::RecordingFileCatalog* catalog,
                                          std::uint64_t requiredBytes, const FreeSpaceQuery& queryFreeSpace)
{
    // A bare file name has an empty parent, which statvfs cannot query, so the current folder
    // stands in.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto probe = [&]() -> std::optional<std::uint64_t>
    {
        if (queryFreeSpace)
        {
            return queryFreeSpace(folder);
        }
        return FileSystemFreeSpace(folder);
    };
    std::optional<std::uint64_t> free = probe();
    // An unreadable free space ends the check before any recording is removed.
    if (!free)
    {
        return RecordingSpaceVerdict::Insufficient;
    }
    if (*free >= requiredBytes)
    {
        return RecordingSpaceVerdict::Enough;
    }
    if (!reclaimEnabled || catalog == nullptr)
    {
        return RecordingSpaceVerdict::Insufficient;
    }
    // Without a profile id nothing is removed, as there is no telling whose recordings they are.
    while (!outputProfileId.empty() && catalog->RemoveOldestRecordingFile(target, outputProfileId, chunked))
    {
        const std::optional<std::uint64_t> after = probe();
        // Free space must grow with each removal. Without this stop, a folder whose space does not
        // come back could lose recording after recording for nothing.
        if (!after || *after <= *free)
        {
            return RecordingSpaceVerdict::Insufficient;
        }
        if (*after >= requiredBytes)
        {
            return RecordingSpaceVerdict::Reclaimed;
        }
        // The next removal is measured against this one. With 134,217,728 needed and 100,000,000
        // free, a rise to 120,000,000 goes on and one to 140,000,000 returns Reclaimed.
        free = after;
    }
    // The catalog had nothing more to remove; recordings already removed stay removed.
    return RecordingSpaceVerdict::Insufficient;
}

OutputResult FromMediaResult(const Media::MediaResult& media, std::wstring_view fallback)
{
    if (media.Succeeded())
    {
        return OkOutputResult();
    }
    // Codes without a case below, Incomplete among them, stay Failed.
    OutputErrorCode code = OutputErrorCode::Failed;
    switch (media.code)
    {
    case Media::MediaErrorCode::InvalidArgument:
        code = OutputErrorCode::InvalidArgument;
        break;
    case Media::MediaErrorCode::NotFound:
        code = OutputErrorCode::NotFound;
        break;
    case Media::MediaErrorCode::Unavailable:
        code = OutputErrorCode::Unavailable;
        break;
    case Media::MediaErrorCode::Cancelled:
        code = OutputErrorCode::Canceled;
        break;
    default:
        break;
    }
    OutputResult result = MakeOutputResult(code, media.message.empty() ? std::wstring(fallback) : media.message,
                                           media.detail, media.nativeCode);
    // The writer decides between reconnect and failure on the native error, and the
    // detail names the media layer's cause in the session's diagnostics.
    result.detail = media.detail;
    result.nativeError = media.nativeCode;
    if (media.code == Media::MediaErrorCode::Incomplete)
    {
        // Incomplete maps to the general Failed code, so this subcode is what tells it apart.
        result.subcode = 2;
    }
    return result;
}

} // namespace Orvex::Native::Output
