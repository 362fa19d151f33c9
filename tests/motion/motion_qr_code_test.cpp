#include "runtime/motion/MotionQrCode.h"

#include "tests/support/QrCodeReader.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <numeric>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Level = MotionQrErrorCorrectionLevel;
using Orvex::Tests::ReadQrCode;

std::string Utf8(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

std::wstring Wide(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// A printable ASCII text of the given length that does not repeat quickly.
std::string Filler(std::size_t length)
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
    {
        text[i] = static_cast<char>('!' + (i * 7 + i / 13) % 90);
    }
    return text;
}

std::uint32_t VersionOf(const MotionQrCodeMatrix& matrix)
{
    return (matrix.Size - 17) / 4;
}

// The 15 format bits of the copy around the top-left finder, unmasked: level bits
// (2) and mask (3) above the 10 bits of their BCH code.
int FormatBitsNearTopLeft(const MotionQrCodeMatrix& m)
{
    const auto bit = [&m](std::uint32_t x, std::uint32_t y) { return m.IsDark(x, y) ? 1 : 0; };
    int bits = 0;
    const std::pair<std::uint32_t, std::uint32_t> places[15] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4},
                                                                {8, 5}, {8, 7}, {8, 8}, {7, 8}, {5, 8},
                                                                {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    for (int i = 0; i < 15; ++i)
    {
        bits |= bit(places[i].first, places[i].second) << i;
    }
    return bits ^ 0x5412;
}

int FormatBitsOfTheSplitCopy(const MotionQrCodeMatrix& m)
{
    const std::uint32_t n = m.Size;
    int bits = 0;
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        bits |= (m.IsDark(n - 1 - i, 8) ? 1 : 0) << i;
    }
    for (std::uint32_t i = 8; i < 15; ++i)
    {
        bits |= (m.IsDark(8, n - 15 + i) ? 1 : 0) << i;
    }
    return bits ^ 0x5412;
}

TEST(MotionQrCode, SymbolsReadBackAtEveryLevelAndAcrossVersions)
{
    const std::string texts[] = {
        "https://example.com", Filler(17),
        Filler(100),
        Filler(300), // more than 255 bytes: a 16-bit count field from version 10 on
        Filler(1000),          Utf8(u8"Grüße aus Köln, 東京 and 🎥"),
    };
    for (const Level level : {Level::Low, Level::Medium, Level::Quartile, Level::High})
    {
        for (const std::string& text : texts)
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(level)) + " / " + std::to_string(text.size()));
            std::wstring wide;
            for (std::size_t i = 0; i < text.size();)
            {
                // The texts above are valid UTF-8: decode them into wide characters.
                const auto lead = static_cast<unsigned char>(text[i]);
                const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
                for (int k = 1; k < length; ++k)
                {
                    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
                wide.push_back(static_cast<wchar_t>(code));
                i += static_cast<std::size_t>(length);
            }
            const MotionQrCodeResult encoded = EncodeMotionQrCode(wide, level);
            ASSERT_FALSE(encoded.Result.Failed());
            const MotionQrCodeMatrix& matrix = encoded.Matrix;
            ASSERT_EQ(matrix.Modules.size(), static_cast<std::size_t>(matrix.Size) * matrix.Size);
            ASSERT_EQ(matrix.FunctionModules.size(), matrix.Modules.size());
            EXPECT_EQ(ReadQrCode(matrix.Modules, matrix.Size), text);
            constexpr int levelBits[] = {1, 0, 3, 2};
            EXPECT_EQ((FormatBitsNearTopLeft(matrix) >> 13) & 3, levelBits[static_cast<int>(level) - 1]);
            EXPECT_EQ(FormatBitsNearTopLeft(matrix), FormatBitsOfTheSplitCopy(matrix));
            // The low ten bits are the BCH(15,5) code of the top five.
            const int format = FormatBitsNearTopLeft(matrix);
            int code = format >> 10;
            for (int step = 0; step < 10; ++step)
            {
                code = (code << 1) ^ ((code >> 9) * 0x537);
            }
            EXPECT_EQ(format & 0x3FF, code & 0x3FF);
        }
    }
}

