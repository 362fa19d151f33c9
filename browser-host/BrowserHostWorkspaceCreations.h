#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvex::BrowserHost
{

// The browsers a dedicated session asked the engine for (tab requests and the popups
// it lets through) that are not registered as tabs yet. Each holds its place within
// the strip's limit from the request on, so a creation under way cannot be overtaken
// by another one past the limit, and keeps a session whose tabs are all gone from
// ending before the new browser arrives.
class WorkspaceCreations
{
public:
    explicit WorkspaceCreations(std::size_t limit) noexcept : limit_(limit) {}

    // Whether one more browser fits beside `tabs` tabs (closing ones included: they
    // hold their browsers until those are gone).
    bool HasRoom(std::size_t tabs) const noexcept { return tabs < limit_ && pending_ < limit_ - tabs; }

    // Takes a place for a browser about to be created; false, with nothing taken, when
    // none is left.
    bool Begin(std::size_t tabs) noexcept
    {
        if (!HasRoom(tabs))
        {
            return false;
        }
        ++pending_;
        return true;
    }

    // The browser was registered as a tab, or its creation failed or was abandoned:
    // its place is given back (a registered tab now holds it itself).
    void End() noexcept
    {
        if (pending_ > 0)
        {
            --pending_;
        }
    }

    // A session with `tabs` tabs left is over only when none is left and no browser is
    // still being created for it.
    bool SessionOver(std::size_t tabs) const noexcept { return tabs == 0 && pending_ == 0; }

    std::uint64_t Pending() const noexcept { return pending_; }

private:
    std::size_t limit_;
    std::uint64_t pending_ = 0;
};

} // namespace Orvex::BrowserHost
