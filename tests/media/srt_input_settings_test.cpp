/*
 * Follows SRT input settings from a list of provider entries to the URL that opens the stream.
 * Parsing keeps texts as they were typed; validation and URL building do the trimming, and
 * validation stops at the first broken rule. A passphrase kept as a secret has to be resolved
 * before validation, because a secret id with an empty passphrase is refused. Extra options go
 * through a parser of their own, which validation also applies. The last test runs the same path
 * through the provider factory, with a resolver that records what it was asked.
 */
#include "runtime/media/sources/srt/SrtInputSourceProviders.h"
#include "runtime/media/sources/srt/SrtInputSourceTypes.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Srt;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderSetting;

// Cuts each wide character down to one char, which is enough for the ASCII texts it prints in
// failure output.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(SrtInputSettings, ReadsFollowTheFirstEntryAndFallBackWhenTheyDoNotFit)
{
    struct Case
    {
        const char* name;
        std::vector<SourceProviderSetting> settings;
        std::int32_t port;
    };
    // A value that does not fit leaves the default port of 9000. Halves round away from zero, so
    // 8080.5 gives 8081 and -0.5 gives -1: parsing lets a negative port through and leaves the
    // range to validation. Digits in a text entry are not read as a number, and an unusable first
    // entry is not replaced by a later one with the same key.
    const std::vector<Case> cases = {
        {"Int beyond 32 bits", {IntProviderSetting(L"port", 5000000000LL)}, 9000},
        {"Double half up", {DoubleProviderSetting(L"port", 8080.5)}, 8081},
        {"Double half down", {DoubleProviderSetting(L"port", -0.5)}, -1},
        {"NaN", {DoubleProviderSetting(L"port", std::nan(""))}, 9000},
        {"text", {TextProviderSetting(L"port", L"8080")}, 9000},
        {"only the first entry", {TextProviderSetting(L"port", L"x"), IntProviderSetting(L"port", 7000)}, 9000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSrtSettings(c.settings).port, c.port);
    }
    // Blanks and capitals survive parsing, and a path entry serves as a text. Code that reads
    // these fields directly has to trim and fold them itself.
    const SrtInputSourceSettings texts =
        ParseSrtSettings({TextProviderSetting(L"mode", L" LISTENER "), PathProviderSetting(L"streamId", L" a ")});
    EXPECT_EQ(texts.mode, L" LISTENER ");
    EXPECT_EQ(texts.streamId, L" a ");
    EXPECT_EQ(ParseSrtSettings({}).host, L"127.0.0.1");
}

// Each case changes the default settings in one respect and names the message of the first rule
// that fails. The order shows where two rules are broken at once: a key length of 20 without a
// passphrase is reported as a bad length, not as a missing passphrase.
TEST(SrtInputSettings, ValidationRulesRunInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(SrtInputSourceSettings&)> change;
        const wchar_t* message; // null: accepted
    };
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {}, nullptr},
        {"mode with blanks and capitals", [](auto& s) { s.mode = L" LISTENER "; }, nullptr},
        {"empty mode", [](auto& s) { s.mode = L""; }, nullptr},
        {"unknown mode", [](auto& s) { s.mode = L"push"; }, L"SRT input mode must be caller, listener, or rendezvous."},
        {"port 0", [](auto& s) { s.port = 0; }, L"SRT input port must be between 1 and 65535."},
        {"port 65536", [](auto& s) { s.port = 65536; }, L"SRT input port must be between 1 and 65535."},
        {"latency 19", [](auto& s) { s.latencyMs = 19; }, L"SRT input latency is outside the allowed range."},
        {"latency 8000", [](auto& s) { s.latencyMs = 8000; }, nullptr},
        {"peer latency 8001", [](auto& s) { s.peerLatencyMs = 8001; },
         L"SRT input peer latency is outside the allowed range."},
        {"key length 20", [](auto& s) { s.encryptionKeyLength = 20; },
         L"SRT input encryption key length must be 0, 16, 24, or 32."},
        {"9-character passphrase",
         [](auto& s)
         {
             // The key length is valid here, so the passphrase, one character below the minimum of
             // 10, is the only thing wrong.
             s.passphrase = L"123456789";
             s.encryptionKeyLength = 16;
         },
         L"SRT input passphrase must be 10 to 79 characters."},
        {"passphrase counted after trimming",
         [](auto& s)
         {
             // The raw text has 13 characters and would pass; without the blanks it has 9 and is
             // refused. The stream id is counted in the same way, which is why 512 characters
             // between two blanks are accepted below.
             s.passphrase = L"  123456789  ";
             s.encryptionKeyLength = 16;
         },
         L"SRT input passphrase must be 10 to 79 characters."},
        {"80-character passphrase",
         [](auto& s)
         {
             // One character above the maximum of 79.
             s.passphrase = std::wstring(80, L'p');
             s.encryptionKeyLength = 32;
         },
         L"SRT input passphrase must be 10 to 79 characters."},
        {"passphrase without key length", [](auto& s) { s.passphrase = L"0123456789"; },
         L"SRT input encryption key length is required when a passphrase is set."},
        {"key length without passphrase", [](auto& s) { s.encryptionKeyLength = 16; },
         L"SRT input encryption key length requires a passphrase."},
        {"passphrase and key length",
         [](auto& s)
         {
             // Ten characters is the shortest passphrase accepted, and it has to come with a key
             // length other than 0.
             s.passphrase = L"0123456789";
             s.encryptionKeyLength = 32;
         },
         nullptr},
        {"secret id without passphrase", [](auto& s) { s.passphraseSecretId = L"id"; },
         L"SRT input passphrase secret resolved to an empty passphrase."},
        {"512-character stream id", [](auto& s) { s.streamId = L" " + std::wstring(512, L's') + L" "; }, nullptr},
        {"513-character stream id", [](auto& s) { s.streamId = std::wstring(513, L's'); },
         L"SRT input stream ID is too long."},
        {"extra options", [](auto& s) { s.extraArgs = L"-i x"; },
         L"SRT input FFmpeg option is owned by the native SRT runtime."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, so that no change carries over into the next one.
        SrtInputSourceSettings settings;
        c.change(settings);
        const MediaResult result = ValidateSrtInputSourceSettings(settings);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
        }
        else
        {
            EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
            EXPECT_EQ(result.message, c.message);
        }
    }
}

