/*
 * Exercises language catalog lookup at two levels: small hand-built tables fed to a CatalogStore,
 * and the catalogs compiled into the program. For the first level, texts are packed into binary
 * records, compressed with zlib and held by Tables, whose CatalogData the store reads; a Tables
 * object therefore has to outlive the store built on it. A function standing in for the system
 * language preferences keeps those tests independent of the machine. The compiled tests go through
 * the process-wide functions, so languages loaded by one test can still be loaded in the next, and
 * only the fixture tests compare the complete list of loaded languages.
 */
#include "foundation/localization/CatalogData.h"
#include "foundation/localization/LocalizationCatalog.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Localization = Orvex::Native::Core::Localization;
using Localization::Detail::CatalogData;
using Localization::Detail::CatalogDescriptor;
using Localization::Detail::CatalogStore;
using Orvex::Native::Core::CoreErrorCode;
using Orvex::Native::Core::CoreResult;

// Compared in full with what() of the thrown error, so a change of wording in the store has to be
// repeated here.
constexpr const char* kTextUnavailable = "Application text is unavailable.";

// ---- Fixture tables ---------------------------------------------------------------

struct Record
{
    // Position of the message key in the sorted key list; with kKeys, id 1 means "alpha.plain".
    std::uint32_t id;
    std::string text;
};

// Shifts instead of copying memory, so the result does not depend on the byte order of the
// machine: 10 becomes 0A 00 00 00.
void AppendLittleEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

// Lays records end to end as id, length and text, with no terminator or padding. {1, "eins"} takes
// 12 bytes: 01 00 00 00, 04 00 00 00, then the four letters. Nothing is sorted or checked here,
// which lets the bad payload tests build broken data with the same helper.
std::string Records(const std::vector<Record>& records)
{
    std::string bytes;
    for (const Record& record : records)
    {
        AppendLittleEndian32(bytes, record.id);
        // The length counts UTF-8 bytes, not characters, so a text holding only \xC3\xA9 has
        // length 2.
        AppendLittleEndian32(bytes, static_cast<std::uint32_t>(record.text.size()));
        bytes.append(record.text);
    }
    return bytes;
}

// Empty input still gives a complete zlib stream, so a catalog without records has a payload that
// is not empty.
std::vector<unsigned char> Compress(const std::string& bytes)
{
    // compress2 reads this as the room available and overwrites it with the size used, so it
    // starts at the worst case for the input.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> out(size);
    // A function that returns a value cannot use ASSERT_EQ; with EXPECT_EQ a failure is recorded
    // and the function still returns.
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION));
    // Drops the unused tail, because the vector's size later becomes the compressed size in the
    // descriptor.
    out.resize(size);
    return out;
}

struct CatalogSpec
{
    std::wstring id;
    // The decompressed payload.
    std::string records;
    // The size the descriptor declares; the real size when absent.
    std::optional<std::size_t> declaredSize;
    // Most fixture catalogs keep this direction and the font below; he-IL replaces both to show
    // that they come from the catalog itself.
    std::wstring direction = L"ltr";
    std::wstring fontFamily = L"Test Sans";
};

// Keys (sorted), catalogs and metadata with stable storage for the views of
// CatalogData. Payload bytes stay writable so that a test can repair a catalog.
class Tables
{
public:
    // Fills the owning vectors first and the views into them afterwards; the owners do not change
    // size again, so the views stay valid. A copied Tables would still hold views into the strings
    // and payloads of the original, so pass it by reference.
    Tables(std::vector<std::wstring> keys, std::vector<CatalogSpec> catalogs, std::vector<std::wstring> metadata)
        : keys_(std::move(keys)), specs_(std::move(catalogs)), metadata_(std::move(metadata))
    {
        for (const std::wstring& key : keys_)
        {
            keyViews_.emplace_back(key);
        }
        for (const CatalogSpec& spec : specs_)
        {
            payloads_.push_back(Compress(spec.records));
        }
        // Runs by index because payload and spec belong together by position.
        for (std::size_t index = 0; index < specs_.size(); ++index)
        {
            const CatalogSpec& spec = specs_[index];
            // Carries two sizes: the compressed size is always the real one, while the
            // decompressed size can be overridden by the spec to create a mismatch.
            descriptors_.push_back(CatalogDescriptor{spec.id, spec.direction, spec.fontFamily, payloads_[index].data(),
                                                     payloads_[index].size(),
                                                     spec.declaredSize.value_or(spec.records.size())});
        }
        for (const std::wstring& chunk : metadata_)
        {
            metadataViews_.emplace_back(chunk);
        }
        data_ = CatalogData{keyViews_, descriptors_, metadataViews_};
    }

