/*
 * Feeds small .cube texts to the parser and checks which are accepted, how the entries are laid
 * out as texels and how their numbers become half floats. The fixture writes each text to a file
 * of its own, because ParseCubeLutFile takes a path, and a refused file shows as an empty
 * optional. Most texts are a header followed by the eight lines from EightEntries, with one detail
 * changed.
 */
#include "runtime/graphics/composition/CubeLutFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Graphics::Assets;

// Owns a scratch folder for the length of one test.
class CubeLutFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("orvex-cube-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Each call writes a new file, so one test can parse many texts. The stream is a temporary
    // that closes at the end of its statement, which puts the text on disk before the parser opens
    // it. Binary mode keeps the line ends as given.
    std::optional<CubeLutPayload> Parse(const std::string& text)
    {
        const auto path = folder / ("t" + std::to_string(++counter) + ".cube");
        std::ofstream(path, std::ios::binary) << text;
        return ParseCubeLutFile(path);
    }

    std::filesystem::path folder;
    int counter = 0;
};

// Eight entries of a size-2 table, red fastest; entry i is (i & 1, i >> 1 & 1, i >> 2) scaled.
std::string EightEntries(const std::string& lineEnd = "\n")
{
    std::string text;
    for (int i = 0; i < 8; ++i)
    {
        // Entry 5 becomes "1 0 1 # entry 5". The trailing comment makes each text built from these
        // lines also check that comments are cut off.
        text += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) +
                " # entry " + std::to_string(i) + lineEnd;
    }
    return text;
}

// Takes 16 bits out of a packed texel, red at the bottom and alpha (channel 3) at the top.
std::uint16_t Channel(std::uint64_t texel, int channel)
{
    return static_cast<std::uint16_t>(texel >> (16 * channel));
}

// No file is created here: the answer comes from the path's text alone, whatever its case.
TEST_F(CubeLutFiles, RecognisesTheExtensionOnly)
{
    EXPECT_TRUE(IsCubeLutPath("/luts/grade.cube"));
    EXPECT_TRUE(IsCubeLutPath("/luts/GRADE.CUBE"));
    EXPECT_TRUE(IsCubeLutPath("relative.Cube"));
    EXPECT_FALSE(IsCubeLutPath("/luts/grade.cube.png"));
    EXPECT_FALSE(IsCubeLutPath("/luts/grade.cub"));
    EXPECT_FALSE(IsCubeLutPath("/luts/cube"));
    EXPECT_FALSE(IsCubeLutPath("/luts/.cube")) << "a hidden file name has no extension";
}

TEST_F(CubeLutFiles, LaysEntriesOutAsBlueSlicesSideBySide)
{
    const auto payload = Parse("TITLE \"Grade\"\nLUT_3D_SIZE 2\n" + EightEntries());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->lutSize, 2u);
    // The width is size * size, as the two blue slices of 2 by 2 lie next to each other.
    EXPECT_EQ(payload->width, 4u);
    EXPECT_EQ(payload->height, 2u);
    ASSERT_EQ(payload->texels.size(), 8u);
    // Entry (r, g, b) at column r + 2b, row g.
    for (int i = 0; i < 8; ++i)
    {
        const int r = i & 1, g = (i >> 1) & 1, b = i >> 2;
        // Entry 5 has r 1, g 0 and b 1, so it lands at index 1 + 1 * 2 + 0 * 4 = 3, the last
        // column of the first row.
        const std::uint64_t texel = payload->texels[static_cast<std::size_t>(r + b * 2 + g * 4)];
        EXPECT_EQ(texel, PackHalfRgba(r ? kHalfOne : 0, g ? kHalfOne : 0, b ? kHalfOne : 0, kHalfOne)) << i;
    }
    // Fixed positions, so that the layout is also checked without the index formula above.
    EXPECT_EQ(payload->texels[1], PackHalfRgba(kHalfOne, 0, 0, kHalfOne)) << "second entry at column 1, row 0";
    EXPECT_EQ(payload->texels[2], PackHalfRgba(0, 0, kHalfOne, kHalfOne)) << "fifth entry at column 2, row 0";
    EXPECT_EQ(Channel(payload->texels[0], 3), 0x3C00);
}

TEST_F(CubeLutFiles, AcceptsTheSyntaxVariants)
{
    EXPECT_TRUE(Parse("lut_3d_size 2\n" + EightEntries())) << "keywords ignore case";
    EXPECT_TRUE(Parse("LUT_3D_SIZE 2\r\n" + EightEntries("\r\n"))) << "carriage returns are trimmed";
    EXPECT_TRUE(Parse("LUT_3D_SIZE 3\nLUT_3D_SIZE 2\n" + EightEntries())) << "a later size before entries wins";
    EXPECT_TRUE(Parse("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n" + EightEntries()));
    // A tiny deviation from the unit domain passes; a minimum of 0.001 is refused in the test of
    // malformed files.
    EXPECT_TRUE(Parse("DOMAIN_MAX 1.0000005 1 1\nLUT_3D_SIZE 2\n" + EightEntries()));
    // The numbers in a title must not be taken for an entry, and blank lines between the header
    // and the entries are skipped.
    EXPECT_TRUE(Parse("TITLE any text 1 2 3 4\nLUT_3D_SIZE +2\n\n   \t\n# only a comment\n" + EightEntries()));
    EXPECT_TRUE(Parse("LUT_3D_SIZE\t2\t# trailing\n" + EightEntries()));

    // The substring starts after the first line end, which drops entry 0. The line with the number
    // variants takes its place, so the count stays at eight.
    const auto signs = Parse("LUT_3D_SIZE 2\n.5 -0 +1e-1\n" + EightEntries().substr(EightEntries().find('\n') + 1));
    ASSERT_TRUE(signs);
    // 0x3800 is 0.5, and 0x8000 is zero with its sign kept from "-0".
    EXPECT_EQ(signs->texels[0], PackHalfRgba(0x3800, 0x8000, FloatToHalf(0.1f), kHalfOne));
}

