/*
 * Lets tests run the YouTube client against a local HTTP server and check afterwards what it sent.
 * SetUp starts the server and points the services configuration at its port; rules are added after
 * that, since SetUp clears them, and the server passes its requests to Route to pick an answer.
 * The rules are shared between the test and the server's handler and are guarded by a mutex. The
 * two functions at the end build the JSON of a broadcast for those answers.
 */
#pragma once

#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "tests/support/BrokerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::Security::Testing
{

// The Data API on plain http://127.0.0.1 (API base ".../youtube/v3", upload base
// ".../upload/youtube/v3"). Tests script answers per route: a request takes the
// answers of the most recently added route whose method matches and whose target,
// after the base, starts with the route's prefix, one after another, the last one
// repeating. A request no route expects gets a 418.
class YouTubeApiSuite : public ::testing::Test
{
public:
    using Answer = std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)>;

    // The body is sent unchecked, so empty and broken JSON can be scripted as well.
    static TestNetwork::CannedResponse Json(unsigned status, std::string body)
    {
        return TestNetwork::CannedResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
    }

    void On(std::string method, std::string prefix, std::vector<TestNetwork::CannedResponse> answers)
    {
        std::lock_guard lock(mutex_);
        // With an empty list of answers the rule still matches, and its requests get the 418.
        routes_.push_back(Rule{std::move(method), std::move(prefix), {}, std::move(answers), 0});
    }

    // A route whose answer the test computes from the request (and the clock).
    void OnWith(std::string method, std::string prefix, Answer answer)
    {
        std::lock_guard lock(mutex_);
        routes_.push_back(Rule{std::move(method), std::move(prefix), std::move(answer), {}, 0});
    }

protected:
    static constexpr std::string_view kApiPrefix = "/youtube/v3";
    static constexpr std::wstring_view kPrimaryIngest = L"rtmp://ingest.example.test/live2";

    // Tests of tables call SetUp again for each case: a fresh server without routes.
    void SetUp() override
    {
        // Destroys the old objects explicitly, the configuration before the server it points to.
        // Assigning a new unique_ptr alone would build the new object while the old one still
        // existed.
        config_.reset();
        api_.reset();
        {
            std::lock_guard lock(mutex_);
            routes_.clear();
        }
        api_ = std::make_unique<TestNetwork::TestHttpServer>([this](const TestNetwork::RecordedRequest& request)
                                                             { return Route(request); });
        // The port is known once the server exists, so the configuration is built after it.
        const std::wstring origin = L"http://127.0.0.1:" + std::to_wstring(api_->Port());
        BroadcastServicesConfig services;
        services.youTubeApiBase = origin + L"/youtube/v3";
        services.youTubeUploadBase = origin + L"/upload/youtube/v3";
        services.youTubeStudioBase = L"https://studio.example.test";
        services.youTubeImageBase = L"https://img.example.test";
        services.primaryRtmpIngestUrl = std::wstring(kPrimaryIngest);
        config_ = std::make_unique<ScopedServicesConfig>(services);
    }

    // Stops the server while the rules and the mutex its handler uses still exist; member
    // destruction alone would remove those first. A second call finds null pointers and does
    // nothing, so table tests may call it per case. Requests, Calls and the like need the server
    // and must come before it.
    void TearDown() override
    {
        config_.reset();
        api_.reset();
    }

    std::vector<TestNetwork::RecordedRequest> Requests() const { return api_->Requests(); }

    // "METHOD target" of every request, the API prefix left out.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const TestNetwork::RecordedRequest& request : api_->Requests())
        {
            std::string target = request.target;
            if (target.starts_with(kApiPrefix))
            {
                target.erase(0, kApiPrefix.size());
            }
            calls.push_back(request.method + " " + target);
        }
        return calls;
    }

    // The body of the only request with this method whose target starts with `prefix`.
    std::string BodyOf(const std::string& method, const std::string& prefix) const
    {
        std::vector<std::string> bodies;
        for (const TestNetwork::RecordedRequest& request : api_->Requests())
        {
            if (request.method == method && request.target.starts_with(std::string(kApiPrefix) + prefix))
            {
                bodies.push_back(request.body);
            }
        }
        // Reports a wrong count but lets the test go on with the first body, or with an empty
        // string if there was none.
        EXPECT_EQ(bodies.size(), 1u) << method << " " << prefix;
        return bodies.empty() ? std::string{} : bodies.front();
    }

    std::size_t CountOf(const std::string& method, const std::string& prefix) const
    {
        std::size_t count = 0;
        for (const TestNetwork::RecordedRequest& request : api_->Requests())
        {
            // The conditional applies to the whole && expression, so a request adds one when both
            // the method and the prefix match.
            count += request.method == method && request.target.starts_with(std::string(kApiPrefix) + prefix) ? 1 : 0;
        }
        return count;
    }

    static YouTubeOAuthClient Client() { return YouTubeOAuthClient(YouTubeOAuthRuntimeConfig{}); }