    const CatalogData& Data() const { return data_; }

    // Change bytes in place only. The descriptor keeps the pointer and size taken in the
    // constructor, so resizing the vector would leave it out of date.
    std::vector<unsigned char>& Payload(std::size_t index) { return payloads_[index]; }

private:
    std::vector<std::wstring> keys_;
    std::vector<CatalogSpec> specs_;
    std::vector<std::wstring> metadata_;
    // Views into keys_, in the same order, so that an index here is also a record id.
    std::vector<std::wstring_view> keyViews_;
    std::vector<std::vector<unsigned char>> payloads_;
    std::vector<CatalogDescriptor> descriptors_;
    std::vector<std::wstring_view> metadataViews_;
    CatalogData data_;
};

// The order fixes the record ids: alpha.format is 0, alpha.plain 1, alpha.technical 2 and
// zeta.escapes 3. A key inserted in the middle shifts the ids after it in every record table
// below.
const std::vector<std::wstring> kKeys{L"alpha.format", L"alpha.plain", L"alpha.technical", L"zeta.escapes"};

// English needs a record for every key, since it is the fallback for the other catalogs. Record 2
// has wording that Failure treats as technical, and record 3 mixes quotes, control characters and
// UTF-8 sequences of two, three and four bytes.
const std::vector<Record> kEnglish{
    {0, "Copied {0} of {1}."},
    {1, "The item was saved."},
    {2, "The database could not be opened."},
    {3, "Quote \" backslash \\ line\nbreak tab\tbell\x01 \xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
};

// Tests address these by position: English is 0 and German is 1. German translates only
// alpha.plain, French nothing and Hebrew only zeta.escapes, so each shows a different amount of
// fallback.
std::vector<CatalogSpec> StandardCatalogs()
{
    return {
        CatalogSpec{L"en-US", Records(kEnglish), std::nullopt},
        CatalogSpec{L"de-DE", Records({{1, "Das Element wurde gespeichert."}}), std::nullopt},
        CatalogSpec{L"fr-FR", "", std::nullopt},
        CatalogSpec{L"he-IL", Records({{3, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}}), std::nullopt, L"rtl", L"Hebrew Sans"},
    };
}

// The metadata is cut into two chunks to show that the store joins them as they are. The first
// brings its own trailing comma; the second has none, and the store adds the one before
// "messages".
Tables StandardTables()
{
    return Tables(kKeys, StandardCatalogs(),
                  {L"\"formats\":[\"alpha.format\"],\"languages\":[],", L"\"optionGroups\":{},\"propertyLabels\":{}"});
}

// The returned function owns the tags and hands out a fresh copy on each call.
CatalogStore::PreferredLanguagesSource Preferences(std::vector<std::wstring> tags)
{
    return [tags = std::move(tags)] { return tags; };
}

// Passes only when the action throws a std::runtime_error with exactly the expected text. An
// exception of another type is not caught here and fails the test through the framework.
void ExpectTextUnavailable(const std::function<void()>& action)
{
    try
    {
        action();
        // Reached only when the action returned without throwing.
        ADD_FAILURE() << "expected \"" << kTextUnavailable << "\"";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(kTextUnavailable, error.what());
    }
}

// ---- Lookups over fixture tables --------------------------------------------------

TEST(LocalizationCatalog, TextUsesTheTranslationAndFallsBackToEnglish)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({}));
    EXPECT_EQ(L"Das Element wurde gespeichert.", store.Text(L"de-DE", L"alpha.plain"));
    // The German payload has no record 0, so this text comes from English even though German was
    // asked for.
    EXPECT_EQ(L"Copied {0} of {1}.", store.Text(L"de-DE", L"alpha.format"));
    EXPECT_EQ(L"The item was saved.", store.Text(L"en-US", L"alpha.plain"));
    // A catalog without any messages is English throughout.
    EXPECT_EQ(L"The item was saved.", store.Text(L"fr-FR", L"alpha.plain"));
    // Language ids are matched with "_" as "-" and ASCII case ignored.
    EXPECT_EQ(L"Das Element wurde gespeichert.", store.Text(L"DE_de", L"alpha.plain"));
    EXPECT_EQ(L"The item was saved.", store.Text(L"fr_fr", L"alpha.plain"));
    EXPECT_EQ(std::wstring(L"Quote \" backslash \\ line\nbreak tab\tbell\x01 \u00E9 \u65E5 \U0001F600"),
              store.Text(L"en-US", L"zeta.escapes"));
}

