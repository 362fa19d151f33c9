#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The engine's HTTP client: one blocking request per call over libcurl. It validates
// the request, refuses plain http unless the caller allows it, always verifies TLS
// peers and host names, caps the response, reports progress, lets the caller cancel,
// wipes its copies of credentials and folds every outcome into one small result.
namespace Orvex::Platform::Network
{

// One extra request header. The name must be an HTTP token (ASCII letters, digits and
// "!#$%&'*+-.^_`|~"); the value may hold no control character other than tab.
struct HttpHeader
{
    std::wstring_view name;
    std::wstring_view value;
};

enum class HttpMethod : std::uint32_t
{
    Get = 1,
    Post = 2,
    Put = 3,
    Delete = 4,
};

// The request record. Everything it points to is borrowed for the duration of the
// call; the three callables belong to the record.
struct HttpRequest
{
    // 1 GET, 2 POST, 3 PUT, 4 DELETE (see HttpMethod); anything else is refused.
    std::uint32_t method = static_cast<std::uint32_t>(HttpMethod::Get);
    // Absolute URL; must not be empty.
    std::wstring_view url;
    // Request body bytes; sent only for POST and PUT.
    std::string_view body;
    // Media type of the body; sent only together with a non-empty body.
    std::wstring_view contentType;
    // Sent as "Authorization: Bearer <token>" when not empty.
    std::wstring_view bearerToken;
    // Both the connect time-out and the time-out of the whole transfer; not 0.
    std::uint32_t timeoutMilliseconds = 60000;
    // Cap on the received body; not 0. The largest value means no cap.
    std::uint64_t maxResponseBytes = 1048576;
    // Plain http is allowed when the host is a loopback host ("localhost", "127.0.0.1",
    // "::1").
    bool allowLoopbackHttp = false;
    // Plain http is allowed for any host.
    bool allowInsecureHttp = false;
    // Follows at most 5 redirects, to https only. Extra headers and the bearer token are
    // not sent on to another host.
    bool followRedirects = false;
    // Extra request headers, sent in order after the built-in ones.
    std::span<const HttpHeader> headers;
    // When set, body bytes go here instead of into the response; false stops the
    // transfer.
    std::function<bool(std::string_view bytes)> onResponseBytes;
    // Received bytes and the announced total (0 when unknown); false stops the transfer.
    std::function<bool(std::uint64_t receivedBytes, std::uint64_t expectedTotalBytes)> onProgress;
    // Polled while the transfer runs, also while no data flows; true stops it.
    std::function<bool()> isCancelled;
};

struct HttpResponse
{
    // Status of the final response; 0 on any failure.
    std::uint32_t statusCode = 0;
    // The download size the transfer announced; 0 when unknown or on failure.
    std::uint64_t contentLength = 0;
    // The received body (UTF-8 for JSON); empty when a sink took the bytes and emptied
    // on any failure.
    std::string body;
};

enum class HttpResultCode : std::uint8_t
{
    // A response was received and its status read, whatever the status (4xx and 5xx
    // included: judging it is the caller's business).
    Success = 0,
    // The request breaks a rule, a text cannot be converted, or libcurl refused an
    // option. Native code 43.
    InvalidRequest = 1,
    // The URL cannot be converted or parsed, or has no scheme or host. Native code 3.
    InvalidUrl = 2,
    // The scheme is neither https nor an allowed http. Native code 1.
    SchemeNotAllowed = 3,
    // libcurl could not start (native 2), or the host could not be resolved or reached,
    // the time ran out, or the TLS handshake or peer verification failed.
    ConnectionFailed = 4,
    // Any other transfer failure.
    TransferFailed = 5,
    // Nothing or a broken answer was received, the body sink threw, or the status could
    // not be read (native 43).
    ResponseFailed = 6,
    // The body would exceed maxResponseBytes.
    ResponseTooLarge = 7,
    // isCancelled answered true or onProgress answered false.
    Cancelled = 8,
    // onResponseBytes answered false, or onProgress or isCancelled threw.
    CallbackFailed = 9,
};

struct HttpResult
{
    HttpResultCode code = HttpResultCode::Success;
    // The libcurl result code (0 on success); the WebSocket client puts the absolute
    // value of the failing system or library error here.
    std::uint32_t nativeCode = 0;
};

// Performs one request on the calling thread and blocks until it ends. Safe to call
// from any thread, any number at a time. Throws nothing; `response` is reset first and
// stays reset on every failure. With the environment variable
// ORVEX_BROADCAST_DIAGNOSTICS set to "1" (read once per process) every performed
// transfer prints one "[request-transport] ..." timing line to standard error.
HttpResult SendHttpRequest(const HttpRequest& request, HttpResponse& response);

// While enabled, every request to a host other than 127.0.0.1, and every redirect to
// one, is refused before anything is sent (InvalidRequest). Test programs enable it so
// that no test can reach a service outside the machine.
void SetLoopbackAddressOnlyGuard(bool enabled) noexcept;

// Runs libcurl's global initialisation once per process and answers whether it
// succeeded (the first answer is remembered).
bool EnsureCurlInitialized();

} // namespace Orvex::Platform::Network
