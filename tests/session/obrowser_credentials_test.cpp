// Saved logins of the built-in browser: whether a login may go into the form the host
// found, the answers to a save prompt, the never-save list's bound and the listings; then
// the whole path through the browser's jobs with the dedicated host on a loopback login
// page, the logins kept as a protected secret of a runtime on a temporary database.

#include "runtime/session/obrowser/OBrowserCredentials.h"
#include "runtime/session/obrowser/OBrowserLoginFill.h"

#include "browser-common/OBrowserPreferences.h"
#include "browser-common/OBrowserText.h"
#include "foundation/json/Json.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/MasterKeyStore.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace OBrowser = Orvex::Native::Core::OBrowser;
namespace Json = Orvex::Native::Core::Security;

// The conversion's result is dropped, so a text that cannot be converted is not reported here; it
// can only show up later as a mismatch in the comparison that uses the string.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

// The counterpart of Utf8, with the same rule: the tests feed it plain ASCII literals, origins and
// JSON, and a failed conversion would not be reported here.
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
    // The JSON is joined without escaping, so `url` and `formOrigin` must hold no quote or
    // backslash. Tab 3 stands first in the array, which means the active tab has to be found by
    // its id and not by its position. With `active` 9 no tab matches.
    return Wide(R"({"active":)" + std::to_string(active) + R"(,"tabs":[{"id":3,"url":"https://other.test/"},)" +
                R"({"id":7,"url":")" + url + R"(","formOrigin":")" + formOrigin + R"(","formToken":)" +
                std::to_string(token) + R"(,"secure":)" + (secure ? "true" : "false") + "}]}");
}

// Each login is given as id, origin, user name and password, in that order; the never-save list
// stays empty until a test fills it.
OBrowser::CredentialVault VaultOf(std::vector<OBrowser::Login> logins)
{
    OBrowser::CredentialVault vault;
    vault.logins = std::move(logins);
    return vault;
}

TEST(OBrowserCredentials, ALoginGoesOnlyIntoAFormOfItsOwnOriginOnAPageThatMayUseIt)
{
    // login_bank and login_plain share the host bank.test and differ in the scheme, so matching by
    // host alone would let one of them into the other's form.
    const OBrowser::CredentialVault vault = VaultOf({{L"login_bank", L"https://bank.test", L"ann", L"pw-bank"},
                                                     {L"login_local", L"http://127.0.0.1:8080", L"bob", L"pw-local"},
                                                     {L"login_plain", L"http://bank.test", L"cy", L"pw-plain"}});
    // `stage` is the last step the plan reached before it stopped, so a refused case also tells
    // which check refused it, not just that no login came out.
    struct Case
    {
        const char* what;
        std::wstring state;
        const wchar_t* id;
        LoginFillStage stage;
    };
    // Read together, the cases give the order of the checks: the state parses, it has the active
    // tab, that tab has a form token, the page has the form's origin, the connection is
    // acceptable, and the login belongs to that origin. An https form on port 8443 passes the
    // first five and stops at PageTrusted, because login_bank's origin has no port.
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
        // The plan holds a login exactly when it reached CommandBuilt. A caller may therefore test
        // the pointer or the stage, and no refused plan can hand out a password.
        EXPECT_EQ(plan.login != nullptr, c.stage == LoginFillStage::CommandBuilt) << c.what;
        if (plan.login != nullptr)
        {
            EXPECT_EQ(plan.login->id, c.id) << c.what;
            // The default state has active tab 7 and token 41, so these two values prove that the
            // plan speaks of the active tab and its current form and not of tab 3.
            EXPECT_EQ(plan.tab, 7) << c.what;
            EXPECT_EQ(plan.formToken, 41) << c.what;
        }
    }
}

TEST(OBrowserCredentials, TheFillCommandCarriesTokenUserPasswordAndTheKindOfFill)
{
    // Both values need JSON escaping: ann "A" must come out as ann \"A\" and the single backslash
    // in p\w as two. Without it a password could end the string early or change the command.
    const OBrowser::Login login(L"login_a", L"https://bank.test", L"ann \"A\"", L"p\\w");
    EXPECT_EQ(Utf8(LoginFillCommand(41, login, true)),
              R"({"token":41,"username":"ann \"A\"","password":"p\\w","explicit":true})");
    // Only the token and the last flag differ from the command above; the flag passes straight
    // through as `explicit`.
    EXPECT_EQ(Utf8(LoginFillCommand(5, login, false)),
              R"({"token":5,"username":"ann \"A\"","password":"p\\w","explicit":false})");
    // Only a JSON true counts as filled. A missing member, the number 1, a text that is not JSON
    // and an empty reply all read as not filled, so an odd reply is not reported as success.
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
    // Builds the captured login from raw text, so the arguments must need no JSON escaping. EXPECT
    // is used because an ASSERT cannot leave a function that returns a value.
    Json::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Json::ParseJson(R"({"origin":")" + origin + R"(","username":")" + username + R"(","password":")" +
                                    password + R"("})",
                                value, error, Json::kDefaultJsonMaxBytes));
    return value;
}

TEST(OBrowserCredentials, APromptAnswerSavesReplacesOrBlocksOnlyForOriginsThatMayHoldLogins)
{
    // Every block below starts from a fresh copy, so one answer cannot affect the next. The bank
    // has two users and is not blocked; the shop is blocked and has no login.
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
        // The size is asserted before the indexed checks below, since reading past a shorter
        // vector would be undefined. bob shares the origin with ann, which shows that the match
        // needs both origin and user name.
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
        // The id is made while saving, so the test can fix only its prefix and not the whole text.
        EXPECT_TRUE(vault.logins[2].id.starts_with(L"login"));
        EXPECT_EQ(vault.logins[2].origin, L"https://shop.test");
        // The comparison covers the whole list: shop.test has left it, while never.test, which
        // this save did not concern, is still there.
        EXPECT_EQ(vault.blocked, std::vector<std::wstring>{L"https://never.test"});
    }
    {
        // "never" keeps the site's logins; a second "never" changes nothing.
        OBrowser::CredentialVault vault = saved();
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "x"), L"never", vault).Succeeded());
        ASSERT_TRUE(ApplyLoginPromptAnswer(Captured("https://bank.test", "ann", "x"), L"never", vault).Succeeded());
        // The exact list shows that the origin is appended at the end and that the second answer
        // added no duplicate, which would have made four entries.
        EXPECT_EQ(vault.blocked,
                  (std::vector<std::wstring>{L"https://never.test", L"https://shop.test", L"https://bank.test"}));
        EXPECT_EQ(vault.logins.size(), 2u);
        EXPECT_EQ(vault.logins[0].password, L"old");
    }
    {
        OBrowser::CredentialVault vault = saved();
        // Cancel still succeeds for an allowed origin; it closes the question without touching
        // either list.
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
            // A refused answer leaves the vault as it was: the old password is still there and the
            // never-save list has neither grown nor shrunk.
            EXPECT_EQ(vault.logins[0].password, L"old") << origin;
            EXPECT_EQ(vault.blocked.size(), 2u) << origin;
        }
    }
    // The three accepted loopback names work with a port or without one, and the IPv6 address is
    // written in brackets.
    for (const char* origin : {"http://localhost:8080", "http://127.0.0.1", "http://[::1]:9"})
    {
        OBrowser::CredentialVault vault = saved();
        EXPECT_TRUE(ApplyLoginPromptAnswer(Captured(origin, "ann", "new"), L"save", vault).Succeeded()) << origin;
        // ann already exists, but for bank.test. Under another origin the same user name is a
        // separate login, so two logins become three.
        EXPECT_EQ(vault.logins.size(), 3u) << origin;
    }
    // A login the vault refuses (no password) fails with the vault's own key.
    OBrowser::CredentialVault vault = saved();
    // The origin is allowed here, so the answer passes that check and fails later, when the login
    // itself is refused. The different message key tells the two failures apart.
    EXPECT_EQ(ApplyLoginPromptAnswer(Captured("https://bank.test", "dan", ""), L"save", vault).messageKey,
              L"oBrowser.passwords.invalid");
    EXPECT_EQ(vault.logins.size(), 2u);
}

