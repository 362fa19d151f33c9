/*
 * Tests how a recording moves on to its next file: whether an item starts a chunk, a part or
 * nothing, and which part name is free. DecideRollover judges a single state value, so its cases
 * are small changes to one base state. NextFreePartFile learns about the disk through a probe that
 * answers taken, free or unknown, so the searches run on made-up paths until the last test passes
 * in FileSystemPathExists.
 */
#include "runtime/output/MuxRollover.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

// Nanoseconds, the unit of itemTimeNs and firstPtsNs: 60 s of 1'000'000'000 ns each.
constexpr std::int64_t Minute = 60'000'000'000;

TEST(MuxRollover, DecidesAtTheItemThatMayStartTheNextFile)
{
    // The base state lies exactly on the boundary, with an item 5 minutes after the first and a
    // chunk length of 5 minutes. A case that flips one field therefore shows the effect of that
    // field alone.
    const MuxRolloverState chunkedVideo{.recordsVideo = true,
                                        .itemIsVideoKeyFrame = true,
                                        .chunked = true,
                                        .muxerOpen = true,
                                        .chunkMinutes = 5,
                                        .itemTimeNs = 5 * Minute,
                                        .firstPtsNs = 0};
    struct Case
    {
        const char* name;
        MuxRolloverState state;
        MuxRollover expected;
    };
    const auto with = [&](auto change)
    {
        MuxRolloverState state = chunkedVideo;
        change(state);
        return state;
    };
    // The length counts from firstPtsNs: a file that starts at 5 minutes is due at 10, so 10
    // minutes less 1 ns gives None. The last two cases span 2^64 - 1 ns, more than a signed
    // difference can hold, and 0xffffffff minutes is longer still, so neither number may wrap.
    const std::vector<Case> cases{
        {"key frame at the chunk length", chunkedVideo, MuxRollover::Chunk},
        {"key frame after it", with([](auto& s) { s.itemTimeNs = 7 * Minute; }), MuxRollover::Chunk},
        {"key frame 1 ns early", with([](auto& s) { s.itemTimeNs = 5 * Minute - 1; }), MuxRollover::None},
        {"later file measured from its start",
         with([](auto& s) { s.firstPtsNs = 5 * Minute, s.itemTimeNs = 10 * Minute - 1; }), MuxRollover::None},
        {"later file at its length", with([](auto& s) { s.firstPtsNs = 5 * Minute, s.itemTimeNs = 10 * Minute; }),
         MuxRollover::Chunk},
        {"non-key video", with([](auto& s) { s.itemIsVideoKeyFrame = false; }), MuxRollover::None},
        {"audio of an audio-only recording",
         with([](auto& s) { s.recordsVideo = false, s.itemIsVideoKeyFrame = false; }), MuxRollover::Chunk},
        {"not chunked", with([](auto& s) { s.chunked = false; }), MuxRollover::None},
        {"no chunk length", with([](auto& s) { s.chunkMinutes = 0; }), MuxRollover::None},
        {"no open muxer", with([](auto& s) { s.muxerOpen = false; }), MuxRollover::None},
        {"part requested at a key frame",
         with([](auto& s) { s.chunked = false, s.partRolloverRequested = true, s.itemTimeNs = Minute; }),
         MuxRollover::Part},
        {"part requested waits for a key frame",
         with([](auto& s) { s.chunked = false, s.partRolloverRequested = true, s.itemIsVideoKeyFrame = false; }),
         MuxRollover::None},
        {"part requested without video",
         with(
             [](auto& s)
             {
                 // A requested part needs no open muxer, while a chunk does.
                 s.chunked = false, s.partRolloverRequested = true, s.recordsVideo = false,
                 s.itemIsVideoKeyFrame = false, s.muxerOpen = false;
             }),
         MuxRollover::Part},
        {"part before a due chunk", with([](auto& s) { s.partRolloverRequested = true; }), MuxRollover::Part},
        {"the widest span under the longest chunk",
         with([](auto& s) { s.chunkMinutes = 0xffffffffu, s.firstPtsNs = INT64_MIN, s.itemTimeNs = INT64_MAX; }),
         MuxRollover::None},
        {"the widest span over one minute",
         with([](auto& s) { s.chunkMinutes = 1, s.firstPtsNs = INT64_MIN, s.itemTimeNs = INT64_MAX; }),
         MuxRollover::Chunk},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecideRollover(c.state), c.expected) << c.name;
    }
}

