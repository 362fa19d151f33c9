/*
 * Builds the process-wide list of filter definitions once and answers lookups on it. Builder
 * functions fill the owned strings and parameters; BuildCatalog gathers their results with the
 * generated effects, sorts them by display name, and has FinalPass adjust each one and fill its
 * provider records. Those records hold raw pointers into the definition's own strings and vectors,
 * so a definition must not be edited, copied over or reordered afterwards. ShaderFilterCatalog
 * triggers the build on first use, and the lookups and the implemented list hand out pointers into
 * that same storage.
 */
#include "shader-filters/ShaderFilterDefinitions.h"

#include "shader-filters/ShaderProgramAssembly.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace Orvex::ShaderFilters
{
namespace
{

// Switches start off. The value is text, and FrameStyleFilter's visibility rules compare against
// the matching word "true".
ShaderFilterParameter Boolean(const char* id, const char* label)
{
    ShaderFilterParameter parameter;
    parameter.id = A(id);
    parameter.label = A(label);
    parameter.kind = kKindBoolean;
    parameter.defaultText = u"false";
    return parameter;
}

ShaderFilterParameter Text(const char* id, const char* label, const char* defaultText, std::uint32_t editorFlags)
{
    ShaderFilterParameter parameter;
    parameter.id = A(id);
    parameter.label = A(label);
    parameter.kind = kKindText;
    parameter.defaultText = A(defaultText);
    parameter.editorFlags = editorFlags;
    return parameter;
}

// Only the four ids known to IsExpandParameter are hidden by FinalPass; another id passed here
// would stay visible in the editor.
ShaderFilterParameter Expand(const char* id, const char* label)
{
    return Number(id, label, "0", 0, 9999, 1);
}

// Unlike Effect, which turns expansion on, this takes the flag from the caller. The provider
// records stay unfilled here because the strings they point to still move until the catalogue is
// sorted.
ShaderFilterDefinition Builtin(const char* id, const char* displayName, const char* description,
                               std::uint32_t effectNumber, bool expansion,
                               std::vector<ShaderFilterParameter> parameters)
{
    ShaderFilterDefinition definition;
    definition.id = A(id);
    definition.displayName = A(displayName);
    definition.description = A(description);
    definition.effectNumber = effectNumber;
    definition.expansionEnabled = expansion;
    definition.parameters = std::move(parameters);
    return definition;
}

ShaderFilterDefinition UserShaderFilter()
{
    // Built by hand instead of through Number, so no range is set and the minimum, maximum, step
    // and bounded fields keep the struct's defaults.
    ShaderFilterParameter reload;
    reload.id = u"reload_effect";
    reload.label = u"Reload Shader";
    reload.kind = kKindNumber;
    reload.defaultText = u"0";
    ShaderFilterParameter audio;
    audio.id = u"audio_source";
    audio.label = u"Audio Source";
    audio.kind = kKindSource;
    ShaderFilterDefinition definition = Builtin(
        "orvex_shader_filter", "Orvex Shader Filter",
        "Compiles an Orvex Slang shader into the active native GPU backend. Template shaders implement float4 "
        "OrvexApply(float2 uv); complete modules implement orvexVertex and orvexFragment.",
        156, true,
        {Expand("expand_left", "Expand Left"), Expand("expand_right", "Expand Right"),
         Expand("expand_top", "Expand Top"), Expand("expand_bottom", "Expand Bottom"),
         Boolean("override_entire_effect", "Use Complete Shader Module"), Boolean("from_file", "Load From File"),
         Text("shader_text", "Shader Source", "float4 OrvexApply(float2 uv)\n{\n    return SampleInput(uv);\n}\n", 0),
         Text("shader_file_name", "Shader File", "", 0), reload, audio});
    // These positions follow the list above: four expand sides at 0 to 3, two switches at 4 and 5,
    // then shader_text at 6, shader_file_name at 7 and reload_effect at 8. A parameter inserted
    // before them shifts the flags onto the wrong ones.
    definition.parameters[6].editorFlags = kEditorMultiLine;
    definition.parameters[7].editorFlags = kEditorFilePath;
    definition.parameters[8].editorFlags = kEditorTrigger;
    return definition;
}

ShaderFilterDefinition BackgroundRemoval()
{
    // The false argument turns off canvas expansion and has nothing to do with the "expansion"
    // parameter, whose signed range of -30 to 30 lets the mask shrink as well as grow.
    // ImplementedCatalog leaves this filter out when its assets are not available.
    return Builtin("orvex_ai_background_removal", "AI Background Removal",
                   "Create a transparent background around people. The model runs on this computer.", 164, false,
                   {Enum("quality", "Processing Quality", "0",
                         {{"0", "Auto"}, {"1", "Performance"}, {"2", "Balanced"}, {"3", "High"}}),
                    Number("refinement", "Edge Refinement (%)", "40", 0, 100, 1),
                    Number("feather", "Edge Feathering (%)", "25", 0, 100, 1),
                    Number("smoothing", "Temporal Smoothing (%)", "55", 0, 100, 1),
                    Number("expansion", "Mask Expansion / Contraction (pixels)", "0", -30, 30, 1)});
}

ShaderFilterDefinition SelectedFaceBlur()
{
    // Starts from the automatic face blur, so its effect number 160, the disabled expansion and
    // the visibility rules of radius, pixel size and mask color carry over.
    ShaderFilterDefinition definition = FaceBlurFilter();
    definition.id = u"orvex_blur_selected_face";
    definition.displayName = u"Orvex Blur Selected Face";
    definition.description = A("Scan your media, then choose which faces to cover. Runs before other source "
                               "effects. Review the result before sharing.");
    // Keeps the first ten of thirteen parameters, style through minimum_face, and drops smoothing,
    // hold and detection_rate. Index 8 is then confidence and 9 minimum_face; a change to the
    // order in FaceBlurFilter has to be matched here.
    definition.parameters.resize(10);
    definition.parameters[8].label = u"Detection Confidence (next scan)";
    definition.parameters[9].label = u"Minimum Face Size (next scan)";
    // Both travel as ordinary text parameters but are hidden from the editor, so their ids double
    // as labels.
    definition.parameters.push_back(Text("analysis_asset", "analysis_asset", "", kEditorHidden));
    definition.parameters.push_back(Text("selected_faces", "selected_faces", "", kEditorHidden));
    return definition;
}

// FinalPass changes this list: maintain_resolution is inserted after padding_amount, and the four
// expand sides become hidden. The finished order is padding_amount, maintain_resolution, then the
// sides.
ShaderFilterDefinition Padding()
{
    return Builtin("orvex_shader_padding", "Orvex Padding",
                   "Add transparent space around the image while preserving its proportions.", 161, true,
                   {Number("padding_amount", "Padding Amount", "0", 0, 4000, 1),
                    Expand("expand_left", "Additional Left"), Expand("expand_right", "Additional Right"),
                    Expand("expand_top", "Additional Top"), Expand("expand_bottom", "Additional Bottom")});
}

// The one definition whose expand sides stay visible; FinalPass exempts it by this exact id, so
// renaming it would hide all its parameters.
ShaderFilterDefinition ExpandFilter()
{
    return Builtin("orvex_shader_expand", "Orvex Expand",
                   "Add transparent space on each side without stretching or cropping the image. Filters run from "
                   "top to bottom.",
                   163, true,
                   {Expand("expand_left", "Left (pixels)"), Expand("expand_right", "Right (pixels)"),
                    Expand("expand_top", "Top (pixels)"), Expand("expand_bottom", "Bottom (pixels)")});
}

bool IsExpandParameter(const std::u16string& id)
{
    return id == u"expand_left" || id == u"expand_right" || id == u"expand_top" || id == u"expand_bottom";
}

// Yields end() when the id is absent, which callers must test before use. The iterator dies with
// the next insertion into the parameters.
std::vector<ShaderFilterParameter>::iterator FindParameter(ShaderFilterDefinition& definition, std::u16string_view id)
{
    return std::find_if(definition.parameters.begin(), definition.parameters.end(),
                        [id](const ShaderFilterParameter& parameter) { return parameter.id == id; });
}

// Turns an unset condition into a null pointer in the record. The pointer is borrowed from the
// string and lasts only while that string is neither changed nor moved.
const char16_t* TextOrNull(const std::u16string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Works in two stages: first it edits the parameters, then it mirrors them into provider records.
// The order matters because inserting a parameter can move the others and their strings, which
// would invalidate pointers already taken. Run it once per definition: the records are rebuilt
// from scratch, but the insertions would be repeated.
void FinalPass(ShaderFilterDefinition& definition)
{
    if (definition.id == u"orvex_shader_shadow_advance")
    {
        const auto glow = FindParameter(definition, u"glow_size");
        if (glow != definition.parameters.end())
        {
            // The insertion may reallocate the vector, so glow and any other iterator into it must
            // not be used after this.
            definition.parameters.insert(glow + 1, Number("shadow_softness", "Softness", "4", 0, 100, 0.1));
        }
    }
    if (definition.id == u"orvex_shader_glow_advance" || definition.id == u"orvex_shader_shadow_advance")
    {
        for (ShaderFilterParameter& parameter : definition.parameters)
        {
            if (parameter.id != u"blur_type")
            {
                continue;
            }
            for (ShaderFilterOption& option : parameter.options)
            {
                if (option.id == u"2")
                {
                    // Only the label shown changes; the option keeps its id "2", so a stored
                    // choice still selects the same option.
                    option.label = u"Fast";
                }
            }
        }
    }
    // Searched by id, so this applies to every definition with a padding_amount, generated ones
    // included, and not just to Padding.
    const auto padding = FindParameter(definition, u"padding_amount");
    if (padding != definition.parameters.end())
    {
        ShaderFilterParameter maintain;
        maintain.id = u"maintain_resolution";
        maintain.label = u"Maintain resolution";
        maintain.kind = kKindBoolean;
        maintain.defaultText = u"false";
        definition.parameters.insert(padding + 1, std::move(maintain));
    }
    if (definition.id != u"orvex_shader_expand")
    {
        for (ShaderFilterParameter& parameter : definition.parameters)
        {
            if (IsExpandParameter(parameter.id))
            {
                // Added with |= so that flags already set survive. The sides remain in the
                // parameter list and in the records; only the editor flag differs.
                parameter.editorFlags |= kEditorHidden;
            }
        }
    }
    definition.parameterDefinitions.clear();
    // One record is pushed per parameter, so this size is exact and the loop does not reallocate.
    definition.parameterDefinitions.reserve(definition.parameters.size());
    for (ShaderFilterParameter& parameter : definition.parameters)
    {
        parameter.optionDefinitions.clear();
        for (ShaderFilterOption& option : parameter.options)
        {
            option.record = {};
            option.record.size = sizeof(OrvexFilterProviderParameterOption);
            option.record.id = option.id.c_str();
            option.record.label = option.label.c_str();
            // The record is copied, but its id and label pointers still refer to the strings in
            // parameter.options, which must therefore stay where they are.
            parameter.optionDefinitions.push_back(option.record);
        }
        OrvexFilterProviderParameterDefinition& record = parameter.definition;
        record = {};
        record.size = sizeof(OrvexFilterProviderParameterDefinition);
        // Short strings are commonly stored inside the string object itself, so even moving a
        // parameter to another address can break these pointers, not just editing its text.
        record.id = parameter.id.c_str();
        record.label = parameter.label.c_str();
        record.kind = parameter.kind;
        record.defaultText = parameter.defaultText.c_str();
        record.minimum = parameter.minimum;
        record.maximum = parameter.maximum;
        record.step = parameter.step;
        record.bounded = parameter.bounded ? 1U : 0U;
        record.editorFlags = parameter.editorFlags;
        // Taken only after the loop above has pushed the last option, since growth of the vector
        // would move the array. An empty list is given as null with a count of zero.
        record.options = parameter.optionDefinitions.empty() ? nullptr : parameter.optionDefinitions.data();
        record.optionCount = parameter.optionDefinitions.size();
        record.visibleWhenParameter = TextOrNull(parameter.visibleWhenParameter);
        record.visibleWhenValue = TextOrNull(parameter.visibleWhenValue);
        definition.parameterDefinitions.push_back(record);
    }
    OrvexFilterProviderFilterDescriptor& descriptor = definition.descriptor;
    descriptor = {};
    descriptor.size = sizeof(OrvexFilterProviderFilterDescriptor);
    descriptor.id = definition.id.c_str();
    descriptor.displayName = definition.displayName.c_str();
    descriptor.category = kProviderCategory;
    descriptor.description = definition.description.c_str();
    descriptor.domain = ORVEX_FILTER_PROVIDER_DOMAIN_VISUAL;
    descriptor.ownerKinds = definition.id == u"orvex_blur_selected_face" ? 1U : 7U;
    descriptor.flags = ORVEX_FILTER_PROVIDER_FLAG_GPU_TEXTURES;
    // Set last for the same reason: the array must be complete before its address is handed out.
    // The descriptor then reaches every parameter and, through it, every option.
    descriptor.parameters = definition.parameterDefinitions.empty() ? nullptr : definition.parameterDefinitions.data();
    descriptor.parameterCount = definition.parameterDefinitions.size();
}

// A function-local static, so the storage is constructed on first use and does not depend on the
// initialization order of other translation units. Readers go through ShaderFilterCatalog, which
// makes sure it is filled.
std::vector<ShaderFilterDefinition>& CatalogStorage()
{
    static std::vector<ShaderFilterDefinition> catalog;
    return catalog;
}

// Works on a local vector and publishes it in the last statement, so an exception on the way
// leaves the shared storage untouched. It runs inside ShaderFilterCatalog's call_once, so nothing
// called from here may ask for the catalogue again.
void BuildCatalog()
{
    std::vector<ShaderFilterDefinition> catalog;
    catalog.push_back(UserShaderFilter());
    catalog.push_back(FaceBlurFilter());
    catalog.push_back(BackgroundRemoval());
    catalog.push_back(SelectedFaceBlur());
    catalog.push_back(Padding());
    catalog.push_back(FrameStyleFilter());
    catalog.push_back(ExpandFilter());
    // Added before the sort, so generated effects are ordered among the handwritten ones and pass
    // through FinalPass like them.
    AppendGeneratedShaderEffects(catalog);
    // std::u16string compares char16_t code units as unsigned values, shorter prefix first.
    std::sort(catalog.begin(), catalog.end(),
              [](const ShaderFilterDefinition& left, const ShaderFilterDefinition& right)
              { return left.displayName < right.displayName; });
    // Must follow the sort: sorting moves definitions between elements, and records filled earlier
    // would be left pointing into the old places.
    for (ShaderFilterDefinition& definition : catalog)
    {
        FinalPass(definition);
    }
    // The records point into the strings and vectors built above; a vector move keeps
    // every element where it is, so they stay valid.
    CatalogStorage() = std::move(catalog);
}

} // namespace

// Widens each byte to one UTF-16 unit without decoding, so the text should be plain ASCII; a
// multi-byte UTF-8 character would turn into several unrelated units. Null gives an empty string.
std::u16string A(const char* text)
{
    std::u16string result;
    if (text == nullptr)
    {
        return result;
    }
    const std::size_t length = std::strlen(text);
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        // The step through unsigned char prevents sign extension where char is signed: byte 0xE9
        // becomes 0x00E9 and not 0xFFE9.
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    return result;
}

std::u16string Ascii(const char* text)
{
    return A(text);
}

// Always enables expansion; a definition that must not expand is built with Builtin. The views are
// copied into owned strings, so the caller's text may be temporary.
ShaderFilterDefinition Effect(std::u16string_view id, std::u16string_view displayName, std::u16string_view description,
                              std::uint32_t effectNumber, std::vector<ShaderFilterParameter> parameters)
{
    ShaderFilterDefinition definition;
    definition.id = id;
    definition.displayName = displayName;
    definition.description = description;
    definition.effectNumber = effectNumber;
    definition.expansionEnabled = true;
    definition.parameters = std::move(parameters);
    return definition;
}

ShaderFilterDefinition Effect(const char* id, const char* displayName, const char* description,
                              std::uint32_t effectNumber, std::initializer_list<ShaderFilterParameter> parameters)
{
    // The converted strings live until the call returns, long enough for the other overload to
    // copy them. The parameters are copied because the elements of an initializer_list are const.
    return Effect(A(id), A(displayName), A(description), effectNumber,
                  std::vector<ShaderFilterParameter>(parameters.begin(), parameters.end()));
}

// A read-only note carried as a text parameter: the label is the caller's, while the value is the
// same fixed sentence for each one.
ShaderFilterParameter Information(std::u16string_view id, std::u16string_view label)
{
    ShaderFilterParameter parameter;
    parameter.id = id;
    parameter.label = label;
    parameter.kind = kKindText;
    parameter.defaultText = u"Effect guidance is available in Orvex Help.";
    parameter.editorFlags = kEditorMultiLine | kEditorReadOnly;
    return parameter;
}

ShaderFilterParameter Information(const char* id, const char* label)
{
    return Information(A(id), A(label));
}

// defaultId is the id of an option, not its position, and is not checked against the list.
// FaceBlurFilter's shape, for example, defaults to "1", which is Ellipse, the first entry listed.
ShaderFilterParameter Enum(std::u16string_view id, std::u16string_view label, std::u16string_view defaultId,
                           std::vector<std::pair<std::u16string, std::u16string>> options)
{
    ShaderFilterParameter parameter;
    parameter.id = id;
    parameter.label = label;
    parameter.kind = kKindEnum;
    parameter.defaultText = defaultId;
    parameter.options.reserve(options.size());
    // The options were taken by value, so the binding refers to this function's own pairs and
    // their strings can be moved out.
    for (auto& [optionId, optionLabel] : options)
    {
        ShaderFilterOption option;
        option.id = std::move(optionId);
        option.label = std::move(optionLabel);
        parameter.options.push_back(std::move(option));
    }
    return parameter;
}

ShaderFilterParameter Enum(const char* id, const char* label, const char* defaultId,
                           std::initializer_list<std::pair<const char*, const char*>> options)
{
    std::vector<std::pair<std::u16string, std::u16string>> wide;
    wide.reserve(options.size());
    for (const auto& [optionId, optionLabel] : options)
    {
        wide.emplace_back(A(optionId), A(optionLabel));
    }
    return Enum(A(id), A(label), A(defaultId), std::move(wide));
}

// The default comes before the label here, while Number and Enum take the label second. All three
// arguments have the same type, so a swap compiles without complaint.
ShaderFilterParameter Color(std::u16string_view id, std::u16string_view defaultText, std::u16string_view label)
{
    ShaderFilterParameter parameter;
    parameter.id = id;
    parameter.label = label;
    parameter.kind = kKindColor;
    parameter.defaultText = defaultText;
    return parameter;
}

ShaderFilterParameter Color(const char* id, const char* defaultText, const char* label)
{
    return Color(A(id), A(defaultText), A(label));
}

// The default is kept as text and is not compared with the range, so the caller must pass one that
// lies between minimum and maximum. This is the helper that marks a parameter as bounded.
ShaderFilterParameter Number(const char* id, const char* label, const char* defaultText, double minimum, double maximum,
                             double step, std::uint32_t editorFlags)
{
    ShaderFilterParameter parameter;
    parameter.id = A(id);
    parameter.label = A(label);
    parameter.kind = kKindNumber;
    parameter.defaultText = A(defaultText);
    parameter.minimum = minimum;
    parameter.maximum = maximum;
    parameter.step = step;
    parameter.bounded = true;
    parameter.editorFlags = editorFlags;
    return parameter;
}

ShaderFilterDefinition FaceBlurFilter()
{
    // The three style-specific parameters are tied to the option ids of style below: radius shows
    // for "0", pixel size for "1" and mask color for "2". Renumbering the styles means changing
    // these values too.
    ShaderFilterParameter radius = Number("radius", "Blur Radius (pixels)", "24", 1, 80, 1);
    radius.visibleWhenParameter = u"style";
    radius.visibleWhenValue = u"0";
    ShaderFilterParameter pixelSize = Number("pixel_size", "Pixel Size", "20", 2, 100, 1);
    pixelSize.visibleWhenParameter = u"style";
    pixelSize.visibleWhenValue = u"1";
    ShaderFilterParameter maskColor = Color("mask_color", "#FF000000", "Mask Color");
    maskColor.visibleWhenParameter = u"style";
    maskColor.visibleWhenValue = u"2";
    // SelectedFaceBlur cuts and relabels this list by position, counting on confidence at 8 and
    // minimum_face at 9. New parameters ahead of those would upset it.
    return Builtin("orvex_face_blur", "Orvex Face Blur",
                   "Automatically cover detected faces. Check the preview before sharing; small or partly hidden "
                   "faces may not be detected.",
                   160, false,
                   {Enum("style", "Style", "0", {{"0", "Soft Blur"}, {"1", "Pixelate"}, {"2", "Solid Mask"}}),
                    Number("amount", "Amount (%)", "100", 0, 100, 1), radius, pixelSize, maskColor,
                    Enum("shape", "Mask Shape", "1", {{"1", "Ellipse"}, {"0", "Rectangle"}}),
                    Number("expansion", "Mask Expansion (%)", "35", 0, 150, 1),
                    Number("feather", "Edge Softness (%)", "10", 0, 50, 1),
                    Number("confidence", "Detection Confidence", "0.8", 0.1, 0.99, 0.01),
                    Number("minimum_face", "Minimum Face Size (pixels)", "24", 4, 512, 1),
                    Number("smoothing", "Tracking Smoothing", "0.35", 0, 0.9, 0.01),
                    Number("hold", "Hold Missing Faces (ms)", "250", 0, 2000, 10),
                    Number("detection_rate", "Detection Updates per Second", "10", 1, 30, 1)});
}

ShaderFilterDefinition FrameStyleFilter()
{
    // Takes the parameter by value and returns the altered copy, so it can wrap a builder call
    // inside the list. switchId has to equal the id of a Boolean in the same definition.
    const auto when = [](ShaderFilterParameter parameter, const char16_t* switchId)
    {
        parameter.visibleWhenParameter = switchId;
        parameter.visibleWhenValue = u"true";
        return parameter;
    };
    ShaderFilterDefinition definition;
    definition.expansionEnabled = true;
    definition.id = Ascii("orvex_shader_frame_style");
    definition.displayName = Ascii("Orvex Frame Style");
    definition.description = Ascii("Shape a source or scene and style it with rounded corners, border, shadow and "
                                   "glow. Each section can be switched on separately.");
    definition.effectNumber = 162;
    // Shape parameters carry no visibility rule, so polygon sides and star points are listed
    // whatever the shape. Corners, border, shadow and glow each hang on their own switch, and
    // since those default to "false" all four sections start collapsed.
    definition.parameters = {
        Enum("shape", "Shape", "0",
             {{"0", "None"},
              {"1", "Rectangle"},
              {"2", "Square"},
              {"3", "Circle"},
              {"4", "Oval"},
              {"5", "Triangle"},
              {"6", "Diamond"},
              {"7", "Polygon"},
              {"8", "Star"}}),
        Number("shape_size", "Shape Size (%)", "100", 1, 100, 0.5),
        Number("shape_width", "Shape Width (%)", "100", 1, 100, 0.5),
        Number("shape_height", "Shape Height (%)", "100", 1, 100, 0.5),
        Number("shape_center_x", "Shape Horizontal Position (%)", "50", 0, 100, 0.5),
        Number("shape_center_y", "Shape Vertical Position (%)", "50", 0, 100, 0.5),
        Number("shape_rotation", "Shape Rotation (degrees)", "0", -180, 180, 1),
        Number("shape_sides", "Polygon Sides", "6", 3, 12, 1),
        Number("shape_points", "Star Points", "5", 3, 12, 1),
        Number("shape_inner_radius", "Star Inner Radius (%)", "45", 5, 95, 1),
        Boolean("corners_enabled", "Rounded Corners"),
        when(Number("corner_radius", "Corner Radius", "24", 0, 4096, 0.5), u"corners_enabled"),
        Boolean("border_enabled", "Border"),
        when(Number("border_width", "Border Width", "2", 0, 128, 0.5), u"border_enabled"),
        when(Enum("border_position", "Border Position", "0", {{"0", "Inside"}, {"1", "Outside"}}), u"border_enabled"),
        when(Color("border_color", "#FFFFFFFF", "Border Color"), u"border_enabled"),
        when(Number("border_opacity", "Border Opacity", "1", 0, 1, 0.01), u"border_enabled"),
        Boolean("shadow_enabled", "Shadow"),
        when(Color("shadow_color", "#FF000000", "Shadow Color"), u"shadow_enabled"),
        when(Number("shadow_opacity", "Shadow Opacity", "0.4", 0, 1, 0.01), u"shadow_enabled"),
        when(Number("shadow_softness", "Shadow Softness", "16", 0, 128, 0.5), u"shadow_enabled"),
        when(Number("shadow_offset_x", "Shadow Horizontal Offset", "8", -512, 512, 0.5), u"shadow_enabled"),
        when(Number("shadow_offset_y", "Shadow Vertical Offset", "8", -512, 512, 0.5), u"shadow_enabled"),
        Boolean("glow_enabled", "Glow"),
        when(Color("glow_color", "#FFFFFFFF", "Glow Color"), u"glow_enabled"),
        when(Number("glow_opacity", "Glow Opacity", "0.5", 0, 1, 0.01), u"glow_enabled"),
        when(Number("glow_softness", "Glow Softness", "16", 0, 128, 0.5), u"glow_enabled"),
    };
    // These use the ids IsExpandParameter recognizes but not the Expand helper: the limit is 4096
    // instead of 9999, and they are already hidden before FinalPass.
    for (const char* id : {"expand_left", "expand_right", "expand_top", "expand_bottom"})
    {
        definition.parameters.push_back(Number(id, "Automatic Bounds", "0", 0, 4096, 1, kEditorHidden));
    }
    return definition;
}

// Safe to call from several threads: one runs the build while the others wait for it. If the build
// throws, the flag stays unset and the next call tries again.
const std::vector<ShaderFilterDefinition>& ShaderFilterCatalog()
{
    static std::once_flag once;
    std::call_once(once, BuildCatalog);
    return CatalogStorage();
}

// Expects a null-terminated id and matches it exactly, case included. Null, empty and unknown ids
// all give null. The result points into the catalogue storage and stays valid because the
// catalogue is built only once.
const ShaderFilterDefinition* FindShaderFilterDefinition(const char16_t* id)
{
    if (id == nullptr || *id == u'\0')
    {
        return nullptr;
    }
    const std::u16string_view wanted(id);
    for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
    {
        if (definition.id.size() == wanted.size() && definition.id == wanted)
        {
            return &definition;
        }
    }
    return nullptr;
}

// Lists the definitions that can be offered, in the catalogue's display-name order, as pointers
// into its storage.
const std::vector<const ShaderFilterDefinition*>& ImplementedCatalog()
{
    // Evaluated on the first call only, so the asset check and the shader target of that moment
    // hold for the rest of the process; a model folder supplied later does not bring the
    // background removal back.
    static const std::vector<const ShaderFilterDefinition*> implemented = []
    {
        std::vector<const ShaderFilterDefinition*> kept;
        for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
        {
            if (definition.id == u"orvex_ai_background_removal" && !SelfieSegmentation::AssetsAvailable())
            {
                continue;
            }
            // Faces are not detected in this build: the face blur stays in the catalogue
            // (stored filter nodes name it) but is not offered.
            if (definition.id == u"orvex_face_blur")
            {
                continue;
            }
            // A trial build for the current target: a definition that yields no program is left
            // out of the list but can still be found by id.
            if (!BuildShaderEffectProgram(definition, CurrentRuntimeShaderTarget(), nullptr))
            {
                continue;
            }
            kept.push_back(&definition);
        }
        return kept;
    }();
    return implemented;
}

// Decides from the body's text whether the effect reads time, audio or identity values. Whenever
// that cannot be established, as when there is no body, the answer is false.
bool ShaderEffectIsInputOnly(const ShaderFilterDefinition& definition)
{
    // Excluded by id before any text is examined, so the answer for these five does not depend on
    // what their bodies contain.
    for (const char16_t* id : {u"orvex_face_blur", u"orvex_shader_filter", u"orvex_shader_motion_blur",
                               u"orvex_blur_selected_face", u"orvex_ai_background_removal"})
    {
        if (definition.id == id)
        {
            return false;
        }
    }
    const std::optional<std::string> body = EffectBody(definition);
    if (!body)
    {
        return false;
    }
    // A plain substring search: a mention in a shader comment or inside a longer name counts too,
    // which can only turn the answer to false. Another such input group would have to be added
    // here to be noticed.
    for (const char* reads : {"timing.", "audio.", "identity."})
    {
        if (body->find(reads) != std::string::npos)
        {
            return false;
        }
    }
    return true;
}

// Covers both the automatic and the selected-face variant, which share effect number 160 and so
// have to be told apart by id.
bool FaceBlur::IsFaceBlur(const ShaderFilterDefinition& definition)
{
    return definition.id == u"orvex_face_blur" || definition.id == u"orvex_blur_selected_face";
}

} // namespace Orvex::ShaderFilters
