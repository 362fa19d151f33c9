#include "runtime/media/sources/playback/PlaybackClock.h"
#include "runtime/media/sources/playback/PlaybackSettingsComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{

using namespace Orvex::Native::Media::Sources::Playback;

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(PlaybackClock, ItemsAreDueFromTheAnchorAtTheirSpeed)
{
    PlaybackClock clock;
    EXPECT_TRUE(clock.discontinuityPending);
    ASSERT_TRUE(StartPlaybackClock(clock, 10.0, 50 * kSecond));
    EXPECT_FALSE(StartPlaybackClock(clock, 99.0, 0)) << "a started clock keeps its anchor";
    EXPECT_EQ(PlaybackDueNanoseconds(clock, 10.0, 100), 50 * kSecond);
    EXPECT_EQ(PlaybackDueNanoseconds(clock, 12.0, 100), 52 * kSecond);
    EXPECT_EQ(PlaybackDueNanoseconds(clock, 12.0, 200), 51 * kSecond);
    EXPECT_EQ(PlaybackDueNanoseconds(clock, 12.0, 50), 54 * kSecond);
    for (const double speed : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()})
    {
        EXPECT_EQ(PlaybackDueNanoseconds(clock, 12.0, speed), 52 * kSecond) << speed;
    }
    EXPECT_EQ(PlaybackDueNanoseconds(clock, 1e30, 100), std::numeric_limits<std::int64_t>::max());
}

TEST(PlaybackClock, APauseMovesEveryLaterDeadlineByItsLength)
{
    PlaybackClock clock;
    StartPlaybackClock(clock, 0.0, 100 * kSecond);
    clock.discontinuityPending = false;
    std::vector<std::int64_t> before;
    for (int frame = 1; frame <= 5; ++frame)
    {
        before.push_back(PlaybackDueNanoseconds(clock, frame / 30.0, 100));
    }
    ShiftPlaybackClockForHold(clock, 5 * kSecond);
    EXPECT_TRUE(clock.discontinuityPending);
    for (int frame = 1; frame <= 5; ++frame)
    {
        EXPECT_EQ(PlaybackDueNanoseconds(clock, frame / 30.0, 100) - before[static_cast<std::size_t>(frame - 1)],
                  5 * kSecond);
    }
    // A hold before the clock started moves nothing.
    PlaybackClock fresh;
    fresh.discontinuityPending = false;
    ShiftPlaybackClockForHold(fresh, 5 * kSecond);
    EXPECT_FALSE(fresh.discontinuityPending);
    EXPECT_EQ(fresh.anchorNanoseconds, 0);
    ResetPlaybackClock(clock);
    EXPECT_FALSE(clock.started);
    EXPECT_TRUE(clock.discontinuityPending);
    const std::int64_t first = MonotonicNanoseconds();
    EXPECT_GE(MonotonicNanoseconds(), first);
}

TEST(PlaybackSettingsComparison, RestartsFollowTheChangedSetting)
{
    struct Case
    {
        const char* name;
        std::function<void(FilePlaybackSourceSettings&)> change;
        bool identity;
        bool restart;
    };
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, false, false},
        {"loop", [](auto& s) { s.loop = true; }, false, false},
        {"use as", [](auto& s) { s.useAs = L"Asset"; }, false, false},
        {"content transition", [](auto& s) { s.contentTransition = L"trn_cut"; }, false, false},
        {"activity flags", [](auto& s) { s.closeFileWhenInactive = !s.closeFileWhenInactive; }, false, false},
        {"secret text alone", [](auto& s) { s.authenticationSecret = L"x"; }, false, false},
        {"mark-in by 5e-7", [](auto& s) { s.markInSeconds = 0.0000005; }, false, false},
        {"mark-in by 2e-6", [](auto& s) { s.markInSeconds = 0.000002; }, false, true},
        {"speed", [](auto& s) { s.speedPercent = 150; }, false, true},
        {"flip", [](auto& s) { s.flipHorizontally = true; }, false, true},
        {"colour range", [](auto& s) { s.yuvColorRange = L"Full"; }, false, true},
        {"show nothing at end", [](auto& s) { s.showNothingWhenPlaybackEnds = false; }, false, true},
        {"file", [](auto& s) { s.filePath = L"/b.mp4"; }, true, true},
        {"options", [](auto& s) { s.ffmpegOptions = L"-probesize 32"; }, true, true},
        {"timeout", [](auto& s) { s.timeoutMilliseconds = 100; }, true, true},
        {"srtp suite", [](auto& s) { s.srtpSuite = L"x"; }, true, true},
    };
    const FilePlaybackSourceSettings base;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FilePlaybackSourceSettings changed = base;
        c.change(changed);
        EXPECT_EQ(PlaybackMediaIdentityChanged(base, changed, "/tools", "/tools", false), c.identity);
        EXPECT_EQ(RequiresPlaybackRestartForSettings(base, changed, "/tools", "/tools", false), c.restart);
    }
    EXPECT_TRUE(PlaybackMediaIdentityChanged(base, base, "/tools", "/other", false));
    EXPECT_TRUE(PlaybackMediaIdentityChanged(base, base, "/tools", "/tools", true));
    FilePlaybackSourceSettings notANumber = base;
    notANumber.markOutSeconds = std::nan("");
    EXPECT_TRUE(RequiresPlaybackRestartForSettings(notANumber, notANumber, "/t", "/t", false)) << "a NaN never equals";
}

TEST(PlaybackSettingsComparison, ReportedSecondsBecomeBoundedNanoseconds)
{
    EXPECT_EQ(PlaybackSecondsToNanoseconds(1e12), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(PlaybackSecondsToNanoseconds(1.5), 1'500'000'000);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(0.0), 0);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(-2.0), 0);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(std::nan("")), 0);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(0.0000000004), 0);
    EXPECT_EQ(PlaybackSecondsToNanoseconds(0.0000000006), 1);
}

} // namespace
