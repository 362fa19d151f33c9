#pragma once

#include "runtime/core/persistence/PlatformChatTemporaryStore.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"

namespace Orvex::Native::Runtime
{

// Lets the integrations session keep the chat of the current broadcast in the temporary
// chat database, which it owns. Store failures come back as the integrations session's
// own statuses.
class PlatformChatTemporaryStoreAdapter final : public Integrations::IPlatformChatTemporaryStore
{
public:
    Integrations::IntegrationStatus BeginNewBroadcast() override;
    Integrations::IntegrationStatus AppendMessage(const Integrations::PlatformChatMessageSnapshot& message) override;
    Integrations::IntegrationStatus RemoveMessage(const std::wstring& messageId) override;
    void CloseKeepingData() override;
    void DeleteBroadcastData() override;

    // The texts, parts, kind, time and payment the database keeps of a message.
    static Core::PlatformChatTemporaryMessageRecord ToRecord(const Integrations::PlatformChatMessageSnapshot& message);

    const Core::PlatformChatTemporaryStore& Store() const noexcept { return store_; }

private:
    Core::PlatformChatTemporaryStore store_;
};

} // namespace Orvex::Native::Runtime
