/*
 * Serialises a tree of FlatItem nodes into the FlatBuffers layout that TensorFlow Lite models use.
 * Table, Tables, Ints and Bytes build the nodes, TestModel arranges them as a model with one
 * subgraph, and FlatWriter turns the tree into bytes. Emit writes a node, leaves zeroed slots for
 * references to its children, then emits each child and patches its slot with the distance to it.
 * Positions are kept as indices into the shared output buffer because the buffer can reallocate as
 * it grows.
 */
#pragma once

// Small TensorFlow Lite model files written from a tree of tables, for the cases the
// segmentation model does not show (two inputs, a float16 input, another operator).
// Children follow their parents in the file, so every reference points forward.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

struct FlatItem;
using FlatItemPtr = std::shared_ptr<FlatItem>;

struct FlatScalar
{
    std::int64_t value = 0;
    // Bytes written for the value, at most 4, because Emit reserves exactly four bytes for each
    // field.
    int width = 4;
};

struct FlatTableSpec
{
    // Field index to a scalar or a child item.
    std::vector<std::pair<int, std::variant<FlatScalar, FlatItemPtr>>> fields;
};

// The alternative held decides the encoding in Emit: a table, a vector of tables, 32-bit integers,
// raw bytes or a string.
struct FlatItem
{
    std::variant<FlatTableSpec, std::vector<FlatItemPtr>, std::vector<std::int32_t>, std::vector<std::uint8_t>,
                 std::string>
        content;
};

inline FlatItemPtr Table(FlatTableSpec spec)
{
    return std::make_shared<FlatItem>(FlatItem{std::move(spec)});
}
inline FlatItemPtr Tables(std::vector<FlatItemPtr> items)
{
    return std::make_shared<FlatItem>(FlatItem{std::move(items)});
}
inline FlatItemPtr Ints(std::vector<std::int32_t> values)
{
    return std::make_shared<FlatItem>(FlatItem{std::move(values)});
}
inline FlatItemPtr Bytes(std::vector<std::uint8_t> values)
{
    return std::make_shared<FlatItem>(FlatItem{std::move(values)});
}

class FlatWriter
{
public:
    std::vector<std::uint8_t> Write(const FlatItemPtr& root)
    {
        // The first four bytes are reserved for the offset of the root table, which is known only
        // after Emit returns. Assigning also discards the output of an earlier call.
        out_.assign(4, 0);
        Patch(0, Emit(*root));
        return out_;
    }

private:
    // Writes the low bytes of the value, least significant first: 258 with width 2 becomes 2, 1.
    void Put(std::int64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            out_.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
        }
    }
    void Align4()
    {
        while (out_.size() % 4 != 0)
        {
            out_.push_back(0);
        }
    }
    // Stores a reference as the distance from its own slot, not from the start of the file: a slot
    // at 20 pointing to 48 holds 28. The target must come after the slot, since the distance is
    // unsigned.
    void Patch(std::size_t at, std::size_t target)
    {
        const auto offset = static_cast<std::uint32_t>(target - at);
        std::memcpy(out_.data() + at, &offset, 4);
    }

    // Appends one node with all its descendants and returns the position that a reference to it
    // must target: the object start for a table, the element count for a vector or string.
    std::size_t Emit(const FlatItem& item)
    {
        Align4();
        if (const auto* table = std::get_if<FlatTableSpec>(&item.content))
        {
            int fieldCount = 0;
            for (const auto& [index, value] : table->fields)
            {
                // The vtable needs a slot for each index up to the highest one used, even when
                // lower fields are absent.
                fieldCount = std::max(fieldCount, index + 1);
            }
            // Object layout: soffset, then each field in its own 4 or 8 bytes.
            std::vector<std::uint16_t> slots(static_cast<std::size_t>(fieldCount), 0);
            std::uint16_t objectSize = 4;
            for (const auto& [index, value] : table->fields)
            {
                // Slots are looked up by field index, but objects are laid out in list order.
                // Fields 0 and 3 give the slots 4, 0, 0, 8, where 0 marks an absent field that
                // takes its default.
                slots[static_cast<std::size_t>(index)] = objectSize;
                objectSize = static_cast<std::uint16_t>(objectSize + 4);
            }
            const std::size_t vtable = out_.size();
            // The vtable starts with its own size, counting this size and the object size at two
            // bytes each: four slots make 12.
            Put(4 + 2 * fieldCount, 2);
            Put(objectSize, 2);
            for (const std::uint16_t slot : slots)
            {
                Put(slot, 2);
            }
            Align4();
            const std::size_t start = out_.size();
            // A reader subtracts this value from the object start to find the vtable, so it is
            // positive when the vtable comes first. With one field the vtable takes 6 bytes,
            // padded to 8, and the value is 8.
            Put(static_cast<std::int64_t>(start - vtable), 4);
            std::vector<std::pair<std::size_t, const FlatItem*>> pending;
            for (const auto& [index, value] : table->fields)
            {
                if (const auto* scalar = std::get_if<FlatScalar>(&value))
                {
                    Put(scalar->value, scalar->width);
                    // Pads a narrow scalar to four bytes, so that the next field lands where its
                    // slot says.
                    for (int pad = scalar->width; pad < 4; ++pad)
                    {
                        out_.push_back(0);
                    }
                }
                else
                {
                    // Children wait until the whole object is written; emitting one here would put
                    // its bytes between the fields.
                    pending.emplace_back(out_.size(), std::get<FlatItemPtr>(value).get());
                    Put(0, 4);
                }
            }
            for (const auto& [at, child] : pending)
            {
                Patch(at, Emit(*child));
            }
            return start;
        }
        const std::size_t start = out_.size();
        if (const auto* tables = std::get_if<std::vector<FlatItemPtr>>(&item.content))
        {
            Put(static_cast<std::int64_t>(tables->size()), 4);
            const std::size_t first = out_.size();
            // All the reference slots must be contiguous after the count, so they are reserved
            // before the first child is emitted.
            out_.resize(out_.size() + 4 * tables->size(), 0);
            for (std::size_t i = 0; i < tables->size(); ++i)
            {
                Patch(first + 4 * i, Emit(*(*tables)[i]));
            }
        }
        else if (const auto* ints = std::get_if<std::vector<std::int32_t>>(&item.content))
        {
            Put(static_cast<std::int64_t>(ints->size()), 4);
            for (const std::int32_t value : *ints)
            {
                Put(value, 4);
            }
        }
        else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&item.content))
        {
            Put(static_cast<std::int64_t>(bytes->size()), 4);
            out_.insert(out_.end(), bytes->begin(), bytes->end());
        }
        else
        {
            const auto& text = std::get<std::string>(item.content);
            Put(static_cast<std::int64_t>(text.size()), 4);
            out_.insert(out_.end(), text.begin(), text.end());
            // The terminating zero is not part of the stored length.
            out_.push_back(0);
        }
        return start;
    }

    std::vector<std::uint8_t> out_;
};

