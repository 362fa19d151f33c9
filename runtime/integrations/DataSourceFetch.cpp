/*
 * Turns the location in a definition into text and builds the addresses that carry an API key.
 * ReadSourceUtf8 chooses between FetchHttp and ReadLocalFile; both limit the content to
 * MaxDataSourceBytes and end in Decode. FetchHttp first lets ResolveApiKeyUrl put the key into the
 * address and then adds it as a header or bearer token where the placement asks for that.
 * ResolveGoogleSheetsCsvUrl rewrites a spreadsheet address into its CSV export form. The functions
 * share no state, so they need no lock.
 */
#include "runtime/integrations/DataSourceFetch.h"

#include "foundation/network/HttpClient.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <array>
#include <fstream>

namespace Orvex::Native::Integrations
{
namespace
{

using Code = IntegrationStatusCode;

std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

// Unlike starts_with, an empty prefix matches nothing. ResolveGoogleSheetsCsvUrl relies on this
// when no document prefix is configured.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would insert without end.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::wstring::npos)
    {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// Empty content, or a byte-order mark alone, is a success with empty text. fromNetwork changes
// nothing but the message for invalid UTF-8.
IntegrationStatus Decode(std::string bytes, bool fromNetwork, std::wstring& text)
{
    std::string_view view = bytes;
    if (view.starts_with("\xEF\xBB\xBF"))
    {
        view.remove_prefix(3);
    }
    text.clear();
    if (view.empty())
    {
        return IntegrationOk({});
    }
    if (!Core::Text::TryUtf8ToWide(view, text))
    {
        text.clear();
        return fromNetwork ? MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.265168eff61f5649")
                           : MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.82b468611c17a4f6");
    }
    return IntegrationOk({});
}

IntegrationStatus FetchHttp(std::wstring_view pathText, const DataSourceDefinition& definition, std::wstring& text)
{
    text.clear();
    const std::wstring address = ResolveApiKeyUrl(pathText, definition);
    if (!LooksLikeHttpUrl(address))
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidArgument, L"native.de2a0a206c2dea77");
    }
    const std::wstring key = Trimmed(definition.apiKey);
    const std::wstring headerName = ApiKeyNameOrDefault(definition, L"X-API-Key");
    // Declared outside the branch that uses it, so it outlives the send whether the request copies
    // the headers or just refers to them.
    std::array<Platform::Network::HttpHeader, 1> header{Platform::Network::HttpHeader{headerName, key}};

    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = address;
    request.timeoutMilliseconds = DataSourceRequestTimeoutMilliseconds;
    request.maxResponseBytes = MaxDataSourceBytes;
    // Plain HTTP is allowed just for an address that asks for it itself. Redirects are not
    // followed, so an answer such as 302 ends as a failure.
    request.allowInsecureHttp = address.starts_with(L"http://");
    request.allowLoopbackHttp = false;
    request.followRedirects = false;
    // Placement decides about the header and the token, but not about placeholders:
    // ResolveApiKeyUrl has already filled those for every placement.
    if (!key.empty() && definition.apiKeyPlacement == ApiKeyPlacement::Header)
    {
        request.headers = header;
    }
    if (!key.empty() && definition.apiKeyPlacement == ApiKeyPlacement::Bearer)
    {
        request.bearerToken = key;
    }
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult result = Platform::Network::SendHttpRequest(request, response);
    using Result = Platform::Network::HttpResultCode;
    if (result.code != Result::Success)
    {
        const bool badRequest = result.code == Result::InvalidRequest || result.code == Result::InvalidUrl;
        return IntegrationFailure(badRequest ? Code::InvalidArgument : Code::StorageFailure,
                                  result.code == Result::ResponseTooLarge
                                      ? L"Data-source response exceeds the supported size."
                                      : L"Data source could not be refreshed.");
    }
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        return MakeLocalizedIntegrationStatus(Code::StorageFailure, L"native.1eabb153191e0d30");
    }
    return Decode(std::move(response.body), true, text);
}

