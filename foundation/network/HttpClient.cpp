/*
 * Sends one HTTP request through libcurl and turns the outcome into a result code plus a native
 * code. SendHttpRequest clears the response and passes the request to SendHttpRequestChecked,
 * which validates it, builds header lines, sets options and then performs one transfer per hop,
 * following redirects itself. During a transfer the libcurl callbacks share a TransferContext:
 * they enforce the size cap, call the caller's functions and leave flags that FailedTransfer later
 * reads. The one-time libcurl setup, the diagnostics switch and the loopback guard are shared by
 * the whole process.
 */
#include "foundation/network/HttpClient.h"

#include "foundation/network/HttpInternal.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <curl/curl.h>
#include <openssl/ssl.h>

namespace Orvex::Platform::Network
{

namespace Detail
{

// A name is refused as a whole at its first character outside letters, digits and the listed
// punctuation. A space, a colon or a line break would otherwise change where the name ends in the
// composed "name: value" line.
bool IsValidHeaderName(std::wstring_view name) noexcept
{
    if (name.empty())
    {
        return false;
    }
    constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
    for (const wchar_t character : name)
    {
        const bool letter = (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z');
        const bool digit = character >= L'0' && character <= L'9';
        // The range test must come before the narrowing cast: U+0121 cut down to a char is 0x21,
        // "!", and would pass as punctuation.
        const bool punctuation = character > 0 && character < 128 &&
                                 kTokenPunctuation.find(static_cast<char>(character)) != std::string_view::npos;
        if (!letter && !digit && !punctuation)
        {
            return false;
        }
    }
    return true;
}

// Carriage return and line feed fall in the refused control range, so a value cannot start a
// header line of its own. A tab is accepted, and so is an empty value.
bool IsValidHeaderValue(std::wstring_view value) noexcept
{
    for (const wchar_t character : value)
    {
        // wchar_t is signed here: a negative unit is no character at all and is caught
        // by the UTF-8 conversion later; only control characters are refused here.
        if ((character >= 0 && character < 32 && character != L'\t') || character == 127)
        {
            return false;
        }
    }
    return true;
}

// One bad header refuses the whole set, while an empty set is valid.
bool AreValidHeaders(std::span<const HttpHeader> headers) noexcept
{
    for (const HttpHeader& header : headers)
    {
        if (!IsValidHeaderName(header.name) || !IsValidHeaderValue(header.value))
        {
            return false;
        }
    }
    return true;
}

// The erase has to run before clear(), because it covers size() characters and a cleared string
// has none. The string is left empty and can be filled again, which BuildHeaderList relies on for
// its reused line.
void WipeString(std::string& text) noexcept
{
    if (!text.empty())
    {
        Orvex::Platform::Foundation::SecureErase(
            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    }
    text.clear();
    text.shrink_to_fit();
}

bool IsLoopbackHost(std::string_view host) noexcept
{
    if (host == "127.0.0.1" || host == "::1" || host == "[::1]")
    {
        return true;
    }
    return Orvex::Native::Core::Text::EqualsIgnoringAsciiCase(host, std::string_view("localhost"));
}

} // namespace Detail

namespace
{

using Detail::WipedString;
using Detail::WipeString;

// Refusals decided here borrow libcurl's own numbers, so a caller can read the native code the
// same way whether libcurl or this code ended the request.
constexpr std::uint32_t kNativeBadArgument = CURLE_BAD_FUNCTION_ARGUMENT;
constexpr std::uint32_t kNativeMalformedUrl = CURLE_URL_MALFORMAT;
constexpr std::uint32_t kNativeUnsupportedProtocol = CURLE_UNSUPPORTED_PROTOCOL;
constexpr std::uint32_t kNativeInitFailed = CURLE_FAILED_INIT;
constexpr std::uint32_t kNativeOutOfMemory = CURLE_OUT_OF_MEMORY;
constexpr long kMaximumRedirects = 5;

// Relaxed ordering is enough, as the flag publishes no other data. It is read again for each
// redirect, so a change can affect a request already under way.
std::atomic<bool> loopbackAddressOnly{false};

// Stricter than IsLoopbackHost: with the guard on, "localhost" and "::1" are refused too, over
// https as well as http.
bool RefusedByLoopbackGuard(std::string_view host) noexcept
{
    return loopbackAddressOnly.load(std::memory_order_relaxed) && host != "127.0.0.1";
}

HttpResult Result(HttpResultCode code, std::uint32_t nativeCode) noexcept
{
    return HttpResult{code, nativeCode};
}

// Also used on failure after a transfer, so that a partial body or a length from an abandoned hop
// is not left beside an error code.
void ResetResponse(HttpResponse& response) noexcept
{
    response.statusCode = 0;
    response.contentLength = 0;
    response.body.clear();
}

bool AsciiEqualsIgnoreCase(std::string_view left, std::string_view right) noexcept
{
    return Orvex::Native::Core::Text::EqualsIgnoringAsciiCase(left, right);
}

// The content type and the bearer token do not pass through AreValidHeaders, yet both end up in
// header lines, so they need this test of their own.
bool ContainsLineBreak(std::wstring_view text) noexcept
{
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// Other 3xx codes, such as 300 and 304, are final answers and go back to the caller with their
// status.
bool IsRedirectStatus(long status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// ---- libcurl resources ------------------------------------------------------------

struct EasyHandle
{
    CURL* handle = nullptr;
    ~EasyHandle()
    {
        if (handle != nullptr)
        {
            curl_easy_cleanup(handle);
        }
    }
};

struct UrlHandle
{
    CURLU* handle = nullptr;
    ~UrlHandle()
    {
        if (handle != nullptr)
        {
            curl_url_cleanup(handle);
        }
    }
};

// curl_url_get hands out strings that the receiver must free with curl_free; this owner does so on
// the early returns of ReadUrlFacts as well.
struct CurlText
{
    char* text = nullptr;
    ~CurlText()
    {
        if (text != nullptr)
        {
            curl_free(text);
        }
    }
};

// The request's header lines, which carry the bearer token and the caller's header
// values: every line is wiped before libcurl frees it.
struct HeaderList
{
    curl_slist* list = nullptr;

    HeaderList() = default;
    // The list has a single owner: a copied HeaderList would free the same nodes a second time.
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { Release(); }

    // May be called repeatedly, since the pointer is null afterwards. Erasing needs a pass of its
    // own before the nodes are freed, because curl_slist_free_all releases the text without
    // overwriting it.
    void Release() noexcept
    {
        for (curl_slist* node = list; node != nullptr; node = node->next)
        {
            if (node->data != nullptr)
            {
                Orvex::Platform::Foundation::SecureErase(
                    std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(node->data), std::strlen(node->data)));
            }
        }
        curl_slist_free_all(list);
        list = nullptr;
    }

    // Adds the line and wipes the caller's copy of it, whatever the outcome.
    bool Append(std::string& line) noexcept
    {
        // curl_slist_append copies the text, so the caller's line can be wiped at once. On failure
        // it returns null and leaves the existing list intact; `list` must keep its old value
        // then, or the earlier lines could no longer be wiped and freed.
        curl_slist* extended = curl_slist_append(list, line.c_str());
        WipeString(line);
        if (extended == nullptr)
        {
            return false;
        }
        list = extended;
        return true;
    }
};

// ---- Process-wide state -----------------------------------------------------------

bool BroadcastDiagnosticsEnabled()
{
    static std::once_flag once;
    static bool enabled = false;
    // The variable is read once per process, so changing it later has no effect. The lambda
    // catches everything because an exception leaving call_once would keep the flag unset and make
    // the next call try again.
    std::call_once(once,
                   []
                   {
                       try
                       {
                           const auto value =
                               Orvex::Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
                           enabled = value.has_value() && *value == L"1";
                       }
                       catch (...)
                       {
                           enabled = false;
                       }
                   });
    return enabled;
}

// ---- Transfer callbacks -----------------------------------------------------------

struct TransferContext
{
    const HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    // Null when the request has an onResponseBytes callback; the bytes then go to that callback
    // and response.body stays empty.
    std::string* body = nullptr;
    std::uint64_t maxResponseBytes = 0;
    // Never exceeds maxResponseBytes, which lets WriteResponse subtract the two unsigned numbers
    // without wrapping.
    std::uint64_t receivedBytes = 0;
    std::uint64_t expectedTotal = 0;
    // A callback can tell libcurl no more than "stop", which comes back as a general error code.
    // These four flags keep the real reason for FailedTransfer.
    bool tooLarge = false;
    bool writeThrew = false;
    bool callbackFailed = false;
    bool cancelled = false;

    // Redirects are followed here rather than inside libcurl, so that the caller's
    // headers stay with the host they were meant for. The body of a redirect response is
    // read and dropped; it is bounded by the same cap.
    CURL* easy = nullptr;
    bool followRedirects = false;
    bool sawLocation = false;
    bool discardBody = false;
    std::uint64_t discardedBytes = 0;
};

std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* userData)
{
    auto* context = static_cast<TransferContext*>(userData);
    std::size_t length = 0;
    if (__builtin_mul_overflow(size, count, &length) || context == nullptr)
    {
        return 0;
    }
    const std::string_view line(data, length);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/")
    {
        // A new response starts (after an interim one, or on the next hop).
        context->sawLocation = false;
        context->discardBody = false;
    }
    else if (line.size() >= 9 && AsciiEqualsIgnoreCase(line.substr(0, 9), "location:"))
    {
        context->sawLocation = true;
    }
    else if (line == "\r\n" || line == "\n")
    {
        // The decision waits for the blank line because the headers are complete only there. A
        // redirect status without a Location line keeps its body, since it will be the final
        // response.
        long status = 0;
        if (context->followRedirects && context->sawLocation &&
            curl_easy_getinfo(context->easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && IsRedirectStatus(status))
        {
            context->discardBody = true;
        }
    }
    return length;
}

// Returning fewer bytes than were offered makes libcurl abort the transfer with a write error, so
// each refusal first sets the flag that names its cause.
std::size_t WriteResponse(char* data, std::size_t size, std::size_t count, void* userData)
{
    auto* context = static_cast<TransferContext*>(userData);
    std::size_t length = 0;
    if (__builtin_mul_overflow(size, count, &length) || context == nullptr || context->request == nullptr ||
        context->response == nullptr)
    {
        if (context != nullptr)
        {
            context->tooLarge = true;
        }
        return 0;
    }
    if (context->discardBody)
    {
        // Dropped bytes have their own counter with the same cap, so an endless redirect body is
        // stopped too.
        if (length > context->maxResponseBytes - context->discardedBytes)
        {
            context->tooLarge = true;
            return 0;
        }
        context->discardedBytes += length;
        return length;
    }
    // Comparing with the room left avoids an overflowing sum. With a cap of 1000 and 900 bytes
    // received, a chunk of 100 passes and one of 101 ends the transfer, with none of that chunk
    // delivered.
    if (length > context->maxResponseBytes - context->receivedBytes)
    {
        context->tooLarge = true;
        return 0;
    }
    try
    {
        if (context->request->onResponseBytes)
        {
            // The consumer sees bytes before the transfer's outcome is known: a later failure
            // cannot take them back, and the body of an error status such as 404 is delivered the
            // same way.
            if (!context->request->onResponseBytes(std::string_view(data, length)))
            {
                context->callbackFailed = true;
                return 0;
            }
        }
        else if (context->body != nullptr)
        {
            context->body->append(data, length);
        }
    }
    catch (...)
    {
        // Exceptions must not travel through libcurl's C code. Here one from the consumer or from
        // a failed append becomes ResponseFailed, whereas a consumer returning false gives
        // CallbackFailed.
        context->writeThrew = true;
        return 0;
    }
    context->receivedBytes += length;
    return length;
}

// libcurl calls this regularly, also while no data moves, which is what lets isCancelled end a
// stalled transfer. A non-zero return aborts the transfer.
int TransferProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto* context = static_cast<TransferContext*>(userData);
    if (context == nullptr || context->request == nullptr || context->response == nullptr)
    {
        return 1;
    }
    // Sizes of a redirect body would mislead the caller, so they are neither stored nor reported;
    // cancellation is still polled on such a hop.
    const bool redirectHop = context->discardBody;
    if (!redirectHop)
    {
        // libcurl passes 0 while the total is unknown, so a total of 0 given to onProgress does
        // not mean an empty body.
        context->expectedTotal = downloadTotal < 0 ? 0 : static_cast<std::uint64_t>(downloadTotal);
        context->response->contentLength = context->expectedTotal;
    }
    try
    {
        if (context->request->isCancelled && context->request->isCancelled())
        {
            context->cancelled = true;
            return 1;
        }
        if (!redirectHop && context->request->onProgress &&
            !context->request->onProgress(downloaded < 0 ? 0 : static_cast<std::uint64_t>(downloaded),
                                          context->expectedTotal))
        {
            // A false return from onProgress counts as cancellation, the same as isCancelled
            // returning true; an exception from either one is reported as CallbackFailed.
            context->cancelled = true;
            return 1;
        }
    }
    catch (...)
    {
        context->callbackFailed = true;
        return 1;
    }
    return 0;
}

// Runs while libcurl prepares a TLS context, after its own trust settings are in place, so these
// certificates add to the usual ones and do not replace them.
CURLcode AddExtraTrust(CURL*, void* sslContext, void* userData)
{
    const auto* trust = static_cast<const Detail::TrustedCertificates*>(userData);
    if (trust == nullptr || sslContext == nullptr)
    {
        return CURLE_OK;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // The store still belongs to the SSL context and must not be freed here. If adding fails, the
    // connection is given up before the handshake.
    return trust->AddTo(store) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

// ---- Request composition ----------------------------------------------------------

// What one hop sends; a redirect to another host drops the caller's headers and the
// token, and a redirect that turns the request into a GET drops the body.
struct HopPlan
{
    // Holds an HttpMethod value as a number, as HttpRequest does. SendHttpRequestChecked limits it
    // to 1 through 4 before it is cast back.
    std::uint32_t method = 1;
    bool sendBody = false;
    // Covers the bearer token and the caller's headers together. Once a hop clears it, nothing
    // sets it again, so a redirect chain that returns to the first host still goes without them.
    bool sendCredentials = true;
};

// Rebuilds the list from nothing for each hop, as a redirect may drop the body or the credentials.
// The old list is freed first, so after a successful call the caller must give the new list to the
// handle before the next transfer.
HttpResult BuildHeaderList(const HttpRequest& request, const HopPlan& plan, const std::string& tokenUtf8,
                           HeaderList& headers)
{
    headers.Release();
    // Every line is wiped once added; WipedString also covers a line left half-built.
    WipedString composed;
    std::string& line = composed.value;
    try
    {
        line = "Accept: application/json";
    }
    catch (const std::bad_alloc&)
    {
        return Result(HttpResultCode::TransferFailed, kNativeOutOfMemory);
    }
    if (!headers.Append(line))
    {
        return Result(HttpResultCode::TransferFailed, kNativeOutOfMemory);
    }

    const bool bodyMethod = plan.method == static_cast<std::uint32_t>(HttpMethod::Post) ||
                            plan.method == static_cast<std::uint32_t>(HttpMethod::Put);
    if (plan.sendBody && !request.body.empty() && !request.contentType.empty())
    {
        WipedString contentType;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(request.contentType, contentType.value))
        {
            return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
        }
        line = "Content-Type: ";
        line += contentType.value;
        if (!headers.Append(line))
        {
            return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
        }
    }
    else if (bodyMethod)
    {
        // libcurl would otherwise label every POST and PUT as a form submission.
        line = "Content-Type:";
        // A header with a colon and no value tells libcurl to leave out the header it would add by
        // itself.
        if (!headers.Append(line))
        {
            return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
        }
    }

    if (plan.sendCredentials && !tokenUtf8.empty())
    {
        line = "Authorization: Bearer ";
        line += tokenUtf8;
        if (!headers.Append(line))
        {
            return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
        }
    }

    if (plan.sendCredentials)
    {
        // The names and values were checked by AreValidHeaders before; what can still fail here is
        // the conversion to UTF-8, which refuses the whole request.
        for (const HttpHeader& header : request.headers)
        {
            WipedString name;
            WipedString value;
            if (!Orvex::Native::Core::Text::TryWideToUtf8(header.name, name.value) ||
                !Orvex::Native::Core::Text::TryWideToUtf8(header.value, value.value))
            {
                return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
            }
            line = name.value;
            line += ": ";
            line += value.value;
            WipeString(value.value);
            if (!headers.Append(line))
            {
                return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
            }
        }
    }
    return Result(HttpResultCode::Success, 0);
}

// Called for the first request and again for each redirect on the same handle, so it must also
// undo what an earlier method left behind.
bool SetMethodOptions(CURL* easy, const HttpRequest& request, const HopPlan& plan)
{
    const char* noCustomMethod = nullptr;
    switch (static_cast<HttpMethod>(plan.method))
    {
    case HttpMethod::Get:
        // Clearing the custom verb matters after a PUT or DELETE answered with 303: the handle
        // would otherwise send the old verb again. CURLOPT_HTTPGET likewise ends a previous POST.
        if (curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, noCustomMethod) != CURLE_OK ||
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) != CURLE_OK)
        {
            return false;
        }
        return true;
    case HttpMethod::Post:
        // No custom verb needs clearing for a POST, because a redirect changes the method to GET
        // or leaves it alone.
        if (curl_easy_setopt(easy, CURLOPT_POST, 1L) != CURLE_OK)
        {
            return false;
        }
        break;
    case HttpMethod::Put:
        // Only the verb is replaced. The body goes out through the POST options below, which PUT
        // and POST share.
        if (curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT") != CURLE_OK)
        {
            return false;
        }
        break;
    case HttpMethod::Delete:
        return curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
    }
    static constexpr char kEmptyBody[] = "";
    // libcurl keeps this pointer and does not copy the data, so request.body must stay unchanged
    // until the transfer ends. An empty body still needs a non-null pointer, or libcurl would ask
    // its read callback for data.
    const char* body = plan.sendBody && !request.body.empty() ? request.body.data() : kEmptyBody;
    // The explicit length lets a body contain zero bytes; without it libcurl would measure the
    // text up to the first one.
    const curl_off_t length = plan.sendBody ? static_cast<curl_off_t>(request.body.size()) : 0;
    return curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, length) == CURLE_OK;
}

struct TransportTimes
{
    double dns = 0;
    double connect = 0;
    double tls = 0;
    double firstByte = 0;
    double total = 0;

    // Adds one hop's figures to the running sums. libcurl measures each from the start of the
    // transfer, so connect already includes dns, and tls includes connect when a handshake took
    // place.
    void Add(CURL* easy) noexcept
    {
        double value = 0;
        if (curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME, &value) == CURLE_OK)
        {
            dns += value;
        }
        if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME, &value) == CURLE_OK)
        {
            connect += value;
        }
        if (curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME, &value) == CURLE_OK)
        {
            tls += value;
        }
        if (curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME, &value) == CURLE_OK)
        {
            firstByte += value;
        }
        if (curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &value) == CURLE_OK)
        {
            total += value;
        }
    }
};

