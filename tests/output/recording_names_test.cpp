/*
 * Checks how recording files are named: expanding a template, choosing the extension, cleaning the
 * name, and recognising raw or reserved paths. A fixed time from March7 makes the composed names
 * predictable. ComposeRecordingFileName brings the other rules together, and the later tests take
 * the pieces one by one.
 */
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

std::tm March7()
{
    std::tm time{};
    // tm counts years from 1900 and months from zero, so 126 and 2 mean March 2026.
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 2;
    return time;
}

TEST(RecordingFileNames, TemplatesExpandInOrderAndJoinTheLayout)
{
    struct Case
    {
        std::wstring pattern;
        std::wstring destination;
        std::wstring layout;
        std::wstring format;
        bool noSpace;
        std::uint32_t ordinal;
        std::wstring expected;
    };
    // An empty pattern gives date, time and destination, and empty names fall back to "Layout" and
    // "Recording". Without spaces, the " - " after the layout becomes a single "_". Case matters
    // in %mm (minutes, 05) and %MM (month, 03), and the unknown %ccyy stays as written. The
    // destination goes in before $ordinal and $suffix are expanded, so "take $ordinal$suffix"
    // turns into "take 3".
    const Case cases[] = {
        {L"", L"Studio A", L"Main", L"matroska", false, 1, L"Main - 2026-03-07_09-05-02_Studio A.mkv"},
        {L"", L"Studio A", L"Main", L"matroska", true, 1, L"Main_2026-03-07_09-05-02_Studio_A.mkv"},
        {L"", L"", L"", L"", false, 1, L"Layout - 2026-03-07_09-05-02_Recording.mkv"},
        {L"%mm-%MM %ccyy", L"x", L"L", L"mp4", false, 1, L"L - 05-03 %ccyy.mp4"},
        {L"$destination", L"take $ordinal$suffix", L"L", L"MOV", false, 3, L"L - take 3.mov"},
        {L"plain", L"x", L"a:b", L"yuv", false, 7, L"a_b - plain.raw"},
        {L"...", L"x", L"L", L"mpegts", false, 1, L"L - OrvexRecording.ts"},
    };
    for (const Case& c : cases)
    {
        RecordingSessionConfig config;
        config.fileNameTemplate = c.pattern;
        config.destinationName = c.destination;
        config.layoutName = c.layout;
        config.recordingFormat = c.format;
        config.generateFileNameWithoutSpace = c.noSpace;
        EXPECT_EQ(ComposeRecordingFileName(config, March7(), c.ordinal), c.expected);
    }
}

TEST(RecordingFileNames, ExtensionsByContainer)
{
    // Case and a leading dot do not matter, several names share one extension, and an empty
    // container means .mkv.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L".mkv"},          {L"Matroska", L".mkv"}, {L"m2ts", L".ts"}, {L"mpegps", L".mpg"},
        {L"raw-video", L".raw"}, {L"yuv", L".raw"},      {L"mp4", L".mp4"}, {L".MOV", L".mov"},
    };
    for (const auto& [container, extension] : cases)
    {
        EXPECT_EQ(RecordingExtensionFor(container), extension);
    }
}

TEST(RecordingFileNames, SanitizedNames)
{
    // Forbidden characters become "_" one for one. Dots and spaces are trimmed at the end but not
    // at the start, and a name with nothing left gets the fallback. The control character in the
    // last line is kept.
    EXPECT_EQ(SanitizeFileName(L"a:b?c", false), L"a_b_c");
    EXPECT_EQ(SanitizeFileName(L"show. . ", false), L"show");
    EXPECT_EQ(SanitizeFileName(L"....", false), L"OrvexRecording");
    EXPECT_EQ(SanitizeFileName(L" a b", false), L" a b");
    EXPECT_EQ(SanitizeFileName(L" a b", true), L"_a_b");
    EXPECT_EQ(SanitizeFileName(L"a\x01<>|\"*/\\", false), L"a\x01_______");
}

TEST(RecordingFileNames, RawVideoPathsAndSidecars)
{
    EXPECT_TRUE(IsRawVideoRecordingPath("/r/clip.RAW"));
    EXPECT_TRUE(IsRawVideoRecordingPath("/r/clip.Yuv"));
    // The last extension decides. A name like ".raw" has no extension in std::filesystem, so it is
    // not raw video either.
    EXPECT_FALSE(IsRawVideoRecordingPath("/r/clip.raw.mkv"));
    EXPECT_FALSE(IsRawVideoRecordingPath("/r/raw"));
    EXPECT_FALSE(IsRawVideoRecordingPath("/r/.raw"));
    EXPECT_EQ(ComposeRecordingSidecarAudioPath("/r/clip.raw"), std::filesystem::path("/r/clip_audio.wav"));
}

TEST(RecordingFileNames, ReservedPathsCompareByNormalLowerCaseForm)
{
    const std::vector<std::filesystem::path> reserved = {"/rec/show.mkv"};
    // Resolving ".." and lowering the case gives /rec/show.mkv. The whole path has to match, so an
    // added ".part" is a different file, and a null list reserves nothing.
    EXPECT_TRUE(IsReservedRecordingPath(&reserved, "/Rec/A/../Show.MKV"));
    EXPECT_TRUE(IsReservedRecordingPath(&reserved, "/rec/./show.mkv"));
    EXPECT_FALSE(IsReservedRecordingPath(&reserved, "/rec/show.mkv.part"));
    EXPECT_FALSE(IsReservedRecordingPath(nullptr, "/rec/show.mkv"));
}

TEST(RecordingFileNames, ReplaceAllNeverRescansAReplacement)
{
    std::wstring text = L"aXa";
    // The search goes on after the inserted text. If it looked there again, replacing "a" with
    // "aa" would find a new match each time and not end.
    ReplaceAll(text, L"a", L"aa");
    EXPECT_EQ(text, L"aaXaa");
    EXPECT_EQ(TwoDigit(7), L"07");
    // Two digits is the minimum width; longer numbers are not cut.
    EXPECT_EQ(TwoDigit(123), L"123");
}

} // namespace
