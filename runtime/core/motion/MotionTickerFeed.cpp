/*
 * Queues ticker texts under the mutex; a repeat of the newest uses no sequence number, while a
 * dropped one leaves a gap.
 */
#include "runtime/core/motion/MotionTickerFeed.h"

namespace Orvex::Native::Core
{

void MotionTickerFeed::Publish(const std::wstring& text, double distance)
{
    const std::lock_guard lock(mutex);
    if (!messages.empty() && messages.back().text == text)
        return;
    if (messages.size() >= kMaximumMessages)
        messages.pop_back();
    ++sequence;
    messages.push_back(Message{text, distance, sequence});
}

} // namespace Orvex::Native::Core
