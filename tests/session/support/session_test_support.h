#pragma once

// Helpers of the session tests: a diagnostic sink that keeps what the runtime
// records, and status reading.

#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/ops/CrashDumpService.h"
// ---- render-state refresh (rs42d) ----
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
// ---- end render-state refresh (rs42d) ----

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace OrvexSessionTest
{

namespace Ops = Orvex::Native::Runtime::Ops;

struct RecordedEvent
{
    Ops::DiagnosticLogLevel level;
    std::wstring category;
    std::wstring message;
};

class CapturingSink : public Ops::DiagnosticSink
{
public:
    void Event(Ops::DiagnosticLogLevel level, const std::wstring& category, const std::wstring& message) override
    {
        std::lock_guard lock(mutex);
        events.push_back({level, category, message});
    }
    void Breadcrumb(const std::wstring& category, const std::wstring& operation, const std::wstring& message,
                    std::uint64_t correlation, std::uint64_t secondary) override
    {
        std::lock_guard lock(mutex);
        breadcrumbs.push_back(category + L"|" + operation + L"|" + message + L"|" + std::to_wstring(correlation) +
                              L"|" + std::to_wstring(secondary));
    }
    void Report(const Ops::CrashDiagnosticRecord& record) override
    {
        std::lock_guard lock(mutex);
        reports.push_back(record);
    }

    std::vector<RecordedEvent> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    std::vector<RecordedEvent> Events(const std::wstring& category)
    {
        std::lock_guard lock(mutex);
        std::vector<RecordedEvent> found;
        for (const RecordedEvent& event : events)
        {
            if (event.category == category)
            {
                found.push_back(event);
            }
        }
        return found;
    }

    std::vector<Ops::CrashDiagnosticRecord> Reports()
    {
        std::lock_guard lock(mutex);
        return reports;
    }

    // Each breadcrumb as "category|operation|message|correlation|secondary".
    std::vector<std::wstring> Breadcrumbs()
    {
        std::lock_guard lock(mutex);
        return breadcrumbs;
    }

private:
    std::mutex mutex;
    std::vector<RecordedEvent> events;
    std::vector<std::wstring> breadcrumbs;
    std::vector<Ops::CrashDiagnosticRecord> reports;
};

// Installs a capturing sink for the life of the object.
class ScopedCapture
{
public:
    ScopedCapture() : sink(std::make_shared<CapturingSink>()) { previous = Ops::CrashDumpService::InstallSink(sink); }
    ~ScopedCapture() { Ops::CrashDumpService::InstallSink(previous); }
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    CapturingSink& operator*() { return *sink; }
    CapturingSink* operator->() { return sink.get(); }

private:
    std::shared_ptr<CapturingSink> sink;
    std::shared_ptr<Ops::DiagnosticSink> previous;
};

struct Outcome
{
    std::uint32_t code = 0;
    std::wstring message;
};

inline Outcome Take(OrvexRuntimeStatus status)
{
    Outcome outcome;
    outcome.code = status.code;
    if (status.message.data != nullptr)
    {
        outcome.message =
            Orvex::Native::Abi::FromAbiText(std::u16string_view(status.message.data, status.message.length));
    }
    Orvex::Native::Runtime::DisposeRuntimeStatus(status);
    return outcome;
}

inline Outcome Take(const Orvex::Native::Runtime::RuntimeResult& result)
{
    return Outcome{static_cast<std::uint32_t>(result.code), result.message};
}

// ---- render-state refresh (rs42d) ----
// The core and graphics areas' rows alone.
inline Orvex::Native::Runtime::ApplicationSessionTables CoreAndGraphicsRows()
{
    Orvex::Native::Runtime::ApplicationSessionTables tables;
    Orvex::Native::Runtime::AppendCoreSessionRows(tables);
    Orvex::Native::Runtime::AppendGraphicsSessionRows(tables);
    return tables;
}

// The command-line argument naming "core.db" in the folder as the workspace database.
inline std::wstring DatabaseArgument(const Orvex::Tests::TemporaryFolder& folder)
{
    const std::string path = (folder.Path() / "core.db").string();
    return L"--orvex-core-db=" + std::wstring(path.begin(), path.end());
}
// ---- end render-state refresh (rs42d) ----

// Registers a dispatcher with the session that adds one to counter for each "committed
// state changed" event; true when the session took it.
inline bool CountCommittedStateChanges(Orvex::Native::Runtime::ApplicationSession& session, std::atomic<int>& counter)
{
    Orvex::Native::Runtime::HostDispatcher dispatcher;
    dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
    {
        if (event == Orvex::Native::Runtime::HostEvents::CommittedStateChanged)
        {
            static_cast<std::atomic<int>*>(context)->fetch_add(1);
        }
    };
    dispatcher.context = &counter;
    return session.RegisterDispatcher(dispatcher).Succeeded();
}

// Creates the collection "Studio" (1920x1080, initial setup) and makes it active.
inline Orvex::Native::Runtime::RuntimeResult CreateStudioCollection(Orvex::Native::Runtime::ApplicationSession& session)
{
    return session.CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080, true,
                                        L"", L"", true, false, 0);
}

