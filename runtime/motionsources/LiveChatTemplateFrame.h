#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/media/providers/SourceProviderDataServices.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motionsources/LiveChatSourceSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The live chat source's frame: one card per shown message, each the template
// evaluated at the card's own age and scaled to card size. The renderer's chat card
// step stacks the cards and fits their heights to their texts, so the frame carries no
// card positions.
namespace Orvex::Native::Motion::Sources
{

using LiveChatCardTimings = std::map<std::wstring, LiveChatCardTiming>;

// The chat record a template binding reads; an empty text shows the sticker's
// alternative text.
Runtime::Providers::SourceProviderPlatformChatSnapshot
LiveChatCardMessage(const Integrations::PlatformChatMessageSnapshot& message);

// Multiplies every member of the element that measures template pixels by `scale`.
void ScaleLiveChatCardElement(MotionDesignerRenderElement& element, double scale);

// The 64-bit FNV-1a hash of the id's code units; never 0.
std::uint64_t LiveChatCardIdHash(std::wstring_view messageId);

// `messages` oldest first; `now` is the presentation clock's presented seconds.
// `cardTimings` gains the newly shown messages and loses those no longer in the feed.
// After a restart the cards appear fully entered; later messages play their entrance.
MotionDesignerRenderSnapshot
BuildLiveChatTemplateFrame(const MotionTemplateDocumentSnapshot& document, const LiveChatSourceSettings& settings,
                           const std::vector<Integrations::PlatformChatMessageSnapshot>& messages, double now,
                           LiveChatCardTimings& cardTimings, bool presentationRestarted);

} // namespace Orvex::Native::Motion::Sources
