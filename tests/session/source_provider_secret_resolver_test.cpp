// The application's secret resolver: what a source provider gets when it reveals a
// protected secret its settings name.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSourceProviderSecretResolver.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Points the home and data folders into a temporary folder and builds a session whose database
// lies there too, so the secrets a test stores stay apart from the user's own.
class SecretResolver : public testing::Test
{
protected:
    // The members are constructed before this body runs, so the folder exists by now. The
    // variables are set here so that they are in place before a test creates its session.
    SecretResolver()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    // The database path is passed as a command-line argument, which takes wide strings, hence the
    // conversion from the narrow path.
    std::unique_ptr<ApplicationSession> SessionWithCore()
    {
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        const std::string database = (folder_.Path() / "w.db").string();
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            std::move(tables));
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
};

TEST_F(SecretResolver, WithoutACoreSessionNothingIsRevealed)
{
    // A null core is a valid argument: the resolver answers with a failure and leaves the output
    // empty.
    ApplicationSourceProviderSecretResolver resolver(nullptr);
    std::wstring revealed;
    const Providers::SourceProviderResult result = resolver.RevealSecret(L"srt.input.passphrase", L"s1", revealed);
    EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_FAILED);
    // The sentence names the core, so the provider filter shows its generic one.
    EXPECT_EQ(result.message, Providers::kGenericProviderStatusMessage);
    EXPECT_TRUE(revealed.empty());
}

TEST_F(SecretResolver, RevealsTheSecretOfItsPurposeAndMapsEveryRefusal)
{
    auto session = SessionWithCore();
    // A raw pointer that the session owns, so `session` must outlive both it and the resolver
    // built on it.
    Core::CoreSession* core = session->CoreSession();
    ASSERT_NE(core, nullptr);
    std::wstring secretId;
    // Stores the secret and writes its new id to `secretId`, the id under which it is revealed
    // below.
    ASSERT_TRUE(core->ReplaceSecretForPurpose(L"srt.input.passphrase", L"open sesame 123", secretId).Succeeded());
    ASSERT_FALSE(secretId.empty());

    ApplicationSourceProviderSecretResolver resolver(core);
    std::wstring revealed;
    const Providers::SourceProviderResult found = resolver.RevealSecret(L"srt.input.passphrase", secretId, revealed);
    ASSERT_TRUE(found.Succeeded()) << std::string(found.message.begin(), found.message.end());
    EXPECT_EQ(revealed, L"open sesame 123");

    struct Case
    {
        const wchar_t* name;
        std::wstring purpose;
        std::wstring id;
        OrvexRuntimeStatusCode code;
    };
    // Each row departs from the successful call in one respect: the purpose, an id with a suffix
    // that matches nothing, or no id. A wrong purpose gives FAILED, not NOT_FOUND, even though the
    // id exists.
    const std::vector<Case> cases = {
        {L"another purpose", L"rist.input.secret", secretId, ORVEX_RUNTIME_STATUS_FAILED},
        {L"unknown id", L"srt.input.passphrase", secretId + L"-gone", ORVEX_RUNTIME_STATUS_NOT_FOUND},
        {L"empty id", L"srt.input.passphrase", L"", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        std::wstring direct;
        // Asks the core directly to learn its own message and key for the same refusal. The core
        // takes the id first and the purpose second, the reverse of the resolver; both are wide
        // strings, so swapping them would still compile.
        const Core::CoreResult expected = core->RevealSecret(c.id, c.purpose, direct);
        ASSERT_TRUE(expected.Failed());
        std::wstring out;
        const Providers::SourceProviderResult result = resolver.RevealSecret(c.purpose, c.id, out);
        EXPECT_EQ(result.code, c.code);
        EXPECT_FALSE(result.message.empty());
        // A sentence the provider filter left as it was keeps its translation key.
        if (result.message == expected.message)
        {
            EXPECT_EQ(result.messageKey, expected.messageKey);
        }
        // A refusal must leave nothing in the output, whatever its cause.
        EXPECT_TRUE(out.empty());
    }
}

} // namespace
