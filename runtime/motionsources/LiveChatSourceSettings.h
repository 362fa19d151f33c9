#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the live chat source's frame builder and provider share: its settings, how many
// cards fit, the sample chat shown in place of the real one, and the clock of the time
// the source has actually been presented.
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kLiveChatDefaultTemplateId = L"orvex-built-in-live-chat-Studio";

struct LiveChatSourceSettings
{
    std::wstring templateId = std::wstring(kLiveChatDefaultTemplateId);
    Integrations::PlatformChatFeedFilter filter{{}, {}, {}, {}, true, true, false, false};
    // "up", "down", "left" or "right": where the card stack grows.
    std::wstring direction = L"up";
    std::uint32_t width = 600;
    std::uint32_t height = 1080;
    std::uint32_t cardWidth = 580;
    std::uint32_t cardGap = 10;
    // 0: as many as fit.
    std::uint32_t maximumMessages = 20;
    // 0: a card stays until newer ones push it out.
    std::uint32_t lifetimeSeconds = 30;
    bool demoMessages = false;
    bool pauseUpdates = false;
};

// Seconds of presentation when a card's message first appeared, and the time added to
// its age when its animation is evaluated.
struct LiveChatCardTiming
{
    double firstSeenSeconds = 0.0;
    double entranceOffsetSeconds = 0.0;
};

// Status 1 with "liveChat.invalidSettings": every refused live chat setting.
Runtime::Providers::SourceProviderResult LiveChatInvalidSettings();

// Walks the list in order, a later duplicate winning, unknown keys ignored; `out` holds
// the defaults on entry.
Runtime::Providers::SourceProviderResult
ReadLiveChatSourceSettings(const Runtime::Providers::SourceProviderSettings& settings, LiveChatSourceSettings& out);

// The configured maximum, or how many cards of the template fit along the stacking
// axis (1 to 512).
std::uint32_t LiveChatCandidateLimit(const MotionTemplateDocumentSnapshot& document,
                                     const LiveChatSourceSettings& settings);

// Sample messages of sequence numbers `sequence` down to 0 (one a 0.8 s of
// presentation), oldest first, filtered as the real feed is. An empty resource root is
// the program's folder.
std::vector<Integrations::PlatformChatMessageSnapshot> BuildLiveChatDemoFeed(const LiveChatSourceSettings& settings,
                                                                             std::uint64_t sequence,
                                                                             std::uint64_t baseUnixSeconds,
                                                                             const std::filesystem::path& resourceRoot);

// The time the source has been presented, standing still while it is not.
struct LiveChatPresentationClock
{
    double presentedSeconds = 0.0;
    double lastSampleSeconds = 0.0;
    bool wasPresenting = false;

    // True exactly when presenting has just begun.
    bool Update(double nowSeconds, bool presenting);
};

} // namespace Orvex::Native::Motion::Sources
