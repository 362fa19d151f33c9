// The person segmentation runtime: the flat-buffer model turned into an XNNPACK graph
// run on the calling thread. It knows exactly the operators of the segmentation
// model; any other operator, tensor type or shape it cannot prove makes interpreter
// creation fail. No exception leaves an exported function.
#include "shader-filters/inference/FlatModel.h"
#include "shader-filters/inference/tensorflowlite_c.h"

#include <xnnpack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

using Orvex::Inference::FlatModel;
using Orvex::Inference::FlatOperator;
using Orvex::Inference::FlatTensor;

// Owns the parsed model together with its copy of the file bytes, so the buffer given to
// TfLiteModelCreate may be released afterwards.
struct TfLiteModel
{
    FlatModel flat;
};

struct TfLiteDelegate
{
    int unused = 0;
};

// Holds the delegate pointer without owning it; deleting the options leaves the delegate alive.
struct TfLiteInterpreterOptions
{
    TfLiteDelegate* delegate = nullptr;
};

// The values are stored as floats whatever `type` says. In a finished interpreter the two agree,
// because GraphBuilder::Define refuses graph inputs and outputs that are not float32.
struct TfLiteTensor
{
    TfLiteType type = kTfLiteFloat32;
    std::vector<float> data;
};

// Owns what a run needs: the tensor buffers, the constants and the runtime. It keeps no pointer to
// the TfLiteModel, so the model may be deleted first.
struct TfLiteInterpreter
{
    std::vector<std::unique_ptr<TfLiteTensor>> inputs;
    std::vector<std::unique_ptr<TfLiteTensor>> outputs;
    // Runs parallel to `inputs`: entry i is the XNNPACK value bound to the buffer of input i.
    // `outputIds` and `outputs` pair up in the same way.
    std::vector<std::uint32_t> inputIds;
    std::vector<std::uint32_t> outputIds;
    // Constants the graph refers to; they outlive the runtime.
    std::vector<std::vector<float>> constants;
    // Stays null until GraphBuilder::Build succeeds, which is why the destructor and the
    // allocation step test it.
    xnn_runtime_t runtime = nullptr;
    bool allocated = false;

    // The destructor body runs before the members are destroyed, so the runtime is gone before the
    // constants and tensor buffers it points to are freed.
    ~TfLiteInterpreter()
    {
        if (runtime != nullptr)
        {
            xnn_delete_runtime(runtime);
        }
    }
};

namespace
{

// Builtin operator codes of the file format.
enum : std::int32_t
{
    kAdd = 0,
    kAveragePool2d = 1,
    kConv2d = 3,
    kDepthwiseConv2d = 4,
    kDequantize = 6,
    kLogistic = 14,
    kMul = 18,
    kRelu = 19,
    kResizeBilinear = 23,
    kCustom = 32,
    kHardSwish = 117,
};

// Thrown when the model asks for something the builder does not handle, or when an XNNPACK call
// fails. TfLiteInterpreterCreate turns it into a null result.
struct Unsupported
{
};

void Require(bool condition)
{
    if (!condition)
    {
        throw Unsupported{};
    }
}

void Ok(xnn_status status)
{
    Require(status == xnn_status_success);
}

bool InitializeXnnpack()
{
    // The static local makes the first call do the work, with other threads waiting for it. A
    // failure is remembered too, so later interpreters fail without a new attempt.
    static const bool ready = xnn_initialize(nullptr) == xnn_status_success;
    return ready;
}

// Splits the value into 1 sign bit, 5 exponent bits and 10 mantissa bits. For 0xC000 the sign is
// 1, the exponent 16 and the mantissa 0, so 1024 * 2^-9 = 2 becomes -2.
float HalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = (half >> 15) & 1U;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    const std::uint32_t mantissa = half & 0x3FFU;
    float value = 0.0F;
    if (exponent == 0)
    {
        // Subnormals have no implicit leading bit, and zero takes this path as well. The smallest
        // one, 0x0001, gives 2^-24.
        value = std::ldexp(static_cast<float>(mantissa), -24);
    }
    else if (exponent == 31)
    {
        value = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    }
    else
    {
        // 0x400 is the implicit leading bit. The exponent bias of 15 and the 10 mantissa bits
        // together make the 25: 0x3C00 has exponent 15 and gives 1024 * 2^-10 = 1.
        value = std::ldexp(static_cast<float>(mantissa | 0x400U), static_cast<int>(exponent) - 25);
    }
    return sign != 0 ? -value : value;
}

