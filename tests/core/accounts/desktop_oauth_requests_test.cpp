/*
 * Pins down the text that desktop sign-in requests are made of: the authorization URL and callback
 * of each flow, the helpers that encode, hash and draw random values, and the JSON configuration
 * they depend on. The URL builder takes no configuration argument, so a test installs one through
 * ScopedServicesConfig and keeps that object alive while it calls the builder or CallbackUri. URLs
 * are compared as whole strings, which makes parameter order and encoding part of the contract. A
 * refused request shows as an empty result together with a fixed error text.
 */
#include "runtime/core/accounts/DesktopOAuthRequests.h"

#include "tests/support/BroadcastServicesFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

using namespace Orvex::Native::Core::Security;
using Orvex::Native::Core::Security::Testing::ScopedServicesConfig;
using Orvex::Native::Core::Security::Testing::SignInTestConfig;

// Has the length that CreateRandomBase64 gives for kDesktopOAuthStateBytes and includes both '-'
// and '_', so accepted states exercise the URL-safe alphabet.
const std::wstring kRandom = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ-_01234"; // 43
// A well-formed state is "m1.", a decimal number from 49152 to 65535, a dot and 43 base64url
// characters.
const std::wstring kState = L"m1.50000." + kRandom;
const std::wstring kChallenge = L"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

// Writes the percent-encoded callback out by hand, so the expected URLs do not depend on
// UrlEncode. The word goes in unencoded, which is right only while it holds letters that need no
// escaping: "x" gives ...%2Fbroadcast%2Fx%2Fcallback.
std::wstring EncodedCallback(const std::wstring& word)
{
    return L"https%3A%2F%2Fpublic.example.test%2Foauth%2Fbroadcast%2F" + word + L"%2Fcallback";
}

TEST(DesktopOAuthAuthorizationUrl, RefusesStatesAndChallengesOfTheWrongForm)
{
    // With the settings in place, a refusal below comes from the state or the challenge and not
    // from missing configuration.
    ScopedServicesConfig config(SignInTestConfig());
    struct Case
    {
        std::wstring state;
        std::wstring challenge;
        bool accepted;
    };
    // Each refused row breaks one rule. The number is tried on both sides of its limits: 49152 and
    // 65535 pass, 49151 and 65536 fail. substr(1) leaves 42 characters and an added "A" makes 44,
    // while substr(1) plus "+" stays at 43, so there only the alphabet can be the reason. '+' and
    // '/' belong to plain base64, not to the URL-safe form.
    const Case cases[] = {
        {L"m1.49152." + kRandom, kChallenge, true},
        {L"m1.65535." + kRandom, kChallenge, true},
        {L"m1.49151." + kRandom, kChallenge, false},
        {L"m1.65536." + kRandom, kChallenge, false},
        {L"m1.5000a." + kRandom, kChallenge, false},
        {L"m2.50000." + kRandom, kChallenge, false},
        {L"m1.50000-" + kRandom, kChallenge, false},
        {L"m1.50000." + kRandom.substr(1), kChallenge, false},
        {L"m1.50000." + kRandom + L"A", kChallenge, false},
        {L"m1.50000." + kRandom.substr(1) + L"+", kChallenge, false},
        {kState, kChallenge.substr(1), false},
        {kState, kChallenge + L"A", false},
        {kState, kChallenge.substr(1) + L"+", false},
        {kState, kChallenge.substr(1) + L"/", false},
        {kState, L"", false},
    };
    for (const Case& c : cases)
    {
        // The old text proves that success clears the error and that failure replaces it.
        std::wstring error = L"stale";
        // Kick puts both the state and the challenge into its URL, so both matter to this request.
        const std::wstring url =
            BuildDesktopOAuthAuthorizationUrl(DesktopOAuthFlow::BroadcastKick, c.state, c.challenge, error);
        EXPECT_EQ(!url.empty(), c.accepted) << c.state << L" " << c.challenge;
        EXPECT_EQ(error, c.accepted ? L"" : L"Account sign-in could not be started.") << c.state;
    }
}