TEST(OBrowserCredentials, TheNeverSaveListKeepsItsNewest3000Origins)
{
    OBrowser::CredentialVault vault;
    for (int i = 0; i < 3000; ++i)
    {
        // AddBlockedOrigin answers whether the list changed, which is why each new origin gives
        // true and the repeated one below gives false.
        ASSERT_TRUE(AddBlockedOrigin(vault, L"https://s" + std::to_wstring(i) + L".test"));
    }
    // An origin already listed changes nothing.
    EXPECT_FALSE(AddBlockedOrigin(vault, L"https://s0.test"));
    EXPECT_EQ(vault.blocked.size(), 3000u);
    // The list is full, so this addition has to drop one entry: 3000 + 1 - 1 leaves 3000.
    EXPECT_TRUE(AddBlockedOrigin(vault, L"https://newest.test"));
    ASSERT_EQ(vault.blocked.size(), 3000u);
    // s0 is the entry that went, although it was added a second time just before. Adding a listed
    // origin again does not move it to the newer end.
    EXPECT_EQ(vault.blocked.front(), L"https://s1.test");
    EXPECT_EQ(vault.blocked.back(), L"https://newest.test");
    // What is stored reads back.
    OBrowser::CredentialVault read;
    // The full list of 3000 must pass through writing and reading; a reader with a lower bound
    // than AddBlockedOrigin would lose entries or refuse the vault.
    EXPECT_TRUE(OBrowser::ReadCredentials(OBrowser::WriteCredentials(vault), read).Succeeded());
    EXPECT_EQ(read.blocked, vault.blocked);
}