TEST(MotionQrCode, TheMaskWithTheLowestPenaltyIsChosen)
{
    // The masks of these symbols were worked out apart from the encoder, by scoring
    // all eight masked grids with the penalty rules; together they use every mask.
    const struct
    {
        Level level;
        const char* text;
        int mask;
    } cases[] = {
        {Level::Medium, "0123456789", 0},
        {Level::Quartile, "https://example.com", 0},
        {Level::High, "QR", 1},
        {Level::Medium, "mask tie check", 1},
        {Level::Low, "QR", 2},
        {Level::Low, "HELLO WORLD", 3},
        {Level::Medium, "HELLO WORLD", 4},
        {Level::Medium, "a", 5},
        {Level::High, "Hello", 5},
        {Level::Low, "https://example.com", 6},
        {Level::Quartile, "orvex studio pairing code 42", 6},
        {Level::Low, "https://orvex.example/pair?code=ABCDEF123456", 7},
        {Level::High, "0123456789", 7},
        // Two masks score alike (0 and 3, 2 and 7, 6 and 7, 5 and 6, 3 and 7, 1 and 6):
        // the lower one is kept.
        {Level::Low, "tie11", 0},
        {Level::Low, "tie81", 2},
        {Level::Quartile, "tie101", 6},
        {Level::High, "tie129", 5},
        {Level::Low, "tie204", 3},
        {Level::High, "tie352", 1},
    };
    for (const auto& c : cases)
    {
        const MotionQrCodeMatrix m = EncodeMotionQrCode(Wide(c.text), c.level).Matrix;
        EXPECT_EQ((FormatBitsNearTopLeft(m) >> 10) & 7, c.mask) << c.text << " at " << static_cast<int>(c.level);
    }
}

TEST(MotionQrCode, TheSmallestVersionThatHoldsTheTextIsChosen)
{
    const std::wstring accented = Wide(Filler(16)) + L"é"; // 18 UTF-8 bytes and an ECI segment
    struct Case
    {
        std::wstring text;
        Level level;
        std::uint32_t version;
    };
    const Case cases[] = {
        {L"", Level::Low, 1},
        {L"Hello", Level::Medium, 1},
        {Wide(Filler(17)), Level::Low, 1},
        {Wide(Filler(18)), Level::Low, 2},
        {Wide(Filler(16)) + L"e", Level::Low, 1},
        {accented, Level::Low, 2},
        {Wide(Filler(2953)), Level::Low, 40},
        {Wide(Filler(1273)), Level::High, 40},
        {Wide(Filler(255)), Level::Low, 10}, // version 9 holds 230 bytes at Low
        {Wide(Filler(230)), Level::Low, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.size());
        const MotionQrCodeResult encoded = EncodeMotionQrCode(c.text, c.level);
        ASSERT_FALSE(encoded.Result.Failed());
        EXPECT_EQ(encoded.Matrix.Size, 4 * c.version + 17);
        EXPECT_EQ(VersionOf(encoded.Matrix), c.version);
    }
    const MotionQrCodeResult largest = EncodeMotionQrCode(Wide(Filler(2953)), Level::Low);
    EXPECT_EQ(ReadQrCode(largest.Matrix.Modules, largest.Matrix.Size), Filler(2953));
}

TEST(MotionQrCode, TextsBeyondTheLargestVersionFailWithAnEmptyMatrix)
{
    struct Case
    {
        std::wstring text;
        Level level;
    };
    const Case cases[] = {
        {Wide(Filler(2954)), Level::Low},
        {Wide(Filler(1274)), Level::High},
        {Wide(Filler(2951)) + L"é", Level::Low}, // 2953 bytes and the ECI segment
        {Wide(Filler(1274)), static_cast<Level>(0)},
    };
    for (const Case& c : cases)
    {
        const MotionQrCodeResult encoded = EncodeMotionQrCode(c.text, c.level);
        EXPECT_EQ(encoded.Result.Code, MotionErrorCode::InvalidArgument);
        // The message names the payload, so the user sees the generic sentence.
        EXPECT_EQ(encoded.Result.Message, L"Motion operation could not be completed.");
        EXPECT_EQ(encoded.Result.MessageKey, L"status.e489c83d85ffbaa9");
        EXPECT_EQ(encoded.Matrix.Size, 0u);
        EXPECT_TRUE(encoded.Matrix.Modules.empty());
        EXPECT_TRUE(encoded.Matrix.FunctionModules.empty());
        EXPECT_FALSE(encoded.Matrix.IsDark(0, 0));
    }
    // With the ECI segment the largest text at Low is 2952 bytes.
    EXPECT_FALSE(EncodeMotionQrCode(Wide(Filler(2950)) + L"é", Level::Low).Result.Failed());
}

