// The built-in browser's state document beside nlohmann::json in the same run: a
// session over the real dedicated host showing 64 tabs, with 5,000 bookmarks and 1,000
// history entries, answers Snapshot once with the caller's current revision (the
// document without "saved") and once with -1 (with it); the peer builds and dumps the
// same document with nlohmann::json from the same workspace text, state and preferences.

#include "browser-common/OBrowserPreferences.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

namespace Native = Orvex::Native;
namespace OBrowser = Orvex::Native::Core::OBrowser;

// Times a browser session producing its state document as wide text, and nlohmann::json building a
// matching document for comparison. One Browser, made by the first call to Shared(), starts the
// runtime on a temporary folder, saves the state and tabs as settings, opens the session and polls
// until the tabs show. Its constructor also keeps the revision, workspace and preferences text.
// BM_Snapshot then asks the live session, while BM_NlohmannDocument works from kept values alone,
// so both depend on the constructor having finished.
constexpr int kTabs = 64;
constexpr int kBookmarks = 5000;
constexpr int kHistory = 1000;

OBrowser::OBrowserState MakeState()
{
    OBrowser::OBrowserState state;
    for (int index = 0; index < kBookmarks; ++index)
    {
        OBrowser::Bookmark bookmark;
        bookmark.id = L"b" + std::to_wstring(index);
        // Even indexes go under "bar" and odd ones under "other", 2,500 bookmarks each.
        bookmark.parent = index % 2 == 0 ? L"bar" : L"other";
        bookmark.title = L"Bookmark number " + std::to_wstring(index);
        bookmark.url = L"https://example.com/pages/" + std::to_wstring(index);
        // Halving the index numbers the bookmarks without gaps inside each parent: 6 and 7 both
        // give 3, one in "bar" and one in "other".
        bookmark.order = index / 2;
        state.bookmarks.push_back(std::move(bookmark));
    }
    for (int index = 0; index < kHistory; ++index)
    {
        state.history.push_back({L"https://example.org/visited/" + std::to_wstring(index),
                                 L"Visited page " + std::to_wstring(index), L"2026-12-30T12:00:00Z"});
    }
    return state;
}

// One runtime with its browser open on 64 tabs, made once for every benchmark.
class Browser
{
public:
    Browser()
    {
        // The environment is redirected before the runtime is constructed, so paths it derives
        // from these variables fall inside the temporary folder and not in the user's own home.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        environment_.Set("XDG_CONFIG_HOME", (folder_.Path() / "config").string());
        const std::string database = (folder_.Path() / "orvex-core.db").string();
        session_ = std::make_unique<Native::Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + OBrowser::Wide(database)},
            Native::Runtime::DefaultApplicationSessionTables());
        // These pointers are dereferenced below, so a runtime that came up without one of them
        // must stop here.
        if (session_->CoreSession() == nullptr || session_->OutputCoordinator() == nullptr ||
            session_->SourceProviders() == nullptr)
        {
            throw std::runtime_error("the runtime did not start");
        }
        state = MakeState();
        std::string tabs;
        for (int index = 0; index < kTabs; ++index)
        {
            tabs += (index == 0 ? "" : ",") + std::string("{\"url\":\"about:blank\",\"captureKey\":\"\",\"group\":\"\"}");
        }
        // Both settings go in before Open, so that the session finds the bookmarks and the 64 tabs
        // when it starts.
        Save(L"oBrowser.state", OBrowser::WriteState(state));
        Save(L"oBrowser.session", OBrowser::Wide("{\"active\":0,\"tabs\":[" + tabs + "],\"groups\":[]}"));
        browser_ = std::make_unique<Native::Runtime::OBrowserSession>(
            nullptr, *session_->CoreSession(), *session_->GraphicsSession(), *session_->AudioGraph(),
            *session_->OutputCoordinator(), *session_->SourceProviders(), session_->MotionSession(),
            [](std::uint64_t) { return true; },
            [this](Native::Output::RecordingSessionConfig& config)
            { return session_->ProvideOBrowserRecordingConfiguration(config); });
        if (browser_->Open(true).Failed())
        {
            throw std::runtime_error("the browser did not open");
        }
        // The tabs need not be there yet when Open returns, so the document is polled every 50 ms
        // for up to a minute.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::wstring out;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A failed snapshot counts as not ready yet and is tried again. The -1 matches no
            // revision a caller could hold, so the document comes with "saved".
            if (browser_->Snapshot(out, -1).Succeeded())
            {
                const nlohmann::json document = nlohmann::json::parse(OBrowser::Utf8(out));
                if (document["engine"]["tabs"].size() == kTabs)
                {
                    // The revision and the workspace come from one document, so they belong to the
                    // same moment. Passing this revision back later is what makes Snapshot leave
                    // out "saved".
                    revision = document["savedRevision"].get<std::int64_t>();
                    // Plain nlohmann::json sorts object keys, so this text has them in
                    // alphabetical order, and the peer's ordered parse then keeps that order.
                    workspace = document["engine"].dump();
                    preferences = OBrowser::Utf8(OBrowser::WritePreferences(OBrowser::OBrowserPreferences{}));
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the host never showed 64 tabs");
    }

    // The browser session was built on references obtained from session_, and its recording
    // callback calls session_ too, so it has to be gone before the runtime begins to shut down.
    ~Browser()
    {
        browser_.reset();
        session_->BeginDestroy();
    }

    Native::Runtime::OBrowserSession& Session() { return *browser_; }

    OBrowser::OBrowserState state;
    std::int64_t revision = 0;
    std::string workspace;
    std::string preferences;

private:
    void Save(const wchar_t* key, const std::wstring& text)
    {
        Native::Core::SettingSnapshot change;
        change.key = key;
        change.value = Native::Core::SettingValue::Text(text);
        if (session_->CoreSession()->ApplySettingsAtomically({change}, {}).Failed())
        {
            throw std::runtime_error("a setting could not be saved");
        }
    }

    // Members are destroyed in reverse order: the browser session, the runtime, the environment
    // and last the folder, which therefore outlasts whatever has files open in it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<Native::Runtime::ApplicationSession> session_;
    std::unique_ptr<Native::Runtime::OBrowserSession> browser_;
};

