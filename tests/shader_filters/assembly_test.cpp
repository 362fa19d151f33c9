/*
 * Checks the text that shader program assembly produces for catalogue effects and for the
 * user-written effect, by comparing strings rather than rendering. Catalogue programs are built
 * without a configuration, while user programs take their text or file name from a ConfigBuilder.
 * Several tests fetch the common prefix again and use its size as the offset at which the effect's
 * own code must begin. Refused input goes through AssemblyError, which turns the thrown message
 * into a value to compare.
 */
#include "shader-filters/ShaderProgramAssembly.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

using namespace Orvex::ShaderFilters;
using Orvex::Tests::ShaderFilters::ConfigBuilder;

namespace
{

// Dereferences the lookup result unchecked, so the id must stay in the catalogue for the user-text
// tests to run at all.
const ShaderFilterDefinition& UserShader()
{
    return *FindShaderFilterDefinition(u"orvex_shader_filter");
}

// The invalid-argument text assembly throws, or "" when it succeeds.
std::string AssemblyError(ConfigBuilder& builder)
{
    // Other exception types pass through and fail the test by themselves. The built program is
    // discarded, so "" tells that nothing was thrown, not that a program came back.
    try
    {
        (void)BuildShaderEffectProgram(UserShader(), RuntimeShaderTarget::Spirv, &builder.Config());
        return "";
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
}

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}

} // namespace

TEST(ShaderProgramAssembly, ADefinitionWithoutABodyHasNoProgram)
{
    const ShaderFilterDefinition unknown = Effect("orvex_shader_not_here", "N", "", 1, {});
    EXPECT_FALSE(BuildShaderEffectProgram(unknown, RuntimeShaderTarget::Spirv, nullptr));
}

TEST(ShaderProgramAssembly, TheSpirvPrefixBindsSixResourcesInDeclarationOrder)
{
    const std::string prefix = CommonModulePrefix(RuntimeShaderTarget::Spirv);
    std::vector<std::string> bindings;
    for (std::size_t at = prefix.find("[[vk::binding("); at != std::string::npos;
         at = prefix.find("[[vk::binding(", at + 1))
    {
        // The marker "[[vk::binding(" is 14 characters long, so the number starts at at + 14 and
        // runs up to the next comma. For "[[vk::binding(3, 0)]]" this yields "3". An attribute
        // written without a comma would pull in later text.
        bindings.push_back(prefix.substr(at + 14, prefix.find(',', at) - at - 14));
    }
    // Comparing whole vectors fixes the order in the text as well as the numbers, so binding 2 has
    // to be declared last.
    EXPECT_EQ(bindings, (std::vector<std::string>{"0", "1", "3", "4", "5", "2"}));
    EXPECT_EQ(Count(prefix, "SV_VertexID"), 1U);
    EXPECT_EQ(Count(CommonModulePrefix(RuntimeShaderTarget::Metal), "[[vk::binding"), 0U);
    // Vulkan's clip space points y down; the others flip it.
    EXPECT_NE(CommonVertexModule(RuntimeShaderTarget::Spirv).find("output.uv.y * 2.0 - 1.0"), std::string::npos);
    // With uv.y at 0 the Spirv expression gives -1 and this one gives 1, the top edge in each clip
    // space.
    EXPECT_NE(CommonVertexModule(RuntimeShaderTarget::Dxbc).find("1.0 - output.uv.y * 2.0"), std::string::npos);
}

TEST(ShaderProgramAssembly, ACatalogueProgramIsPrefixBodyAndEntry)
{
    const ShaderFilterDefinition& padding = *FindShaderFilterDefinition(u"orvex_shader_padding");
    const auto program = BuildShaderEffectProgram(padding, RuntimeShaderTarget::Spirv, nullptr);
    ASSERT_TRUE(program);
    const std::string prefix = CommonModulePrefix(RuntimeShaderTarget::Spirv);
    EXPECT_EQ(program->source.substr(0, prefix.size()), prefix);
    // The expected body is 54 characters long and must follow the prefix directly, with no
    // separator between them.
    EXPECT_EQ(program->source.substr(prefix.size(), 54), "float4 ApplyEffect(float2 uv){return SampleInput(uv);}");
    EXPECT_NE(program->source.find("return ApplyEffect(OutputToInputUv(input.uv));"), std::string::npos);
    EXPECT_EQ(program->vertexSource, CommonVertexModule(RuntimeShaderTarget::Spirv));
    EXPECT_EQ(program->vertexEntryPoint, "orvexVertex");
    EXPECT_EQ(program->fragmentEntryPoint, "orvexFragment");
}

TEST(ShaderProgramAssembly, ParameterReferencesAreTheirPositionsWithoutPadding)
{
    const ShaderFilterDefinition& frame = *FindShaderFilterDefinition(u"orvex_shader_frame_style");
    // Each reference names a row of four values and a component. Read as row * 4 + component,
    // shape is 0 * 4 + 3 = 3 and shape_size below is 1 * 4 + 0 = 4, so the two sit side by side
    // across a row boundary.
    EXPECT_EQ(P(frame, u"corners_enabled", 'x'), "effectParameters[10].x");
    EXPECT_EQ(P(frame, u"shape", 'w'), "effectParameters[0].w");
    EXPECT_THROW(P(frame, u"nothing", 'x'), std::logic_error);
    const std::string body = *EffectBody(frame);
    EXPECT_NE(body.find("#define FS_shape_size (effectParameters[1].x)\n"), std::string::npos);
    EXPECT_NE(body.find("#define FS_border_color float4(effectParameters[15].x,effectParameters[15].y,"
                        "effectParameters[15].z,effectParameters[15].w)\n"),
              std::string::npos);
    EXPECT_EQ(IndexedParameterId("color_", 3, "_x"), u"color_3_x");
}

