/*
 * Serves translated texts from compressed catalogs, each decoded when first needed. A language id
 * is turned into a catalog index, by exact match or by scoring the system's preferred languages,
 * and a key into a message id through its position in the sorted key list. The text for that id
 * comes from the chosen catalog or, where it has none, from English, which must therefore be
 * complete. Unknown languages yield a failed result where a function returns one; damaged catalogs
 * and unknown keys throw. The public functions at the end forward to one shared store.
 */
#include "foundation/localization/LocalizationCatalog.h"

#include "foundation/localization/CatalogData.h"
#include "foundation/platform/ProcessFacts.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Core::Localization
{
namespace Detail
{
namespace
{

constexpr const char* kTextUnavailable = "Application text is unavailable.";
constexpr std::wstring_view kSystemLanguage = L"system";
constexpr std::wstring_view kEnglishUnitedStates = L"en-US";

constexpr std::wstring_view kSavedLanguageUnavailable = L"The saved application language is unavailable.";
constexpr std::wstring_view kSavedLanguageUnavailableKey = L"native.LocalizationCatalog.a879ab435c54";
constexpr std::wstring_view kLanguageUnavailable = L"This language is unavailable. Choose another language.";
constexpr std::wstring_view kLanguageUnavailableKey = L"native.LocalizationCatalog.de91c18d4b67";

[[noreturn]] void ThrowTextUnavailable()
{
    throw std::runtime_error(kTextUnavailable);
}

// Joins single bytes because a record starts wherever the previous text ended, so its fields may
// be unaligned. Bytes 2A 01 00 00 give 0x12A, or 298. The casts come before the shifts so that a
// high top byte does not shift into the sign bit of an int.
std::uint32_t ReadLittleEndian32(const unsigned char* bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Inflates exactly `expected` bytes. One spare byte of room shows a stream that
// would produce more than it should.
bool InflateExactly(const unsigned char* payload, std::size_t payloadSize, std::size_t expected,
                    std::vector<unsigned char>& out)
{
    // zlib counts in uInt, so larger sizes would be cut by the casts below. The second test uses
    // >= because expected + 1 must fit as well.
    if (payload == nullptr || payloadSize > std::numeric_limits<uInt>::max() ||
        expected >= std::numeric_limits<uInt>::max())
    {
        return false;
    }
    out.assign(expected + 1, 0);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        return false;
    }
    stream.next_in = const_cast<Bytef*>(payload);
    stream.avail_in = static_cast<uInt>(payloadSize);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    // With 100 bytes expected there is room for 101. A stream of 150 fills the room without
    // reaching its end, and one of 101 ends but has the wrong count; both fail.
    if (status != Z_STREAM_END || produced != expected)
    {
        return false;
    }
    out.resize(expected);
    return true;
}

void AppendJsonString(std::wstring& out, std::wstring_view text)
{
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    out.push_back(L'"');
    for (const wchar_t ch : text)
    {
        if (ch == L'"' || ch == L'\\')
        {
            out.push_back(L'\\');
            out.push_back(ch);
        }
        else if (static_cast<std::uint32_t>(ch) < 0x20u)
        {
            out.append(L"\\u00");
            out.push_back(kHex[(static_cast<std::uint32_t>(ch) >> 4) & 0xFu]);
            out.push_back(kHex[static_cast<std::uint32_t>(ch) & 0xFu]);
        }
        else
        {
            out.push_back(ch);
        }
    }
    out.push_back(L'"');
}

// Expects hyphens as separators, hence a normalized tag: "zh-hant-tw" gives "zh". Without a
// hyphen, find returns npos and the whole tag is the language.
std::wstring_view LanguagePart(std::wstring_view normalizedTag) noexcept
{
    return normalizedTag.substr(0, normalizedTag.find(L'-'));
}

// The binary search relies on the ascending ids that DecodeCatalogPayload enforces. The result
// points into the vector and is null when the id has no record.
const CatalogMessage* FindMessage(const std::vector<CatalogMessage>& messages, std::uint32_t id) noexcept
{
    const auto found =
        std::lower_bound(messages.begin(), messages.end(), id,
                         [](const CatalogMessage& message, std::uint32_t value) { return message.id < value; });
    if (found == messages.end() || found->id != id)
    {
        return nullptr;
    }
    return &*found;
}

CoreResult UnavailableLanguage(std::wstring_view message, std::wstring_view key)
{
    CoreResult result = CoreFailure(CoreErrorCode::InvalidArgument, std::wstring(message));
    result.messageKey.assign(key);
    return result;
}

} // namespace

std::vector<CatalogMessage> DecodeCatalogPayload(const CatalogDescriptor& catalog, std::size_t keyCount,
                                                 bool requireEveryId)
{
    // Checked before inflating, because InflateExactly allocates the declared size up front.
    if (catalog.decompressedSize > kMaximumDecompressedCatalogBytes)
    {
        ThrowTextUnavailable();
    }
    std::vector<unsigned char> bytes;
    if (!InflateExactly(catalog.payload, catalog.payloadSize, catalog.decompressedSize, bytes))
    {
        ThrowTextUnavailable();
    }

    std::vector<CatalogMessage> messages;
    std::size_t offset = 0;
    bool first = true;
    std::uint32_t previous = 0;
    while (offset < bytes.size())
    {
        const std::size_t remaining = bytes.size() - offset;
        if (remaining < 8)
        {
            ThrowTextUnavailable();
        }
        const std::uint32_t id = ReadLittleEndian32(bytes.data() + offset);
        const std::uint32_t length = ReadLittleEndian32(bytes.data() + offset + 4);
        offset += 8;
        // The length is compared with the bytes left after the header, not added to offset, so a
        // huge length cannot wrap around. With 20 bytes in all and a header at 0, 12 bytes remain:
        // a length of 12 passes and ends the loop, 13 throws. The first flag is needed because id
        // 0 is valid and would otherwise fail against the initial previous of 0.
        if (id >= keyCount || length == 0 || length > bytes.size() - offset || (!first && id <= previous))
        {
            ThrowTextUnavailable();
        }
        CatalogMessage message;
        message.id = id;
        const std::string_view utf8(reinterpret_cast<const char*>(bytes.data() + offset), length);
        if (!Text::TryUtf8ToWide(utf8, message.text))
        {
            ThrowTextUnavailable();
        }
        messages.push_back(std::move(message));
        offset += length;
        previous = id;
        first = false;
    }
    // The ids are distinct and below keyCount, so a matching count proves that every id is
    // present.
    if (requireEveryId && messages.size() != keyCount)
    {
        ThrowTextUnavailable();
    }
    return messages;
}

std::wstring NormalizeLanguageTag(std::wstring_view tag)
{
    std::wstring normalized(tag);
    std::replace(normalized.begin(), normalized.end(), L'_', L'-');
    Core::Text::LowerAsciiInPlace(normalized);
    return normalized;
}

// The decoding state of one catalog. The mutex lets one thread decode at a time, and loaded
// announces that messages is complete. After that messages is not changed again, so references
// into it stay valid without the lock for as long as the store lives.
struct CatalogStore::Entry
{
    std::mutex mutex;
    std::atomic<bool> loaded{false};
    std::vector<CatalogMessage> messages;
};

// Only prepares the lookups; no payload is decoded here. An entry holds a mutex and an atomic and
// cannot be moved, hence a fixed array sized once rather than a growing vector.
CatalogStore::CatalogStore(const CatalogData& data, PreferredLanguagesSource preferredLanguages)
    : data_(data), preferredLanguages_(std::move(preferredLanguages)),
      entries_(std::make_unique<Entry[]>(data.catalogs.size()))
{
    normalizedIds_.reserve(data_.catalogs.size());
    for (std::size_t index = 0; index < data_.catalogs.size(); ++index)
    {
        normalizedIds_.push_back(NormalizeLanguageTag(data_.catalogs[index].languageId));
        // When two ids normalize alike, emplace keeps the first, so an exact lookup finds the
        // earlier catalog.
        catalogsByNormalizedId_.emplace(normalizedIds_.back(), index);
    }
    // Must follow the loop that fills the map. Without an English catalog, englishIndex_ stays 0
    // and hasEnglish_ tells that this index is not English.
    hasEnglish_ = FindExact(kEnglishUnitedStates, englishIndex_);
}

// Defined here, where Entry is a complete type, as the array's unique_ptr needs in order to delete
// it.
CatalogStore::~CatalogStore() = default;

const CatalogStore::Entry& CatalogStore::Load(std::size_t index) const
{
    Entry& entry = entries_[index];
    // The acquire pairs with the release store below: a thread that sees true also sees the
    // finished messages, and skips the mutex.
    if (entry.loaded.load(std::memory_order_acquire))
    {
        return entry;
    }
    std::lock_guard<std::mutex> lock(entry.mutex);
    // Checked again because another thread may have finished while this one waited for the lock.
    // Relaxed order is enough, as the mutex already orders the two threads.
    if (!entry.loaded.load(std::memory_order_relaxed))
    {
        // If this throws, loaded stays false and the lock is released. Only English has to hold
        // every id; other catalogs may have gaps, which ResolveText and CopyCatalog fill.
        entry.messages = DecodeCatalogPayload(data_.catalogs[index], data_.messageKeys.size(),
                                              hasEnglish_ && index == englishIndex_);
        entry.loaded.store(true, std::memory_order_release);
    }
    return entry;
}

bool CatalogStore::FindExact(std::wstring_view languageId, std::size_t& index) const
{
    const auto found = catalogsByNormalizedId_.find(NormalizeLanguageTag(languageId));
    if (found == catalogsByNormalizedId_.end())
    {
        return false;
    }
    index = found->second;
    return true;
}

bool CatalogStore::FindForResolution(std::wstring_view languageId, std::size_t& index) const
{
    // Compared as written, before any normalizing: "System" is looked up as an ordinary language
    // id.
    if (languageId == kSystemLanguage)
    {
        index = SelectSystemCatalog();
        return true;
    }
    return FindExact(languageId, index);
}

std::size_t CatalogStore::SelectSystemCatalog() const
{
    std::vector<std::wstring> preferred;
    if (preferredLanguages_)
    {
        preferred = preferredLanguages_();
    }
    return SelectCatalogForPreferences(preferred);
}

std::size_t CatalogStore::SelectCatalogForPreferences(const std::vector<std::wstring>& preferredTags) const
{
    // The order of the preferences outranks the quality of a match. With catalogs de-DE and fr-FR,
    // the list "de-AT", "fr-FR" selects de-DE, although the second tag matches exactly.
    for (const std::wstring& tag : preferredTags)
    {
        const std::wstring normalized = NormalizeLanguageTag(tag);
        const auto exact = catalogsByNormalizedId_.find(normalized);
        if (exact != catalogsByNormalizedId_.end())
        {
            return exact->second;
        }

        const std::wstring_view requested(normalized);
        const std::wstring_view language = LanguagePart(requested);
        std::vector<std::wstring_view> subtags;
        // Each round starts at a hyphen and takes what lies before the next one. For "zh-hant-tw",
        // start 2 yields "hant" and start 7 yields "tw". The views point into normalized, which
        // lives until the end of this round of the outer loop.
        for (std::size_t start = language.size(); start < requested.size();)
        {
            const std::size_t next = requested.find(L'-', start + 1);
            const std::size_t end = next == std::wstring_view::npos ? requested.size() : next;
            subtags.push_back(requested.substr(start + 1, end - start - 1));
            start = end;
        }

        bool found = false;
        std::size_t best = 0;
        int bestScore = 0;
        for (std::size_t index = 0; index < normalizedIds_.size(); ++index)
        {
            const std::wstring& candidate = normalizedIds_[index];
            if (LanguagePart(candidate) != language)
            {
                continue;
            }
            // The added hyphen closes the last subtag, so the search matches whole subtags only:
            // "-tw-" is found in "zh-hant-tw-" but would not be found in "zh-hant-twx-".
            const std::wstring bounded = candidate + L"-";
            int score = 1;
            for (const std::wstring_view subtag : subtags)
            {
                std::wstring needle = L"-";
                needle.append(subtag);
                needle.push_back(L'-');
                if (bounded.find(needle) != std::wstring::npos)
                {
                    // A four-character subtag, normally the script, outweighs a region. For
                    // "zh-hant-hk", the candidate "zh-hant-tw" scores 1 + 4 = 5 and "zh-hans-hk" 1
                    // + 2 = 3, so the shared script wins.
                    score += subtag.size() == 4 ? 4 : 2;
                }
            }
            // Only a strictly higher score replaces the best, so a tie goes to the catalog listed
            // first.
            if (!found || score > bestScore)
            {
                found = true;
                best = index;
                bestScore = score;
            }
        }
        if (found)
        {
            return best;
        }
    }
    return englishIndex_;
}

// Tries the chosen catalog first and English second. The returned reference points into the
// store's decoded messages, so it must not outlive the store.
const std::wstring& CatalogStore::ResolveText(std::size_t index, std::uint32_t id) const
{
    if (const CatalogMessage* message = FindMessage(Load(index).messages, id))
    {
        return message->text;
    }
    if (!hasEnglish_)
    {
        ThrowTextUnavailable();
    }
    if (const CatalogMessage* message = FindMessage(Load(englishIndex_).messages, id))
    {
        return message->text;
    }
    ThrowTextUnavailable();
}

std::vector<std::wstring> CatalogStore::SupportedLanguageIds() const
{
    std::vector<std::wstring> ids;
    ids.reserve(data_.catalogs.size() + 1);
    ids.emplace_back(kSystemLanguage);
    for (const CatalogDescriptor& catalog : data_.catalogs)
    {
        ids.emplace_back(catalog.languageId);
    }
    return ids;
}

std::vector<std::wstring> CatalogStore::LoadedLanguageIds() const
{
    std::vector<std::wstring> ids;
    for (std::size_t index = 0; index < data_.catalogs.size(); ++index)
    {
        // Reads the flag without calling Load, so asking for the list does not itself decode a
        // catalog.
        if (entries_[index].loaded.load(std::memory_order_acquire))
        {
            ids.emplace_back(data_.catalogs[index].languageId);
        }
    }
    return ids;
}

CoreResult CatalogStore::ResolveLanguage(std::wstring_view languageId, std::wstring& resolvedId) const
{
    std::size_t index = 0;
    // With no catalogs, "system" still yields index 0; the range check turns that into a failure.
    // On failure resolvedId keeps its former value.
    if (!FindForResolution(languageId, index) || index >= data_.catalogs.size())
    {
        return UnavailableLanguage(kSavedLanguageUnavailable, kSavedLanguageUnavailableKey);
    }
    resolvedId.assign(data_.catalogs[index].languageId);
    return CoreOk();
}

// Looks the language up by exact id and does not choose one for "system"; a caller with that
// setting has to use the id from ResolveLanguage.
std::wstring CatalogStore::Text(std::wstring_view languageId, std::wstring_view key) const
{
    std::size_t index = 0;
    if (!FindExact(languageId, index) || !hasEnglish_)
    {
        ThrowTextUnavailable();
    }
    // The result is not used, but the call throws when English cannot be decoded, so a lookup
    // fails then even if the chosen catalog has the text.
    Load(englishIndex_);
    const auto keys = data_.messageKeys;
    // The keys are sorted, and the position found is the message id: the key at index 5 has id 5
    // in every catalog.
    const auto found = std::lower_bound(keys.begin(), keys.end(), key);
    if (found == keys.end() || *found != key)
    {
        ThrowTextUnavailable();
    }
    return ResolveText(index, static_cast<std::uint32_t>(found - keys.begin()));
}

CoreResult CatalogStore::CopyCatalog(std::wstring_view languageId, std::wstring& json) const
{
    json.clear();
    std::size_t index = 0;
    if (!FindForResolution(languageId, index) || index >= data_.catalogs.size())
    {
        return UnavailableLanguage(kLanguageUnavailable, kLanguageUnavailableKey);
    }
    if (!hasEnglish_)
    {
        ThrowTextUnavailable();
    }
    const std::vector<CatalogMessage>& english = Load(englishIndex_).messages;
    const std::vector<CatalogMessage>& chosen = Load(index).messages;
    const CatalogDescriptor& catalog = data_.catalogs[index];

    std::wstring out;
    // Byte counts serve as a rough guess at the length in wide characters; the string grows if
    // keys and metadata need more.
    out.reserve(catalog.decompressedSize + data_.catalogs[englishIndex_].decompressedSize);
    out.append(L"{\"culture\":");
    AppendJsonString(out, catalog.languageId);
    out.append(L",\"direction\":");
    AppendJsonString(out, catalog.direction);
    out.append(L",\"fontFamily\":");
    AppendJsonString(out, catalog.fontFamily);
    // The commas around the metadata are written here and after it, so the joined chunks must not
    // begin or end with one.
    out.push_back(L',');
    for (const std::wstring_view chunk : data_.metadata)
    {
        out.append(chunk);
    }
    out.append(L",\"messages\":{");

    // Both lists are in id order, and English holds every id: one merge pass picks
    // the translation where there is one.
    auto translated = chosen.begin();
    bool firstMember = true;
    for (const CatalogMessage& message : english)
    {
        // With English ids 0 to 3 and translations for 1 and 3, id 2 moves the cursor from 1 to 3;
        // since 3 is not 2, the English text is used. The cursor never goes back, so both lists
        // are walked once.
        while (translated != chosen.end() && translated->id < message.id)
        {
            ++translated;
        }
        const bool useTranslation = translated != chosen.end() && translated->id == message.id;
        if (!firstMember)
        {
            out.push_back(L',');
        }
        firstMember = false;
        AppendJsonString(out, data_.messageKeys[message.id]);
        out.push_back(L':');
        AppendJsonString(out, useTranslation ? translated->text : message.text);
    }
    out.append(L"}}");
    // Handed over only when complete. As json was cleared at the start, a throw on the way leaves
    // it empty, not half written.
    json = std::move(out);
    return CoreOk();
}

CoreResult CatalogStore::Failure(CoreErrorCode code, std::wstring_view key, std::wstring detail,
                                 std::uint32_t nativeCode) const
{
    std::wstring text = Text(kEnglishUnitedStates, key);
    CoreResult result = CoreFailure(code, text, std::move(detail), nativeCode);
    // text was passed without a move so that it can be compared here. The key is attached only
    // when the result carries exactly this text, so that key and message cannot disagree.
    if (result.message == text)
    {
        result.messageKey.assign(key);
    }
    return result;
}

CatalogStore& ProcessCatalogStore()
{
    // A local static is built once, even when several threads arrive together. The lambda runs
    // again at each choice for "system", so the preferred languages are not cached here.
    static CatalogStore store(CompiledCatalogData(), [] { return Platform::Foundation::PreferredUILanguages(); });
    return store;
}

} // namespace Detail

std::vector<std::wstring> SupportedLanguageIds()
{
    return Detail::ProcessCatalogStore().SupportedLanguageIds();
}

std::vector<std::wstring> LoadedLanguageIds()
{
    return Detail::ProcessCatalogStore().LoadedLanguageIds();
}

CoreResult ResolveLanguage(std::wstring_view languageId, std::wstring& resolvedId)
{
    return Detail::ProcessCatalogStore().ResolveLanguage(languageId, resolvedId);
}

std::wstring Text(std::wstring_view languageId, std::wstring_view key)
{
    return Detail::ProcessCatalogStore().Text(languageId, key);
}

CoreResult CopyCatalog(std::wstring_view languageId, std::wstring& json)
{
    return Detail::ProcessCatalogStore().CopyCatalog(languageId, json);
}

CoreResult Failure(CoreErrorCode code, std::wstring_view key, std::wstring detail, std::uint32_t nativeCode)
{
    return Detail::ProcessCatalogStore().Failure(code, key, std::move(detail), nativeCode);
}

} // namespace Orvex::Native::Core::Localization
