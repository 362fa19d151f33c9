// The speech model catalog: the compiled-in rows, the cache files and the catalog
// service (an HTTPS server on loopback with a per-run authority), the payload rules, the
// language matching and the lookups. Catalogs are assembled with LoadSpeechCatalog, so
// every test has its own; the process-wide one is not touched.

#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/src/speech/SpeechCatalog.h"
#include "tools/src/speech/SpeechStoragePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;

// Keeps the catalog's order, so comparing the ids checks the sequence as well as the content.
std::vector<std::wstring> Ids(const SpeechCatalogModels& models)
{
    std::vector<std::wstring> ids;
    for (const SpeechCatalogModel& model : models)
    {
        ids.push_back(model.id);
    }
    return ids;
}

// Pastes its arguments in unescaped. The schema is text and not a number so that tests can also
// pass forms such as 1.0 or a quoted 1.
std::string Payload(const std::string& engine, const std::string& models, const std::string& schema = "1")
{
    return "{\"schemaVersion\":" + schema + ",\"engine\":\"" + engine + "\",\"models\":[" + models + "]}";
}

// Holds just the two fields a row cannot do without. Further fields in extra have to begin with a
// comma.
std::string Model(const std::string& id, const std::string& extra = "")
{
    return "{\"id\":\"" + id + "\",\"downloadUrl\":\"https://models.test/" + id + "\"" + extra + "}";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// A private application data folder, a catalog service on loopback that answers what
// the test sets, and the service origin pointed at it.
class SpeechCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first load, since the cache folder is found through this
        // variable. It keeps the tests away from the user's own data.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        // The guard, the additional authority and the service origin are set through free
        // functions and not on an object owned by the test. They outlast the fixture, so TearDown
        // has to undo each of them.
        Platform::Network::SetLoopbackAddressOnlyGuard(true);
        pki_ = Orvex::Tests::Network::MakeTestPki();
        ASSERT_TRUE(Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
        const Orvex::Tests::Network::TlsIdentity tls{pki_.serverCertificatePem, pki_.serverKeyPem};
        server_ = std::make_unique<Orvex::Tests::Network::TestHttpServer>(
            [this](const RecordedRequest& request) {
                // Guards the answers against a test that changes them through Answer while a
                // request is being served.
                std::lock_guard lock(mutex_);
                const bool fast = request.target == "/api/speechToTextModelsFast";
                // Any target other than the Fast one gets the Smart answer, so a wrong address
                // shows up only in the recorded requests.
                return fast ? fastAnswer_ : smartAnswer_;
            },
            &tls);
        // Comes last because the port is known only once the server exists.
        SetSpeechCatalogServiceOrigin(L"https://127.0.0.1:" + std::to_wstring(server_->Port()));
    }
    void TearDown() override
    {
        SetSpeechCatalogServiceOrigin(L"");
        // The handler uses mutex_ and the two answers, which are declared after server_ and would
        // be destroyed before it. Ending the server here keeps it from reaching them too late.
        server_.reset();
        Platform::Network::SetAdditionalTrustedCertificates("");
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Spelled out by hand instead of asking the storage code, so a cache written to another place
    // is noticed.
    fs::path CacheFile(const char* name) const { return folder_.Path() / "data" / "Orvex" / "Tools" / "Speech" / "Catalog" / name; }
    void WriteCache(const char* name, const std::string& content) const
    {
        fs::create_directories(CacheFile(name).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load reads it.
        std::ofstream(CacheFile(name), std::ios::binary) << content;
    }
    void Answer(CannedResponse fast, CannedResponse smart)
    {
        std::lock_guard lock(mutex_);
        fastAnswer_ = std::move(fast);
        smartAnswer_ = std::move(smart);
    }
    std::vector<std::string> RequestedTargets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server_->Requests())
        {
            targets.push_back(request.method + " " + request.target);
        }
        return targets;
    }

    Orvex::Tests::TemporaryFolder folder_;
    // Declared after folder_, so it is destroyed first, while the folder it points to still
    // exists.
    Orvex::Tests::ScopedEnvironment environment_;
    Orvex::Tests::Network::TestPki pki_;
    std::unique_ptr<Orvex::Tests::Network::TestHttpServer> server_;
    std::mutex mutex_;
    // With 503 as the starting answer, a test that sets nothing sees a service that fails.
    CannedResponse fastAnswer_{503, {}, "", 0, 0, false};
    CannedResponse smartAnswer_{503, {}, "", 0, 0, false};
};

