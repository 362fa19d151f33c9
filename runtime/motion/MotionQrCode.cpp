#include "runtime/motion/MotionQrCode.h"

#include "foundation/text/Ascii.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

constexpr int kMinimumVersion = 1;
constexpr int kMaximumVersion = 40;

// Error-correction characteristics of the standard, by level (L, M, Q, H) and
// version; index 0 is unused.
constexpr std::int8_t kEccCodewordsPerBlock[4][41] = {
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

constexpr std::int8_t kErrorCorrectionBlocks[4][41] = {
    {-1, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8,  9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// The standard's rows and columns of alignment pattern centres, by version: evenly
// spaced from the far side back to 6, the step rounded up to an even number (version
// 32 is the one exception).
std::array<std::vector<int>, 41> BuildAlignmentCentres()
{
    std::array<std::vector<int>, 41> table;
    for (int version = 2; version <= kMaximumVersion; ++version)
    {
        const int count = version / 7 + 2;
        const int size = 4 * version + 17;
        const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
        std::vector<int>& centres = table[static_cast<std::size_t>(version)];
        centres.assign(static_cast<std::size_t>(count), 6);
        for (int index = count - 1, position = size - 7; index >= 1; --index, position -= step)
        {
            centres[static_cast<std::size_t>(index)] = position;
        }
    }
    return table;
}

const std::array<std::vector<int>, 41> kAlignmentCentres = BuildAlignmentCentres();

int LevelIndex(MotionQrErrorCorrectionLevel level) noexcept
{
    switch (level)
    {
    case MotionQrErrorCorrectionLevel::Low:
        return 0;
    case MotionQrErrorCorrectionLevel::Medium:
        return 1;
    case MotionQrErrorCorrectionLevel::Quartile:
        return 2;
    default:
        return 3;
    }
}

// The two format bits of the level (L 01, M 00, Q 11, H 10).
int LevelFormatBits(int levelIndex) noexcept
{
    constexpr int bits[4] = {1, 0, 3, 2};
    return bits[levelIndex];
}

// Modules left for data and error correction once the function patterns are placed.
int RawDataModules(int version) noexcept
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2)
    {
        const int alignment = version / 7 + 2;
        modules -= (25 * alignment - 10) * alignment - 55;
        if (version >= 7)
        {
            modules -= 36;
        }
    }
    return modules;
}

int DataCodewords(int version, int levelIndex) noexcept
{
    return RawDataModules(version) / 8 -
           kEccCodewordsPerBlock[levelIndex][version] * kErrorCorrectionBlocks[levelIndex][version];
}

class BitStream
{
public:
    void Append(std::uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit)
        {
            bits_.push_back(static_cast<std::uint8_t>((value >> bit) & 1u));
        }
    }

    std::size_t Size() const noexcept { return bits_.size(); }

    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> bytes(bits_.size() / 8, 0);
        for (std::size_t index = 0; index < bits_.size(); ++index)
        {
            bytes[index / 8] |= static_cast<std::uint8_t>(bits_[index] << (7 - index % 8));
        }
        return bytes;
    }

private:
    std::vector<std::uint8_t> bits_;
};

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b) noexcept
{
    unsigned product = 0;
    for (int bit = 7; bit >= 0; --bit)
    {
        product = (product << 1) ^ ((product >> 7) * 0x11D);
        product ^= ((b >> bit) & 1u) * a;
    }
    return static_cast<std::uint8_t>(product);
}

// The coefficients (highest power first, leading 1 left out) of the generator
// polynomial (x - a^0)(x - a^1)...(x - a^(degree-1)), a = 2.
std::vector<std::uint8_t> ReedSolomonGenerator(int degree)
{
    std::vector<std::uint8_t> coefficients(static_cast<std::size_t>(degree), 0);
    coefficients.back() = 1;
    std::uint8_t root = 1;
    for (int factor = 0; factor < degree; ++factor)
    {
        for (std::size_t index = 0; index < coefficients.size(); ++index)
        {
            coefficients[index] = GfMultiply(coefficients[index], root);
            if (index + 1 < coefficients.size())
            {
                coefficients[index] ^= coefficients[index + 1];
            }
        }
        root = GfMultiply(root, 0x02);
    }
    return coefficients;
}

