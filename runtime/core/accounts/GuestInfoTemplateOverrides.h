#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A guest info graphic's per-source overrides of template element and effect
// properties, in the two forms they are kept in: flat source setting rows
// ("templateOverride.element.<i>.nodeId", ...) that the host edits, and one compact
// JSON document that motion sources keep in "infoTemplate.overrides". Both forms are
// stored data, so every limit and order here is fixed.
namespace Orvex::Native::Core
{

struct GuestInfoTemplateElementOverrideRecord
{
    // 1 to 512 characters.
    std::wstring nodeId;
    // A template element property: 1 to 79, never 42.
    std::uint32_t key = 0;
    // At most 65,536 characters.
    std::wstring value;
};

struct GuestInfoTemplateEffectOverrideRecord
{
    // 1 to 512 characters.
    std::wstring effectId;
    // A template effect property: 2 to 80.
    std::uint32_t key = 0;
    // At most 65,536 characters.
    std::wstring value;
};

// Each list holds at most 8,192 entries with distinct (id, key) pairs, sorted by id
// (code point by code point) and then key.
struct GuestInfoTemplateOverrideSnapshot
{
    std::vector<GuestInfoTemplateElementOverrideRecord> elements;
    std::vector<GuestInfoTemplateEffectOverrideRecord> effects;
};

// The rows in any order into the JSON document; no overrides give the empty text.
CoreResult EncodeGuestInfoTemplateOverrides(const std::vector<SourceSettingRecord>& settings, std::wstring& text);

// The JSON document (any white space, member order or further members) into sorted
// lists; the empty text is the empty snapshot.
CoreResult DecodeGuestInfoTemplateOverrides(std::wstring_view text, GuestInfoTemplateOverrideSnapshot& snapshot);

// The JSON document back into rows: the element count, each element's three rows,
// the effect count, each effect's three rows.
CoreResult DecodeGuestInfoTemplateOverridesAsSourceSettings(std::wstring_view text,
                                                            std::vector<SourceSettingRecord>& settings);

} // namespace Orvex::Native::Core
