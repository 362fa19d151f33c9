#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The texts an append-mode ticker has published for the renderer. The ticker's
// source appends on its own thread; the renderer reads the queue, drops the
// messages that have scrolled out and moves the cursor, all under the mutex.
namespace Orvex::Native::Core
{

struct MotionTickerFeed
{
    struct Message
    {
        std::wstring text;
        // The ticker's scroll distance when the text was published.
        double distance = 0.0;
        // 1 for the first message of a feed.
        std::uint64_t sequence = 0;
    };

    // One message's visible repetitions in a frame: the distances from the ticker
    // box's start at which its text is drawn.
    struct Run
    {
        std::wstring text;
        std::uint64_t sequence = 0;
        std::vector<double> offsets;
    };

    static constexpr std::size_t kMaximumMessages = 256;

    // Messages ever appended.
    std::uint64_t sequence = 0;
    mutable std::mutex mutex;
    std::deque<Message> messages;
    // Where the run of the first queued message begins, in scroll distance.
    double cursor = 0.0;

    // Appends a message unless the newest one carries the same text. A full queue
    // gives up its newest message first, so the oldest ones keep their turn.
    void Publish(const std::wstring& text, double distance);
};

} // namespace Orvex::Native::Core
