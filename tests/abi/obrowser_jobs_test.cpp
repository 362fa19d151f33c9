// The built-in browser's jobs (workspace job kind 82) through the exports, as the
// desktop host sends them: the first one opens the dedicated host and answers with the
// state; refusals carry their status; destroying the runtime ends the browser.

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/workspace_jobs.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

using OrvexLifecycleTest::Code;

constexpr std::uint32_t kOBrowserCommand = 82;

struct Answer
{
    std::uint32_t state = 0;
    std::uint32_t code = 0;
    std::u16string message;
    std::u16string text;
};

class OBrowserJobsAbi : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment_.Set("HOME", home_.Path().string());
        environment_.Set("XDG_DATA_HOME", (home_.Path() / "data").string());
        environment_.Set("XDG_CONFIG_HOME", (home_.Path() / "config").string());
        LifecycleRuntime::SetUp();
    }

    Answer Run(std::uint32_t operation, const std::u16string& arguments = {})
    {
        OrvexRuntimeWorkspaceJobArgs args = OrvexWorkspaceJobTest::Args(kOBrowserCommand, operation);
        args.text40 = arguments.c_str();
        OrvexWorkspaceJobTest::Jobs jobs(runtime);
        const std::uint64_t id = jobs.Run(args);
        Answer answer;
        EXPECT_NE(id, 0U);
        if (id == 0)
        {
            return answer;
        }
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        answer.state = snapshot.state;
        answer.code = snapshot.resultCode;
        answer.message = OrvexWorkspaceJobTest::Read(snapshot.message);
        answer.text = OrvexWorkspaceJobTest::Read(snapshot.resultText);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return answer;
    }

    static std::size_t EngineTabs(const std::u16string& state)
    {
        std::string utf8;
        Orvex::Native::Core::Text::TryWideToUtf8(std::wstring(state.begin(), state.end()), utf8);
        Orvex::Native::Core::Security::JsonValue document;
        std::wstring error;
        if (!Orvex::Native::Core::Security::ParseJson(utf8, document, error, 2097152))
        {
            return 0;
        }
        const auto* tabs = Orvex::Native::Core::Security::JsonFind(document.Find("engine"), "tabs");
        return tabs != nullptr && tabs->ArrayValue() != nullptr ? tabs->ArrayValue()->size() : 0;
    }

    Orvex::Tests::TemporaryFolder home_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(OBrowserJobsAbi, TheFirstJobOpensTheBrowserAndEveryJobAnswersWithItsStatus)
{
    // Operations that never open the browser answer from what is stored.
    Answer tabs = Run(138);
    EXPECT_EQ(tabs.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(tabs.text, u"{\"active\":0,\"tabs\":[]}");
    EXPECT_TRUE(Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser").empty());

    Answer state;
    const auto deadline = std::chrono::steady_clock::now() + OrvexWorkspaceJobTest::Patience;
    do
    {
        state = Run(100);
    } while (state.code == ORVEX_RUNTIME_STATUS_SUCCESS && EngineTabs(state.text) != 1 &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    ASSERT_EQ(state.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(state.message.begin(), state.message.end());
    EXPECT_EQ(EngineTabs(state.text), 1U);
    EXPECT_EQ(Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser").size(), 1U);

    const struct
    {
        std::uint32_t operation;
        std::u16string arguments;
        std::uint32_t code;
        std::u16string message;
    } refusals[] = {
        {147, u"", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
         u"The browser action could not be applied. Check your choices and try again."},
        {1, u"{}", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
         u"The browser action could not be applied. Check your choices and try again."},
        {40, u"", ORVEX_RUNTIME_STATUS_FAILED, u"The browser could not complete this action. Please try again."},
    };
    for (const auto& refusal : refusals)
    {
        const Answer refused = Run(refusal.operation, refusal.arguments);
        EXPECT_EQ(refused.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED) << refusal.operation;
        EXPECT_EQ(refused.code, refusal.code) << refusal.operation;
        EXPECT_EQ(refused.message, refusal.message) << refusal.operation;
        EXPECT_TRUE(refused.text.empty()) << refusal.operation;
    }

    EXPECT_EQ(Run(101).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser").empty());
}

TEST_F(OBrowserJobsAbi, DestroyingTheRuntimeEndsTheBrowser)
{
    Answer state = Run(100);
    ASSERT_EQ(state.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser").size(), 1U);
    Code(orvex_runtime_destroy(&runtime));
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser").empty());
}

} // namespace
