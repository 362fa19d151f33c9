/*
 * Turns a typed SRT destination into separate fields and copies those fields into an output
 * profile. ParseSrtAddress splits the text into scheme, host, port and query; ReadQuery then cuts
 * the query into pairs, decodes them and passes each to ReadOption, which checks and stores it.
 * Options without a field of their own are collected into one argument string. ApplySrtAddress
 * should run only after a successful parse, because a refused text leaves the address partly
 * filled. It overwrites just the columns the text mentioned, plus the host and the resolved key
 * length.
 */
#include "runtime/core/registries/SrtAddress.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumTextLength = 16384;
// Counted in UTF-8 bytes after percent-decoding, which is how the SRT library limits a stream id,
// so non-ASCII text reaches it with fewer characters.
constexpr std::size_t kMaximumStreamIdBytes = 512;
// The largest microsecond count whose millisecond value still fits 32 bits: 4294967295000 / 1000 =
// 4294967295.
constexpr std::uint64_t kMaximumLatencyMicroseconds = 4294967295000ULL;

// Options handed to the SRT library as they are, after a check of their value's characters.
constexpr std::array<std::wstring_view, 30> kPassThroughKeys{
    L"transtype",
    L"maxbw",
    L"inputbw",
    L"oheadbw",
    L"pkt_size",
    L"payload_size",
    L"connect_timeout",
    L"timeout",
    L"listen_timeout",
    L"rcvlatency",
    L"tlpktdrop",
    L"nakreport",
    L"snddropdelay",
    L"mss",
    L"ffs",
    L"ipttl",
    L"iptos",
    L"sndbuf",
    L"rcvbuf",
    L"send_buffer_size",
    L"recv_buffer_size",
    L"lossmaxttl",
    L"minversion",
    L"enforced_encryption",
    L"kmrefreshrate",
    L"kmpreannounce",
    L"messageapi",
    L"smoother",
    L"linger",
    L"tsbpd",
};

CoreResult Refuse(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

bool IsHostCharacter(wchar_t c) noexcept
{
    // The colon admits IPv6 addresses and the percent sign their zone suffix, as in
    // "fe80::1%eth0". A slash is not accepted, so an address with a path is refused.
    return Text::IsAsciiAlphanumeric(c) || c == L'%' || c == L'-' || c == L'.' || c == L':' || c == L'_';
}

bool IsPassThroughValueCharacter(wchar_t c) noexcept
{
    // Leaves out spaces because the accepted values are later joined into one space-separated
    // argument string, where a space would split a value in two.
    return Text::IsAsciiAlphanumeric(c) || c == L'-' || c == L'.' || c == L'_';
}

// Percent-decodes one query component. Control bytes, written or decoded, and decoded
// bytes that are not UTF-8 make the component unreadable.
bool DecodeComponent(std::wstring_view text, std::wstring& out)
{
    // Converting to UTF-8 first lets literal characters and percent-encoded bytes join in one byte
    // sequence, which is checked as a whole at the end.
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        return false;
    }
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '%')
        {
            // An escape needs the percent sign and two more bytes; a text ending in "%4" is
            // refused instead of being read past its end.
            if (utf8.size() - i < 3)
            {
                return false;
            }
            const int high = Text::HexDigitValue(utf8[i + 1]);
            const int low = Text::HexDigitValue(utf8[i + 2]);
            if (high < 0 || low < 0)
            {
                return false;
            }
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The loop's own increment then steps past
            // the last digit. A plus sign is not an escape and stays a plus.
            byte = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        }
        if (byte < 0x20 || byte == 0x7f)
        {
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    return Text::TryUtf8ToWide(bytes, out);
}

CoreResult ReadLatency(std::wstring_view value, std::optional<std::uint32_t>& field)
{
    const std::optional<std::uint64_t> microseconds = Text::ParseBoundedDecimal(value, kMaximumLatencyMicroseconds);
    // The address gives microseconds but the field holds milliseconds, and a value that would need
    // rounding is refused: 120000 becomes 120, while 120500 fails.
    if (!microseconds || *microseconds % 1000 != 0)
    {
        return Refuse(L"srt.address.latency.invalid");
    }
    field = static_cast<std::uint32_t>(*microseconds / 1000);
    return CoreOk();
}

