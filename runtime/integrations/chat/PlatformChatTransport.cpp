/*
 * Carries HTTP and WebSocket traffic to the chat providers and reads their loosely typed JSON.
 * HttpJsonRequest reports only whether an answer arrived, so an HTTP error status still counts as
 * success there; ChatProviderResponseStatus judges the status, and ParseJsonObject yields the root
 * for the member readers. Those readers answer with an empty text, null or the caller's fallback
 * instead of failing. The WebSocket methods wrap a single client, answer with a failure when there
 * is none, and report the end of a connection through a separate flag.
 */
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/IntegrationsClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;
using Platform::Network::HttpMethod;
using Platform::Network::HttpResultCode;

constexpr std::wstring_view kJsonContentType = L"application/json; charset=utf-8";

// Names are matched exactly, so "get" is refused. On false `out` keeps its value.
bool TryMethod(const wchar_t* method, HttpMethod& out)
{
    // A string view cannot be built from a null pointer, so this test comes first.
    if (method == nullptr)
    {
        return false;
    }
    const std::wstring_view name(method);
    if (name == L"GET")
    {
        out = HttpMethod::Get;
    }
    else if (name == L"POST")
    {
        out = HttpMethod::Post;
    }
    else if (name == L"DELETE")
    {
        out = HttpMethod::Delete;
    }
    else
    {
        return false;
    }
    return true;
}

// The platform's codes below 4 say the request itself was malformed.
IntegrationStatusCode CodeForPlatform(HttpResultCode platformCode)
{
    // Relies on the numeric order of HttpResultCode: 3 becomes InvalidArgument, 4 becomes
    // ServiceUnavailable. Callers rule out Success before they ask.
    return static_cast<std::uint8_t>(platformCode) < 4 ? IntegrationStatusCode::InvalidArgument
                                       : IntegrationStatusCode::ServiceUnavailable;
}

// The object test comes first, so an array, a text or a number simply has no members and gives
// null.
const JsonValue* Member(const JsonValue& object, std::string_view name)
{
    return object.ObjectValue() != nullptr ? object.FindInsensitive(name) : nullptr;
}

// Tries three shapes in turn: the message inside `error`, a message at the top level, then the
// entries of an `errors` array. An array with the detail "A" and the message "B" gives both on
// separate lines; the text is empty when no shape fits.
std::wstring ProviderErrorText(const JsonValue& root)
{
    if (const JsonValue* error = Member(root, "error"); error != nullptr)
    {
        // An `error` that is a plain text has no members, so the search goes on with the next
        // shape.
        std::wstring text = JsonStringValue(*error, "message");
        if (!text.empty())
        {
            return text;
        }
    }
    std::wstring text = JsonStringValue(root, "message");
    if (!text.empty())
    {
        return text;
    }
    const JsonValue::Array* errors = Core::Security::JsonArrayValue(Member(root, "errors"));
    if (errors == nullptr)
    {
        return {};
    }
    for (const JsonValue& entry : *errors)
    {
        std::wstring line = JsonStringValue(entry, "detail");
        if (line.empty())
        {
            line = JsonStringValue(entry, "message");
        }
        if (line.empty())
        {
            continue;
        }
        if (!text.empty())
        {
            text.push_back(L'\n');
        }
        text += line;
    }
    return text;
}

// Reads an optional minus and the digits after it and ignores the rest: "12abc" gives 12, while
// "-", "+5" and " 5" are refused. On false `value` keeps its old content.
bool TryLeadingInteger(std::string_view text, std::int64_t& value)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at = negative ? 1 : 0;
    if (at >= text.size() || !Core::Text::IsAsciiDigit(text[at]))
    {
        return false;
    }
    // Accumulated as a negative number so that the most negative value fits.
    std::int64_t result = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; at < text.size() && Core::Text::IsAsciiDigit(text[at]); ++at)
    {
        const int digit = text[at] - '0';
        // Tests whether result * 10 - digit would pass the minimum, rearranged so that the test
        // itself cannot overflow. From -922337203685477580 the digit 8 is accepted and gives
        // exactly the minimum, while the digit 9 is refused.
        if (result < (kMin + digit) / 10)
        {
            return false;
        }
        result = result * 10 - digit;
    }
    if (!negative)
    {
        // The minimum has no positive counterpart, so 9223372036854775808 is refused without a
        // minus and accepted with one.
        if (result == kMin)
        {
            return false;
        }
        result = -result;
    }
    value = result;
    return true;
}

} // namespace