TEST_F(SpeechCatalogTest, WithoutCacheOrServiceTheBuiltInRowsComeFastSmartAssistantThenTheBundledModel)
{
    const SpeechCatalogModels catalog = LoadSpeechCatalog();
    const std::vector<std::wstring> expected = {
        L"fast-small-en-us-0-15", L"fast-small-en-in-0-4", L"fast-small-hi-0-22", L"fast-en-us-0-22",
        L"fast-hi-0-22", L"smart-base", L"smart-base-en", L"smart-large-v3-turbo-q5-0", L"smart-small",
        L"smart-small-en", L"smart-tiny-en", L"assistant-gemma3-270m-q4", L"assistant-qwen3-06b-q4",
        L"assistant-gemma3-1b-q4", L"assistant-qwen3-17b-q4", L"assistant-qwen35-4b-q4", L"smart-bundled-tiny-en"};
    EXPECT_EQ(Ids(catalog), expected);
    // The comparison above does not stop the test, so the size is asserted before rows are
    // indexed. The count is 5 Fast, 6 Smart, 5 Assistant and 1 bundled row, which puts the first
    // Smart row at 5, the first Assistant row at 11 and the bundled one at 16.
    ASSERT_EQ(catalog.size(), 17U);
    EXPECT_EQ(catalog[0].engine, SpeechEngine::Fast);
    EXPECT_EQ(catalog[0].displayName, L"Fast English Small En Us 0.15");
    EXPECT_EQ(catalog[0].fileType, L"zip");
    EXPECT_EQ(catalog[0].sizeMb, 40);
    // Only the end of the address is compared, so the host can change without touching the test.
    EXPECT_TRUE(catalog[0].downloadUrl.ends_with(L"/vosk/models/vosk-model-small-en-us-0.15.zip"));
    EXPECT_TRUE(catalog[5].downloadUrl.ends_with(L"/resolve/main/ggml-base.bin?download=true"));
    EXPECT_EQ(catalog[11].engine, SpeechEngine::Assistant);
    EXPECT_EQ(catalog[11].fileType, L"gguf");
    EXPECT_EQ(catalog[16].engine, SpeechEngine::Smart);
    EXPECT_TRUE(catalog[16].downloadUrl.empty());
    EXPECT_EQ(catalog[16].version, L"bundled");
    // Both services were asked once and failed; nothing was cached.
    EXPECT_EQ(RequestedTargets(), (std::vector<std::string>{"GET /api/speechToTextModelsFast",
                                                            "GET /api/speechToTextModelsSmart"}));
    EXPECT_FALSE(fs::exists(CacheFile("fast-catalog-current.json")));
}