// ---- output control ----
// Waits for `condition` with a generous bound: encoders and workers start slowly on a
// loaded machine.
inline bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A fresh workspace gets the collection "Show" at the pro level with the layout "Main".
inline bool CompleteShowSetup(Orvex::Native::Core::CoreSession& core)
{
    if (!core.IsInitialSetupPending())
    {
        return true;
    }
    Orvex::Native::Core::CollectionRecord collection;
    collection.name = L"Show";
    collection.functionality_level = Orvex::Native::Core::kProFunctionalityLevel;
    Orvex::Native::Core::LayoutRecord layout;
    layout.name = L"Main";
    return core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded();
}
// ---- end output control ----

// A session that runs sources: the core, graphics, motion and source provider rows over
// the folder's workspace database, with HOME and the application data below the folder.
// Without `withMotion` the motion graphics kinds cannot register, which fails the
// provider stage.
inline std::unique_ptr<Orvex::Native::Runtime::ApplicationSession>
MakeProviderSession(const Orvex::Tests::TemporaryFolder& folder, Orvex::Tests::ScopedEnvironment& environment,
                    bool withMotion = true)
{
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    Orvex::Native::Runtime::ApplicationSessionTables rows = CoreAndGraphicsRows();
    if (withMotion)
    {
        Orvex::Native::Runtime::AppendMotionSessionRows(rows);
    }
    Orvex::Native::Runtime::AppendSourceProviderSessionRows(rows);
    return std::make_unique<Orvex::Native::Runtime::ApplicationSession>(
        std::vector<std::wstring>{DatabaseArgument(folder)}, std::move(rows));
}

// A session registered under a runtime handle, as the runtime's creation registers it, so
// that its exports can be called; when it ends the handle is destroyed, the session let
// go and the retired runtime drained.
class RegisteredRuntime
{
public:
    explicit RegisteredRuntime(std::shared_ptr<Orvex::Native::Runtime::ApplicationSession> session)
        : session_(std::move(session))
    {
        std::uint64_t token = 0;
        registered_ = Orvex::Native::Runtime::ReserveRuntimeCreation(token).Succeeded() &&
                      Orvex::Native::Runtime::CreateRuntimeHandle(session_, handle_, token).Succeeded();
        EXPECT_TRUE(registered_) << "the session could not be registered";
    }
    ~RegisteredRuntime()
    {
        if (registered_)
        {
            Orvex::Native::Runtime::DestroyRuntimeHandle(handle_);
        }
        session_.reset();
        EXPECT_TRUE(Orvex::Native::Runtime::DrainRetiringRuntime(60000).Succeeded());
    }
    RegisteredRuntime(const RegisteredRuntime&) = delete;
    RegisteredRuntime& operator=(const RegisteredRuntime&) = delete;

    OrvexRuntimeHandle Handle() const { return Orvex::Native::Runtime::ToAbiHandle(handle_); }
    Orvex::Native::Runtime::ApplicationSession& Session() const { return *session_; }

private:
    std::shared_ptr<Orvex::Native::Runtime::ApplicationSession> session_;
    Orvex::Native::Runtime::RuntimeHandle handle_{};
    bool registered_ = false;
};

} // namespace OrvexSessionTest