TEST(DesktopOAuthAuthorizationUrl, BuildsEachPlatformsQueryInOrder)
{
    ScopedServicesConfig config(SignInTestConfig());
    // These tails are shared, but not every platform takes both. YouTube, X and Kick get the state
    // and the PKCE pair, while Twitch, Restream, Vimeo, Facebook and LinkedIn get the state alone.
    const std::wstring state = L"&state=" + kState;
    const std::wstring pkce = L"&code_challenge=" + kChallenge + L"&code_challenge_method=S256";
    struct Case
    {
        DesktopOAuthFlow flow;
        std::wstring expected;
    };
    // Spaces between scopes must appear as %20 and colons as %3A. X and Kick put response_type
    // before client_id, the other direct platforms after redirect_uri. Instagram differs most: it
    // opens a start page on the public site with only the state and the challenge, without client
    // id, scope or challenge method.
    const Case cases[] = {
        {DesktopOAuthFlow::BroadcastYouTube,
         L"https://accounts.example.test/o/oauth2/v2/auth?client_id=yt-client.apps.example&redirect_uri=" +
             EncodedCallback(L"youtube") +
             L"&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fyoutube.force-ssl" + state + pkce +
             L"&access_type=offline&prompt=consent&include_granted_scopes=true"},
        {DesktopOAuthFlow::BroadcastTwitch,
         L"https://id.twitch.example/oauth2/authorize?client_id=twitchclient01&redirect_uri=" +
             EncodedCallback(L"twitch") +
             L"&response_type=code&scope=channel%3Aread%3Astream_key%20channel%3Amanage%3Abroadcast%20chat%3Aread%"
             L"20chat%3Aedit" +
             state + L"&force_verify=true"},
        {DesktopOAuthFlow::BroadcastRestream,
         L"https://api.restream.example/login?client_id=restream-client&redirect_uri=" + EncodedCallback(L"restream") +
             L"&response_type=code&scope=profile.read%20channels.read%20channels.write%20chat.read%20stream.read" +
             state},
        {DesktopOAuthFlow::BroadcastX,
         L"https://x.example/i/oauth2/authorize?response_type=code&client_id=x-client&redirect_uri=" +
             EncodedCallback(L"x") +
             L"&scope=tweet.read%20users.read%20broadcast.read%20broadcast.write%20offline.access" + state + pkce},
        {DesktopOAuthFlow::BroadcastKick,
         L"https://id.kick.example/oauth/authorize?response_type=code&client_id=KICKCLIENT&redirect_uri=" +
             EncodedCallback(L"kick") +
             L"&scope=channel%3Aread%20channel%3Awrite%20streamkey%3Aread%20chat%3Awrite%20events%3Asubscribe" + state +
             pkce},
        {DesktopOAuthFlow::BroadcastVimeo,
         L"https://api.vimeo.example/oauth/authorize?client_id=vimeoclient&redirect_uri=" + EncodedCallback(L"vimeo") +
             L"&response_type=code&scope=public%20private%20create%20upload%20edit%20delete" + state},
        {DesktopOAuthFlow::BroadcastFacebook,
         L"https://www.facebook.example/v26.0/dialog/oauth?client_id=1234567890123456&redirect_uri=" +
             EncodedCallback(L"facebook") +
             L"&response_type=code&scope=public_profile%20publish_video%20pages_show_list%20pages_read_engagement%"
             L"20pages_manage_posts%20pages_read_user_content%20pages_manage_engagement" +
             state},
        {DesktopOAuthFlow::BroadcastLinkedIn,
         L"https://www.linkedin.example/oauth/v2/authorization?client_id=linkedinclient&redirect_uri=" +
             EncodedCallback(L"linkedin") + L"&response_type=code&scope=r_liteprofile%20r_member_live%20w_member_live" +
             state},
        {DesktopOAuthFlow::BroadcastInstagram,
         L"https://public.example.test/oauth/broadcast/instagram/start?state=" + kState + L"&code_challenge=" +
             kChallenge},
    };
    for (const Case& c : cases)
    {
        std::wstring error;
        // A valid challenge is passed for every flow, even those whose expected URL leaves it out.
        EXPECT_EQ(BuildDesktopOAuthAuthorizationUrl(c.flow, kState, kChallenge, error), c.expected)
            << std::wstring(DesktopOAuthFlowName(c.flow));
        EXPECT_EQ(error, L"");
    }
}

