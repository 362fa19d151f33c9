#pragma once

#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Orvex::Native::Integrations
{

// Places records in a session the way the store loader does, so the session's rules
// can be seen without a store file.
struct IntegrationsSessionTestAccess
{
    static void Put(IntegrationsSession& session, const DataSourceDefinition& definition, DataTable table = {},
                    std::int32_t selectedRow = -1)
    {
        std::lock_guard lock(session.mutex_);
        IntegrationsSession::Record record;
        record.snapshot.definition = definition;
        record.snapshot.definition.id = IntegrationsSession::NormalizeId(definition.id);
        record.snapshot.state = DataSourceState::Ready;
        record.snapshot.table = std::move(table);
        record.snapshot.selectedRow = selectedRow;
        session.records_[record.snapshot.definition.id] = std::move(record);
    }

    // Runs `action` with the session mutex held and the record of `id`.
    static void WithRecord(IntegrationsSession& session, const std::wstring& id,
                           const std::function<void(IntegrationsSession::Record&)>& action)
    {
        std::lock_guard lock(session.mutex_);
        action(session.records_.at(id));
    }

    // Runs `action` on the session's chat state with the session mutex held.
    static void WithPlatformChat(IntegrationsSession& session, const std::function<void(PlatformChatState&)>& action)
    {
        std::lock_guard lock(session.mutex_);
        action(session.platformChat_);
    }

    // Whether the session was given a scheduler pass hook.
    static bool HasSchedulerTickHook(IntegrationsSession& session)
    {
        std::lock_guard lock(session.mutex_);
        return static_cast<bool>(session.config_.schedulerTickHook);
    }

    static void Locked(IntegrationsSession& session, const std::function<void()>& action)
    {
        std::lock_guard lock(session.mutex_);
        action();
    }

    // Writes the session's records as its store file, as a running session would.
    static IntegrationStatus SaveAsStore(IntegrationsSession& session)
    {
        std::lock_guard lock(session.mutex_);
        const bool running = session.running_;
        const bool loaded = session.storeLoaded_;
        session.running_ = true;
        session.storeLoaded_ = true;
        const IntegrationStatus status = session.SaveStoreLocked();
        session.running_ = running;
        session.storeLoaded_ = loaded;
        return status;
    }

    // Loads the store file into a running session without starting its threads, so no
    // refresh changes what was loaded.
    static void LoadStore(IntegrationsSession& session, std::shared_ptr<IIntegrationSecretStore> secretStore)
    {
        std::lock_guard lock(session.mutex_);
        session.config_.secretStore = std::move(secretStore);
        session.running_ = true;
        session.LoadStoreLocked();
    }

    // Gives a session its configuration without starting it or its threads, so a test
    // drives the chat refreshes itself.
    static void Configure(IntegrationsSession& session, IntegrationsSessionConfig config)
    {
        std::lock_guard lock(session.mutex_);
        session.config_ = std::move(config);
        session.platformChat_.temporaryStore = session.config_.temporaryChatStore;
        session.platformChat_.messageAdded = session.config_.platformChatMessageAdded;
    }

    // Marks the session started or stopped without its threads; the caller holds the
    // session mutex (Locked).
    static void SetRunning(IntegrationsSession& session, bool running) { session.running_ = running; }

    static std::size_t QueuedRefreshes(IntegrationsSession& session)
    {
        std::lock_guard lock(session.mutex_);
        return session.refreshQueue_.size();
    }
};

} // namespace Orvex::Native::Integrations