struct TestTensor
{
    std::vector<std::int32_t> shape;
    std::uint8_t type = 0; // 0 float32, 1 float16
};

struct TestOperator
{
    std::int32_t builtin = 0;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
};

// A one-subgraph model without constants.
inline std::vector<std::uint8_t> TestModel(const std::vector<TestTensor>& tensors,
                                           const std::vector<TestOperator>& operators, std::vector<std::int32_t> inputs,
                                           std::vector<std::int32_t> outputs)
{
    std::vector<FlatItemPtr> codes;
    std::vector<FlatItemPtr> ops;
    for (const TestOperator& op : operators)
    {
        // The operator refers to its code by position, so codes.size() must be read before the
        // matching code is pushed below. Codes are not shared: two operators of the same kind get
        // two entries.
        ops.push_back(Table({{{0, FlatScalar{static_cast<std::int64_t>(codes.size()), 4}},
                              {1, Ints(op.inputs)},
                              {2, Ints(op.outputs)}}}));
        // Field 0 is the older one-byte code, which stops at 127, and field 3 carries the full
        // number. Builtin 19 is written as 19 in both, while 150 would give 127 and 150.
        codes.push_back(Table({{{0, FlatScalar{std::min(op.builtin, 127), 1}}, {3, FlatScalar{op.builtin, 4}}}}));
    }
    std::vector<FlatItemPtr> tensorTables;
    for (const TestTensor& tensor : tensors)
    {
        // Each tensor names buffer 0, the single empty table in the model's buffer list, which
        // marks it as having no constant data.
        tensorTables.push_back(
            Table({{{0, Ints(tensor.shape)}, {1, FlatScalar{tensor.type, 1}}, {2, FlatScalar{0, 4}}}}));
    }
    const FlatItemPtr graph = Table(
        {{{0, Tables(tensorTables)}, {1, Ints(std::move(inputs))}, {2, Ints(std::move(outputs))}, {3, Tables(ops)}}});
    const FlatItemPtr model =
        Table({{{0, FlatScalar{3, 4}}, {1, Tables(codes)}, {2, Tables({graph})}, {4, Tables({Table({})})}}});
    return FlatWriter().Write(model);
}

} // namespace Orvex::Tests::ShaderFilters
