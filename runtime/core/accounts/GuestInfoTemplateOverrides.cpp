/*
 * Checks template overrides and converts them between setting rows and a version 1 JSON document.
 * Encoding indexes the rows by name, proves that the two counts account for every row, reads the
 * entries into a snapshot, sorts them and writes JSON. Decoding parses the JSON into the same kind
 * of snapshot, sorts it and, for the row form, numbers the entries afresh. Both directions share
 * the key ranges, limits and order set at the top, so a change to one of them affects both. Each
 * rule broken gives the same InvalidState result and leaves the output empty.
 */
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"

#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

using Security::JsonValue;

constexpr std::wstring_view kElementPrefix = L"templateOverride.element.";
constexpr std::wstring_view kEffectPrefix = L"templateOverride.effect.";
constexpr std::int64_t kMaxEntries = 8192;
// Three rows for each entry of the two kinds plus the two count rows: 3 * 2 * 8192 + 2 = 49,154.
constexpr std::size_t kMaxRows = 3 * 2 * kMaxEntries + 2;
constexpr std::size_t kMaxIdCharacters = 512;
constexpr std::size_t kMaxValueCharacters = 65536;
// Tested before the text is converted, so an oversized one costs no UTF-8 copy. A text that passes
// can still exceed the byte limit.
constexpr std::size_t kMaxDocumentCharacters = 4194304;
// What the decoder reads; a longer document could be written but never read back.
constexpr std::size_t kMaxDocumentBytes = 2097152;

CoreResult InvalidOverrideSettings()
{
    return Localization::Failure(CoreErrorCode::InvalidState, L"native.90ebc3d8f99173bf");
}

// Both ends belong to the range, and one value inside it can be left out.
struct KeyRange
{
    std::int64_t first;
    std::int64_t last;
    // A value inside the range that names no property.
    std::int64_t excluded;

    bool Contains(std::int64_t key) const noexcept { return key >= first && key <= last && key != excluded; }
};

constexpr KeyRange kElementKeys{1, 79, 42};
// The excluded 0 lies below the range, so every key from 2 to 80 counts.
constexpr KeyRange kEffectKeys{2, 80, 0};

// The id member of either override kind.
std::wstring& IdOf(GuestInfoTemplateElementOverrideRecord& record)
{
    return record.nodeId;
}
const std::wstring& IdOf(const GuestInfoTemplateElementOverrideRecord& record)
{
    return record.nodeId;
}
std::wstring& IdOf(GuestInfoTemplateEffectOverrideRecord& record)
{
    return record.effectId;
}
const std::wstring& IdOf(const GuestInfoTemplateEffectOverrideRecord& record)
{
    return record.effectId;
}

// Once pairs are known to be distinct no two records compare equal, so the unstable std::sort
// still gives one fixed result. The pairs ("a", 7), ("a", 3), ("B", 9) become ("B", 9), ("a", 3),
// ("a", 7), since 'B' is a lower code point than 'a'.
template <typename Record> void SortById(std::vector<Record>& records)
{
    std::sort(records.begin(), records.end(), [](const Record& left, const Record& right) {
        // Code point order; wide texts here hold scalar values only.
        const int order = IdOf(left).compare(IdOf(right));
        return order != 0 ? order < 0 : left.key < right.key;
    });
}

using RowMap = std::map<std::wstring, const SettingValue*, std::less<>>;

// The upper bound also keeps the row arithmetic in the encoder far from overflow. On failure
// `count` may already hold the refused number.
bool ReadCount(const RowMap& rows, std::wstring_view prefix, std::int64_t& count)
{
    const auto row = rows.find(std::wstring(prefix) + L"count");
    if (row == rows.end() || row->second->kind != SettingValueKind::Int64)
    {
        return false;
    }
    count = row->second->int64Value;
    return count >= 0 && count <= kMaxEntries;
}

// The limit counts wide characters, not UTF-8 bytes, and `text` stays untouched on failure.
bool ReadText(const RowMap& rows, const std::wstring& key, std::wstring& text, std::size_t maximum, bool allowEmpty)
{
    const auto row = rows.find(key);
    if (row == rows.end() || row->second->kind != SettingValueKind::Text)
    {
        return false;
    }
    const std::wstring& value = row->second->textValue;
    if (value.size() > maximum || (!allowEmpty && value.empty()))
    {
        return false;
    }
    text = value;
    return true;
}

// The range is tested on the 64-bit value, before the cast, so a negative or huge number cannot
// wrap into a valid key.
bool ReadKey(const RowMap& rows, const std::wstring& key, const KeyRange& range, std::uint32_t& value)
{
    const auto row = rows.find(key);
    if (row == rows.end() || row->second->kind != SettingValueKind::Int64 || !range.Contains(row->second->int64Value))
    {
        return false;
    }
    value = static_cast<std::uint32_t>(row->second->int64Value);
    return true;
}

