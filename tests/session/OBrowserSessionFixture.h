#pragma once

// A runtime on a temporary database and home folder whose built-in browser runs the
// real dedicated host (the staged browser host on Chromium), with pages the tests write
// served from loopback. Tests drive the browser either through the application
// session's browser job, as the desktop host does, or through a session object of
// their own made from the same runtime's parts.

#include "browser-common/OBrowserText.h"
#include "foundation/json/Json.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace OrvexOBrowserTest
{

namespace Native = Orvex::Native;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Native::Runtime::OBrowserSession;

inline constexpr auto kGenerous = std::chrono::seconds(30);

template <typename Condition> bool Eventually(Condition condition, std::chrono::milliseconds limit = kGenerous)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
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

inline std::string Utf8(const std::wstring& text)
{
    return Native::Core::OBrowser::Utf8(text);
}

inline std::wstring Wide(const std::string& text)
{
    return Native::Core::OBrowser::Wide(text);
}

inline Json::JsonValue ParseText(const std::string& text)
{
    Json::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Json::ParseJson(text, value, error, 2097152)) << text.substr(0, 400);
    return value;
}

inline Json::JsonValue ParseText(const std::wstring& text)
{
    return ParseText(Utf8(text));
}

// The tabs of the browser's state document ("engine") or of a host workspace.
inline std::vector<Json::JsonValue> TabsOf(const Json::JsonValue& workspace)
{
    const Json::JsonValue* tabs = workspace.Find("tabs");
    return tabs && tabs->ArrayValue() ? *tabs->ArrayValue() : std::vector<Json::JsonValue>{};
}

inline std::string TextOf(const Json::JsonValue& object, std::string_view name)
{
    return Utf8(Native::Core::OBrowser::Text(&object, name));
}

// The process ids of the dedicated browser hosts this test process started.
inline std::vector<pid_t> DedicatedHosts()
{
    return Orvex::Tests::ChildProcessesWithArgument("--orvex-dedicated-browser");
}

// A preferences document: the members the browser requires, each member of `members`
// ("name":value pairs separated by commas, values without commas) in place of the
// required one of its name or after them.
inline std::wstring Preferences(const std::string& members = {})
{
    std::vector<std::pair<std::string, std::string>> document = {
        {"\"searchEngine\"", "\"google\""}, {"\"newTabUrl\"", "\"about:blank\""},
        {"\"historySuggestions\"", "true"},  {"\"searchSuggestions\"", "true"},
        {"\"restoreTabs\"", "true"},         {"\"showBookmarksBar\"", "true"}};
    std::size_t from = 0;
    while (from < members.size())
    {
        std::size_t end = members.find(',', from);
        end = end == std::string::npos ? members.size() : end;
        const std::string member = members.substr(from, end - from);
        const std::size_t colon = member.find(':');
        const std::string name = member.substr(0, colon);
        const auto found = std::find_if(document.begin(), document.end(), [&](const auto& pair) { return pair.first == name; });
        if (found != document.end())
        {
            found->second = member.substr(colon + 1);
        }
        else
        {
            document.emplace_back(name, member.substr(colon + 1));
        }
        from = end + 1;
    }
    std::string text = "{";
    for (const auto& [name, value] : document)
    {
        text += (text.size() == 1 ? "" : ",") + name + ":" + value;
    }
    return Wide(text + "}");
}

struct JobAnswer
{
    Native::Runtime::RuntimeResult status;
    std::wstring text;
};