TEST(ShaderProgramAssembly, UserTextIsCheckedAndPlacedBetweenPrefixAndEntry)
{
    {
        ConfigBuilder empty(u"orvex_shader_filter");
        empty.Text(u"shader_text", u"");
        EXPECT_EQ(AssemblyError(empty), "Custom shader source is empty.");
    }
    {
        ConfigBuilder lone(u"orvex_shader_filter");
        // Covers both ways a surrogate can be unpaired: a low one with no high one before it, and
        // below, a high one at the very end of the text where nothing can follow.
        lone.Text(u"shader_text", std::u16string(u"a") + char16_t(0xDC00) + u"b");
        EXPECT_EQ(AssemblyError(lone), "Custom shader text contains invalid Unicode.");
        ConfigBuilder high(u"orvex_shader_filter");
        high.Text(u"shader_text", std::u16string(u"a") + char16_t(0xD800));
        EXPECT_EQ(AssemblyError(high), "Custom shader text contains invalid Unicode.");
        // A value of the wrong kind is refused rather than converted, and text and flag settings
        // report it with different messages. Even the number 1 does not pass for a true flag.
        ConfigBuilder wrongKind(u"orvex_shader_filter");
        wrongKind.Number(u"shader_text", 1);
        EXPECT_EQ(AssemblyError(wrongKind), "Custom shader text setting is invalid.");
        ConfigBuilder flagKind(u"orvex_shader_filter");
        flagKind.Number(u"from_file", 1);
        EXPECT_EQ(AssemblyError(flagKind), "Custom shader boolean setting is invalid.");
    }
    ConfigBuilder pair(u"orvex_shader_filter");
    pair.Text(u"shader_text", u"// \U0001F600\nfloat4 OrvexApply(float2 uv) { return SampleInput(uv); }\n");
    const auto program = BuildShaderEffectProgram(UserShader(), RuntimeShaderTarget::Spirv, &pair.Config());
    ASSERT_TRUE(program);
    const std::string prefix = CommonModulePrefix(RuntimeShaderTarget::Spirv);
    // User text starts on a new line after the prefix, unlike a catalogue body. The 8 bytes are
    // the newline, the three characters "// " and the four UTF-8 bytes that the surrogate pair
    // turns into.
    EXPECT_EQ(program->source.substr(prefix.size(), 8), "\n// \xF0\x9F\x98\x80");
    EXPECT_NE(program->source.find("return OrvexApply(OutputToInputUv(input.uv));"), std::string::npos);

    ConfigBuilder complete(u"orvex_shader_filter");
    complete.Flag(u"override_entire_effect", true).Text(u"shader_text", u"whole module");
    const auto module = BuildShaderEffectProgram(UserShader(), RuntimeShaderTarget::Spirv, &complete.Config());
    ASSERT_TRUE(module);
    // With the override set, the text is the complete module: no prefix or entry function is added
    // and the vertex source stays empty.
    EXPECT_EQ(module->source, "whole module");
    EXPECT_EQ(module->vertexSource, "");
}

TEST(ShaderProgramAssembly, AShaderFileIsReadWithinItsSizeLimit)
{
    Orvex::Tests::TemporaryFolder folder;
    const auto write = [&](const char* name, const std::string& content)
    {
        const auto path = folder.Path() / name;
        // The unnamed stream closes at the end of this statement, so the content is on disk before
        // the path is returned. Binary mode keeps the byte count exact, which the size cases
        // depend on.
        std::ofstream(path, std::ios::binary) << content;
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    };
    std::string atLimit = "float4 OrvexApply(float2 uv) { return SampleInput(uv); }\n//";
    // Pads to exactly kMaxCustomShaderLength bytes. The text so far ends in "//", so the padding
    // is one long shader comment.
    atLimit.append(kMaxCustomShaderLength - atLimit.size(), 'x');
    struct Case
    {
        const char* name;
        std::u16string path;
        const char* error;
    };
    // The files are written while this array is initialised, before the loop reads them. The zero
    // byte case passes its length of 5 because the literal would otherwise end at the zero. The
    // byte order mark alone passes the size check with its 3 bytes and is refused later, once
    // removing it leaves nothing.
    const Case cases[] = {
        {"exactly the limit", write("limit.hlsl", atLimit), ""},
        {"one byte more", write("over.hlsl", atLimit + "x"), "Custom shader file size is invalid."},
        {"an empty file", write("empty.hlsl", ""), "Custom shader file size is invalid."},
        {"a zero byte", write("zero.hlsl", std::string("ab\0cd", 5)), "Custom shader file content is invalid."},
        {"only a byte order mark", write("bom.hlsl", "\xEF\xBB\xBF"), "Custom shader source is empty."},
        {"no file", (folder.Path() / "missing.hlsl").u16string(), "Custom shader file is unavailable."},
        {"no name", u"", "Custom shader file is not selected."},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        ConfigBuilder builder(u"orvex_shader_filter");
        builder.Flag(u"from_file", true).Text(u"shader_file_name", entry.path);
        EXPECT_EQ(AssemblyError(builder), entry.error);
    }
    // The override makes the source equal to the file's text, so an exact comparison shows that
    // the byte order mark is gone.
    ConfigBuilder bom(u"orvex_shader_filter");
    bom.Flag(u"from_file", true)
        .Flag(u"override_entire_effect", true)
        .Text(u"shader_file_name", write("text.hlsl", "\xEF\xBB\xBFmodule"));
    EXPECT_EQ(BuildShaderEffectProgram(UserShader(), RuntimeShaderTarget::Spirv, &bom.Config())->source, "module");
}
