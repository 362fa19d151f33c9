#pragma once

#include "runtime/core/filters/FilterCatalogRecords.h"

#include <string>
#include <string_view>
#include <vector>

// The small set of builders from which the built-in catalog's entries are written.
// They fix which owners a filter accepts, the category it is listed under, and how
// each display text comes from its localization key: every text is the en-US text of
// its key, and an empty key gives an empty text without a look-up. The builders do
// not validate; a wrong default or kind surfaces when default values are built. A
// failed look-up ("Application text is unavailable.") passes through and the
// half-built record is released.
namespace Orvex::Native::Core::FilterCatalogBuilders
{

// The key of an English text under the catalog's hashing rule: "filter." and the
// first 16 lower-case hexadecimal digits of the SHA-256 digest of its UTF-8 bytes.
std::wstring Key(std::wstring_view englishText);

// The en-US text of a key; empty for an empty key.
std::wstring EnglishText(const std::wstring& key);

// Visual, sources; scenes as the flag says; not scene items.
FilterCatalogRecord VisualSource(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                 std::vector<FilterParameterDefinitionRecord> parameters, bool appliesToScenes,
                                 std::wstring categoryKey);

// Visual, sources, scene items and scenes; category "Effect Filters".
FilterCatalogRecord VisualSourceAndSceneItem(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                             std::vector<FilterParameterDefinitionRecord> parameters);

// Visual, scene items only. Note the argument order: parameters third, then the
// category key, then the description key.
FilterCatalogRecord VisualSceneItem(std::wstring kind, std::wstring nameKey,
                                    std::vector<FilterParameterDefinitionRecord> parameters, std::wstring categoryKey,
                                    std::wstring descriptionKey);

// Audio; the source flag set, the other two clear; category "Audio Filters".
FilterCatalogRecord AudioSource(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                std::vector<FilterParameterDefinitionRecord> parameters);

FilterParameterDefinitionRecord Number(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                       double minimum, double maximum, double step);
FilterParameterDefinitionRecord Boolean(std::wstring id, std::wstring labelKey, std::wstring defaultValue);
FilterParameterDefinitionRecord Enum(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                     std::vector<FilterParameterOptionRecord> options);
// A text-valued parameter of the given kind (Text, Color, Asset or Source).
FilterParameterDefinitionRecord Text(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                     FilterParameterKind kind);

// Appends one range rule behind the definition's existing rules and returns it.
FilterParameterDefinitionRecord RangeWhen(FilterParameterDefinitionRecord definition, std::wstring labelKey,
                                          double minimum, double maximum, double step,
                                          std::vector<FilterParameterConditionRecord> conditions);

FilterParameterOptionRecord Option(std::wstring value, std::wstring labelKey,
                                   std::vector<FilterParameterConditionRecord> conditions = {});

FilterParameterConditionRecord When(std::wstring parameterId, std::vector<std::wstring> values);

// Sets the conditions under which the entry itself shows a parameter.
FilterParameterDefinitionRecord Shown(FilterParameterDefinitionRecord definition,
                                      std::vector<FilterParameterConditionRecord> conditions);

} // namespace Orvex::Native::Core::FilterCatalogBuilders
