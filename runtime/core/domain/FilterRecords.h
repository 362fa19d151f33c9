#pragma once

#include "foundation/core/SettingValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

namespace Faces
{
// The result of a face scan; shared and never changed once made. A filter node only
// holds it, so the full type is not needed here.
struct Analysis;
} // namespace Faces

// Owner kind of a filter chain. Stays a plain number so that validation can see values
// outside the known set.
using FilterNodeOwnerKind = std::int32_t;

namespace FilterNodeOwnerKinds
{
inline constexpr FilterNodeOwnerKind Source = 1;
inline constexpr FilterNodeOwnerKind SceneItem = 2;
inline constexpr FilterNodeOwnerKind Scene = 3;
inline constexpr FilterNodeOwnerKind AudioInput = 4;
inline constexpr FilterNodeOwnerKind AudioMix = 5;
// A scene item owner whose filters are admitted under the source rules.
inline constexpr FilterNodeOwnerKind SceneItemAsSource = 6;
} // namespace FilterNodeOwnerKinds

// Filter kind whose nodes carry a face analysis, and the text parameter naming its asset.
inline constexpr wchar_t SelectedFaceBlurFilterKind[] = L"orvex_blur_selected_face";
inline constexpr wchar_t FaceAnalysisAssetParameterId[] = L"analysis_asset";
// The text parameter holding one "1" (blurred) or "0" per person of the analysis.
inline constexpr wchar_t SelectedFacesParameterId[] = L"selected_faces";

inline constexpr std::size_t MaxFilterPresetItems = 1024;

struct FilterParameterValueRecord
{
    std::wstring parameter_id;
    SettingValue value;

    friend bool operator==(const FilterParameterValueRecord& left, const FilterParameterValueRecord& right) noexcept
    {
        return left.parameter_id == right.parameter_id && left.value.Equals(right.value);
    }
};

// One node of the ordered filter chain of an owner.
struct FilterNodeRecord
{
    // Held in memory only; copies share the analysis object.
    std::shared_ptr<const Faces::Analysis> face_analysis;
    std::wstring id;
    FilterNodeOwnerKind owner_kind = FilterNodeOwnerKinds::Source;
    std::wstring owner_id;
    std::wstring node_kind;
    std::int64_t display_order = 0;
    bool is_enabled = true;
    std::vector<FilterParameterValueRecord> parameters;
    std::wstring name;

    // The analysis compares by identity: two equal-looking analyses are different data.
    bool operator==(const FilterNodeRecord&) const = default;
};

// One saved filter node of a preset.
struct FilterPresetItemRecord
{
    std::wstring node_kind;
    bool enabled = false;
    std::vector<FilterParameterValueRecord> parameters;
    std::wstring name;

    bool operator==(const FilterPresetItemRecord&) const = default;
};

struct FilterPresetRecord
{
    std::wstring id;
    std::wstring name;
    FilterNodeOwnerKind owner_kind = FilterNodeOwnerKinds::Source;
    std::vector<FilterPresetItemRecord> items;

    bool operator==(const FilterPresetRecord&) const = default;
};

inline constexpr std::uint32_t DefaultDrawToolColorRgba = 0xFF0000FFu;

struct DrawToolPresetRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int32_t tool = 1;
    std::wstring tool_image_path;
    std::uint32_t tool_color_rgba = DefaultDrawToolColorRgba;
    double tool_alpha_percent = 100.0;
    double tool_size_pixels = 10.0;

    bool operator==(const DrawToolPresetRecord&) const = default;
};

} // namespace Orvex::Native::Core
