/*
 * Ties each provider callback to a C++ lifetime: the session hands out a move-only scope, and the
 * scope holds the session pointer and the entered flag until it is reset. The session owns its
 * provider instance outright and holds its presentation revision counter through a shared atomic.
 * Its bookkeeping is two view counts, a health snapshot, a state and a close flag, with two
 * mutexes declared beside them.
 */
#pragma once

#include "runtime/av/ShutdownBarrier.h"
#include "runtime/media/providers/SourceProvider.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace Orvex::Native::Runtime::Providers
{

// Needed ahead of the scope, which stores a pointer to the session, while the session returns the
// scope by value and so needs its full type.
class SourceProviderSession;

// Keeps one provider callback counted in its session's shutdown barrier; leaves the
// barrier when reset, destroyed or overwritten.
class SourceProviderCallbackScope
{
public:
    SourceProviderCallbackScope() = default;
    // Records the flag as given and enters nothing itself. The raw pointer carries no ownership,
    // so the session must outlive the scope.
    SourceProviderCallbackScope(SourceProviderSession* session, bool entered) noexcept
        : session_(session), entered_(entered)
    {
    }
    SourceProviderCallbackScope(SourceProviderCallbackScope&& other) noexcept;
    SourceProviderCallbackScope& operator=(SourceProviderCallbackScope&& other) noexcept;
    // Two copies would stand for one entry and each would leave the barrier, so a scope can be
    // moved but not copied.
    SourceProviderCallbackScope(const SourceProviderCallbackScope&) = delete;
    SourceProviderCallbackScope& operator=(const SourceProviderCallbackScope&) = delete;
    ~SourceProviderCallbackScope() { Reset(); }

    void Reset() noexcept;
    bool Entered() const noexcept { return entered_; }

private:
    SourceProviderSession* session_ = nullptr;
    bool entered_ = false;
};

// One running provider instance for one source id: serializes every call into it,
// turns the first and last views into Show/Activate and Deactivate/Hide, keeps the
// source's health and tears the instance down in a fixed order with a time-out.
class SourceProviderSession
{
public:
    SourceProviderSession(Core::SourceDefinitionRecord source, SourceProviderCatalogEntry entry,
                          std::unique_ptr<ISourceProviderInstance> instance,
                          std::shared_ptr<std::atomic<std::uint64_t>> presentationRevision);
    ~SourceProviderSession();
    SourceProviderSession(const SourceProviderSession&) = delete;
    SourceProviderSession& operator=(const SourceProviderSession&) = delete;

    SourceProviderResult Activate(SourceProviderViewKind kind);
    SourceProviderResult Deactivate(SourceProviderViewKind kind);
    SourceProviderResult ExecuteCommand(const SourceProviderCommand& command);
    SourceProviderResult UpdateSettings(const SourceProviderSettings& settings,
                                        const SourceProviderRuntimeRenderContext& context);
    SourceProviderResult Destroy(std::chrono::milliseconds timeout);
    void RefreshProviderHealth();
    SourceProviderSessionSnapshot Snapshot() const;

    bool TryGetBrowserSnapshot(SourceProviderBrowserSnapshot& out) const;
    bool TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& out) const;
    void PublishPlaybackState() const;

    SourceProviderCallbackScope EnterProviderCallback();
    void LeaveProviderCallback() noexcept;

private:
    bool UnusableLocked() const noexcept;
    void RecordFailureLocked(const SourceProviderResult& result);
    void UpdateStateLocked();
    void AdvancePresentationRevisionLocked() noexcept;
    SourceProviderResult RecordFailure(const SourceProviderResult& result);

    // Both mutexes are mutable so that const members can lock them.
    mutable std::mutex operationMutex_;
    mutable std::mutex stateMutex_;
    Core::SourceDefinitionRecord source_;
    SourceProviderCatalogEntry entry_;
    // If still set when the members are destroyed, the instance goes after barrier_, since members
    // die in reverse order of declaration.
    std::unique_ptr<ISourceProviderInstance> instance_;
    // Shared ownership lets the counter outlive this session, and being atomic it can be read
    // without the session's mutexes.
    std::shared_ptr<std::atomic<std::uint64_t>> presentationRevision_;
    mutable Av::ShutdownBarrier barrier_;
    SourceProviderHealthSnapshot health_;
    SourceProviderSessionState state_ = SourceProviderSessionState::Ready;
    // Both counts are unsigned, so lowering one at 0 would wrap to 4294967295.
    std::uint32_t visibleViewCount_ = 0;
    std::uint32_t liveViewCount_ = 0;
    std::uint64_t revision_ = 0;
    bool closeRequested_ = false;
};

} // namespace Orvex::Native::Runtime::Providers
