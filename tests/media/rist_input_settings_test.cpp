/*
 * Checks RIST input settings at three levels: parsing one URL, validating a filled settings
 * record, and the provider factory that reads generic setting lists, reveals a stored secret and
 * then validates. The first two tests run tables of cases through a single loop each. The factory
 * test instead changes one context step by step, so its checks depend on their order: the
 * resolver's call count and the setting list carry over from one step to the next.
 */
#include "runtime/media/sources/rist/RistInputSourceProviders.h"
#include "runtime/media/sources/rist/RistInputSourceTypes.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Rist;
using namespace Orvex::Tests::Media;

// Cuts each wide character down to one char, which keeps the text intact only for ASCII. That is
// enough here, because the result goes only into trace and failure output and is never compared.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(RistInputSettings, AddressesParseAndNormalize)
{
    // A row either gives the normalized form, which means the URL is accepted, or leaves it null
    // and gives the expected message.
    struct Case
    {
        const wchar_t* url;
        const wchar_t* normalized; // null: refused
        const wchar_t* message = nullptr;
        // Null where a row does not pin the message key; the loop then compares the message text
        // alone.
        const wchar_t* key = nullptr;
    };
    const wchar_t* addressAndPort = L"Enter a RIST URL with an address and port. Put IPv6 addresses in brackets.";
    const wchar_t* ipv6 = L"The RIST URL contains an invalid IPv6 address.";
    const wchar_t* badAddress = L"The RIST URL contains an invalid address.";
    // This sentence comes back under two keys. Port text that is not plain digits, such as "+5" or
    // nothing after a bracketed address, has one key; a number out of range, such as 0 or 65536,
    // has the other. The message alone cannot tell the two apart.
    const wchar_t* badPort = L"The RIST URL port must be a number from 1 to 65535.";
    const wchar_t* onePair = L"Enter a RIST URL containing one address and port.";
    const wchar_t* listen = L"Add @ after rist:// when listening on a local address.";
    const wchar_t* invalid = L"The RIST URL is not valid.";
    const std::vector<Case> cases = {
        {L"rist://@0.0.0.0:9001", L"rist://@0.0.0.0:9001"},
        {L"RIST://Host:0100", L"rist://Host:100"},
        {L"  rist://host:5000 ", L"rist://host:5000"},
        {L"rist://@[::]:5000", L"rist://@[::]:5000"},
        {L"rist://[::1]:5000", L"rist://[::1]:5000"},
        {L"", nullptr, L"Enter a RIST URL.", L"native.763b70f601ffe3bf"},
        {L"rist://0.0.0.0:9001", nullptr, listen},
        {L"rist://[::]:5000", nullptr, listen},
        {L"rist://::1:5000", nullptr, addressAndPort, L"native.ce5c7625a6e6bfff"},
        {L"rist://[::1]5000", nullptr, ipv6, L"native.a27e83dce581e6bd"},
        {L"rist://[]:5000", nullptr, ipv6, L"native.a27e83dce581e6bd"},
        {L"rist://[::1]:", nullptr, badPort, L"native.575a04776f0faf3e"},
        {L"rist://host:5000/path", nullptr, onePair, L"native.0f64151ea20f999a"},
        {L"rist://host:5000?x=1", nullptr, onePair, L"native.0f64151ea20f999a"},
        {L"rist://@", nullptr, badAddress, L"native.41d3adec93b81141"},
        {L"rist://a@b:5000", nullptr, badAddress, L"native.41d3adec93b81141"},
        {L"rist://host:", nullptr, addressAndPort},
        {L"rist://:5000", nullptr, addressAndPort},
        {L"rist://host:+5", nullptr, badPort, L"native.575a04776f0faf3e"},
        {L"rist://host:0", nullptr, badPort, L"native.RistInputSourceTypes.e29b4e9364ca"},
        {L"rist://host:65536", nullptr, badPort, L"native.RistInputSourceTypes.e29b4e9364ca"},
        {L"rist://host:99999999999999999999", nullptr, badPort, L"native.RistInputSourceTypes.e29b4e9364ca"},
        {L"rist://host :5000", nullptr, invalid, L"native.b4df2f89357eefed"},
        {L"rist://host:\t5000", nullptr, invalid},
        {L"srt://host:5000", nullptr, L"The RIST URL must begin with rist://."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.url));
        // Filled with old values on purpose: a refused URL must clear them, which the empty check
        // at the end of the loop proves.
        ParsedRistUrl parsed{L"stale", true};
        const MediaResult result = ParseRistUrl(c.url, parsed);
        RistInputSourceSettings settings;
        settings.url = c.url;
        if (c.normalized != nullptr)
        {
            EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
            EXPECT_EQ(parsed.url, c.normalized);
            // The builder has to agree with the parser on every row: the same normalized text when
            // accepted, an empty string when refused.
            EXPECT_EQ(BuildRistInputUrl(settings), c.normalized);
            continue;
        }
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, c.message);
        if (c.key != nullptr)
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
        EXPECT_TRUE(parsed.url.empty());
        EXPECT_EQ(BuildRistInputUrl(settings), L"");
    }
    ParsedRistUrl parsed;
    // The table compares only the URL text, so the listen flag set by the @ is checked here.
    ASSERT_TRUE(ParseRistUrl(L"rist://@0.0.0.0:9001", parsed).Succeeded());
    EXPECT_TRUE(parsed.listen);
    // The URL is 7 + 2042 + 2 = 2051 characters long and otherwise well formed, so its length
    // alone gets it refused. It shares its key with the row that has a blank inside the host.
    EXPECT_EQ(ParseRistUrl(L"rist://" + std::wstring(2042, L'h') + L":5", parsed).messageKey,
              L"native.b4df2f89357eefed");
}