TEST(LocalizationCatalog, TextRefusesUnknownLanguagesAndKeys)
{
    const Tables tables = StandardTables();
    // German is a valid preference here, so the "system" row below can only be refused because
    // Text does not consult the preferences.
    const CatalogStore store(tables.Data(), Preferences({L"de-DE"}));
    for (const auto& [language, key] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"fr", L"alpha.plain"},     // no partial matches
             {L"system", L"alpha.plain"}, // only resolution knows the system language
             {L"", L"alpha.plain"},
             {L"en-US", L"alpha.missing"},
             {L"en-US", L"Alpha.plain"}, // keys are case-sensitive
             {L"en-US", L"alpha.plain "},
             {L"de-DE", L""},
         })
    {
        // Copying wide characters one by one into a narrow string is enough because these ids and
        // keys are plain ASCII.
        SCOPED_TRACE(testing::Message() << "language \"" << std::string(language.begin(), language.end()) << "\" key \""
                                        << std::string(key.begin(), key.end()) << "\"");
        ExpectTextUnavailable([&] { store.Text(language, key); });
    }
}

TEST(LocalizationCatalog, ResolveLanguageNamesTheCanonicalCatalog)
{
    const Tables tables = StandardTables();
    // There is no de-AT catalog, so "system" has to settle on the German one that exists.
    const CatalogStore store(tables.Data(), Preferences({L"de-AT"}));
    std::wstring resolved = L"unchanged";
    EXPECT_TRUE(store.ResolveLanguage(L"EN_us", resolved).Succeeded());
    EXPECT_EQ(L"en-US", resolved);
    EXPECT_TRUE(store.ResolveLanguage(L"system", resolved).Succeeded());
    EXPECT_EQ(L"de-DE", resolved);

    // Explicit ids are stricter than preferences: "de" is refused although a preference may match
    // by language alone, and "System" is refused because that word is compared with its case.
    for (const std::wstring& unknown :
         {std::wstring(L"xx-YY"), std::wstring(L"System"), std::wstring(L"de"), std::wstring()})
    {
        // Reset before each call, so the last check proves that a refusal leaves the output
        // untouched.
        resolved = L"unchanged";
        const CoreResult result = store.ResolveLanguage(unknown, resolved);
        EXPECT_EQ(CoreErrorCode::InvalidArgument, result.code);
        EXPECT_EQ(L"The saved application language is unavailable.", result.message);
        EXPECT_EQ(L"native.LocalizationCatalog.a879ab435c54", result.messageKey);
        EXPECT_EQ(L"unchanged", resolved);
    }
}

TEST(LocalizationCatalog, SystemPreferenceErrorsPassThrough)
{
    const Tables tables = StandardTables();
    // The error has to reach the caller as an exception; it is not turned into a CoreResult.
    const CatalogStore store(tables.Data(),
                             []() -> std::vector<std::wstring>
                             { throw std::runtime_error("Application language preferences are unavailable."); });
    std::wstring resolved;
    std::wstring json;
    EXPECT_THROW(store.ResolveLanguage(L"system", resolved), std::runtime_error);
    EXPECT_THROW(store.CopyCatalog(L"system", json), std::runtime_error);
    // Other ids never ask for the preferences.
    EXPECT_TRUE(store.ResolveLanguage(L"de-DE", resolved).Succeeded());
}