TEST(OBrowserCredentials, TheSearchListsGroupsAndNeverSavedSitesWithoutPasswords)
{
    // The logins are deliberately out of order. Groups come out sorted by origin and accounts by
    // user name without regard to case: "al" stands before "Zed", while plain character order
    // would put the capital Z first.
    OBrowser::CredentialVault vault = VaultOf({{L"l1", L"https://b.test", L"Zed", L"secret-1"},
                                               {L"l2", L"https://a.test", L"amy", L"secret-2"},
                                               {L"l3", L"https://b.test", L"al", L"secret-3"}});
    vault.blocked = {L"https://never.test", L"https://also.test"};
    const std::string all = LoginSearchMembers(vault, L"");
    // The text starts with a comma and has no outer braces, because it is a run of members to be
    // put behind others in an object. The never-save sites keep their stored order, so never.test
    // stays ahead of also.test.
    EXPECT_EQ(all,
              R"(,"loginGroups":[{"origin":"https://a.test","accounts":[{"id":"l2","username":"amy"}]},)"
              R"({"origin":"https://b.test","accounts":[{"id":"l3","username":"al"},{"id":"l1","username":"Zed"}]}],)"
              R"("blockedLogins":["https://never.test","https://also.test"])");
    // Each password in this vault contains "secret", so one search covers the three of them.
    EXPECT_EQ(all.find("secret"), std::string::npos);
    // The search ignores case, and ZE finds Zed. al drops out of the b.test group and the a.test
    // group vanishes because it has no account left, but the never-save sites are listed whatever
    // the query is.
    EXPECT_EQ(LoginSearchMembers(vault, L"ZE"),
              R"(,"loginGroups":[{"origin":"https://b.test","accounts":[{"id":"l1","username":"Zed"}]}],)"
              R"("blockedLogins":["https://never.test","https://also.test"])");
}

TEST(OBrowserCredentials, TheImportSummaryNamesEveryCountAndFailure)
{
    // The report supplies bookmarks, history, icons and the failure flags; the password counts 7
    // and 2 are passed separately. Flags left unset must be written as false rather than omitted.
    OBrowser::ProfileImportReport report;
    report.bookmarks = 3;
    report.history = 4;
    report.icons = 1;
    report.historyFailed = true;
    EXPECT_EQ(ImportSummary(report, 7, 2), R"({"bookmarks":3,"history":4,"passwords":7,"icons":1,"skippedPasswords":2,)"
                                           R"("bookmarksFailed":false,"historyFailed":true,"iconsFailed":false})");
}

// ---- Through the browser's jobs, with the dedicated host ----

namespace Runtime = Orvex::Native::Runtime;
namespace Jobs = Orvex::Native::Runtime::Jobs;
namespace Net = Orvex::Tests::Network;

// "/login": a sign-in form of a user name and a password.
Net::CannedResponse ServeLogin(const Net::RecordedRequest&)
{
    // The request is not looked at, so every path gets this page. preventDefault keeps a
    // submission from leaving it, so the same form can be submitted again, and no-store makes a
    // later navigation fetch the page anew. The fields have fixed places because the tests click
    // by coordinates.
    Net::CannedResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    response.body =
        "<!doctype html><title>login</title><body style=\"margin:0\">"
        "<form action=\"/session\" onsubmit=\"event.preventDefault()\">"
        "<input id=\"u\" autocomplete=\"username\" "
        "style=\"position:absolute;left:0;top:0;width:200px;height:30px\">"
        "<input id=\"p\" type=\"password\" style=\"position:absolute;left:0;top:50px;width:200px;height:30px\">"
        "</form></body>";
    return response;
}

// What one browser job gave back: `message` is the text shown to the user and not its key, and
// `text` is the result document in UTF-8.
struct Answer
{
    bool succeeded = false;
    std::wstring message;
    std::string text;
};

// Jobs answer with translated text, so an expected key is looked up in the same catalogue first.
// The comparison holds as long as the session speaks en-US.
std::wstring FailureText(const wchar_t* key)
{
    return Orvex::Native::Core::Localization::Text(L"en-US", key);
}

// `ok` is kept beside the value because a text that failed to parse also leaves a value behind,
// which would look like a document without members.
struct Parsed
{
    Json::JsonValue value;
    bool ok = false;
};

Parsed Parse(const std::string& text)
{
    Parsed parsed;
    std::wstring error;
    parsed.ok = Json::ParseJson(text, parsed.value, error, Json::kDefaultJsonMaxBytes);
    return parsed;
}

// A missing member reads as "<absent>" and not as an empty string, so a failed comparison shows
// whether the member was empty or not there.
std::string TextOf(const Json::JsonValue* value, std::string_view name)
{
    const std::string* text = Json::JsonString(Json::JsonFind(value, name));
    return text != nullptr ? *text : std::string("<absent>");
}

// -999 stands for a missing or non-integer member. It differs from the status values the tests
// expect, and waits of the form "greater than 0" treat it as not there yet.
std::int64_t IntegerOf(const Json::JsonValue* value, std::string_view name)
{
    const std::int64_t* integer = Json::JsonInteger(Json::JsonFind(value, name));
    return integer != nullptr ? *integer : -999;
}

// A missing member reads as false. An EXPECT_FALSE on this result therefore does not prove that
// the member exists, while an EXPECT_TRUE does.
bool BooleanOf(const Json::JsonValue* value, std::string_view name)
{
    const bool* flag = Json::JsonBoolean(Json::JsonFind(value, name));
    return flag != nullptr && *flag;
}

// The reference overloads take a temporary such as Credentials() directly, whose address could not
// be passed to the pointer versions.
std::int64_t IntegerOf(const Json::JsonValue& value, std::string_view name)
{
    return IntegerOf(&value, name);
}

bool BooleanOf(const Json::JsonValue& value, std::string_view name)
{
    return BooleanOf(&value, name);
}

// Long enough for a loaded machine, short enough that a fault shows without a long wait.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is asked before the clock, so it runs at least once, and a condition that
    // comes true during the last sleep still counts.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A member of a parsed object written back as compact JSON.
std::string MemberJson(const Json::JsonValue& object, std::string_view name)
{
    // Writing the member back gives one compact form, so a whole array or object can be compared
    // as a single string whatever surrounds it in the document.
    const Json::JsonValue* member = Json::JsonFind(&object, name);
    return member != nullptr ? OBrowser::Json(*member) : std::string("<absent>");
}

std::string ReadBytes(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as they are, which the search through the database files needs.
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The parent sets this variable before it starts the test program again; its presence, whatever
// the value, tells the process that it is the child.
constexpr char kSecretServiceVariable[] = "ORVEX_OBROWSER_CREDENTIALS_SECRET_SERVICE";
// The exit status for "no Secret Service here", which the parent turns into a skipped test. The
// shell script in the last test writes the same 77 out by hand, so both must change together.
constexpr int kSecretServiceMissing = 77;

bool InSecretServiceChild()
{
    return std::getenv(kSecretServiceVariable) != nullptr;
}

// The tests search database files and answers for this text, so it has to be distinctive enough
// not to occur there by chance.
constexpr char kFirstPassword[] = "pw1-correct-horse";
constexpr char kSecondPassword[] = "pw2-battery-staple";

// Gives each test its own folder, environment, login server and runtime. The helpers send jobs to
// the runtime and read back two documents: the state answered by the browser, and the host's own
// state with the form token and the prompt.
class OBrowserCredentialsSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders exist and the variables below point at them before MakeSession runs, so the
        // runtime starts with the test's folders and not with those of the user.
        for (const char* name : {"home", "data", "config"})
        {
            std::filesystem::create_directories(folder_.Path() / name);
        }
        environment_.Set("HOME", (folder_.Path() / "home").string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        environment_.Set("XDG_CONFIG_HOME", (folder_.Path() / "config").string());
        // The master key goes into the key file of the data folder, never a user's keyring;
        // only the Secret Service case runs on a private bus of its own.
        if (!InSecretServiceChild())
        {
            environment_.Unset("DBUS_SESSION_BUS_ADDRESS");
        }
        // The server comes before the session because Page and Origin need its port, and it stays
        // up across Restart, so saved origins still match afterwards.
        server_ = std::make_unique<Net::TestHttpServer>(ServeLogin);
        MakeSession();
    }

    void TearDown() override { EndSession(); }

    void MakeSession()
    {
        // The tables are moved into the session, so they have to be put together again for each
        // runtime.
        Runtime::ApplicationSessionTables tables = OrvexSessionTest::CoreAndGraphicsRows();
        Runtime::AppendMotionSessionRows(tables);
        Runtime::AppendSourceProviderSessionRows(tables);
        Runtime::AppendAudioSessionRows(tables);
        Runtime::AppendOutputSessionRows(tables);
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, std::move(tables));
        // A failed ASSERT leaves only this helper. In SetUp that keeps the test body from running,
        // but after a Restart the calling test would go on.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->OutputCoordinator(), nullptr);
    }

    void EndSession()
    {
        // The check makes a second call do nothing, so TearDown also works when no session was
        // made. The order is fixed: the last job needs a live session, then it is told to end, and
        // then it is released.
        if (session_)
        {
            Job(101);
            session_->BeginDestroy();
            session_.reset();
        }
    }

    // A new runtime on the same database, as after a restart of the application.
    void Restart()
    {
        // The old runtime is gone before the new one opens the same database, so what the new one
        // knows can only come from what was stored.
        EndSession();
        MakeSession();
    }

    // All operations share kind 82 and differ in the number: 5 navigates, 100 opens the browser
    // and answers its state, 103 sends input, 115 sets preferences, 117 answers a prompt, 118
    // fills, 119 deletes, 120 imports, 121 searches, 122 dismisses the import offer, 123 reveals
    // and 138 reads the host's state.
    Answer Job(std::uint32_t operation, const std::string& arguments = "{}", std::int32_t tab = 0)
    {
        Jobs::WorkspaceJobRequest request;
        request.kind = 82;
        request.subKind = operation;
        request.number64 = tab;
        request.text40 = Wide(arguments);
        Jobs::WorkspaceJobOutcome outcome;
        const Runtime::RuntimeResult result = session_->ExecuteOBrowserJob(request, outcome);
        return {result.Succeeded(), result.message, Utf8(outcome.resultText)};
    }

    std::string Page() const { return Origin() + "/login"; }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }

    // Opens the browser on the login page and waits until the host found its form.
    void OpenLoginPage()
    {
        const Answer opened = Job(100, R"({"width":640,"height":360})");
        ASSERT_TRUE(opened.succeeded) << Utf8(opened.message);
        const Answer navigated = Job(5, "{\"url\":\"" + Page() + "\"}");
        ASSERT_TRUE(navigated.succeeded) << Utf8(navigated.message);
        // Three things must hold together: the tab shows the page, the form has a token, and the
        // bridge into the page is ready. A fill or import sent earlier could find no form, and its
        // status would then depend on timing.
        ASSERT_TRUE(Eventually(
            [&]
            {
                const Parsed host = HostState();
                const Json::JsonValue* tab = Runtime::ActiveWorkspaceTab(host.value);
                return TextOf(tab, "url") == Page() && IntegerOf(tab, "formToken") > 0 &&
                       TextOf(tab, "loginBridge") == "ready";
            }))
            << Job(138).text;
    }

    Parsed HostState() { return Parse(Job(138).text); }
    // Returns a copy, because the parsed document it comes from ends with this call. Without an
    // active tab the result is an empty value.
    Json::JsonValue HostTab()
    {
        const Parsed host = HostState();
        const Json::JsonValue* tab = Runtime::ActiveWorkspaceTab(host.value);
        return tab != nullptr ? *tab : Json::JsonValue();
    }

    // The saved-login member of a fresh state document.
    Json::JsonValue Credentials(const std::string& document)
    {
        // A broken document is recorded as a failure but does not stop the test; only its first
        // 300 bytes are printed, as a state can be long.
        const Parsed state = Parse(document);
        EXPECT_TRUE(state.ok) << document.substr(0, 300);
        const Json::JsonValue* credentials = Json::JsonFind(&state.value, "credentials");
        return credentials != nullptr ? *credentials : Json::JsonValue();
    }
    // Asking for the state is more than a read. The tests rely on this job to fill a form that has
    // become ready and to settle a prompt for a login already saved, so an extra call can change
    // what follows.
    Json::JsonValue Credentials() { return Credentials(Job(100).text); }

    void Input(const std::string& json) { ASSERT_TRUE(Job(103, json).succeeded) << json; }
    // Gives the page the focus, then presses and releases at x 20, y 60. The password field begins
    // at y 50 and is 30 high, so the click lands inside it; moving the field in ServeLogin means
    // changing these numbers.
    void ClickPassword()
    {
        Input(R"({"kind":11,"focused":true})");
        Input(R"({"kind":4,"x":20,"y":60,"flags":256})");
        Input(R"({"kind":5,"x":20,"y":60,"flags":256})");
    }
    // Key code and character are both 13, the carriage return. It goes to the field that has the
    // focus, so ClickPassword has to come before the first use.
    void PressEnter() { Input(R"({"kind":7,"key":13,"character":13})"); }

    // Waits for the host's save prompt of a submission newer than `after`.
    std::int64_t AwaitPrompt(std::int64_t after = 0)
    {
        // Prompt tokens grow with each submission. Passing the previous one keeps the wait from
        // ending on an old prompt; the default 0 accepts any. After a timeout the last value read
        // is returned and the failure is already recorded.
        std::int64_t prompt = 0;
        EXPECT_TRUE(Eventually(
            [&]
            {
                const Json::JsonValue tab = HostTab();
                prompt = IntegerOf(&tab, "loginPrompt");
                return prompt > after;
            }));
        return prompt;
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes)
    {
        // `name` may contain subfolders, but they have to exist already. The stream is a temporary
        // that closes at the end of its statement, so the bytes are written before the path is
        // handed out.
        const std::filesystem::path file = folder_.Path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // The setting refers to the secret by its id.
    std::wstring StoredSecretId()
    {
        Orvex::Native::Core::SettingValue value;
        EXPECT_TRUE(session_->CoreSession()->GetSettingValue(L"oBrowser.credentialsSecretId", value).Succeeded());
        // The setting is a secret reference even when no login was ever stored; its text is then
        // empty, which other tests use as proof that nothing was saved.
        EXPECT_EQ(value.kind, Orvex::Native::Core::SettingValueKind::SecretReference);
        return value.textValue;
    }

    // Members are destroyed in reverse order: the session first, then the server, then the
    // environment is put back, and the folder goes last, when nothing uses its files any more.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<Net::TestHttpServer> server_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
};

TEST_F(OBrowserCredentialsSession, AnImportedLoginIsFilledOncePerFormAndAChangedPasswordIsSavedUnderItsId)
{
    OpenLoginPage();
    // This file ends its lines with CR LF and the later ones with LF alone, so the import has to
    // take both.
    const std::filesystem::path csv =
        WriteFile("passwords.csv", "url,username,password\r\n" + Page() + ",ann," + kFirstPassword + "\r\n");
    const Answer imported = Job(120, "{\"passwordFile\":\"" + Json::EscapeJsonString(csv.string()) + "\"}");
    ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
    Json::JsonValue credentials = Credentials(imported.text);
    EXPECT_EQ(IntegerOf(Json::JsonFind(&credentials, "importSummary"), "passwords"), 1);
    const auto* accounts = Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"));
    ASSERT_NE(accounts, nullptr);
    ASSERT_EQ(accounts->size(), 1u);
    // The id is copied out now because `accounts` points into `credentials`, which is assigned
    // anew further down.
    const std::string id = TextOf(&(*accounts)[0], "id");
    EXPECT_EQ(TextOf(&(*accounts)[0], "username"), "ann");
    EXPECT_EQ(imported.text.find(kFirstPassword), std::string::npos);
    // The only login of the form's origin went in on its own.
    EXPECT_EQ(IntegerOf(&credentials, "fillStatus"), 9);
    {
        const Json::JsonValue tab = HostTab();
        EXPECT_EQ(TextOf(&tab, "loginBridge"), "filled");
    }

    // A refused fill leaves its stage; the filled form is not filled again on its own.
    const Answer unknown = Job(118, R"({"id":"login_unknown"})");
    EXPECT_FALSE(unknown.succeeded);
    EXPECT_EQ(unknown.message, FailureText(L"oBrowser.passwords.commandInvalid"));
    // 6 is left by a fill whose page passed the checks but whose login was not found. Asking twice
    // shows that reading the state neither clears it nor starts another fill, which would bring
    // back 9. The assignment inside gives the result a name, so that its address can be taken.
    EXPECT_EQ(IntegerOf(&(credentials = Credentials()), "fillStatus"), 6);
    EXPECT_EQ(IntegerOf(&(credentials = Credentials()), "fillStatus"), 6);

    // Submitting what is saved closes the host's prompt without showing it.
    ClickPassword();
    // The form still holds the imported password, so user name and password both equal what the
    // vault has.
    PressEnter();
    const std::int64_t unchanged = AwaitPrompt();
    credentials = Credentials();
    EXPECT_FALSE(BooleanOf(&credentials, "prompt"));
    // The token returns to 0 once the prompt is closed. This can happen a moment after the state
    // was answered, so it is waited for.
    EXPECT_TRUE(Eventually(
        [&]
        {
            const Json::JsonValue tab = HostTab();
            return IntegerOf(&tab, "loginPrompt") == 0;
        }));

    // Once the saved password changed, the submitted one is offered as an update and
    // saved over the same login.
    const Answer changed =
        Job(120, "{\"passwordFile\":\"" +
                     Json::EscapeJsonString(
                         WriteFile("changed.csv", "url,username,password\n" + Page() + ",ann," + kSecondPassword + "\n")
                             .string()) +
                     "\"}");
    ASSERT_TRUE(changed.succeeded) << Utf8(changed.message);
    credentials = Credentials(changed.text);
    // The import may have changed what the form should hold, so it is filled again (into
    // its empty fields only).
    EXPECT_EQ(IntegerOf(credentials, "fillStatus"), 9);
    // The same origin and user name replace the password in place: still one account, with the id
    // from the first import. From here the vault holds the second password while the form still
    // holds the first.
    ASSERT_EQ(Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"))->size(), 1u);
    EXPECT_EQ(TextOf(&(*Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts")))[0], "id"), id);
    // The page takes no second submission within 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PressEnter();
    // The earlier token is passed in, so only the prompt of this second submission ends the wait.
    const std::int64_t prompt = AwaitPrompt(unchanged);
    credentials = Credentials();
    EXPECT_TRUE(BooleanOf(&credentials, "prompt"));
    // `update` tells a changed password for a known user name from a login that is new to the
    // vault.
    EXPECT_TRUE(BooleanOf(&credentials, "update"));
    // The token ties the answer to the submission it was asked for; the password itself is not
    // part of the answer and comes from what the host captured.
    const Answer saved = Job(117, "{\"token\":" + std::to_string(prompt) + ",\"choice\":\"save\"}");
    ASSERT_TRUE(saved.succeeded) << Utf8(saved.message);
    EXPECT_FALSE(BooleanOf(&(credentials = Credentials(saved.text)), "prompt"));
    {
        const Json::JsonValue tab = HostTab();
        EXPECT_EQ(IntegerOf(&tab, "loginPrompt"), 0);
    }

    const Answer listed = Job(121, R"({"query":""})");
    ASSERT_TRUE(listed.succeeded);
    // The searched text ends with the closing brace of the document, so these two members must be
    // the last ones and the never-save list must be empty.
    EXPECT_NE(listed.text.find(R"("loginGroups":[{"origin":")" + Origin() + R"(","accounts":[{"id":")" + id +
                               R"(","username":"ann"}]}],"blockedLogins":[]})"),
              std::string::npos)
        << listed.text.substr(listed.text.size() > 300 ? listed.text.size() - 300 : 0);
    EXPECT_EQ(listed.text.find(kFirstPassword), std::string::npos);
    // Revealing answers the one password and nothing else.
    const Answer revealed = Job(123, "{\"id\":\"" + id + "\"}");
    ASSERT_TRUE(revealed.succeeded);
    EXPECT_EQ(revealed.text, "{\"id\":\"" + id + "\",\"password\":\"" + kFirstPassword + "\"}");

    // Stored as a protected secret: the setting names it, the database never holds the text.
    const std::wstring secretId = StoredSecretId();
    ASSERT_FALSE(secretId.empty());
    std::wstring vaultText;
    // Revealing needs the label the secret was stored under as well as its id; the next test
    // stores a vault with the same label.
    ASSERT_TRUE(session_->CoreSession()->RevealSecret(secretId, L"obrowser-logins", vaultText).Succeeded());
    EXPECT_NE(vaultText.find(L"\"username\":\"ann\",\"password\":\"" + Wide(kFirstPassword) + L"\""),
              std::wstring::npos);
    EXPECT_EQ(secretId.find(Wide(kFirstPassword)), std::wstring::npos);
    // Files whose names merely begin with core.db are searched too, so that side files written
    // next to the database are covered.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    {
        if (entry.path().filename().string().starts_with("core.db"))
        {
            const std::string bytes = ReadBytes(entry.path());
            EXPECT_EQ(bytes.find(kFirstPassword), std::string::npos) << entry.path();
            // Puts a zero byte after each character, so "pw" becomes p, 0, w, 0. That is how the
            // text would lie in a file as little-endian UTF-16, which the plain search above would
            // miss.
            std::string utf16;
            for (const char c : std::string_view(kFirstPassword))
            {
                utf16 += c;
                utf16 += '\0';
            }
            EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
        }
    }

    // A new runtime reads the logins back.
    Restart();
    const Answer again = Job(123, "{\"id\":\"" + id + "\"}");
    ASSERT_TRUE(again.succeeded) << Utf8(again.message);
    EXPECT_EQ(again.text, "{\"id\":\"" + id + "\",\"password\":\"" + kFirstPassword + "\"}");
}

