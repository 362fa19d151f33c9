// Search suggestions of the dedicated browser's address field: the typed query is
// fetched from the chosen search engine's suggestion endpoint, only those three
// endpoints, on a worker thread, after 250 ms without a newer query and for at most
// 3 seconds.

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserPreferences.h"
#include "browser-host/BrowserHostClient.h"
#include "foundation/network/HttpClient.h"


namespace Orvex::BrowserHost
{
namespace OBrowser = ::Orvex::Native::Core::OBrowser;
namespace Net = ::Orvex::Platform::Network;

// Instead of parsing the address, this rebuilds what each of the three engines would be asked for
// this query and demands an exact match. An address built for "car" is thus refused when the query
// is "cat". An empty address passes, since QueueSearchSuggestions then only clears the list and
// fetches nothing.
bool OrvexBrowserHostClient::SuggestionUrlAccepted(const std::wstring& query, const std::wstring& url) const
{
    if (query.size() > kMaxSuggestionQueryCharacters || url.size() > kMaxSuggestionUrlCharacters)
    {
        return false;
    }
    if (url.empty())
    {
        return true;
    }
    for (const wchar_t* engine : {L"google", L"bing", L"duckduckgo"})
    {
        OBrowser::OBrowserPreferences preferences;
        preferences.searchEngine = engine;
        const std::wstring expected = OBrowser::SearchSuggestionUrl(query, preferences);
        if (!expected.empty() && expected == url)
        {
            return true;
        }
    }
    return false;
}

// Signals the worker without waiting for it. The worker holds its own reference to the flag, so
// resetting ours leaves the flag alive, and a second call does nothing.
void OrvexBrowserHostClient::CancelSuggestionFetch()
{
    if (suggestionCancel_)
    {
        *suggestionCancel_ = true;
        suggestionCancel_.reset();
    }
}

void OrvexBrowserHostClient::StopSuggestionWorkers()
{
    CancelSuggestionFetch();
    for (SuggestionWorker& worker : suggestionWorkers_)
    {
        // Destroying a thread that is still joinable would end the process, so each one is joined
        // before the list is cleared. This blocks until a running request returns.
        if (worker.thread.joinable())
        {
            worker.thread.join();
        }
    }
    suggestionWorkers_.clear();
}

void OrvexBrowserHostClient::QueueSearchSuggestions(const std::wstring& query, const std::wstring& url)
{
    // Every call makes earlier timers and results stale, even one with an empty address. If three
    // keystrokes within 250 ms get generations 5, 6 and 7, the first two timers find 7 and return,
    // so only the last query is fetched.
    const std::uint64_t generation = ++suggestionGeneration_;
    CancelSuggestionFetch();
    suggestionQuery_ = query;
    searchSuggestions_.clear();
    suggestionsLoading_ = !url.empty();
    if (!url.empty())
    {
        // A weak reference, so a waiting timer does not keep a closed client alive.
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        app_.Loop().PostDelayed(kSuggestionDebounce,
                                [weak, generation, url]
                                {
                                    if (auto self = weak.lock())
                                    {
                                        self->StartSearchSuggestions(generation, url);
                                    }
                                });
    }
    // Published at once, so the old query's suggestions disappear before the new ones arrive.
    PublishWorkspace();
}

void OrvexBrowserHostClient::StartSearchSuggestions(std::uint64_t generation, const std::wstring& url)
{
    if (shuttingDown_ || generation != suggestionGeneration_)
    {
        return;
    }
    // Workers that have ended are joined here, so that they never pile up.
    std::erase_if(suggestionWorkers_,
                  [](SuggestionWorker& worker)
                  {
                      // The worker sets this flag as its last statement, so the join below hardly
                      // waits and does not hold up the UI loop.
                      if (!*worker.done)
                      {
                          return false;
                      }
                      worker.thread.join();
                      return true;
                  });
    // The two flags run in opposite directions: the client sets cancel for the worker to poll, and
    // the worker sets done for the client to read.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    suggestionCancel_ = cancel;
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    std::thread worker(
        [weak, &loop, generation, url, cancel, done]
        {
            Net::HttpRequest request;
            request.url = url;
            request.timeoutMilliseconds = static_cast<std::uint32_t>(kSuggestionLimit.count());
            request.maxResponseBytes = kMaxSuggestionBodyBytes;
            // The real endpoints are https; only the test origin is loopback http.
            request.allowLoopbackHttp = true;
            // A redirect could lead away from the exact addresses SuggestionUrlAccepted allows. A
            // redirect answer is not status 200, so it counts as an empty result.
            request.followRedirects = false;
            // The client asks for JSON ("Accept: application/json") by itself.
            request.isCancelled = [cancel] { return cancel->load(); };
            Net::HttpResponse response;
            const Net::HttpResult result = Net::SendHttpRequest(request, response);
            std::string body;
            if (result.code == Net::HttpResultCode::Success && response.statusCode == 200)
            {
                body = std::move(response.body);
            }
            // The worker leaves the client's state alone and posts the body to the loop, even when
            // it is empty after a failure, so that loading can end.
            loop.Post(
                [weak, generation, body = std::move(body)]
                {
                    if (auto self = weak.lock())
                    {
                        self->FinishSearchSuggestions(generation, body);
                    }
                });
            *done = true;
        });
    suggestionWorkers_.push_back({std::move(worker), done});
    // Limits the wait from the loop's side as well, whatever the request itself is doing.
    // Whichever of result and expiry comes first clears suggestionsLoading_, and the other then
    // has no effect.
    loop.PostDelayed(kSuggestionLimit,
                     [weak, generation]
                     {
                         if (auto self = weak.lock())
                         {
                             self->ExpireSearchSuggestions(generation);
                         }
                     });
}

void OrvexBrowserHostClient::FinishSearchSuggestions(std::uint64_t generation, const std::string& body)
{
    if (shuttingDown_ || generation != suggestionGeneration_ || !suggestionsLoading_)
    {
        return;
    }
    suggestionCancel_.reset();
    suggestionsLoading_ = false;
    searchSuggestions_ = OBrowser::ReadSearchSuggestions(body);
    PublishWorkspace();
}

void OrvexBrowserHostClient::ExpireSearchSuggestions(std::uint64_t generation)
{
    if (generation == suggestionGeneration_ && suggestionsLoading_)
    {
        // Cancelling has to come first: FinishSearchSuggestions drops the flag without setting it,
        // which would leave the worker's request running.
        CancelSuggestionFetch();
        FinishSearchSuggestions(generation, {});
    }
}

} // namespace Orvex::BrowserHost
