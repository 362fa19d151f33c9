/*
 * Walks a compiled SPIR-V module once, collecting types, constants, names and decorations in maps
 * keyed by id, and resolves them afterwards, so the order in which they appear doesn't matter. The
 * lookup goes from the binding to a variable, through its pointer type to the block's struct; two
 * recursive lambdas then compute sizes and flatten nested members. A wrong header or an
 * instruction length that doesn't fit gives the same empty result as a missing block, so callers
 * can't tell these cases apart.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{

// One member of a uniform block as a compiled module lays it out: nested structs are
// flattened into their members (names joined with '.'), arrays stay one member.
struct SpirvBlockMember
{
    std::string name;
    // Counted from the start of the whole block, also for members that came out of a nested
    // struct.
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct SpirvBlock
{
    std::vector<SpirvBlockMember> members;
    // The end of the furthest-reaching member, without rounding up to an alignment.
    std::uint32_t size = 0;
};

// Reads the uniform block bound at `binding` from a SPIR-V module: its members' byte
// offsets and sizes from the Offset and ArrayStride decorations and the member types.
// Empty when the module declares no uniform block there.
inline std::optional<SpirvBlock> ReflectUniformBlock(std::span<const std::uint32_t> words, std::uint32_t binding)
{
    // Numbers fixed by the SPIR-V standard; they have to match the module's encoding.
    enum : std::uint32_t
    {
        kOpMemberName = 6,
        kOpTypeInt = 21,
        kOpTypeFloat = 22,
        kOpTypeVector = 23,
        kOpTypeMatrix = 24,
        kOpTypeArray = 28,
        kOpTypeStruct = 30,
        kOpTypePointer = 32,
        kOpConstant = 43,
        kOpVariable = 59,
        kOpDecorate = 71,
        kOpMemberDecorate = 72,
        kDecorationArrayStride = 6,
        kDecorationBinding = 33,
        kDecorationOffset = 35,
        kStorageUniform = 2,
    };
    struct Type
    {
        std::uint32_t op = 0;
        // The words after the result id: component type and count for a vector, storage class and
        // pointee for a pointer, the member types for a struct.
        std::vector<std::uint32_t> operands;
    };
    std::map<std::uint32_t, Type> types;
    std::map<std::uint32_t, std::uint32_t> constants;
    std::map<std::uint32_t, std::uint32_t> bindings;
    std::map<std::uint32_t, std::uint32_t> arrayStrides;
    std::map<std::uint32_t, std::uint32_t> variablePointers;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> memberOffsets;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> memberNames;
    // The header takes five words and starts with the magic number; a module in the other byte
    // order fails here too.
    if (words.size() < 5 || words[0] != 0x07230203U)
    {
        return std::nullopt;
    }
    // SPIR-V packs strings four characters to a word, lowest byte first, ending at a zero byte;
    // `end` stops the scan if that byte is absent.
    auto text = [&](std::size_t from, std::size_t end) {
        std::string out;
        for (std::size_t i = from; i < end; ++i)
        {
            for (int b = 0; b < 4; ++b)
            {
                const char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
                if (c == 0)
                {
                    return out;
                }
                out.push_back(c);
            }
        }
        return out;
    };
    for (std::size_t at = 5; at < words.size();)
    {
        const std::uint32_t length = words[at] >> 16;
        const std::uint32_t op = words[at] & 0xFFFF;
        // The length counts the instruction's first word too, so zero would keep the loop in place
        // forever, and a length past the end would read outside the span.
        if (length == 0 || at + length > words.size())
        {
            return std::nullopt;
        }
        const std::uint32_t* w = &words[at];
        switch (op)
        {
        case kOpMemberName:
            memberNames[{w[1], w[2]}] = text(at + 3, at + length);
            break;
        case kOpTypeInt:
        case kOpTypeFloat:
        case kOpTypeVector:
        case kOpTypeMatrix:
        case kOpTypeArray:
        case kOpTypeStruct:
        case kOpTypePointer:
            types[w[1]] = Type{op, std::vector<std::uint32_t>(w + 2, w + length)};
            break;
        case kOpConstant:
            // Keeps only the first value word, which is the whole value for a 32-bit array length.
            constants[w[2]] = w[3];
            break;
        case kOpVariable:
            if (w[3] == kStorageUniform)
            {
                variablePointers[w[2]] = w[1];
            }
            break;
        case kOpDecorate:
            if (w[2] == kDecorationBinding)
            {
                bindings[w[1]] = w[3];
            }
            else if (w[2] == kDecorationArrayStride)
            {
                arrayStrides[w[1]] = w[3];
            }
            break;
        case kOpMemberDecorate:
            if (w[3] == kDecorationOffset)
            {
                memberOffsets[{w[1], w[2]}] = w[4];
            }
            break;
        default:
            break;
        }
        at += length;
    }
    // Zero is never a valid SPIR-V id, so it can stand for "not found".
    std::uint32_t blockType = 0;
    for (const auto& [variable, pointer] : variablePointers)
    {
        const auto found = bindings.find(variable);
        if (found != bindings.end() && found->second == binding)
        {
            blockType = types[pointer].operands.at(1);
        }
    }
    if (blockType == 0)
    {
        return std::nullopt;
    }
    // Sizes in scalar layout: the last member's end for structs, length × stride for arrays.
    std::function<std::uint32_t(std::uint32_t)> sizeOf = [&](std::uint32_t id) -> std::uint32_t {
        // This reference stays valid while the recursion looks up other ids, because inserting
        // into a std::map doesn't move its entries.
        const Type& type = types[id];
        switch (type.op)
        {
        case kOpTypeInt:
        case kOpTypeFloat:
            return type.operands.at(0) / 8;
        case kOpTypeVector:
        case kOpTypeMatrix:
            // Count times element size: a vector of three 32-bit floats gives 3 × 4 = 12, a matrix
            // of four 4-float columns 4 × 16 = 64.
            return type.operands.at(1) * sizeOf(type.operands.at(0));
        case kOpTypeArray:
            return constants[type.operands.at(1)] * arrayStrides[id];
        case kOpTypeStruct: {
            std::uint32_t end = 0;
            for (std::uint32_t m = 0; m < type.operands.size(); ++m)
            {
                // Taking the maximum keeps the result right when members aren't declared in offset
                // order.
                end = std::max(end, memberOffsets[{id, m}] + sizeOf(type.operands[m]));
            }
            return end;
        }
        default:
            return 0;
        }
    };
    SpirvBlock block;
    std::function<void(std::uint32_t, std::uint32_t, const std::string&)> flatten =
        [&](std::uint32_t id, std::uint32_t base, const std::string& prefix) {
            const Type& type = types[id];
            for (std::uint32_t m = 0; m < type.operands.size(); ++m)
            {
                const std::uint32_t member = type.operands[m];
                // Offset decorations are relative to the enclosing struct: a member at 4 inside a
                // struct at 16 is reported at 20.
                const std::uint32_t offset = base + memberOffsets[{id, m}];
                const std::string name = prefix + memberNames[{id, m}];
                // Looks at the member's own type only, so an array of structs takes the other
                // branch and is listed once with its full size.
                if (types[member].op == kOpTypeStruct)
                {
                    flatten(member, offset, name + ".");
                }
                else
                {
                    block.members.push_back({name, offset, sizeOf(member)});
                }
            }
        };
    flatten(blockType, 0, "");
    block.size = sizeOf(blockType);
    return block;
}

} // namespace Orvex::Tests::Graphics
