#ifndef ORVEX_RUNTIME_QR_CODE_H
#define ORVEX_RUNTIME_QR_CODE_H

/* QR codes for the host's own display (pairing and sharing screens). Neither export
 * needs a runtime; any thread may call them. */

#include "orvex/runtime/types.h"

/* A QR code symbol without its quiet zone: dimension × dimension modules, row after
 * row, one byte a module, 1 dark and 0 light. The host sets size to 32; the runtime
 * fills the rest, writing over whatever it held without freeing it, and the host
 * frees it with orvex_runtime_qr_code_matrix_dispose, which leaves size 32 and
 * every other field zero. */
typedef struct OrvexRuntimeQrCodeMatrix
{
    uint32_t size; /* 32 */
    uint32_t dimension;
    const uint8_t* modules;
    uint64_t moduleCount; /* dimension × dimension */
    void* owner;
} OrvexRuntimeQrCodeMatrix;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeQrCodeMatrix) == 32, "OrvexRuntimeQrCodeMatrix size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQrCodeMatrix, dimension) == 4, "OrvexRuntimeQrCodeMatrix.dimension");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQrCodeMatrix, modules) == 8, "OrvexRuntimeQrCodeMatrix.modules");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQrCodeMatrix, moduleCount) == 16,
                            "OrvexRuntimeQrCodeMatrix.moduleCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeQrCodeMatrix, owner) == 24, "OrvexRuntimeQrCodeMatrix.owner");

/* Encodes a zero-terminated UTF-16 text at error-correction level Q (about a quarter
 * of the symbol can be restored). Code 1 for a null text or matrix or a matrix size
 * other than 32 (the matrix is left as it is), and for a text too long for any QR
 * code (the matrix is left empty). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_qr_code_encode(const OrvexRuntimeChar16* text,
                                                                  OrvexRuntimeQrCodeMatrix* matrix);
/* Null is ignored; disposing an empty matrix again does nothing. */
ORVEX_RUNTIME_API void orvex_runtime_qr_code_matrix_dispose(OrvexRuntimeQrCodeMatrix* matrix);

#endif
