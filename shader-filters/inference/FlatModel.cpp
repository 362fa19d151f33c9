/*
 * Turns the bytes of a flat-buffer model into plain vectors of tensors and operators, and later
 * reads single operator options from the same bytes. ReadFlatModel copies the input, then walks
 * from the root table to the operator codes, the one subgraph, its tensors and its operators.
 * Reader does the position arithmetic and throws Malformed on a bad range, which ReadFlatModel
 * turns into an empty result. Tensors have to be read before the graph inputs, outputs and
 * operators, whose tensor indices are checked against the tensor count. Positions are offsets into
 * the model's own bytes, so moving the model leaves them valid.
 */
#include "shader-filters/inference/FlatModel.h"

#include <cstring>

namespace Orvex::Inference
{
namespace
{

// Carries no detail, because a failed check ends the whole load. The type is local to this file,
// so code elsewhere can stop it only with catch (...).
struct Malformed
{
};

// The largest tensor the reader accepts, in elements (a 256 x 256 x 128 activation
// is far below it).
constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 26;

// Keeps a reference to the bytes, so the vector has to outlive the reader and stay unchanged while
// it is in use.
class Reader
{
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    void Need(std::uint64_t at, std::uint64_t length) const
    {
        // The length is compared with what is left after `at`, since adding the two could wrap
        // round and pass. With 100 bytes, position 98 and length 4 fail because 4 > 2.
        if (at > bytes_.size() || length > bytes_.size() - at)
        {
            throw Malformed{};
        }
    }

    std::uint32_t U32(std::uint64_t at) const
    {
        Need(at, 4);
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + at, 4);
        return value;
    }

    // One-byte values come back unsigned, 0 to 255, while wider ones are sign-extended. A width
    // other than 1 or 2 reads four bytes, so callers pass 1, 2 or 4.
    std::int64_t Scalar(std::uint64_t at, int width) const
    {
        Need(at, static_cast<std::uint64_t>(width));
        switch (width)
        {
        case 1:
            return bytes_[at];
        case 2:
        {
            std::int16_t value = 0;
            std::memcpy(&value, bytes_.data() + at, 2);
            return value;
        }
        default:
        {
            std::int32_t value = 0;
            std::memcpy(&value, bytes_.data() + at, 4);
            return value;
        }
        }
    }

    // The absolute position of field `index` of the table at `table`, or 0 when absent.
    std::uint64_t Field(std::uint64_t table, int index) const
    {
        // A table starts with a signed distance to its vtable, which may lie before or after it.
        // The subtraction runs in 64 bits so that a position before the file shows up as negative.
        const auto back = static_cast<std::int32_t>(U32(table));
        const std::int64_t vtable = static_cast<std::int64_t>(table) - back;
        if (vtable < 0)
        {
            throw Malformed{};
        }
        const auto vt = static_cast<std::uint64_t>(vtable);
        Need(vt, 4);
        // Scalar sign-extends two-byte values; the cast back to unsigned restores sizes above
        // 32767.
        const auto vtableSize = static_cast<std::uint16_t>(Scalar(vt, 2));
        const auto objectSize = static_cast<std::uint16_t>(Scalar(vt + 2, 2));
        Need(vt, vtableSize);
        Need(table, objectSize);
        // Two 16-bit sizes open the vtable, so the slots start at byte 4. Field 3 has its slot at
        // 10 and needs a vtable of at least 12 bytes; a shorter one means the field is absent,
        // which is no error.
        const std::uint64_t slot = 4 + 2 * static_cast<std::uint64_t>(index);
        if (slot + 2 > vtableSize)
        {
            return 0;
        }
        const auto offset = static_cast<std::uint16_t>(Scalar(vt + slot, 2));
        if (offset == 0)
        {
            return 0;
        }
        // This proves only where the field starts. Whoever reads the value checks its width
        // separately.
        if (offset >= objectSize)
        {
            throw Malformed{};
        }
        return table + offset;
    }

