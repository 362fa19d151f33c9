/*
 * Checks which output path ResolveMediaOutputPath proposes for a converted file or a numbered
 * frame sequence, and how it refuses a bad request. Two small builders fill requests of kinds 1
 * and 2, and a table of named cases goes through one loop that compares the status code and the
 * path. A second test reads the refusal messages, which tell the wrong part and, where two parts
 * are wrong, which check answers first.
 */
#include "tools/src/MediaOutputPath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Tools;

struct PathCase
{
    const char* name;
    MediaOutputPathRequest request;
    ToolStatusCode code;
    // Empty for a request that is refused or fails.
    std::wstring expected;
};

MediaOutputPathRequest Video(std::wstring source, std::wstring format, std::wstring folder = {},
                             std::uint32_t options = 0)
{
    // The request is filled by position, so a new or moved member in MediaOutputPathRequest must
    // be followed here, in Sequence and in the bare kind 3 requests.
    return {1, std::move(source), std::move(folder), std::move(format), {}, 0, options};
}

MediaOutputPathRequest Sequence(std::wstring folder, std::uint32_t digits, std::wstring format = L"jpg",
                                std::wstring prefix = {})
{
    return {2, {}, std::move(folder), std::move(format), std::move(prefix), digits, 0};
}

TEST(MediaOutputPath, ProposesConvertedFilesAndFramePatterns)
{
    const auto invalid = ToolStatusCode::InvalidArgument;
    // Converting clip.MP4 to mp4 in its own folder would differ from the source only in case, so
    // the stem gains "_converted"; another format or another folder keeps the plain stem. In a
    // sequence prefix, "a/b:c. " becomes "a_b_c": the slash and colon turn into underscores and
    // the trailing dot and space go. A prefix of only dots and spaces leaves nothing, and "frame"
    // stands in.
    const PathCase cases[] = {
        {"beside the source", Video(L"/videos/clip.MP4", L"mp4"), ToolStatusCode::Ok, L"/videos/clip_converted.mp4"},
        {"given folder", Video(L"/videos/clip.MP4", L"mp4", L"/exports"), ToolStatusCode::Ok, L"/exports/clip.mp4"},
        {"beside despite a folder", Video(L"/videos/clip.MP4", L"mp4", L"/exports", 1), ToolStatusCode::Ok,
         L"/videos/clip_converted.mp4"},
        {"another format", Video(L"/videos/clip.mov", L".MP4"), ToolStatusCode::Ok, L"/videos/clip.mp4"},
        {"normalised source", Video(L"/videos/./raw/../clip.mkv", L"webm", L"/exports/"), ToolStatusCode::Ok,
         L"/exports/clip.webm"},
        {"no stem", Video(L"/videos/.mp4", L"mkv"), ToolStatusCode::Ok, L"/videos/.mp4.mkv"},
        {"format with a space", Video(L"/videos/clip.mov", L"m p4"), invalid, L""},
        {"format with punctuation", Video(L"/videos/clip.mov", L"mp4!"), invalid, L""},
        {"format of 17 characters", Video(L"/videos/clip.mov", L"abcdefghijklmnopq"), invalid, L""},
        {"format of 16 characters", Video(L"/videos/clip.mov", L"abcdefghijklmnop"), ToolStatusCode::Ok,
         L"/videos/clip.abcdefghijklmnop"},
        {"relative source", Video(L"clip.mp4", L"mp4"), invalid, L""},
        {"relative folder", Video(L"/videos/clip.mp4", L"mp4", L"exports"), invalid, L""},
        {"options 2", Video(L"/videos/clip.mp4", L"mp4", L"", 2), invalid, L""},
        {"sequence", Sequence(L"/frames/./shots/..", 4), ToolStatusCode::Ok, L"/frames/frame%04d.jpg"},
        {"sequence prefix", Sequence(L"/frames", 4, L"jpg", L"a/b:c. "), ToolStatusCode::Ok, L"/frames/a_b_c%04d.jpg"},
        {"dots and spaces", Sequence(L"/frames", 6, L"png", L". . "), ToolStatusCode::Ok, L"/frames/frame%06d.png"},
        {"control characters", Sequence(L"/frames", 2, L"png", L"a\tb"), ToolStatusCode::Ok, L"/frames/a_b%02d.png"},
        {"no digits", Sequence(L"/frames", 0), invalid, L""},
        {"13 digits", Sequence(L"/frames", 13), invalid, L""},
        {"12 digits", Sequence(L"/frames", 12), ToolStatusCode::Ok, L"/frames/frame%012d.jpg"},
        {"relative sequence folder", Sequence(L"frames", 4), invalid, L""},
        {"kind 3", {3, L"/videos/clip.mp4", L"", L"mp4", L"", 0, 0}, invalid, L""},
        {"not Unicode", Video(std::wstring(L"/videos/clip") + wchar_t(0xD800) + L".mov", L"mp4"),
         ToolStatusCode::Failed, L""},
    };
    for (const auto& c : cases)
    {
        // Starts out filled, so the cases that expect an empty path also prove that a refusal
        // clears what the caller passed in.
        std::wstring path = L"stale";
        const auto status = ResolveMediaOutputPath(c.request, path);
        EXPECT_EQ(status.code, c.code) << c.name;
        EXPECT_EQ(path, c.expected) << c.name;
    }
}

TEST(MediaOutputPath, RefusalsSayWhichPartIsWrongAndTheFormatComesFirst)
{
    std::wstring path;
    EXPECT_EQ(ResolveMediaOutputPath({3, {}, {}, L"mp4", {}, 0, 0}, path).message,
              L"Media output path request is invalid.");
    // Kind and format are both wrong here, and the format's message is the one returned.
    EXPECT_EQ(ResolveMediaOutputPath({3, {}, {}, L"m p4", {}, 0, 0}, path).message,
              L"Choose a valid media output format.");
    EXPECT_EQ(ResolveMediaOutputPath(Video(L"/videos/clip.mp4", L"mp4", L"", 2), path).message,
              L"Media output path options are invalid.");
    EXPECT_EQ(ResolveMediaOutputPath(Video(L"clip.mp4", L"mp4"), path).message, L"Choose a valid source media file.");
    EXPECT_EQ(ResolveMediaOutputPath(Video(L"/videos/clip.mp4", L"mp4", L"exports"), path).message,
              L"Choose a valid media output folder.");
    EXPECT_EQ(ResolveMediaOutputPath(Sequence(L"/frames", 13), path).message,
              L"Choose valid image-sequence output options.");
    // A lone surrogate is no valid character, so the name cannot be converted; that is reported as
    // a failure of preparation, not as a bad source file.
    const auto failed =
        ResolveMediaOutputPath(Video(std::wstring(L"/videos/") + wchar_t(0xDC00) + L".mov", L"mp4"), path);
    EXPECT_EQ(failed.message, L"Media output path could not be prepared.");
    EXPECT_TRUE(failed.detail.empty());
}

} // namespace
