/*
 * Tests the TensorFlow Lite library that the person segmentation uses, through its C functions
 * only. The tests move from the exported names, to the real model run on a portrait and on plain
 * pictures, to small generated graphs and finally to damaged files. Each test opens the library
 * itself and hands model bytes to a TfLiteSession. ModelRead tells whether the file was accepted,
 * and Ready whether an interpreter with allocated tensors came out of it, which is how refusals
 * are observed.
 */
#include "tests/shader_filters/support/TfLiteModelBuilder.h"
#include "tests/shader_filters/support/TfLiteRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace Orvex::Tests::ShaderFilters;

namespace
{

// The mean of the mask over the box [x0, x1) x [y0, y1) of the 256 x 256 output.
double Mean(const std::vector<float>& mask, int x0, int y0, int x1, int y1)
{
    // Rows are 256 values long, so (x, y) is at y * 256 + x. The upper bounds are exclusive and
    // the box must not be empty, since its area is the divisor.
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += mask[static_cast<std::size_t>(y * 256 + x)];
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace

TEST(TfLiteStandIn, ItExportsTheNineteenFunctionsOfTheCLibrary)
{
    const TfLiteLibrary library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    for (const char* name :
         {"TfLiteModelDelete", "TfLiteXNNPackDelegateDelete", "TfLiteInterpreterDelete",
          "TfLiteInterpreterGetInputTensor", "TfLiteInterpreterGetOutputTensor", "TfLiteTensorCopyFromBuffer",
          "TfLiteTensorCopyToBuffer", "TfLiteInterpreterInvoke", "TfLiteModelCreate", "TfLiteXNNPackDelegateCreate",
          "TfLiteInterpreterOptionsCreate", "TfLiteInterpreterOptionsDelete", "TfLiteInterpreterOptionsAddDelegate",
          "TfLiteInterpreterCreate", "TfLiteInterpreterAllocateTensors", "TfLiteTensorByteSize", "TfLiteTensorType",
          "TfLiteInterpreterGetOutputTensorCount", "TfLiteInterpreterGetInputTensorCount"})
    {
        // With void as the type the lookup yields a plain address, enough to test for presence
        // without naming a signature.
        EXPECT_NE(library.Function<void>(name), nullptr) << name;
    }
    // Nothing of the reader or of XNNPACK leaks out of the library.
    EXPECT_EQ(library.Function<void>("_ZN5Orvex9Inference13ReadFlatModelEPKvm"), nullptr);
}

TEST(TfLiteStandIn, TheSegmentationModelFindsThePersonInThePortrait)
{
    const TfLiteLibrary library;
    ASSERT_NE(library.Handle(), nullptr);
    const TfLiteSession session(library, SelfieModelBytes());
    // Ready has to hold before Interpreter is used below, as it returns null otherwise.
    ASSERT_TRUE(session.Ready());
    const auto count =
        library.Function<decltype(TfLiteInterpreterGetInputTensorCount)>("TfLiteInterpreterGetInputTensorCount");
    EXPECT_EQ(count(session.Interpreter()), 1);
    const TfLiteTensor* input = library.Function<decltype(TfLiteInterpreterGetInputTensor)>(
        "TfLiteInterpreterGetInputTensor")(session.Interpreter(), 0);
    EXPECT_EQ(library.Function<decltype(TfLiteTensorType)>("TfLiteTensorType")(input), kTfLiteFloat32);
    // 256 x 256 pixels x 3 channels x 4 bytes per float = 786432.
    EXPECT_EQ(library.Function<decltype(TfLiteTensorByteSize)>("TfLiteTensorByteSize")(input), 786432U);

    const std::vector<float> portrait = PortraitTensor();
    ASSERT_EQ(portrait.size(), 196608U);
    // The mask has one value per pixel: 256 x 256 = 65536.
    const std::vector<float> mask = session.Run({portrait}, 65536);
    EXPECT_GT(Mean(mask, 96, 40, 128, 72), 0.9) << "face";
    // Three 8 x 8 background boxes: the two upper corners and one on the right edge, since 248 + 8
    // = 256. Averaging over a box tolerates a stray pixel.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{248, 0}, std::pair{248, 96}})
    {
        EXPECT_LT(Mean(mask, x, y, x + 8, y + 8), 0.1) << x << "," << y;
    }
    // Pictures without a person: a plain grey and a gradient.
    std::vector<float> grey(196608, 0.5F);
    std::vector<float> gradient(196608);
    for (std::size_t i = 0; i < gradient.size(); ++i)
    {
        // i / 3 is the pixel index, so its three channels share one value, and the remainder is
        // the column: brightness runs from 0 at the left to 1 at the right in each row.
        gradient[i] = static_cast<float>((i / 3) % 256) / 255.0F;
    }
    for (const auto* picture : {&grey, &gradient})
    {
        const std::vector<float> empty = session.Run({*picture}, 65536);
        // Checks the highest value, not a mean, so not even one pixel may be taken for a person.
        EXPECT_LT(*std::max_element(empty.begin(), empty.end()), 0.5F);
    }
}

TEST(TfLiteStandIn, ASmallGraphAddsItsTwoInputs)
{
    const TfLiteLibrary library;
    // Tensors 0 and 1 are the inputs, 2 holds the sum and 3 the result. Per element: 1 + 10 = 11,
    // -5 + 1 = -4 becomes 0, 3 - 4 = -1 becomes 0, and 4 + 0.5 = 4.5. These values are exact in
    // binary, so comparing with == works.
    const std::vector<std::uint8_t> model = TestModel({{{1, 2, 2, 1}}, {{1, 2, 2, 1}}, {{1, 2, 2, 1}}, {{1, 2, 2, 1}}},
                                                      {{0, {0, 1}, {2}}, {19, {2}, {3}}}, {0, 1}, {3});
    const TfLiteSession session(library, model);
    ASSERT_TRUE(session.Ready());
    EXPECT_EQ(library.Function<decltype(TfLiteInterpreterGetInputTensorCount)>("TfLiteInterpreterGetInputTensorCount")(
                  session.Interpreter()),
              2);
    // ADD then RELU.
    EXPECT_EQ(session.Run({{1, -5, 3, 4}, {10, 1, -4, 0.5}}, 4), (std::vector<float>{11, 0, 0, 4.5}));
}

TEST(TfLiteStandIn, OtherOperatorsAndTypesAreRefusedAtInterpreterCreation)
{
    const TfLiteLibrary library;
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> model;
    };
    // Each file is well formed and differs from a supported graph in one respect: the input type,
    // the operator, an output shape unlike the input's for an elementwise operator, or tensor 1
    // written by two operators.
    const std::vector<Case> cases = {
        {"float16 input", TestModel({{{1, 2, 2, 1}, 1}, {{1, 2, 2, 1}}}, {{14, {0}, {1}}}, {0}, {1})},
        {"reshape", TestModel({{{1, 2, 2, 1}}, {{1, 4}}}, {{22, {0}, {1}}}, {0}, {1})},
        {"shape mismatch", TestModel({{{1, 2, 2, 1}}, {{1, 3, 2, 1}}}, {{14, {0}, {1}}}, {0}, {1})},
        {"two producers", TestModel({{{1, 2}}, {{1, 2}}}, {{14, {0}, {1}}, {19, {0}, {1}}}, {0}, {1})},
    };
    for (const Case& entry : cases)
    {
        const TfLiteSession session(library, entry.model);
        // The file itself must be accepted, so that the refusal can be put down to the graph and
        // not to a malformed file.
        EXPECT_TRUE(session.ModelRead()) << entry.name;
        EXPECT_FALSE(session.Ready()) << entry.name;
    }
}

TEST(TfLiteStandIn, ADamagedModelIsRefusedWithoutReadingOutsideIt)
{
    const TfLiteLibrary library;
    const std::vector<std::uint8_t> model = SelfieModelBytes();
    // The cuts below subtract from the size, which would wrap around for an empty model.
    ASSERT_FALSE(model.empty());
    // Truncated copies: the reader meets an offset or a length beyond the end.
    for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{64}, std::size_t{4096},
                                     model.size() / 2, model.size() - 1000, model.size() - 1})
    {
        // A copy of exactly that size, so that reading past it is an error the sanitizer sees.
        const std::vector<std::uint8_t> cut(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(length));
        const TfLiteSession session(library, cut);
        // Only Ready is checked, because a cut may be noticed while reading the model or later.
        EXPECT_FALSE(session.Ready()) << length;
    }
    // Offsets pointing past the end: the root, and four-byte words all through the file.
    std::vector<std::uint8_t> root = model;
    // The root reference is the first word and counts from position 0, so size + 16 points 16
    // bytes past the end.
    const std::uint32_t far = static_cast<std::uint32_t>(model.size()) + 16;
    std::memcpy(root.data(), &far, 4);
    EXPECT_FALSE(TfLiteSession(library, root).ModelRead());
    int refused = 0;
    // Damages one word at a time in the first 4096 bytes, leaving out the root reference tested
    // above: 1023 variants, each from a fresh copy. The model must be at least 4096 bytes long.
    for (std::size_t at = 4; at + 4 <= 4096; at += 4)
    {
        std::vector<std::uint8_t> damaged = model;
        // Far larger than the file, yet still positive when read as a signed number, so it is out
        // of range both as an offset and as a length.
        const std::uint32_t past = 0x7FFFFFF0U;
        std::memcpy(damaged.data() + at, &past, 4);
        // Whatever the word was, the library must either refuse the file or build a
        // graph it can prove; it never reads outside the bytes.
        const TfLiteSession session(library, damaged);
        refused += session.Ready() ? 0 : 1;
    }
    // No exact count is expected, because some words may not affect the graph. At least one
    // refusal shows that the damage reaches data the library checks.
    EXPECT_GT(refused, 0);
}