// Maps the file's fused activation to the output range XNNPACK clamps to: none, at least 0, -1 to
// 1, or 0 to 6. Another code is refused, since ignoring it would change the results without
// notice.
std::pair<float, float> Activation(std::int64_t code)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    switch (code)
    {
    case 0:
        return {-kInfinity, kInfinity};
    case 1:
        return {0.0F, kInfinity};
    case 2:
        return {-1.0F, 1.0F};
    case 3:
        return {0.0F, 6.0F};
    default:
        throw Unsupported{};
    }
}

// Padding before and after for TensorFlow's SAME rule, or none for VALID; checks that
// the declared output length is what the window gives.
std::pair<std::uint32_t, std::uint32_t> Padding(bool same, std::int64_t input, std::int64_t kernel, std::int64_t stride,
                                                std::int64_t dilation, std::int64_t output)
{
    Require(stride >= 1 && dilation >= 1 && kernel >= 1);
    // The span of input a dilated kernel covers: kernel 3 with dilation 2 reaches over 5
    // positions.
    const std::int64_t extent = (kernel - 1) * dilation + 1;
    if (!same)
    {
        Require(input >= extent && output == (input - extent) / stride + 1);
        return {0, 0};
    }
    Require(output == (input + stride - 1) / stride);
    // What the last window needs beyond the input, with an odd remainder going to the end. Input
    // 256, kernel 3, stride 2 and output 128 give 127 * 2 + 3 - 256 = 1, so 0 before and 1 after.
    // With kernel 1 the sum is -1, which the maximum turns into no padding.
    const std::int64_t total = std::max<std::int64_t>((output - 1) * stride + extent - input, 0);
    return {static_cast<std::uint32_t>(total / 2), static_cast<std::uint32_t>(total - total / 2)};
}

// Translates one FlatModel into an XNNPACK subgraph and leaves a runtime in the interpreter. It is
// meant for a single Build call: the tables below are filled as the graph grows and are not reset.
class GraphBuilder
{
public:
    GraphBuilder(const FlatModel& model, TfLiteInterpreter& interpreter) : model_(model), interpreter_(interpreter)
    {
        ids_.assign(model.tensors.size(), XNN_INVALID_VALUE_ID);
        constant_.assign(model.tensors.size(), nullptr);
        produced_.assign(model.tensors.size(), false);
    }

    // Runs after success and after an exception in Build alike, so the subgraph lives only as long
    // as the builder; the interpreter keeps just the runtime.
    ~GraphBuilder()
    {
        if (subgraph_ != nullptr)
        {
            xnn_delete_subgraph(subgraph_);
        }
    }

    void Build()
    {
        Require(InitializeXnnpack());
        // Define uses the tensor index as the external id of graph inputs and outputs, so the
        // number of reserved ids has to be the full tensor count.
        Ok(xnn_create_subgraph(static_cast<std::uint32_t>(model_.tensors.size()), 0, &subgraph_));
        // Float16 constants behind DEQUANTIZE become float constants of their output.
        for (const FlatOperator& op : model_.operators)
        {
            if (op.builtinCode != kDequantize)
            {
                continue;
            }
            Require(op.inputs.size() == 1 && op.outputs.size() == 1 && op.inputs[0] >= 0);
            const FlatTensor& source = model_.tensors[static_cast<std::size_t>(op.inputs[0])];
            const FlatTensor& target = model_.tensors[static_cast<std::size_t>(op.outputs[0])];
            // The loader has matched the stored length to the source shape, so equal shapes mean
            // that the converted values fill the target exactly.
            Require(source.type == Orvex::Inference::kFileFloat16 && source.dataLength != 0 &&
                    target.type == Orvex::Inference::kFileFloat32 && target.dataLength == 0 &&
                    source.shape == target.shape);
            std::vector<float> values(source.dataLength / 2);
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                std::uint16_t half = 0;
                // The data may start at an odd offset in the file, so the halves are copied out
                // and not read through a pointer.
                std::memcpy(&half, model_.bytes.data() + source.dataOffset + 2 * i, 2);
                values[i] = HalfToFloat(half);
            }
            // Moving the vector keeps its heap block, and so does later growth of the outer list,
            // so pointers taken from data() stay valid.
            interpreter_.constants.push_back(std::move(values));
            // Two DEQUANTIZE operators writing the same tensor are refused here; Node exempts this
            // operator from its own producer check.
            Require(constant_[static_cast<std::size_t>(op.outputs[0])] == nullptr);
            constant_[static_cast<std::size_t>(op.outputs[0])] = interpreter_.constants.back().data();
        }
        // Graph inputs and outputs are defined before the nodes, because the external flag can
        // only be given at the first definition. A tensor listed twice, or as both input and
        // output, is refused by Define.
        for (const std::int32_t input : model_.inputs)
        {
            interpreter_.inputIds.push_back(Define(input, XNN_VALUE_FLAG_EXTERNAL_INPUT));
        }
        for (const std::int32_t output : model_.outputs)
        {
            interpreter_.outputIds.push_back(Define(output, XNN_VALUE_FLAG_EXTERNAL_OUTPUT));
        }
        for (const FlatOperator& op : model_.operators)
        {
            Node(op);
        }
        // Without a thread pool the work stays on the calling thread. Failure leaves the runtime
        // null and throws.
        Ok(xnn_create_runtime_v2(subgraph_, nullptr, 0, &interpreter_.runtime));
    }

