/*
 * Assembles the model catalog from a cache file, an HTTP answer or the compiled-in table, and
 * serves lookups on the result. A lookup without a catalog argument goes through SpeechCatalog,
 * whose first call runs LoadSpeechCatalog and so may read files and wait for the network. Each of
 * the two service lists is loaded on its own, so one can come from the cache while the other falls
 * back to the table. The shared state is that one catalog and the origin override, which a mutex
 * guards. An override has to be set before the first lookup to affect the process-wide catalog.
 */
#include "tools/src/speech/SpeechCatalog.h"

#include "foundation/network/HttpClient.h"
#include "tools/src/speech/SpeechStoragePaths.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// Ten seconds for each request. The Fast and Smart requests run one after the other, so a first
// load without usable cache files can spend this limit twice.
constexpr std::uint32_t kCatalogRequestTimeoutMilliseconds = 10000;

// The arguments of these macros must be wide string literals: the compiler joins adjacent
// literals, which a variable would not allow.
#define ORVEX_FAST_ARCHIVE(file) L"https://alphacephei.com/vosk/models/" file
#define ORVEX_SMART_FILE(file) L"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/" file L"?download=true"
#define ORVEX_GGUF_FILE(repository, file) L"https://huggingface.co/" repository L"/resolve/main/" file
#define ORVEX_GEMMA_TERMS L"https://ai.google.dev/gemma/terms"

