// The QR code exports as a host calls them: through the shared library only.

#include "orvex/runtime/qr_code.h"

#include "tests/abi/abi_test_support.h"
#include "tests/support/QrCodeReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

namespace
{

using namespace OrvexAbiTest;
using Orvex::Tests::ReadQrCode;

// Encodes UTF-16 texts through the export and checks the matrix of modules that comes back, using
// a separate reader to decode it where there is text. A test prepares a record, empty or filled
// with a pattern, calls encode, checks the status and disposes what it was given. Three outcomes
// are kept apart: success fills the record, a bad request leaves it untouched, and a text that is
// too long or not valid UTF-16 leaves it empty.
OrvexRuntimeQrCodeMatrix EmptyMatrix()
{
    OrvexRuntimeQrCodeMatrix matrix{};
    matrix.size = 32;
    return matrix;
}

// The span points into the matrix's own memory, so the matrix may be disposed only after this
// returns.
std::optional<std::string> Read(const OrvexRuntimeQrCodeMatrix& matrix)
{
    return ReadQrCode(std::span<const std::uint8_t>(matrix.modules, matrix.moduleCount), matrix.dimension);
}

TEST(QrCodeExports, ATextComesBackAsASymbolAReaderDecodes)
{
    // The second UTF-8 literal is split before its e, which would otherwise be read as one more
    // digit of the hex escape in front of it.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"https://example.com", "https://example.com"},
        {u"Grüße 🎥", "Gr\xC3\xBC\xC3\x9F"
                     "e \xF0\x9F\x8E\xA5"},
        {u"", ""},
    };
    for (const auto& [text, utf8] : cases)
    {
        SCOPED_TRACE(utf8);
        OrvexRuntimeQrCodeMatrix matrix = EmptyMatrix();
        ASSERT_EQ(CodeOf(orvex_runtime_qr_code_encode(text.c_str(), &matrix)), 0u);
        EXPECT_EQ(matrix.size, 32u);
        ASSERT_NE(matrix.modules, nullptr);
        ASSERT_NE(matrix.owner, nullptr);
        EXPECT_EQ(matrix.moduleCount, static_cast<std::uint64_t>(matrix.dimension) * matrix.dimension);
        // A QR symbol has 17 + 4 * version modules a side: 21 for version 1, 25 for version 2.
        EXPECT_EQ((matrix.dimension - 17) % 4, 0u);
        // A module takes a whole byte holding 0 or 1; the modules are not packed into bits.
        EXPECT_TRUE(std::all_of(matrix.modules, matrix.modules + matrix.moduleCount,
                                [](std::uint8_t module) { return module <= 1; }));
        // An empty text still has to give a well-formed matrix, but it is not passed to the
        // reader.
        if (!utf8.empty())
        {
            EXPECT_EQ(Read(matrix), utf8);
        }
        orvex_runtime_qr_code_matrix_dispose(&matrix);
        EXPECT_TRUE(IsClearedWithSize(matrix, 32));
        orvex_runtime_qr_code_matrix_dispose(&matrix);
        EXPECT_TRUE(IsClearedWithSize(matrix, 32));
    }
    orvex_runtime_qr_code_matrix_dispose(nullptr);

    // Level Q: the URL needs version 2 (25 modules), where level L would fit version 1.
    OrvexRuntimeQrCodeMatrix matrix = EmptyMatrix();
    ASSERT_EQ(CodeOf(orvex_runtime_qr_code_encode(u"https://example.com", &matrix)), 0u);
    EXPECT_EQ(matrix.dimension, 25u);
    orvex_runtime_qr_code_matrix_dispose(&matrix);
}

TEST(QrCodeExports, InvalidRequestsAreRefusedAndLeaveTheMatrixAlone)
{
    for (const std::uint32_t size : {0u, 31u, 33u})
    {
        auto matrix = Patterned<OrvexRuntimeQrCodeMatrix>(size);
        const auto before = matrix;
        OrvexRuntimeStatus status = orvex_runtime_qr_code_encode(u"text", &matrix);
        EXPECT_EQ(status.code, 1u) << size;
        EXPECT_EQ(Text(status.message), u"QR code data is invalid.");
        orvex_runtime_status_dispose(&status);
        EXPECT_TRUE(SameBytes(matrix, before)) << size;
    }
    // The size is valid this time, so the refusal comes from the null text, and the pattern still
    // has to survive it.
    auto matrix = Patterned<OrvexRuntimeQrCodeMatrix>(32);
    const auto before = matrix;
    OrvexRuntimeStatus status = orvex_runtime_qr_code_encode(nullptr, &matrix);
    EXPECT_EQ(status.code, 1u);
    EXPECT_EQ(Text(status.message), u"QR code data is invalid.");
    orvex_runtime_status_dispose(&status);
    EXPECT_TRUE(SameBytes(matrix, before));
    EXPECT_EQ(CodeOf(orvex_runtime_qr_code_encode(u"text", nullptr)), 1u);
}

// Tests both sides of the limit: 1663 characters, one byte each, fit, and one more does not.
TEST(QrCodeExports, ATextTooLongForAnySymbolLeavesTheMatrixEmpty)
{
    // 1663 bytes is the most version 40 holds at level Q.
    const std::u16string longest(1663, u'q');
    OrvexRuntimeQrCodeMatrix matrix = EmptyMatrix();
    ASSERT_EQ(CodeOf(orvex_runtime_qr_code_encode(longest.c_str(), &matrix)), 0u);
    // Version 40 has 17 + 4 * 40 = 177 modules a side.
    EXPECT_EQ(matrix.dimension, 177u);
    orvex_runtime_qr_code_matrix_dispose(&matrix);

    // The record is written over, never read: its earlier contents do not matter.
    matrix = Patterned<OrvexRuntimeQrCodeMatrix>(32);
    const std::u16string tooLong(1664, u'q');
    OrvexRuntimeStatus status = orvex_runtime_qr_code_encode(tooLong.c_str(), &matrix);
    EXPECT_EQ(status.code, 1u);
    EXPECT_EQ(Text(status.message), u"QR code could not be generated.");
    orvex_runtime_status_dispose(&status);
    // Unlike a refused request, this failure empties the record, so the pattern is gone and there
    // is nothing left to free.
    EXPECT_TRUE(IsClearedWithSize(matrix, 32));
    orvex_runtime_qr_code_matrix_dispose(&matrix);
    EXPECT_TRUE(IsClearedWithSize(matrix, 32));
}

TEST(QrCodeExports, InvalidUtf16IsTheBoundaryFailure)
{
    // 0xD800 opens a surrogate pair, but the terminator follows instead of the second half.
    const char16_t loneSurrogate[] = {u'a', char16_t(0xD800), u'\0'};
    OrvexRuntimeQrCodeMatrix matrix = EmptyMatrix();
    OrvexRuntimeStatus status = orvex_runtime_qr_code_encode(loneSurrogate, &matrix);
    EXPECT_EQ(status.code, 8u);
    EXPECT_EQ(Text(status.message), u"The operation could not be completed.");
    orvex_runtime_status_dispose(&status);
    EXPECT_TRUE(IsClearedWithSize(matrix, 32));
}

} // namespace
