#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>

// Byte figures of a document and of a delta: fixed figures per record, the reserved
// capacity of every list and the storage of every text. The undo history is bounded
// by them and the runtime boundary sizes its payloads with them, so the figures are
// fixed rather than measured.
namespace Orvex::Native::Motion
{

std::uint64_t EstimateDocumentSnapshotBytes(const MotionTemplateDocumentSnapshot& document);
std::uint64_t EstimateDocumentDeltaBytes(const MotionTemplateDocumentDelta& delta);

std::uint64_t EstimateMotionDocumentPayload(const MotionTemplateDocumentSnapshot& document);
std::uint64_t EstimateMotionDeltaPayload(const MotionTemplateDocumentDelta& delta);

} // namespace Orvex::Native::Motion
