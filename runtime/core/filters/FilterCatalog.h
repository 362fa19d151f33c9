#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/core/filters/FilterCatalogRecords.h"
#include "runtime/core/filters/FilterProviderRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one entry through which the engine reaches the filter catalog: the merged
// catalog, lookup by kind, whether a filter may join an owner's chain, and the
// parameter values of a filter node (defaults, validation, normalisation). Lookups
// compare the whole kind exactly; no lock is held while a row is read, and a row
// handed out stays alive while its holder keeps it.
namespace Orvex::Native::Core
{

// The merged catalog: the built-in rows followed by those of loaded provider modules.
FilterCatalogSnapshot CoreFilterCatalog();

// The first row of the merged catalog whose kind equals `kind`, or null.
std::shared_ptr<const FilterCatalogRecord> FindCoreFilter(std::wstring_view kind);

// Whether a filter of `kind` may join the chain of an owner of `ownerKind`: audio
// filters only on audio owners (4, 5); visual filters on sources (1, 6), scene items
// (2) or scenes (3) as their target flags allow.
CoreResult ValidateFilterNodeAdmission(FilterNodeOwnerKind ownerKind, std::wstring_view kind);

// Replaces `values` with one value per parameter of the kind, in catalog order, from
// the catalog defaults (Boolean, Double, or Text for the text-valued kinds), then
// returns the validation of the result. A default that does not read in its kind's
// form fails with InternalError and leaves `values` empty.
CoreResult BuildDefaultFilterParameterValues(std::wstring_view kind, std::vector<FilterParameterValueRecord>& values);

// Success, or the first problem of a node's values against the catalog row of `kind`.
CoreResult ValidateFilterParameterValues(std::wstring_view kind, const std::vector<FilterParameterValueRecord>& values);

// Replaces each Enum value whose option is unavailable under the node's other values
// by the first available option, parameter by parameter in catalog order. Values that
// name no option are left for validation.
CoreResult NormalizeFilterParameterValues(std::wstring_view kind, std::vector<FilterParameterValueRecord>& values);

// Whether every condition holds against a node's values (an empty list holds). A
// condition holds when the first value of its controlling parameter, read as text (a
// Boolean as "true" or "false", a Text as it is; any other kind never matches), is one
// of its values; a missing value or a condition without values never holds.
bool FilterConditionsHold(const std::vector<FilterParameterConditionRecord>& conditions,
                          const std::vector<FilterParameterValueRecord>& values);

// Whether an option may be chosen under a node's values.
bool OptionAvailable(const FilterParameterOptionRecord& option, const std::vector<FilterParameterValueRecord>& values);

// The rules above applied to a given row instead of one looked up by kind; the public
// functions call these once they have found the row. `row` may be null (not found).
namespace FilterCatalogDetail
{

// What a failed values check names before the result builder drops it: the English
// sentence and the parameter or kind concerned.
struct FailureFacts
{
    std::wstring message;
    std::wstring detail;
};

CoreResult ValidateAdmission(FilterNodeOwnerKind ownerKind, const FilterCatalogRecord* row, std::wstring_view kind);
CoreResult BuildDefaultValues(const FilterCatalogRecord* row, std::wstring_view kind,
                              std::vector<FilterParameterValueRecord>& values, FailureFacts* facts = nullptr);
CoreResult ValidateValues(const FilterCatalogRecord* row, std::wstring_view kind,
                          const std::vector<FilterParameterValueRecord>& values, FailureFacts* facts = nullptr);
CoreResult NormalizeValues(const FilterCatalogRecord* row, std::wstring_view kind,
                           std::vector<FilterParameterValueRecord>& values, FailureFacts* facts = nullptr);

// Reads a Number default as the platform's wide-text-to-double conversion does, in the
// C locale whatever the process locale: leading white space, a sign, decimal or
// exponent form; the whole text must be used and the result finite.
bool TryReadNumberDefault(const std::wstring& text, double& value);

} // namespace FilterCatalogDetail

} // namespace Orvex::Native::Core
