// Saved logins of the built-in browser: whether a login may go into the form the host
// found, the never-save list's bound, and the search listing.

#include "runtime/session/obrowser/OBrowserCredentials.h"
#include "runtime/session/obrowser/OBrowserLoginFill.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace OBrowser = Orvex::Native::Core::OBrowser;
namespace Json = Orvex::Native::Core::Security;

std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

std::wstring Wide(std::string_view text)
{
    std::wstring wide;
    Orvex::Native::Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// A workspace state whose active tab 7 shows `url` with a form of `formOrigin`.
std::wstring FormState(const std::string& url, const std::string& formOrigin, std::int64_t token = 41,
                       bool secure = true, std::int64_t active = 7)
{
    return Wide(R"({"active":)" + std::to_string(active) + R"(,"tabs":[{"id":3,"url":"https://other.test/"},)" +
                R"({"id":7,"url":")" + url + R"(","formOrigin":")" + formOrigin + R"(","formToken":)" +
                std::to_string(token) + R"(,"secure":)" + (secure ? "true" : "false") + "}]}");
}

OBrowser::CredentialVault VaultOf(std::vector<OBrowser::Login> logins)
{
    OBrowser::CredentialVault vault;
    vault.logins = std::move(logins);
    return vault;
}

TEST(OBrowserCredentials, ALoginGoesOnlyIntoAFormOfItsOwnOriginOnAPageThatMayUseIt)
{
    const OBrowser::CredentialVault vault = VaultOf({{L"login_bank", L"https://bank.test", L"ann", L"pw-bank"},
                                                     {L"login_local", L"http://127.0.0.1:8080", L"bob", L"pw-local"},
                                                     {L"login_plain", L"http://bank.test", L"cy", L"pw-plain"}});
    struct Case
    {
        const char* what;
        std::wstring state;
        const wchar_t* id;
        LoginFillStage stage;
    };
    const Case cases[] = {
        {"the login's own https form", FormState("https://bank.test/sign-in", "https://bank.test"), L"login_bank",
         LoginFillStage::CommandBuilt},
        {"upper-case host of the page", FormState("https://BANK.test/sign-in", "https://bank.test"), L"login_bank",
         LoginFillStage::CommandBuilt},
        {"a sub-domain's form", FormState("https://www.bank.test/sign-in", "https://www.bank.test"), L"login_bank",
         LoginFillStage::PageTrusted},
        {"http form of the same host", FormState("http://bank.test/sign-in", "http://bank.test"), L"login_plain",
         LoginFillStage::SameOrigin},
        {"the https login on the http form", FormState("http://bank.test/sign-in", "http://bank.test"), L"login_bank",
         LoginFillStage::SameOrigin},
        {"another port", FormState("https://bank.test:8443/", "https://bank.test:8443"), L"login_bank",
         LoginFillStage::PageTrusted},
        {"a page of another origin than its form", FormState("https://evil.test/", "https://bank.test"), L"login_bank",
         LoginFillStage::FormFound},
        {"an https page the engine does not trust", FormState("https://bank.test/", "https://bank.test", 41, false),
         L"login_bank", LoginFillStage::SameOrigin},
        {"a loopback http page without a secure connection",
         FormState("http://127.0.0.1:8080/login", "http://127.0.0.1:8080", 41, false), L"login_local",
         LoginFillStage::CommandBuilt},
        {"no form found", FormState("https://bank.test/", "https://bank.test", 0), L"login_bank",
         LoginFillStage::FormRead},
        {"an unknown login", FormState("https://bank.test/", "https://bank.test"), L"login_none",
         LoginFillStage::PageTrusted},
        {"no active tab", FormState("https://bank.test/", "https://bank.test", 41, true, 9), L"login_bank",
         LoginFillStage::StateRead},
        {"a state without tabs", L"{\"active\":7}", L"login_bank", LoginFillStage::StateRead},
        {"a state that is not JSON", L"{\"active\":", L"login_bank", LoginFillStage::Started},
        {"no state yet", L"", L"login_bank", LoginFillStage::Started},
    };
    for (const Case& c : cases)
    {
        const LoginFillPlan plan = PlanLoginFill(c.state, vault, c.id);
        EXPECT_EQ(plan.stage, c.stage) << c.what;
        EXPECT_EQ(plan.login != nullptr, c.stage == LoginFillStage::CommandBuilt) << c.what;
        if (plan.login != nullptr)
        {
            EXPECT_EQ(plan.login->id, c.id) << c.what;
            EXPECT_EQ(plan.tab, 7) << c.what;
            EXPECT_EQ(plan.formToken, 41) << c.what;
        }
    }
}

TEST(OBrowserCredentials, TheFillCommandCarriesTokenUserPasswordAndTheKindOfFill)
{
    const OBrowser::Login login(L"login_a", L"https://bank.test", L"ann \"A\"", L"p\\w");
    EXPECT_EQ(Utf8(LoginFillCommand(41, login, true)),
              R"({"token":41,"username":"ann \"A\"","password":"p\\w","explicit":true})");
    EXPECT_EQ(Utf8(LoginFillCommand(5, login, false)),
              R"({"token":5,"username":"ann \"A\"","password":"p\\w","explicit":false})");
    for (const auto& [reply, filled] : std::vector<std::pair<std::wstring, bool>>{{L"{\"filled\":true}", true},
                                                                                  {L"{\"filled\":false}", false},
                                                                                  {L"{}", false},
                                                                                  {L"{\"filled\":1}", false},
                                                                                  {L"updated", false},
                                                                                  {L"", false}})
    {
        EXPECT_EQ(LoginFillReplyFilled(reply), filled) << Utf8(reply);
    }
}

