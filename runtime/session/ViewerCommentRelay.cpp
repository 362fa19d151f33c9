/*
 * Turns live chat messages into guest comments and passes them to the active guest session. Each
 * pass is guarded as a runtime call, takes the target room from the guest session and copies the
 * feed only when its revision has moved on. The converted comments are cached together with their
 * chat source and revision, and the cache is published on each pass that has a room. A change of
 * chat source empties it.
 */
#include "runtime/session/ViewerCommentRelay.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "runtime/session/ApplicationSession.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Runtime
{

// Consumes the messages: names, texts and part contents are moved out, so the caller must not read
// them afterwards. The media URL and its alternative text are copied, as several steps below read
// them.
std::vector<Guest::GuestViewerComment>
GuestViewerCommentsFromChat(std::vector<Integrations::PlatformChatMessageSnapshot>&& messages)
{
    std::vector<Guest::GuestViewerComment> comments;
    comments.reserve(messages.size());
    for (Integrations::PlatformChatMessageSnapshot& message : messages)
    {
        Guest::GuestViewerComment comment;
        // An id that is not valid text stays empty; the guest session forwards only
        // canonical decimal ids anyway.
        Core::Text::TryWideToUtf8(message.messageId, comment.id);
        comment.author = std::move(message.authorName);
        comment.platform = std::move(message.platformName);
        comment.text = std::move(message.text);
        comment.avatarUrl = std::move(message.authorProfileImageUrl);
        comment.timestamp = static_cast<std::int64_t>(message.createdAt);
        for (Integrations::PlatformChatMessagePartSnapshot& part : message.parts)
        {
            Guest::GuestViewerCommentPart relayed{std::move(part.text), std::move(part.imageUrl),
                                                  std::move(part.altText)};
            // A part with neither text nor image would show nothing, so its alternative text takes
            // the place of the text. A part with an image keeps the alternative text only in its
            // own field.
            if (relayed.text.empty() && relayed.imageUrl.empty())
            {
                relayed.text = relayed.altText;
            }
            comment.parts.push_back(std::move(relayed));
        }
        if (!message.mediaUrl.empty())
        {
            // Searches the relayed parts, because the image URLs have already been moved out of
            // the message's own parts.
            const bool shown = std::any_of(comment.parts.begin(), comment.parts.end(),
                                           [&](const auto& part) { return part.imageUrl == message.mediaUrl; });
            if (!shown)
            {
                // A message "hi" with a picture and no parts becomes two parts, "hi" and then the
                // image. Without the first, the part list would hold the image alone.
                if (comment.parts.empty() && !comment.text.empty())
                {
                    comment.parts.push_back({comment.text, {}, {}});
                }
                comment.parts.push_back({{}, message.mediaUrl, message.mediaAltText});
            }
        }
        // Reached only without a media URL, since a media URL guarantees at least one part by now.
        if (comment.parts.empty() && comment.text.empty())
        {
            comment.text = message.mediaAltText;
        }
        comments.push_back(std::move(comment));
    }
    return comments;
}

void ViewerCommentRelay::Relay(const Integrations::IntegrationsSession& integrations, const std::optional<Room>& room,
                               const Publish& publish)
{
    if (!room)
    {
        return;
    }
    if (room->collectionId != sourceKey_)
    {
        sourceKey_ = room->collectionId;
        // Resets to the initial "nothing copied yet" value, so the revision of the previous source
        // is not compared with the new source's feed.
        feedRevision_ = ~std::uint64_t{0};
        comments_.clear();
    }
    Integrations::PlatformChatFeedFilter everything;
    everything.showFreeMessages = true;
    everything.showPaidMessages = true;
    std::uint64_t revision = 0;
    std::vector<Integrations::PlatformChatMessageSnapshot> messages;
    // When nothing changed, the cached comments and revision stay as they are. The revision is
    // stored after the conversion, so if the conversion throws, the next pass asks for the same
    // feed again.
    if (integrations.CopyLiveChatFeedIfChanged(feedRevision_, everything, kMaximumComments, revision, messages,
                                               sourceKey_))
    {
        comments_ = GuestViewerCommentsFromChat(std::move(messages));
        feedRevision_ = revision;
    }
    // Published even when unchanged: the guest session compares with what the room has.
    if (publish)
    {
        publish(room->roomId, sourceKey_, comments_);
    }
}

void RelayViewerComments(ApplicationSession& session, const Integrations::IntegrationsSession& integrations,
                         ViewerCommentRelay& relay)
{
    if (!session.TryBeginRuntimeCall())
    {
        return;
    }
    // Ends the runtime call on each way out, the early return and exceptions included. It is
    // created only after the call was admitted, so a refused call is not completed.
    struct Completion
    {
        ApplicationSession& session;
        ~Completion() { session.CompleteRuntimeCall(); }
    } completion{session};
    Guest::GuestSession* guest = session.ActiveGuestSession();
    if (guest == nullptr || session.CoreSession() == nullptr)
    {
        return;
    }
    // The callback holds a plain guest pointer, which is enough because Relay calls it before
    // returning and does not store it, all within the runtime call.
    relay.Relay(integrations, guest->ViewerCommentsRoom(),
                [guest](const std::wstring& roomId, const std::wstring& key,
                        std::span<const Guest::GuestViewerComment> comments)
                { guest->PublishViewerComments(roomId, key, comments); });
}

} // namespace Orvex::Native::Runtime
