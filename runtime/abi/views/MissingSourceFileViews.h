#pragma once

// The missing files and the folder search's matches as the host reads them: element
// arrays whose texts the owner keeps until the matching dispose.

#include "orvex/runtime/core_edits.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"

#include <vector>

namespace Orvex::Native::Runtime
{

struct OwnedMissingSourceFiles
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeMissingSourceFileView> entries;
};

struct OwnedMissingSourceFileMatches
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeMissingSourceFileMatchView> matches;
};

// One row each, its texts kept by `texts`.
void FillMissingSourceFileView(const Core::MissingSourceFileRecord& row, RuntimeAbiTextOwner& texts,
                               OrvexRuntimeMissingSourceFileView& view);
void FillMissingSourceFileMatchView(const Core::MissingSourceFileMatchRecord& row, RuntimeAbiTextOwner& texts,
                                    OrvexRuntimeMissingSourceFileMatchView& view);

// Fill the record (owner included) from the rows; the record is untouched when a text
// cannot be converted, which throws.
void PopulateMissingSourceFilesView(const std::vector<Core::MissingSourceFileRecord>& rows,
                                    OrvexRuntimeMissingSourceFilesSnapshot& record);
void PopulateMissingSourceFileMatchView(const std::vector<Core::MissingSourceFileMatchRecord>& rows,
                                        OrvexRuntimeMissingSourceFileMatchSnapshot& record);

} // namespace Orvex::Native::Runtime
