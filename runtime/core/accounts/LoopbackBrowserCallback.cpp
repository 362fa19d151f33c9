/*
 * Receives the browser's answer to a sign-in on a loopback port. ReserveBrowserCallbackListener
 * has to run first, since CreateBrowserCallbackState writes the reserved port into the state text;
 * WaitForBrowserCallback then needs the same port and state to recognise the answer. It serves one
 * connection at a time: read the request head, judge it, redirect the browser to the public page,
 * close the connection. Waiting ends with a code, a refusal, a cancellation, too many rejected
 * requests or the deadline. The listener stays open when waiting ends, so closing it is up to the
 * caller.
 */
#include "runtime/core/accounts/LoopbackBrowserCallback.h"

#include "foundation/platform/SecureRandom.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/security/SecureErase.h"
#include "runtime/core/accounts/BroadcastClock.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core::Security
{
namespace
{

namespace Network = Platform::Network;

constexpr std::wstring_view kNotStarted = L"Account sign-in could not be started.";
constexpr std::wstring_view kCanceled = L"Account sign-in was canceled.";

constexpr std::uint32_t kListenerBacklog = 8;
constexpr int kPortAttempts = 64;
// Fifteen minutes for the whole sign-in.
constexpr std::int64_t kWaitMilliseconds = 900000;
// The longest single wait for a socket, and so roughly how late a cancellation is noticed while
// nothing arrives.
constexpr std::uint32_t kPollMilliseconds = 250;
constexpr std::int64_t kConnectionMilliseconds = 5000;
constexpr std::size_t kChunkBytes = 4096;
// Tested before each receive, so the buffer can grow one chunk past it, to 32,767 + 4,096 = 36,863
// bytes.
constexpr std::size_t kMaxHeaderBytes = 32767;
constexpr std::size_t kMaxTargetBytes = 16384;
constexpr std::size_t kMaxCodeCharacters = 4096;
constexpr std::size_t kMaxErrorCharacters = 256;
constexpr int kMaxRejections = 64;

// Accepted and Declined both carry the expected state and end the wait, with a code or an error.
// Rejected is a complete request that failed a check and counts towards kMaxRejections. Dropped
// means that no complete request was read from a loopback peer, and is not counted.
enum class Handling
{
    Accepted,
    Declined,
    Rejected,
    Dropped,
};

// Header names ignore case in HTTP. Only A to Z are folded, so the locale has no influence, and
// texts of different length compare unequal.
bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) noexcept
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// The result is a view into `text`; a text of nothing but blanks gives an empty view.
std::string_view TrimSpacesAndTabs(std::string_view text) noexcept
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the first "Host" header line among those after the request line.
bool FindHostHeader(std::string_view headers, std::string_view& host) noexcept
{
    while (!headers.empty())
    {
        const auto end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        // The blank line ends the headers, so nothing after it can pass for a Host line.
        if (line.empty())
        {
            return false;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && EqualsIgnoringAsciiCase(line.substr(0, colon), "host"))
        {
            host = TrimSpacesAndTabs(line.substr(colon + 1));
            return true;
        }
        if (end == std::string_view::npos)
        {
            return false;
        }
        headers.remove_prefix(end + 2);
    }
    return false;
}

// Judges one complete request head. The callback is filled only when accepted.
Handling JudgeRequest(std::string_view request, std::wstring_view expectedState, std::uint16_t port,
                      BrowserCallback& callback)
{
    static constexpr std::string_view kMethod = "GET ";
    static constexpr std::string_view kVersion = " HTTP/1.1";
    // The request must contain a line break, which ReadRequestHead ensures by waiting for the
    // blank line. Without one, `lineEnd + 2` below would wrap around.
    const auto lineEnd = request.find("\r\n");
    const std::string_view line = request.substr(0, lineEnd);
    // Method and version must not overlap, so the line holds both whole.
    if (line.size() < kMethod.size() + kVersion.size() || !line.starts_with(kMethod) || !line.ends_with(kVersion))
    {
        return Handling::Rejected;
    }
    std::string_view host;
    const std::string expectedHost = "127.0.0.1:" + std::to_string(port);
    // The match is exact, port included, so a request that came in under another host name, even
    // localhost, is rejected.
    if (!FindHostHeader(request.substr(lineEnd + 2), host) || host != expectedHost)
    {
        return Handling::Rejected;
    }
    // What remains between method and version: "GET /x?a=1 HTTP/1.1" has 19 characters, less 4 and
    // 9 leaves the 6 of "/x?a=1".
    const std::string_view target = line.substr(kMethod.size(), line.size() - kMethod.size() - kVersion.size());
    if (target.size() > kMaxTargetBytes)
    {
        return Handling::Rejected;
    }
    // This copy can contain the authorization code, so every return below clears it first.
    std::wstring wideTarget = Utf8ToWide(target);
    const auto question = wideTarget.find(L'?');
    if (question == std::wstring::npos || std::wstring_view(wideTarget).substr(0, question) != kLoopbackPath)
    {
        SecureClear(wideTarget);
        return Handling::Rejected;
    }
    const std::wstring_view query = std::wstring_view(wideTarget).substr(question + 1);
    std::wstring state;
    const bool stateRead = ReadQueryValue(query, L"state", state);
    Handling handling = Handling::Rejected;
    // The state is compared before code or error is read. An absent member reads as empty, and the
    // last test demands that exactly one of the two is filled: only a code is accepted, only an
    // error is declined, both or neither are rejected.
    if (stateRead && state == expectedState && ReadQueryValue(query, L"code", callback.code) &&
        ReadQueryValue(query, L"error", callback.error) && callback.code.size() <= kMaxCodeCharacters &&
        callback.error.size() <= kMaxErrorCharacters && callback.code.empty() != callback.error.empty())
    {
        handling = callback.code.empty() ? Handling::Declined : Handling::Accepted;
    }
    // A check can fail after code or error was filled, so both are wiped before the request is
    // turned away.
    if (handling == Handling::Rejected)
    {
        SecureClear(callback.code);
        SecureClear(callback.error);
    }
    SecureClear(wideTarget);
    return handling;
}

// Reads one request head. The connection has kConnectionMilliseconds in all, however
// the bytes trickle in, and gives up at once on cancellation or the sign-in deadline.
bool ReadRequestHead(Network::SocketHandle client, std::int64_t signInDeadline,
                     const DesktopOAuthCancelCheck& isCanceled, std::string& buffer)
{
    BroadcastClock& clock = CurrentBroadcastClock();
    const std::int64_t connectionDeadline = clock.SteadyMilliseconds() + kConnectionMilliseconds;
    std::array<std::uint8_t, kChunkBytes> chunk{};
    bool complete = false;
    while (true)
    {
        // Searched before the limits are tested, so a head completed by the latest chunk still
        // counts. The search covers the whole buffer because the blank line may be split between
        // two chunks.
        if (buffer.find("\r\n\r\n") != std::string::npos)
        {
            complete = true;
            break;
        }
        if (buffer.size() > kMaxHeaderBytes || IsCanceled(isCanceled))
        {
            break;
        }
        const std::int64_t now = clock.SteadyMilliseconds();
        if (now >= connectionDeadline || now >= signInDeadline)
        {
            break;
        }
        // Waits for the shorter of the poll interval and the time left: 120 ms before the
        // connection deadline it waits 120 ms. The check above keeps the difference positive, so
        // the cast is exact.
        const auto wait = Network::WaitForTcpSocketReadable(
            client, static_cast<std::uint32_t>(std::min<std::int64_t>(connectionDeadline - now, kPollMilliseconds)));
        if (!wait.succeeded)
        {
            break;
        }
        if (!wait.readable)
        {
            continue;
        }
        const auto received = Network::ReceiveTcpSocket(client, chunk);
        // Zero bytes mean that the peer closed the connection before its head was complete.
        if (!received.succeeded || received.transferredBytes == 0)
        {
            break;
        }
        buffer.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(received.transferredBytes));
    }
    // Every way out of the loop is a break, so the received bytes are erased on success and
    // failure alike.
    Platform::Foundation::SecureErase(std::span<std::uint8_t>(chunk));
    return complete;
}