TEST_F(SpeechCatalogTest, AValidCacheIsUsedWithoutAskingTheServiceAndCanNameTheBundledModel)
{
    WriteCache("fast-catalog-current.json", Payload("fast", Model("fast-cached")));
    // The bundled id is written in capitals on purpose. It is recognised regardless of ASCII case,
    // so the built-in bundled row is not added a second time, and the cached row keeps its
    // spelling and its place.
    WriteCache("smart-catalog-current.json",
               Payload("smart", Model("smart-cached") + "," + Model("SMART-BUNDLED-TINY-EN")));
    const SpeechCatalogModels catalog = LoadSpeechCatalog();
    EXPECT_EQ(Ids(catalog), (std::vector<std::wstring>{L"fast-cached", L"smart-cached", L"SMART-BUNDLED-TINY-EN",
                                                        L"assistant-gemma3-270m-q4", L"assistant-qwen3-06b-q4",
                                                        L"assistant-gemma3-1b-q4", L"assistant-qwen3-17b-q4",
                                                        L"assistant-qwen35-4b-q4"}));
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(SpeechCatalogTest, ARejectedCacheAsksTheServiceAndAGoodAnswerReplacesTheCache)
{
    // Well formed but with schema 2, so it is the version that gets this cache rejected.
    WriteCache("fast-catalog-current.json", Payload("fast", Model("fast-stale"), "2"));
    const std::string fastBody = Payload("fast", Model("fast-served"));
    Answer(CannedResponse{200, {}, fastBody, 0, 0, false}, CannedResponse{200, {}, "", 0, 0, false});

    const SpeechCatalogModels fast = LoadSpeechCatalogForEngine(SpeechEngine::Fast);
    // A served list replaces the built-in Fast rows instead of adding to them.
    EXPECT_EQ(Ids(fast), std::vector<std::wstring>{L"fast-served"});
    // The body is stored exactly as it was received, not written anew from the parsed rows.
    EXPECT_EQ(ReadFile(CacheFile("fast-catalog-current.json")), fastBody);

    // An empty body is no answer: the Smart list falls back to its built-in rows
    // without the bundled model, and no cache is written.
    const SpeechCatalogModels smart = LoadSpeechCatalogForEngine(SpeechEngine::Smart);
    EXPECT_EQ(Ids(smart), (std::vector<std::wstring>{L"smart-base", L"smart-base-en", L"smart-large-v3-turbo-q5-0",
                                                      L"smart-small", L"smart-small-en", L"smart-tiny-en"}));
    EXPECT_FALSE(fs::exists(CacheFile("smart-catalog-current.json")));

    // The next load reads the new cache and asks nobody.
    const std::size_t requests = server_->Requests().size();
    EXPECT_EQ(Ids(LoadSpeechCatalogForEngine(SpeechEngine::Fast)), std::vector<std::wstring>{L"fast-served"});
    // An unchanged count shows that the list came from the file, since the service would have
    // given the same row.
    EXPECT_EQ(server_->Requests().size(), requests);
}

TEST_F(SpeechCatalogTest, UnusableAnswersFallBackToTheBuiltInRows)
{
    // The first two bodies would be accepted with status 200, so there the status alone decides.
    // The others arrive with 200 and fail on the engine, on having no usable row, and on not being
    // JSON.
    const struct
    {
        unsigned status;
        std::string body;
    } cases[] = {
        {500, Payload("fast", Model("fast-served"))},
        {404, Payload("fast", Model("fast-served"))},
        {200, Payload("smart", Model("fast-served"))},
        {200, Payload("fast", "{\"id\":\"no-address\"}")},
        {200, "not json"},
    };
    for (const auto& c : cases)
    {
        Answer(CannedResponse{c.status, {}, c.body, 0, 0, false}, {});
        const SpeechCatalogModels fast = LoadSpeechCatalogForEngine(SpeechEngine::Fast);
        // The 5 built-in Fast rows. An accepted answer would have given one row.
        ASSERT_EQ(fast.size(), 5U) << c.status << " " << c.body;
        EXPECT_EQ(fast.front().id, L"fast-small-en-us-0-15");
        // A refused answer must not be stored. This also means that each round starts without a
        // cache and asks the service again.
        EXPECT_FALSE(fs::exists(CacheFile("fast-catalog-current.json")));
    }
}

TEST_F(SpeechCatalogTest, SpeechStorageLiesBelowTheApplicationDataFolderOrNowhere)
{
    EXPECT_EQ(ResolveSpeechDataPath({L"Tools", L"Speech"}), folder_.Path() / "data" / "Orvex" / "Tools" / "Speech");
    // One empty component makes the whole path empty, so a caller does not end up with the Tools
    // folder by mistake.
    EXPECT_TRUE(ResolveSpeechDataPath({L"Tools", L""}).empty());
}

// Property names and the engine's name are compared without regard to case, but the schema has to
// be the plain number 1: both 1.0 and "1" are refused. A models list without a single usable row
// counts as a failure, not as an empty catalog.
TEST(SpeechCatalogPayload, TheRootMustBeSchemaOneOfTheExpectedEngine)
{
    const struct
    {
        std::string payload;
        SpeechEngine engine;
        bool accepted;
    } cases[] = {
        {Payload("fast", Model("a")), SpeechEngine::Fast, true},
        {Payload("FAST", Model("a")), SpeechEngine::Fast, true},
        {Payload("Smart", Model("a")), SpeechEngine::Smart, true},
        {Payload("smart", Model("a")), SpeechEngine::Fast, false},
        {Payload("fast", Model("a")), SpeechEngine::Smart, false},
        {Payload("fast", Model("a"), "2"), SpeechEngine::Fast, false},
        {Payload("fast", Model("a"), "1.0"), SpeechEngine::Fast, false},
        {Payload("fast", Model("a"), "\"1\""), SpeechEngine::Fast, false},
        {"{\"SCHEMAVERSION\":1,\"Engine\":\"fast\",\"Models\":[" + Model("a") + "]}", SpeechEngine::Fast, true},
        {"{\"schemaVersion\":1,\"engine\":\"fast\"}", SpeechEngine::Fast, false},
        {Payload("fast", ""), SpeechEngine::Fast, false},
        {Payload("fast", "1,\"x\",null"), SpeechEngine::Fast, false},
        {Payload("fast", Model("a")) + " trailing", SpeechEngine::Fast, false},
        {"[]", SpeechEngine::Fast, false},
        {"", SpeechEngine::Fast, false},
    };
    for (const auto& c : cases)
    {
        // Starts with one row so that a refused payload is seen to clear the output. Callers
        // cannot keep their old rows by ignoring the result.
        SpeechCatalogModels out(1);
        EXPECT_EQ(ParseSpeechCatalogPayload(c.payload, c.engine, out), c.accepted) << c.payload;
        EXPECT_EQ(out.size(), c.accepted ? 1U : 0U) << c.payload;
    }
    std::string oversized = Payload("fast", Model("a"));
    // Goes in just before the closing brace, so the text stays valid JSON and the size is the only
    // reason to refuse it. The padding alone is as long as the limit.
    oversized.insert(oversized.size() - 1, ",\"pad\":\"" + std::string(kSpeechCatalogPayloadLimit, 'x') + "\"");
    SpeechCatalogModels out;
    EXPECT_FALSE(ParseSpeechCatalogPayload(oversized, SpeechEngine::Fast, out));
}

TEST(SpeechCatalogPayload, ModelFieldsAreTrimmedDefaultedAndTakeTheListsEngine)
{
    // Seven entries, of which four survive. The number, the row without an address and the row
    // without an id are skipped, and they do not spoil the rows around them.
    const std::string models =
        "1,"
        "{\"ID\":\"  full \",\"DownloadUrl\":\" https://models.test/full \",\"displayName\":\"Full\","
        "\"language\":\"English\",\"languageCodes\":[\" en-US \",\"\",5,\"hi\"],\"modelType\":\"small\","
        "\"sizeMb\":1.5,\"quality\":\"Good\",\"speed\":\"Fast\",\"fileType\":\"bin\",\"checksumSha256\":\"ab\","
        "\"recommended\":true,\"version\":\"2\",\"notes\":\"n\",\"engine\":\"assistant\"},"
        "{\"id\":\"plain\",\"downloadUrl\":\"u\",\"sizeMb\":3,\"recommended\":\"yes\","
        "\"languageCodes\":\"\",\"supportedLanguages\":\"de\"},"
        "{\"id\":\"single\",\"downloadUrl\":\"u\",\"sizeMb\":\"4\",\"languageCodes\":[],\"languageCode\":\" fr \"},"
        "{\"id\":\"no-address\"},"
        "{\"downloadUrl\":\"u\"},"
        "{\"id\":\"\\u00e9t\\u00e9\",\"downloadUrl\":\"u\",\"displayName\":7}";
    SpeechCatalogModels out;
    ASSERT_TRUE(ParseSpeechCatalogPayload(Payload("fast", models), SpeechEngine::Fast, out));
    ASSERT_EQ(Ids(out), (std::vector<std::wstring>{L"full", L"plain", L"single", L"\u00e9t\u00e9"}));

    const SpeechCatalogModel& full = out[0];
    EXPECT_EQ(full.displayName, L"Full");
    // The row calls itself assistant, but the engine the caller asked for wins.
    EXPECT_EQ(full.engine, SpeechEngine::Fast);
    EXPECT_EQ(full.downloadUrl, L"https://models.test/full");
    EXPECT_EQ(full.language, L"English");
    // Entries are trimmed, the empty one and the number 5 are dropped, and the rest is joined with
    // commas.
    EXPECT_EQ(full.languageCodes, L"en-US,hi");
    EXPECT_EQ(full.modelType, L"small");
    EXPECT_EQ(full.sizeMb, 1.5);
    EXPECT_EQ(full.quality, L"Good");
    EXPECT_EQ(full.speed, L"Fast");
    EXPECT_EQ(full.fileType, L"bin");
    EXPECT_EQ(full.checksumSha256, L"ab");
    EXPECT_TRUE(full.recommended);
    EXPECT_EQ(full.version, L"2");
    EXPECT_EQ(full.notes, L"n");

    // Without a display name the id takes its place. The last row shows the same for a name of the
    // wrong type, the number 7.
    EXPECT_EQ(out[1].displayName, L"plain");
    // The default file type depends on the engine: zip for Fast here, bin for Smart at the end of
    // this test.
    EXPECT_EQ(out[1].fileType, L"zip");
    EXPECT_EQ(out[1].sizeMb, 3);
    EXPECT_FALSE(out[1].recommended);
    // languageCodes holds no code here, so supportedLanguages is used. The next row, with an empty
    // array, falls back to languageCode and trims it.
    EXPECT_EQ(out[1].languageCodes, L"de");
    // The size was given as the text "4". Text is not converted, so the size stays 0, just as the
    // text "yes" above does not make a row recommended.
    EXPECT_EQ(out[2].sizeMb, 0);
    EXPECT_EQ(out[2].languageCodes, L"fr");
    EXPECT_EQ(out[3].displayName, L"\u00e9t\u00e9");

    // Uses the same output again: index 0 is the new row because parsing replaces the old content.
    ASSERT_TRUE(ParseSpeechCatalogPayload(Payload("smart", Model("s")), SpeechEngine::Smart, out));
    EXPECT_EQ(out[0].fileType, L"bin");
    EXPECT_EQ(out[0].engine, SpeechEngine::Smart);
}

TEST(SpeechCatalogPayload, InvalidUtf8GivesAnEmptyText)
{
    EXPECT_EQ(WideFromUtf8("\xC3\xA9", 2), L"\u00e9");
    // The first byte announces a second one that lies beyond the given length. Such input gives no
    // text at all, not a replacement character.
    EXPECT_EQ(WideFromUtf8("\xC3", 1), L"");
    // These bytes would encode the surrogate D800, which UTF-8 does not allow.
    EXPECT_EQ(WideFromUtf8("\xED\xA0\x80", 3), L"");
    // The length decides how much is read, not the terminating zero.
    EXPECT_EQ(WideFromUtf8("abc", 0), L"");
}

TEST(SpeechLanguageCodes, PrimaryCodesAndModelMatching)
{
    const struct
    {
        std::wstring_view text;
        std::wstring_view primary;
    } primaries[] = {
        {L"en-US", L"en"}, {L"EN_gb", L"en"}, {L" \tMultilingual \r\n", L"multi"}, {L"-x", L"-x"},
        {L"_EN", L"_en"},  {L"", L""},        {L"  ", L""},                       {L"\u00c9S-x", L"\u00c9s"},
    };
    for (const auto& c : primaries)
    {
        // Prints the length, because the wide text cannot go straight into the narrow message
        // stream.
        EXPECT_EQ(PrimaryLanguageCode(c.text), c.primary) << c.text.size();
    }
    // Comma, slash, semicolon and bar all separate codes, and each part is reduced to its primary
    // code. "mul" is kept as it is and not turned into "multi".
    EXPECT_EQ(ModelLanguageCodes(L" en-US,hi-IN/fr;DE|  mul \t"),
              (std::vector<std::wstring>{L"en", L"hi", L"fr", L"de", L"mul"}));
    // Empty parts are dropped, but a repeated code is not merged.
    EXPECT_EQ(ModelLanguageCodes(L"en,,en"), (std::vector<std::wstring>{L"en", L"en"}));

    const struct
    {
        std::wstring_view codes;
        std::wstring_view language;
        bool supported;
    } matches[] = {
        {L"en-US,hi-IN", L"EN_gb", true}, {L"en", L"hi", false},     {L"", L"fr", true},
        {L"multilingual", L"fr", true},   {L"mul", L"fr", false},    {L"en", L"auto", true},
        {L"en", L"", true},               {L"hi", L" AUTO ", true},  {L"en-US", L"en-IN", true},
        {L" , ", L"fr", true},            {L"multi", L"xx", true},   {L"hi-IN", L"en", false},
    };
    for (const auto& c : matches)
    {
        // The narrowing copy in the message is good enough because these inputs are plain ASCII.
        EXPECT_EQ(ModelSupportsLanguage(c.codes, c.language), c.supported)
            << std::string(c.codes.begin(), c.codes.end()) << " / " << std::string(c.language.begin(), c.language.end());
    }
}

TEST(SpeechCatalogLookups, IdsIgnoreAsciiCaseAndDefaultsPreferRecommendedRows)
{
    auto record = [](std::wstring id, std::wstring name, SpeechEngine engine, bool recommended = false) {
        SpeechCatalogModel model;
        model.id = std::move(id);
        model.displayName = std::move(name);
        model.engine = engine;
        model.recommended = recommended;
        return model;
    };
    // The first two ids differ only in case, to show which row wins when both match.
    const SpeechCatalogModels catalog = {
        record(L"abc", L"first", SpeechEngine::Smart), record(L"ABC", L"second", SpeechEngine::Smart),
        record(L"fast-a", L"", SpeechEngine::Fast), record(L"fast-b", L"", SpeechEngine::Fast, true),
        record(L"\u00e9", L"", SpeechEngine::Smart)};

    ASSERT_NE(FindCatalogModel(catalog, L"ABC"), nullptr);
    // The earlier row wins even though the second one matches the spelling exactly. Ids that
    // differ only in ASCII case therefore hide each other.
    EXPECT_EQ(FindCatalogModel(catalog, L"ABC")->displayName, L"first");
    EXPECT_EQ(FindCatalogModel(catalog, L"aBc")->displayName, L"first");
    EXPECT_EQ(FindCatalogModel(catalog, L"ab"), nullptr);
    // Case is folded in the ASCII range only.
    EXPECT_EQ(FindCatalogModel(catalog, L"\u00c9"), nullptr);
    EXPECT_NE(FindCatalogModel(catalog, L"\u00e9"), nullptr);

    // The recommended row beats the Fast row before it. Smart has no recommended row and gives its
    // first one, and Assistant has no rows at all and gets the first row of the catalog, whatever
    // its engine. A caller that needs a certain engine has to check the result.
    EXPECT_EQ(DefaultCatalogModel(catalog, SpeechEngine::Fast)->id, L"fast-b");
    EXPECT_EQ(DefaultCatalogModel(catalog, SpeechEngine::Smart)->id, L"abc");
    EXPECT_EQ(DefaultCatalogModel(catalog, SpeechEngine::Assistant)->id, L"abc");
    // An empty catalog is the case in which there is no row to fall back to, so callers need a
    // null check.
    EXPECT_EQ(DefaultCatalogModel(SpeechCatalogModels{}, SpeechEngine::Fast), nullptr);

    const std::span<const SpeechCatalogModel> builtIn = BuiltInSpeechCatalog();
    EXPECT_EQ(DefaultCatalogModel(builtIn, SpeechEngine::Fast)->id, L"fast-small-en-us-0-15");
    EXPECT_EQ(DefaultCatalogModel(builtIn, SpeechEngine::Smart)->id, L"smart-base");
    // The second Assistant row in the built-in order, so this default does not come from position
    // alone.
    EXPECT_EQ(DefaultCatalogModel(builtIn, SpeechEngine::Assistant)->id, L"assistant-qwen3-06b-q4");
}

TEST(SpeechCatalogLookups, CaseIsTheAsciiTableWhateverTheLocale)
{
    // The checks have to hold in both locales, because ids and language codes must compare the
    // same on each user's system.
    Orvex::Tests::InCAndGermanLocale([] {
        // Only the plain i changes. The accented e and the dotless i lie outside ASCII and stay as
        // they are.
        EXPECT_EQ(ToUpper(L"zip-\u00e9\u0131i"), L"ZIP-\u00e9\u0131I");
        EXPECT_TRUE(TextEqualsOrdinalIgnoreCase(L"Smart-Bundled", L"sMART-bUNDLED"));
        EXPECT_FALSE(TextEqualsOrdinalIgnoreCase(L"\u00e9", L"\u00c9"));
        EXPECT_FALSE(TextEqualsOrdinalIgnoreCase(L"abc", L"abcd"));
        EXPECT_EQ(PrimaryLanguageCode(L"\u00c9S-x"), L"\u00c9s");
        EXPECT_FALSE(ModelSupportsLanguage(L"\u00e9s", L"\u00c9S"));
    });
}

TEST(SpeechCatalogEndpoints, TheServiceOriginCanBeReplacedAndRestored)
{
    EXPECT_EQ(SpeechCatalogEndpointUrl(SpeechEngine::Fast), CatalogEndpoints::kFastModelCatalogUrl);
    // The Assistant engine has no address of its own here and is given the Smart one.
    EXPECT_EQ(SpeechCatalogEndpointUrl(SpeechEngine::Assistant), CatalogEndpoints::kSmartModelCatalogUrl);
    SetSpeechCatalogServiceOrigin(L"https://127.0.0.1:9");
    // Only the origin is replaced; the path of the engine's list stays. Nothing is sent, so no
    // server has to listen on that port.
    EXPECT_EQ(SpeechCatalogEndpointUrl(SpeechEngine::Smart), L"https://127.0.0.1:9/api/speechToTextModelsSmart");
    // The origin outlives this test, so it is put back here. The checks before it are EXPECTs,
    // which let the test go on to this line even when one fails.
    SetSpeechCatalogServiceOrigin(L"");
    EXPECT_EQ(SpeechCatalogEndpointUrl(SpeechEngine::Smart), CatalogEndpoints::kSmartModelCatalogUrl);
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