Json::JsonValue Captured(const std::string& origin, const std::string& username, const std::string& password)
{
    Json::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Json::ParseJson(R"({"origin":")" + origin + R"(","username":")" + username + R"(","password":")" +
                                    password + R"("})",
                                value, error, Json::kDefaultJsonMaxBytes));
    return value;
}

TEST(OBrowserCredentials, APromptAnswerSavesReplacesOrBlocksOnlyForOriginsThatMayHoldLogins)
{
    const auto saved = []
    {
        OBrowser::CredentialVault vault = VaultOf({{L"login_ann", L"https://bank.test", L"ann", L"old"},
                                                   {L"login_bob", L"https://bank.test", L"bob", L"bob-pw"}});
        vault.blocked = {L"https://never.test", L"https://shop.test"};
        return vault;
    };
    {
        // The same origin and user name: the id stays, only the password changes.
        OBrowser::CredentialVault vault = saved();
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "new"), L"save", vault).Succeeded());
        ASSERT_EQ(vault.logins.size(), 2u);
        EXPECT_EQ(vault.logins[0].id, L"login_ann");
        EXPECT_EQ(vault.logins[0].username, L"ann");
        EXPECT_EQ(vault.logins[0].password, L"new");
        EXPECT_EQ(vault.logins[1].password, L"bob-pw");
        EXPECT_EQ(vault.blocked.size(), 2u);
    }
    {
        // A new user name is a new login; saving for a never-save origin allows it again.
        OBrowser::CredentialVault vault = saved();
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://shop.test", "cy", "cy-pw"), L"save", vault).Succeeded());
        ASSERT_EQ(vault.logins.size(), 3u);
        EXPECT_TRUE(vault.logins[2].id.starts_with(L"login"));
        EXPECT_EQ(vault.logins[2].origin, L"https://shop.test");
        EXPECT_EQ(vault.blocked, std::vector<std::wstring>{L"https://never.test"});
    }
    {
        // "never" keeps the site's logins; a second "never" changes nothing.
        OBrowser::CredentialVault vault = saved();
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "x"), L"never", vault).Succeeded());
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "x"), L"never", vault).Succeeded());
        EXPECT_EQ(vault.blocked,
                  (std::vector<std::wstring>{L"https://never.test", L"https://shop.test", L"https://bank.test"}));
        EXPECT_EQ(vault.logins.size(), 2u);
        EXPECT_EQ(vault.logins[0].password, L"old");
    }
    {
        OBrowser::CredentialVault vault = saved();
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "x"), L"cancel", vault).Succeeded());
        EXPECT_EQ(vault.logins[0].password, L"old");
        EXPECT_EQ(vault.blocked.size(), 2u);
    }
    // Plain http is for the loopback host names only, whatever the answer.
    for (const char* origin :
         {"http://bank.test", "http://127.0.0.2:8080", "http://localhost.test", "ftp://bank.test", ""})
    {
        for (const wchar_t* choice : {L"save", L"never", L"cancel"})
        {
            OBrowser::CredentialVault vault = saved();
            const auto result = ApplyLoginPromptAnswer(Captured(origin, "ann", "new"), choice, vault);
            EXPECT_TRUE(result.Failed()) << origin;
            EXPECT_EQ(result.messageKey, L"oBrowser.passwords.commandInvalid") << origin;
            EXPECT_EQ(static_cast<int>(result.code), 1) << origin;
            EXPECT_EQ(vault.logins[0].password, L"old") << origin;
            EXPECT_EQ(vault.blocked.size(), 2u) << origin;
        }
    }
    for (const char* origin : {"http://localhost:8080", "http://127.0.0.1", "http://[::1]:9"})
    {
        OBrowser::CredentialVault vault = saved();
        EXPECT_TRUE(ApplyLoginPromptAnswer(Captured(origin, "ann", "new"), L"save", vault).Succeeded()) << origin;
        EXPECT_EQ(vault.logins.size(), 3u) << origin;
    }
    // A login the vault refuses (no password) fails with the vault's own key.
    OBrowser::CredentialVault vault = saved();
    EXPECT_EQ(ApplyLoginPromptAnswer(Captured("https://bank.test", "dan", ""), L"save", vault).messageKey,
              L"oBrowser.passwords.invalid");
    EXPECT_EQ(vault.logins.size(), 2u);
}