TEST(LocalizationCatalog, CopyCatalogWritesTheWholeDocument)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({L"he"}));
    std::wstring json;
    ASSERT_TRUE(store.CopyCatalog(L"de_de", json).Succeeded());
    EXPECT_EQ(std::wstring(L"{\"culture\":\"de-DE\",\"direction\":\"ltr\",\"fontFamily\":\"Test Sans\","
                           L"\"formats\":[\"alpha.format\"],\"languages\":[],\"optionGroups\":{},\"propertyLabels\":{},"
                           L"\"messages\":{\"alpha.format\":\"Copied {0} of {1}.\","
                           L"\"alpha.plain\":\"Das Element wurde gespeichert.\","
                           L"\"alpha.technical\":\"The database could not be opened.\","
                           L"\"zeta.escapes\":\"Quote \\\" backslash \\\\ line\\u000abreak tab\\u0009bell\\u0001 "
                           L"\u00E9 \u65E5 \U0001F600\"}}"),
              json);

    // "system" chooses through the preferences; the catalog's own direction and font.
    ASSERT_TRUE(store.CopyCatalog(L"system", json).Succeeded());
    // A find result of 0 means that the document starts with this text.
    EXPECT_EQ(0u, json.find(L"{\"culture\":\"he-IL\",\"direction\":\"rtl\",\"fontFamily\":\"Hebrew Sans\","));
    // zeta.escapes is the last key, so its value is followed directly by the braces that close the
    // messages and the document.
    EXPECT_NE(std::wstring::npos, json.find(L"\"zeta.escapes\":\"\u05E9\u05DC\u05D5\u05DD\"}}"));
}

TEST(LocalizationCatalog, CopyCatalogRefusesAnUnknownLanguageWithAnEmptyDocument)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({}));
    // Starts with old content to show that a refusal clears the output, unlike ResolveLanguage,
    // which leaves it alone.
    std::wstring json = L"stale";
    const CoreResult result = store.CopyCatalog(L"fr-CA", json);
    EXPECT_EQ(CoreErrorCode::InvalidArgument, result.code);
    EXPECT_EQ(L"This language is unavailable. Choose another language.", result.message);
    EXPECT_EQ(L"native.LocalizationCatalog.de91c18d4b67", result.messageKey);
    EXPECT_TRUE(json.empty());
}

TEST(LocalizationCatalog, FailureKeepsPlainTextsWithTheirKey)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({}));

    // Passes a detail and a native code on purpose: the result has to come back without either.
    const CoreResult plain = store.Failure(CoreErrorCode::NotFound, L"alpha.plain", L"detail", 17);
    EXPECT_EQ(CoreErrorCode::NotFound, plain.code);
    EXPECT_EQ(L"The item was saved.", plain.message);
    EXPECT_EQ(L"alpha.plain", plain.messageKey);
    EXPECT_TRUE(plain.detail.empty());
    EXPECT_EQ(0u, plain.nativeCode);

    // Technical wording is replaced by the generic sentence and its key.
    const CoreResult technical = store.Failure(CoreErrorCode::StorageFailed, L"alpha.technical", {}, 0);
    EXPECT_EQ(Orvex::Native::Core::GenericFailureMessage(CoreErrorCode::StorageFailed), technical.message);
    EXPECT_EQ(Orvex::Native::Core::GenericFailureMessageKey(CoreErrorCode::StorageFailed), technical.messageKey);

    // An unknown key throws, as it does in Text, and gives no CoreResult.
    ExpectTextUnavailable([&] { store.Failure(CoreErrorCode::NotFound, L"alpha.unknown", {}, 0); });
}

TEST(LocalizationCatalog, LanguageListsFollowCatalogOrder)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({}));
    EXPECT_EQ((std::vector<std::wstring>{L"system", L"en-US", L"de-DE", L"fr-FR", L"he-IL"}),
              store.SupportedLanguageIds());
    // Building the store decompresses nothing; catalogs are loaded on first use.
    EXPECT_TRUE(store.LoadedLanguageIds().empty());
    store.Text(L"he-IL", L"alpha.plain");
    // One Hebrew lookup loads two catalogs, because English is needed for the fallback.
    EXPECT_EQ((std::vector<std::wstring>{L"en-US", L"he-IL"}), store.LoadedLanguageIds());
    store.Text(L"de-DE", L"alpha.plain");
    // German was loaded last but is listed before Hebrew: the order is that of the catalogs, not
    // of loading.
    EXPECT_EQ((std::vector<std::wstring>{L"en-US", L"de-DE", L"he-IL"}), store.LoadedLanguageIds());
}

TEST(LocalizationCatalog, ConcurrentFirstUsesAgree)
{
    const Tables tables = StandardTables();
    const CatalogStore store(tables.Data(), Preferences({}));
    std::vector<std::wstring> texts(8);
    {
        // The threads are joined when the inner scope ends, so all texts are written before they
        // are read. Each thread writes only its own element, which needs no lock.
        std::vector<std::jthread> threads;
        for (std::size_t index = 0; index < texts.size(); ++index)
        {
            // The index is captured by value because the loop changes it while threads are
            // running.
            threads.emplace_back([&, index] { texts[index] = store.Text(L"de-DE", L"alpha.plain"); });
        }
    }
    for (const std::wstring& text : texts)
    {
        EXPECT_EQ(L"Das Element wurde gespeichert.", text);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"en-US", L"de-DE"}), store.LoadedLanguageIds());
}

