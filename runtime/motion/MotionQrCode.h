#pragma once

#include "runtime/motion/MotionResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// QR Code Model 2 (ISO/IEC 18004) for QR code elements of motion templates, the QR
// code source and the runtime's QR export: one byte-mode segment of the text's UTF-8
// bytes (after an ECI 26 segment when the text is not pure ASCII), at the smallest
// version that holds it at the caller's error-correction level. The grid comes
// without a quiet zone; callers draw their own margin. Pure: no state, no locks.
namespace Orvex::Native::Motion
{

enum class MotionQrErrorCorrectionLevel : std::uint32_t
{
    Low = 1,      // about 7 % of the codewords can be restored
    Medium = 2,   // about 15 %
    Quartile = 3, // about 25 %
    High = 4,     // about 30 %; every value other than 1 to 3 counts as High
};

struct MotionQrCodeMatrix
{
    // Modules a side, 4 × version + 17 (21 to 177); 0 after a failure.
    std::uint32_t Size = 0;
    // Size² entries, row after row (index y × Size + x): 1 dark, 0 light.
    std::vector<std::uint8_t> Modules;
    // Same layout: 1 where the module belongs to a function pattern (finders with
    // their separators, timing, alignment, format and version information, the dark
    // module), 0 for data and error-correction modules.
    std::vector<std::uint8_t> FunctionModules;

    // False outside the grid, and for a grid whose Modules do not hold Size² entries.
    bool IsDark(std::uint32_t x, std::uint32_t y) const noexcept;
};

struct MotionQrCodeResult
{
    MotionResult Result;
    // Empty on failure.
    MotionQrCodeMatrix Matrix;
};

// Spaces, tabs, line breaks, hyphens and underscores are ignored and ASCII letter case
// folded: "l", "low" or "7" give Low, "m", "medium" or "15" Medium, "q", "quartile" or
// "25" Quartile, anything else High.
MotionQrErrorCorrectionLevel ParseMotionQrErrorCorrectionLevel(std::wstring_view text);

// "L", "M", "Q", or "H" for every other value.
std::wstring MotionQrErrorCorrectionLevelName(MotionQrErrorCorrectionLevel level);

// Fails with code 1 when no version holds the text at the level.
MotionQrCodeResult EncodeMotionQrCode(const std::wstring& text, MotionQrErrorCorrectionLevel level);

// Steps of the encoder, for its tests.
namespace QrCodeSteps
{

// Everything after the conversion of the text to UTF-8.
MotionQrCodeResult EncodeMotionQrCodeBytes(std::span<const std::uint8_t> bytes, MotionQrErrorCorrectionLevel level);

// 40 when a line (a row or column of modules, 1 dark) holds dark, light, dark, dark,
// dark, light, dark with four light modules right before or after it inside the line;
// 0 otherwise, and for lines shorter than 7.
int FinderLikePenalty(std::span<const std::uint8_t> line) noexcept;

// The mask penalty of a whole grid: runs, 2×2 blocks, finder-like patterns and the
// dark/light balance.
int MaskPenalty(std::span<const std::uint8_t> modules, int size);

} // namespace QrCodeSteps

} // namespace Orvex::Native::Motion
