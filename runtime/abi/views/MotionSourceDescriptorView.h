#pragma once

// The motion source descriptor view: how the host edits the settings of one motion
// source kind for one template, with the template's document embedded when the
// descriptor carries one.

#include "orvex/runtime/motion.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/MotionDocumentView.h"
#include "runtime/motion/MotionSourceDescriptorRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedMotionSourceDescriptor
{
    RuntimeAbiTextOwner texts;
    Motion::MotionSourceDescriptorSnapshot descriptor;
    // Everything the embedded document record points into; freed with the descriptor.
    OwnedMotionDocumentSnapshot document;
    OrvexRuntimeMotionTemplateDocumentSnapshot documentRecord{};
    std::vector<OrvexRuntimeMotionSourceOptionView> templates;
    std::vector<OrvexRuntimeMotionSourceFieldView> fields;
    std::vector<OrvexRuntimeMotionSourceOptionView> bindings;
    std::vector<OrvexRuntimeMotionSourceEventView> events;
    std::vector<OrvexRuntimeMotionSourceOptionView> speechModels;
    std::vector<OrvexRuntimeMotionSourceOptionView> audioBuses;
    std::vector<OrvexRuntimeMotionSourceOptionView> languages;
};

// Fills every field of the record but `size` and `owner` from the owner's descriptor.
void PopulateMotionSourceDescriptor(OwnedMotionSourceDescriptor& owner, OrvexRuntimeMotionSourceDescriptor& record);

// Copies the session's descriptor of the source type and template (the template matched
// after trimming and lower-casing) into a new owner and fills the record, which must be
// empty. fieldsOnly keeps only the source type, item limit and data fields. payloadBytes,
// when given, receives 0 for fieldsOnly and otherwise four times the payload estimate of
// the descriptor's document (the default document when it carries none). A failed copy
// leaves the record untouched; a failure while filling leaves it zeroed with its size.
OrvexRuntimeStatus PrepareMotionSourceDescriptorView(const ApplicationSession& session, std::uint32_t sourceType,
                                                     const std::wstring& templateId,
                                                     OrvexRuntimeMotionSourceDescriptor& record, bool fieldsOnly,
                                                     std::size_t* payloadBytes);

} // namespace Orvex::Native::Runtime
