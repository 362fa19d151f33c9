#pragma once

#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The network settings of a session turned into what the muxer understands: query
// options of destination URLs, the muxer option pairs of a stream and the muxer of a
// backup recording. Values are plain decimal numbers; nothing here fails, the
// coordinator's validation runs first.
namespace Orvex::Native::Output
{

using OutputOptionPairs = std::vector<std::pair<std::wstring, std::wstring>>;

// "?" before the first option, "&" before the others; key and value as given.
void AppendUrlOption(std::wstring& url, std::wstring_view key, std::wstring_view value);
// Nothing for an empty text; the value is UTF-8 percent-encoded (unreserved bytes
// kept), and empty when the text holds a value that is no Unicode scalar.
void AppendSrtQuery(std::wstring& url, bool& separatorWritten, std::wstring_view key, std::wstring_view text);
// Nothing for 0.
void AppendSrtQuery(std::wstring& url, bool& separatorWritten, std::wstring_view key, std::uint64_t number);
void AppendNetworkProtocolOptions(const OutputSessionSnapshot& snapshot, OutputOptionPairs& options);
std::wstring BroadcastBackupMuxerFor(std::wstring_view format);

// The destination URLs of the UDP, TCP and RTP MPEG-TS outputs, of SRT and of RIST.
std::wstring ComposeMpegTsDestinationUrl(const StreamingSessionConfig& config);
std::wstring ComposeSrtDestinationUrl(const SrtSessionConfig& config);
std::wstring ComposeRistDestinationUrl(const RistSessionConfig& config);

} // namespace Orvex::Native::Output
