#pragma once

#include "foundation/core/CoreResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The compiled-in catalog tables and the store that decodes and serves them. The
// public functions in LocalizationCatalog.h use one process-wide store over the
// generated tables; tests build stores over tables of their own.
namespace Orvex::Native::Core::Localization::Detail
{

// One language catalog. `payload` is a zlib stream whose decompressed bytes are
// message records in strictly ascending id order, with no header and no padding:
// id (u32 little-endian), text length in bytes (u32 little-endian, at least 1), the
// UTF-8 text.
struct CatalogDescriptor
{
    std::wstring_view languageId;
    // "ltr" or "rtl".
    std::wstring_view direction;
    std::wstring_view fontFamily;
    const unsigned char* payload = nullptr;
    std::size_t payloadSize = 0;
    std::size_t decompressedSize = 0;
};

struct CatalogData
{
    // Every key, sorted ascending by code unit; a key's position is its message id.
    std::span<const std::wstring_view> messageKeys;
    // "en-US" first; it holds a text for every id.
    std::span<const CatalogDescriptor> catalogs;
    // Chunks of one JSON fragment, concatenated as they are: the members "formats",
    // "languages", "optionGroups" and "propertyLabels" of the catalog document.
    std::span<const std::wstring_view> metadata;
};

// The tables generated from the catalog sources at build time.
const CatalogData& CompiledCatalogData() noexcept;

// A payload larger than this when decompressed is refused.
inline constexpr std::size_t kMaximumDecompressedCatalogBytes = 8u * 1024u * 1024u;

struct CatalogMessage
{
    std::uint32_t id = 0;
    std::wstring text;
};

// Inflates and checks one payload: exactly `decompressedSize` bytes, well-formed
// records with ids below `keyCount` in strictly ascending order, strict UTF-8 texts,
// and, with `requireEveryId`, one record for each id. Throws std::runtime_error
// ("Application text is unavailable.") on any failure.
std::vector<CatalogMessage> DecodeCatalogPayload(const CatalogDescriptor& catalog, std::size_t keyCount,
                                                 bool requireEveryId);

// ASCII lower case, "_" turned into "-"; nothing else changes.
std::wstring NormalizeLanguageTag(std::wstring_view tag);

// The lookups of LocalizationCatalog.h over one set of tables. Catalogs are decoded
// on first use, once each even under concurrent first uses; a failed decode is not
// remembered, so the next use tries again.
class CatalogStore
{
public:
    using PreferredLanguagesSource = std::function<std::vector<std::wstring>()>;

    // `data` must outlive the store.
    CatalogStore(const CatalogData& data, PreferredLanguagesSource preferredLanguages);
    ~CatalogStore();

    CatalogStore(const CatalogStore&) = delete;
    CatalogStore& operator=(const CatalogStore&) = delete;

    std::vector<std::wstring> SupportedLanguageIds() const;
    std::vector<std::wstring> LoadedLanguageIds() const;
    CoreResult ResolveLanguage(std::wstring_view languageId, std::wstring& resolvedId) const;
    std::wstring Text(std::wstring_view languageId, std::wstring_view key) const;
    CoreResult CopyCatalog(std::wstring_view languageId, std::wstring& json) const;
    CoreResult Failure(CoreErrorCode code, std::wstring_view key, std::wstring detail, std::uint32_t nativeCode) const;

    // The catalog index chosen for the system's preferred languages.
    std::size_t SelectSystemCatalog() const;
    // The catalog index chosen for a list of preferred tags (English when none fits).
    std::size_t SelectCatalogForPreferences(const std::vector<std::wstring>& preferredTags) const;

private:
    struct Entry;

    const Entry& Load(std::size_t index) const;
    bool FindExact(std::wstring_view languageId, std::size_t& index) const;
    bool FindForResolution(std::wstring_view languageId, std::size_t& index) const;
    const std::wstring& ResolveText(std::size_t index, std::uint32_t id) const;

    const CatalogData& data_;
    PreferredLanguagesSource preferredLanguages_;
    std::unique_ptr<Entry[]> entries_;
    std::unordered_map<std::wstring, std::size_t> catalogsByNormalizedId_;
    std::vector<std::wstring> normalizedIds_;
    std::size_t englishIndex_ = 0;
    bool hasEnglish_ = false;
};

// The store over CompiledCatalogData and the system's preferred languages, built
// on first use.
CatalogStore& ProcessCatalogStore();

} // namespace Orvex::Native::Core::Localization::Detail
