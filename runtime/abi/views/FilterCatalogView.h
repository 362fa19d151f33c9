#pragma once

// The filter catalog view: every filter the user can add, with its parameter
// definitions, options, visibility conditions and conditional ranges.

#include "orvex/runtime/core_domain.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/filters/FilterCatalogRecords.h"

#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// The owner of a filled OrvexRuntimeFilterCatalogSnapshot. Every array the record
// hands out is the data of one of these vectors, sized before it is filled.
struct OwnedFilterCatalogSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<Core::FilterCatalogRecord> catalog;
    std::vector<OrvexRuntimeFilterCatalogRecordView> records;
    std::vector<std::vector<OrvexRuntimeFilterParameterDefinitionView>> definitions;
    std::vector<std::vector<std::vector<OrvexRuntimeFilterParameterOptionView>>> options;
    std::vector<std::vector<std::vector<OrvexRuntimeFilterParameterRangeRuleView>>> rangeRules;
    // Condition views and their value lists, one list per parent element.
    std::vector<std::vector<OrvexRuntimeFilterParameterConditionView>> conditions;
    std::vector<std::vector<std::vector<OrvexRuntimeTextView>>> conditionValues;
};

// Fills `views` with one condition view per record and `valueLists` with the value
// texts they point into. Texts go to the current text owner.
void PopulateFilterParameterConditionViews(const std::vector<Core::FilterParameterConditionRecord>& conditions,
                                           std::vector<OrvexRuntimeFilterParameterConditionView>& views,
                                           std::vector<std::vector<OrvexRuntimeTextView>>& valueLists);

// Localizes the owner's catalog copy for the interface language and fills the record
// from it (everything but `owner`, with no favourite or recent marks).
void PopulateFilterCatalogSnapshot(OwnedFilterCatalogSnapshot& owner, OrvexRuntimeFilterCatalogSnapshot& record);

// The whole view: the catalog copied from the session, the record filled and marked
// with the stored favourites and recents. A failed copy leaves the record untouched.
OrvexRuntimeStatus PrepareFilterCatalogView(const ApplicationSession& session,
                                            OrvexRuntimeFilterCatalogSnapshot& record);

} // namespace Orvex::Native::Runtime
