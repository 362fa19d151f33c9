/*
 * Asks the integrations session for a chat source's message newer than the revision the caller
 * knows and moves its texts into the provider's snapshot. The answer has two parts: the return
 * value says whether there is a message to show, and `changed` whether `out` was filled anew. A
 * raised publication flag overrides both, so a message copied under it is dropped.
 */
#include "runtime/session/SourceProviderPlatformChatSource.h"

#include "runtime/integrations/IntegrationsSession.h"

namespace Orvex::Native::Runtime
{

bool SourceProviderPlatformChatSource::TryGetPlatformChatMessage(const std::wstring& chatSourceId,
                                                                 std::uint64_t knownRevision,
                                                                 Providers::SourceProviderPlatformChatSnapshot& out,
                                                                 bool& changed, bool& broadcastSource) const
{
    changed = false;
    if (integrations_ == nullptr)
    {
        return false;
    }
    try
    {
        // The flag is read on both sides of the copy: the first read catches a block that ends
        // during the copy, the second one that begins during it.
        const bool blockedBefore = PublicationBlocked();
        Integrations::PlatformChatMessageSnapshot message;
        std::uint64_t currentRevision = 0;
        bool copied = false;
        const bool exists = integrations_->CopyPlatformChatBroadcastIfChanged(chatSourceId, knownRevision, message,
                                                                              currentRevision, copied, broadcastSource);
        if (blockedBefore || PublicationBlocked())
        {
            // The caller keeps what it shows; it had something only with a known revision.
            changed = false;
            // With revision 0 the answer is false; with revision 7 it is true and `out` stays
            // untouched.
            return knownRevision != 0;
        }
        if (!exists)
        {
            return false;
        }
        // The message exists but its revision is the known one, so the caller's copy still holds.
        if (!copied)
        {
            return true;
        }
        // Cleared first because the parts are appended below; those of the previous message would
        // otherwise stay in front.
        out = {};
        out.messageId = std::move(message.messageId);
        out.author = std::move(message.authorName);
        out.messageText = std::move(message.text);
        out.platformName = std::move(message.platformName);
        out.sourceName = std::move(message.sourceName);
        out.sourceLabel = std::move(message.sourceLabel);
        out.typeLabel = std::move(message.typeLabel);
        out.paymentLabel = std::move(message.paymentLabel);
        out.createdLabel = std::move(message.createdLabel);
        out.authorProfileImageUrl = std::move(message.authorProfileImageUrl);
        out.mediaUrl = std::move(message.mediaUrl);
        out.stickerAltText = std::move(message.mediaAltText);
        out.parts.reserve(message.parts.size());
        for (Integrations::PlatformChatMessagePartSnapshot& part : message.parts)
        {
            out.parts.push_back({std::move(part.text), std::move(part.imageUrl), std::move(part.altText), part.isImage,
                                 std::move(part.imagePath)});
        }
        out.messageKind = static_cast<std::uint32_t>(message.kind);
        out.createdUnixSeconds = message.createdAt;
        out.isPaid = message.isPaid;
        // The revision to pass back as knownRevision, so that the next call copies only a newer
        // message.
        out.revision = currentRevision;
        changed = true;
        return true;
    }
    catch (...)
    {
        changed = false;
        return false;
    }
}

} // namespace Orvex::Native::Runtime