class OBrowserSessionFixture : public testing::Test
{
protected:
    OBrowserSessionFixture()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        environment_.Set("XDG_CONFIG_HOME", (folder_.Path() / "config").string());
        environment_.Set("XDG_DOWNLOAD_DIR", Downloads().string());
        std::filesystem::create_directories(Downloads());
        server_ = std::make_unique<Orvex::Tests::Network::TestHttpServer>(
            [this](const Orvex::Tests::Network::RecordedRequest& request)
            {
                Orvex::Tests::Network::CannedResponse response;
                response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
                std::lock_guard lock(pagesMutex_);
                const auto page = pages_.find(request.target);
                response.body = page != pages_.end() ? page->second
                                                     : "<!doctype html><title>" + request.target.substr(1) + "</title>";
                return response;
            });
        const std::string database = (folder_.Path() / "orvex-core.db").string();
        session_ = std::make_unique<Native::Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + Wide(database)},
            Native::Runtime::DefaultApplicationSessionTables());
    }

    ~OBrowserSessionFixture() override
    {
        browser_.reset();
        session_->BeginDestroy();
        session_.reset();
    }

    std::filesystem::path Downloads() const { return folder_.Path() / "Downloads"; }

    // A page at "/<name>" (a page without its own text is titled with its name).
    std::string Page(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + name;
    }
    void WritePage(const std::string& name, std::string html)
    {
        std::lock_guard lock(pagesMutex_);
        pages_["/" + name] = std::move(html);
    }

    Native::Core::CoreSession& Core() { return *session_->CoreSession(); }

    void SetText(const std::wstring& key, const std::wstring& text)
    {
        Native::Core::SettingSnapshot change;
        change.key = key;
        change.value = Native::Core::SettingValue::Text(text);
        ASSERT_TRUE(Core().ApplySettingsAtomically({change}, {}).Succeeded());
    }
    std::wstring ReadText(const std::wstring& key)
    {
        Native::Core::SettingValue value;
        EXPECT_TRUE(Core().GetSettingValue(key, value).Succeeded());
        return value.textValue;
    }

    // A session object of the test's own over this runtime's parts; its countdown
    // follow-ups are only counted.
    OBrowserSession& Browser()
    {
        if (!browser_)
        {
            browser_ = std::make_unique<OBrowserSession>(
                nullptr, *session_->CoreSession(), *session_->GraphicsSession(), *session_->AudioGraph(),
                *session_->OutputCoordinator(), *session_->SourceProviders(), session_->MotionSession(),
                [this](std::uint64_t) { return ++followUps_ > 0; },
                [this](Native::Output::RecordingSessionConfig& config)
                { return session_->ProvideOBrowserRecordingConfiguration(config); });
        }
        return *browser_;
    }

    // One browser job through the application session, as the desktop host sends it.
    JobAnswer Job(std::uint32_t operation, const std::string& arguments = {}, std::int64_t tab = 0)
    {
        Native::Runtime::Jobs::WorkspaceJobRequest request;
        request.kind = static_cast<std::uint32_t>(Native::Runtime::Jobs::WorkspaceJobKind::OBrowserCommand);
        request.subKind = operation;
        request.number64 = tab;
        request.text40 = Wide(arguments);
        Native::Runtime::Jobs::WorkspaceJobOutcome outcome;
        JobAnswer answer;
        answer.status = session_->ExecuteOBrowserJob(request, outcome);
        answer.text = std::move(outcome.resultText);
        return answer;
    }

    // The state document of the test's own session, once its host shows `tabs` tabs.
    // A wait that runs out fails the test and returns the last document seen, or one
    // with an empty "engine" when none had it, so that the caller's reads of it stay
    // defined and fail as checks instead of ending the whole test program.
    Json::JsonValue AwaitState(std::size_t tabs, std::int64_t revision = -1,
                               std::chrono::milliseconds limit = kGenerous)
    {
        Json::JsonValue state;
        const bool reached = Eventually(
            [&]
            {
                std::wstring out;
                if (Browser().Snapshot(out, revision).Failed())
                {
                    return false;
                }
                state = ParseText(out);
                const Json::JsonValue* engine = state.Find("engine");
                return engine != nullptr && TabsOf(*engine).size() == tabs;
            },
            limit);
        EXPECT_TRUE(reached) << "the host never showed " << tabs << " tabs";
        if (state.Find("engine") == nullptr)
        {
            state = ParseText(std::string("{\"engine\":{}}"));
        }
        return state;
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::mutex pagesMutex_;
    std::map<std::string, std::string> pages_;
    std::unique_ptr<Orvex::Tests::Network::TestHttpServer> server_;
    std::unique_ptr<Native::Runtime::ApplicationSession> session_;
    std::unique_ptr<OBrowserSession> browser_;
    std::atomic<int> followUps_{0};
};

} // namespace OrvexOBrowserTest
