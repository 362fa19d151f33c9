/*
 * Pins the text form of the media tool journal byte for byte, from the header through document and
 * annotation lines to the file on disk. The formatting tests fill snapshots in memory, have them
 * appended to a string and cut the result with Split, so a field that moves or changes its
 * encoding shows up as a mismatch. Text and paths travel as the uppercase hex of their UTF-8
 * bytes, which leaves tab and newline free as separators. The append functions extend the caller's
 * string and must leave it unchanged when they throw. The last test writes real files in a
 * temporary folder and checks what a failed write leaves behind.
 */
#include "tools/src/MediaToolJournalLines.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;

// Keeps empty parts, so n separators give n + 1 parts: "a\n" becomes "a" and "". The tests count
// on this for blank columns and for the part after the last newline.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
        {
            return parts;
        }
        // After a trailing separator start equals text.size(). find then reports npos and substr
        // still accepts that position, so the last part is empty and nothing is thrown.
        start = end + 1;
    }
}

TEST(MediaToolJournalLines, TheHeaderIsFourLines)
{
    EXPECT_EQ(FormatMediaToolJournalHeader(1, 1),
              "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1\nschema=10\nnextDocumentSequence=1\nnextJobId=1\n");
    // 18446744073709551615 is 2^64 - 1. A detour through a signed type would print it as -1.
    EXPECT_EQ(FormatMediaToolJournalHeader(0, 18446744073709551615ull),
              "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1\nschema=10\nnextDocumentSequence=0\n"
              "nextJobId=18446744073709551615\n");
}

TEST(MediaToolJournalLines, ADocumentLineHoldsEveryJournaledFieldInItsPlace)
{
    // The numbers from ScaleWidth to ProgressPercent all differ, and the flags from Overwrite to
    // ExtractSingleFrame alternate, so two neighbours written in the wrong order cannot pass
    // unnoticed.
    MediaToolDocumentSnapshot d;
    d.Id = L"b";
    // One character but two UTF-8 bytes, C3 and A9, so the expected "C3A9" tells UTF-8 output
    // apart from the wide code unit E9.
    d.Name = L"\u00e9";
    d.Kind = MediaToolDocumentKind::SubtitleBurn;
    d.State = MediaToolDocumentState::Running;
    d.InputPath = "/in.mp4";
    d.OutputPath = "/out.mkv";
    d.SubtitlePath = "/s.srt";
    d.OutputFormat = L"mkv";
    d.AspectRatio = L"16:9";
    d.ScaleWidth = 10;
    d.ScaleHeight = 11;
    d.FrameRateNumerator = 12;
    d.FrameRateDenominator = 13;
    d.VideoCodec = 14;
    d.AudioCodec = 15;
    d.EncodingPreset = 16;
    d.Acceleration = 17;
    d.VideoBitrateKbps = 18;
    d.Quality = 19;
    d.AudioBitrateKbps = 20;
    d.AudioSampleRate = 21;
    d.AudioChannels = 22;
    d.TrimStartMs = 23;
    // Above 2^32, so a 32-bit column would come out as 705032704.
    d.TrimEndMs = 5000000000ull;
    d.CropX = 25;
    d.CropY = 26;
    d.CropWidth = 27;
    d.CropHeight = 28;
    d.RotationDegrees = 90;
    d.SequenceStartNumber = 30;
    d.ImageStartMs = 31;
    d.SequenceDurationMs = 32;
    d.Overwrite = true;
    d.IncludeAudio = false;
    d.FastStart = true;
    d.Deinterlace = false;
    d.StreamCopy = true;
    d.CopySubtitles = false;
    d.NormalizeAudio = true;
    d.ExtractSingleFrame = false;
    d.FrameExtractionTimeMs = 41;
    d.JobId = 7;
    d.ProgressPercent = 43;
    d.StatusMessage = L"Ready.";
    d.StatusDetail = L"";
    d.ConversionPreset = 3;
    // Not journaled.
    d.SourceDurationMs = 99;
    d.ProcessedMs = 98;
    d.ElapsedMs = 97;

    std::string out;
    AppendMediaToolDocumentLines(out, d);
    // Calling back() on an empty string is undefined, so this check has to stop the test first.
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    // No key: no U line.
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    // A new journaled field shifts the columns behind it, so this list has to change together with
    // the writer. Hex example: "/in.mp4" is the bytes 2F 69 6E 2E 6D 70 34. The empty StatusDetail
    // keeps its column as "", which holds ConversionPreset in the last place.
    const std::vector<std::string> expected = {"D",
                                               "62",
                                               "C3A9",
                                               "3",
                                               "3",
                                               "2F696E2E6D7034",
                                               "2F6F75742E6D6B76",
                                               "2F732E737274",
                                               "6D6B76",
                                               "31363A39",
                                               "10",
                                               "11",
                                               "12",
                                               "13",
                                               "14",
                                               "15",
                                               "16",
                                               "17",
                                               "18",
                                               "19",
                                               "20",
                                               "21",
                                               "22",
                                               "23",
                                               "5000000000",
                                               "25",
                                               "26",
                                               "27",
                                               "28",
                                               "90",
                                               "30",
                                               "31",
                                               "32",
                                               "1",
                                               "0",
                                               "1",
                                               "0",
                                               "1",
                                               "0",
                                               "1",
                                               "0",
                                               "41",
                                               "7",
                                               "43",
                                               "52656164792E",
                                               "",
                                               "3"};
    // The newline is cut off first, otherwise the last column would read "3\n".
    EXPECT_EQ(Split(std::string_view(out).substr(0, out.size() - 1), '\t'), expected);
}

