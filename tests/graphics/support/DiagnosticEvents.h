/*
 * Captures diagnostic events so that a test can check what was reported. ScopedDiagnosticEvents
 * installs a DiagnosticEvents sink, gives access to it through its pointer operators, and on
 * destruction reinstalls the sink it displaced. Messages and levels are stored in step under one
 * mutex, so events may arrive on another thread while the test reads.
 */
#pragma once

#include "runtime/ops/CrashDumpService.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests::Graphics
{

// Collects the diagnostic events of one category while it is installed.
class DiagnosticEvents : public Native::Runtime::Ops::DiagnosticSink
{
public:
    explicit DiagnosticEvents(std::wstring category) : category_(std::move(category)) {}

    void Event(Native::Runtime::Ops::DiagnosticLogLevel level, const std::wstring& category,
               const std::wstring& message) override
    {
        std::lock_guard lock(mutex_);
        // Exact match; events of other categories are dropped.
        if (category == category_)
        {
            messages_.push_back(message);
            levels_.push_back(level);
        }
    }
    void Breadcrumb(const std::wstring&, const std::wstring&, const std::wstring&, std::uint64_t, std::uint64_t) override {}
    void Report(const Native::Runtime::Ops::CrashDiagnosticRecord&) override {}

    // The messages collected since the last call.
    std::vector<std::wstring> Take()
    {
        std::lock_guard lock(mutex_);
        // Both lists are emptied together so that index i keeps meaning the same event in each. A
        // test that wants the levels must call Levels() before Take().
        levels_.clear();
        return std::exchange(messages_, {});
    }

    // The levels of the messages not taken yet.
    std::vector<Native::Runtime::Ops::DiagnosticLogLevel> Levels()
    {
        std::lock_guard lock(mutex_);
        return levels_;
    }

private:
    std::wstring category_;
    std::mutex mutex_;
    std::vector<std::wstring> messages_;
    std::vector<Native::Runtime::Ops::DiagnosticLogLevel> levels_;
};

// Installs a DiagnosticEvents sink for its lifetime and restores the previous sink.
class ScopedDiagnosticEvents
{
public:
    explicit ScopedDiagnosticEvents(std::wstring category)
        : events_(std::make_shared<DiagnosticEvents>(std::move(category))),
          previous_(Native::Runtime::Ops::CrashDumpService::InstallSink(events_))
    {
    }
    // Nested scopes must end in reverse order, as locals do, so that each one puts back the sink
    // that was there before it.
    ~ScopedDiagnosticEvents() { Native::Runtime::Ops::CrashDumpService::InstallSink(previous_); }
    // A copy would reinstall the previous sink a second time when destroyed.
    ScopedDiagnosticEvents(const ScopedDiagnosticEvents&) = delete;
    ScopedDiagnosticEvents& operator=(const ScopedDiagnosticEvents&) = delete;

    DiagnosticEvents& operator*() const noexcept { return *events_; }
    DiagnosticEvents* operator->() const noexcept { return events_.get(); }

private:
    // Must stay declared before previous_, whose initializer installs this sink; members are
    // initialised in declaration order.
    std::shared_ptr<DiagnosticEvents> events_;
    std::shared_ptr<Native::Runtime::Ops::DiagnosticSink> previous_;
};

} // namespace Orvex::Tests::Graphics