TEST(DesktopOAuthAuthorizationUrl, ReportsAnUnconfiguredFlow)
{
    // State and challenge are fixed to valid values, so only the flow and the installed
    // configuration can make a call fail.
    const auto build = [](DesktopOAuthFlow flow, std::wstring& error) {
        return BuildDesktopOAuthAuthorizationUrl(flow, kState, kChallenge, error);
    };
    std::wstring error;
    {
        // Instagram needs no client id; the public site alone carries it.
        Orvex::Native::Core::Security::BroadcastServicesConfig onlySite;
        onlySite.publicBaseUrl = L"https://public.example.test";
        // Lives only inside this block, so the cases further down start without it.
        ScopedServicesConfig config(onlySite);
        EXPECT_FALSE(build(DesktopOAuthFlow::BroadcastInstagram, error).empty());
        EXPECT_TRUE(build(DesktopOAuthFlow::BroadcastTwitch, error).empty());
        EXPECT_EQ(error, L"Account sign-in is not configured.");
    }
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; their auto&
        // parameter takes its type from this signature.
        void (*change)(Orvex::Native::Core::Security::BroadcastServicesConfig&);
        DesktopOAuthFlow flow;
    };
    // The last two rows change no setting. The values 1 and 11 lie just outside the flows 2 to 10
    // and must give the same error as a missing setting.
    const Case cases[] = {
        {"no client id", [](auto& c) { c.twitch.clientId.clear(); }, DesktopOAuthFlow::BroadcastTwitch},
        {"no authorization host", [](auto& c) { c.youTube.authorizationHost.clear(); },
         DesktopOAuthFlow::BroadcastYouTube},
        {"no public site", [](auto& c) { c.publicBaseUrl.clear(); }, DesktopOAuthFlow::BroadcastVimeo},
        {"no public site for instagram", [](auto& c) { c.publicBaseUrl.clear(); },
         DesktopOAuthFlow::BroadcastInstagram},
        {"a value outside the flows", [](auto&) {}, static_cast<DesktopOAuthFlow>(1)},
        {"a value past the flows", [](auto&) {}, static_cast<DesktopOAuthFlow>(11)},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps one removed setting from carrying over into the next.
        auto changed = SignInTestConfig();
        c.change(changed);
        ScopedServicesConfig config(changed);
        // The error is shared by all calls and still holds the expected message from the Twitch
        // check above; without clearing it, a call that set nothing would pass.
        error.clear();
        EXPECT_EQ(build(c.flow, error), L"") << c.what;
        EXPECT_EQ(error, L"Account sign-in is not configured.") << c.what;
    }
}

TEST(DesktopOAuthFlows, NameWordScopesAndCallbackOfEachFlow)
{
    ScopedServicesConfig config(SignInTestConfig());
    struct Case
    {
        // The numbers are spelled out instead of taken from the enumerators, so renumbering a flow
        // fails here.
        std::uint32_t value;
        std::wstring name;
        std::wstring word;
    };
    const Case cases[] = {
        {2, L"broadcast-youtube", L"youtube"},   {3, L"broadcast-twitch", L"twitch"},
        {4, L"broadcast-restream", L"restream"}, {5, L"broadcast-x", L"x"},
        {6, L"broadcast-kick", L"kick"},         {7, L"broadcast-vimeo", L"vimeo"},
        {8, L"broadcast-facebook", L"facebook"}, {9, L"broadcast-linkedin", L"linkedin"},
        {10, L"broadcast-instagram", L"instagram"},
    };
    for (const Case& c : cases)
    {
        const auto flow = static_cast<DesktopOAuthFlow>(c.value);
        EXPECT_EQ(DesktopOAuthFlowName(flow), c.name);
        EXPECT_EQ(DesktopOAuthPlatformWord(flow), c.word);
        // Only presence is checked here, since the URL test compares the scopes in full.
        // Instagram's URL carries no scope, so its text is compared after the loop.
        EXPECT_FALSE(DesktopOAuthRequiredScopes(flow).empty());
        EXPECT_EQ(CallbackUri(flow), L"https://public.example.test/oauth/broadcast/" + c.word + L"/callback");
    }
    EXPECT_EQ(DesktopOAuthRequiredScopes(DesktopOAuthFlow::BroadcastInstagram),
              L"instagram_business_basic instagram_business_manage_comments");
    // Unknown values yield empty texts, also from CallbackUri, although a public site is
    // configured.
    for (std::uint32_t outside : {0u, 1u, 11u})
    {
        const auto flow = static_cast<DesktopOAuthFlow>(outside);
        EXPECT_EQ(DesktopOAuthFlowName(flow), L"");
        EXPECT_EQ(DesktopOAuthRequiredScopes(flow), L"");
        EXPECT_EQ(CallbackUri(flow), L"");
    }
}