TEST(OBrowserCredentials, TheNeverSaveListKeepsItsNewest3000Origins)
{
    OBrowser::CredentialVault vault;
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_TRUE(AddBlockedOrigin(vault, L"https://s" + std::to_wstring(i) + L".test"));
    }
    // An origin already listed changes nothing.
    EXPECT_FALSE(AddBlockedOrigin(vault, L"https://s0.test"));
    EXPECT_EQ(vault.blocked.size(), 3000u);
    EXPECT_TRUE(AddBlockedOrigin(vault, L"https://newest.test"));
    ASSERT_EQ(vault.blocked.size(), 3000u);
    EXPECT_EQ(vault.blocked.front(), L"https://s1.test");
    EXPECT_EQ(vault.blocked.back(), L"https://newest.test");
    // What is stored reads back.
    OBrowser::CredentialVault read;
    EXPECT_TRUE(OBrowser::ReadCredentials(OBrowser::WriteCredentials(vault), read).Succeeded());
    EXPECT_EQ(read.blocked, vault.blocked);
}

TEST(OBrowserCredentials, TheSearchListsGroupsAndNeverSavedSitesWithoutPasswords)
{
    OBrowser::CredentialVault vault = VaultOf({{L"l1", L"https://b.test", L"Zed", L"secret-1"},
                                               {L"l2", L"https://a.test", L"amy", L"secret-2"},
                                               {L"l3", L"https://b.test", L"al", L"secret-3"}});
    vault.blocked = {L"https://never.test", L"https://also.test"};
    const std::string all = LoginSearchMembers(vault, L"");
    EXPECT_EQ(all,
              R"(,"loginGroups":[{"origin":"https://a.test","accounts":[{"id":"l2","username":"amy"}]},)"
              R"({"origin":"https://b.test","accounts":[{"id":"l3","username":"al"},{"id":"l1","username":"Zed"}]}],)"
              R"("blockedLogins":["https://never.test","https://also.test"])");
    EXPECT_EQ(all.find("secret"), std::string::npos);
    EXPECT_EQ(LoginSearchMembers(vault, L"ZE"),
              R"(,"loginGroups":[{"origin":"https://b.test","accounts":[{"id":"l1","username":"Zed"}]}],)"
              R"("blockedLogins":["https://never.test","https://also.test"])");
}

TEST(OBrowserCredentials, TheImportSummaryNamesEveryCountAndFailure)
{
    OBrowser::ProfileImportReport report;
    report.bookmarks = 3;
    report.history = 4;
    report.icons = 1;
    report.historyFailed = true;
    EXPECT_EQ(ImportSummary(report, 7, 2), R"({"bookmarks":3,"history":4,"passwords":7,"icons":1,"skippedPasswords":2,)"
                                           R"("bookmarksFailed":false,"historyFailed":true,"iconsFailed":false})");
}

} // namespace
