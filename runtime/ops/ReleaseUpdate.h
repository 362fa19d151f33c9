#pragma once

// What the release-update panel shows, as the operations service describes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Ops
{

enum class ReleaseUpdateCommand : std::uint32_t
{
    First = 1,
    Initialize = 1,
    CheckNow = 2,
    RemindTomorrow = 3,
    Acknowledge = 4,
    OpenDistribution = 5,
    Last = 5,
};

// flags: checking, newerRelease, canCheck. texts: the indices below.
struct ReleaseUpdateSnapshot
{
    static constexpr std::size_t kChecking = 0;
    static constexpr std::size_t kNewerRelease = 1;
    static constexpr std::size_t kCanCheck = 2;
    static constexpr std::size_t kCurrentVersion = 0;
    static constexpr std::size_t kLatestVersion = 1;
    static constexpr std::size_t kMessage = 2;
    static constexpr std::size_t kNotes = 3;
    static constexpr std::size_t kInstalledNotes = 4;
    static constexpr std::size_t kNotice = 5;
    static constexpr std::size_t kActionLabel = 6;
    static constexpr std::size_t kDelivery = 7;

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