TEST(DesktopOAuthBuildingBlocks, EncodesQueryValuesByteForByte)
{
    struct Case
    {
        std::wstring text;
        std::wstring encoded;
    };
    // Escaping works on UTF-8 bytes with upper-case hex digits: U+00E9 becomes the two bytes C3 A9
    // and U+20AC the three bytes E2 82 AC. A space becomes %20 and a literal plus %2B, so the two
    // cannot be confused in a query.
    const Case cases[] = {
        {L"AZaz09-._~", L"AZaz09-._~"},
        {L"a b", L"a%20b"},
        {L"https://h/p?q=1&r", L"https%3A%2F%2Fh%2Fp%3Fq%3D1%26r"},
        {L"+%", L"%2B%25"},
        {L"\u00e9\u20ac", L"%C3%A9%E2%82%AC"},
        {L"\x01\x7f", L"%01%7F"},
        {L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
    }
}

TEST(DesktopOAuthBuildingBlocks, MakesTheS256ChallengeOfAVerifier)
{
    std::wstring challenge;
    std::wstring error;
    // The example of RFC 7636, appendix B.
    ASSERT_TRUE(CreatePkceChallenge(L"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", challenge, error));
    EXPECT_EQ(challenge, L"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    // A SHA-256 digest has 32 bytes, which take 43 base64url characters without padding, however
    // long the verifier is. The two calls must agree because the challenge depends on the verifier
    // alone.
    std::wstring verifier;
    ASSERT_TRUE(CreateRandomBase64(kDesktopOAuthVerifierBytes, verifier, error));
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(CreatePkceChallenge(verifier, first, error));
    ASSERT_TRUE(CreatePkceChallenge(verifier, second, error));
    EXPECT_EQ(first.size(), 43u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(error, L"");
}

TEST(DesktopOAuthBuildingBlocks, MakesRandomBase64UrlTexts)
{
    // Collects four texts of each of the two sizes. A set drops duplicates, so the final size of 8
    // shows that no text came twice.
    std::set<std::wstring> seen;
    for (std::size_t bytes : {kDesktopOAuthStateBytes, kDesktopOAuthVerifierBytes})
    {
        for (int i = 0; i < 4; ++i)
        {
            std::wstring text;
            std::wstring error;
            ASSERT_TRUE(CreateRandomBase64(bytes, text, error));
            // Unpadded base64 spends four characters on three bytes: 43 characters hold 32 bytes
            // and 64 hold 48.
            EXPECT_EQ(text.size(), bytes == kDesktopOAuthStateBytes ? 43u : 64u);
            EXPECT_EQ(text.find_first_not_of(
                          L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                      std::wstring::npos)
                << text;
            seen.insert(text);
        }
    }
    EXPECT_EQ(seen.size(), 8u);

    // A request for zero bytes is a failure, not an empty success, and it must also wipe the text
    // that was there.
    std::wstring text = L"stale";
    std::wstring error;
    EXPECT_FALSE(CreateRandomBase64(0, text, error));
    EXPECT_EQ(text, L"");
    EXPECT_EQ(error, L"Account sign-in could not be started.");
}

TEST(BroadcastServicesConfigFile, ReadsTheStringMembersAndNothingElse)
{
    // A member of the wrong type is skipped without spoiling the rest: the string under "kick" and
    // the number under "primaryRtmpIngestUrl" leave empty fields, while their neighbours are read.
    // An absent member, such as LinkedIn's authorization host, is empty too.
    const auto config = ParseBroadcastServicesConfig(R"({
        "publicBaseUrl": "https://public.example",
        "brokerOrigin": "https://broker.example",
        "twitch": {"clientId": "abc", "authorizationHost": "https://id.twitch.example"},
        "linkedin": {"clientId": "li"},
        "kick": "not an object",
        "youTubeApiBase": "http://127.0.0.1:9/youtube/v3",
        "primaryRtmpIngestUrl": 7
    })");
    EXPECT_EQ(config.publicBaseUrl, L"https://public.example");
    EXPECT_EQ(config.brokerOrigin, L"https://broker.example");
    EXPECT_EQ(config.twitch.clientId, L"abc");
    EXPECT_EQ(config.twitch.authorizationHost, L"https://id.twitch.example");
    EXPECT_EQ(config.linkedIn.clientId, L"li");
    EXPECT_EQ(config.linkedIn.authorizationHost, L"");
    EXPECT_EQ(config.kick.clientId, L"");
    EXPECT_EQ(config.youTubeApiBase, L"http://127.0.0.1:9/youtube/v3");
    EXPECT_EQ(config.primaryRtmpIngestUrl, L"");
    // Text that is not one complete JSON object gives an empty configuration. The unclosed object
    // matters most, as its URL is readable but must not be kept.
    for (const char* text : {"", "[]", "{\"publicBaseUrl\": \"https://a\"", "\"https://a\""})
    {
        EXPECT_EQ(ParseBroadcastServicesConfig(text).publicBaseUrl, L"") << text;
    }
}

} // namespace
