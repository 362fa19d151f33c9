/*
 * Checks that the shader catalog agrees with its own SPIR-V words and ids, that the entry point
 * counter answers zero for broken modules, and that an unknown blend mode falls back to
 * source-over. The counter cases start from a real catalog module and alter copies of its words,
 * so the catalog stays untouched.
 */
#include "runtime/graphics/PipelineLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

TEST(ShaderCatalog, ShipsOneEntryPointPerModuleUnderItsOwnName)
{
    std::uint32_t previous = 0;
    for (const ShaderCatalogEntry& entry : kShaderCatalog)
    {
        EXPECT_EQ(std::strlen(entry.name), entry.nameLength) << entry.name;
        EXPECT_EQ(CountSpirvEntryPoints({entry.spirv, entry.spirvWords}), 1u) << entry.name;
        // Compares addresses, so the lookup must return the row inside kShaderCatalog itself; if
        // two rows shared an id, at least one would fail here.
        EXPECT_EQ(FindShader(entry.id), &entry);
        EXPECT_TRUE(entry.id == 0 || entry.id > previous) << "catalog rows are in id order";
        previous = entry.id;
    }
    EXPECT_STREQ(FindShader(kTexturedVertexShader)->name, "TexturedVertexShader");
    EXPECT_EQ(FindShader(kTexturedVertexShader)->stage, ShaderStage::Vertex);
    EXPECT_STREQ(FindShader(kSolidColorPixelShader)->name, "SolidColorPixelShader");
    EXPECT_STREQ(FindShader(kOutputRgbToI420ComputeShader)->name, "OutputRgbToI420ComputeShader");
    EXPECT_EQ(FindShader(kOutputRgbToI420ComputeShader)->stage, ShaderStage::Compute);
    EXPECT_EQ(FindShader(kShaderCount), nullptr);
}

TEST(ShaderCatalog, CountsEntryPointsAndRefusesMalformedModules)
{
    const ShaderCatalogEntry& vertex = *FindShader(kTexturedVertexShader);
    std::vector<std::uint32_t> words(vertex.spirv, vertex.spirv + vertex.spirvWords);
    // Find the module's entry point instruction and add a copy of it after the header.
    std::size_t at = 5;
    // The first word of a SPIR-V instruction holds the opcode in its low 16 bits and the length in
    // words, that word included, in its high 16. Opcode 15 is OpEntryPoint.
    while ((words[at] & 0xFFFF) != 15)
    {
        at += words[at] >> 16;
    }
    std::vector<std::uint32_t> twice(words.begin(), words.begin() + 5);
    twice.insert(twice.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                 words.begin() + static_cast<std::ptrdiff_t>(at + (words[at] >> 16)));
    twice.insert(twice.end(), words.begin() + 5, words.end());
    EXPECT_EQ(CountSpirvEntryPoints(twice), 2u);
    words[0] = 0;
    EXPECT_EQ(CountSpirvEntryPoints(words), 0u);
    std::vector<std::uint32_t> truncated(vertex.spirv, vertex.spirv + 6);
    // Claims an entry point 65535 words long where only this one word remains.
    truncated[5] = 0xFFFF0000u | 15u;
    EXPECT_EQ(CountSpirvEntryPoints(truncated), 0u);
}

TEST(CompositorBlendModes, UnknownModesBlendAsSourceOver)
{
    using Orvex::Platform::Gpu::BlendFactor;
    const auto over = CompositorBlendState(kBlendSourceOver);
    const auto unknown = CompositorBlendState(11);
    EXPECT_TRUE(unknown.enabled);
    EXPECT_EQ(unknown.sourceColor, over.sourceColor);
    EXPECT_EQ(unknown.destinationColor, over.destinationColor);
    EXPECT_EQ(over.sourceColor, BlendFactor::SourceAlpha);
    EXPECT_FALSE(CompositorBlendState(kBlendReplace).enabled);
    // With source alpha 0.25 over destination alpha 0.5, the destination contributes 0.5 here and
    // 0.375 in the next case.
    EXPECT_EQ(CompositorBlendState(kBlendAccumulate).destinationAlpha, BlendFactor::One);
    EXPECT_EQ(CompositorBlendState(kBlendAdd).destinationAlpha, BlendFactor::OneMinusSourceAlpha);
}

} // namespace