// Owns the accepted socket: once accepting has succeeded, every path reaches the close at the end.
Handling HandleConnection(Network::SocketHandle listener, DesktopOAuthFlow flow, std::wstring_view expectedState,
                          std::uint16_t port, std::int64_t signInDeadline, const DesktopOAuthCancelCheck& isCanceled,
                          BrowserCallback& callback)
{
    Network::SocketHandle client = Network::InvalidSocket;
    Network::TcpRemoteEndpoint peer;
    if (!Network::AcceptTcpSocket(listener, client, peer).succeeded)
    {
        return Handling::Dropped;
    }
    Handling handling = Handling::Dropped;
    // A peer at another address gets no answer; its connection is just closed.
    if (peer.address == kLoopbackAddress)
    {
        Network::SetTcpSocketReceiveTimeout(client, kConnectionMilliseconds);
        Network::SetTcpSocketSendTimeout(client, kConnectionMilliseconds);
        std::string buffer;
        if (ReadRequestHead(client, signInDeadline, isCanceled, buffer))
        {
            // The browser is redirected for each complete request, also a declined or rejected
            // one, and is told of success only when a code was accepted.
            handling = JudgeRequest(buffer, expectedState, port, callback);
            SendBrowserResult(client, flow, expectedState, handling == Handling::Accepted);
        }
        SecureClear(buffer);
    }
    Network::CloseTcpSocket(client);
    return handling;
}

} // namespace