TEST(MuxRollover, PartFilesSkipNamesThatExist)
{
    std::set<std::filesystem::path> existing{"/rec/show_part2.mp4", "/rec/show_part3.mp4", "/rec/show_part5.mp4"};
    std::vector<std::filesystem::path> asked;
    const PathExistenceProbe probe = [&](const std::filesystem::path& path) -> std::optional<bool>
    {
        asked.push_back(path);
        return existing.contains(path);
    };

    // Asks about parts 2, 3 and 4 and stops at the first free one, so part 5 is not looked at. The
    // count is checked before the later searches because asked is not cleared.
    std::optional<NextPartFile> next = NextFreePartFile("/rec/show.mp4", 2, probe);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, "/rec/show_part4.mp4");
    EXPECT_EQ(next->partNumber, 4u);
    EXPECT_EQ(asked.size(), 3u);

    next = NextFreePartFile("/rec/show.mp4", 7, probe);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, "/rec/show_part7.mp4");

    // Without an extension the suffix goes at the end; in a.b.mkv only the last dot starts the
    // extension.
    next = NextFreePartFile("take", 2, probe);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, "take_part2");
    next = NextFreePartFile("/rec/a.b.mkv", 12, probe);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, "/rec/a.b_part12.mkv");
}

TEST(MuxRollover, APartNameThatCannotBeCheckedStopsTheSearch)
{
    int calls = 0;
    const PathExistenceProbe failing = [&](const std::filesystem::path&) -> std::optional<bool>
    {
        // Parts 2 and 3 read as taken and part 4 as unknown, which ends the search without a
        // result instead of being skipped.
        ++calls;
        return calls < 3 ? std::optional<bool>(true) : std::nullopt;
    };
    EXPECT_FALSE(NextFreePartFile("/rec/show.mp4", 2, failing).has_value());
    EXPECT_EQ(calls, 3);

    const PathExistenceProbe everything = [](const std::filesystem::path&) -> std::optional<bool> { return true; };
    // At most two part numbers are left before the 64-bit range ends. The search must give up
    // there, since wrapping round would never find a free name.
    EXPECT_FALSE(NextFreePartFile("/rec/show.mp4", UINT64_MAX - 1, everything).has_value());
}

TEST(MuxRollover, TheFileSystemProbeTellsTakenFreeAndUnknownNames)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path base = folder.Path() / "show.mov";
    std::ofstream(folder.Path() / "show_part2.mov") << "x";
    // The target does not exist, so a check that follows links would call this name free.
    std::filesystem::create_symlink(folder.Path() / "gone.mov", folder.Path() / "show_part3.mov");

    EXPECT_EQ(FileSystemPathExists(folder.Path() / "show_part2.mov"), std::optional<bool>(true));
    EXPECT_EQ(FileSystemPathExists(folder.Path() / "show_part4.mov"), std::optional<bool>(false));
    const std::optional<NextPartFile> next = NextFreePartFile(base, 2, FileSystemPathExists);
    ASSERT_TRUE(next.has_value());
    // A dangling link is a taken name: writing through it would create a file elsewhere.
    EXPECT_EQ(next->path, folder.Path() / "show_part4.mov");
    EXPECT_EQ(next->partNumber, 4u);

    // A name the file system refuses to look up cannot be told free.
    const std::filesystem::path tooLong = folder.Path() / (std::string(300, 'a') + ".mov");
    EXPECT_EQ(FileSystemPathExists(tooLong), std::nullopt);
    EXPECT_FALSE(NextFreePartFile(tooLong, 2, FileSystemPathExists).has_value());
}

} // namespace