    // The stored distance is unsigned and counts from its own position. Four bytes must exist at
    // the target, because a table or a vector begins with a 32-bit value.
    std::uint64_t Reference(std::uint64_t at) const
    {
        const std::uint64_t target = at + U32(at);
        Need(target, 4);
        return target;
    }

    // Start and length of the vector referenced at `at` of `elementSize` bytes each.
    std::pair<std::uint64_t, std::uint64_t> Vector(std::uint64_t at, std::uint64_t elementSize) const
    {
        const std::uint64_t start = Reference(at);
        const std::uint64_t length = U32(start);
        // The length is below 2^32 and the element sizes passed in are 1 and 4, so the product
        // cannot overflow 64 bits.
        Need(start + 4, length * elementSize);
        return {start + 4, length};
    }

    std::vector<std::uint64_t> Tables(std::uint64_t table, int field) const
    {
        std::vector<std::uint64_t> result;
        const std::uint64_t at = Field(table, field);
        if (at == 0)
        {
            return result;
        }
        const auto [start, length] = Vector(at, 4);
        for (std::uint64_t i = 0; i < length; ++i)
        {
            // Each entry is a distance from its own slot, not from the start of the vector.
            result.push_back(Reference(start + 4 * i));
        }
        return result;
    }

    std::vector<std::int32_t> Ints(std::uint64_t table, int field) const
    {
        std::vector<std::int32_t> result;
        const std::uint64_t at = Field(table, field);
        if (at == 0)
        {
            return result;
        }
        const auto [start, length] = Vector(at, 4);
        for (std::uint64_t i = 0; i < length; ++i)
        {
            result.push_back(static_cast<std::int32_t>(U32(start + 4 * i)));
        }
        return result;
    }

    std::string String(std::uint64_t table, int field) const
    {
        const std::uint64_t at = Field(table, field);
        if (at == 0)
        {
            return {};
        }
        const auto [start, length] = Vector(at, 1);
        return std::string(reinterpret_cast<const char*>(bytes_.data() + start), length);
    }