TEST(SrtInputSettings, ExtraOptionsArePairsOfAllowedNames)
{
    // Options come back in the order they were typed, with the leading dash removed from the name.
    const SrtInputOptionParseResult two = ParseSrtInputExtraArgs(L"-fflags nobuffer -probesize 32");
    ASSERT_TRUE(two.result.Succeeded());
    ASSERT_EQ(two.options.size(), 2u);
    EXPECT_EQ(two.options[0].name, L"fflags");
    EXPECT_EQ(two.options[0].value, L"nobuffer");
    EXPECT_EQ(two.options[1].name, L"probesize");
    // Two dashes are stripped like one. The name keeps its capitals although it is matched without
    // regard to case, so callers must not expect lower-case names.
    const SrtInputOptionParseResult dashes = ParseSrtInputExtraArgs(L"--MAX_DELAY 0");
    ASSERT_TRUE(dashes.result.Succeeded());
    EXPECT_EQ(dashes.options.at(0).name, L"MAX_DELAY");
    // Inside double quotes a single quote is an ordinary character and does not open a quote of
    // its own.
    const SrtInputOptionParseResult quoted = ParseSrtInputExtraArgs(L"-fflags \"it's\"");
    ASSERT_TRUE(quoted.result.Succeeded());
    EXPECT_EQ(quoted.options.at(0).value, L"it's");
    EXPECT_TRUE(ParseSrtInputExtraArgs(L"   ").options.empty());

    struct Case
    {
        const wchar_t* text;
        const wchar_t* message;
    };
    // A token that starts with a dash is never taken as a value here, so -1 after -max_delay
    // leaves that option without one. Names the runtime sets itself are refused in any case, with
    // a message that differs from the one for names that are simply not on the allowed list.
    const Case failures[] = {
        {L"-probesize", L"SRT input FFmpeg option requires a value."},
        {L"-max_delay -1", L"SRT input FFmpeg option requires a value."},
        {L"probesize 32", L"SRT input extra args must use input-side FFmpeg option/value pairs."},
        {L"-i x", L"SRT input FFmpeg option is owned by the native SRT runtime."},
        {L"-Connect_Timeout 5", L"SRT input FFmpeg option is owned by the native SRT runtime."},
        {L"-headers x", L"SRT input FFmpeg option is not allowed."},
        {L"-fflags 'nobuffer", L"SRT input FFmpeg options contain an unfinished quote."},
        {L"- x", L"SRT input FFmpeg option name is empty."},
    };
    for (const Case& c : failures)
    {
        const SrtInputOptionParseResult parsed = ParseSrtInputExtraArgs(c.text);
        EXPECT_EQ(parsed.result.message, c.message) << Narrow(c.text);
        // The parser reports only the text of the message and leaves the message key empty.
        EXPECT_TRUE(parsed.result.messageKey.empty());
    }
}