TEST_F(OBrowserCredentialsSession, NeverAt3000BlockedSitesDropsTheOldestAndTheStoredLoginsStillReadBack)
{
    // A vault as a long use leaves it: a login for the page and the most never-save sites
    // a stored vault may hold.
    OBrowser::CredentialVault seeded = VaultOf({{L"login_keep", L"https://keep.test", L"kim", L"keep-secret-pw"},
                                                {L"login_page", Wide(Origin()), L"ann", Wide(kFirstPassword)}});
    for (int i = 0; i < 3000; ++i)
    {
        seeded.blocked.push_back(L"https://s" + std::to_wstring(i) + L".test");
    }
    std::wstring secretId;
    // The vault is stored past the browser and before it is first opened, so the browser has to
    // read it as it would after a restart.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetProtectedSettingValue(L"oBrowser.credentialsSecretId", L"obrowser-logins",
                                               OBrowser::WriteCredentials(seeded), secretId)
                    .Succeeded());
    // login_page has this server's origin and login_keep another one, so there is a single
    // candidate for the form and it is filled without being chosen.
    OpenLoginPage();
    // The saved password went in; once it changed, the submitted one is offered.
    ASSERT_EQ(IntegerOf(Credentials(), "fillStatus"), 9);
    // The vault now has the second password for ann while the form keeps the first, so the next
    // submission differs from what is saved and must be offered.
    ASSERT_TRUE(Job(120, "{\"passwordFile\":\"" +
                             Json::EscapeJsonString(WriteFile("changed.csv", "url,username,password\n" + Page() +
                                                                                 ",ann," + kSecondPassword + "\n")
                                                        .string()) +
                             "\"}")
                    .succeeded);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickPassword();
    PressEnter();
    const std::int64_t prompt = AwaitPrompt();
    ASSERT_TRUE(BooleanOf(Credentials(), "prompt"));
    // The origin joins a list that is already full: 3001 entries would be one too many, so s0 has
    // to go.
    const Answer never = Job(117, "{\"token\":" + std::to_string(prompt) + ",\"choice\":\"never\"}");
    ASSERT_TRUE(never.succeeded) << Utf8(never.message);
    EXPECT_FALSE(BooleanOf(Credentials(never.text), "prompt"));

    // A later submission on the never-save site is not offered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PressEnter();
    AwaitPrompt();
    Json::JsonValue credentials = Credentials();
    // The submitted password still differs from the saved one, so only the never-save entry can be
    // what keeps this prompt away.
    EXPECT_FALSE(BooleanOf(&credentials, "prompt"));
    EXPECT_FALSE(BooleanOf(&credentials, "update"));

    const auto blockedOf = [&](const Answer& listed)
    {
        std::vector<std::string> blocked;
        const Parsed document = Parse(listed.text);
        // A missing list leaves the result empty, which the size checks then catch. The entries
        // are taken to be strings and read without a check.
        if (const auto* entries = Json::JsonArrayValue(Json::JsonFind(&document.value, "blockedLogins")))
        {
            for (const Json::JsonValue& entry : *entries)
            {
                blocked.push_back(*entry.String());
            }
        }
        return blocked;
    };
    // Runs before and after the restart, so the same expectations hold for the vault in memory and
    // for the one read back from the database. A failed ASSERT inside leaves only this lambda.
    const auto check = [&]
    {
        const Answer listed = Job(121, R"({"query":""})");
        ASSERT_TRUE(listed.succeeded) << Utf8(listed.message);
        const std::vector<std::string> blocked = blockedOf(listed);
        ASSERT_EQ(blocked.size(), 3000u);
        EXPECT_EQ(blocked.front(), "https://s1.test");
        EXPECT_EQ(blocked.back(), Origin());
        // The site's logins stay; "never" stored the vault as it was otherwise.
        EXPECT_EQ(Job(123, R"({"id":"login_page"})").text,
                  "{\"id\":\"login_page\",\"password\":\"" + std::string(kSecondPassword) + "\"}");
        EXPECT_EQ(Job(123, R"({"id":"login_keep"})").text, R"({"id":"login_keep","password":"keep-secret-pw"})");
    };
    check();
    Restart();
    check();

    // Deleting a never-save site, then a login, stores each time.
    const std::wstring before = StoredSecretId();
    // Both members are sent, but only the never-save site is removed: login_keep can still be
    // revealed below and needs a second request of its own.
    ASSERT_TRUE(Job(119, "{\"blockedOrigin\":\"" + Origin() + "\",\"id\":\"login_keep\"}").succeeded);
    const std::wstring afterSite = StoredSecretId();
    EXPECT_NE(afterSite, before);
    EXPECT_TRUE(Job(123, R"({"id":"login_keep"})").succeeded);
    ASSERT_TRUE(Job(119, R"({"id":"login_keep"})").succeeded);
    EXPECT_NE(StoredSecretId(), afterSite);
    const Answer listed = Job(121, R"({"query":""})");
    // 3000 less the removed site leaves 2999; s0, dropped earlier, does not come back.
    EXPECT_EQ(blockedOf(listed).size(), 2999u);
    EXPECT_EQ(listed.text.find("keep.test"), std::string::npos);
    EXPECT_FALSE(Job(123, R"({"id":"login_keep"})").succeeded);
}