std::vector<std::uint8_t> ReedSolomonRemainder(std::span<const std::uint8_t> data,
                                               const std::vector<std::uint8_t>& generator)
{
    std::vector<std::uint8_t> remainder(generator.size(), 0);
    for (const std::uint8_t byte : data)
    {
        const std::uint8_t factor = byte ^ remainder.front();
        std::rotate(remainder.begin(), remainder.begin() + 1, remainder.end());
        remainder.back() = 0;
        for (std::size_t index = 0; index < remainder.size(); ++index)
        {
            remainder[index] ^= GfMultiply(generator[index], factor);
        }
    }
    return remainder;
}

// The data codewords split into the version's blocks, each followed by its
// error-correction codewords, interleaved as the symbol carries them.
std::vector<std::uint8_t> InterleaveWithErrorCorrection(const std::vector<std::uint8_t>& data, int version,
                                                        int levelIndex)
{
    const int blockCount = kErrorCorrectionBlocks[levelIndex][version];
    const int eccLength = kEccCodewordsPerBlock[levelIndex][version];
    const int rawCodewords = RawDataModules(version) / 8;
    const int shortBlocks = blockCount - rawCodewords % blockCount;
    const int shortDataLength = rawCodewords / blockCount - eccLength;
    const std::vector<std::uint8_t> generator = ReedSolomonGenerator(eccLength);

    std::vector<std::span<const std::uint8_t>> dataBlocks;
    std::vector<std::vector<std::uint8_t>> eccBlocks;
    std::size_t offset = 0;
    for (int block = 0; block < blockCount; ++block)
    {
        const std::size_t length = static_cast<std::size_t>(shortDataLength + (block < shortBlocks ? 0 : 1));
        const std::span<const std::uint8_t> part(data.data() + offset, length);
        dataBlocks.push_back(part);
        eccBlocks.push_back(ReedSolomonRemainder(part, generator));
        offset += length;
    }

    std::vector<std::uint8_t> codewords;
    codewords.reserve(static_cast<std::size_t>(rawCodewords));
    for (std::size_t column = 0; column <= static_cast<std::size_t>(shortDataLength); ++column)
    {
        for (const auto& block : dataBlocks)
        {
            if (column < block.size())
            {
                codewords.push_back(block[column]);
            }
        }
    }
    for (std::size_t column = 0; column < static_cast<std::size_t>(eccLength); ++column)
    {
        for (const auto& block : eccBlocks)
        {
            codewords.push_back(block[column]);
        }
    }
    return codewords;
}

struct MutableQrMatrix
{
    explicit MutableQrMatrix(int size)
        : Size(size), Modules(static_cast<std::size_t>(size * size), 0),
          FunctionModules(static_cast<std::size_t>(size * size), 0)
    {
    }

    std::size_t Index(int x, int y) const noexcept { return static_cast<std::size_t>(y * Size + x); }

    void SetFunction(int x, int y, bool dark) noexcept
    {
        Modules[Index(x, y)] = dark ? 1 : 0;
        FunctionModules[Index(x, y)] = 1;
    }

    std::int32_t Size;
    std::vector<std::uint8_t> Modules;
    std::vector<std::uint8_t> FunctionModules;
};

// The 7×7 finder (dark ring, light ring, dark 3×3 centre) with its light separator,
// clipped to the symbol.
void DrawFinderPattern(MutableQrMatrix& matrix, int left, int top) noexcept
{
    for (int dy = -1; dy <= 7; ++dy)
    {
        for (int dx = -1; dx <= 7; ++dx)
        {
            const int x = left + dx;
            const int y = top + dy;
            if (x < 0 || y < 0 || x >= matrix.Size || y >= matrix.Size)
            {
                continue;
            }
            const int distance = std::max(std::abs(dx - 3), std::abs(dy - 3));
            matrix.SetFunction(x, y, distance != 2 && distance != 4);
        }
    }
}