CoreResult ReadOption(const std::wstring& key, std::wstring value, SrtAddress& address, std::wstring& passThrough)
{
    if (key == L"streamid")
    {
        std::string utf8;
        if (!Text::TryWideToUtf8(value, utf8) || utf8.size() > kMaximumStreamIdBytes)
        {
            return Refuse(L"srt.address.streamid.invalid");
        }
        address.streamId = std::move(value);
        return CoreOk();
    }
    if (key == L"passphrase")
    {
        const bool ascii = std::all_of(value.begin(), value.end(), [](wchar_t c) { return c <= 0x7f; });
        // An empty passphrase is accepted and stored as present but empty. Otherwise the SRT
        // limits of 10 to 79 characters apply, and the ASCII rule makes characters and bytes count
        // the same.
        if (!value.empty() && (value.size() < 10 || value.size() > 79 || !ascii))
        {
            return Refuse(L"srt.address.passphrase.invalid");
        }
        address.passphrase = std::move(value);
        return CoreOk();
    }
    if (key == L"mode")
    {
        // Only keys are lowercased before they get here, so "mode=Caller" is refused.
        if (value == L"caller")
        {
            address.mode = 1;
        }
        else if (value == L"listener")
        {
            address.mode = 2;
        }
        else if (value == L"rendezvous")
        {
            address.mode = 3;
        }
        else
        {
            return Refuse(L"srt.address.mode.invalid");
        }
        return CoreOk();
    }
    if (key == L"pbkeylen")
    {
        const std::optional<std::uint64_t> length = Text::ParseBoundedDecimal(value, 32);
        if (!length || (*length != 0 && *length != 16 && *length != 24 && *length != 32))
        {
            return Refuse(L"srt.address.encryption.invalid");
        }
        address.encryptionKeyLength = static_cast<std::uint32_t>(*length);
        return CoreOk();
    }
    if (key == L"latency")
    {
        return ReadLatency(value, address.latencyMilliseconds);
    }
    if (key == L"peerlatency")
    {
        return ReadLatency(value, address.peerLatencyMilliseconds);
    }
    const bool passThroughKey =
        std::find(kPassThroughKeys.begin(), kPassThroughKeys.end(), key) != kPassThroughKeys.end();
    // Unknown keys end here too, so a misspelled option fails the parse instead of being dropped
    // silently.
    if (!passThroughKey || value.empty() || !std::all_of(value.begin(), value.end(), IsPassThroughValueCharacter))
    {
        return Refuse(L"srt.address.options.invalid");
    }
    if (!passThrough.empty())
    {
        passThrough += L' ';
    }
    // "maxbw=0&tlpktdrop=1" builds up to "-maxbw 0 -tlpktdrop 1", in the order typed.
    passThrough += L'-';
    passThrough += key;
    passThrough += L' ';
    passThrough += value;
    return CoreOk();
}