// ---- Catalog data checks ----------------------------------------------------------

struct BadPayload
{
    const char* name;
    std::string records;
    // Passed on to CatalogSpec; when absent, the real size is declared and only the records are
    // wrong.
    std::optional<std::size_t> declaredSize;
};

// Each entry is aimed at one defect, named in the trace, so that a failing case points to the
// check concerned.
std::vector<BadPayload> BadEnglishPayloads()
{
    const std::string good = Records(kEnglish);
    // The explicit length 3 keeps the two zero bytes, which would otherwise end the literal after
    // its first byte. Three bytes are too few for another record header of eight.
    std::string partialHeader = good + std::string("\x04\x00\x00", 3);
    std::string lengthPastEnd = Records({{0, "a"}, {1, "b"}, {2, "c"}});
    // Adds a header for id 3 that promises 10 bytes, followed by only the 5 of "short".
    AppendLittleEndian32(lengthPastEnd, 3);
    AppendLittleEndian32(lengthPastEnd, 10);
    lengthPastEnd.append("short");
    // The missing id is an error only for English; translations may leave ids out. C0 AF is a
    // two-byte form of "/", and ED A0 80 encodes the surrogate U+D800; UTF-8 forbids both. The
    // declared sizes miss the real one by a single byte, and the last one is 8388609, one above
    // the limit.
    return {
        {"repeated id", Records({{0, "a"}, {1, "b"}, {1, "c"}, {2, "d"}, {3, "e"}}), std::nullopt},
        {"descending ids", Records({{0, "a"}, {2, "c"}, {1, "b"}, {3, "d"}}), std::nullopt},
        {"id beyond the keys", Records({{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}}), std::nullopt},
        {"empty text", Records({{0, "a"}, {1, ""}, {2, "c"}, {3, "d"}}), std::nullopt},
        {"length past the end", lengthPastEnd, std::nullopt},
        {"partial header", partialHeader, std::nullopt},
        {"overlong UTF-8", Records({{0, "a"}, {1, "\xC0\xAF"}, {2, "c"}, {3, "d"}}), std::nullopt},
        {"encoded surrogate", Records({{0, "a"}, {1, "\xED\xA0\x80"}, {2, "c"}, {3, "d"}}), std::nullopt},
        {"missing id", Records({{0, "a"}, {1, "b"}, {3, "d"}}), std::nullopt},
        {"declared size too large", good, good.size() + 1},
        {"declared size too small", good, good.size() - 1},
        {"declared size above 8 MiB", good, std::size_t{8} * 1024 * 1024 + 1},
    };
}

TEST(LocalizationCatalog, BadEnglishDataMakesEveryUseThrow)
{
    for (const BadPayload& bad : BadEnglishPayloads())
    {
        SCOPED_TRACE(bad.name);
        std::vector<CatalogSpec> catalogs = StandardCatalogs();
        catalogs[0].records = bad.records;
        catalogs[0].declaredSize = bad.declaredSize;
        const Tables tables(kKeys, catalogs, {L"\"formats\":[]"});
        const CatalogStore store(tables.Data(), Preferences({}));
        std::wstring json;
        // The second round shows that a failed load leaves nothing behind that would let a later
        // call succeed.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            ExpectTextUnavailable([&] { store.Text(L"en-US", L"alpha.plain"); });
            // The German data is intact, but the language cannot be used without its English
            // fallback.
            ExpectTextUnavailable([&] { store.Text(L"de-DE", L"alpha.plain"); });
            ExpectTextUnavailable([&] { store.Failure(CoreErrorCode::NotFound, L"alpha.plain", {}, 0); });
            ExpectTextUnavailable([&] { store.CopyCatalog(L"en-US", json); });
        }
        EXPECT_TRUE(json.empty());
        EXPECT_TRUE(store.LoadedLanguageIds().empty());
    }
}