struct UrlFacts
{
    std::string scheme;
    std::string host;
    std::string port;
};

// Parses an absolute URL. Host and port are left empty when the URL has none.
bool ReadUrlFacts(const char* url, UrlFacts& facts)
{
    UrlHandle parsed;
    parsed.handle = curl_url();
    // Without flags, a URL that lacks a scheme is refused and no scheme is guessed for it.
    if (parsed.handle == nullptr || curl_url_set(parsed.handle, CURLUPART_URL, url, 0) != CURLUE_OK)
    {
        return false;
    }
    CurlText scheme;
    if (curl_url_get(parsed.handle, CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK || scheme.text == nullptr)
    {
        return false;
    }
    facts.scheme = scheme.text;
    CurlText host;
    // Decoding percent escapes gives the later host comparisons the plain name. A missing host is
    // not an error here, so the caller can judge the scheme first.
    if (curl_url_get(parsed.handle, CURLUPART_HOST, &host.text, CURLU_URLDECODE) == CURLUE_OK && host.text != nullptr)
    {
        facts.host = host.text;
    }
    CurlText port;
    if (curl_url_get(parsed.handle, CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        port.text != nullptr)
    {
        facts.port = port.text;
    }
    return true;
}

// The flags come before the code because a stop requested by a callback reaches this point as a
// general write or abort error. Codes set by the redirect loop, such as CURLE_TOO_MANY_REDIRECTS,
// match no case below and become TransferFailed.
HttpResult FailedTransfer(const TransferContext& context, CURLcode code) noexcept
{
    const auto native = static_cast<std::uint32_t>(code);
    if (context.tooLarge)
    {
        return Result(HttpResultCode::ResponseTooLarge, native);
    }
    if (context.cancelled)
    {
        return Result(HttpResultCode::Cancelled, native);
    }
    if (context.callbackFailed)
    {
        return Result(HttpResultCode::CallbackFailed, native);
    }
    if (context.writeThrew)
    {
        return Result(HttpResultCode::ResponseFailed, native);
    }
    if (native > 60)
    {
        return Result(HttpResultCode::TransferFailed, native);
    }
    switch (code)
    {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return Result(HttpResultCode::ConnectionFailed, native);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
        return Result(HttpResultCode::ResponseFailed, native);
    default:
        return Result(HttpResultCode::TransferFailed, native);
    }
}

// The order of the checks decides which code a request with several faults gets, and no connection
// is made before the loop in step 9. Returns before that loop can leave the response alone, as
// SendHttpRequest has just cleared it; failures after it must reset it.
HttpResult SendHttpRequestChecked(const HttpRequest& request, HttpResponse& response)
{
    // 1. The record's own rules, before anything else is touched.
    if (request.url.empty() || request.maxResponseBytes == 0 || request.timeoutMilliseconds == 0 ||
        request.method < 1 || request.method > 4 || ContainsLineBreak(request.contentType) ||
        ContainsLineBreak(request.bearerToken) || !Detail::AreValidHeaders(request.headers))
    {
        return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
    }

    // 2. The URL as UTF-8.
    std::string url;
    if (!Orvex::Native::Core::Text::TryWideToUtf8(request.url, url))
    {
        return Result(HttpResultCode::InvalidUrl, kNativeMalformedUrl);
    }

    // 3. libcurl itself.
    if (!EnsureCurlInitialized())
    {
        return Result(HttpResultCode::ConnectionFailed, kNativeInitFailed);
    }

    // 4. and 5. Parse the URL and decide on its scheme. A scheme that could never be
    // allowed is reported as such even when the URL has no host (file:///...).
    UrlFacts target;
    if (!ReadUrlFacts(url.c_str(), target))
    {
        return Result(HttpResultCode::InvalidUrl, kNativeMalformedUrl);
    }
    const bool https = AsciiEqualsIgnoreCase(target.scheme, "https");
    const bool http = AsciiEqualsIgnoreCase(target.scheme, "http");
    if (!https && !http)
    {
        return Result(HttpResultCode::SchemeNotAllowed, kNativeUnsupportedProtocol);
    }
    if (target.host.empty())
    {
        return Result(HttpResultCode::InvalidUrl, kNativeMalformedUrl);
    }
    if (http && !request.allowInsecureHttp && !(request.allowLoopbackHttp && Detail::IsLoopbackHost(target.host)))
    {
        return Result(HttpResultCode::SchemeNotAllowed, kNativeUnsupportedProtocol);
    }
    if (RefusedByLoopbackGuard(target.host))
    {
        return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
    }

    // 6. The transfer handle.
    EasyHandle easy;
    easy.handle = curl_easy_init();
    if (easy.handle == nullptr)
    {
        return Result(HttpResultCode::ConnectionFailed, kNativeInitFailed);
    }

    // 7. Header lines.
    WipedString token;
    // Converted once and kept through the redirect loop, because each hop's header list is
    // composed from it again.
    if (!request.bearerToken.empty() && !Orvex::Native::Core::Text::TryWideToUtf8(request.bearerToken, token.value))
    {
        return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
    }
    HopPlan plan;
    plan.method = request.method;
    plan.sendBody = plan.method == static_cast<std::uint32_t>(HttpMethod::Post) ||
                    plan.method == static_cast<std::uint32_t>(HttpMethod::Put);
    // libcurl stores a pointer to the list, not a copy, so the list has to live for as long as
    // transfers run on the handle.
    HeaderList headers;
    if (const HttpResult built = BuildHeaderList(request, plan, token.value, headers);
        built.code != HttpResultCode::Success)
    {
        return built;
    }

    // 8. Options.
    TransferContext context;
    context.request = &request;
    context.response = &response;
    context.body = request.onResponseBytes ? nullptr : &response.body;
    context.maxResponseBytes = request.maxResponseBytes;
    context.easy = easy.handle;
    context.followRedirects = request.followRedirects;

    // Used for both the connect phase and the whole transfer. It applies to each hop separately,
    // so a redirected request can take longer in total than this value.
    const auto timeout = static_cast<long>(request.timeoutMilliseconds);
    CURL* handle = easy.handle;
    // The handle receives just the raw pointer; holding this shared pointer keeps the certificates
    // alive through all hops, even if the process-wide set is replaced meanwhile.
    const std::shared_ptr<const Detail::TrustedCertificates> extraTrust = Detail::CurrentAdditionalTrust();
    // The chain stops at the first option that fails, and the request is then refused before
    // anything is sent. NOSIGNAL keeps libcurl from using signals for timeouts, which matters in a
    // program with threads, and NOPROGRESS must be off or TransferProgress would not be called.
    const bool optionsSet =
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "OrvexStudio/1.0") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK &&
        // Redirects are followed by the loop below, hop by hop.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaximumRedirects) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteResponse) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &context) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferProgress) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &context) == CURLE_OK &&
        (!request.followRedirects || (curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReceiveHeader) == CURLE_OK &&
                                      curl_easy_setopt(handle, CURLOPT_HEADERDATA, &context) == CURLE_OK)) &&
        (!extraTrust || (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &AddExtraTrust) == CURLE_OK &&
                         curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, extraTrust.get()) == CURLE_OK)) &&
        SetMethodOptions(handle, request, plan);
    if (!optionsSet)
    {
        return Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
    }

    // 9. Perform, hop by hop when redirects are followed.
    const bool diagnostics = BroadcastDiagnosticsEnabled();
    TransportTimes times;
    std::string hopUrl;
    CURLcode code = CURLE_OK;
    long redirects = 0;
    // Kept apart from `code` because failures while preparing the next hop happen after a transfer
    // that itself succeeded.
    HttpResult hopFailure = Result(HttpResultCode::Success, 0);
    while (true)
    {
        code = curl_easy_perform(handle);
        if (diagnostics)
        {
            times.Add(handle);
        }
        // When redirects are not followed, a 302 ends here as an ordinary response, and the caller
        // gets its status and body.
        if (code != CURLE_OK || !request.followRedirects)
        {
            break;
        }
        long status = 0;
        char* location = nullptr;
        // Since libcurl does not follow redirects itself, it reports here where it would have
        // gone, already resolved to an absolute URL. A null location means there is no target, so
        // the response is final.
        if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || !IsRedirectStatus(status) ||
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr)
        {
            break;
        }
        // Tested before the count goes up: five redirects are followed, making six requests at
        // most, and a sixth redirect fails.
        if (redirects == kMaximumRedirects)
        {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        UrlFacts next;
        if (!ReadUrlFacts(location, next) || next.host.empty())
        {
            code = CURLE_URL_MALFORMAT;
            break;
        }
        // Redirect targets must be https even when the first URL was allowed to be plain http, so
        // the request's http permissions do not carry over to later hops.
        if (!AsciiEqualsIgnoreCase(next.scheme, "https"))
        {
            code = CURLE_UNSUPPORTED_PROTOCOL;
            break;
        }
        // Checked on every hop, since a permitted first host could otherwise lead the request to
        // any other address.
        if (RefusedByLoopbackGuard(next.host))
        {
            hopFailure = Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
            break;
        }
        ++redirects;
        if (!AsciiEqualsIgnoreCase(next.host, target.host) || next.port != target.port)
        {
            plan.sendCredentials = false;
        }
        // 303 turns everything into a GET; 301 and 302 turn a POST into a GET, as
        // browsers do; 307 and 308 repeat the request as it was.
        const bool toGet =
            (status == 303 && plan.method != static_cast<std::uint32_t>(HttpMethod::Get)) ||
            ((status == 301 || status == 302) && plan.method == static_cast<std::uint32_t>(HttpMethod::Post));
        // A POST answered with 302 continues as a GET without a body, while a PUT answered with
        // 302 stays a PUT. After 303 both become a GET.
        if (toGet)
        {
            plan.method = static_cast<std::uint32_t>(HttpMethod::Get);
            plan.sendBody = false;
        }
        // The location text belongs to the handle, so it is copied before the handle is changed.
        hopUrl = location;
        // This frees the lines the handle still points to; no transfer may start until
        // CURLOPT_HTTPHEADER is set again below.
        hopFailure = BuildHeaderList(request, plan, token.value, headers);
        if (hopFailure.code != HttpResultCode::Success)
        {
            break;
        }
        if (curl_easy_setopt(handle, CURLOPT_URL, hopUrl.c_str()) != CURLE_OK ||
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list) != CURLE_OK ||
            !SetMethodOptions(handle, request, plan))
        {
            hopFailure = Result(HttpResultCode::InvalidRequest, kNativeBadArgument);
            break;
        }
        // The next hop starts with the full size cap, and nothing recorded for the redirect
        // response may show up in the final one.
        context.receivedBytes = 0;
        context.discardedBytes = 0;
        context.discardBody = false;
        context.sawLocation = false;
        response.contentLength = 0;
        if (context.body != nullptr)
        {
            context.body->clear();
        }
    }
    if (diagnostics)
    {
        std::fprintf(stderr,
                     "[request-transport] native=%u dns_ms=%.3f connect_ms=%.3f tls_ms=%.3f first_byte_ms=%.3f "
                     "total_ms=%.3f\n",
                     static_cast<unsigned>(code), times.dns * 1000.0, times.connect * 1000.0, times.tls * 1000.0,
                     times.firstByte * 1000.0, times.total * 1000.0);
    }

    // 10. The token's copy goes as soon as nothing needs it any more.
    WipeString(token.value);

    // Has to come before the test of `code`, which is still CURLE_OK in this case and would make
    // the abandoned redirect look like a success.
    if (hopFailure.code != HttpResultCode::Success)
    {
        ResetResponse(response);
        return hopFailure;
    }

    // 11. A failed transfer.
    if (code != CURLE_OK)
    {
        ResetResponse(response);
        return FailedTransfer(context, code);
    }

    // 12. The final status.
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 0 ||
        static_cast<unsigned long>(status) > std::numeric_limits<std::uint32_t>::max())
    {
        ResetResponse(response);
        return Result(HttpResultCode::ResponseFailed, kNativeBadArgument);
    }
    // Success means that a complete response arrived, whatever its status: a 404 or 500 ends here
    // too, and the caller has to look at statusCode.
    response.statusCode = static_cast<std::uint32_t>(status);
    return Result(HttpResultCode::Success, 0);
}

} // namespace

void SetLoopbackAddressOnlyGuard(bool enabled) noexcept
{
    loopbackAddressOnly.store(enabled, std::memory_order_relaxed);
}

// The first outcome is kept for the life of the process: threads arriving together wait for the
// one initialisation, and a failed one is not tried again.
bool EnsureCurlInitialized()
{
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] { initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return initialized;
}

HttpResult SendHttpRequest(const HttpRequest& request, HttpResponse& response)
{
    // Clearing first lets a caller reuse one response object without finding an earlier request's
    // data after a refusal.
    ResetResponse(response);
    try
    {
        return SendHttpRequestChecked(request, response);
    }
    catch (...)
    {
        // Only allocation can fail here; the callers' own exceptions are caught inside
        // the transfer callbacks.
        ResetResponse(response);
        return Result(HttpResultCode::TransferFailed, kNativeOutOfMemory);
    }
}

} // namespace Orvex::Platform::Network
