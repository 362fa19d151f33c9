/*
 * Checks the table of shader filters as data: which definitions it holds, their order, parameters,
 * labels, defaults and flags, and the interface texts that belong to them. Nothing is rendered or
 * compiled here. Most tests look an entry up by id through Definition and then compare parameters
 * at fixed indices, so inserting or reordering parameters means updating those indices too. The
 * last test walks the same table to build lookup keys and compares the en-US texts found under
 * them with the labels held in the definitions.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderProgramAssembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Orvex::ShaderFilters;

namespace
{

// Cuts each UTF-16 unit down to one char, which keeps the text intact only for ASCII. That is
// enough for ids, which is what the tests pass in.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The id must be one the catalogue holds, because the pointer is dereferenced straight after the
// check. The result refers to the found entry itself, so a test that wants to change fields has to
// copy it first.
const ShaderFilterDefinition& Definition(const char16_t* id)
{
    const ShaderFilterDefinition* definition = FindShaderFilterDefinition(id);
    EXPECT_NE(definition, nullptr);
    return *definition;
}

std::vector<std::string> ParameterIds(const ShaderFilterDefinition& definition)
{
    std::vector<std::string> ids;
    for (const ShaderFilterParameter& parameter : definition.parameters)
    {
        ids.push_back(Narrow(parameter.id));
    }
    return ids;
}

} // namespace

TEST(ShaderFilterCatalog, TheBuiltInsAreSortedByDisplayNameAndFoundByExactId)
{
    const auto& catalog = ShaderFilterCatalog();
    // The seven built-ins and the generated effects.
    std::vector<ShaderFilterDefinition> generated;
    AppendGeneratedShaderEffects(generated);
    // The expected size is computed from the generated list, so adding a generated effect needs no
    // edit here, while adding a built-in means raising the 7.
    ASSERT_EQ(catalog.size(), 7U + generated.size());
    EXPECT_EQ(catalog.front().displayName, u"AI Background Removal");
    // The comparison is plain code unit order, not a language-aware sort, so capitals come before
    // lower case. "AI Background Removal" leads because its A sorts before the O of the "Orvex"
    // names.
    EXPECT_TRUE(std::is_sorted(catalog.begin(), catalog.end(),
                               [](const auto& left, const auto& right)
                               { return left.displayName < right.displayName; }));
    EXPECT_EQ(FindShaderFilterDefinition(nullptr), nullptr);
    EXPECT_EQ(FindShaderFilterDefinition(u""), nullptr);
    // One trailing space and one missing last letter are both misses, so the lookup neither trims
    // nor matches by prefix.
    EXPECT_EQ(FindShaderFilterDefinition(u"orvex_shader_padding "), nullptr);
    EXPECT_EQ(FindShaderFilterDefinition(u"orvex_shader_paddin"), nullptr);
    EXPECT_EQ(Definition(u"orvex_shader_padding").displayName, u"Orvex Padding");
    // Every interface record points into its own definition.
    for (const ShaderFilterDefinition& definition : catalog)
    {
        SCOPED_TRACE(Narrow(definition.id));
        // Both sides are raw pointers, so this compares addresses and not text. A definition that
        // was copied or moved after its record was filled in would still point at the old strings
        // and fail here, even with equal contents.
        EXPECT_EQ(definition.descriptor.id, definition.id.c_str());
        EXPECT_EQ(definition.descriptor.parameterCount, definition.parameters.size());
        // Stops the test on a mismatch, since the loop below indexes by the parameter count.
        ASSERT_EQ(definition.parameterDefinitions.size(), definition.parameters.size());
        for (std::size_t i = 0; i < definition.parameters.size(); ++i)
        {
            EXPECT_EQ(definition.descriptor.parameters[i].id, definition.parameters[i].id.c_str());
            // A parameter without a default still publishes a string, an empty one, so a reader of
            // the record need not test for null.
            EXPECT_NE(definition.descriptor.parameters[i].defaultText, nullptr);
            EXPECT_EQ(definition.descriptor.parameters[i].optionCount, definition.parameters[i].options.size());
        }
        EXPECT_EQ(definition.descriptor.ownerKinds, definition.id == u"orvex_blur_selected_face" ? 1U : 7U);
        EXPECT_EQ(definition.descriptor.flags, 2U);
    }
}

TEST(ShaderFilterCatalog, TheImplementedListHoldsTheEffectsThatRunHere)
{
    std::vector<ShaderFilterDefinition> generated;
    AppendGeneratedShaderEffects(generated);
    std::vector<std::string> ids;
    for (const ShaderFilterDefinition* definition : ImplementedCatalog())
    {
        // The generated effects are held to their bodies elsewhere.
        if (std::none_of(generated.begin(), generated.end(),
                         [&](const ShaderFilterDefinition& effect) { return effect.id == definition->id; }))
        {
            ids.push_back(Narrow(definition->id));
        }
    }
    // In catalogue order: "Orvex Blur Selected Face", "Orvex Expand", "Orvex Frame Style",
    // "Orvex Padding", "Orvex Shader Filter".
    EXPECT_EQ(ids,
              (std::vector<std::string>{"orvex_blur_selected_face", "orvex_shader_expand", "orvex_shader_frame_style",
                                        "orvex_shader_padding", "orvex_shader_filter"}));
    // The face blur stays in the catalogue for stored filter nodes.
    EXPECT_NE(FindShaderFilterDefinition(u"orvex_face_blur"), nullptr);
    // This id is missing from the list expected above yet is still found, so being in the
    // catalogue does not imply being in the implemented list.
    EXPECT_NE(FindShaderFilterDefinition(u"orvex_ai_background_removal"), nullptr);
}

TEST(ShaderFilterCatalog, TheFinalPassAddsMaintainResolutionAndHidesExpandParametersOutsideExpand)
{
    const ShaderFilterDefinition& padding = Definition(u"orvex_shader_padding");
    // The filter's own padding_amount stays first. The final pass puts maintain_resolution after
    // it and the four expand parameters at the end, which makes 1 + 1 + 4 = 6.
    EXPECT_EQ(ParameterIds(padding), (std::vector<std::string>{"padding_amount", "maintain_resolution", "expand_left",
                                                               "expand_right", "expand_top", "expand_bottom"}));
    EXPECT_EQ(padding.parameters[1].kind, kKindBoolean);
    EXPECT_EQ(padding.parameters[1].defaultText, u"false");
    EXPECT_EQ(padding.parameters[1].label, u"Maintain resolution");
    // Padding gained five parameters from the final pass. A total of four here leaves no room for
    // such an addition, so the expand filter is left without maintain_resolution.
    EXPECT_EQ(ParameterIds(Definition(u"orvex_shader_expand")).size(), 4U);

    for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
    {
        for (const ShaderFilterParameter& parameter : definition.parameters)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that does not scan the rest of the id.
            if (parameter.id.rfind(u"expand_", 0) != 0)
            {
                continue;
            }
            SCOPED_TRACE(Narrow(definition.id) + " " + Narrow(parameter.id));
            // Only the hidden bit is tested, as other editor flags may be set beside it. The
            // comparison below works both ways: the bit must be set in other filters and clear in
            // the expand filter.
            const bool hidden = (parameter.definition.editorFlags & kEditorHidden) != 0;
            EXPECT_EQ(hidden, definition.id != u"orvex_shader_expand");
        }
    }
}

TEST(ShaderFilterCatalog, TheSelectedFaceBlurIsACutCopyOfTheFaceBlur)
{
    const ShaderFilterDefinition& faceBlur = Definition(u"orvex_face_blur");
    const ShaderFilterDefinition& selected = Definition(u"orvex_blur_selected_face");
    EXPECT_EQ(faceBlur.parameters.size(), 13U);
    // The checks below reach index 11, so a shorter table has to end the test here.
    ASSERT_EQ(selected.parameters.size(), 12U);
    EXPECT_EQ(selected.effectNumber, 160U);
    EXPECT_FALSE(selected.expansionEnabled);
    EXPECT_EQ(selected.descriptor.ownerKinds, 1U);
    EXPECT_EQ(selected.parameters[8].label, u"Detection Confidence (next scan)");
    EXPECT_EQ(faceBlur.parameters[8].label, u"Detection Confidence");
    // The first eight parameters must stay identical in id, default and visibility value. Index 8
    // differs on purpose in its label, which is why the loop stops before it.
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(selected.parameters[i].id, faceBlur.parameters[i].id);
        EXPECT_EQ(selected.parameters[i].defaultText, faceBlur.parameters[i].defaultText);
        EXPECT_EQ(selected.parameters[i].visibleWhenValue, faceBlur.parameters[i].visibleWhenValue);
    }
    // These two carry text that is not meant for the editor: they are hidden, and their label is
    // simply the id. The flags are compared whole, so no other editor flag may be set on them.
    for (const std::size_t i : {10U, 11U})
    {
        EXPECT_EQ(selected.parameters[i].kind, kKindText);
        EXPECT_EQ(selected.parameters[i].label, selected.parameters[i].id);
        EXPECT_EQ(selected.parameters[i].editorFlags, kEditorHidden);
    }
    EXPECT_EQ(selected.parameters[11].id, u"selected_faces");
    // The mask colour is shown only for the solid mask style.
    EXPECT_EQ(std::u16string(selected.descriptor.parameters[4].visibleWhenParameter), u"style");
    EXPECT_EQ(std::u16string(selected.descriptor.parameters[4].visibleWhenValue), u"2");
    // A parameter that is always shown has a null condition, not an empty string. The two checks
    // above build strings first because comparing the raw pointers would compare addresses.
    EXPECT_EQ(selected.descriptor.parameters[1].visibleWhenParameter, nullptr);
}

TEST(ShaderFilterCatalog, TheUserShaderFilterAndFrameStyleCarryTheirParameterTables)
{
    const ShaderFilterDefinition& user = Definition(u"orvex_shader_filter");
    ASSERT_EQ(user.parameters.size(), 10U);
    // The default is a complete function that returns the input sample unchanged, so a newly added
    // filter starts from working code that leaves the picture as it was. Line breaks and
    // indentation are part of the expected value.
    EXPECT_EQ(user.parameters[6].defaultText, u"float4 OrvexApply(float2 uv)\n{\n    return SampleInput(uv);\n}\n");
    EXPECT_EQ(user.parameters[6].editorFlags, 1U);
    EXPECT_EQ(user.parameters[7].editorFlags, 8U);
    EXPECT_EQ(user.parameters[8].editorFlags, 2U);
    EXPECT_FALSE(user.parameters[8].bounded);
    EXPECT_EQ(user.parameters[9].kind, kKindSource);
    // The published default must be an empty string and not null; building a string from a null
    // pointer would be undefined.
    EXPECT_EQ(std::u16string(user.descriptor.parameters[7].defaultText), u"");

    const ShaderFilterDefinition& frame = Definition(u"orvex_shader_frame_style");
    // Index 30 is read below, which is the last of the 31 entries. As in the padding filter, the
    // expand parameters close the table.
    ASSERT_EQ(frame.parameters.size(), 31U);
    EXPECT_EQ(frame.effectNumber, 162U);
    EXPECT_EQ(frame.parameters[15].id, u"border_color");
    EXPECT_EQ(frame.parameters[15].visibleWhenParameter, u"border_enabled");
    // A boolean condition is stored as text, so the value to match is the word "true", the same
    // form as the "false" default of maintain_resolution.
    EXPECT_EQ(frame.parameters[15].visibleWhenValue, u"true");
    EXPECT_EQ(frame.parameters[0].options.size(), 9U);
    EXPECT_EQ(frame.parameters[30].id, u"expand_bottom");
    EXPECT_EQ(frame.parameters[30].editorFlags, kEditorHidden);
}

TEST(ShaderFilterCatalog, NamedColoursKeepTheirLabelsAndDefaults)
{
    struct Case
    {
        const char16_t* filter;
        std::u16string id;
        std::u16string label;
        std::u16string defaultText;
    };
    const Case cases[] = {
        {u"orvex_face_blur", u"mask_color", u"Mask Color", u"#FF000000"},
        {u"orvex_shader_frame_style", u"border_color", u"Border Color", u"#FFFFFFFF"},
        {u"orvex_shader_frame_style", u"shadow_color", u"Shadow Color", u"#FF000000"},
        {u"orvex_shader_frame_style", u"glow_color", u"Glow Color", u"#FFFFFFFF"},
    };
    for (const Case& test : cases)
    {
        const ShaderFilterDefinition& definition = Definition(test.filter);
        // Looks the parameter up by id, so these cases keep working when the order of a filter's
        // parameters changes.
        const auto found =
            std::find_if(definition.parameters.begin(), definition.parameters.end(),
                         [&](const ShaderFilterParameter& parameter) { return parameter.id == test.id; });
        // Must stop the test when nothing was found, because the iterator is dereferenced in the
        // next checks.
        ASSERT_NE(found, definition.parameters.end());
        EXPECT_EQ(found->label, test.label);
        EXPECT_EQ(found->kind, kKindColor);
        EXPECT_EQ(found->defaultText, test.defaultText);
    }
}

TEST(ShaderFilterCatalog, HelpersWidenBytesAndBuildTheirKinds)
{
    // The byte 0xE9 has to become U+00E9. Where char is signed, widening it directly would extend
    // the sign and give 0xFFE9, so this catches a missing cast to unsigned.
    EXPECT_EQ(A("caf\xE9"), std::u16string(u"caf\u00E9"));
    EXPECT_EQ(A(nullptr), u"");
    // The label is derived from the id: "fill" turns into "Fill Color".
    const ShaderFilterParameter colour = Color("fill", "#FF000000");
    EXPECT_EQ(colour.label, u"Fill Color");
    EXPECT_EQ(colour.kind, kKindColor);
    const ShaderFilterParameter info = Information("about", "About");
    EXPECT_EQ(info.kind, kKindText);
    EXPECT_EQ(info.editorFlags, 5U);
    EXPECT_EQ(info.defaultText, u"Effect guidance is available in Orvex Help.");
    // Effect on its own keeps exactly the parameters it is given and leaves the interface record
    // unfilled, hence the size of 0. Extra parameters such as maintain_resolution belong to the
    // catalogue's final pass.
    const ShaderFilterDefinition effect = Effect("orvex_x", "X", "", 7, {info, colour});
    EXPECT_TRUE(effect.expansionEnabled);
    EXPECT_EQ(effect.parameters.size(), 2U);
    EXPECT_EQ(effect.descriptor.size, 0U);
}

TEST(ShaderFilterCatalog, InputOnlyDependsOnTheIdAndWhatTheBodyReads)
{
    EXPECT_TRUE(ShaderEffectIsInputOnly(Definition(u"orvex_shader_padding")));
    EXPECT_TRUE(ShaderEffectIsInputOnly(Definition(u"orvex_shader_frame_style")));
    EXPECT_FALSE(ShaderEffectIsInputOnly(Definition(u"orvex_shader_filter")));
    EXPECT_FALSE(ShaderEffectIsInputOnly(Definition(u"orvex_blur_selected_face")));
    // A definition without a body is never input-only.
    EXPECT_FALSE(ShaderEffectIsInputOnly(Effect("orvex_shader_unknown", "U", "", 1, {})));
    // Works on a copy, so the shared catalogue entry keeps its id. Apart from the id the copy is a
    // real face blur, yet neither a longer nor a shortened id is accepted, so the decision rests
    // on the exact id.
    ShaderFilterDefinition faceLike = Definition(u"orvex_blur_selected_face");
    faceLike.id = u"orvex_blur_selected_face_copy";
    EXPECT_FALSE(FaceBlur::IsFaceBlur(faceLike));
    faceLike.id = u"orvex_face_blu";
    EXPECT_FALSE(FaceBlur::IsFaceBlur(faceLike));
}

namespace
{

// The conversion reports failure through its return value. A failure is recorded against the
// running test, and the function still returns a string, because a fatal assertion cannot be used
// in a function that returns a value.
std::wstring Wide(const std::u16string& text)
{
    std::wstring wide;
    EXPECT_TRUE(Orvex::Native::Core::Text::TryUtf16ToWide(text, wide));
    return wide;
}

// The interface looks every text of this plug-in's filters up by keys made from the
// ids; a missing key fails the whole filter catalog the host reads.
std::vector<std::pair<std::wstring, std::wstring>> InterfaceTexts()
{
    // The category is the one text that belongs to no single filter, so it is entered by hand
    // before the loop.
    std::vector<std::pair<std::wstring, std::wstring>> texts{{L"shader.category", L"Orvex Shader Effects"}};
    for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
    {
        const std::wstring prefix = L"shader." + Wide(definition.id);
        texts.emplace_back(prefix + L".name", Wide(definition.displayName));
        texts.emplace_back(prefix + L".description", Wide(definition.description));
        for (const ShaderFilterParameter& parameter : definition.parameters)
        {
            // The key for the first padding parameter, for example, is
            // shader.orvex_shader_padding.parameter.padding_amount.name.
            const std::wstring parameterPrefix = prefix + L".parameter." + Wide(parameter.id);
            texts.emplace_back(parameterPrefix + L".name", Wide(parameter.label));
            for (std::size_t index = 0; index < parameter.options.size(); ++index)
            {
                // Options are keyed by position, starting at 0, and not by value. Reordering a
                // parameter's options therefore changes which text each key must hold.
                texts.emplace_back(parameterPrefix + L".option." + std::to_wstring(index),
                                   Wide(parameter.options[index].label));
            }
        }
    }
    return texts;
}

} // namespace

TEST(ShaderFilterCatalog, EveryInterfaceTextIsInTheEnglishCatalogAsThePluginNamesIt)
{
    for (const auto& [key, text] : InterfaceTexts())
    {
        std::wstring found;
        // An exception for one key is turned into a recorded failure and the loop goes on, so a
        // single run lists every missing key instead of stopping at the first.
        try
        {
            found = Orvex::Native::Core::Localization::Text(L"en-US", key);
        }
        catch (const std::exception&)
        {
            ADD_FAILURE() << "no English text for " << std::string(key.begin(), key.end());
            continue;
        }
        // The texts must match exactly, so changing a label or description in a definition
        // requires the same change in the English catalogue.
        EXPECT_EQ(found, text) << std::string(key.begin(), key.end());
    }
}
