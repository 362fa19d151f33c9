#pragma once

#include "orvex/tools/tools.h"
#include "tools/src/MediaToolDocumentStore.h"

#include <optional>

// Media tool documents as the interface hands them out, and the submission that
// answers with one.
namespace Orvex::Native::Tools
{

// Fills every field from the snapshot; the descriptor owns copies of all of it.
// Whatever the descriptor held before is not freed.
void PopulateDescriptor(const MediaToolDocumentSnapshot& snapshot, OrvexToolsMediaDocumentDescriptor& descriptor);
void DisposeMediaDocumentDescriptor(OrvexToolsMediaDocumentDescriptor* descriptor) noexcept;

// Submits the document and, on success, describes it as the store left it.
OrvexToolsStatus SubmitMediaDocument(MediaToolDocumentStore& store, const OrvexToolsChar16* documentId,
                                     OrvexToolsMediaDocumentDescriptor& descriptor,
                                     std::optional<MediaToolDocumentKind> expected);

// The mutation an upsert record asks for: every field from the record, enumeration
// values out of range stored as all ones so that the store's checks refuse them.
MediaToolDocumentMutation MutationFromUpsertArgs(const OrvexToolsMediaUpsertArgs& args);

} // namespace Orvex::Native::Tools