IntegrationStatus HttpJsonRequest(const wchar_t* method, std::wstring_view url, std::wstring_view bearerToken,
                                  std::string_view body, PlatformChatHttpResponse& response,
                                  std::span<const Platform::Network::HttpHeader> headers, std::uint32_t timeoutMs)
{
    // Cleared before any check, so a failed call cannot leave the previous answer behind in a
    // reused response.
    response.status = 0;
    response.body.clear();
    HttpMethod verb = HttpMethod::Get;
    if (!TryMethod(method, verb))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.f0b71d2eb2fa032d");
    }
    if (!url.starts_with(L"https://"))
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.b1fbdddccb54b55b");
    }

    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(verb);
    request.url = url;
    request.body = body;
    request.contentType = body.empty() ? std::wstring_view() : kJsonContentType;
    request.bearerToken = bearerToken;
    request.headers = headers;
    request.timeoutMilliseconds = timeoutMs;
    request.maxResponseBytes = kChatHttpResponseLimitBytes;
    // A redirect comes back as an ordinary answer with its 3xx status, which
    // ChatProviderResponseStatus then reports as a failure.
    request.followRedirects = false;

    Platform::Network::HttpResponse answer;
    const Platform::Network::HttpResult result = Platform::Network::SendHttpRequest(request, answer);
    if (result.code != HttpResultCode::Success)
    {
        // Whatever arrived before the failure is wiped and not passed on; the response stays empty
        // with status 0.
        Core::Security::SecureClear(answer.body);
        return IntegrationFailure(CodeForPlatform(result.code),
                                  result.code == HttpResultCode::ResponseTooLarge
                                      ? L"Chat provider response was too large."
                                      : L"Chat provider request could not be completed.");
    }
    response.status = static_cast<std::int32_t>(answer.statusCode);
    response.body = std::move(answer.body);
    return IntegrationOk(L"");
}

IntegrationStatus ChatProviderResponseStatus(const PlatformChatHttpResponse& response)
{
    if (response.status >= 200 && response.status <= 299)
    {
        return IntegrationOk(L"");
    }
    JsonValue root;
    std::wstring parseError;
    // The body only improves the message. A 503 with an HTML page, or with JSON that names no
    // error, ends in the general text with "(HTTP 503)".
    if (Core::Security::ParseJson(response.body, root, parseError, kChatJsonParseLimitBytes) &&
        root.ObjectValue() != nullptr)
    {
        const std::wstring text = ProviderErrorText(root);
        if (!text.empty())
        {
            return IntegrationFailure(IntegrationStatusCode::ServiceUnavailable, text);
        }
    }
    return IntegrationFailure(IntegrationStatusCode::ServiceUnavailable,
                              L"Chat request failed (HTTP " + std::to_wstring(response.status) + L").");
}

bool ParseJsonObject(std::string_view text, JsonValue& value, std::wstring& error)
{
    std::wstring parseError;
    // Valid JSON is not enough: a root such as [] is refused too, because the member readers need
    // an object.
    if (Core::Security::ParseJson(text, value, parseError, kChatJsonParseLimitBytes) && value.ObjectValue() != nullptr)
    {
        error.clear();
        return true;
    }
    // The parser may already have stored something, for instance a root that is an array, so the
    // caller gets a default value back.
    value = JsonValue();
    error = L"Chat provider returned an unreadable response.";
    return false;
}

// A missing member and one that is not a text both read as empty, so a caller cannot tell them
// from an empty text.
std::wstring JsonStringValue(const JsonValue& object, std::string_view name)
{
    const std::string* utf8 = Core::Security::JsonString(Member(object, name));
    std::wstring text;
    if (utf8 != nullptr)
    {
        Core::Text::TryUtf8ToWide(*utf8, text);
    }
    return text;
}

// Taking and returning pointers lets lookups be chained: when an outer member is missing, the null
// passes through to the end.
const JsonValue* JsonMemberOf(const JsonValue* object, std::string_view name)
{
    return object != nullptr ? Member(*object, name) : nullptr;
}

std::wstring JsonText(const JsonValue* value)
{
    const std::string* utf8 = value != nullptr ? value->String() : nullptr;
    std::wstring wide;
    if (utf8 == nullptr || !Core::Text::TryUtf8ToWide(*utf8, wide))
    {
        // A failed conversion must not let partly converted text through.
        wide.clear();
    }
    return wide;
}

// With a maximum of 3, "123" passes, while an empty text, "1234" and "12a" do not.
bool IsDigitId(std::wstring_view text, std::size_t maximum)
{
    return !text.empty() && text.size() <= maximum &&
           std::all_of(text.begin(), text.end(), Core::Text::IsAsciiDigit<wchar_t>);
}

bool JsonBooleanValue(const JsonValue& object, std::string_view name, bool fallback)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
    {
        return fallback;
    }
    if (const bool* boolean = value->Boolean())
    {
        return *boolean;
    }
    // Numbers stand in for booleans: 0 is false, and 1 or -1 is true. A text such as "true" gives
    // the fallback.
    if (const std::int64_t* integer = value->Integer())
    {
        return *integer != 0;
    }
    return fallback;
}

std::int64_t JsonIntegerValue(const JsonValue& object, std::string_view name, std::int64_t fallback)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
    {
        return fallback;
    }
    if (const std::int64_t* integer = value->Integer())
    {
        return *integer;
    }
    if (const double* number = value->Number())
    {
        // The range is checked before the cast because converting a double that does not fit is
        // undefined behaviour; infinities and NaN fail the finite test.
        const double truncated = std::trunc(*number);
        // 2^63 itself does not fit; -2^63 does.
        if (std::isfinite(truncated) && truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)
        {
            return static_cast<std::int64_t>(truncated);
        }
        return fallback;
    }
    if (const std::string* text = value->String())
    {
        std::int64_t parsed = 0;
        return TryLeadingInteger(*text, parsed) ? parsed : fallback;
    }
    return fallback;
}