// Fields in declaration order: id, displayName, engine, language, languageCodes,
// modelType, sizeMb, quality, speed, fileType, downloadUrl, checksumSha256,
// recommended, version, notes. The downloads are not checked against digests here: the
// files offered at these addresses could not be measured where this table was made.
const SpeechCatalogModel kBuiltInSpeechCatalog[] = {
    {L"assistant-gemma3-270m-q4", L"Gemma 3 270M", SpeechEngine::Assistant, L"Multilingual", L"mul",
     L"270M QAT Q4_0", 230.22711181640625, L"Basic", L"Fast", L"gguf",
     ORVEX_GGUF_FILE(L"ggml-org/gemma-3-270m-it-qat-GGUF", L"gemma-3-270m-it-qat-Q4_0.gguf"), L"", false, L"1",
     L"Local assistant for simple tasks. Gemma terms: " ORVEX_GEMMA_TERMS},
    {L"assistant-qwen3-06b-q4", L"Qwen3 0.6B", SpeechEngine::Assistant, L"Multilingual", L"mul", L"0.6B Q4_K_M",
     378.32781982421875, L"Standard", L"Fast", L"gguf",
     ORVEX_GGUF_FILE(L"unsloth/Qwen3-0.6B-GGUF", L"Qwen3-0.6B-Q4_K_M.gguf"), L"", true, L"1",
     L"Lightweight local multilingual assistant. Apache 2.0."},
    {L"assistant-gemma3-1b-q4", L"Gemma 3 1B", SpeechEngine::Assistant, L"Multilingual", L"mul", L"1B QAT Q4_0",
     687.0513916015625, L"Standard", L"Fast", L"gguf",
     ORVEX_GGUF_FILE(L"ggml-org/gemma-3-1b-it-qat-GGUF", L"gemma-3-1b-it-qat-Q4_0.gguf"), L"", false, L"1",
     L"Local assistant. Gemma terms: " ORVEX_GEMMA_TERMS},
    {L"assistant-qwen3-17b-q4", L"Qwen3 1.7B", SpeechEngine::Assistant, L"Multilingual", L"mul", L"1.7B Q4_K_M",
     1056.1079711914062, L"High", L"Balanced", L"gguf",
     ORVEX_GGUF_FILE(L"unsloth/Qwen3-1.7B-GGUF", L"Qwen3-1.7B-Q4_K_M.gguf"), L"", false, L"1",
     L"Local multilingual assistant. Apache 2.0."},
    {L"assistant-qwen35-4b-q4", L"Qwen3.5 4B", SpeechEngine::Assistant, L"Multilingual", L"mul", L"4B Q4_K_M",
     2582.09, L"High", L"Balanced", L"gguf", ORVEX_GGUF_FILE(L"unsloth/Qwen3.5-4B-GGUF", L"Qwen3.5-4B-Q4_K_M.gguf"),
     L"", true, L"1", L"Local multilingual assistant. Apache 2.0."},
    {L"fast-small-en-us-0-15", L"Fast English Small En Us 0.15", SpeechEngine::Fast, L"English", L"en-US", L"small",
     40, L"Standard", L"Fast", L"zip", ORVEX_FAST_ARCHIVE(L"vosk-model-small-en-us-0.15.zip"), L"", true, L"0.15",
     L"Lightweight offline speech model for Fast captions. License: Apache 2.0."},
    {L"fast-small-en-in-0-4", L"Fast Indian English Small En In 0.4", SpeechEngine::Fast, L"Indian English",
     L"en-IN", L"small", 36, L"Standard", L"Fast", L"zip", ORVEX_FAST_ARCHIVE(L"vosk-model-small-en-in-0.4.zip"), L"",
     true, L"0.4", L"Lightweight offline speech model for Indian English. License: Apache 2.0."},
    {L"fast-small-hi-0-22", L"Fast Hindi Small Hi 0.22", SpeechEngine::Fast, L"Hindi", L"hi-IN", L"small", 42,
     L"Standard", L"Fast", L"zip", ORVEX_FAST_ARCHIVE(L"vosk-model-small-hi-0.22.zip"), L"", true, L"0.22",
     L"Lightweight offline speech model for Hindi. License: Apache 2.0."},
    {L"fast-en-us-0-22", L"Fast English Accurate En Us 0.22", SpeechEngine::Fast, L"English", L"en-US", L"large",
     1843.2, L"High", L"Slower", L"zip", ORVEX_FAST_ARCHIVE(L"vosk-model-en-us-0.22.zip"), L"", false, L"0.22",
     L"Accurate offline US English speech model. License: Apache 2.0."},
    {L"fast-hi-0-22", L"Fast Hindi Accurate Hi 0.22", SpeechEngine::Fast, L"Hindi", L"hi-IN", L"large", 1536,
     L"High", L"Slower", L"zip", ORVEX_FAST_ARCHIVE(L"vosk-model-hi-0.22.zip"), L"", false, L"0.22",
     L"Large offline speech model for Hindi. License: Apache 2.0."},
    {L"smart-base", L"Smart Base Multilingual", SpeechEngine::Smart, L"Multilingual", L"multi", L"base", 141.1,
     L"Standard", L"Fast", L"bin", ORVEX_SMART_FILE(L"ggml-base.bin"), L"", true, L"main",
     L"Public multilingual speech model. License: MIT."},
    {L"smart-base-en", L"Smart Base English", SpeechEngine::Smart, L"English", L"en", L"base", 141.1, L"Standard",
     L"Fast", L"bin", ORVEX_SMART_FILE(L"ggml-base.en.bin"), L"", true, L"main",
     L"Public English speech model. License: MIT."},
    {L"smart-large-v3-turbo-q5-0", L"Smart Large V3 Turbo Multilingual Q5_0", SpeechEngine::Smart, L"Multilingual",
     L"multi", L"large", 547.4, L"Very High Quantized", L"Medium", L"bin",
     ORVEX_SMART_FILE(L"ggml-large-v3-turbo-q5_0.bin"), L"", true, L"main",
     L"Public high-accuracy speech model. License: MIT."},
    {L"smart-small", L"Smart Small Multilingual", SpeechEngine::Smart, L"Multilingual", L"multi", L"small", 465,
     L"Good", L"Medium", L"bin", ORVEX_SMART_FILE(L"ggml-small.bin"), L"", false, L"main",
     L"Public multilingual speech model. License: MIT."},
    {L"smart-small-en", L"Smart Small English", SpeechEngine::Smart, L"English", L"en", L"small", 465, L"Good",
     L"Medium", L"bin", ORVEX_SMART_FILE(L"ggml-small.en.bin"), L"", false, L"main",
     L"Public English speech model. License: MIT."},
    {L"smart-tiny-en", L"Smart Tiny English", SpeechEngine::Smart, L"English", L"en", L"tiny", 74.1, L"Basic",
     L"Fastest", L"bin", ORVEX_SMART_FILE(L"ggml-tiny.en.bin"), L"", false, L"main",
     L"Public English speech model. License: MIT."},
    {L"smart-bundled-tiny-en", L"Whisper tiny.en offline", SpeechEngine::Smart, L"English", L"en", L"tiny", 74.1,
     L"Basic", L"Fastest", L"bin", L"", L"", true, L"bundled", L"Bundled English speech model included with Orvex."},
};

#undef ORVEX_FAST_ARCHIVE
#undef ORVEX_SMART_FILE
#undef ORVEX_GGUF_FILE
#undef ORVEX_GEMMA_TERMS

// A function-local static is built on first use, so the origin can be set or read even while other
// files' static objects are still being initialized.
std::mutex& OriginMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold OriginMutex for every access, reads included, because this returns the shared string itself
// and not a copy. Empty means that no override is set.
std::wstring& OriginOverride()
{
    static std::wstring origin;
    return origin;
}

