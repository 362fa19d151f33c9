#include "runtime/graphics/PipelineLibrary.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "tests/graphics/support/SpirvBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::ReflectUniformBlock;

// A C++ member as the shader must see it: its offset and size.
struct Member
{
    std::size_t offset;
    std::size_t size;
};

#define ORVEX_MEMBER(Struct, name) Member{offsetof(Struct, name), sizeof(Struct::name)}

struct BlockContract
{
    std::uint32_t shader;
    // 3 for fragment buffer index 0, 4 for index 1.
    std::uint32_t binding;
    std::size_t size;
    std::vector<Member> members;
};

struct OpacityBlock
{
    float opacity;
};
struct ColorBlock
{
    float color[4];
};

std::vector<BlockContract> Contracts()
{
    using C = SourceVideoConvertConstants;
    return {
        {kBasicTexturedPixelShader, 3, sizeof(OpacityBlock), {ORVEX_MEMBER(OpacityBlock, opacity)}},
        {kSolidColorPixelShader, 3, sizeof(ColorBlock), {ORVEX_MEMBER(ColorBlock, color)}},
        {kSourceVideoConvertPixelShader,
         4,
         sizeof(C),
         {ORVEX_MEMBER(C, LumaOffset), ORVEX_MEMBER(C, LumaScale), ORVEX_MEMBER(C, ChromaOffset),
          ORVEX_MEMBER(C, ChromaScale), ORVEX_MEMBER(C, CrToR), ORVEX_MEMBER(C, CbToG), ORVEX_MEMBER(C, CrToG),
          ORVEX_MEMBER(C, CbToB), ORVEX_MEMBER(C, AlphaMode), ORVEX_MEMBER(C, FormatKind),
          ORVEX_MEMBER(C, RgbOffset), ORVEX_MEMBER(C, RgbScale), ORVEX_MEMBER(C, ChromaSubsampleX),
          ORVEX_MEMBER(C, ChromaSubsampleY), ORVEX_MEMBER(C, FrameWidth), ORVEX_MEMBER(C, FrameHeight),
          ORVEX_MEMBER(C, Reserved)}},
    };
}

TEST(ShaderBlocks, EveryEmbeddedBlockLaysOutItsMembersAsTheCppStruct)
{
    for (const BlockContract& contract : Contracts())
    {
        const ShaderCatalogEntry* entry = FindShader(contract.shader);
        ASSERT_NE(entry, nullptr) << contract.shader;
        const auto block = ReflectUniformBlock({entry->spirv, entry->spirvWords}, contract.binding);
        ASSERT_TRUE(block.has_value()) << entry->name << " has no block at binding " << contract.binding;
        EXPECT_EQ(block->size, contract.size) << entry->name;
        ASSERT_EQ(block->members.size(), contract.members.size()) << entry->name;
        for (std::size_t i = 0; i < contract.members.size(); ++i)
        {
            EXPECT_EQ(block->members[i].offset, contract.members[i].offset)
                << entry->name << " member " << block->members[i].name;
            EXPECT_EQ(block->members[i].size, contract.members[i].size)
                << entry->name << " member " << block->members[i].name;
        }
    }
}

TEST(ShaderBlocks, EveryFragmentShaderWithABlockHasItsContract)
{
    // A shader reading constants must be listed above, so no block goes unchecked.
    const auto contracts = Contracts();
    for (const ShaderCatalogEntry& entry : kShaderCatalog)
    {
        for (std::uint32_t binding : {3u, 4u})
        {
            if (!ReflectUniformBlock({entry.spirv, entry.spirvWords}, binding))
            {
                continue;
            }
            const bool listed = std::any_of(contracts.begin(), contracts.end(), [&](const BlockContract& c) {
                return c.shader == entry.id && c.binding == binding;
            });
            EXPECT_TRUE(listed) << entry.name << " binding " << binding;
        }
    }
}

TEST(ShaderBlocks, ReflectionSeesAMovedMember)
{
    // The walker reads the offsets it is given: a module whose block member moved by 4
    // bytes no longer matches.
    const ShaderCatalogEntry& entry = *FindShader(kSourceVideoConvertPixelShader);
    std::vector<std::uint32_t> words(entry.spirv, entry.spirv + entry.spirvWords);
    for (std::size_t at = 5; at < words.size(); at += words[at] >> 16)
    {
        // OpMemberDecorate <struct> 1 Offset 4 becomes Offset 8.
        if ((words[at] & 0xFFFF) == 72 && words[at + 2] == 1 && words[at + 3] == 35 && words[at + 4] == 4)
        {
            words[at + 4] = 8;
        }
    }
    const auto block = ReflectUniformBlock(words, 4);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->members[1].offset, 8u);
    EXPECT_FALSE(ReflectUniformBlock(words, 3).has_value());
}

} // namespace