// The first caller pays for the whole start-up; both benchmarks call this ahead of their loops, so
// none of it is timed.
Browser& Shared()
{
    static Browser browser;
    return browser;
}

void BM_Snapshot(benchmark::State& run, bool withSaved)
{
    Browser& browser = Shared();
    std::wstring out;
    for (auto _ : run)
    {
        // The kept revision matches the session's own as long as nothing changes the state, which
        // selects the short document; -1 asks for "saved" as well.
        if (browser.Session().Snapshot(out, withSaved ? -1 : browser.revision).Failed())
        {
            run.SkipWithError("the snapshot failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    run.counters["bytes"] = static_cast<double>(out.size());
}

// The same document: the host's workspace parsed and written back, the state's
// bookmarks and history as objects when "saved" is wanted, and the other members.
void BM_NlohmannDocument(benchmark::State& run, bool withSaved)
{
    Browser& browser = Shared();
    std::string text;
    for (auto _ : run)
    {
        // An ordered_json writes members in the order they are first assigned, so moving a line
        // here changes the text.
        nlohmann::ordered_json document;
        document["viewportWidth"] = 1280;
        document["viewportHeight"] = 720;
        document["downloadDirectory"] = "/home/user/Downloads";
        document["browserDownloadDirectory"] = "/home/user/Downloads";
        document["collectionAssetsDirectory"] = "/home/user/Downloads";
        // Parsed inside the loop, so reading the host's text counts towards the peer's time.
        document["engine"] = nlohmann::ordered_json::parse(browser.workspace);
        document["savedRevision"] = browser.revision;
        if (withSaved)
        {
            nlohmann::ordered_json bookmarks = nlohmann::ordered_json::array();
            for (const OBrowser::Bookmark& bookmark : browser.state.bookmarks)
            {
                // A braced list in which each element is a pair starting with a string becomes a
                // JSON object, not an array of arrays.
                bookmarks.push_back({{"id", OBrowser::Utf8(bookmark.id)},
                                     {"parent", OBrowser::Utf8(bookmark.parent)},
                                     {"title", OBrowser::Utf8(bookmark.title)},
                                     {"url", OBrowser::Utf8(bookmark.url)},
                                     {"folder", bookmark.folder},
                                     {"order", bookmark.order},
                                     {"favicon", OBrowser::Utf8(bookmark.favicon)}});
            }
            nlohmann::ordered_json history = nlohmann::ordered_json::array();
            for (const OBrowser::HistoryEntry& entry : browser.state.history)
            {
                history.push_back({{"url", OBrowser::Utf8(entry.url)},
                                   {"title", OBrowser::Utf8(entry.title)},
                                   {"visitedUtc", OBrowser::Utf8(entry.visitedUtc)}});
            }
            document["saved"] = {{"bookmarks", std::move(bookmarks)}, {"history", std::move(history)}};
        }
        document["preferences"] = nlohmann::ordered_json::parse(browser.preferences);
        document["suggestionQuery"] = "";
        document["suggestions"] = nlohmann::ordered_json::array();
        document["imageSaveReceipt"] = 0;
        document["imageSaveSucceeded"] = false;
        document["contentImport"] = nlohmann::ordered_json::object();
        document["drawing"] = nlohmann::ordered_json::object();
        document["recording"] = nlohmann::ordered_json::object();
        document["credentials"] = nlohmann::ordered_json::object();
        text = document.dump();
        // The session hands its document out as wide text; so does the peer.
        const std::wstring wide = OBrowser::Wide(text);
        benchmark::DoNotOptimize(wide.data());
    }
    run.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK_CAPTURE(BM_Snapshot, unchanged, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NlohmannDocument, unchanged, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Snapshot, changed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NlohmannDocument, changed, true)->Unit(benchmark::kMicrosecond);

} // namespace