TEST_F(OBrowserCredentialsSession, RequestsThatCannotBeUsedAreRefusedAndStoreNothing)
{
    OpenLoginPage();
    const std::string missing = (folder_.Path() / "missing.csv").string();
    // The file is readable and has rows, but its header has none of the columns url, username and
    // password. It therefore fails as an invalid password file, while the missing one fails as an
    // import.
    const std::string notCsv = WriteFile("notes.csv", "name,address\nann,here\n").string();
    struct Case
    {
        std::uint32_t operation;
        std::string arguments;
        const wchar_t* key;
    };
    // The table covers a token of 0, a choice in the wrong case and one left out, ids that no
    // login has, imports that ask for nothing, and a query of 257 characters, one above the limit.
    // Each must give its own message and not just fail.
    const Case cases[] = {
        {117, R"({"token":0,"choice":"save"})", L"oBrowser.passwords.commandInvalid"},
        {117, R"({"token":5,"choice":"Save"})", L"oBrowser.passwords.commandInvalid"},
        {117, R"({"token":5})", L"oBrowser.passwords.commandInvalid"},
        // The host holds no captured login under that token.
        {117, R"({"token":987,"choice":"save"})", L"oBrowser.passwords.commandInvalid"},
        {118, R"({"id":"login_none"})", L"oBrowser.passwords.commandInvalid"},
        {119, R"({"id":"login_none"})", L"oBrowser.passwords.commandInvalid"},
        {120, R"({})", L"oBrowser.passwords.commandInvalid"},
        {120, R"({"bookmarks":false,"history":false})", L"oBrowser.passwords.commandInvalid"},
        {120, "{\"passwordFile\":\"" + Json::EscapeJsonString(missing) + "\"}", L"oBrowser.import.failed"},
        {120, "{\"passwordFile\":\"" + Json::EscapeJsonString(notCsv) + "\"}", L"oBrowser.passwords.invalid"},
        {121, "{\"query\":\"" + std::string(257, 'q') + "\"}", L"oBrowser.passwords.commandInvalid"},
        {123, R"({"id":"login_none"})", L"oBrowser.passwords.commandInvalid"},
        {123, R"({})", L"oBrowser.passwords.commandInvalid"},
    };
    for (const Case& c : cases)
    {
        const Answer answer = Job(c.operation, c.arguments);
        EXPECT_FALSE(answer.succeeded) << c.operation << " " << c.arguments.substr(0, 80);
        EXPECT_EQ(answer.message, FailureText(c.key)) << c.operation << " " << c.arguments.substr(0, 80);
    }
    // Checked after the whole table: an empty reference means that none of the refused requests
    // created a secret.
    EXPECT_TRUE(StoredSecretId().empty());
    // The longest search is allowed.
    EXPECT_TRUE(Job(121, "{\"query\":\"" + std::string(256, 'q') + "\"}").succeeded);
}