// Compares ids the same way as FindCatalogModel, so a service list that writes the id in capitals
// still counts as naming the built-in model.
bool IsBuiltInModelId(std::wstring_view id) noexcept
{
    return TextEqualsOrdinalIgnoreCase(id, kBuiltInSmartModelId);
}

// Every engine other than Fast shares the Smart file, matching the choice made in
// SpeechCatalogEndpointUrl. The loader takes an empty path to mean that there is no cache, and
// then skips both reading and writing.
fs::path CachePath(SpeechEngine engine)
{
    return ResolveSpeechDataPath({L"Tools", L"Speech", L"Catalog",
                                  engine == SpeechEngine::Fast ? L"fast-catalog-current.json"
                                                               : L"smart-catalog-current.json"});
}

// The whole file when it opens, reads and is not over the payload limit.
bool ReadCache(const fs::path& path, std::string& content)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        return false;
    }
    // One byte more than the limit is asked for, so that an oversized file can be told from one
    // that just fits. A file of 2097152 bytes gives that count and passes; a longer one gives
    // 2097153 and is refused without reading the rest.
    content.resize(kSpeechCatalogPayloadLimit + 1);
    input.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Reaching the end of a shorter file sets the fail and end bits but not the bad bit, so only a
    // real read error is caught here.
    if (input.bad())
    {
        return false;
    }
    // Cuts the buffer down to the bytes read; otherwise the parser would get the zero padding
    // after the JSON text.
    content.resize(static_cast<std::size_t>(input.gcount()));
    return content.size() <= kSpeechCatalogPayloadLimit;
}

// Best effort: the caller already holds the parsed models, so a failure here is not reported and
// only means that a later load may have to ask the service again.
void WriteCache(const fs::path& path, std::string_view body)
{
    std::error_code error;
    // Directories that already exist are not an error, so this also covers the usual case of
    // replacing an older file.
    fs::create_directories(path.parent_path(), error);
    if (error)
    {
        return;
    }
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output.write(body.data(), static_cast<std::streamsize>(body.size()));
}

// Leaves `body` untouched unless the answer has a 2xx status and some content. Whether that
// content is a usable catalog is decided by ParseSpeechCatalogPayload.
bool FetchCatalog(SpeechEngine engine, std::string& body)
{
    const std::wstring url = SpeechCatalogEndpointUrl(engine);
    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = url;
    request.timeoutMilliseconds = kCatalogRequestTimeoutMilliseconds;
    // The same limit that ReadCache and the parser apply, so an accepted answer can be read back
    // from the cache later.
    request.maxResponseBytes = kSpeechCatalogPayloadLimit;
    request.followRedirects = true;
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult result = Platform::Network::SendHttpRequest(request, response);
    if (result.code != Platform::Network::HttpResultCode::Success || response.statusCode < 200 ||
        response.statusCode > 299 || response.body.empty())
    {
        return false;
    }
    body = std::move(response.body);
    return true;
}

// The order of the catalog decides between several matches. The result points into the caller's
// storage, so it dangles once that storage is destroyed or a vector behind it reallocates.
template <typename Predicate>
const SpeechCatalogModel* FirstWhere(std::span<const SpeechCatalogModel> catalog, Predicate predicate)
{
    for (const SpeechCatalogModel& model : catalog)
    {
        if (predicate(model))
        {
            return &model;
        }
    }
    return nullptr;
}

} // namespace

std::wstring SpeechCatalogEndpointUrl(SpeechEngine engine)
{
    std::wstring url;
    {
        // The override is copied inside this small scope, so the lock is not held while the
        // address is put together and a concurrent change cannot alter the copy.
        std::lock_guard lock(OriginMutex());
        url = OriginOverride();
    }
    if (url.empty())
    {
        url = CatalogEndpoints::kServiceOrigin;
    }
    // Both paths begin with a slash, so an origin must be given without one at its end.
    url += engine == SpeechEngine::Fast ? CatalogEndpoints::kFastModelCatalogPath
                                        : CatalogEndpoints::kSmartModelCatalogPath;
    return url;
}

// Affects only addresses built afterwards. A catalog that SpeechCatalog has already assembled
// stays as it is, and a valid cache file is still used before any address is asked.
void SetSpeechCatalogServiceOrigin(std::wstring_view origin)
{
    std::lock_guard lock(OriginMutex());
    OriginOverride() = origin;
}

// The rows live as long as the process, so pointers into the span may be kept. They are built
// during static initialization, so another file's static initializer must not rely on them.
std::span<const SpeechCatalogModel> BuiltInSpeechCatalog()
{
    return kBuiltInSpeechCatalog;
}

const SpeechCatalogModels& SpeechCatalog()
{
    // The language runs this initializer once, even with racing callers. If it throws, nothing is
    // stored and the next call tries again.
    static const SpeechCatalogModels catalog = LoadSpeechCatalog();
    return catalog;
}