// An empty check means that the sign-in cannot be canceled. A check that throws counts as
// canceled, because an exception leaving this noexcept function would end the program.
bool IsCanceled(const DesktopOAuthCancelCheck& isCanceled) noexcept
{
    if (!isCanceled)
    {
        return false;
    }
    try
    {
        return isCanceled();
    }
    catch (...)
    {
        return true;
    }
}

// On failure `listener` is InvalidSocket and `port` is 0; on success the caller owns the open
// listener.
bool ReserveBrowserCallbackListener(Network::SocketHandle& listener, std::uint16_t& port, std::wstring& error)
{
    listener = Network::InvalidSocket;
    port = 0;
    // Two bytes for each attempt, drawn in one go so that the random source can fail only before
    // the first port is tried.
    std::array<std::uint8_t, kPortAttempts * 2> bytes{};
    if (!Platform::Foundation::FillSecureRandom(std::span<std::uint8_t>(bytes)).succeeded)
    {
        Platform::Foundation::SecureErase(std::span<std::uint8_t>(bytes));
        error = kNotStarted;
        return false;
    }
    for (int attempt = 0; attempt < kPortAttempts && listener == Network::InvalidSocket; ++attempt)
    {
        // Setting the top two bits puts each candidate between 49152 and 65535. Bytes 0x12 and
        // 0x34 give 0x1234, which becomes 0xD234, port 53812.
        const auto candidate =
            static_cast<std::uint16_t>((bytes[2 * attempt] << 8 | bytes[2 * attempt + 1]) | 0xC000);
        Network::SocketHandle socket = Network::InvalidSocket;
        // A port that cannot be opened, for example because it is in use, just moves the loop to
        // the next candidate.
        if (Network::CreateTcpListener(kLoopbackAddress, candidate, kListenerBacklog, socket).succeeded)
        {
            listener = socket;
            port = candidate;
        }
    }
    Platform::Foundation::SecureErase(std::span<std::uint8_t>(bytes));
    if (listener == Network::InvalidSocket)
    {
        error = L"Account sign-in could not reserve a secure browser callback. Try again.";
        return false;
    }
    return true;
}

bool CreateBrowserCallbackState(std::uint16_t port, std::wstring& state, std::wstring& error)
{
    state.clear();
    std::wstring random;
    // The lower bound matches the ports the reservation can yield, so the 0 left by a failed one
    // is refused.
    if (port < 49152 || !CreateRandomBase64(kDesktopOAuthStateBytes, random, error))
    {
        error = kNotStarted;
        return false;
    }
    // Port 53812 gives "m1.53812." followed by 43 base64url characters for the 32 random bytes.
    state = L"m1." + std::to_wstring(port) + L"." + random;
    SecureClear(random);
    return true;
}

// Cancellation, time and rejections are judged between connections. A cancellation during a read
// makes ReadRequestHead give up, the connection counts as dropped, and the next pass reports it.
bool WaitForBrowserCallback(Network::SocketHandle listener, DesktopOAuthFlow flow, std::wstring_view expectedState,
                            std::uint16_t port, BrowserCallback& callback, std::wstring& error,
                            const DesktopOAuthCancelCheck& isCanceled)
{
    BroadcastClock& clock = CurrentBroadcastClock();
    // Steady time, so changing the system clock neither shortens nor extends the wait.
    const std::int64_t deadline = clock.SteadyMilliseconds() + kWaitMilliseconds;
    int rejections = 0;
    while (true)
    {
        if (IsCanceled(isCanceled))
        {
            error = kCanceled;
            return false;
        }
        const auto wait = Network::WaitForTcpSocketReadable(listener, kPollMilliseconds);
        if (!wait.succeeded)
        {
            error = L"Account sign-in could not receive the browser response.";
            return false;
        }
        if (wait.readable)
        {
            switch (HandleConnection(listener, flow, expectedState, port, deadline, isCanceled, callback))
            {
            case Handling::Accepted:
                return true;
            // Any error the platform returns with the right state is reported as a cancellation;
            // its own text is wiped and not passed on.
            case Handling::Declined:
                SecureClear(callback.error);
                error = kCanceled;
                return false;
            case Handling::Rejected:
                // The 64th rejected request ends the sign-in, so stray requests can fail a few
                // times without spoiling it.
                if (++rejections >= kMaxRejections)
                {
                    error = L"Account sign-in could not verify the browser response. Try again.";
                    return false;
                }
                break;
            case Handling::Dropped:
                break;
            }
        }
        // Tested after the connection was handled, so an answer accepted right at the deadline
        // still wins.
        if (clock.SteadyMilliseconds() >= deadline)
        {
            error = L"Account sign-in timed out. Try again.";
            return false;
        }
    }
}

