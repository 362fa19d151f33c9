#pragma once

// Viewer comments for the guests of a room: the platform chat's live feed copied on
// every integrations scheduler pass and handed to the guest session, which sends each
// guest only what it does not have yet.

#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestViewerComments.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Integrations
{
class IntegrationsSession;
}

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// The guest form of each chat message, in order. A message's media image becomes an
// image part after its text (kept as a part of its own so the guest shows both), unless
// one of its display parts shows that image already.
std::vector<Guest::GuestViewerComment>
GuestViewerCommentsFromChat(std::vector<Integrations::PlatformChatMessageSnapshot>&& messages);

// What the relay keeps between passes: the chat source key of the room it last served,
// the feed revision its comments came from and the comments themselves.
class ViewerCommentRelay
{
public:
    using Room = Guest::GuestSession::ViewerCommentsTarget;
    using Publish = std::function<void(const std::wstring& roomId, const std::wstring& chatSourceKey,
                                       std::span<const Guest::GuestViewerComment> comments)>;

    // One pass: without a room nothing is published; otherwise the feed of the room's
    // chat source is copied when it changed and the comments are published either way.
    void Relay(const Integrations::IntegrationsSession& integrations, const std::optional<Room>& room,
               const Publish& publish);

    static constexpr std::uint32_t kMaximumComments = 64;

private:
    std::wstring sourceKey_;
    std::uint64_t feedRevision_ = ~std::uint64_t{0};
    std::vector<Guest::GuestViewerComment> comments_;
};

// The integrations scheduler's pass of the session's relay: counted as a runtime call so
// destruction waits for it, and nothing while the session is being destroyed or lacks
// its guest or core session.
void RelayViewerComments(ApplicationSession& session, const Integrations::IntegrationsSession& integrations,
                         ViewerCommentRelay& relay);

} // namespace Orvex::Native::Runtime
