#pragma once

#include "runtime/integrations/IntegrationTypes.h"

#include <string>
#include <string_view>

// The whole content of a data source's location as wide text: a local file, or one
// GET request to an HTTP or HTTPS address with the API key placed where the
// definition says. No state and no lock; a fetch blocks for at most its time-out, so
// callers never hold a session lock around it.
namespace Orvex::Native::Integrations
{

inline constexpr std::uint64_t MaxDataSourceBytes = 16777216;
inline constexpr std::uint32_t DataSourceRequestTimeoutMilliseconds = 15000;

// Begins with "http://" or "https://" exactly (case and leading blanks count).
bool LooksLikeHttpUrl(std::wstring_view text) noexcept;

// Reads the file or fetches the address, strips a UTF-8 byte-order mark and decodes
// strict UTF-8 into `text` (cleared first).
IntegrationStatus ReadSourceUtf8(const DataSourceDefinition& definition, std::wstring& text);

// The address with the trimmed API key in its "{apiKey}"/"{apikey}" placeholders and,
// for the query-parameter placement without a placeholder, as a parameter.
std::wstring ResolveApiKeyUrl(std::wstring_view address, const DataSourceDefinition& definition);

// The address to fetch for a spreadsheet document. `documentPrefix` ("https://host/")
// is the spreadsheet service's document prefix from the services configuration; an
// empty prefix matches no address, so every address is fetched as given.
std::wstring ResolveGoogleSheetsCsvUrl(const DataSourceDefinition& definition, std::wstring_view documentPrefix);

// base [?|&] name=value fragment; an empty value leaves the address unchanged.
std::wstring AppendQueryParameter(std::wstring_view address, std::wstring_view name, std::wstring_view value);

// The raw value of the first parameter named `name` (ASCII case ignored), or empty.
std::wstring QueryValue(std::wstring_view query, std::wstring_view name);

std::wstring ApiKeyNameOrDefault(const DataSourceDefinition& definition, std::wstring_view defaultName);

// Percent-encoded UTF-8; empty when the text holds a value that is not a Unicode
// scalar.
std::wstring UrlEncode(std::wstring_view text);

} // namespace Orvex::Native::Integrations