TEST(MotionQrCode, LevelsOutsideOneToThreeEncodeAsHigh)
{
    const MotionQrCodeResult high = EncodeMotionQrCode(L"level check", Level::High);
    for (const auto other : {static_cast<Level>(0), static_cast<Level>(9)})
    {
        const MotionQrCodeResult encoded = EncodeMotionQrCode(L"level check", other);
        EXPECT_EQ(encoded.Matrix.Modules, high.Matrix.Modules);
        EXPECT_EQ(MotionQrErrorCorrectionLevelName(other), L"H");
    }
    EXPECT_EQ(MotionQrErrorCorrectionLevelName(Level::Low), L"L");
    EXPECT_EQ(MotionQrErrorCorrectionLevelName(Level::Medium), L"M");
    EXPECT_EQ(MotionQrErrorCorrectionLevelName(Level::Quartile), L"Q");
    EXPECT_NE(EncodeMotionQrCode(L"level check", Level::Quartile).Matrix.Modules, high.Matrix.Modules);
}

TEST(MotionQrCode, LevelNamesAreReadLeniently)
{
    const std::pair<const wchar_t*, Level> cases[] = {
        {L"l", Level::Low},
        {L"LOW", Level::Low},
        {L"7", Level::Low},
        {L" m ", Level::Medium},
        {L"Medium", Level::Medium},
        {L"15", Level::Medium},
        {L"  QUAR-TILE ", Level::Quartile},
        {L"q_", Level::Quartile},
        {L"2\t5", Level::Quartile},
        {L"h", Level::High},
        {L"high", Level::High},
        {L"30", Level::High},
        {L"", Level::High},
        {L"lo", Level::High},
        {L"quartile!", Level::High},
    };
    for (const auto& [text, level] : cases)
    {
        EXPECT_EQ(ParseMotionQrErrorCorrectionLevel(text), level) << std::string(text, text + std::wcslen(text));
    }
}

TEST(MotionQrCode, FunctionPatternsAreMarkedAndDrawn)
{
    // Raw data modules per version (the standard's count): the rest of the grid is
    // function patterns.
    // Raw data modules per version (the standard's count) and a text length that
    // needs that version at Low: the rest of the grid is function patterns.
    const struct
    {
        std::uint32_t version;
        std::size_t rawDataModules;
        std::size_t length;
    } cases[] = {{1, 208, 1}, {2, 359, 20}, {7, 1568, 140}, {14, 4651, 440}, {40, 29648, 2900}};
    for (const auto& [version, raw, length] : cases)
    {
        const MotionQrCodeResult encoded = EncodeMotionQrCode(Wide(Filler(length)), Level::Low);
        ASSERT_EQ(VersionOf(encoded.Matrix), version) << length;
        const MotionQrCodeMatrix& m = encoded.Matrix;
        const std::size_t functions =
            std::accumulate(m.FunctionModules.begin(), m.FunctionModules.end(), std::size_t{0});
        EXPECT_EQ(functions, static_cast<std::size_t>(m.Size) * m.Size - raw) << version;
        // Finder centres dark, their light rings light, the separators light.
        for (const auto& [x, y] : {std::pair{3u, 3u}, std::pair{m.Size - 4, 3u}, std::pair{3u, m.Size - 4}})
        {
            EXPECT_TRUE(m.IsDark(x, y));
            EXPECT_FALSE(m.IsDark(x + 2, y));
            EXPECT_TRUE(m.IsDark(x + 3, y));
        }
        EXPECT_FALSE(m.IsDark(7, 7));
        EXPECT_TRUE(m.IsDark(8, m.Size - 8)); // the dark module
        for (std::uint32_t i = 8; i < m.Size - 8; ++i)
        {
            EXPECT_EQ(m.IsDark(i, 6), i % 2 == 0);
            EXPECT_EQ(m.IsDark(6, i), i % 2 == 0);
        }
    }
}

