#pragma once

// The in-memory description of every effect of the plug-in, the catalogue that holds
// them and the helpers that build them. The catalogue's final pass prebuilds, inside
// each definition, the interface records GetFilterDescriptor hands out, so their texts
// and arrays live as long as the library.
#include "orvex/filter_provider/filter_provider.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::ShaderFilters
{

struct ShaderFilterOption
{
    std::u16string id;
    std::u16string label;
    OrvexFilterProviderParameterOption record{};
};

struct ShaderFilterParameter
{
    std::u16string id;
    std::u16string label;
    std::uint32_t kind = 3;
    std::u16string defaultText;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    bool bounded = false;
    std::uint32_t editorFlags = 0;
    std::vector<ShaderFilterOption> options;
    std::vector<OrvexFilterProviderParameterOption> optionDefinitions;
    std::u16string visibleWhenParameter;
    std::u16string visibleWhenValue;
    OrvexFilterProviderParameterDefinition definition{};
};

struct ShaderFilterDefinition
{
    std::u16string id;
    std::u16string displayName;
    std::u16string description;
    std::uint32_t effectNumber = 0;
    bool expansionEnabled = false;
    std::vector<ShaderFilterParameter> parameters;
    std::vector<OrvexFilterProviderParameterDefinition> parameterDefinitions;
    OrvexFilterProviderFilterDescriptor descriptor{};
};

// Instance-state records declared beside the definitions.
struct ShaderTextSetting
{
    std::u16string parameterId;
    std::u16string value;
};

struct ShaderTextureSetting
{
    std::u16string parameterId;
    std::uint32_t kind = 6;
    std::u16string value;
    std::int32_t slot = -1;
};

// Parameter kinds.
inline constexpr std::uint32_t kKindNumber = 1;
inline constexpr std::uint32_t kKindBoolean = 2;
inline constexpr std::uint32_t kKindText = 3;
inline constexpr std::uint32_t kKindColor = 4;
inline constexpr std::uint32_t kKindEnum = 5;
inline constexpr std::uint32_t kKindImageFile = 6;
inline constexpr std::uint32_t kKindSource = 7;

// Editor flag bits.
inline constexpr std::uint32_t kEditorMultiLine = 1;
inline constexpr std::uint32_t kEditorTrigger = 2;
inline constexpr std::uint32_t kEditorReadOnly = 4;
inline constexpr std::uint32_t kEditorFilePath = 8;
inline constexpr std::uint32_t kEditorHidden = 16;

inline constexpr const char16_t* kProviderCategory = u"Orvex Shader Effects";

// Widens an 8-bit text to UTF-16, one code unit per byte; null gives an empty text.
std::u16string A(const char* text);
// The same widening, under the name the frame style unit uses.
std::u16string Ascii(const char* text);

ShaderFilterDefinition Effect(const char* id, const char* displayName, const char* description,
                              std::uint32_t effectNumber, std::initializer_list<ShaderFilterParameter> parameters);
ShaderFilterParameter Information(const char* id, const char* label);
ShaderFilterParameter Enum(const char* id, const char* label, const char* defaultId,
                           std::initializer_list<std::pair<const char*, const char*>> options);
// A colour parameter; most colours fill, so that is the label unless one is given.
ShaderFilterParameter Color(const char* id, const char* defaultText, const char* label = "Fill Color");
// The same helpers over UTF-16 texts, taken character for character (the 8-bit forms
// widen through A and call these).
ShaderFilterDefinition Effect(std::u16string_view id, std::u16string_view displayName, std::u16string_view description,
                              std::uint32_t effectNumber, std::vector<ShaderFilterParameter> parameters);
ShaderFilterParameter Information(std::u16string_view id, std::u16string_view label);
ShaderFilterParameter Enum(std::u16string_view id, std::u16string_view label, std::u16string_view defaultId,
                           std::vector<std::pair<std::u16string, std::u16string>> options);
ShaderFilterParameter Color(std::u16string_view id, std::u16string_view defaultText,
                            std::u16string_view label = u"Fill Color");
// A bounded number parameter, written out field by field.
ShaderFilterParameter Number(const char* id, const char* label, const char* defaultText, double minimum, double maximum,
                             double step, std::uint32_t editorFlags = 0);

// The built-in definitions made outside the catalogue builder.
ShaderFilterDefinition FaceBlurFilter();
ShaderFilterDefinition FrameStyleFilter();
// Appends the generated effect definitions behind the built-ins, in builder order.
void AppendGeneratedShaderEffects(std::vector<ShaderFilterDefinition>& definitions);

// The whole catalogue, built once and sorted by display name.
const std::vector<ShaderFilterDefinition>& ShaderFilterCatalog();
// The definition whose id equals the NUL-terminated text exactly, or null.
const ShaderFilterDefinition* FindShaderFilterDefinition(const char16_t* id);
// The definitions the interface exposes, in catalogue order.
const std::vector<const ShaderFilterDefinition*>& ImplementedCatalog();
// Whether the effect's output depends on nothing but its input and parameters.
bool ShaderEffectIsInputOnly(const ShaderFilterDefinition& definition);

namespace FaceBlur
{
// True for exactly "orvex_face_blur" and "orvex_blur_selected_face".
bool IsFaceBlur(const ShaderFilterDefinition& definition);
} // namespace FaceBlur

namespace SelfieSegmentation
{
// The folder the segmentation runtime and model are read from; recorded by the probe.
void SetAssetDirectory(std::string folder);
// Whether both files of the segmentation asset folder exist as regular files.
bool AssetsAvailable();
} // namespace SelfieSegmentation

} // namespace Orvex::ShaderFilters