TEST_F(CubeLutFiles, RejectsEveryMalformedFile)
{
    const std::string entries = EightEntries();
    // The search starts in front of the final line end and so finds the one that closes the
    // seventh entry; the + 1 keeps it.
    const std::string seven = entries.substr(0, entries.rfind('\n', entries.size() - 2) + 1);
    // A bad entry stands in for the first good one, so the file still has eight and cannot be
    // refused for its count.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"no size", entries},
        {"size 1", "LUT_3D_SIZE 1\n" + entries},
        {"size 129", "LUT_3D_SIZE 129\n" + entries},
        {"size with two numbers", "LUT_3D_SIZE 2 2\n" + entries},
        {"size not an integer", "LUT_3D_SIZE 2.0\n" + entries},
        {"size without a number", "LUT_3D_SIZE\n" + entries},
        {"size after the first entry", "LUT_3D_SIZE 2\n0 0 0\nLUT_3D_SIZE 2\n" + entries.substr(entries.find('\n') + 1)},
        {"seven entries", "LUT_3D_SIZE 2\n" + seven},
        {"nine entries", "LUT_3D_SIZE 2\n" + entries + "1 1 1\n"},
        {"entry with four numbers", "LUT_3D_SIZE 2\n0 0 0 0\n" + entries.substr(entries.find('\n') + 1)},
        {"entry with two numbers", "LUT_3D_SIZE 2\n0 0\n" + entries.substr(entries.find('\n') + 1)},
        {"unreadable number", "LUT_3D_SIZE 2\n0 0 0x1\n" + entries.substr(entries.find('\n') + 1)},
        {"grouped digits", "LUT_3D_SIZE 2\n0 0 1,5\n" + entries.substr(entries.find('\n') + 1)},
        {"infinite number", "LUT_3D_SIZE 2\n0 0 -inf\n" + entries.substr(entries.find('\n') + 1)},
        {"beyond float range", "LUT_3D_SIZE 2\n0 0 1e40\n" + entries.substr(entries.find('\n') + 1)},
        {"domain maximum 1 1 2", "DOMAIN_MAX 1 1 2\nLUT_3D_SIZE 2\n" + entries},
        {"domain minimum off zero", "DOMAIN_MIN 0 0.001 0\nLUT_3D_SIZE 2\n" + entries},
        {"domain minimum with two numbers", "DOMAIN_MIN 0 0\nLUT_3D_SIZE 2\n" + entries},
        {"domain with four numbers", "DOMAIN_MAX 1 1 1 1\nLUT_3D_SIZE 2\n" + entries},
        {"input range keyword", "LUT_3D_INPUT_RANGE 0 1\nLUT_3D_SIZE 2\n" + entries},
        {"one-dimensional size", "LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n" + entries},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Parse(c.text)) << c.name;
    }
    // A path that cannot be read gives an empty result, not an exception.
    EXPECT_FALSE(ParseCubeLutFile(folder / "missing.cube"));
    EXPECT_FALSE(ParseCubeLutFile(folder)) << "a folder reads as nothing";
}

TEST_F(CubeLutFiles, ConvertsEntriesToHalfPrecision)
{
    // 70000 lies beyond the largest finite half, 65504, and is held there (0x7BFF, or 0xFBFF when
    // negative) instead of becoming infinity. 1e-9 is too small for a half and becomes 0.
    const auto payload = Parse("LUT_3D_SIZE 2\n70000 -70000 1e-9\n" + EightEntries().substr(EightEntries().find('\n') + 1));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->texels[0], PackHalfRgba(0x7BFF, 0xFBFF, 0, kHalfOne));

    // Infinities and NaN give 0, while finite values too large for a half are clamped. Ties round
    // away from zero: 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and gives 0x3C01, and 2^-25,
    // half the smallest subnormal, gives 1. Rounding may carry into the exponent, as 2 - 2^-12
    // does on its way to 0x4000. A negative value that rounds to zero keeps its sign.
    const struct
    {
        float value;
        std::uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0001},
        {-std::ldexp(1.0f, -25), 0x8001},
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -26), 0x8000},
        {std::ldexp(3.0f, -25), 0x0002},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},
        {2.0f - std::ldexp(1.0f, -12), 0x4000},
        {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -26), 0x0400},
        {0.1f, 0x2E66},
    };
    for (const auto& c : cases)
    {
        // Compares bit patterns, so 0x0000 and 0x8000 count as different.
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    }
}

} // namespace