// The U line repeats the document id in hex, which ties the key to the D line before it. "k.1"
// becomes 6B2E31.
TEST(MediaToolJournalLines, AStatusKeyTravelsInItsOwnLine)
{
    MediaToolDocumentSnapshot d;
    d.Id = L"a";
    d.StatusMessage = L"Ready.";
    d.StatusMessageKey = L"k.1";
    std::string out = "before\n";
    AppendMediaToolDocumentLines(out, d);
    const auto lines = Split(out, '\n');
    // The four parts are the earlier text, the D line, the U line and the empty rest after the
    // final newline.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "before");
    EXPECT_EQ(lines[1].substr(0, 5), "D\t61\t");
    EXPECT_EQ(lines[2], "U\t61\t6B2E31");
    EXPECT_EQ(lines[3], "");
}

TEST(MediaToolJournalLines, APathThatIsNotUtf8LeavesTheOutputAsItWas)
{
    MediaToolDocumentSnapshot d;
    d.Id = L"a";
    // C3 opens a two-byte sequence, but 28 is no continuation byte. A POSIX path holds raw bytes,
    // so the fault surfaces only when the line is formatted.
    d.OutputPath = std::filesystem::path(std::string("/out\xC3\x28.mp4"));
    std::string out = "kept\n";
    EXPECT_THROW(AppendMediaToolDocumentLines(out, d), std::invalid_argument);
    // The tag and the id stand before the output path in a D line, so this also shows that no
    // half-written line stays behind.
    EXPECT_EQ(out, "kept\n");
}

TEST(MediaToolJournalLines, IdsSortByUnsignedCodeUnitsWithPrefixesFirst)
{
    std::vector<std::wstring> ids = {L"b", L"a", L"ab", L"\U0010FFFF", L"B", L"", L"a\u00e9"};
    std::sort(ids.begin(), ids.end(), [](const auto& x, const auto& y) { return MediaToolDocumentIdLess(x, y); });
    const std::vector<std::wstring> expected = {L"", L"B", L"a", L"ab", L"a\u00e9", L"b", L"\U0010FFFF"};
    EXPECT_EQ(ids, expected);
    // A code unit beyond the signed range still sorts last.
    const std::wstring high(1, static_cast<wchar_t>(0x80000000u));
    // Where wchar_t is a signed 32-bit type, 0x80000000 is its lowest value, and a plain
    // comparison would put it before "z". Both directions are checked, so a comparison that holds
    // both ways fails too.
    EXPECT_TRUE(MediaToolDocumentIdLess(L"z", high));
    EXPECT_FALSE(MediaToolDocumentIdLess(high, L"z"));
}