TEST(LocalizationCatalog, BadTranslationDataFailsOnlyThatLanguage)
{
    std::vector<CatalogSpec> catalogs = StandardCatalogs();
    // Id 1 appears twice. The lookup below asks for alpha.format, which German lacks and English
    // has, yet it throws: a damaged catalog is refused as a whole and not replaced by English.
    catalogs[1].records = Records({{1, "eins"}, {1, "zwei"}});
    const Tables tables(kKeys, catalogs, {L"\"formats\":[]"});
    const CatalogStore store(tables.Data(), Preferences({}));
    ExpectTextUnavailable([&] { store.Text(L"de-DE", L"alpha.format"); });
    EXPECT_EQ(L"The item was saved.", store.Text(L"fr-FR", L"alpha.plain"));
    EXPECT_EQ((std::vector<std::wstring>{L"en-US", L"fr-FR"}), store.LoadedLanguageIds());
}

TEST(LocalizationCatalog, AFailedLoadIsRetriedOnTheNextUse)
{
    // Not const, because the test needs the writable payload.
    Tables tables = StandardTables();
    std::vector<unsigned char>& payload = tables.Payload(0);
    // The last four bytes are the Adler-32 checksum of the zlib stream.
    payload.back() ^= 0x5Au;
    const CatalogStore store(tables.Data(), Preferences({}));
    ExpectTextUnavailable([&] { store.Text(L"en-US", L"alpha.plain"); });
    EXPECT_TRUE(store.LoadedLanguageIds().empty());
    // Applying the same XOR again restores the original byte. The store sees the repair because it
    // reads the payload where it lies and did not remember the failure.
    payload.back() ^= 0x5Au;
    EXPECT_EQ(L"The item was saved.", store.Text(L"en-US", L"alpha.plain"));
    EXPECT_EQ(std::vector<std::wstring>{L"en-US"}, store.LoadedLanguageIds());
}

// ---- System language selection over the compiled catalog order --------------------

TEST(LocalizationCatalog, SystemPreferencesChooseTheBestCatalog)
{
    // The preferences are passed in directly, so the process store can be used without touching
    // the environment.
    const CatalogStore& store = Localization::Detail::ProcessCatalogStore();
    const auto& catalogs = Localization::Detail::CompiledCatalogData().catalogs;
    // Preferences are tried in order, and unknown or empty tags are skipped, so the third tag
    // decides in the nl-BE row. Script counts: sr-Latn-BA stays with the Latin catalog, while
    // plain sr gets the Cyrillic one. Without any match the result is en-US.
    const std::vector<std::pair<std::vector<std::wstring>, std::wstring>> cases{
        {{L"zh-Hant-TW"}, L"zh-TW"},
        {{L"zh-HK"}, L"zh-CN"},
        {{L"sr-Latn-BA"}, L"sr-Latn-RS"},
        {{L"sr"}, L"sr-Cyrl-RS"},
        {{L"pt"}, L"pt-BR"},
        {{L"pt-PT"}, L"pt-PT"},
        {{L"en-AU"}, L"en-US"},
        {{L"en_gb"}, L"en-GB"},
        {{L"ca-valencia"}, L"ca-ES-valencia"},
        {{L"de-CH"}, L"de-DE"},
        {{L"xx-YY", L"", L"nl-BE"}, L"nl-NL"},
        {{L"xx", L"qq-ZZ"}, L"en-US"},
        {{}, L"en-US"},
    };
    for (const auto& [preferences, expected] : cases)
    {
        SCOPED_TRACE(testing::Message() << "expected " << std::string(expected.begin(), expected.end()));
        const std::size_t index = store.SelectCatalogForPreferences(preferences);
        // Stops the test before an index out of range could be used on the next line.
        ASSERT_LT(index, catalogs.size());
        EXPECT_EQ(expected, catalogs[index].languageId);
    }
}

// ---- The compiled catalogs --------------------------------------------------------