IntegrationStatus ReadLocalFile(const std::filesystem::path& path, std::wstring& text)
{
    text.clear();
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
    {
        return MakeLocalizedIntegrationStatus(Code::StorageFailure, L"native.381281a89d81cedd");
    }
    std::string bytes;
    std::array<char, 8192> chunk{};
    // The last block is usually short and sets the end and fail flags while still delivering
    // bytes, so the loop stops on an empty read, not on the flags. A file of 10000 bytes comes as
    // 8192, then 1808, then 0.
    for (;;)
    {
        stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(stream.gcount());
        if (got == 0 && !stream)
        {
            break;
        }
        // Checked before appending, so the buffer does not pass the limit. Exactly 16777216 bytes,
        // or 2048 full chunks, are accepted; one byte more is refused.
        if (bytes.size() + got > MaxDataSourceBytes)
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.9113001110dba77d");
        }
        bytes.append(chunk.data(), got);
    }
    // Reaching the end sets the fail flag too, so failure counts as a read error only when the end
    // was not reached.
    if (!stream.eof() && (stream.fail() || stream.bad()))
    {
        return MakeLocalizedIntegrationStatus(Code::StorageFailure, L"native.5a6428623c51e26b");
    }
    return Decode(std::move(bytes), false, text);
}

} // namespace

bool LooksLikeHttpUrl(std::wstring_view text) noexcept
{
    return text.starts_with(L"http://") || text.starts_with(L"https://");
}

IntegrationStatus ReadSourceUtf8(const DataSourceDefinition& definition, std::wstring& text)
{
    const std::wstring pathText = Core::Paths::ToWideText(definition.path);
    if (definition.urlMode || LooksLikeHttpUrl(pathText))
    {
        return FetchHttp(pathText, definition, text);
    }
    return ReadLocalFile(definition.path, text);
}