private:
    const FlatTensor& Tensor(std::int32_t index) const { return model_.tensors[static_cast<std::size_t>(index)]; }

    // The graph value of a tensor, defined on first use: static when the file or a
    // dequantized constant holds its values, otherwise computed.
    std::uint32_t Define(std::int32_t index, std::uint32_t flags = 0)
    {
        Require(index >= 0);
        const auto at = static_cast<std::size_t>(index);
        if (ids_[at] != XNN_INVALID_VALUE_ID)
        {
            // A cached value keeps the flags of its first definition, so asking for external flags
            // now would have no effect and is refused instead.
            Require(flags == 0);
            return ids_[at];
        }
        const FlatTensor& tensor = model_.tensors[at];
        const float* data = constant_[at];
        if (data == nullptr && tensor.dataLength != 0)
        {
            Require(tensor.type == Orvex::Inference::kFileFloat32);
            // Stored floats are copied into a vector the interpreter owns, since file offsets need
            // not be aligned for float and XNNPACK keeps the pointer. As the id is cached below,
            // each tensor is copied at most once.
            std::vector<float> values(tensor.dataLength / 4);
            std::memcpy(values.data(), model_.bytes.data() + tensor.dataOffset, tensor.dataLength);
            interpreter_.constants.push_back(std::move(values));
            data = interpreter_.constants.back().data();
        }
        // This also covers computed tensors and dequantized constants, which skip the check above.
        // An int32 tensor can therefore be read directly, as Resize does, but cannot become a
        // graph value.
        Require(tensor.type == Orvex::Inference::kFileFloat32);
        // Graph inputs and outputs are never constants.
        Require(flags == 0 || data == nullptr);
        std::vector<std::size_t> dims(tensor.shape.begin(), tensor.shape.end());
        std::uint32_t id = XNN_INVALID_VALUE_ID;
        // An external value gets its tensor index as id. For the others XNNPACK picks the id, so
        // nodes must use the returned one and not the index.
        Ok(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), data,
                                   flags != 0 ? static_cast<std::uint32_t>(index) : XNN_INVALID_VALUE_ID, flags, &id));
        ids_[at] = id;
        return id;
    }

    // Covers both sources of constant values: those converted from float16 in Build and those
    // stored in the file. Only the first kind is listed in `constant_`.
    bool IsConstant(std::int32_t index) const
    {
        return index >= 0 && (constant_[static_cast<std::size_t>(index)] != nullptr || Tensor(index).dataLength != 0);
    }

    void Node(const FlatOperator& op)
    {
        // Every computed tensor has one producer, and no producer writes a constant or a graph input.
        for (const std::int32_t output : op.outputs)
        {
            const auto at = static_cast<std::size_t>(output);
            // DEQUANTIZE is exempt because Build has already made its output a constant. An
            // operator naming the same output twice fails on the second pass, once `produced_` is
            // set.
            Require(op.builtinCode == kDequantize ||
                    (!IsConstant(output) && !produced_[at] &&
                     std::find(model_.inputs.begin(), model_.inputs.end(), output) == model_.inputs.end()));
            produced_[at] = true;
        }
        switch (op.builtinCode)
        {
        case kDequantize:
            // There is no node to add, as the conversion was done ahead of time in Build.
            return;
        case kConv2d:
            return Convolution(op, false);
        case kDepthwiseConv2d:
            return Convolution(op, true);
        case kAdd:
        case kMul:
            return Binary(op);
        case kRelu:
        case kHardSwish:
        case kLogistic:
            return Unary(op);
        case kAveragePool2d:
            return Pool(op);
        case kResizeBilinear:
            return Resize(op);
        case kCustom:
            // Custom operators share one builtin code, so the name decides. Other names are
            // refused, because their option bytes would have an unknown meaning.
            Require(op.customCode == "Convolution2DTransposeBias");
            return TransposedConvolution(op);
        default:
            throw Unsupported{};
        }
    }

    // Handles both kinds of convolution, whose filters are laid out differently: {outputs, height,
    // width, inputs} for the plain one and {1, height, width, inputs * multiplier} for the
    // depthwise one.
    void Convolution(const FlatOperator& op, bool depthwise)
    {
        Require(op.inputs.size() == 3 && op.outputs.size() == 1 && IsConstant(op.inputs[1]) &&
                (op.inputs[2] == -1 || IsConstant(op.inputs[2])) && !IsConstant(op.inputs[0]));
        const FlatTensor& input = Tensor(op.inputs[0]);
        const FlatTensor& filter = Tensor(op.inputs[1]);
        const FlatTensor& output = Tensor(op.outputs[0]);
        Require(input.shape.size() == 4 && filter.shape.size() == 4 && output.shape.size() == 4 &&
                input.shape[0] == output.shape[0]);
        // Padding code 0 means SAME. The width passed to Option must match the stored field: 1 for
        // padding and activation, 4 for strides, dilations and the multiplier.
        const bool same = model_.Option(op, 0, 1, 0) == 0;
        const std::int64_t strideW = model_.Option(op, 1, 4, 1);
        const std::int64_t strideH = model_.Option(op, 2, 4, 1);
        const std::int64_t multiplier = depthwise ? model_.Option(op, 3, 4, 1) : 1;
        // Depthwise options have the multiplier at field 3, which moves the activation and both
        // dilations up by one compared with the plain convolution.
        const auto [low, high] = Activation(model_.Option(op, depthwise ? 4 : 3, 1, 0));
        const std::int64_t dilationW = model_.Option(op, depthwise ? 5 : 4, 4, 1);
        const std::int64_t dilationH = model_.Option(op, depthwise ? 6 : 5, 4, 1);
        const std::int64_t kernelH = filter.shape[1];
        const std::int64_t kernelW = filter.shape[2];
        // Shapes are ordered batch, height, width, channels, so index 1 pairs with the vertical
        // values and index 2 with the horizontal ones.
        const auto [top, bottom] = Padding(same, input.shape[1], kernelH, strideH, dilationH, output.shape[1]);
        const auto [left, right] = Padding(same, input.shape[2], kernelW, strideW, dilationW, output.shape[2]);
        const std::int64_t channels = input.shape[3];
        if (op.inputs[2] != -1)
        {
            // One bias value per output channel; another length would not fit what XNNPACK reads.
            Require(Tensor(op.inputs[2]).shape == std::vector<std::int32_t>{output.shape[3]});
        }
        // The invalid id tells XNNPACK that there is no bias.
        const std::uint32_t bias = op.inputs[2] == -1 ? XNN_INVALID_VALUE_ID : Define(op.inputs[2]);
        if (depthwise)
        {
            // With 16 input channels and multiplier 2, the filter's last dimension and the output
            // must both be 32.
            Require(filter.shape[0] == 1 && multiplier >= 1 && filter.shape[3] == channels * multiplier &&
                    output.shape[3] == filter.shape[3]);
            // XNNPACK takes the padding as top, right, bottom, left, and height before width,
            // while the file's options store width first. The arguments are plain integers, so a
            // swap would compile.
            Ok(xnn_define_depthwise_convolution_2d(
                subgraph_, top, right, bottom, left, static_cast<std::uint32_t>(kernelH),
                static_cast<std::uint32_t>(kernelW), static_cast<std::uint32_t>(strideH),
                static_cast<std::uint32_t>(strideW), static_cast<std::uint32_t>(dilationH),
                static_cast<std::uint32_t>(dilationW), static_cast<std::uint32_t>(multiplier),
                static_cast<std::size_t>(channels), low, high, Define(op.inputs[0]), Define(op.inputs[1]), bias,
                Define(op.outputs[0]), 0));
            return;
        }
        Require(filter.shape[3] == channels && output.shape[3] == filter.shape[0]);
        // The single 1 after the dilations is the group count; with one group, the group's
        // channels are all input and output channels.
        Ok(xnn_define_convolution_2d(subgraph_, top, right, bottom, left, static_cast<std::uint32_t>(kernelH),
                                     static_cast<std::uint32_t>(kernelW), static_cast<std::uint32_t>(strideH),
                                     static_cast<std::uint32_t>(strideW), static_cast<std::uint32_t>(dilationH),
                                     static_cast<std::uint32_t>(dilationW), 1, static_cast<std::size_t>(channels),
                                     static_cast<std::size_t>(filter.shape[0]), low, high, Define(op.inputs[0]),
                                     Define(op.inputs[1]), bias, Define(op.outputs[0]), 0));
    }

    void Binary(const FlatOperator& op)
    {
        Require(op.inputs.size() == 2 && op.outputs.size() == 1 && op.inputs[0] >= 0 && op.inputs[1] >= 0);
        const FlatTensor& a = Tensor(op.inputs[0]);
        const FlatTensor& b = Tensor(op.inputs[1]);
        const FlatTensor& out = Tensor(op.outputs[0]);
        // Broadcasting as the file's shapes say: each dimension equal or one of them 1.
        Require(a.shape.size() == out.shape.size() && b.shape.size() == out.shape.size());
        for (std::size_t i = 0; i < out.shape.size(); ++i)
        {
            // A {1, 1, 1, 16} operand fits a {1, 64, 64, 16} one and gives {1, 64, 64, 16}. Sizes
            // 2 and 4 fail, although their maximum could equal the output.
            Require(std::max(a.shape[i], b.shape[i]) == out.shape[i] &&
                    (a.shape[i] == b.shape[i] || a.shape[i] == 1 || b.shape[i] == 1));
        }
        const auto [low, high] = Activation(model_.Option(op, 0, 1, 0));
        const std::uint32_t first = Define(op.inputs[0]);
        const std::uint32_t second = Define(op.inputs[1]);
        const std::uint32_t result = Define(op.outputs[0]);
        Ok(op.builtinCode == kAdd ? xnn_define_add2(subgraph_, low, high, first, second, result, 0)
                                  : xnn_define_multiply2(subgraph_, low, high, first, second, result, 0));
    }

    void Unary(const FlatOperator& op)
    {
        Require(op.inputs.size() == 1 && op.outputs.size() == 1 && op.inputs[0] >= 0 &&
                Tensor(op.inputs[0]).shape == Tensor(op.outputs[0]).shape);
        const std::uint32_t in = Define(op.inputs[0]);
        const std::uint32_t out = Define(op.outputs[0]);
        switch (op.builtinCode)
        {
        case kRelu:
            // XNNPACK expresses this activation as a clamp with no upper limit.
            Ok(xnn_define_clamp(subgraph_, 0.0F, std::numeric_limits<float>::infinity(), in, out, 0));
            return;
        case kHardSwish:
            Ok(xnn_define_hardswish(subgraph_, in, out, 0));
            return;
        // Node sends just three codes here, so what remains is kLogistic. A new code routed to
        // Unary needs its own case, or it would become a sigmoid.
        default:
            Ok(xnn_define_sigmoid(subgraph_, in, out, 0));
            return;
        }
    }

    // Only the mean over the whole plane.
    void Pool(const FlatOperator& op)
    {
        Require(op.inputs.size() == 1 && op.outputs.size() == 1 && op.inputs[0] >= 0);
        const FlatTensor& in = Tensor(op.inputs[0]);
        const FlatTensor& out = Tensor(op.outputs[0]);
        Require(in.shape.size() == 4 && out.shape.size() == 4);
        // Option 4 is the window height and option 3 its width. When both equal the input plane
        // and the output is 1 x 1, one window covers everything, so the strides need no check.
        Require(model_.Option(op, 4, 4, 0) == in.shape[1] && model_.Option(op, 3, 4, 0) == in.shape[2] &&
                out.shape == std::vector<std::int32_t>{in.shape[0], 1, 1, in.shape[3]});
        const auto [low, high] = Activation(model_.Option(op, 5, 1, 0));
        Ok(xnn_define_global_average_pooling_2d(subgraph_, low, high, Define(op.inputs[0]), Define(op.outputs[0]), 0));
    }

    void Resize(const FlatOperator& op)
    {
        Require(op.inputs.size() == 2 && op.outputs.size() == 1 && op.inputs[0] >= 0 && op.inputs[1] >= 0);
        const FlatTensor& in = Tensor(op.inputs[0]);
        const FlatTensor& size = Tensor(op.inputs[1]);
        const FlatTensor& out = Tensor(op.outputs[0]);
        // The target size must be two int32 values stored in the file, height then width, because
        // XNNPACK fixes it when the graph is built.
        Require(size.type == Orvex::Inference::kFileInt32 && size.dataLength == 8 && in.shape.size() == 4 &&
                out.shape.size() == 4);
        std::int32_t wanted[2] = {};
        std::memcpy(wanted, model_.bytes.data() + size.dataOffset, 8);
        // Matching the declared output also proves both sizes positive, since the loader refuses
        // dimensions of 0 or less.
        Require(out.shape == std::vector<std::int32_t>{in.shape[0], wanted[0], wanted[1], in.shape[3]});
        const bool alignCorners = model_.Option(op, 2, 1, 0) != 0;
        const bool halfPixel = model_.Option(op, 3, 1, 0) != 0;
        // The two settings place the sample points in contradictory ways, so a model that sets
        // both is refused.
        Require(!(alignCorners && halfPixel));
        // Flags of 0 mean half-pixel centres in XNNPACK. When the file sets neither option, the
        // older TensorFlow sampling has to be asked for explicitly; otherwise the image would
        // shift slightly.
        const std::uint32_t flags =
            alignCorners ? XNN_FLAG_ALIGN_CORNERS : (halfPixel ? 0U : XNN_FLAG_TENSORFLOW_LEGACY_MODE);
        Ok(xnn_define_static_resize_bilinear_2d(subgraph_, static_cast<std::size_t>(wanted[0]),
                                                static_cast<std::size_t>(wanted[1]), Define(op.inputs[0]),
                                                Define(op.outputs[0]), flags));
    }

    // A transposed convolution with bias; its options are padding (1 same, 2 valid)
    // and the two strides as 32-bit integers.
    void TransposedConvolution(const FlatOperator& op)
    {
        Require(op.inputs.size() == 3 && op.outputs.size() == 1 && op.customOptions.size() >= 12 &&
                IsConstant(op.inputs[1]) && IsConstant(op.inputs[2]) && !IsConstant(op.inputs[0]));
        std::int32_t options[3] = {};
        // Copied out because the option bytes have no alignment guarantee; the size test above
        // makes sure that 12 of them exist.
        std::memcpy(options, op.customOptions.data(), 12);
        const FlatTensor& in = Tensor(op.inputs[0]);
        const FlatTensor& filter = Tensor(op.inputs[1]);
        const FlatTensor& out = Tensor(op.outputs[0]);
        Require(in.shape.size() == 4 && filter.shape.size() == 4 && out.shape.size() == 4 && options[1] >= 1 &&
                options[2] >= 1 && (options[0] == 1 || options[0] == 2) && filter.shape[3] == in.shape[3] &&
                out.shape[3] == filter.shape[0] &&
                Tensor(op.inputs[2]).shape == std::vector<std::int32_t>{filter.shape[0]});
        // Works in the opposite direction to Padding: each input step spreads over `stride` output
        // positions, and padding trims the result instead of widening the input.
        const auto padding = [&](std::int64_t input, std::int64_t kernel, std::int64_t stride, std::int64_t output)
        {
            const std::int64_t full = (input - 1) * stride + kernel;
            if (options[0] == 2)
            {
                Require(output == full);
                return std::pair<std::uint32_t, std::uint32_t>{0, 0};
            }
            Require(output == input * stride);
            // For input 128, kernel 3 and stride 2, the full length is 127 * 2 + 3 = 257 and the
            // declared output 256, so one position is trimmed, at the end. Kernel 2 gives exactly
            // 256 and trims nothing.
            const std::int64_t total = std::max<std::int64_t>(full - output, 0);
            return std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(total / 2),
                                                           static_cast<std::uint32_t>(total - total / 2)};
        };
        // The horizontal stride comes first in the options, so height uses options[2] and width
        // options[1].
        const auto [top, bottom] = padding(in.shape[1], filter.shape[1], options[2], out.shape[1]);
        const auto [left, right] = padding(in.shape[2], filter.shape[2], options[1], out.shape[2]);
        // After the padding come two zeros for extra output size, then kernel, strides, dilations
        // of 1 and one group. The infinite range means no activation is applied.
        Ok(xnn_define_deconvolution_2d(
            subgraph_, top, right, bottom, left, 0, 0, static_cast<std::uint32_t>(filter.shape[1]),
            static_cast<std::uint32_t>(filter.shape[2]), static_cast<std::uint32_t>(options[2]),
            static_cast<std::uint32_t>(options[1]), 1, 1, 1, static_cast<std::size_t>(in.shape[3]),
            static_cast<std::size_t>(filter.shape[0]), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::infinity(), Define(op.inputs[0]), Define(op.inputs[1]), Define(op.inputs[2]),
            Define(op.outputs[0]), 0));
    }

    const FlatModel& model_;
    TfLiteInterpreter& interpreter_;
    xnn_subgraph_t subgraph_ = nullptr;
    // XNNPACK value of each tensor by file index, with XNN_VALUE_ID-free entries marked by
    // XNN_INVALID_VALUE_ID until Define fills them.
    std::vector<std::uint32_t> ids_;
    // Points into the interpreter's constants for dequantized tensors and is null for the rest,
    // including tensors whose floats are stored in the file.
    std::vector<const float*> constant_;
    std::vector<bool> produced_;
};

