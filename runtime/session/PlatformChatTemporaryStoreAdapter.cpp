/*
 * Passes chat messages and broadcast lifetime calls from the integrations interface on to the core
 * store held as a member. A message is first copied into a core record, and the store's result is
 * then reduced to an integration status with a message key for the operation that failed. The two
 * closing calls go straight through and report nothing back.
 */
#include "runtime/session/PlatformChatTemporaryStoreAdapter.h"

namespace Orvex::Native::Runtime
{
namespace
{

// The failing result's own details are dropped here: each failure becomes StorageFailure, and the
// key alone tells the operations apart.
Integrations::IntegrationStatus Forwarded(const Core::CoreResult& result, std::wstring_view failureKey)
{
    return result.Succeeded() ? Integrations::IntegrationOk(L"")
                              : Integrations::MakeLocalizedIntegrationStatus(
                                    Integrations::IntegrationStatusCode::StorageFailure, failureKey);
}

} // namespace

// Needs no store, so it is static and can be used without an open broadcast.
Core::PlatformChatTemporaryMessageRecord PlatformChatTemporaryStoreAdapter::ToRecord(
    const Integrations::PlatformChatMessageSnapshot& message)
{
    Core::PlatformChatTemporaryMessageRecord record;
    record.messageId = message.messageId;
    record.author = message.authorName;
    record.messageText = message.text;
    record.platformName = message.platformName;
    record.sourceName = message.sourceName;
    record.sourceLabel = message.sourceLabel;
    record.typeLabel = message.typeLabel;
    record.paymentLabel = message.paymentLabel;
    record.createdLabel = message.createdLabel;
    record.authorProfileImageUrl = message.authorProfileImageUrl;
    record.mediaUrl = message.mediaUrl;
    // A sticker's alternative text is the message's media text.
    record.stickerAltText = message.mediaAltText;
    record.parts.reserve(message.parts.size());
    for (const Integrations::PlatformChatMessagePartSnapshot& part : message.parts)
    {
        // The braces fill the core part by position, so this order must match its field order; two
        // swapped strings would still compile.
        record.parts.push_back({part.text, part.imageUrl, part.altText, part.isImage});
    }
    // The kind is kept as its bare number, so renumbering the enum changes what an already written
    // record means.
    record.messageKind = static_cast<std::uint32_t>(message.kind);
    record.createdUnixSeconds = message.createdAt;
    record.isPaid = message.isPaid;
    return record;
}

Integrations::IntegrationStatus PlatformChatTemporaryStoreAdapter::BeginNewBroadcast()
{
    return Forwarded(store_.BeginNewBroadcast(), L"native.ApplicationSession.d4410b897b82");
}

Integrations::IntegrationStatus PlatformChatTemporaryStoreAdapter::AppendMessage(
    const Integrations::PlatformChatMessageSnapshot& message)
{
    return Forwarded(store_.AppendMessage(ToRecord(message)), L"native.2fbfc61c44f3f43a");
}

Integrations::IntegrationStatus PlatformChatTemporaryStoreAdapter::RemoveMessage(const std::wstring& messageId)
{
    return Forwarded(store_.RemoveMessage(messageId), L"liveChat.storeUpdateFailed");
}

// Returns no status, so a caller cannot learn from this call whether closing worked.
void PlatformChatTemporaryStoreAdapter::CloseKeepingData()
{
    store_.CloseKeepingData();
}

void PlatformChatTemporaryStoreAdapter::DeleteBroadcastData()
{
    store_.DeleteBroadcastData();
}

} // namespace Orvex::Native::Runtime