TEST(MotionQrCode, VersionInformationCarriesTheVersionAndItsCode)
{
    // The standard's 18-bit version information of versions 7 and 40.
    const std::pair<std::size_t, int> cases[] = {{140, 0x07C94}, {2900, 0x28C69}};
    for (const auto& [length, expected] : cases)
    {
        const MotionQrCodeMatrix m = EncodeMotionQrCode(Wide(Filler(length)), Level::Low).Matrix;
        int beside = 0;
        int below = 0;
        for (std::uint32_t i = 0; i < 18; ++i)
        {
            beside |= (m.IsDark(m.Size - 11 + i % 3, i / 3) ? 1 : 0) << i;
            below |= (m.IsDark(i / 3, m.Size - 11 + i % 3) ? 1 : 0) << i;
        }
        EXPECT_EQ(beside, expected);
        EXPECT_EQ(below, expected);
    }
}

TEST(MotionQrCode, IsDarkIsFalseOutsideTheGridAndForABrokenOne)
{
    MotionQrCodeMatrix m = EncodeMotionQrCode(L"edge", Level::Medium).Matrix;
    ASSERT_EQ(m.Size, 21u);
    EXPECT_TRUE(m.IsDark(0, 0));
    EXPECT_TRUE(m.IsDark(20, 0));
    EXPECT_FALSE(m.IsDark(21, 0));
    EXPECT_FALSE(m.IsDark(0, 21));
    m.Modules.pop_back();
    EXPECT_FALSE(m.IsDark(0, 0));
}

TEST(MotionQrCode, FinderLikePatternsNeedFourLightModulesInsideTheLine)
{
    using QrCodeSteps::FinderLikePenalty;
    using Line = std::vector<std::uint8_t>;
    const Line pattern = {1, 0, 1, 1, 1, 0, 1};
    const auto joined = [](std::initializer_list<Line> parts)
    {
        Line line;
        for (const Line& part : parts)
        {
            line.insert(line.end(), part.begin(), part.end());
        }
        return line;
    };
    const struct
    {
        Line line;
        int points;
    } cases[] = {
        {pattern, 0},                                        // touches both edges: nothing light inside the line
        {joined({{0, 0, 0, 0}, pattern}), 40},               // four light before
        {joined({pattern, {0, 0, 0, 0}}), 40},               // four light after
        {joined({{0, 0, 0, 0}, pattern, {0, 0, 0, 0}}), 40}, // both sides: once
        {joined({{0, 0, 0}, pattern, {0, 0, 0}}), 0},        // three are not enough
        {joined({{0, 0, 0, 0}, pattern, {0, 0, 0, 0}, pattern, {0, 0, 0, 0}}), 80},
        {joined({{0, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 1}}), 0},
        {{1, 0, 1, 1, 1, 0}, 0}, // shorter than 7
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FinderLikePenalty(c.line), c.points) << c.line.size();
    }
}

TEST(MotionQrCode, MaskPenaltyAddsRunsBlocksFindersAndBalance)
{
    using QrCodeSteps::MaskPenalty;
    // All light, 5×5: five runs of five in the rows and in the columns (3 each), 16
    // 2×2 blocks (3 each), and 0 % dark: k = |0 - 250| / 25 = 10.
    EXPECT_EQ(MaskPenalty(std::vector<std::uint8_t>(25, 0), 5), 15 + 15 + 48 + 100);
    // A 6×6 checkerboard: no runs, no blocks, half dark.
    std::vector<std::uint8_t> checkerboard(36);
    for (std::size_t i = 0; i < 36; ++i)
    {
        checkerboard[i] = static_cast<std::uint8_t>((i / 6 + i % 6) % 2);
    }
    EXPECT_EQ(MaskPenalty(checkerboard, 6), 0);
    // All dark, 7×7: runs of seven (5 points) in 14 lines, 36 blocks, and the balance
    // |980 - 490| / 49 = 10.
    EXPECT_EQ(MaskPenalty(std::vector<std::uint8_t>(49, 1), 7), 14 * 5 + 36 * 3 + 100);
}

} // namespace
