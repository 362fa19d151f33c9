#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The effect vocabulary: effect kinds, their aliases, display names and placement,
// the effect property keys with their stored names, which keys each kind allows, the
// defaults of a new effect, the normalization of property values and the node
// reference rules of Fit To Text and Follow Transform effects. Stateless.
namespace Orvex::Native::Motion
{

// Trimmed; "Effect" when nothing is left.
std::wstring NormalizeEffectKind(std::wstring_view kind);
// NormalizeEffectKind, then "Image Fill", "Fit To Text", "Follow Transform" and
// "Texture Flip" become their one-word kinds.
std::wstring NormalizeEffectKindForDefaults(std::wstring_view kind);

// Exact comparisons with the canonical kinds.
bool IsCanonicalEffectKind(std::wstring_view kind);
bool MotionTemplateEffectKindHasSingleInstancePerNode(std::wstring_view kind);
bool MotionTemplateEffectKindIsContainerPostEffect(std::wstring_view kind);
// "Fill", "Glow", "Stroke", "Shadow", "Corner", "Gradient", "ImageFill", "Image Fill".
bool IsPresetAppearanceEffect(std::wstring_view kind);

// Whether the node may carry an effect of the (already normalized) kind.
bool MotionTemplateEffectKindIsAllowedForNode(std::wstring_view kind, const MotionTemplateDocumentNodeRecord& node);

// Some effect of the list belongs to the node and normalizes to the kind.
bool MotionTemplateNodeAlreadyHasEffectKind(const std::vector<MotionTemplateDocumentEffectRecord>& effects,
                                            const MotionTemplateDocumentNodeRecord& node, std::wstring_view kind);

std::wstring EffectDisplayName(std::wstring_view kind);
std::wstring ReferenceEffectDisplayName(std::wstring_view kind);

// The stored name of a key, "Unknown" for a number without a row.
std::wstring EffectPropertyKeyName(MotionTemplateEffectPropertyKey key);
// The key of a stored name, trimmed and without regard to ASCII case; None when unknown.
MotionTemplateEffectPropertyKey EffectPropertyKeyFromName(std::wstring_view name);

// The (normalized) kind allows the key; a brand colour selection key counts as its
// colour key.
bool MotionTemplateEffectPropertyIsAllowedForEffectKind(std::wstring_view kind, MotionTemplateEffectPropertyKey key);

// The properties a new or reset effect of the kind starts with; colours follow the
// node's fill and stroke when a node is given.
std::vector<MotionTemplateEffectPropertyRecord> DefaultEffectProperties(std::wstring_view kind,
                                                                        const MotionTemplateDocumentNodeRecord* node);

// Replaces the text of the first record with the key, or appends the record.
void UpsertEffectProperty(std::vector<MotionTemplateEffectPropertyRecord>& properties,
                          MotionTemplateEffectPropertyRecord record);

// The first record's text when it holds more than white space (returned untrimmed);
// the fallback otherwise.
std::wstring EffectTextOr(const std::vector<MotionTemplateEffectPropertyRecord>& properties,
                          MotionTemplateEffectPropertyKey key, const std::wstring& fallback);
bool EffectBoolOr(const std::vector<MotionTemplateEffectPropertyRecord>& properties,
                  MotionTemplateEffectPropertyKey key);
bool IsBlank(std::wstring_view text);

// The stored form of a value for the key, or a failure that leaves `normalized` as it
// was.
MotionResult NormalizeMotionTemplateEffectPropertyValue(MotionTemplateEffectPropertyKey key, std::wstring_view value,
                                                        std::wstring& normalized);

// Trimmed, one leading "#" dropped, ASCII letters upper-cased.
std::wstring NormalizeMotionTemplateColorPayload(std::wstring_view text);
// 255 for six hexadecimal digits, the first two for eight, none otherwise.
std::optional<std::uint8_t> MotionTemplateColorAlphaByte(std::wstring_view text);
// Trimmed, lowered, spaces, ',', '-', '/', '\' and '_' dropped.
std::wstring NormalizeMotionTemplateDesignerOption(std::wstring_view text);
MotionTemplateEffectPropertyKey CornerAmountKeyForSlot(std::wstring_view slot);

// Keeps the corner properties of one Corner effect in line after an edit.
void EnsureCornerSlotAmountProperties(std::vector<MotionTemplateEffectPropertyRecord>& properties);
void SynchronizeCornerPropertiesByReduceMode(std::vector<MotionTemplateEffectPropertyRecord>& properties,
                                             MotionTemplateEffectPropertyKey editedKey, std::wstring_view value);

// The node references of Fit To Text and Follow Transform effects.
MotionResult ValidateMotionTemplateEffectReferences(const MotionTemplateDocumentSnapshot& document,
                                                    const MotionTemplateDocumentEffectRecord& effect,
                                                    const MotionTemplateDocumentNodeRecord& owner);

// Carries the node's Fill/Stroke (and their brand selections) into its base Fill or
// Stroke effect; creates none.
void SynchronizeBaseEffectFromElementProperty(std::vector<MotionTemplateDocumentEffectRecord>& effects,
                                              const MotionTemplateDocumentNodeRecord& node,
                                              const MotionTemplateElementPropertyRecord& property);

} // namespace Orvex::Native::Motion