// Each row starts from default settings and changes only what it names, so the message shows which
// rule stopped it.
TEST(RistInputSettings, ValidationRulesRunInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(RistInputSourceSettings&)> change;
        // Null means the settings must be accepted, the reverse of the null in the URL table.
        const wchar_t* message;
    };
    // Two conditions share this message. 48 lies in the range but is no power of two, while 16 and
    // 524288 are powers of two just outside it; 262144, the upper bound, passes.
    const wchar_t* queue = L"RIST input packet queue must be a power of two between 32 and 262144.";
    const wchar_t* packet = L"RIST input packet size must be between 1 and 9972 bytes.";
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {}, nullptr},
        {"bad url", [](auto& s) { s.url = L"rist://host:0"; }, L"The RIST URL port must be a number from 1 to 65535."},
        {"profile 2", [](auto& s) { s.profile = 2; }, nullptr},
        {"profile 3", [](auto& s) { s.profile = 3; }, L"RIST input profile is invalid."},
        {"profile -1", [](auto& s) { s.profile = -1; }, L"RIST input profile is invalid."},
        {"buffer 0", [](auto& s) { s.bufferSizeMs = 0; }, nullptr},
        {"buffer 30000", [](auto& s) { s.bufferSizeMs = 30000; }, nullptr},
        {"buffer 30001", [](auto& s) { s.bufferSizeMs = 30001; },
         L"RIST input recovery buffer must be between 0 and 30000 milliseconds."},
        {"buffer -1", [](auto& s) { s.bufferSizeMs = -1; },
         L"RIST input recovery buffer must be between 0 and 30000 milliseconds."},
        {"queue 262144", [](auto& s) { s.fifoPacketCount = 262144; }, nullptr},
        {"queue 48", [](auto& s) { s.fifoPacketCount = 48; }, queue},
        {"queue 16", [](auto& s) { s.fifoPacketCount = 16; }, queue},
        {"queue 524288", [](auto& s) { s.fifoPacketCount = 524288; }, queue},
        {"packet 9972", [](auto& s) { s.packetSizeBytes = 9972; }, nullptr},
        {"packet 9973", [](auto& s) { s.packetSizeBytes = 9973; }, packet},
        {"packet 0", [](auto& s) { s.packetSizeBytes = 0; }, packet},
        {"encryption 192", [](auto& s) { s.encryptionBits = 192; },
         L"RIST input encryption must be disabled, 128-bit, or 256-bit."},
        {"long secret first",
         [](auto& s)
         {
             // This secret breaks two rules: it is too long, and it comes without encryption.
             // Getting the length message shows that the length is checked first.
             s.secret = std::wstring(1025, L's');
             s.encryptionBits = 0;
         },
         L"RIST input secret is too long."},
        {"encryption without secret", [](auto& s) { s.encryptionBits = 128; },
         L"RIST input encryption requires a secret."},
        {"secret without encryption", [](auto& s) { s.secret = L"secret"; }, L"RIST input secret requires encryption."},
        {"secret with encryption",
         [](auto& s)
         {
             // A secret and encryption are only valid together. The two rows before this one each
             // leave one of them out and get different messages.
             s.secret = L"secret";
             s.encryptionBits = 256;
         },
         nullptr},
        {"unresolved secret id", [](auto& s) { s.secretSecretId = L"id"; },
         L"RIST input secret could not be resolved."},
    };
    // The last row holds a secret id but no secret text. Validation does not look the id up
    // itself; it reports the secret as unresolved, so any lookup has to happen before this call.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RistInputSourceSettings settings;
        c.change(settings);
        const MediaResult result = ValidateRistInputSourceSettings(settings);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
        }
        else
        {
            EXPECT_EQ(result.message, c.message);
        }
    }
}

