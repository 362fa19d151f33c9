// The QR code exports: a text encoded for the host's own display, and the matrix
// handed back. They need no runtime.

#include "orvex/runtime/qr_code.h"

#include "foundation/core/Export.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/motion/MotionQrCode.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// A host built against another layout would put the fields elsewhere, so encode refuses a matrix
// whose size differs from this one.
constexpr std::uint32_t QrCodeMatrixSize = sizeof(OrvexRuntimeQrCodeMatrix);

// The modules the matrix points into.
using QrCodeModules = std::vector<std::uint8_t>;

// The record has a null owner, null modules and a zero dimension. Dispose leaves the same state
// behind, so disposing the matrix twice just deletes null the second time.
OrvexRuntimeQrCodeMatrix EmptyQrCodeMatrix() noexcept
{
    OrvexRuntimeQrCodeMatrix matrix{};
    matrix.size = QrCodeMatrixSize;
    return matrix;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_qr_code_encode_implementation(const char16_t* text, OrvexRuntimeQrCodeMatrix* matrix)
{
    if (text == nullptr || matrix == nullptr || matrix->size != QrCodeMatrixSize)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.07fe3b3eae42fbd0"));
    }
    // Whatever the record held is written over, never read or freed.
    *matrix = EmptyQrCodeMatrix();
    const Motion::MotionQrCodeResult encoded =
        Motion::EncodeMotionQrCode(Abi::FromAbiText(text), Motion::MotionQrErrorCorrectionLevel::Quartile);
    const std::uint32_t dimension = encoded.Matrix.Size;
    // The modules must form a full square with one byte each: a dimension of 21 needs 441 entries.
    // The dimension is widened to size_t before it is multiplied.
    if (encoded.Result.Failed() || dimension == 0 ||
        encoded.Matrix.Modules.size() != static_cast<std::size_t>(dimension) * dimension)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.c509b6d00478902d"));
    }
    // The encoder's result dies when this function returns, so the host gets a heap copy that
    // lives until dispose.
    auto modules = std::make_unique<QrCodeModules>(encoded.Matrix.Modules);
    // The status is built while the unique_ptr still holds the modules. After release there are
    // just plain assignments left, so nothing can throw and leak them.
    OrvexRuntimeStatus status = OkStatus();
    matrix->dimension = dimension;
    matrix->modules = modules->data();
    matrix->moduleCount = modules->size();
    matrix->owner = modules.release();
    return status;
}

void orvex_runtime_qr_code_matrix_dispose_implementation(OrvexRuntimeQrCodeMatrix* matrix) noexcept
{
    if (matrix == nullptr)
    {
        return;
    }
    // The owner is cast back without a check, so it must be the vector that encode released or
    // null.
    delete static_cast<QrCodeModules*>(matrix->owner);
    *matrix = EmptyQrCodeMatrix();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_qr_code_encode(const OrvexRuntimeChar16* text,
                                                                        OrvexRuntimeQrCodeMatrix* matrix)
{
    return GuardStatusExport([&] { return orvex_runtime_qr_code_encode_implementation(text, matrix); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_qr_code_matrix_dispose(OrvexRuntimeQrCodeMatrix* matrix)
{
    GuardVoidExport([&] { orvex_runtime_qr_code_matrix_dispose_implementation(matrix); });
}
