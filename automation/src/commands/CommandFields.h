#pragma once

// The parameter form of a command: the ordered fields a binding editor shows and the
// closed choices of each. The field builders of every command family fill these
// records; labels are stored already resolved through the runtime's catalogs.

#include "orvex/runtime/core_domain.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

struct LocalControlCommandOption
{
    std::wstring value;
    std::wstring label;
    // Left empty by the workspace command model.
    std::string detail;
};

struct LocalControlCommandField
{
    std::string key;
    std::wstring label;
    // "choice", "text", "integer", "number", "boolean", "array" or "object".
    std::string type;
    std::wstring defaultValue;
    bool required = false;
    double minimum = 0;
    double maximum = 0;
    std::vector<LocalControlCommandOption> options;
    bool allowEmpty = false;
    // The longest text; for arrays the longest element. 0 sets no limit.
    std::size_t maxLength = 0;
    // The most elements of an array or properties of an object. 0 sets none.
    std::size_t maxItems = 0;
    // An object whose properties are objects themselves.
    bool objectMap = false;
    bool uniqueItems = true;
};

using CommandFieldList = std::vector<LocalControlCommandField>;

// Appends a required field labelled with the key's text and returns it for the caller
// to adjust. The reference is valid until the next append.
LocalControlCommandField& AddRequiredField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                           std::string type);
// A required boolean defaulting to "true", with the choices On then Off.
LocalControlCommandField& AddOnOffField(CommandFieldList& fields, std::string key, std::wstring_view labelKey);
// The same boolean, optional and without a default.
// A field the command may go without.
LocalControlCommandField& AddOptionalField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                           std::string type);
LocalControlCommandField& AddOptionalOnOffField(CommandFieldList& fields, std::string key,
                                                std::wstring_view labelKey);
// "true" On and "false" Off, for booleans built member by member.
std::vector<LocalControlCommandOption> BooleanOptions();

// The wide text of a runtime view; a null view gives the empty text.
std::wstring ViewText(const OrvexRuntimeTextView& view);
// Exact comparison of a view with a wide text.
bool ViewEquals(const OrvexRuntimeTextView& view, std::wstring_view text) noexcept;
bool ViewEmpty(const OrvexRuntimeTextView& view) noexcept;

// The common choice lists, in the snapshot's order.
void AppendCollectionLayouts(LocalControlCommandField& field, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                             std::wstring_view collectionId);
// scene name / source name (#order+1); a source that no row names gives an empty name.
std::wstring InstanceLabel(const OrvexRuntimeCoreDomainSnapshot& snapshot, const OrvexRuntimeCoreSceneView& scene,
                           const OrvexRuntimeCoreSceneItemView& item);
const OrvexRuntimeCoreSourceView* FindSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                             const OrvexRuntimeTextView& id) noexcept;
const OrvexRuntimeCoreSceneView* FindScene(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                           const OrvexRuntimeTextView& id) noexcept;

} // namespace Orvex::Native::Automation