namespace Orvex::Tests::Integrations
{

// Virtual wall and steady time for both the integrations and the broadcast seams, so
// the two agree. Time moves only through Advance, which wakes the session's waiters.
class VirtualClock final : public Native::Integrations::IntegrationsClock, public Native::Core::Security::BroadcastClock
{
public:
    VirtualClock()
    {
        Native::Integrations::SetIntegrationsClockOverride(this);
        Native::Core::Security::SetBroadcastClockOverride(this);
    }
    ~VirtualClock() override
    {
        Native::Integrations::SetIntegrationsClockOverride(nullptr);
        Native::Core::Security::SetBroadcastClockOverride(nullptr);
    }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::uint64_t UnixMicroseconds() override
    {
        std::lock_guard lock(mutex_);
        return unixMicroseconds_;
    }
    std::int64_t SteadyNanoseconds() override
    {
        std::lock_guard lock(mutex_);
        return steadyNanoseconds_;
    }
    void WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                   std::int64_t deadlineNanoseconds) override
    {
        {
            std::lock_guard own(mutex_);
            if (steadyNanoseconds_ >= deadlineNanoseconds)
            {
                return;
            }
            waiters_.insert(&condition);
        }
        // A short real bound covers an Advance that notified between the check above
        // and the wait.
        condition.wait_for(lock, std::chrono::milliseconds(2));
        std::lock_guard own(mutex_);
        waiters_.erase(&condition);
    }

    std::int64_t UnixSeconds() override { return static_cast<std::int64_t>(UnixMicroseconds() / 1000000); }
    std::int64_t SteadyMilliseconds() override { return SteadyNanoseconds() / 1000000; }
    void SleepMilliseconds(std::uint32_t milliseconds) override { AdvanceMilliseconds(milliseconds); }

    void AdvanceSeconds(std::uint64_t seconds) { AdvanceMilliseconds(seconds * 1000); }
    void AdvanceMilliseconds(std::uint64_t milliseconds)
    {
        std::lock_guard lock(mutex_);
        unixMicroseconds_ += milliseconds * 1000;
        steadyNanoseconds_ += static_cast<std::int64_t>(milliseconds) * 1000000;
        for (std::condition_variable* waiter : waiters_)
        {
            waiter->notify_all();
        }
    }

    // Moves only the steady time, by one scheduler pass, so passes run without the
    // wall time the due times read.
    void AdvanceSteadyPass()
    {
        std::lock_guard lock(mutex_);
        steadyNanoseconds_ += 100'000'000;
        for (std::condition_variable* waiter : waiters_)
        {
            waiter->notify_all();
        }
    }

    std::uint64_t NowSeconds() { return UnixMicroseconds() / 1000000; }

private:
    std::mutex mutex_;
    std::uint64_t unixMicroseconds_ = 1'800'000'000'000'000;
    std::int64_t steadyNanoseconds_ = 1'000'000'000;
    std::set<std::condition_variable*> waiters_;
};

// Keeps API keys in memory, as the protected store does for the session's purposes.
class MemorySecretStore final : public Native::Integrations::IIntegrationSecretStore
{
public:
    Native::Integrations::IntegrationStatus Replace(std::wstring_view purpose, std::wstring_view secret) override
    {
        std::lock_guard lock(mutex_);
        secrets_[std::wstring(purpose)] = std::wstring(secret);
        return Native::Integrations::IntegrationOk(L"");
    }
    bool TryReveal(std::wstring_view purpose, std::wstring& secret) override
    {
        std::lock_guard lock(mutex_);
        const auto found = secrets_.find(std::wstring(purpose));
        if (found == secrets_.end())
        {
            return false;
        }
        secret = found->second;
        return true;
    }
    Native::Integrations::IntegrationStatus Delete(std::wstring_view purpose) override
    {
        std::lock_guard lock(mutex_);
        secrets_.erase(std::wstring(purpose));
        return Native::Integrations::IntegrationOk(L"");
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return secrets_.size();
    }

private:
    std::mutex mutex_;
    std::map<std::wstring, std::wstring> secrets_;
};

// Polls `condition` until it holds or ten real seconds pass; answers whether it held.
template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Like WaitFor, while scheduler passes keep running on `clock`.
template <typename Condition> bool PumpUntil(VirtualClock& clock, Condition condition)
{
    return WaitFor(
        [&]
        {
            clock.AdvanceSteadyPass();
            return condition();
        });
}

// Threads of this process, from the kernel's task list.
inline std::size_t ProcessThreadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        ++count;
    }
    return count;
}

} // namespace Orvex::Tests::Integrations
