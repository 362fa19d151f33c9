#pragma once

#include "foundation/core/Export.h"
#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The vocabulary of template elements: the canonical element kinds and their
// accepted spellings, the kind families, the element property keys with their names
// and value kinds, which property a kind may carry, default properties and colours,
// collection branding, and the normalization of QR code and subtitle highlight values.
// Everything is stateless and safe on any thread; the functions marked for export are
// bound by name from other libraries.
namespace Orvex::Native::Motion
{

// The default text of "QR Code" elements, here and in the PSD importer.
inline constexpr std::wstring_view kMotionTemplateQrPlaceholderText = L"https://example.com/orvex";

// The canonical kind of any accepted spelling: trimmed; an empty text is "Empty";
// spaces, '-' and '_' dropped and ASCII letters lowered before the alias lookup; an
// unknown kind comes back trimmed.
ORVEX_EXPORT std::wstring NormalizeMotionTemplateElementKind(std::wstring kind);

// Family membership of a canonical kind (exact comparison, no normalization).
ORVEX_EXPORT bool MotionTemplateElementKindIsShapeLike(const std::wstring& kind);
ORVEX_EXPORT bool MotionTemplateElementKindIsTextLike(const std::wstring& kind);
ORVEX_EXPORT bool MotionTemplateElementKindIsQrCode(const std::wstring& kind);
ORVEX_EXPORT bool MotionTemplateElementKindIsImageLike(const std::wstring& kind);

ORVEX_EXPORT std::wstring MotionTemplateDefaultElementFillColor(const std::wstring& kind);
ORVEX_EXPORT std::wstring MotionTemplateDefaultElementStrokeColor(const std::wstring& kind);

// Whether an element of the kind (normalized first) may carry the key; a brand colour
// selection key counts as its target.
ORVEX_EXPORT bool MotionTemplateElementPropertyIsAllowedForElementKind(const std::wstring& kind,
                                                                       MotionTemplateElementPropertyKey key);

// The colour key a brand colour selection key stands for; None for other keys.
ORVEX_EXPORT MotionTemplateElementPropertyKey
MotionTemplateElementBrandColorTarget(MotionTemplateElementPropertyKey key);
ORVEX_EXPORT MotionTemplateEffectPropertyKey MotionTemplateEffectBrandColorTarget(MotionTemplateEffectPropertyKey key);

// "No", "Primary", "Secondary", "Primary Text" or "Secondary Text", exactly.
ORVEX_EXPORT bool MotionTemplateBrandColorSelectionIsValid(const std::wstring& selection);

// Replaces the selected colours of elements and effects with the collection's brand
// colours (Primary, Secondary, Primary Text, Secondary Text) and the fonts of elements
// that follow the brand font. Stops at the first invalid selection, keeping what it
// changed before.
ORVEX_EXPORT MotionResult ApplyMotionTemplateCollectionBranding(MotionTemplateDocumentSnapshot& document,
                                                                const std::array<std::wstring, 4>& brandColors,
                                                                const std::wstring& brandFont);

// Exactly one of the 15 canonical kinds.
bool IsCanonicalElementKind(std::wstring_view kind);

// "Rectangle", "Ellipse" and "Triangle" start with the next colour of the palette.
bool MotionTemplateElementKindUsesRandomizedInitialFill(std::wstring_view kind);
inline constexpr std::array<std::wstring_view, 12> kMotionTemplateInitialFillPalette = {
    L"#FFE11D48", L"#FF22C55E", L"#FFF97316", L"#FF8B5CF6", L"#FF06B6D4", L"#FFFACC15",
    L"#FFEC4899", L"#FF14B8A6", L"#FF84CC16", L"#FFF43F5E", L"#FF0EA5E9", L"#FFA855F7",
};

// The stored name of a key, "Unknown" outside 1-85 and for 42.
std::wstring ElementPropertyKeyName(MotionTemplateElementPropertyKey key);
// The key of a stored name, matched trimmed and without regard to ASCII case; None
// for an unknown name.
MotionTemplateElementPropertyKey ElementPropertyKeyFromName(std::wstring_view name);
// 1 text, 2 number, 3 boolean.
std::uint32_t ElementPropertyValueKind(MotionTemplateElementPropertyKey key);

// Records of each kind, the other two value fields left empty.
MotionTemplateElementPropertyRecord ElementTextProperty(MotionTemplateElementPropertyKey key, std::wstring text);
MotionTemplateElementPropertyRecord ElementNumberProperty(MotionTemplateElementPropertyKey key, double number);
MotionTemplateElementPropertyRecord ElementBooleanProperty(MotionTemplateElementPropertyKey key, bool value);

// Readers of the node's first record with the key.
double ElementNumberOr(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                       double fallback);
std::wstring ElementTextOr(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                           const std::wstring& fallback);

// Replaces the first record with the same key (every field) or appends it.
void UpsertElementProperty(std::vector<MotionTemplateElementPropertyRecord>& properties,
                           MotionTemplateElementPropertyRecord record);

// Mirrors X, Y, Width, Height (at least 1) and RotationZ into the node's own fields.
void SynchronizeNodeFromElementProperty(MotionTemplateDocumentNodeRecord& node,
                                        const MotionTemplateElementPropertyRecord& record);

// Trimmed, lowered, spaces and '-', '/', '\', '_' dropped, then the first alias that
// matches gives its canonical text.
std::optional<std::wstring>
NormalizeQrOptionValue(std::wstring_view text,
                       const std::vector<std::pair<std::wstring_view, std::wstring_view>>& aliases);

// Validate and normalize one record in place (keys 60-68 and 70-73 respectively).
MotionResult NormalizeQrElementPropertyRecord(MotionTemplateElementPropertyRecord& record);
MotionResult NormalizeSubtitleHighlightElementPropertyRecord(MotionTemplateElementPropertyRecord& record);

// The fixed elements of the subtitle template document; false in every other document.
bool MotionNodeIsFixedSubtitleTemplateElement(const MotionTemplateDocumentSnapshot& document,
                                              const MotionTemplateDocumentNodeRecord& node);
bool MotionNodeIsFixedSubtitleHighlightElement(const MotionTemplateDocumentSnapshot& document,
                                               const MotionTemplateDocumentNodeRecord& node);
MotionResult SubtitleTemplateFixedDataFailure();

// The default properties of a new element of the kind (normalized first), in
// candidate order, only the keys the kind accepts.
std::vector<MotionTemplateElementPropertyRecord> DefaultElementProperties(const std::wstring& kind, double width,
                                                                          double height);

} // namespace Orvex::Native::Motion