private:
    // Holds either a computed answer or a list; a computed one takes precedence. `next` counts the
    // uses and may run past the end of the list.
    struct Rule
    {
        std::string method;
        std::string prefix;
        Answer computed;
        std::vector<TestNetwork::CannedResponse> answers;
        std::size_t next;
    };

    TestNetwork::CannedResponse Route(const TestNetwork::RecordedRequest& request)
    {
        std::unique_lock lock(mutex_);
        std::string target = request.target;
        // Removes the data API prefix alone. An upload target does not begin with it and stays
        // whole, so a rule for uploads has to spell out "/upload/youtube/v3".
        if (target.starts_with(kApiPrefix))
        {
            target.erase(0, kApiPrefix.size());
        }
        // Goes from the newest rule to the oldest, so a later rule can override an earlier one.
        for (auto rule = routes_.rbegin(); rule != routes_.rend(); ++rule)
        {
            if (rule->method != request.method || !target.starts_with(rule->prefix))
            {
                continue;
            }
            if (rule->computed)
            {
                // The function is copied and the lock released before the call, so it may take its
                // time or add routes itself without a deadlock, even if the list changes
                // meanwhile.
                Answer answer = rule->computed;
                lock.unlock();
                return answer(request);
            }
            if (rule->answers.empty())
            {
                break;
            }
            // With three answers the uses 0, 1, 2, 3 give the indexes 0, 1, 2, 2. The list is not
            // empty here, so size() - 1 cannot wrap around.
            const std::size_t at = std::min(rule->next, rule->answers.size() - 1);
            ++rule->next;
            return rule->answers[at];
        }
        return Json(418, R"({"error":{"message":"No answer was scripted for this request."}})");
    }

    std::unique_ptr<TestNetwork::TestHttpServer> api_;
    std::unique_ptr<ScopedServicesConfig> config_;
    std::mutex mutex_;
    std::vector<Rule> routes_;
};

// A broadcast resource as the platform describes it.
inline std::string BroadcastResource(const std::string& id, const std::string& lifeCycle, bool autoStart = false,
                                     bool monitorStream = false, bool autoStop = false)
{
    // The id and the state are inserted without escaping, so they must not contain quotes or
    // backslashes.
    return R"({"id":")" + id + R"(","snippet":{"title":"Show )" + id + R"("},"status":{"lifeCycleStatus":")" +
           lifeCycle + R"(","privacyStatus":"unlisted"},"contentDetails":{"enableAutoStart":)" +
           (autoStart ? "true" : "false") + R"(,"enableAutoStop":)" + (autoStop ? "true" : "false") +
           R"(,"monitorStream":{"enableMonitorStream":)" + (monitorStream ? "true" : "false") + "}}}";
}

// State reads expect a list, while the answer to a transition is the bare resource.
inline std::string Listed(const std::string& resource)
{
    return R"({"items":[)" + resource + "]}";
}

} // namespace Orvex::Native::Core::Security::Testing