TEST_F(OBrowserCredentialsSession, AnotherBrowsersProfileIsOfferedOnceAndImportedWithItsBookmarks)
{
    // The config folder is what XDG_CONFIG_HOME points to, so the search for other browsers'
    // profiles finds this one and not the user's.
    const std::filesystem::path chrome = folder_.Path() / "config" / "google-chrome";
    std::filesystem::create_directories(chrome / "Default");
    // The profile's id is the folder name "Default" and its shown name is "Person 1"; the list
    // below must carry both.
    WriteFile("config/google-chrome/Local State", R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})");
    WriteFile("config/google-chrome/Default/Bookmarks",
              R"({"roots":{"bookmark_bar":{"children":[{"type":"url","name":"Docs","url":"https://docs.test/"}]}}})");

    const Answer opened = Job(100);
    ASSERT_TRUE(opened.succeeded) << Utf8(opened.message);
    Json::JsonValue credentials = Credentials(opened.text);
    EXPECT_TRUE(BooleanOf(&credentials, "offerImport"));
    EXPECT_EQ(MemberJson(credentials, "profiles"), R"([{"id":"Default","name":"Person 1"}])");
    EXPECT_EQ(MemberJson(credentials, "importSummary"), "{}");
    // Dismissed, the offer stays away, also after a restart.
    EXPECT_FALSE(BooleanOf(&(credentials = Credentials(Job(122).text)), "offerImport"));
    Restart();
    credentials = Credentials();
    EXPECT_FALSE(BooleanOf(&credentials, "offerImport"));
    // Only the offer is dismissed. The profiles are still listed, so an import can be started by
    // hand, as the next step does.
    EXPECT_EQ(MemberJson(credentials, "profiles"), R"([{"id":"Default","name":"Person 1"}])");

    // A profile without a history database still imports its bookmarks.
    const Answer imported = Job(120, R"({"profile":"Default","bookmarks":true,"history":true})");
    ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
    credentials = Credentials(imported.text);
    // Its icons live in a database the profile does not have either.
    EXPECT_NE(
        imported.text.find(R"("importSummary":{"bookmarks":1,"history":0,"passwords":0,"icons":0,)"
                           R"("skippedPasswords":0,"bookmarksFailed":false,"historyFailed":true,"iconsFailed":true}})"),
        std::string::npos);
    EXPECT_NE(imported.text.find("https://docs.test/"), std::string::npos);
    // Only bookmarks and history were stored: no secret.
    EXPECT_TRUE(StoredSecretId().empty());
    Restart();
    EXPECT_NE(Job(100).text.find("https://docs.test/"), std::string::npos);

    // An unknown profile fails only its own parts.
    const Answer unknown = Job(120, R"({"profile":"Profile 9","history":true})");
    ASSERT_TRUE(unknown.succeeded) << Utf8(unknown.message);
    EXPECT_NE(
        unknown.text.find(R"("importSummary":{"bookmarks":0,"history":0,"passwords":0,"icons":0,)"
                          R"("skippedPasswords":0,"bookmarksFailed":false,"historyFailed":true,"iconsFailed":false}})"),
        std::string::npos);
}

