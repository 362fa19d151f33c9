#pragma once

#include "foundation/json/Json.h"
#include "foundation/text/Ascii.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The speech model catalog: the Fast models (speech model folders shipped as ZIP
// archives), the Smart models (single model files) and the Assistant models (GGUF files
// of the local assistant) a user may download. The Fast and Smart lists come from the
// catalog service when it answers, cached under A/"Tools"/"Speech"/"Catalog", else from
// the rows compiled in; the process assembles the catalog once and never changes it.
namespace Orvex::Native::Tools::Speech
{

enum class SpeechEngine : std::uint32_t
{
    Fast = 1,
    Smart = 2,
    Assistant = 3,
};

struct SpeechCatalogModel
{
    // Lookups ignore ASCII letter case.
    std::wstring id;
    // Also the base of the model's folder name.
    std::wstring displayName;
    SpeechEngine engine = SpeechEngine::Smart;
    std::wstring language;
    // One code or several joined by "," ("en-US", "multi", "mul").
    std::wstring languageCodes;
    std::wstring modelType;
    // Download size in mebibytes.
    double sizeMb = 0;
    std::wstring quality;
    std::wstring speed;
    // "zip", "bin" or "gguf": the download's file extension.
    std::wstring fileType;
    // Empty only for the built-in model.
    std::wstring downloadUrl;
    // 64 hexadecimal digits, or empty when the download is not checked against one.
    std::wstring checksumSha256;
    // The engine's preferred (default) model.
    bool recommended = false;
    std::wstring version;
    std::wstring notes;
};

using SpeechCatalogModels = std::vector<SpeechCatalogModel>;

// The id of the model that ships with the application (a Smart model file).
inline constexpr std::wstring_view kBuiltInSmartModelId = L"smart-bundled-tiny-en";

// Payloads and cache files larger than this are refused.
inline constexpr std::size_t kSpeechCatalogPayloadLimit = 2097152;

namespace CatalogEndpoints
{
inline constexpr std::wstring_view kServiceOrigin = L"https://speech-models.orvex.invalid";
inline constexpr std::wstring_view kFastModelCatalogPath = L"/api/speechToTextModelsFast";
inline constexpr std::wstring_view kSmartModelCatalogPath = L"/api/speechToTextModelsSmart";
inline constexpr std::wstring_view kFastModelCatalogUrl =
    L"https://speech-models.orvex.invalid/api/speechToTextModelsFast";
inline constexpr std::wstring_view kSmartModelCatalogUrl =
    L"https://speech-models.orvex.invalid/api/speechToTextModelsSmart";
} // namespace CatalogEndpoints

// The address a catalog load asks for `engine`'s list: the service origin (or the
// override) followed by the engine's path; engines other than Fast ask for the Smart list.
std::wstring SpeechCatalogEndpointUrl(SpeechEngine engine);
// Replaces the service origin ("https://host:port") for the whole process; an empty
// text goes back to the built-in one. Test programs point it at a loopback server.
void SetSpeechCatalogServiceOrigin(std::wstring_view origin);

// The 17 rows compiled into the library, in their fixed order (Assistant, Fast, Smart,
// then the built-in model).
std::span<const SpeechCatalogModel> BuiltInSpeechCatalog();

// The process-wide catalog, assembled by LoadSpeechCatalog on the first call; callers
// racing the first call wait for it. Never changes afterwards, so readers need no lock.
const SpeechCatalogModels& SpeechCatalog();

// Assembles a catalog now: the Fast list, the Smart list, the built-in Assistant rows,
// and the built-in model unless a list already names it.
SpeechCatalogModels LoadSpeechCatalog();

// One engine's list: a valid cache file (of any age), else the service's answer (which
// then replaces the cache), else that engine's built-in rows without the built-in model.
SpeechCatalogModels LoadSpeechCatalogForEngine(SpeechEngine engine);

// Reads a catalog service payload for `engine`'s list into `out` (emptied first). True
// when at least one model was read.
bool ParseSpeechCatalogPayload(std::string_view payload, SpeechEngine engine, SpeechCatalogModels& out);

// The trimmed text of a string member (keys ignore ASCII case); empty otherwise.
std::wstring ReadJsonWideString(const Core::Security::JsonValue& object, std::string_view key);
// The trimmed text of a string member, or the trimmed non-empty strings of an array
// member joined by ","; empty otherwise.
std::wstring ReadJsonWideStringList(const Core::Security::JsonValue& object, std::string_view key);
// The text of valid UTF-8 bytes; empty for no bytes or invalid UTF-8.
std::wstring WideFromUtf8(const char* bytes, std::size_t length);

// Letter case of model ids and file types: ASCII only, never the process locale.
inline std::wstring ToUpper(std::wstring_view text)
{
    return Core::Text::AsciiUppered(text);
}
inline bool TextEqualsOrdinalIgnoreCase(std::wstring_view a, std::wstring_view b) noexcept
{
    return Core::Text::EqualsIgnoringAsciiCase(a, b);
}

// The first record of the catalog (by default the process-wide one) whose id matches
// ignoring case, or null. The pointer stays valid for as long as the catalog.
const SpeechCatalogModel* FindCatalogModel(std::wstring_view id);
const SpeechCatalogModel* FindCatalogModel(std::span<const SpeechCatalogModel> catalog, std::wstring_view id);
// The engine's first recommended record, else its first record, else the catalog's
// first record; null only for an empty catalog (the assembled catalog never is).
const SpeechCatalogModel* DefaultCatalogModel(SpeechEngine engine);
const SpeechCatalogModel* DefaultCatalogModel(std::span<const SpeechCatalogModel> catalog, SpeechEngine engine);

// A catalog as the components that look models up see it: the process-wide catalog in
// the engine, any list in tests. Called only when a lookup is needed.
using SpeechCatalogSource = std::function<const SpeechCatalogModels&()>;
SpeechCatalogSource ProcessSpeechCatalog();

// Language codes. The primary code of "en-US" or "en_US" is "en"; letters are lowered,
// and "multilingual" becomes "multi".
std::wstring PrimaryLanguageCode(std::wstring_view text);
// The primary codes of a record's codes, split at white space and ",/;|", in order.
std::vector<std::wstring> ModelLanguageCodes(std::wstring_view languageCodes);
// True when the request is empty or "auto", when the model lists no code, or when one
// of its codes is "multi" or the requested primary code.
bool ModelSupportsLanguage(std::wstring_view languageCodes, std::wstring_view language);

} // namespace Orvex::Native::Tools::Speech