// Works on UTF-8 bytes, not characters: a blank becomes %20 and é, bytes C3 A9, becomes %C3%A9.
// Each byte gives at most three characters, hence the reserve.
std::wstring UrlEncode(std::wstring_view text)
{
    std::string utf8;
    for (const wchar_t c : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(c), utf8))
        {
            return {};
        }
    }
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char raw : utf8)
    {
        // Without the unsigned cast, a byte such as C3 could be negative, and the shift would
        // index in front of kHex.
        const auto byte = static_cast<unsigned char>(raw);
        if (Core::Text::IsAsciiAlphanumeric(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~')
        {
            encoded.push_back(static_cast<wchar_t>(byte));
        }
        else
        {
            encoded.push_back(L'%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

// The parameter goes in front of the fragment, because clients do not send what follows the # to
// the server. Adding k=v to host/a?x=1#f gives host/a?x=1&k=v#f. Name and value are encoded here,
// so callers pass them raw.
std::wstring AppendQueryParameter(std::wstring_view address, std::wstring_view name, std::wstring_view value)
{
    if (value.empty())
    {
        return std::wstring(address);
    }
    const std::size_t hash = address.find(L'#');
    const std::wstring_view base = address.substr(0, hash);
    const std::wstring_view fragment = hash == std::wstring_view::npos ? std::wstring_view() : address.substr(hash);
    std::wstring result(base);
    result += base.find(L'?') != std::wstring_view::npos ? L'&' : L'?';
    result += UrlEncode(name);
    result += L'=';
    result += UrlEncode(value);
    result += fragment;
    return result;
}

// For ?a=1&GID=7 and the name gid the result is 7. The first match decides even if it has no
// value, and percent codes stay undecoded.
std::wstring QueryValue(std::wstring_view query, std::wstring_view name)
{
    if (query.starts_with(L'?'))
    {
        query.remove_prefix(1);
    }
    for (;;)
    {
        const std::size_t amp = query.find(L'&');
        const std::wstring_view part = query.substr(0, amp);
        const std::size_t equals = part.find(L'=');
        if (Core::Text::EqualsIgnoringAsciiCase(part.substr(0, equals), name))
        {
            return equals == std::wstring_view::npos ? std::wstring() : std::wstring(part.substr(equals + 1));
        }
        if (amp == std::wstring_view::npos)
        {
            return {};
        }
        query.remove_prefix(amp + 1);
    }
}

std::wstring ApiKeyNameOrDefault(const DataSourceDefinition& definition, std::wstring_view defaultName)
{
    std::wstring name = Trimmed(definition.apiKeyName);
    return name.empty() ? std::wstring(defaultName) : name;
}

std::wstring ResolveApiKeyUrl(std::wstring_view address, const DataSourceDefinition& definition)
{
    const std::wstring key = Trimmed(definition.apiKey);
    if (key.empty())
    {
        return std::wstring(address);
    }
    // Looked up before the replacement removes the placeholders; otherwise a filled address would
    // get the key a second time as a parameter.
    const bool hadPlaceholder =
        address.find(L"{apiKey}") != std::wstring_view::npos || address.find(L"{apikey}") != std::wstring_view::npos;
    const std::wstring encoded = UrlEncode(key);
    std::wstring result(address);
    ReplaceAll(result, L"{apiKey}", encoded);
    ReplaceAll(result, L"{apikey}", encoded);
    if (definition.apiKeyPlacement == ApiKeyPlacement::QueryParameter && !hadPlaceholder)
    {
        // Takes the raw key, since AppendQueryParameter encodes it. The encoded form would be
        // encoded twice, turning a blank into %2520.
        return AppendQueryParameter(result, ApiKeyNameOrDefault(definition, L"api_key"), key);
    }
    return result;
}

// After the document prefix, spreadsheets/d/AB/edit#gid=12 becomes
// spreadsheets/d/AB/export?format=csv&gid=12. An address outside the prefix, or one that contains
// /pub or /export?, keeps its form and just gets the key.
std::wstring ResolveGoogleSheetsCsvUrl(const DataSourceDefinition& definition, std::wstring_view documentPrefix)
{
    static constexpr std::wstring_view kSheetPath = L"/spreadsheets/d/";
    const std::wstring address = Core::Paths::ToWideText(definition.path);
    const std::size_t sheetPath = address.find(kSheetPath);
    if (!StartsWith(address, documentPrefix) || sheetPath == std::wstring::npos)
    {
        return ResolveApiKeyUrl(address, definition);
    }
    if (address.find(L"/pub") != std::wstring::npos || address.find(L"/export?") != std::wstring::npos)
    {
        return ResolveApiKeyUrl(address, definition);
    }
    const std::size_t idStart = sheetPath + kSheetPath.size();
    const std::size_t idEnd = address.find_first_of(L"/?#", idStart);
    const std::wstring sheetId =
        address.substr(idStart, idEnd == std::wstring::npos ? std::wstring::npos : idEnd - idStart);
    if (sheetId.empty())
    {
        return address;
    }
    std::wstring gid;
    // A gid in the fragment goes before one in the query, which is looked at only when the
    // fragment gave none.
    const std::size_t hash = address.find(L'#');
    if (hash != std::wstring::npos)
    {
        gid = QueryValue(std::wstring_view(address).substr(hash + 1), L"gid");
    }
    const std::size_t question = address.find(L'?');
    if (gid.empty() && question != std::wstring::npos)
    {
        // The query ends at the fragment. A # in front of the ? is no such end, and the length
        // queryEnd - question would wrap around if it were used.
        const std::size_t queryEnd = hash == std::wstring::npos || hash < question ? std::wstring::npos : hash;
        gid = QueryValue(std::wstring_view(address).substr(
                             question, queryEnd == std::wstring::npos ? std::wstring_view::npos : queryEnd - question),
                         L"gid");
    }
    // A gid goes into the new address unencoded, so it may hold digits only; 12a is dropped as a
    // whole and 0 takes its place.
    for (const wchar_t c : gid)
    {
        if (!Core::Text::IsAsciiDigit(c))
        {
            gid.clear();
            break;
        }
    }
    std::wstring result = std::wstring(documentPrefix) + L"spreadsheets/d/" + sheetId + L"/export?format=csv&gid=" +
                          (gid.empty() ? std::wstring(L"0") : gid);
    // The key is added as the parameter key here, whatever placement and name the definition
    // holds.
    const std::wstring key = Trimmed(definition.apiKey);
    if (!key.empty())
    {
        result = AppendQueryParameter(result, L"key", key);
    }
    return result;
}

} // namespace Orvex::Native::Integrations