SpeechCatalogSource ProcessSpeechCatalog()
{
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the reference handed out by the std::function would not refer to the process-wide catalog.
    // Creating the source loads nothing; the first call of it does.
    return [] () -> const SpeechCatalogModels& { return SpeechCatalog(); };
}

// The order Fast, Smart, Assistant, built-in model is what the first-match lookups see. With
// neither cache nor service this gives 5 + 6 + 5 + 1 = 17 rows, the same rows as the table but in
// a different order.
SpeechCatalogModels LoadSpeechCatalog()
{
    SpeechCatalogModels catalog = LoadSpeechCatalogForEngine(SpeechEngine::Fast);
    SpeechCatalogModels smart = LoadSpeechCatalogForEngine(SpeechEngine::Smart);
    catalog.insert(catalog.end(), std::make_move_iterator(smart.begin()), std::make_move_iterator(smart.end()));
    for (const SpeechCatalogModel& model : kBuiltInSpeechCatalog)
    {
        if (model.engine == SpeechEngine::Assistant)
        {
            catalog.push_back(model);
        }
    }
    // A service list may carry its own row for the built-in id. That row is then kept, and adding
    // the compiled one would only create a duplicate that FindCatalogModel could not reach.
    if (FirstWhere(catalog, [](const SpeechCatalogModel& model) { return IsBuiltInModelId(model.id); }) == nullptr)
    {
        // The result is dereferenced without a test because the table's last row has this id.
        // Removing or renaming that row would make this a null dereference.
        catalog.push_back(*FirstWhere(kBuiltInSpeechCatalog,
                                      [](const SpeechCatalogModel& model) { return IsBuiltInModelId(model.id); }));
    }
    return catalog;
}

SpeechCatalogModels LoadSpeechCatalogForEngine(SpeechEngine engine)
{
    const fs::path cache = CachePath(engine);
    SpeechCatalogModels models;
    std::string payload;
    // The parser also checks the engine named in the payload, so a file holding the other list is
    // passed over like a damaged one.
    if (!cache.empty() && ReadCache(cache, payload) && ParseSpeechCatalogPayload(payload, engine, models))
    {
        return models;
    }
    if (FetchCatalog(engine, payload) && ParseSpeechCatalogPayload(payload, engine, models))
    {
        if (!cache.empty())
        {
            // Written only after a successful parse, so an unusable answer cannot replace the
            // cache. The raw payload is stored, and later loads parse it again.
            WriteCache(cache, payload);
        }
        return models;
    }
    models.clear();
    // Asking for Assistant here yields the Smart rows; LoadSpeechCatalog adds the Assistant rows
    // itself.
    const SpeechEngine listed = engine == SpeechEngine::Fast ? SpeechEngine::Fast : SpeechEngine::Smart;
    for (const SpeechCatalogModel& model : kBuiltInSpeechCatalog)
    {
        // The built-in model is left out because LoadSpeechCatalog appends it at the end, after
        // checking whether a list names it.
        if (model.engine == listed && !IsBuiltInModelId(model.id))
        {
            models.push_back(model);
        }
    }
    return models;
}

const SpeechCatalogModel* FindCatalogModel(std::wstring_view id)
{
    return FindCatalogModel(SpeechCatalog(), id);
}

const SpeechCatalogModel* FindCatalogModel(std::span<const SpeechCatalogModel> catalog, std::wstring_view id)
{
    return FirstWhere(catalog, [id](const SpeechCatalogModel& model) { return TextEqualsOrdinalIgnoreCase(model.id, id); });
}

const SpeechCatalogModel* DefaultCatalogModel(SpeechEngine engine)
{
    return DefaultCatalogModel(SpeechCatalog(), engine);
}

// With the compiled rows, Assistant gives "assistant-qwen3-06b-q4": the 270M row stands before it
// but is not recommended. Fast gives "fast-small-en-us-0-15" and Smart gives "smart-base".
const SpeechCatalogModel* DefaultCatalogModel(std::span<const SpeechCatalogModel> catalog, SpeechEngine engine)
{
    if (const SpeechCatalogModel* recommended = FirstWhere(
            catalog, [engine](const SpeechCatalogModel& m) { return m.engine == engine && m.recommended; }))
    {
        return recommended;
    }
    if (const SpeechCatalogModel* first =
            FirstWhere(catalog, [engine](const SpeechCatalogModel& m) { return m.engine == engine; }))
    {
        return first;
    }
    // This last resort can belong to another engine, so a caller that needs a matching one must
    // check the record's engine.
    return catalog.empty() ? nullptr : &catalog.front();
}

} // namespace Orvex::Native::Tools::Speech