// Entries are looked up by the indices 0 to count - 1, so the numbering must have no gaps. With a
// count of 2, rows numbered 1 and 2 fail at once because entry 0 is missing.
template <typename Record>
bool ReadRows(const RowMap& rows, std::wstring_view prefix, std::wstring_view idName, std::int64_t count,
              const KeyRange& range, std::vector<Record>& records)
{
    std::set<std::pair<std::wstring, std::uint32_t>> seen;
    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::wstring entry = std::wstring(prefix) + std::to_wstring(i) + L".";
        Record record;
        // The duplicate test has to come last: it uses the id and key that the earlier reads fill
        // in.
        if (!ReadText(rows, entry + std::wstring(idName), IdOf(record), kMaxIdCharacters, false) ||
            !ReadKey(rows, entry + L"key", range, record.key) ||
            !ReadText(rows, entry + L"value", record.value, kMaxValueCharacters, true) ||
            !seen.emplace(IdOf(record), record.key).second)
        {
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

// Throws when the text cannot become UTF-8, which abandons the half-written document; the encoder
// catches this and turns it into its usual failure.
void WriteJsonText(Security::JsonWriter& json, std::wstring_view text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        throw std::invalid_argument("template override text is not valid Unicode");
    }
    json.String(utf8);
}

// An empty list still writes an empty array, because ReadJsonItems refuses a document that lacks
// either array.
template <typename Record>
void WriteJsonItems(Security::JsonWriter& json, std::string_view idName, const std::vector<Record>& records)
{
    json.BeginArray();
    for (const Record& record : records)
    {
        json.BeginObject().Key(idName);
        WriteJsonText(json, IdOf(record));
        json.Key("key").Integer(record.key).Key("value");
        WriteJsonText(json, record.value);
        json.EndObject();
    }
    json.EndArray();
}

// The length limits apply after conversion to wide text, as they do for rows. `text` may have
// changed even when this returns false.
bool ReadJsonString(const JsonValue* value, std::size_t minimum, std::size_t maximum, std::wstring& text)
{
    const std::string* utf8 = Security::JsonString(value);
    return utf8 != nullptr && Text::TryUtf8ToWide(*utf8, text) && text.size() >= minimum && text.size() <= maximum;
}

template <typename Record>
bool ReadJsonItems(const JsonValue& document, std::string_view arrayName, std::string_view idName,
                   std::vector<Record>& records, const KeyRange& range)
{
    const JsonValue::Array* items = Security::JsonArrayValue(document.Find(arrayName));
    // A missing member and one that is not an array both fail here; an empty array passes.
    if (items == nullptr || items->size() > static_cast<std::size_t>(kMaxEntries))
    {
        return false;
    }
    records.clear();
    std::set<std::pair<std::wstring, std::uint32_t>> seen;
    for (const JsonValue& item : *items)
    {
        Record record;
        const std::int64_t* key = Security::JsonInteger(item.Find("key"));
        if (item.ObjectValue() == nullptr || !ReadJsonString(item.Find(idName), 1, kMaxIdCharacters, IdOf(record)) ||
            key == nullptr || !range.Contains(*key) ||
            !ReadJsonString(item.Find("value"), 0, kMaxValueCharacters, record.value))
        {
            return false;
        }
        record.key = static_cast<std::uint32_t>(*key);
        // Pairs are compared after the strings are decoded, so two spellings of one id count as a
        // duplicate.
        if (!seen.emplace(IdOf(record), record.key).second)
        {
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

// Can return false with the elements already filled in, so the caller must reset the snapshot on
// failure.
bool Decode(std::wstring_view text, GuestInfoTemplateOverrideSnapshot& snapshot)
{
    if (text.size() > kMaxDocumentCharacters)
    {
        return false;
    }
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        return false;
    }
    JsonValue document;
    std::wstring error;
    if (!Security::ParseJson(utf8, document, error, kMaxDocumentBytes) || document.ObjectValue() == nullptr)
    {
        return false;
    }
    const std::int64_t* version = Security::JsonInteger(document.Find("version"));
    if (version == nullptr || *version != 1 ||
        !ReadJsonItems(document, "elements", "nodeId", snapshot.elements, kElementKeys) ||
        !ReadJsonItems(document, "effects", "effectId", snapshot.effects, kEffectKeys))
    {
        return false;
    }
    // The document may list its entries in any order, and the snapshot promises a sorted one.
    SortById(snapshot.elements);
    SortById(snapshot.effects);
    return true;
}

// The index is the position in the sorted list, so row numbers from before an encode are not kept.
// Two elements and no effects give 7 rows and 1 row, the 8 that the encoder's row check expects.
template <typename Record>
void AppendRows(std::vector<SourceSettingRecord>& settings, std::wstring_view prefix, std::wstring_view idName,
                const std::vector<Record>& records)
{
    settings.push_back({std::wstring(prefix) + L"count", SettingValue::Int64(static_cast<std::int64_t>(records.size()))});
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const std::wstring entry = std::wstring(prefix) + std::to_wstring(i) + L".";
        settings.push_back({entry + std::wstring(idName), SettingValue::Text(IdOf(records[i]))});
        settings.push_back({entry + L"key", SettingValue::Int64(records[i].key)});
        settings.push_back({entry + L"value", SettingValue::Text(records[i].value)});
    }
}

} // namespace

CoreResult EncodeGuestInfoTemplateOverrides(const std::vector<SourceSettingRecord>& settings, std::wstring& text)
{
    text.clear();
    if (settings.size() > kMaxRows)
    {
        return InvalidOverrideSettings();
    }
    // The map points at the values inside `settings` instead of copying them, so it must not
    // outlive that vector.
    RowMap rows;
    for (const SourceSettingRecord& setting : settings)
    {
        const std::wstring_view key = setting.key;
        // A row under a foreign prefix fails the whole call instead of being skipped, and so does
        // a repeated name.
        if ((!key.starts_with(kElementPrefix) && !key.starts_with(kEffectPrefix)) ||
            !rows.emplace(setting.key, &setting.value).second)
        {
            return InvalidOverrideSettings();
        }
    }
    std::int64_t elementCount = 0;
    std::int64_t effectCount = 0;
    // Names are unique and ReadRows finds each row by its exact name, so an equal total proves
    // that no stray row exists. Two elements and one effect need 3 * 2 + 3 * 1 + 2 = 11 rows; a
    // leftover row of element 5 would make 12.
    if (!ReadCount(rows, kElementPrefix, elementCount) || !ReadCount(rows, kEffectPrefix, effectCount) ||
        rows.size() != static_cast<std::size_t>(3 * elementCount + 3 * effectCount + 2))
    {
        return InvalidOverrideSettings();
    }
    GuestInfoTemplateOverrideSnapshot snapshot;
    if (!ReadRows(rows, kElementPrefix, L"nodeId", elementCount, kElementKeys, snapshot.elements) ||
        !ReadRows(rows, kEffectPrefix, L"effectId", effectCount, kEffectKeys, snapshot.effects))
    {
        return InvalidOverrideSettings();
    }
    SortById(snapshot.elements);
    SortById(snapshot.effects);
    // No overrides are stored as the empty text and not as a document with two empty arrays;
    // decoding maps it back.
    if (snapshot.elements.empty() && snapshot.effects.empty())
    {
        return CoreOk();
    }
    std::string json;
    try
    {
        Security::JsonWriter writer(json);
        writer.BeginObject().Key("version").Integer(1).Key("elements");
        WriteJsonItems(writer, "nodeId", snapshot.elements);
        writer.Key("effects");
        WriteJsonItems(writer, "effectId", snapshot.effects);
        writer.EndObject();
    }
    catch (const std::invalid_argument&)
    {
        return InvalidOverrideSettings();
    }
    std::wstring wide;
    // The limit applies to the finished UTF-8 size, which many long values can exceed although
    // each is within its own limit.
    if (json.size() > kMaxDocumentBytes || !Text::TryUtf8ToWide(json, wide))
    {
        return InvalidOverrideSettings();
    }
    text = std::move(wide);
    return CoreOk();
}

CoreResult DecodeGuestInfoTemplateOverrides(std::wstring_view text, GuestInfoTemplateOverrideSnapshot& snapshot)
{
    snapshot = GuestInfoTemplateOverrideSnapshot{};
    if (text.empty())
    {
        return CoreOk();
    }
    if (!Decode(text, snapshot))
    {
        // Drops whatever lists were read before the failure, so a caller never sees half a
        // document.
        snapshot = GuestInfoTemplateOverrideSnapshot{};
        return InvalidOverrideSettings();
    }
    return CoreOk();
}

// The empty text gives two count rows of 0 and not an empty list; passing those rows to the
// encoder gives the empty text again.
CoreResult DecodeGuestInfoTemplateOverridesAsSourceSettings(std::wstring_view text,
                                                            std::vector<SourceSettingRecord>& settings)
{
    settings.clear();
    GuestInfoTemplateOverrideSnapshot snapshot;
    const CoreResult decoded = DecodeGuestInfoTemplateOverrides(text, snapshot);
    if (decoded.Failed())
    {
        return decoded;
    }
    AppendRows(settings, kElementPrefix, L"nodeId", snapshot.elements);
    AppendRows(settings, kEffectPrefix, L"effectId", snapshot.effects);
    return CoreOk();
}

} // namespace Orvex::Native::Core