CoreResult ReadQuery(std::wstring_view query, SrtAddress& address)
{
    std::vector<std::wstring> seen;
    std::wstring passThrough;
    std::size_t position = 0;
    while (position < query.size())
    {
        const std::size_t end = std::min(query.find(L'&', position), query.size());
        const std::wstring_view segment = query.substr(position, end - position);
        // Steps over the separator. One trailing "&" therefore ends the loop quietly, while a
        // leading or doubled "&" produces an empty segment and is refused.
        position = end + 1;
        const std::size_t equals = segment.find(L'=');
        if (segment.empty() || equals == std::wstring_view::npos)
        {
            return Refuse(L"srt.address.invalid");
        }
        std::wstring rawKey;
        std::wstring value;
        // Decoding happens after the split, so "streamid=a%26b" keeps its "&" inside the value.
        // Only the first "=" separates, so later ones belong to the value.
        if (!DecodeComponent(segment.substr(0, equals), rawKey) || !DecodeComponent(segment.substr(equals + 1), value))
        {
            return Refuse(L"srt.address.invalid");
        }
        std::wstring key = Text::AsciiLowered(rawKey);
        // The alias is replaced before the duplicate check, so giving both spellings counts as a
        // repeat.
        if (key == L"srt_streamid")
        {
            key = L"streamid";
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
        {
            return Refuse(L"srt.address.option.duplicate");
        }
        seen.push_back(key);
        CoreResult option = ReadOption(key, std::move(value), address, passThrough);
        if (option.Failed())
        {
            return option;
        }
    }
    // Stored only once the whole query has passed; after a refusal the collected arguments are
    // discarded.
    if (!passThrough.empty())
    {
        address.extraArguments = std::move(passThrough);
    }
    return CoreOk();
}

// The record keeps latencies as signed 32-bit columns; a larger value is kept at the
// column's maximum instead of turning negative.
std::int32_t ToColumn(std::uint32_t value) noexcept
{
    return static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CoreResult ParseSrtAddress(std::wstring_view text, SrtAddress& address)
{
    // The reset comes before any check so that no field of an earlier address survives a refusal.
    // The text must not view a string inside this address, as the reset would invalidate it.
    address = SrtAddress{};
    if (text.size() > kMaximumTextLength)
    {
        return Refuse(L"srt.address.invalid");
    }
    std::wstring_view rest = Text::TrimWideSpace(text);
    if (const std::size_t schemeEnd = rest.find(L"://"); schemeEnd != std::wstring_view::npos)
    {
        if (Text::AsciiLowered(rest.substr(0, schemeEnd)) != L"srt")
        {
            return Refuse(L"srt.address.invalid");
        }
        rest.remove_prefix(schemeEnd + 3);
    }
    const std::size_t queryStart = rest.find(L'?');
    std::wstring_view authority = rest.substr(0, queryStart);
    if (!authority.empty() && authority.back() == L'/')
    {
        authority.remove_suffix(1);
    }
    if (authority.empty())
    {
        return Refuse(L"srt.address.invalid");
    }

    std::wstring_view host = authority;
    std::optional<std::wstring_view> portText;
    if (authority.front() == L'[')
    {
        const std::size_t close = authority.find(L']');
        if (close == std::wstring_view::npos)
        {
            return Refuse(L"srt.address.invalid");
        }
        host = authority.substr(1, close - 1);
        // Brackets are meant for IPv6 only: "[::1]:9000" gives the host "::1" and the port "9000",
        // while "[host]" is refused.
        if (host.find(L':') == std::wstring_view::npos)
        {
            return Refuse(L"srt.address.invalid");
        }
        const std::wstring_view after = authority.substr(close + 1);
        if (!after.empty())
        {
            if (after.front() != L':')
            {
                return Refuse(L"srt.address.invalid");
            }
            portText = after.substr(1);
        }
    }
    else if (std::count(authority.begin(), authority.end(), L':') == 1)
    {
        // Exactly one colon marks a port. With two or more, as in "fe80::1", the whole text is the
        // host, so an IPv6 address needs brackets to carry a port.
        const std::size_t colon = authority.find(L':');
        host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter))
    {
        return Refuse(L"srt.address.invalid");
    }
    address.host = std::wstring(host);
    if (portText)
    {
        const std::optional<std::uint64_t> port = Text::ParseBoundedDecimal(*portText, 65535);
        if (!port || *port == 0)
        {
            return Refuse(L"srt.address.port.invalid");
        }
        address.port = static_cast<std::uint32_t>(*port);
    }
    if (queryStart == std::wstring_view::npos)
    {
        return CoreOk();
    }
    return ReadQuery(rest.substr(queryStart + 1), address);
}

std::uint32_t ResolveSrtAddressEncryption(const SrtAddress& address, std::uint32_t currentKeyLength) noexcept
{
    // An explicit length wins even when it is 0 and a passphrase is present.
    if (address.encryptionKeyLength)
    {
        return *address.encryptionKeyLength;
    }
    // A configured length of 24 or 32 is kept; only 0 is raised to 16, since a passphrase has no
    // effect without a key length.
    if (address.passphrase && !address.passphrase->empty() && currentKeyLength == 0)
    {
        return 16;
    }
    return currentKeyLength;
}

void ApplySrtAddress(const SrtAddress& address, OutputProfileRecord& profile)
{
    // The host is written unconditionally, whereas an option missing from the text leaves its
    // column alone: a bare host keeps the profile's earlier port.
    profile.srt_host = address.host;
    if (address.port)
    {
        profile.srt_port = ToColumn(*address.port);
    }
    if (address.mode)
    {
        profile.srt_mode = ToColumn(*address.mode);
    }
    if (address.streamId)
    {
        profile.srt_stream_id = *address.streamId;
    }
    if (address.latencyMilliseconds)
    {
        profile.srt_latency_ms = ToColumn(*address.latencyMilliseconds);
    }
    if (address.peerLatencyMilliseconds)
    {
        profile.srt_peer_latency_ms = ToColumn(*address.peerLatencyMilliseconds);
    }
    if (address.extraArguments)
    {
        // Replaces the earlier arguments as a whole; the two sets are not merged.
        profile.srt_extra_arguments = *address.extraArguments;
    }
    // The passphrase is not stored in the profile, yet it can still raise the key length here.
    profile.srt_encryption_key_length = static_cast<std::int32_t>(
        ResolveSrtAddressEncryption(address, static_cast<std::uint32_t>(profile.srt_encryption_key_length)));
}

} // namespace Orvex::Native::Core