TEST(MediaToolJournalLines, AnnotationEffectsComeWithTheirPropertiesThenTheLayersBottomFirst)
{
    Media::ImageAnnotationEffect effect;
    effect.Id = L"e";
    effect.Name = L"F";
    effect.Kind = Media::ImageAnnotationEffectKind::Levels;
    effect.Enabled = false;
    Media::ImageAnnotationEffectProperty number;
    number.Key = L"k";
    number.Label = L"L";
    // 0.1 has no exact binary form. It is printed with 17 significant digits, enough to read the
    // same double back, while exact values such as 0.5 stay short.
    number.Value = 0.1;
    number.DefaultValue = 0.5;
    number.Minimum = -1;
    number.Maximum = 1e300;
    number.Step = 1;
    number.ColorValue = 1;
    // The largest 32-bit value, which would print as -1 if it were treated as signed.
    number.DefaultColor = 4294967295u;
    // A copy that differs in key and kind only, so its line starts like the first property's
    // except for 63 in place of 6B and 2 in place of 1.
    Media::ImageAnnotationEffectProperty colour = number;
    colour.Key = L"c";
    colour.Kind = Media::ImageAnnotationEffectPropertyKind::Color;
    effect.Properties = {number, colour};

    Media::ImageAnnotationLayer bottom;
    bottom.Id = L"l1";
    bottom.Name = L"A";
    bottom.Locked = true;
    bottom.Opacity = 0.5;
    bottom.Item.Id = L"i";
    bottom.Item.Kind = Media::ImageAnnotationKind::Pencil;
    bottom.Item.Color = 16;
    bottom.Item.BorderColor = 17;
    bottom.Item.Thickness = 2;
    bottom.Item.StartX = 3;
    bottom.Item.StartY = 4;
    bottom.Item.EndX = 5;
    bottom.Item.EndY = 6;
    bottom.Item.Text = L"T";
    bottom.Item.FontFamily = L"S";
    bottom.Item.FontSize = 12.5;
    bottom.Item.FontWeight = 700;
    bottom.Item.FontFlags = 5;
    bottom.Item.Rotation = 45;
    bottom.Item.ImagePath = "/a.png";
    // Points are written as their count followed by x and y pairs, here 2, 1, 2, 0.25, 1e-300. The
    // count tells a reader where the list ends.
    bottom.Item.Points = {{1, 2}, {0.25, 1e-300}};
    Media::ImageAnnotationLayer top;
    top.Id = L"l2";

    std::string out;
    AppendImageAnnotationLines(out, L"d", {effect}, {bottom, top});
    const auto lines = Split(out, '\n');
    // One E line, two P lines, two L lines and the empty part after the last newline.
    ASSERT_EQ(lines.size(), 6u);
    // The hex columns are the document id "d", the effect id "e" and the name "F". Kind, enabled
    // flag and the number of P lines that follow come after them.
    EXPECT_EQ(lines[0], "E\t64\t65\t46\t3\t0\t2");
    EXPECT_EQ(lines[1],
              "P\t64\t65\t6B\t4C\t1\t0.10000000000000001\t0.5\t-1\t1.0000000000000001e+300\t1\t1\t4294967295");
    EXPECT_EQ(lines[2].substr(0, 15), "P\t64\t65\t63\t4C\t2");
    // Columns for members this test leaves alone show their defaults, such as the 1 between
    // thickness 2 and StartX 3.
    const std::vector<std::string> expected = {
        "L", "64", "6C31", "41",   "1",   "1", "0.5", "69",           "1", "16", "17", "2",    "1",     "3", "4", "5",
        "6", "54", "53",   "12.5", "700", "5", "45",  "2F612E706E67", "2", "1",  "2",  "0.25", "1e-300"};
    EXPECT_EQ(Split(lines[3], '\t'), expected);
    EXPECT_EQ(lines[4].substr(0, 9), "L\t64\t6C32");
    EXPECT_EQ(lines[5], "");

    // The effect and its properties come before the layer, so their lines must not reach the
    // output either when the layer's path fails.
    bottom.Item.ImagePath = "/a\xC3\x28.png";
    std::string kept = "kept\n";
    EXPECT_THROW(AppendImageAnnotationLines(kept, L"d", {effect}, {bottom}), std::invalid_argument);
    EXPECT_EQ(kept, "kept\n");
}

// Binary mode compares the bytes as written. A missing file reads as an empty string, so the tests
// ask fs::exists where absence matters.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MediaToolJournalLines, TheJournalFileIsReplacedWholeAndTheTemporaryFileGoes)
{
    namespace fs = std::filesystem;
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path journal = folder.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
    const std::string empty = FormatMediaToolJournalHeader(1, 1);
    // Nothing in this test creates Orvex/Tools, so the write has to make the missing folders
    // itself.
    ASSERT_EQ(WriteMediaToolJournalFile(journal, empty).code, ToolStatusCode::Ok);
    EXPECT_EQ(ReadAll(journal), empty);
    // Shorter than the header it replaces, so leftovers of the old content would show at the end.
    ASSERT_EQ(WriteMediaToolJournalFile(journal, "second\n").code, ToolStatusCode::Ok);
    EXPECT_EQ(ReadAll(journal), "second\n");
    EXPECT_FALSE(fs::exists(fs::path(journal.string() + ".tmp")));

    // A folder where the journal belongs cannot be replaced: nothing is left behind.
    const fs::path occupied = folder.Path() / "occupied";
    // The inner folder keeps the target from being empty, and its survival is checked below.
    fs::create_directories(occupied / "inside");
    const ToolStatus replaced = WriteMediaToolJournalFile(occupied, "x\n");
    EXPECT_EQ(replaced.code, ToolStatusCode::Failed);
    // "atomically" is a technical word: the user reads the plain sentence of the code.
    EXPECT_EQ(replaced.message, L"Tool operation could not be completed.");
    EXPECT_FALSE(fs::exists(fs::path(occupied.string() + ".tmp")));
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));

    // A file where a folder belongs stops the write before anything is written.
    std::ofstream(folder.Path() / "file") << "keep";
    // Both failures carry the code Failed; the message tells whether the replacement or an earlier
    // step went wrong.
    const ToolStatus blocked = WriteMediaToolJournalFile(folder.Path() / "file" / "Tools" / "journal", "x\n");
    EXPECT_EQ(blocked.code, ToolStatusCode::Failed);
    EXPECT_EQ(blocked.message, L"Media tool journal serialization failed.");
    EXPECT_EQ(ReadAll(folder.Path() / "file"), "keep");
}

} // namespace