// Answers every request with success and the same text, and records how it was asked. The second
// argument is unnamed and ignored, so the tests can check the scope but not the id that was
// passed.
class CountingResolver final : public Runtime::Providers::ISourceProviderSecretResolver
{
public:
    Runtime::Providers::SourceProviderResult RevealSecret(std::wstring scope, std::wstring,
                                                          std::wstring& revealed) override
    {
        ++calls;
        lastScope = scope;
        revealed = L"revealed";
        return Runtime::Providers::OkProviderResult();
    }
    // Counts requests over the resolver's whole life, so a later check also covers the validations
    // before it.
    int calls = 0;
    std::wstring lastScope;
};

TEST(RistInputSettings, TheFactoryReadsRevealsAndChecks)
{
    RistInputSourceProviderFactory factory;
    const auto entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"RistInput");
    EXPECT_EQ(entry.sourceTypeValue, 45u);
    EXPECT_EQ(entry.defaultSettings.size(), 9u);
    // Defaults are read by position, so adding or moving a setting shifts these indexes as well as
    // the count of nine.
    EXPECT_EQ(entry.defaultSettings[0].intValue, 16);
    EXPECT_EQ(entry.defaultSettings[1].textValue, L"rist://@0.0.0.0:9001");
    EXPECT_EQ(entry.defaultSettings[6].key, L"secretSecretId");
    EXPECT_TRUE(ValidateMediaProviderDescriptor(BuildRistInputSourceDescriptor()).Succeeded());

    // Shows how loosely typed values are read: the integer is taken as it is, and 99.5 is rounded
    // to 100, not cut to 99. A Boolean is not accepted as a number, so the packet size reads 1316
    // and not 1.
    const RistInputSourceSettings read =
        ParseRistSettings({IntProviderSetting(L"profile", 2), DoubleProviderSetting(L"bufferSizeMs", 99.5),
                           BoolProviderSetting(L"pktSize", true)});
    EXPECT_EQ(read.profile, 2);
    EXPECT_EQ(read.bufferSizeMs, 100);
    EXPECT_EQ(read.packetSizeBytes, 1316);

    CountingResolver resolver;
    Runtime::Providers::SourceProviderCreateContext context;
    // Encryption is on and the secret is known only by its id, so these settings can pass only if
    // something reveals the secret first.
    context.settings = {TextProviderSetting(L"secretSecretId", L"id"), IntProviderSetting(L"encryptionBits", 128)};
    // The provider rule puts its generic sentence in for texts naming a secret or a URL.
    const auto noResolver = factory.ValidateSettings(context);
    EXPECT_EQ(noResolver.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(noResolver.message, Runtime::Providers::kGenericProviderStatusMessage);
    // The context gets the address of a local object. The resolver is declared before the context
    // and so outlives it.
    context.secretResolver = &resolver;
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
    EXPECT_EQ(resolver.lastScope, L"rist.input.secret");
    // With secret text present as well as the id, the text wins and the resolver is not asked. The
    // count of 1 after two successful validations proves it.
    context.settings.push_back(TextProviderSetting(L"secret", L"typed"));
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
    EXPECT_EQ(resolver.calls, 1);
    // Replaces the whole list, dropping the secret, its id and the encryption, so the URL without
    // its @ is the only thing left to refuse.
    context.settings = {TextProviderSetting(L"url", L"rist://0.0.0.0:9001")};
    const auto listening = factory.ValidateSettings(context);
    EXPECT_EQ(listening.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(listening.message, Runtime::Providers::kGenericProviderStatusMessage);
}

} // namespace
