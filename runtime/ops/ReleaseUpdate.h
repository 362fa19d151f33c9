#pragma once

// What the release-update panel shows, as the operations service describes it.

#include <array>
#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Ops
{

enum class ReleaseUpdateCommand : std::uint32_t
{
    First = 1,
    Last = 5,
};

struct ReleaseUpdateSnapshot
{
    std::array<bool, 3> flags{};
    std::array<std::wstring, 8> texts;
};

// The panel's answer while no release update service runs: every flag false and
// every text empty except the third, which tells the user what to do.
inline ReleaseUpdateSnapshot UnavailableReleaseUpdateSnapshot()
{
    ReleaseUpdateSnapshot snapshot;
    snapshot.texts[2] = L"Update information is unavailable. Please restart Orvex and try again.";
    return snapshot;
}

} // namespace Orvex::Native::Runtime::Ops