// Makes the buffer behind a graph input or output. The loader has limited the element count, so
// the product stays small, and the zero fill gives an unset input a defined value.
std::unique_ptr<TfLiteTensor> GraphTensor(const FlatTensor& tensor)
{
    auto result = std::make_unique<TfLiteTensor>();
    std::size_t elements = 1;
    for (const std::int32_t dimension : tensor.shape)
    {
        elements *= static_cast<std::size_t>(dimension);
    }
    result->type = tensor.type == Orvex::Inference::kFileFloat32   ? kTfLiteFloat32
                   : tensor.type == Orvex::Inference::kFileFloat16 ? kTfLiteFloat16
                                                                   : kTfLiteInt32;
    result->data.assign(elements, 0.0F);
    return result;
}

} // namespace

extern "C"
{

    TfLiteModel* TfLiteModelCreate(const void* modelData, size_t modelSize)
    {
        // Catches more than bad files: a failed allocation while copying the model would otherwise
        // cross the C interface.
        try
        {
            std::optional<FlatModel> flat = Orvex::Inference::ReadFlatModel(modelData, modelSize);
            if (!flat)
            {
                return nullptr;
            }
            return new TfLiteModel{std::move(*flat)};
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void TfLiteModelDelete(TfLiteModel* model)
    {
        delete model;
    }

    TfLiteDelegate* TfLiteXNNPackDelegateCreate(const TfLiteXNNPackDelegateOptions*)
    {
        return new (std::nothrow) TfLiteDelegate{};
    }

    void TfLiteXNNPackDelegateDelete(TfLiteDelegate* delegate)
    {
        delete delegate;
    }

    TfLiteInterpreterOptions* TfLiteInterpreterOptionsCreate(void)
    {
        return new (std::nothrow) TfLiteInterpreterOptions{};
    }

    void TfLiteInterpreterOptionsDelete(TfLiteInterpreterOptions* options)
    {
        delete options;
    }

    // Adding a second delegate replaces the first. The pointer is only stored, so ownership stays
    // with the caller.
    void TfLiteInterpreterOptionsAddDelegate(TfLiteInterpreterOptions* options, TfLiteDelegate* delegate)
    {
        if (options != nullptr)
        {
            options->delegate = delegate;
        }
    }

    // Creates the tensor buffers, then builds the whole graph, so an unsupported model fails here
    // and not at the first run. The options parameter has no name and does not influence the
    // graph.
    TfLiteInterpreter* TfLiteInterpreterCreate(const TfLiteModel* model, const TfLiteInterpreterOptions*)
    {
        if (model == nullptr)
        {
            return nullptr;
        }
        try
        {
            auto interpreter = std::make_unique<TfLiteInterpreter>();
            for (const std::int32_t input : model->flat.inputs)
            {
                interpreter->inputs.push_back(GraphTensor(model->flat.tensors[static_cast<std::size_t>(input)]));
            }
            for (const std::int32_t output : model->flat.outputs)
            {
                interpreter->outputs.push_back(GraphTensor(model->flat.tensors[static_cast<std::size_t>(output)]));
            }
            // Until release() the unique_ptr owns the interpreter, so an exception from Build also
            // frees the buffers and constants made so far.
            GraphBuilder(model->flat, *interpreter).Build();
            return interpreter.release();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void TfLiteInterpreterDelete(TfLiteInterpreter* interpreter)
    {
        delete interpreter;
    }

    // Hands the addresses of the tensor buffers to XNNPACK. It has to succeed once before Invoke,
    // and the `data` vectors must not be resized afterwards, or the runtime would use freed
    // memory.
    TfLiteStatus TfLiteInterpreterAllocateTensors(TfLiteInterpreter* interpreter)
    {
        if (interpreter == nullptr || interpreter->runtime == nullptr)
        {
            return kTfLiteError;
        }
        std::vector<xnn_external_value> values;
        for (std::size_t i = 0; i < interpreter->inputs.size(); ++i)
        {
            values.push_back({interpreter->inputIds[i], interpreter->inputs[i]->data.data()});
        }
        for (std::size_t i = 0; i < interpreter->outputs.size(); ++i)
        {
            values.push_back({interpreter->outputIds[i], interpreter->outputs[i]->data.data()});
        }
        if (xnn_setup_runtime(interpreter->runtime, values.size(), values.data()) != xnn_status_success)
        {
            return kTfLiteError;
        }
        interpreter->allocated = true;
        return kTfLiteOk;
    }

    // Reads the current contents of the input buffers and overwrites the outputs, so inputs are
    // copied in before the call and results copied out before the next one.
    TfLiteStatus TfLiteInterpreterInvoke(TfLiteInterpreter* interpreter)
    {
        if (interpreter == nullptr || !interpreter->allocated)
        {
            return kTfLiteError;
        }
        return xnn_invoke_runtime(interpreter->runtime) == xnn_status_success ? kTfLiteOk : kTfLiteError;
    }

    int32_t TfLiteInterpreterGetInputTensorCount(const TfLiteInterpreter* interpreter)
    {
        return interpreter == nullptr ? 0 : static_cast<int32_t>(interpreter->inputs.size());
    }

    int32_t TfLiteInterpreterGetOutputTensorCount(const TfLiteInterpreter* interpreter)
    {
        return interpreter == nullptr ? 0 : static_cast<int32_t>(interpreter->outputs.size());
    }

    // The interpreter keeps ownership; the pointer is valid until TfLiteInterpreterDelete. An
    // index out of range gives null.
    TfLiteTensor* TfLiteInterpreterGetInputTensor(const TfLiteInterpreter* interpreter, int32_t inputIndex)
    {
        if (interpreter == nullptr || inputIndex < 0 ||
            static_cast<std::size_t>(inputIndex) >= interpreter->inputs.size())
        {
            return nullptr;
        }
        return interpreter->inputs[static_cast<std::size_t>(inputIndex)].get();
    }

    const TfLiteTensor* TfLiteInterpreterGetOutputTensor(const TfLiteInterpreter* interpreter, int32_t outputIndex)
    {
        if (interpreter == nullptr || outputIndex < 0 ||
            static_cast<std::size_t>(outputIndex) >= interpreter->outputs.size())
        {
            return nullptr;
        }
        return interpreter->outputs[static_cast<std::size_t>(outputIndex)].get();
    }

    TfLiteType TfLiteTensorType(const TfLiteTensor* tensor)
    {
        return tensor == nullptr ? kTfLiteNoType : tensor->type;
    }

    size_t TfLiteTensorByteSize(const TfLiteTensor* tensor)
    {
        // Counts four bytes per element: a {1, 256, 256, 3} tensor has 196608 elements and 786432
        // bytes.
        return tensor == nullptr ? 0 : tensor->data.size() * sizeof(float);
    }

    TfLiteStatus TfLiteTensorCopyFromBuffer(TfLiteTensor* tensor, const void* inputData, size_t inputDataSize)
    {
        // The size has to match exactly. A partial copy is refused, as it would leave values from
        // an earlier frame in the rest of the tensor.
        if (tensor == nullptr || inputData == nullptr || inputDataSize != tensor->data.size() * sizeof(float))
        {
            return kTfLiteError;
        }
        std::memcpy(tensor->data.data(), inputData, inputDataSize);
        return kTfLiteOk;
    }

    TfLiteStatus TfLiteTensorCopyToBuffer(const TfLiteTensor* tensor, void* outputData, size_t outputDataSize)
    {
        // Here too a larger destination is refused, so callers should pass the value of
        // TfLiteTensorByteSize.
        if (tensor == nullptr || outputData == nullptr || outputDataSize != tensor->data.size() * sizeof(float))
        {
            return kTfLiteError;
        }
        std::memcpy(outputData, tensor->data.data(), outputDataSize);
        return kTfLiteOk;
    }

} // extern "C"