// Sets or clears environment variables for one test and restores them after.
class ScopedLocaleEnvironment
{
public:
    // An absent value means that the variable is to be removed. The environment belongs to the
    // whole process, so code running at the same time would see the change.
    explicit ScopedLocaleEnvironment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values)
        {
            const char* previous = std::getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may not survive the
            // setenv or unsetenv that follows.
            saved_.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            if (value)
            {
                ::setenv(name.c_str(), value->c_str(), 1);
            }
            else
            {
                ::unsetenv(name.c_str());
            }
        }
    }

    // Also runs when a failed ASSERT leaves the test early. Variables that did not exist before
    // are removed, not set to an empty string.
    ~ScopedLocaleEnvironment()
    {
        for (const auto& [name, value] : saved_)
        {
            if (value)
            {
                ::setenv(name.c_str(), value->c_str(), 1);
            }
            else
            {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string Utf8(const std::wstring& wide)
{
    std::string out;
    EXPECT_TRUE(Orvex::Native::Core::Text::TryWideToUtf8(wide, out));
    return out;
}

// The English texts of the catalog sources, read the way the build reads them.
std::map<std::string, std::string> EnglishSources(const fs::path& folder)
{
    // The map sorts by key bytes, so the order in which the directory lists its files does not
    // matter.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (entry.path().extension() != ".tsv")
        {
            continue;
        }
        // Binary mode leaves line ends as they are in the file; the carriage return of a CRLF pair
        // is removed below.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            if (line.empty() || line.front() == '#')
            {
                continue;
            }
            const std::size_t tab = line.find('\t');
            // Splits at the first tab, so later tabs remain part of the text. If a key occurs
            // twice, emplace keeps the first text read.
            entries.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return entries;
}

TEST(LocalizationCatalogCompiled, SupportedLanguagesAreSystemAndTheEightyCatalogs)
{
    const std::vector<std::wstring> ids = Localization::SupportedLanguageIds();
    // The 80 catalogs plus the "system" entry.
    ASSERT_EQ(81u, ids.size());
    EXPECT_EQ(L"system", ids[0]);
    EXPECT_EQ(L"en-US", ids[1]);
    EXPECT_EQ(L"af-ZA", ids[2]);
    EXPECT_EQ(L"zh-TW", ids.back());
    // A set drops duplicates, so an equal count proves that every id is unique.
    EXPECT_EQ(81u, std::set<std::wstring>(ids.begin(), ids.end()).size());
    EXPECT_EQ(L"ui.language", Localization::LanguageSettingKey);
}

TEST(LocalizationCatalogCompiled, EveryEnglishSourceTextIsCompiledIn)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    if (root == nullptr)
    {
        GTEST_SKIP() << "ORVEX_TEST_SOURCE_DIR is not set";
    }
    const std::map<std::string, std::string> sources =
        EnglishSources(fs::path(root) / "foundation/localization/catalog/en-US");
    const auto& keys = Localization::Detail::CompiledCatalogData().messageKeys;
    // Has to hold before the loop, which walks both lists in step and would otherwise index past
    // the compiled keys.
    ASSERT_EQ(sources.size(), keys.size());
    std::size_t index = 0;
    for (const auto& [key, text] : sources)
    {
        std::wstring wideKey;
        std::wstring wideText;
        ASSERT_TRUE(Orvex::Native::Core::Text::TryUtf8ToWide(key, wideKey));
        ASSERT_TRUE(Orvex::Native::Core::Text::TryUtf8ToWide(text, wideText));
        // Relies on the map's byte order being the order of the compiled keys.
        EXPECT_EQ(wideKey, keys[index++]);
        EXPECT_EQ(wideText, Localization::Text(L"en-US", wideKey)) << key;
    }
}

TEST(LocalizationCatalogCompiled, GermanTranslationsAndEnglishFallback)
{
    EXPECT_EQ(L"Die gespeicherte Anwendungssprache ist nicht verf\u00FCgbar.",
              Localization::Text(L"de-DE", L"native.LocalizationCatalog.a879ab435c54"));
    // The German lookup returns the English sentence, so this key shows the fallback in the
    // compiled data.
    EXPECT_EQ(L"This language is unavailable. Choose another language.",
              Localization::Text(L"de-DE", L"native.LocalizationCatalog.de91c18d4b67"));
    ExpectTextUnavailable([] { Localization::Text(L"fr", L"native.LocalizationCatalog.de91c18d4b67"); });
    const std::vector<std::wstring> loaded = Localization::LoadedLanguageIds();
    // Only checks that German is among the loaded languages, since other tests in the same process
    // may have loaded more.
    EXPECT_NE(loaded.end(), std::find(loaded.begin(), loaded.end(), L"de-DE"));
    EXPECT_EQ(L"en-US", loaded.front());

    const CoreResult failure =
        Localization::Failure(CoreErrorCode::InvalidArgument, L"native.LocalizationCatalog.de91c18d4b67");
    EXPECT_EQ(L"This language is unavailable. Choose another language.", failure.message);
    EXPECT_EQ(L"native.LocalizationCatalog.de91c18d4b67", failure.messageKey);
}

TEST(LocalizationCatalogCompiled, SystemCatalogDocumentFollowsTheLocaleEnvironment)
{
    // Sets or clears all four variables so that the machine's own locale cannot leak in. The first
    // LANGUAGE entry decides: de_AT.UTF-8 leads to de-DE despite its encoding suffix and Austrian
    // region.
    const ScopedLocaleEnvironment environment(
        {{"LANGUAGE", "de_AT.UTF-8:fr"}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C"}});
    std::wstring resolved;
    ASSERT_TRUE(Localization::ResolveLanguage(L"system", resolved).Succeeded());
    EXPECT_EQ(L"de-DE", resolved);

    std::wstring json;
    ASSERT_TRUE(Localization::CopyCatalog(L"system", json).Succeeded());
    EXPECT_EQ(0u, json.find(L"{\"culture\":\"de-DE\",\"direction\":\"ltr\","
                            L"\"fontFamily\":\"avares://Orvex/Resources/Fonts/NotoSans#Noto Sans\","
                            L"\"formats\":["));

    Orvex::Native::Core::Security::JsonValue document;
    std::wstring error;
    ASSERT_TRUE(Orvex::Native::Core::Security::ParseJson(Utf8(json), document, error, 64u * 1024u * 1024u))
        << std::string(error.begin(), error.end());
    // A member that is missing gives a null pointer, which the assertion below reports before
    // anything is dereferenced.
    const auto* languages = document.Find("languages") ? document.Find("languages")->ArrayValue() : nullptr;
    ASSERT_NE(nullptr, languages);
    // One fewer than SupportedLanguageIds returns, because "system" is not a catalog.
    EXPECT_EQ(80u, languages->size());
    ASSERT_NE(nullptr, document.Find("optionGroups"));
    ASSERT_NE(nullptr, document.Find("propertyLabels"));
    const auto* messages = document.Find("messages") ? document.Find("messages")->ObjectValue() : nullptr;
    ASSERT_NE(nullptr, messages);
    const auto& keys = Localization::Detail::CompiledCatalogData().messageKeys;
    ASSERT_EQ(keys.size(), messages->size());

    // Members appear in key order in the text itself.
    std::size_t position = json.find(L"\"messages\":{");
    // The parsed object cannot show the order of its members, so the raw text is searched. Each
    // search starts at the previous hit; a key placed too early is not found and fails the test.
    for (const std::wstring_view key : keys)
    {
        // The quotes and the colon make this match a whole member name, not a key that merely
        // begins with the same letters.
        const std::size_t next = json.find(L"\"" + std::wstring(key) + L"\":", position);
        ASSERT_NE(std::wstring::npos, next);
        EXPECT_LT(position, next);
        position = next;
    }
    const auto* german = messages->find("native.LocalizationCatalog.a879ab435c54") != messages->end()
                             ? messages->find("native.LocalizationCatalog.a879ab435c54")->second.String()
                             : nullptr;
    ASSERT_NE(nullptr, german);
    // The parser returns UTF-8, so the umlaut is the two bytes C3 BC here and not one wide
    // character.
    EXPECT_EQ("Die gespeicherte Anwendungssprache ist nicht verf\xC3\xBCgbar.", *german);
}

TEST(LocalizationCatalogCompiled, CatalogDocumentsCarryDirectionFontAndLanguageLabels)
{
    std::wstring json;
    ASSERT_TRUE(Localization::CopyCatalog(L"ar_sa", json).Succeeded());
    EXPECT_EQ(0u, json.find(L"{\"culture\":\"ar-SA\",\"direction\":\"rtl\","));
    // The entry has the direction of the language it lists, ltr for English, although the document
    // around it is rtl.
    EXPECT_NE(std::wstring::npos, json.find(L"{\"direction\":\"ltr\",\"id\":\"en-US\",\"label\":\"English (United "
                                            L"States)\"}"));
    // Reuses the same string: a successful call replaces the Arabic document, so the new one
    // starts at position 0.
    ASSERT_TRUE(Localization::CopyCatalog(L"ja-JP", json).Succeeded());
    EXPECT_EQ(0u, json.find(L"{\"culture\":\"ja-JP\",\"direction\":\"ltr\","
                            L"\"fontFamily\":\"avares://Orvex/Resources/Fonts/NotoSansJP#Noto Sans JP\","));
}

} // namespace