void SendBrowserResult(Network::SocketHandle client, DesktopOAuthFlow flow, std::wstring_view state, bool succeeded)
{
    const std::wstring location = CallbackUri(flow) + L"?orvex_result=" + (succeeded ? L"success" : L"failed") +
                                  L"&state=" + UrlEncode(state);
    // The request address contains the code, so no-store keeps the answer out of caches and
    // no-referrer keeps that address from being passed on to the public page. The zero length and
    // the close tell the browser that nothing follows.
    const std::string answer = "HTTP/1.1 302 Found\r\nLocation: " + WideToUtf8(location) +
                               "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: "
                               "close\r\nContent-Length: 0\r\n\r\n";
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    while (!rest.empty())
    {
        const auto sent = Network::SendTcpSocket(client, rest);
        if (!sent.succeeded || sent.transferredBytes == 0)
        {
            // A failed send is ignored: the outcome was settled before, and only the browser's
            // page depends on this answer.
            return;
        }
        // A send may take only part of the answer, so the loop goes on with the rest. The minimum
        // keeps the offset inside the span.
        rest = rest.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(sent.transferredBytes, rest.size())));
    }
}

// Returns true with an empty value when the name is absent, and false only when the named member
// is malformed. The first member of that name decides, later ones are not looked at, and a name
// without "=" does not count.
bool ReadQueryValue(std::wstring_view query, std::wstring_view name, std::wstring& value)
{
    value.clear();
    while (true)
    {
        const auto end = query.find(L'&');
        const std::wstring_view member = query.substr(0, end);
        const auto equals = member.find(L'=');
        if (equals != std::wstring_view::npos && member.substr(0, equals) == name)
        {
            // Bytes are collected first and decoded together, since one character can span several
            // escapes: "%C3%A9" is a single "é". "a%2Bb+c" gives "a+b c".
            std::string bytes;
            bool valid = true;
            const std::wstring_view encoded = member.substr(equals + 1);
            for (std::size_t i = 0; i < encoded.size() && valid; ++i)
            {
                const wchar_t c = encoded[i];
                if (c == L'+')
                {
                    bytes.push_back(' ');
                }
                else if (c == L'%')
                {
                    const auto digit = [](wchar_t d) -> int {
                        if (d >= L'0' && d <= L'9') return d - L'0';
                        if (d >= L'a' && d <= L'f') return d - L'a' + 10;
                        if (d >= L'A' && d <= L'F') return d - L'A' + 10;
                        return -1;
                    };
                    // Both digits must exist: "%41" passes with i = 0 and size 3, while "%4" at
                    // the end fails.
                    if (i + 2 >= encoded.size())
                    {
                        valid = false;
                        break;
                    }
                    const int hi = digit(encoded[i + 1]);
                    const int lo = digit(encoded[i + 2]);
                    // "%00" is refused along with bad digits, so the value cannot contain a null
                    // character.
                    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                    {
                        valid = false;
                        break;
                    }
                    bytes.push_back(static_cast<char>(hi << 4 | lo));
                    i += 2;
                }
                else if (c >= 0x01 && c <= 0x7F)
                {
                    bytes.push_back(static_cast<char>(c));
                }
                else
                {
                    valid = false;
                }
            }
            if (valid)
            {
                value = Utf8ToWide(bytes);
                // Bytes that are not UTF-8 would otherwise read as an absent member.
                valid = !value.empty() || bytes.empty();
            }
            // The decoded bytes may be the code, and malformed values come through here too, since
            // the breaks above leave only the inner loop.
            SecureClear(bytes);
            return valid;
        }
        if (end == std::wstring_view::npos)
        {
            return true;
        }
        query.remove_prefix(end + 1);
    }
}

} // namespace Orvex::Native::Core::Security