std::string JsonQuoted(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        // Text that cannot be converted becomes a pair of quotes with nothing between them, so the
        // JSON built around it stays well formed.
        utf8.clear();
    }
    return '"' + Core::Security::EscapeJsonString(utf8) + '"';
}

// Compares whole scopes without regard to ASCII case: "chat:read,chat:edit" grants "Chat:Read" but
// not "chat".
bool HasScope(std::wstring_view grantedScopes, std::wstring_view scope)
{
    if (scope.empty())
    {
        return false;
    }
    const std::wstring wanted = Core::Text::AsciiLowered(scope);
    std::wstring granted = Core::Text::AsciiLowered(grantedScopes);
    for (wchar_t& c : granted)
    {
        // Turning commas into spaces lets one loop split lists written with either separator.
        if (c == L',')
        {
            c = L' ';
        }
    }
    std::size_t at = 0;
    while (at < granted.size())
    {
        while (at < granted.size() && Core::Text::IsWideSpace(granted[at]))
        {
            ++at;
        }
        std::size_t end = at;
        while (end < granted.size() && !Core::Text::IsWideSpace(granted[end]))
        {
            ++end;
        }
        // The range is empty when the text ends in separators, and an empty range is not a scope.
        if (end > at && std::wstring_view(granted).substr(at, end - at) == wanted)
        {
            return true;
        }
        at = end;
    }
    return false;
}

std::wstring NormalizeTwitchLogin(std::wstring_view login)
{
    // Lowering has to come before the filter below, which keeps only lower-case letters, digits
    // and underscores: " @Some_User! " becomes "some_user", whereas capitals would otherwise be
    // dropped. The result can be empty, as for "@".
    const std::wstring lowered = Core::Text::AsciiLowered(Core::Text::TrimmedView(login, [](wchar_t c) {
        return Core::Text::IsAsciiSpace(c);
    }));
    std::wstring_view rest(lowered);
    while (!rest.empty() && (rest.front() == L'@' || rest.front() == L'#'))
    {
        rest.remove_prefix(1);
    }
    std::wstring normalized;
    normalized.reserve(rest.size());
    for (const wchar_t c : rest)
    {
        if (Core::Text::IsAsciiDigit(c) || Core::Text::IsAsciiLower(c) || c == L'_')
        {
            normalized.push_back(c);
        }
    }
    return normalized;
}

IntegrationStatus PlatformChatWebSocket::Connect(std::wstring_view url)
{
    // Set before anything can fail, so a failed attempt is timed as well.
    connectAttemptTime = CurrentIntegrationsClock().SteadyNanoseconds();
    if (client == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.da7f72d0a8a9874f");
    }
    Platform::Network::WebSocketConnectRequest request;
    request.url = url;
    request.timeoutMilliseconds = kChatWebSocketConnectTimeoutMs;
    // The wait is fixed here for the whole connection; ReceiveAvailable passes none of its own.
    request.receiveWaitMilliseconds = kChatWebSocketReceiveWaitMs;
    request.maxMessageBytes = kChatWebSocketFrameLimitBytes;
    const Platform::Network::HttpResult result = client->Connect(request);
    if (result.code != HttpResultCode::Success)
    {
        return MakeLocalizedIntegrationStatus(CodeForPlatform(result.code),
                                              L"native.IntegrationsSession.629b3e512d66");
    }
    return IntegrationOk(L"Chat connected.");
}

IntegrationStatus PlatformChatWebSocket::ReceiveAvailable(std::vector<std::string>& frames, bool& closed)
{
    if (client == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable,
                                              L"native.IntegrationsSession.29d495f41371");
    }
    const Platform::Network::HttpResult result = client->ReceiveAvailable(frames, closed);
    // Cancelled only says there is no open connection (never made, or closed without an
    // error): `closed` tells the reader, the connection itself did not fail.
    if (result.code != HttpResultCode::Success && result.code != HttpResultCode::Cancelled)
    {
        // Set even if the client did not do so, so that a reader that looks only at the flag also
        // stops using a failed connection.
        closed = true;
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.ee0bd8014c9a9ae0");
    }
    return IntegrationOk(L"");
}

IntegrationStatus PlatformChatWebSocket::SendUtf8(std::string_view text)
{
    if (client == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.28d15942e45b4555");
    }
    const Platform::Network::HttpResult result = client->SendText(text);
    if (result.code != HttpResultCode::Success)
    {
        // Separates a text that was refused from a connection that failed: these two codes become
        // InvalidArgument, the others ServiceUnavailable.
        const bool refused =
            result.code == HttpResultCode::InvalidRequest || result.code == HttpResultCode::ResponseTooLarge;
        return MakeLocalizedIntegrationStatus(refused ? IntegrationStatusCode::InvalidArgument
                                                      : IntegrationStatusCode::ServiceUnavailable,
                                              L"native.ca288a428f343801");
    }
    return IntegrationOk(L"");
}

} // namespace Orvex::Native::Integrations