TEST_F(OBrowserCredentialsSession, OfManyLoginsNoneIsFilledUntilOneIsChosenWhichTheTabThenKeepsAcrossAReload)
{
    OpenLoginPage();
    std::string csv = "url,username,password\n";
    // Makes user100 to user132, 33 logins for one form, which is one more than the state lists.
    // Three-digit numbers keep the order by name equal to the order by number.
    for (int i = 0; i < 33; ++i)
    {
        csv += Page() + ",user" + std::to_string(100 + i) + ",pw-" + std::to_string(i) + "-long-enough\n";
    }
    const Answer imported =
        Job(120, "{\"passwordFile\":\"" + Json::EscapeJsonString(WriteFile("many.csv", csv).string()) + "\"}");
    ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
    Json::JsonValue credentials = Credentials(imported.text);
    const auto* accounts = Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"));
    ASSERT_NE(accounts, nullptr);
    // The list stops at 32 accounts, so user132 is missing and user131 is the last.
    ASSERT_EQ(accounts->size(), 32u);
    EXPECT_EQ(TextOf(&accounts->front(), "username"), "user100");
    EXPECT_EQ(TextOf(&accounts->back(), "username"), "user131");
    // 0 means that no fill was tried: with several logins for the form the choice is left to the
    // user.
    EXPECT_EQ(IntegerOf(credentials, "fillStatus"), 0);
    // Index 7 is user107, the name the last part of the test expects in the form. The id is copied
    // because it is needed after `accounts` has served its purpose.
    const std::string chosen = TextOf(&(*accounts)[7], "id");

    const Answer filled = Job(118, "{\"id\":\"" + chosen + "\"}");
    ASSERT_TRUE(filled.succeeded) << Utf8(filled.message);
    EXPECT_EQ(IntegerOf(Credentials(filled.text), "fillStatus"), 9);

    // A new form in the same tab gets the chosen login on its own.
    const std::int64_t form = IntegerOf(HostTab(), "formToken");
    ASSERT_TRUE(Job(5, "{\"url\":\"" + Page() + "\"}").succeeded);
    ASSERT_TRUE(Eventually(
        [&]
        {
            const Json::JsonValue tab = HostTab();
            return IntegerOf(tab, "formToken") > form && TextOf(&tab, "loginBridge") == "ready";
        }));
    // There are still 33 candidates, so a fill without a request can come only from the choice
    // made earlier in this tab.
    EXPECT_EQ(IntegerOf(Credentials(), "fillStatus"), 9);
    ClickPassword();
    PressEnter();
    AwaitPrompt();
    const Json::JsonValue tab = HostTab();
    // The name is read from the submission itself, which proves that user107 and not another login
    // went into the new form.
    EXPECT_EQ(TextOf(&tab, "loginUsername"), "user107");
    // It is what is saved, so no prompt shows.
    EXPECT_FALSE(BooleanOf(Credentials(), "prompt"));
}

