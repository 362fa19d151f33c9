#pragma once

// The subset of the TensorFlow Lite flat-buffer model the person segmentation graph
// uses, read with every offset, vector length and buffer checked against the file, so
// that a damaged file is refused instead of read outside its bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Inference
{

// Tensor element types as the file stores them.
inline constexpr std::uint8_t kFileFloat32 = 0;
inline constexpr std::uint8_t kFileFloat16 = 1;
inline constexpr std::uint8_t kFileInt32 = 2;

struct FlatTensor
{
    std::vector<std::int32_t> shape;
    std::uint8_t type = kFileFloat32;
    // Offset and length of the tensor's constant bytes inside the file; length 0 for
    // a tensor computed at run time.
    std::size_t dataOffset = 0;
    std::size_t dataLength = 0;
};

struct FlatOperator
{
    std::int32_t builtinCode = 0;
    std::string customCode;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    // Scalar fields of the builtin options table by field index, as read with the
    // width the caller names; absent fields read as their default.
    std::size_t optionsTable = 0;
    std::vector<std::uint8_t> customOptions;
};

struct FlatModel
{
    std::vector<std::uint8_t> bytes;
    std::vector<FlatTensor> tensors;
    std::vector<FlatOperator> operators;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;

    // A scalar option of an operator (0 when the operator has no options table).
    std::int64_t Option(const FlatOperator& op, int field, int width, std::int64_t fallback) const;
};

// The model of the file, or none when any part of it is malformed or out of bounds.
std::optional<FlatModel> ReadFlatModel(const void* data, std::size_t size);

} // namespace Orvex::Inference