TEST(SrtInputSettings, TheUrlIsBuiltInAFixedOrderAndEncodesItsTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(SrtInputSourceSettings&)> change;
        const wchar_t* url;
    };
    // The part that follows host and port while mode, latencies and key stay at their defaults.
    // Latencies are set in milliseconds and written in microseconds, so 120 becomes 120000. The
    // two timeouts are the same 1.5 seconds, since FFmpeg takes the connect timeout in
    // milliseconds and the listen timeout in microseconds.
    const std::wstring base =
        L"?mode=caller&latency=120000&peerlatency=120000&connect_timeout=1500&listen_timeout=1500000";
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {},
         L"srt://127.0.0.1:9000?mode=caller&latency=120000&peerlatency=120000&connect_timeout=1500&listen_timeout="
         L"1500000"},
        {"listener without host",
         [](auto& s)
         {
             // The mode is trimmed and lower-cased before it is used. A listener without a host
             // binds to every local address.
             s.mode = L" Listener";
             s.host = L"";
         },
         L"srt://0.0.0.0:9000?mode=listener&latency=120000&peerlatency=120000&connect_timeout=1500&listen_timeout="
         L"1500000"},
        {"unknown mode is caller", [](auto& s) { s.mode = L"push"; }, nullptr},
        {"IPv6", [](auto& s) { s.host = L"::1"; }, nullptr},
        {"bracketed IPv6", [](auto& s) { s.host = L"[::1]"; }, nullptr},
        {"ports and latencies clamp",
         [](auto& s)
         {
             // Zero and out of range are treated differently: a peer latency of 0 means the
             // default of 120 ms, while a latency of 5 is raised to the minimum of 20 ms and a
             // port of 70000 is lowered to 65535.
             s.port = 70000;
             s.latencyMs = 5;
             s.peerLatencyMs = 0;
         },
         L"srt://127.0.0.1:65535?mode=caller&latency=20000&peerlatency=120000&connect_timeout=1500&listen_timeout="
         L"1500000"},
        {"stream id", [](auto& s) { s.streamId = L" a b/c "; }, nullptr},
        {"passphrase and key length",
         [](auto& s)
         {
             s.passphrase = L"pass word@1";
             s.encryptionKeyLength = 32;
         },
         nullptr},
        {"key length without passphrase", [](auto& s) { s.encryptionKeyLength = 16; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SrtInputSourceSettings settings;
        c.change(settings);
        const std::wstring url = BuildSrtInputUrl(settings);
        // A null URL means the case only has to build without trouble; the exact texts for those
        // inputs are compared below, where they can be put together from the base.
        if (c.url != nullptr)
        {
            EXPECT_EQ(url, c.url);
        }
    }
    SrtInputSourceSettings settings;
    // An IPv6 address needs brackets, or its colons would run into the port. An address that
    // already has them must not get a second pair.
    settings.host = L"::1";
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://[::1]:9000" + base);
    settings.host = L"[::1]";
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://[::1]:9000" + base);
    settings = {};
    // Port 0 falls back to 9000 here, although validation refuses it.
    settings.port = 0;
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base);
    settings = {};
    settings.mode = L"push";
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base);
    // The outer blanks are trimmed and the inner one is encoded as %20. The slash is encoded too,
    // so the id cannot be read as part of the URL's structure.
    settings.streamId = L" a b/c ";
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base + L"&streamid=a%20b%2Fc");
    // Characters beyond ASCII are encoded byte by byte from their UTF-8 form: U+00E9 is the bytes
    // C3 A9.
    settings.streamId = L"\u00E9";
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base + L"&streamid=%C3%A9");
    // A lone low surrogate has no valid UTF-8 form. It is dropped, and the parameter stays in the
    // URL with an empty value.
    settings.streamId = std::wstring(1, static_cast<wchar_t>(0xDC00));
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base + L"&streamid=");
    settings = {};
    // A key length alone is left out, as it means nothing without a passphrase. Once both are set
    // they follow the base in this order, the passphrase trimmed and encoded.
    settings.encryptionKeyLength = 16;
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base);
    settings.passphrase = L" pass word@1 ";
    settings.encryptionKeyLength = 32;
    EXPECT_EQ(BuildSrtInputUrl(settings), L"srt://127.0.0.1:9000" + base + L"&passphrase=pass%20word%401&pbkeylen=32");
}