void DrawAlignmentPattern(MutableQrMatrix& matrix, int centreX, int centreY) noexcept
{
    for (int dy = -2; dy <= 2; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            matrix.SetFunction(centreX + dx, centreY + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    }
}

// Both copies of the 15 format bits (level and mask with their BCH code, XORed with
// 0x5412), and the dark module.
void DrawFormatBits(MutableQrMatrix& matrix, int levelIndex, int mask) noexcept
{
    const int data = (LevelFormatBits(levelIndex) << 3) | mask;
    int remainder = data;
    for (int step = 0; step < 10; ++step)
    {
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    }
    const int bits = ((data << 10) | remainder) ^ 0x5412;
    const auto bit = [bits](int index) { return ((bits >> index) & 1) != 0; };
    const int size = matrix.Size;

    for (int index = 0; index <= 5; ++index)
    {
        matrix.SetFunction(8, index, bit(index));
    }
    matrix.SetFunction(8, 7, bit(6));
    matrix.SetFunction(8, 8, bit(7));
    matrix.SetFunction(7, 8, bit(8));
    for (int index = 9; index < 15; ++index)
    {
        matrix.SetFunction(14 - index, 8, bit(index));
    }

    for (int index = 0; index < 8; ++index)
    {
        matrix.SetFunction(size - 1 - index, 8, bit(index));
    }
    for (int index = 8; index < 15; ++index)
    {
        matrix.SetFunction(8, size - 15 + index, bit(index));
    }
    matrix.SetFunction(8, size - 8, true);
}

// The 6-bit version with its BCH(18,6) code, in the two 6×3 blocks beside the
// top-right and bottom-left finders.
void DrawVersionInformation(MutableQrMatrix& matrix, int version) noexcept
{
    int remainder = version;
    for (int step = 0; step < 12; ++step)
    {
        remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    }
    const int bits = (version << 12) | remainder;
    for (int index = 0; index < 18; ++index)
    {
        const bool dark = ((bits >> index) & 1) != 0;
        const int along = matrix.Size - 11 + index % 3;
        const int across = index / 3;
        matrix.SetFunction(along, across, dark);
        matrix.SetFunction(across, along, dark);
    }
}

void DrawFunctionPatterns(MutableQrMatrix& matrix, int version, int levelIndex) noexcept
{
    const int size = matrix.Size;
    DrawFinderPattern(matrix, 0, 0);
    DrawFinderPattern(matrix, size - 7, 0);
    DrawFinderPattern(matrix, 0, size - 7);
    for (int index = 8; index < size - 8; ++index)
    {
        matrix.SetFunction(6, index, index % 2 == 0);
        matrix.SetFunction(index, 6, index % 2 == 0);
    }
    const std::vector<int>& centres = kAlignmentCentres[static_cast<std::size_t>(version)];
    const std::size_t count = centres.size();
    for (std::size_t row = 0; row < count; ++row)
    {
        for (std::size_t column = 0; column < count; ++column)
        {
            const bool overlapsFinder =
                (row == 0 && column == 0) || (row == 0 && column == count - 1) || (row == count - 1 && column == 0);
            if (!overlapsFinder)
            {
                DrawAlignmentPattern(matrix, centres[column], centres[row]);
            }
        }
    }
    DrawFormatBits(matrix, levelIndex, 0);
    if (version >= 7)
    {
        DrawVersionInformation(matrix, version);
    }
}

// Two-module-wide columns from the right edge leftwards, alternately upwards and
// downwards, skipping the timing column and every function module. Remainder bits
// stay light.
void PlaceCodewords(MutableQrMatrix& matrix, const std::vector<std::uint8_t>& codewords) noexcept
{
    const int size = matrix.Size;
    const std::size_t totalBits = codewords.size() * 8;
    std::size_t next = 0;
    for (int right = size - 1; right >= 1; right -= 2)
    {
        if (right == 6)
        {
            right = 5;
        }
        const bool upwards = ((right + 1) & 2) == 0;
        for (int step = 0; step < size; ++step)
        {
            const int y = upwards ? size - 1 - step : step;
            for (int x = right; x >= right - 1; --x)
            {
                const std::size_t index = matrix.Index(x, y);
                if (matrix.FunctionModules[index] == 0 && next < totalBits)
                {
                    matrix.Modules[index] = (codewords[next / 8] >> (7 - next % 8)) & 1u;
                    ++next;
                }
            }
        }
    }
}

bool MaskApplies(int mask, int row, int column) noexcept
{
    switch (mask)
    {
    case 0:
        return (row + column) % 2 == 0;
    case 1:
        return row % 2 == 0;
    case 2:
        return column % 3 == 0;
    case 3:
        return (row + column) % 3 == 0;
    case 4:
        return (row / 2 + column / 3) % 2 == 0;
    case 5:
        return (row * column) % 2 + (row * column) % 3 == 0;
    case 6:
        return ((row * column) % 2 + (row * column) % 3) % 2 == 0;
    default:
        return ((row * column) % 3 + row + column) % 2 == 0;
    }
}

void ApplyMask(MutableQrMatrix& matrix, int mask) noexcept
{
    for (int y = 0; y < matrix.Size; ++y)
    {
        for (int x = 0; x < matrix.Size; ++x)
        {
            const std::size_t index = matrix.Index(x, y);
            if (matrix.FunctionModules[index] == 0 && MaskApplies(mask, y, x))
            {
                matrix.Modules[index] ^= 1u;
            }
        }
    }
}

// Runs of five or more modules of one colour in the line: 3 points, and 1 more for
// every module beyond the fifth.
int RunPenalty(std::span<const std::uint8_t> line) noexcept
{
    int points = 0;
    std::size_t start = 0;
    for (std::size_t index = 1; index <= line.size(); ++index)
    {
        if (index == line.size() || line[index] != line[start])
        {
            const std::size_t run = index - start;
            if (run >= 5)
            {
                points += 3 + static_cast<int>(run - 5);
            }
            start = index;
        }
    }
    return points;
}

constexpr std::wstring_view kQrTooLarge =
    L"QR Code payload is too large for native Model 2 byte-mode encoding at the selected error-correction level.";
constexpr std::wstring_view kQrNotEncoded =
    L"QR Code payload could not be encoded at the selected error-correction level.";

MotionQrCodeResult Failure(std::wstring_view message)
{
    MotionQrCodeResult result;
    result.Result = MotionFailure(MotionErrorCode::InvalidArgument, std::wstring(message));
    return result;
}

void AppendUtf8(std::vector<std::uint8_t>& out, std::uint32_t code)
{
    if (code < 0x80)
    {
        out.push_back(static_cast<std::uint8_t>(code));
    }
    else if (code < 0x800)
    {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (code >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (code >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<std::uint8_t>(0xF0 | ((code >> 18) & 0x07)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
}

} // namespace

bool MotionQrCodeMatrix::IsDark(std::uint32_t x, std::uint32_t y) const noexcept
{
    if (x >= Size || y >= Size || Modules.size() != static_cast<std::size_t>(Size) * Size)
    {
        return false;
    }
    return Modules[static_cast<std::size_t>(y) * Size + x] != 0;
}

MotionQrErrorCorrectionLevel ParseMotionQrErrorCorrectionLevel(std::wstring_view text)
{
    std::wstring word;
    for (const wchar_t c : text)
    {
        if (c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' || c == L'-' || c == L'_')
        {
            continue;
        }
        word.push_back(Core::Text::AsciiLower(c));
    }
    if (word == L"l" || word == L"low" || word == L"7")
    {
        return MotionQrErrorCorrectionLevel::Low;
    }
    if (word == L"m" || word == L"medium" || word == L"15")
    {
        return MotionQrErrorCorrectionLevel::Medium;
    }
    if (word == L"q" || word == L"quartile" || word == L"25")
    {
        return MotionQrErrorCorrectionLevel::Quartile;
    }
    return MotionQrErrorCorrectionLevel::High;
}

std::wstring MotionQrErrorCorrectionLevelName(MotionQrErrorCorrectionLevel level)
{
    constexpr const wchar_t* names[4] = {L"L", L"M", L"Q", L"H"};
    return names[LevelIndex(level)];
}

MotionQrCodeResult EncodeMotionQrCode(const std::wstring& text, MotionQrErrorCorrectionLevel level)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        std::uint32_t code = static_cast<std::uint32_t>(text[index]);
        if (code >= 0xD800 && code <= 0xDBFF && index + 1 < text.size())
        {
            const auto low = static_cast<std::uint32_t>(text[index + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++index;
            }
        }
        AppendUtf8(bytes, code);
    }
    return QrCodeSteps::EncodeMotionQrCodeBytes(bytes, level);
}

namespace QrCodeSteps
{

MotionQrCodeResult EncodeMotionQrCodeBytes(std::span<const std::uint8_t> bytes, MotionQrErrorCorrectionLevel level)
{
    const int levelIndex = LevelIndex(level);
    const bool needsEci = std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; });
    int version = 0;
    int countBits = 0;
    for (int candidate = kMinimumVersion; candidate <= kMaximumVersion; ++candidate)
    {
        const int bitsForCount = candidate <= 9 ? 8 : 16;
        const std::size_t needed =
            (needsEci ? 12u : 0u) + 4u + static_cast<std::size_t>(bitsForCount) + 8u * bytes.size();
        if (bytes.size() < (std::size_t{1} << bitsForCount) &&
            needed <= 8u * static_cast<std::size_t>(DataCodewords(candidate, levelIndex)))
        {
            version = candidate;
            countBits = bitsForCount;
            break;
        }
    }
    if (version == 0)
    {
        return Failure(kQrTooLarge);
    }

    BitStream stream;
    if (needsEci)
    {
        stream.Append(0x7, 4);
        stream.Append(26, 8);
    }
    stream.Append(0x4, 4);
    stream.Append(static_cast<std::uint32_t>(bytes.size()), countBits);
    for (const std::uint8_t byte : bytes)
    {
        stream.Append(byte, 8);
    }
    const std::size_t capacity = 8u * static_cast<std::size_t>(DataCodewords(version, levelIndex));
    if (stream.Size() > capacity)
    {
        return Failure(kQrNotEncoded);
    }
    stream.Append(0, static_cast<int>(std::min<std::size_t>(4, capacity - stream.Size())));
    stream.Append(0, static_cast<int>((8 - stream.Size() % 8) % 8));
    for (std::uint32_t pad = 0xEC; stream.Size() < capacity; pad ^= 0xEC ^ 0x11)
    {
        stream.Append(pad, 8);
    }

    const int size = 4 * version + 17;
    MutableQrMatrix grid(size);
    DrawFunctionPatterns(grid, version, levelIndex);
    PlaceCodewords(grid, InterleaveWithErrorCorrection(stream.Bytes(), version, levelIndex));

    // The mask with the lowest penalty; a tie keeps the lower mask number.
    MutableQrMatrix best = grid;
    int bestPenalty = -1;
    for (int mask = 0; mask < 8; ++mask)
    {
        MutableQrMatrix candidate = grid;
        ApplyMask(candidate, mask);
        DrawFormatBits(candidate, levelIndex, mask);
        const int penalty = MaskPenalty(candidate.Modules, size);
        if (bestPenalty < 0 || penalty < bestPenalty)
        {
            bestPenalty = penalty;
            best = std::move(candidate);
        }
    }

    MotionQrCodeResult result;
    result.Result = OkMotionResult();
    result.Matrix.Size = static_cast<std::uint32_t>(size);
    result.Matrix.Modules = std::move(best.Modules);
    result.Matrix.FunctionModules = std::move(best.FunctionModules);
    return result;
}

int FinderLikePenalty(std::span<const std::uint8_t> line) noexcept
{
    constexpr std::uint8_t pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    if (line.size() < 7)
    {
        return 0;
    }
    const auto lightRun = [&line](std::size_t from)
    {
        return from + 4 <= line.size() &&
               std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                           line.begin() + static_cast<std::ptrdiff_t>(from + 4), [](std::uint8_t m) { return m == 0; });
    };
    int points = 0;
    for (std::size_t start = 0; start + 7 <= line.size(); ++start)
    {
        if (!std::equal(std::begin(pattern), std::end(pattern), line.begin() + static_cast<std::ptrdiff_t>(start)))
        {
            continue;
        }
        if ((start >= 4 && lightRun(start - 4)) || lightRun(start + 7))
        {
            points += 40;
        }
    }
    return points;
}

int MaskPenalty(std::span<const std::uint8_t> modules, int size)
{
    const auto n = static_cast<std::size_t>(size);
    int points = 0;
    std::vector<std::uint8_t> column(n);
    for (std::size_t y = 0; y < n; ++y)
    {
        const std::span<const std::uint8_t> row = modules.subspan(y * n, n);
        points += RunPenalty(row) + FinderLikePenalty(row);
    }
    for (std::size_t x = 0; x < n; ++x)
    {
        for (std::size_t y = 0; y < n; ++y)
        {
            column[y] = modules[y * n + x];
        }
        points += RunPenalty(column) + FinderLikePenalty(column);
    }
    for (std::size_t y = 0; y + 1 < n; ++y)
    {
        for (std::size_t x = 0; x + 1 < n; ++x)
        {
            const std::uint8_t colour = modules[y * n + x];
            if (modules[y * n + x + 1] == colour && modules[(y + 1) * n + x] == colour &&
                modules[(y + 1) * n + x + 1] == colour)
            {
                points += 3;
            }
        }
    }
    const long long dark = std::count(modules.begin(), modules.end(), std::uint8_t{1});
    const long long total = static_cast<long long>(n * n);
    points += 10 * static_cast<int>(std::llabs(20 * dark - 10 * total) / total);
    return points;
}

} // namespace QrCodeSteps

} // namespace Orvex::Native::Motion
