#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/LocalDataSourceReader.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/integrations/integrations_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Network::CannedResponse;
using Network::RecordedRequest;

class DataSourceFetch : public testing::Test
{
protected:
    // The certificates are made once for the suite and shared by its tests, so a test must not
    // change them.
    static void SetUpTestSuite() { pki_ = std::make_unique<Network::TestPki>(Network::MakeTestPki()); }
    static void TearDownTestSuite() { pki_.reset(); }

    void SetUp() override
    {
        Platform::Network::SetLoopbackAddressOnlyGuard(true);
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a server that was never started.
        ASSERT_TRUE(Platform::Network::SetAdditionalTrustedCertificates(pki_->authorityPem));
    }
    void TearDown() override
    {
        // The server goes first, while the added certificate and the loopback guard are still in
        // force; both settings are then put back so that later suites don't inherit them.
        server_.reset();
        Platform::Network::SetAdditionalTrustedCertificates("");
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Starts a server that gives the same answer to every request. Calling it again replaces the
    // server, so an address from an earlier Base() call must not be reused, nor earlier requests
    // expected in the new server's record.
    void Serve(CannedResponse response, bool tls = false)
    {
        const Network::TlsIdentity identity{pki_->serverCertificatePem, pki_->serverKeyPem};
        server_ = std::make_unique<Network::TestHttpServer>([response](const RecordedRequest&) { return response; },
                                                            tls ? &identity : nullptr);
    }
    // Needs a running server, as it reads the port through server_. The tls argument must match
    // the one given to Serve, or client and server speak different protocols.
    std::wstring Base(bool tls = false) const
    {
        return (tls ? L"https://127.0.0.1:" : L"http://127.0.0.1:") + std::to_wstring(server_->Port());
    }
    DataSourceDefinition Web(const std::wstring& address) const
    {
        DataSourceDefinition definition;
        definition.path = address;
        return definition;
    }

    static std::unique_ptr<Network::TestPki> pki_;
    std::unique_ptr<Network::TestHttpServer> server_;
    TemporaryFolder folder_;
};

std::unique_ptr<Network::TestPki> DataSourceFetch::pki_;

TEST_F(DataSourceFetch, KeyPlacementInTheAddress)
{
    DataSourceDefinition definition;
    // Outer blanks are trimmed from the key, while the inner one is kept and escaped: "  k y  "
    // becomes k%20y.
    definition.apiKey = L"  k y  ";
    definition.apiKeyPlacement = ApiKeyPlacement::QueryParameter;
    // The parameter goes before the fragment, since anything after # is not sent to a server. It
    // is joined with & when the address already has a ?, even a bare one, and with ? otherwise.
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/p?x=1#top", definition), L"https://h/p?x=1&api_key=k%20y#top");
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/p", definition), L"https://h/p?api_key=k%20y");
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/p?", definition), L"https://h/p?&api_key=k%20y");
    // Two spellings of the placeholder are replaced, but the all-capitals one is left as text.
    // Once a placeholder has taken the key, no api_key parameter is added, although the placement
    // asks for one.
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/{apiKey}/{apikey}?{APIKEY}", definition), L"https://h/k%20y/k%20y?{APIKEY}");
    definition.apiKeyName = L" token ";
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/p", definition), L"https://h/p?token=k%20y");
    // A placeholder is filled whatever the placement; without one, these placements leave the
    // address alone.
    for (const ApiKeyPlacement placement : {ApiKeyPlacement::None, ApiKeyPlacement::Header, ApiKeyPlacement::Bearer})
    {
        definition.apiKeyPlacement = placement;
        EXPECT_EQ(ResolveApiKeyUrl(L"https://h/{apiKey}", definition), L"https://h/k%20y");
        EXPECT_EQ(ResolveApiKeyUrl(L"https://h/p", definition), L"https://h/p");
    }
    definition.apiKeyPlacement = ApiKeyPlacement::QueryParameter;
    // A key of blanks counts as no key, so even the placeholder stays in place.
    definition.apiKey = L" \t ";
    EXPECT_EQ(ResolveApiKeyUrl(L"https://h/{apiKey}", definition), L"https://h/{apiKey}");
}

TEST_F(DataSourceFetch, EncodingAndQueryValues)
{
    // Escaping works on UTF-8 bytes, so the single character U+00E9 gives two escapes, %C3%A9.
    EXPECT_EQ(UrlEncode(L"a b&c/\u00e9"), L"a%20b%26c%2F%C3%A9");
    EXPECT_EQ(UrlEncode(L"A-Z_0.9~"), L"A-Z_0.9~");
    // A lone surrogate has no UTF-8 form. The whole result is then empty, rather than a partial
    // "a".
    EXPECT_EQ(UrlEncode(std::wstring(L"a") + static_cast<wchar_t>(0xD800)), L"");
    // The leading ? is skipped, names match without regard to case, and the first match wins, so
    // the answer is 5 and not 6.
    EXPECT_EQ(QueryValue(L"?GID=5&gid=6", L"gid"), L"5");
    // A name without = is still the first match and has an empty value, so gid=6 is never reached.
    EXPECT_EQ(QueryValue(L"gid&gid=6", L"gid"), L"");
    EXPECT_EQ(QueryValue(L"x=1", L"gid"), L"");
    // The value comes back still escaped; a caller that needs plain text has to decode it.
    EXPECT_EQ(QueryValue(L"a=1&gid=%41", L"gid"), L"%41");
    EXPECT_EQ(AppendQueryParameter(L"https://h/p#f", L"n", L""), L"https://h/p#f");
}

TEST_F(DataSourceFetch, SpreadsheetAddressesBecomeTheirCsvExport)
{
    const std::wstring p = L"https://sheets.test/";
    const auto resolve = [&](const std::wstring& address, const std::wstring& key = {})
    {
        DataSourceDefinition definition;
        definition.path = address;
        definition.apiKey = key;
        // Header placement is used on purpose: the spreadsheet export still carries the key in its
        // query, as the s%26k case below shows.
        definition.apiKeyPlacement = ApiKeyPlacement::Header;
        return ResolveGoogleSheetsCsvUrl(definition, p);
    };
    const std::wstring exportOf = p + L"spreadsheets/d/ABC/export?format=csv&gid=";
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit#gid=42"), exportOf + L"42");
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit?usp=sharing"), exportOf + L"0");
    // A gid that isn't wholly digits is dropped for 0, not cut down to 12.
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit#gid=12x"), exportOf + L"0");
    // With a gid in both places, the fragment's 7 beats the query's 9.
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit?gid=9#gid=7"), exportOf + L"7");
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit?gid=9"), exportOf + L"9");
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/edit#gid=42", L" s&k "), exportOf + L"42&key=s%26k");
    // Published and export addresses pass through unchanged, as do those with no document id or
    // under another prefix. In the case without an id, the key isn't added either.
    EXPECT_EQ(resolve(p + L"spreadsheets/d/e/XYZ/pub?output=csv"), p + L"spreadsheets/d/e/XYZ/pub?output=csv");
    EXPECT_EQ(resolve(p + L"spreadsheets/d/ABC/export?format=tsv"), p + L"spreadsheets/d/ABC/export?format=tsv");
    EXPECT_EQ(resolve(p + L"spreadsheets/d/", L"k"), p + L"spreadsheets/d/");
    EXPECT_EQ(resolve(L"https://other.test/spreadsheets/d/ABC/edit"), L"https://other.test/spreadsheets/d/ABC/edit");

    // An empty prefix turns the rewriting off, so an address that would otherwise match is
    // returned as given.
    DataSourceDefinition noPrefix;
    noPrefix.path = p + L"spreadsheets/d/ABC/edit#gid=42";
    EXPECT_EQ(ResolveGoogleSheetsCsvUrl(noPrefix, L""), p + L"spreadsheets/d/ABC/edit#gid=42");
}

TEST_F(DataSourceFetch, HeaderKeyAndBearerTokenReachTheServer)
{
    Serve({200, {}, "a\n1\n"}, true);
    DataSourceDefinition definition = Web(Base(true) + L"/data");
    // In a header the key is trimmed but not percent-escaped, so the server must see a+b/c with
    // its + and / intact.
    definition.apiKey = L" a+b/c ";
    definition.apiKeyPlacement = ApiKeyPlacement::Header;
    definition.apiKeyName = L"Token";
    std::wstring text;
    ASSERT_TRUE(ReadSourceUtf8(definition, text).Succeeded());
    EXPECT_EQ(text, L"a\n1\n");

    // With no name set, the key travels under X-API-Key.
    definition.apiKeyName.clear();
    ASSERT_TRUE(ReadSourceUtf8(definition, text).Succeeded());
    definition.apiKeyPlacement = ApiKeyPlacement::Bearer;
    ASSERT_TRUE(ReadSourceUtf8(definition, text).Succeeded());
    definition.apiKeyPlacement = ApiKeyPlacement::Header;
    // A space isn't allowed in a header name, so this read is refused before anything is sent.
    definition.apiKeyName = L"Bad Name";
    const IntegrationStatus refused = ReadSourceUtf8(definition, text);
    EXPECT_EQ(refused.code, IntegrationStatusCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Data source could not be refreshed.");

    const auto requests = server_->Requests();
    // Four reads but three requests: the refused one never reached the server. Stopping here on a
    // mismatch also protects the indexing below.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Values("Token"), std::vector<std::string>{"a+b/c"});
    EXPECT_EQ(requests[1].Values("X-API-Key"), std::vector<std::string>{"a+b/c"});
    EXPECT_EQ(requests[2].Values("Authorization"), std::vector<std::string>{"Bearer a+b/c"});
    EXPECT_FALSE(requests[2].Has("X-API-Key"));
}

TEST_F(DataSourceFetch, ServiceAnswersAndTransportFailures)
{
    std::wstring text;
    // A redirect counts as a rejection by the service, not as a success with an empty body.
    Serve({301, {{"Location", "https://127.0.0.1/"}}, ""});
    const IntegrationStatus redirect = ReadSourceUtf8(Web(Base() + L"/x"), text);
    EXPECT_EQ(redirect.code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(redirect.message, L"Data-source request was rejected by the service.");

    // The first three bytes are a UTF-8 byte order mark, which is dropped; C3 A9 then decodes to
    // one character.
    Serve({200, {}, "\xEF\xBB\xBF\xC3\xA9"});
    ASSERT_TRUE(ReadSourceUtf8(Web(Base() + L"/x"), text).Succeeded());
    EXPECT_EQ(text, L"\u00e9");

    Serve({200, {}, "\xFF\xFE"});
    EXPECT_EQ(ReadSourceUtf8(Web(Base() + L"/x"), text).localizationKey, L"native.265168eff61f5649");
    // The previous read left a character in text, so this proves that a failed decode clears the
    // output.
    EXPECT_TRUE(text.empty());

    Serve({200, {}, std::string(MaxDataSourceBytes + 1, 'a')});
    const IntegrationStatus large = ReadSourceUtf8(Web(Base() + L"/x"), text);
    EXPECT_EQ(large.code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(large.message, L"Data-source response exceeds the supported size.");
    EXPECT_TRUE(large.localizationKey.empty());

    // Nothing listens on this port. The status code is the same as for the redirect, so only the
    // message tells a failed connection from a refusal by the service.
    const IntegrationStatus refused =
        ReadSourceUtf8(Web(L"http://127.0.0.1:" + std::to_wstring(Network::UnusedLoopbackPort()) + L"/x"), text);
    EXPECT_EQ(refused.code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(refused.message, L"Data source could not be refreshed.");
}

TEST_F(DataSourceFetch, OnlyExactSchemesAreWebAddresses)
{
    Serve({200, {}, "a"});
    std::wstring text;
    // Capitals, a leading blank and another scheme each fail the exact, case-sensitive prefix
    // match.
    for (const std::wstring scheme : {L"HTTPS://", L" https://", L"ftp://"})
    {
        DataSourceDefinition definition = Web(scheme + L"127.0.0.1:" + std::to_wstring(server_->Port()) + L"/x");
        definition.urlMode = true;
        const IntegrationStatus status = ReadSourceUtf8(definition, text);
        EXPECT_EQ(status.code, IntegrationStatusCode::InvalidArgument);
        EXPECT_EQ(status.message, L"Data-source URL must be HTTP or HTTPS.");
        definition.urlMode = false;
        EXPECT_EQ(ReadSourceUtf8(definition, text).localizationKey, L"native.381281a89d81cedd");
    }
    // The server was listening on the very port used in these addresses, so an empty record shows
    // that none of the six reads connected.
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_FALSE(LooksLikeHttpUrl(L"Http://x"));
    EXPECT_TRUE(LooksLikeHttpUrl(L"http://x"));
}

TEST_F(DataSourceFetch, LocalFilesAreBoundedAndStrictUtf8)
{
    std::wstring text;
    // Each call rewrites the same file and reads into the shared text, so checks on text refer to
    // the latest read.
    const auto read = [&](const std::string& bytes)
    { return ReadSourceUtf8(LocalSource(DataSourceKind::Csv, WriteFile(folder_, "f.csv", bytes)), text); };

    // The limit is inclusive: exactly MaxDataSourceBytes is accepted and one byte more is refused.
    // An oversized file gives InvalidData, whereas an oversized web response gives StorageFailure.
    ASSERT_TRUE(read(std::string(MaxDataSourceBytes, 'a')).Succeeded());
    EXPECT_EQ(text.size(), MaxDataSourceBytes);
    const IntegrationStatus large = read(std::string(MaxDataSourceBytes + 1, 'a'));
    EXPECT_EQ(large.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(large.message, L"The data file exceeds the supported size.");

    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter a would become part of it.
    EXPECT_EQ(read("\xFF\xFE"
                   "a\0b\0")
                  .message,
              L"Data-source file is not valid UTF-8.");
    // C0 AF is an overlong encoding of a slash, which a strict decoder must reject.
    EXPECT_EQ(read("\xC0\xAF").localizationKey, L"native.82b468611c17a4f6");
    // A file holding just the byte order mark is valid and yields empty text; a file of zero bytes
    // succeeds as well.
    ASSERT_TRUE(read("\xEF\xBB\xBF").Succeeded());
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(read("").Succeeded());
    EXPECT_EQ(read("\xEF\xBB\xBFx").Succeeded(), true);
    EXPECT_EQ(text, L"x");

    EXPECT_EQ(ReadSourceUtf8(LocalSource(DataSourceKind::Csv, folder_.Path() / "none"), text).code,
              IntegrationStatusCode::StorageFailure);
}

TEST_F(DataSourceFetch, SpreadsheetSourcesReadTheExportWithTheKeyOnce)
{
    // Any path gets the same table, so a successful read says nothing about the address; the
    // recorded target is what proves the rewrite.
    server_ = std::make_unique<Network::TestHttpServer>(
        [](const RecordedRequest&) {
            return CannedResponse{200, {}, "h\nv\n"};
        });
    const std::wstring prefix = Base() + L"/";
    LocalDataSourceReader reader(prefix);
    DataSourceDefinition definition = Web(prefix + L"spreadsheets/d/ABC/edit#gid=42");
    definition.kind = DataSourceKind::GoogleSheets;
    definition.apiKey = L"sekret";
    // This placement would normally add api_key to the address. The export already carries the
    // key, so the expected target holds it once, as key=sekret, with no api_key beside it.
    definition.apiKeyPlacement = ApiKeyPlacement::QueryParameter;
    DataTable table;
    const IntegrationStatus status = reader.Read(definition, table);
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(status.message, L"Delimited data-source refreshed.");
    EXPECT_EQ(table.columns, std::vector<std::wstring>{L"h"});
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].target, "/spreadsheets/d/ABC/export?format=csv&gid=42&key=sekret");
}

// The session takes the document prefix from the services configuration; without
// one the same address is fetched as given.
TEST_F(DataSourceFetch, TheSessionResolvesSpreadsheetsUnderTheConfiguredDocumentPrefix)
{
    server_ = std::make_unique<Network::TestHttpServer>(
        [](const RecordedRequest&) {
            return CannedResponse{200, {}, "h\nv\n"};
        });
    const std::wstring prefix = Base() + L"/";
    DataSourceDefinition definition = Web(prefix + L"spreadsheets/d/ABC/edit#gid=42");
    definition.collectionId = L"c";
    definition.name = L"Sheet";
    definition.kind = DataSourceKind::GoogleSheets;
    struct Case
    {
        bool configured;
        std::string target;
    };
    // In the unconfigured case the target ends at /edit, because the fragment with the gid is
    // never sent.
    const Case cases[] = {{true, "/spreadsheets/d/ABC/export?format=csv&gid=42"}, {false, "/spreadsheets/d/ABC/edit"}};
    for (const Case& c : cases)
    {
        // Narrowing character by character works because the prefix is plain ASCII: scheme,
        // loopback address, port and slash.
        const std::string prefixUtf8(prefix.begin(), prefix.end());
        const std::string json =
            c.configured ? "{\"googleSheetsDocumentPrefix\": \"" + prefixUtf8 + "\"}" : std::string("{}");
        // The override must be in place before the session is constructed. It is cleared before
        // the preview runs, so the session has to hold on to the prefix it took at construction.
        Native::Core::Security::SetBroadcastServicesConfigOverride(
            Native::Core::Security::ParseBroadcastServicesConfig(json));
        IntegrationsSession session;
        Native::Core::Security::SetBroadcastServicesConfigOverride(std::nullopt);
        DataSourceSnapshot preview;
        const IntegrationStatus previewed = session.PreviewDataSource(definition, preview);
        EXPECT_TRUE(previewed.Succeeded()) << c.configured;
        // Both cases share one server and its record keeps growing, so the last entry is the one
        // that belongs to the current case.
        const auto requests = server_->Requests();
        ASSERT_FALSE(requests.empty()) << c.configured;
        EXPECT_EQ(requests.back().target, c.target) << c.configured;
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