    std::int64_t FieldScalar(std::uint64_t table, int field, int width, std::int64_t fallback) const
    {
        const std::uint64_t at = Field(table, field);
        return at == 0 ? fallback : Scalar(at, width);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

std::uint64_t ElementSize(std::uint8_t type)
{
    switch (type)
    {
    case kFileFloat32:
    case kFileInt32:
        return 4;
    case kFileFloat16:
        return 2;
    default:
        throw Malformed{};
    }
}

} // namespace

// Gives the fallback both when there is no options table and when the field is absent. It can
// still throw Malformed after a successful load, because loading checks the table and its vtable
// but not the single fields.
std::int64_t FlatModel::Option(const FlatOperator& op, int field, int width, std::int64_t fallback) const
{
    if (op.optionsTable == 0)
    {
        return fallback;
    }
    return Reader(bytes).FieldScalar(op.optionsTable, field, width, fallback);
}

std::optional<FlatModel> ReadFlatModel(const void* data, std::size_t size)
{
    if (data == nullptr || size < 8)
    {
        return std::nullopt;
    }
    FlatModel model;
    model.bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    try
    {
        const Reader reader(model.bytes);
        const std::uint64_t root = reader.Reference(0);
        // Operator codes: the larger of the old byte code and the new int code.
        std::vector<std::pair<std::int32_t, std::string>> codes;
        for (const std::uint64_t code : reader.Tables(root, 1))
        {
            // A code held in just one of the two fields still wins, as the absent one reads as 0:
            // old 3 without a new code gives 3, and old 127 with new 150 gives 150.
            const auto old = static_cast<std::int32_t>(reader.FieldScalar(code, 0, 1, 0));
            const auto current = static_cast<std::int32_t>(reader.FieldScalar(code, 3, 4, 0));
            codes.emplace_back(std::max(old, current), reader.String(code, 1));
        }
        const std::vector<std::uint64_t> subgraphs = reader.Tables(root, 2);
        const std::vector<std::uint64_t> buffers = reader.Tables(root, 4);
        if (subgraphs.size() != 1)
        {
            return std::nullopt;
        }
        const std::uint64_t graph = subgraphs[0];
        for (const std::uint64_t tensorTable : reader.Tables(graph, 0))
        {
            FlatTensor tensor;
            tensor.shape = reader.Ints(tensorTable, 0);
            tensor.type = static_cast<std::uint8_t>(reader.FieldScalar(tensorTable, 1, 1, kFileFloat32));
            std::uint64_t elements = 1;
            if (tensor.shape.size() > 4)
            {
                return std::nullopt;
            }
            for (const std::int32_t dimension : tensor.shape)
            {
                if (dimension <= 0)
                {
                    return std::nullopt;
                }
                // The product is at most 2^26 before each step and a dimension is below 2^31, so
                // it stays under 2^57 and cannot wrap before the limit is tested. An empty shape
                // counts as one element.
                elements *= static_cast<std::uint64_t>(dimension);
                if (elements > kMaxElements)
                {
                    return std::nullopt;
                }
            }
            const auto buffer = static_cast<std::uint32_t>(reader.FieldScalar(tensorTable, 2, 4, 0));
            // Buffer 0 is accepted even if the file lists no buffers; the tensor then has no
            // stored data.
            if (buffer >= buffers.size() && buffer != 0)
            {
                return std::nullopt;
            }
            if (buffer < buffers.size())
            {
                const std::uint64_t at = reader.Field(buffers[buffer], 0);
                if (at != 0)
                {
                    const auto [start, length] = reader.Vector(at, 1);
                    // Stored data must fill the shape exactly: {1, 2, 2, 3} in float32 needs 48
                    // bytes. ElementSize runs only for a non-zero length, so an unknown element
                    // type is not refused here for a tensor without data.
                    if (length != 0 && length != elements * ElementSize(tensor.type))
                    {
                        return std::nullopt;
                    }
                    tensor.dataOffset = start;
                    tensor.dataLength = length;
                }
            }
            model.tensors.push_back(std::move(tensor));
        }
        // With `optional` set, -1 passes as the mark of an input the operator leaves out, such as
        // a convolution's bias. Throwing lets the lambda end the whole load.
        const auto checkIndices = [&](const std::vector<std::int32_t>& indices, bool optional)
        {
            for (const std::int32_t index : indices)
            {
                if (!(optional && index == -1) &&
                    (index < 0 || static_cast<std::size_t>(index) >= model.tensors.size()))
                {
                    throw Malformed{};
                }
            }
        };
        model.inputs = reader.Ints(graph, 1);
        model.outputs = reader.Ints(graph, 2);
        checkIndices(model.inputs, false);
        checkIndices(model.outputs, false);
        for (const std::uint64_t opTable : reader.Tables(graph, 3))
        {
            FlatOperator op;
            // As an unsigned value a negative index becomes very large and fails the range test
            // below.
            const auto codeIndex = static_cast<std::uint32_t>(reader.FieldScalar(opTable, 0, 4, 0));
            if (codeIndex >= codes.size())
            {
                return std::nullopt;
            }
            op.builtinCode = codes[codeIndex].first;
            op.customCode = codes[codeIndex].second;
            op.inputs = reader.Ints(opTable, 1);
            op.outputs = reader.Ints(opTable, 2);
            checkIndices(op.inputs, true);
            checkIndices(op.outputs, false);
            if (const std::uint64_t options = reader.Field(opTable, 4))
            {
                op.optionsTable = reader.Reference(options);
                reader.Field(op.optionsTable, 0); // the vtable must lie inside the file
            }
            if (const std::uint64_t custom = reader.Field(opTable, 5))
            {
                const auto [start, length] = reader.Vector(custom, 1);
                op.customOptions.assign(model.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                        model.bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
            }
            model.operators.push_back(std::move(op));
        }
    }
    catch (const Malformed&)
    {
        return std::nullopt;
    }
    return model;
}

} // namespace Orvex::Inference
