#pragma once

#include "runtime/media/providers/SourceProviderDataServices.h"

#include <atomic>
#include <memory>

namespace Orvex::Native::Integrations
{
class IntegrationsSession;
}

namespace Orvex::Native::Runtime
{

// Set while the application session changes the chat broadcast configuration: a message
// copied meanwhile may belong to the configuration being replaced and is never handed out.
using PlatformChatPublicationBlockedFlag = std::shared_ptr<std::atomic<bool>>;

// Raises the flag for its lifetime, or until Release, and then puts back what it found,
// so a block inside another keeps the outer one raised.
class ScopedPlatformChatBroadcastPublicationBlock
{
public:
    explicit ScopedPlatformChatBroadcastPublicationBlock(PlatformChatPublicationBlockedFlag flag) noexcept
        : flag_(std::move(flag)), previous_(flag_ && flag_->exchange(true, std::memory_order_acq_rel))
    {
    }
    ~ScopedPlatformChatBroadcastPublicationBlock() { Release(); }
    ScopedPlatformChatBroadcastPublicationBlock(const ScopedPlatformChatBroadcastPublicationBlock&) = delete;
    ScopedPlatformChatBroadcastPublicationBlock& operator=(const ScopedPlatformChatBroadcastPublicationBlock&) = delete;

    void Release() noexcept
    {
        if (flag_)
        {
            flag_->store(previous_, std::memory_order_release);
            flag_.reset();
        }
    }

private:
    PlatformChatPublicationBlockedFlag flag_;
    bool previous_ = false;
};

// What a chat source reads of the integrations session: the newest on-air message of a
// platform chat source since the revision it last saw. Made per provider session; it
// must not outlive the integrations session it points to.
class SourceProviderPlatformChatSource final : public Providers::ISourceProviderPlatformChatSource
{
public:
    SourceProviderPlatformChatSource(const Integrations::IntegrationsSession* integrations,
                                     PlatformChatPublicationBlockedFlag publicationBlocked) noexcept
        : integrations_(integrations), publicationBlocked_(std::move(publicationBlocked))
    {
    }

    bool TryGetPlatformChatMessage(const std::wstring& chatSourceId, std::uint64_t knownRevision,
                                   Providers::SourceProviderPlatformChatSnapshot& out, bool& changed,
                                   bool& broadcastSource) const override;

private:
    bool PublicationBlocked() const noexcept
    {
        return publicationBlocked_ && publicationBlocked_->load(std::memory_order_acquire);
    }

    const Integrations::IntegrationsSession* integrations_ = nullptr;
    PlatformChatPublicationBlockedFlag publicationBlocked_;
};

} // namespace Orvex::Native::Runtime
