// The catalog service's JSON payload: {"schemaVersion": 1, "engine": "fast" | "smart",
// "models": [...]}. Keys ignore ASCII case, unknown keys are ignored, and a model
// without an id or a download address is left out.

#include "tools/src/speech/SpeechCatalog.h"

#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Tools::Speech
{
namespace
{

using Core::Security::JsonValue;

// Text that is not valid UTF-8 comes out empty, so the readers below treat it just like an absent
// member.
std::wstring TrimmedWide(const std::string& utf8)
{
    return std::wstring(Core::Text::TrimNameWhiteSpace(WideFromUtf8(utf8.data(), utf8.size())));
}

// The size may be written as a fraction (141.1) or as a whole number (40), which the JSON layer
// hands out as different types, so both are tried. An absent member or one of another type gives
// 0.
double ReadSizeMb(const JsonValue& object)
{
    const JsonValue* value = object.FindInsensitive("sizeMb");
    if (const double* number = Core::Security::JsonNumber(value))
    {
        return *number;
    }
    if (const std::int64_t* integer = Core::Security::JsonInteger(value))
    {
        return static_cast<double>(*integer);
    }
    return 0;
}

} // namespace

std::wstring WideFromUtf8(const char* bytes, std::size_t length)
{
    std::wstring wide;
    // The length is tested first, so `bytes` is not looked at when there are none. On a failed
    // conversion a new empty string is returned, not whatever `wide` may hold by then.
    if (length == 0 || !Core::Text::TryUtf8ToWide(std::string_view(bytes, length), wide))
    {
        return {};
    }
    return wide;
}

std::wstring ReadJsonWideString(const JsonValue& object, std::string_view key)
{
    const std::string* text = Core::Security::JsonString(object.FindInsensitive(key));
    return text != nullptr ? TrimmedWide(*text) : std::wstring();
}

// A single string is returned without being split, since ModelLanguageCodes does that later. An
// array such as ["en-US", 5, " ", "hi-IN"] becomes "en-US,hi-IN": the number and the blank entry
// are dropped and leave no stray comma.
std::wstring ReadJsonWideStringList(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.FindInsensitive(key);
    if (const std::string* text = Core::Security::JsonString(value))
    {
        return TrimmedWide(*text);
    }
    std::wstring joined;
    if (const JsonValue::Array* items = Core::Security::JsonArrayValue(value))
    {
        for (const JsonValue& item : *items)
        {
            const std::string* text = item.String();
            if (text == nullptr)
            {
                continue;
            }
            std::wstring code = TrimmedWide(*text);
            if (code.empty())
            {
                continue;
            }
            if (!joined.empty())
            {
                joined += L',';
            }
            joined += code;
        }
    }
    return joined;
}

// Whenever this returns false, `out` is empty. A well-formed payload without a usable model also
// counts as a failure, which sends LoadSpeechCatalogForEngine on to its next source.
bool ParseSpeechCatalogPayload(std::string_view payload, SpeechEngine engine, SpeechCatalogModels& out)
{
    out.clear();
    JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(payload, root, error, kSpeechCatalogPayloadLimit) || root.ObjectValue() == nullptr)
    {
        return false;
    }
    const std::int64_t* schema = Core::Security::JsonInteger(root.FindInsensitive("schemaVersion"));
    const std::string* listEngine = Core::Security::JsonString(root.FindInsensitive("engine"));
    const bool fast = engine == SpeechEngine::Fast;
    // The version must be the integer 1, and the list must name the expected engine. This keeps a
    // Smart payload from being read as Fast models; every engine other than Fast expects "smart".
    if (schema == nullptr || *schema != 1 || listEngine == nullptr ||
        !Core::Text::EqualsIgnoringAsciiCase(std::string_view(*listEngine), fast ? "fast" : "smart"))
    {
        return false;
    }
    const JsonValue::Array* models = Core::Security::JsonArrayValue(root.FindInsensitive("models"));
    if (models == nullptr)
    {
        return false;
    }
    for (const JsonValue& object : *models)
    {
        // A bad entry is skipped and does not fail the payload, so one broken record does not cost
        // the user the rest of the list.
        if (object.ObjectValue() == nullptr)
        {
            continue;
        }
        SpeechCatalogModel model;
        model.id = ReadJsonWideString(object, "id");
        model.downloadUrl = ReadJsonWideString(object, "downloadUrl");
        if (model.id.empty() || model.downloadUrl.empty())
        {
            continue;
        }
        model.displayName = ReadJsonWideString(object, "displayName");
        // The name must not stay empty because the model's folder name is based on it.
        if (model.displayName.empty())
        {
            model.displayName = model.id;
        }
        // Taken from the caller, not from the record; the payload names its engine once for the
        // whole list.
        model.engine = engine;
        model.language = ReadJsonWideString(object, "language");
        model.languageCodes = ReadJsonWideStringList(object, "languageCodes");
        // Three keys are tried in turn and the first with any text wins. If all are empty the
        // codes stay empty, and ModelSupportsLanguage then accepts every language for this model.
        if (model.languageCodes.empty())
        {
            model.languageCodes = ReadJsonWideStringList(object, "supportedLanguages");
        }
        if (model.languageCodes.empty())
        {
            model.languageCodes = ReadJsonWideString(object, "languageCode");
        }
        model.modelType = ReadJsonWideString(object, "modelType");
        model.sizeMb = ReadSizeMb(object);
        model.quality = ReadJsonWideString(object, "quality");
        model.speed = ReadJsonWideString(object, "speed");
        model.fileType = ReadJsonWideString(object, "fileType");
        if (model.fileType.empty())
        {
            model.fileType = fast ? L"zip" : L"bin";
        }
        model.checksumSha256 = ReadJsonWideString(object, "checksumSha256");
        const bool* recommended = Core::Security::JsonBoolean(object.FindInsensitive("recommended"));
        // Only a JSON true counts; an absent member or a value of another type means not
        // recommended.
        model.recommended = recommended != nullptr && *recommended;
        model.version = ReadJsonWideString(object, "version");
        model.notes = ReadJsonWideString(object, "notes");
        // Records with the same id are all kept in payload order, and FindCatalogModel returns the
        // first.
        out.push_back(std::move(model));
    }
    return !out.empty();
}

} // namespace Orvex::Native::Tools::Speech