// Stands in for the secret store: it counts the calls, keeps the last scope and id, and reveals
// whatever the test put into its answer. The default answer has 10 characters, just enough to pass
// validation.
class RecordingResolver final : public Runtime::Providers::ISourceProviderSecretResolver
{
public:
    Runtime::Providers::SourceProviderResult RevealSecret(std::wstring scope, std::wstring secretId,
                                                          std::wstring& revealed) override
    {
        ++calls;
        lastScope = scope;
        lastId = secretId;
        revealed = answer;
        return Runtime::Providers::OkProviderResult();
    }
    int calls = 0;
    std::wstring lastScope;
    std::wstring lastId;
    std::wstring answer = L"0123456789";
};

TEST(SrtInputSettings, TheProtectedPassphraseIsRevealedOnlyWhenNoneWasTyped)
{
    RecordingResolver resolver;
    SrtInputSourceSettings settings;
    // The blanks around the id must be gone by the time the resolver sees it.
    settings.passphraseSecretId = L" id-1 ";
    ASSERT_TRUE(ResolveProtectedPassphrase(&resolver, settings).Succeeded());
    EXPECT_EQ(settings.passphrase, L"0123456789");
    EXPECT_EQ(resolver.lastScope, L"srt.input.passphrase");
    EXPECT_EQ(resolver.lastId, L"id-1");

    // A typed passphrase wins over the secret id, which is still set. The count stays at 1, so the
    // resolver was not even asked.
    settings.passphrase = L"typed-passphrase";
    ASSERT_TRUE(ResolveProtectedPassphrase(&resolver, settings).Succeeded());
    EXPECT_EQ(resolver.calls, 1);
    EXPECT_EQ(settings.passphrase, L"typed-passphrase");

    // With the typed text cleared the secret is needed again, and a null resolver now makes the
    // call fail with the generic message.
    settings.passphrase.clear();
    const auto unavailable = ResolveProtectedPassphrase(nullptr, settings);
    EXPECT_EQ(unavailable.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unavailable.message, Runtime::Providers::kGenericProviderStatusMessage);

    // A secret that is only blanks is caught by validation.
    resolver.answer = L"   ";
    ASSERT_TRUE(ResolveProtectedPassphrase(&resolver, settings).Succeeded());
    // Resolving succeeds because it does not judge what was revealed. Validation trims the blanks,
    // finds nothing left and, as a secret id is set, blames the secret instead of a missing
    // passphrase.
    EXPECT_EQ(ValidateSrtInputSourceSettings(settings).message,
              L"SRT input passphrase secret resolved to an empty passphrase.");
}

TEST(SrtInputSettings, TheFactoryDescribesTheKindAndValidatesWithTheResolver)
{
    SrtInputSourceProviderFactory factory;
    const auto entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"SrtInput");
    EXPECT_EQ(entry.displayName, L"SRT Input");
    EXPECT_EQ(entry.sourceTypeValue, 32u);
    std::vector<std::wstring> keys;
    for (const auto& setting : entry.defaultSettings)
    {
        keys.push_back(setting.key);
    }
    // The comparison covers the order as well as the names, so a new default setting has to be
    // added here at its place.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"media.providerKind", L"mode", L"host", L"port", L"streamId",
                                               L"passphraseSecretId", L"passphrase", L"latencyMs", L"peerLatencyMs",
                                               L"encryptionKeyLength", L"extraArgs"}));
    EXPECT_EQ(entry.defaultSettings[0].intValue, 10);
    EXPECT_TRUE(ValidateMediaProviderDescriptor(BuildSrtInputSourceDescriptor()).Succeeded());
    EXPECT_EQ(BuildSrtInputSourceDescriptor().capabilities, 67u);

    RecordingResolver resolver;
    Runtime::Providers::SourceProviderCreateContext context;
    // No passphrase is given, only a secret id, so these settings can pass only if the factory
    // resolves the secret before it validates. Without a resolver they are refused.
    context.settings = {TextProviderSetting(L"passphraseSecretId", L"id"),
                        IntProviderSetting(L"encryptionKeyLength", 16)};
    EXPECT_EQ(factory.ValidateSettings(context).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    context.secretResolver = &resolver;
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
    // A broken rule keeps its own wording on the way through the factory, and here a message key
    // comes with it.
    context.settings = {IntProviderSetting(L"port", 0)};
    const auto refused = factory.ValidateSettings(context);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, L"SRT input port must be between 1 and 65535.");
    EXPECT_EQ(refused.messageKey, L"native.9da74040cf6ec215");
}

} // namespace
