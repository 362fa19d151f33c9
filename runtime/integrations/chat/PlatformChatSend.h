#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Posting a message the operator typed into the platform chats of the running broadcast:
// the choice of destinations under the session mutex, one send per destination outside
// it, and the six platform senders with their requests. Restream, Vimeo and Instagram
// chats cannot be written to.
namespace Orvex::Native::Integrations
{

inline constexpr std::size_t kMaximumChatMessageLength = 500;
inline constexpr std::uint32_t kChatSendTimeoutMs = 15000;

struct PlatformChatSendRequest
{
    // When not empty, only destinations whose source filter label equals it (lower-cased).
    std::wstring destinationLabel;
    std::wstring text;
    // The identity of a history message to answer; it goes back to that message's chat.
    std::wstring replyToMessageId;
    // When not empty, only sources and history messages of this collection.
    std::wstring collectionId;
};

// Sends to every destination that can take the message and summarizes the outcome per
// destination. `mutex` guards `state`; it is never held during a platform request. The
// message is not added to the chat history.
IntegrationStatus SendPlatformChatMessage(std::mutex& mutex, PlatformChatState& state,
                                          PlatformChatSendRequest request);

// The platform senders. Each checks its permission and target first and sends nothing
// when a check fails; an empty reply argument sends a plain message.
IntegrationStatus SendYouTubeChatMessage(const PlatformChatSourceConfig& config, std::wstring_view liveChatId,
                                         std::wstring_view text);
IntegrationStatus SendTwitchChatMessage(const PlatformChatSourceConfig& config,
                                        const std::shared_ptr<PlatformChatWebSocket>& connection, bool channelJoined,
                                        std::wstring_view text, std::wstring_view replyParentId);
IntegrationStatus SendFacebookChatMessage(const PlatformChatSourceConfig& config, std::wstring_view liveVideoId,
                                          std::wstring_view text, std::wstring_view replyCommentId);
IntegrationStatus SendKickChatMessage(const PlatformChatSourceConfig& config, std::wstring_view text,
                                      std::wstring_view replyMessageId);
IntegrationStatus SendLinkedInChatMessage(const PlatformChatSourceConfig& config, std::wstring_view postUrn,
                                          std::wstring_view text, std::wstring_view replyTargetUrn);
IntegrationStatus SendXChatMessage(const PlatformChatSourceConfig& config, std::wstring_view broadcastId,
                                   std::wstring_view text, std::wstring_view replyMessageId);

// The chat a source writes to and its messages are read from: the resolved chat id, else
// the broadcast id, else the handle.
std::wstring PlatformChatTargetId(const PlatformChatSourceConfig& config, std::wstring_view resolvedChatId);

} // namespace Orvex::Native::Integrations