TEST_F(OBrowserCredentialsSession, ALoginForANewUserNameIsOfferedAsANewLogin)
{
    OpenLoginPage();
    const Answer imported = Job(
        120,
        "{\"passwordFile\":\"" +
            Json::EscapeJsonString(
                WriteFile("one.csv", "url,username,password\n" + Page() + ",zed," + kFirstPassword + "\n").string()) +
            "\"}");
    ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
    const Json::JsonValue credentials = Credentials(imported.text);
    const std::string id = TextOf(&Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"))->front(), "id");
    ASSERT_EQ(IntegerOf(credentials, "fillStatus"), 9);
    // The filled login is deleted, so what the form then submits is new to the vault.
    ASSERT_TRUE(Job(119, "{\"id\":\"" + id + "\"}").succeeded);
    ClickPassword();
    PressEnter();
    const std::int64_t prompt = AwaitPrompt();
    const Json::JsonValue offered = Credentials();
    EXPECT_TRUE(BooleanOf(offered, "prompt"));
    // The vault knows no zed any more, so this is an offer to save and not to update, and the
    // account list is empty.
    EXPECT_FALSE(BooleanOf(offered, "update"));
    EXPECT_EQ(MemberJson(offered, "accounts"), "[]");

    const Answer saved = Job(117, "{\"token\":" + std::to_string(prompt) + ",\"choice\":\"save\"}");
    ASSERT_TRUE(saved.succeeded) << Utf8(saved.message);
    const Json::JsonValue stored = Credentials(saved.text);
    const auto* accounts = Json::JsonArrayValue(Json::JsonFind(&stored, "accounts"));
    ASSERT_NE(accounts, nullptr);
    ASSERT_EQ(accounts->size(), 1u);
    EXPECT_EQ(TextOf(&accounts->front(), "username"), "zed");
    // Saving makes a new id and does not revive the deleted one, so a reference to the old id
    // cannot reach the new login.
    EXPECT_NE(TextOf(&accounts->front(), "id"), id);
    EXPECT_TRUE(TextOf(&accounts->front(), "id").starts_with("login"));
}

TEST_F(OBrowserCredentialsSession, WithAutofillOffASingleLoginWaitsUntilItIsTurnedOn)
{
    OpenLoginPage();
    OBrowser::OBrowserPreferences preferences;
    preferences.autofillPasswords = false;
    // The whole set of preferences is sent, with the others at their defaults, so the switch is
    // the one value this test changes.
    const Answer off = Job(115, Utf8(OBrowser::WritePreferences(preferences)));
    ASSERT_TRUE(off.succeeded) << Utf8(off.message);
    const Answer imported = Job(
        120,
        "{\"passwordFile\":\"" +
            Json::EscapeJsonString(
                WriteFile("one.csv", "url,username,password\n" + Page() + ",ann," + kFirstPassword + "\n").string()) +
            "\"}");
    ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
    const Json::JsonValue credentials = Credentials(imported.text);
    // The login is listed but not filled. Asking for the state again must not fill it either,
    // which is why the status is read a second time below.
    EXPECT_EQ(IntegerOf(credentials, "fillStatus"), 0);
    EXPECT_EQ(Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"))->size(), 1u);
    EXPECT_EQ(IntegerOf(Credentials(), "fillStatus"), 0);
    preferences.autofillPasswords = true;
    const Answer on = Job(115, Utf8(OBrowser::WritePreferences(preferences)));
    ASSERT_TRUE(on.succeeded) << Utf8(on.message);
    // Page and form are the same as before; once the switch is on, asking for the state is enough
    // to fill the waiting form, with no new navigation or import.
    EXPECT_EQ(IntegerOf(Credentials(), "fillStatus"), 9);
}

// The same path with the master key in the Secret Service: the test runs itself again
// under a session bus of its own with an unlocked keyring daemon, never the user's.
TEST_F(OBrowserCredentialsSession, UnderTheSecretServiceTheSavedLoginsAreProtectedByTheKeyringsKey)
{
    // One test body serves two processes: the child does the real check on its private bus, and
    // the parent prepares that bus, starts the child and judges its result.
    if (InSecretServiceChild())
    {
        Orvex::Platform::SecretProtection::KeyStore::SecureBytes key;
        bool available = false;
        bool found = false;
        // Only `available` counts here. No key need be stored yet, so `found` is not looked at.
        Orvex::Platform::SecretProtection::KeyStore::SecretService::Read(key, available, found);
        if (!available)
        {
            // Ends the process at once with the agreed status, so the test framework cannot turn
            // it into an ordinary pass or failure.
            std::_Exit(kSecretServiceMissing);
        }
        OpenLoginPage();
        const Answer imported =
            Job(120, "{\"passwordFile\":\"" +
                         Json::EscapeJsonString(
                             WriteFile("one.csv", "url,username,password\n" + Page() + ",ann," + kFirstPassword + "\n")
                                 .string()) +
                         "\"}");
        ASSERT_TRUE(imported.succeeded) << Utf8(imported.message);
        const Json::JsonValue credentials = Credentials(imported.text);
        const std::string id = TextOf(&Json::JsonArrayValue(Json::JsonFind(&credentials, "accounts"))->front(), "id");
        const std::filesystem::path keys = Orvex::Platform::SecretProtection::KeyStore::KeyFolder();
        // Two signs that the keyring holds the key: no key file lies in the folder, and the
        // location note names the Secret Service.
        EXPECT_FALSE(std::filesystem::exists(keys / "UserDataKey.v1"));
        EXPECT_EQ(ReadBytes(keys / "UserDataKey.v1.location"), "secret-service\n");
        // The new runtime has to fetch the key from the keyring again before it can open the
        // stored logins, so this also proves that the key was really kept there.
        Restart();
        EXPECT_EQ(Job(123, "{\"id\":\"" + id + "\"}").text,
                  "{\"id\":\"" + id + "\",\"password\":\"" + kFirstPassword + "\"}");
        // Without this return the child would go on into the parent's part and start a further
        // copy of itself.
        return;
    }
    // Without these programs the private bus cannot be set up, so the test is skipped and not
    // failed.
    for (const char* program : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon", "/usr/bin/timeout"})
    {
        if (!std::filesystem::exists(program))
        {
            GTEST_SKIP() << program << " is not installed.";
        }
    }
    const std::string root = (folder_.Path() / "bus").string();
    std::filesystem::create_directories(root);
    // This link names the running program, so the child is the same test binary wherever it was
    // started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child runs this one test whatever shard of the program its parent ran in.
    const std::string script =
        "unset GTEST_SHARD_INDEX GTEST_TOTAL_SHARDS GTEST_SHARD_STATUS_FILE; "
        "export HOME=\"" + root + "/home\" XDG_DATA_HOME=\"" + root +
        "/data\"; mkdir -p \"$HOME\" \"$XDG_DATA_HOME\"; " +
        "printf orvex-test | gnome-keyring-daemon --unlock --components=secrets >\"" + root +
        "/keyring.log\" 2>&1 || exit 77; " +
        // The daemon registers on the bus after it detached; asking before then would
        // have the bus start a second daemon without the unlocked keyring.
        "i=0; until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q \"boolean true\"; do "
        "i=$((i+1)); [ $i -gt 200 ] && exit 77; sleep 0.05; done; "
        "exec \"" +
        self + "\" --gtest_filter=OBrowserCredentialsSession.UnderTheSecretService* >\"" + root + "/child.log\" 2>&1";
    // Set just for the call below, so the child inherits it, and removed right after, because it
    // decides which half of this test a process runs.
    environment_.Set(kSecretServiceVariable, "1");
    // The script is passed in single quotes and so must contain none itself. It waits for the
    // keyring up to about 200 times 0.05 seconds, 10 seconds in all, then gives up with 77.
    // Because it ends in exec, the test program's status becomes that of the script, and `timeout`
    // stops the whole run after 240 seconds.
    const int status = std::system(
        ("timeout 240 dbus-run-session -- /bin/sh -c '" + script + "' >\"" + root + "/bus.log\" 2>&1").c_str());
    environment_.Unset(kSecretServiceVariable);
    // A command that ended by a signal has no exit status; 128 stands in for it and is neither 0
    // nor 77, so it counts as a failure.
    const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    const std::string output = ReadBytes(root + "/child.log") + ReadBytes(root + "/keyring.log");
    if (exit == kSecretServiceMissing)
    {
        GTEST_SKIP() << "The Secret Service could not start on a private session bus:\n" << output;
    }
    EXPECT_EQ(exit, 0) << output;
    // Status 0 alone is not enough, since a run whose filter matches no test can also end with 0.
    // The summary line proves that one test ran and passed, which a renamed test would break.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
