/*
 * Gives tests access to a TensorFlow Lite C library loaded at run time, and to the inputs they
 * feed it. TfLiteLibrary owns the dlopen handle and looks functions up by name; TfLiteSession uses
 * it to create a model, an interpreter and its tensors, and to run them. The library must be
 * opened successfully and must outlive each session, because a session keeps a reference to it and
 * calls it again in its destructor. ModelRead and Ready show how far creation got.
 */
#pragma once

// The person segmentation runtime opened by path as the plug-in opens it, its
// functions resolved by name, and the model and fixture portrait read from disk.
#include "runtime/graphics/ImageDecoding.h"
#include "shader-filters/inference/tensorflowlite_c.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

// A file that cannot be opened gives an empty vector, so callers check the size or content.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The model of the segmentation asset folder; empty (and a failure) when it is missing.
inline std::vector<std::uint8_t> SelfieModelBytes()
{
    // The size check only records a failure; whatever was read is still returned, and a test that
    // cannot continue must assert on it itself.
    std::vector<std::uint8_t> bytes = ReadBytes(ORVEX_TEST_SELFIE_MODEL);
    EXPECT_EQ(bytes.size(), 249024U) << "the person segmentation model is missing: run scripts/setup";
    return bytes;
}

// The fixture portrait as the model's input: 256 x 256 x 3 floats, R G B, 0 to 1.
inline std::vector<float> PortraitTensor()
{
    const std::vector<std::uint8_t> file = ReadBytes(std::string(ORVEX_TEST_SHADER_FIXTURES) + "/astronaut_256.png");
    const auto image = Native::Graphics::ImageDecoding::DecodeFrame(file, 0, 4096);
    std::vector<float> tensor;
    EXPECT_TRUE(image && image->width == 256 && image->height == 256);
    if (!image)
    {
        return tensor;
    }
    // Turns each BGRA pixel into three floats and drops alpha, so 256 x 256 pixels give 196608
    // values.
    for (std::size_t i = 0; i + 3 < image->bgra.size(); i += 4)
    {
        tensor.push_back(image->bgra[i + 2] / 255.0F);
        tensor.push_back(image->bgra[i + 1] / 255.0F);
        tensor.push_back(image->bgra[i] / 255.0F);
    }
    return tensor;
}

class TfLiteLibrary
{
public:
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
    // this handle. A failed load leaves the handle null, for the test to check.
    TfLiteLibrary() : handle_(dlopen(ORVEX_TEST_TFLITE_RUNTIME, RTLD_NOW | RTLD_LOCAL)) {}
    ~TfLiteLibrary()
    {
        if (handle_ != nullptr)
        {
            dlclose(handle_);
        }
    }
    // A copy would close the same handle a second time.
    TfLiteLibrary(const TfLiteLibrary&) = delete;
    TfLiteLibrary& operator=(const TfLiteLibrary&) = delete;

    void* Handle() const { return handle_; }

    // F is a function type, usually the decltype of the header's declaration, so the call is
    // checked against that signature. Returns null when the library did not load or does not have
    // the name.
    template <typename F> F* Function(const char* name) const
    {
        return handle_ == nullptr ? nullptr : reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_ = nullptr;
};

// A model, interpreter and tensors through the library's functions, freed in order.
class TfLiteSession
{
public:
    TfLiteSession(const TfLiteLibrary& library, const std::vector<std::uint8_t>& bytes) : library_(library)
    {
        // Looked-up functions are called here without a null check, so the library must have
        // loaded.
        model_ = library.Function<decltype(TfLiteModelCreate)>("TfLiteModelCreate")(bytes.data(), bytes.size());
        if (model_ == nullptr)
        {
            // A refused model leaves the interpreter null and allocated_ false, so Ready is false
            // too.
            return;
        }
        TfLiteInterpreterOptions* options =
            library.Function<decltype(TfLiteInterpreterOptionsCreate)>("TfLiteInterpreterOptionsCreate")();
        interpreter_ = library.Function<decltype(TfLiteInterpreterCreate)>("TfLiteInterpreterCreate")(model_, options);
        // The options are needed only while the interpreter is created, and are released even when
        // creation failed.
        library.Function<decltype(TfLiteInterpreterOptionsDelete)>("TfLiteInterpreterOptionsDelete")(options);
        if (interpreter_ != nullptr)
        {
            allocated_ = library.Function<decltype(TfLiteInterpreterAllocateTensors)>(
                             "TfLiteInterpreterAllocateTensors")(interpreter_) == kTfLiteOk;
        }
    }

    ~TfLiteSession()
    {
        // The interpreter was built from the model, so it goes first. Null checks cover a
        // constructor that stopped early.
        if (interpreter_ != nullptr)
        {
            library_.Function<decltype(TfLiteInterpreterDelete)>("TfLiteInterpreterDelete")(interpreter_);
        }
        if (model_ != nullptr)
        {
            library_.Function<decltype(TfLiteModelDelete)>("TfLiteModelDelete")(model_);
        }
    }

    bool ModelRead() const { return model_ != nullptr; }
    bool Ready() const { return interpreter_ != nullptr && allocated_; }
    TfLiteInterpreter* Interpreter() const { return interpreter_; }

    // Runs the graph on the inputs (one vector per input) and returns output 0.
    std::vector<float> Run(const std::vector<std::vector<float>>& inputs, std::size_t outputFloats) const
    {
        // Prefilled with -1, so that values the library did not write stand out from a mask
        // between 0 and 1.
        std::vector<float> output(outputFloats, -1.0F);
        const auto input =
            library_.Function<decltype(TfLiteInterpreterGetInputTensor)>("TfLiteInterpreterGetInputTensor");
        const auto copyIn = library_.Function<decltype(TfLiteTensorCopyFromBuffer)>("TfLiteTensorCopyFromBuffer");
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            // Sizes are passed in bytes, so four floats are 16. A failed copy is recorded, but the
            // run continues.
            EXPECT_EQ(copyIn(input(interpreter_, static_cast<std::int32_t>(i)), inputs[i].data(),
                             inputs[i].size() * sizeof(float)),
                      kTfLiteOk);
        }
        EXPECT_EQ(library_.Function<decltype(TfLiteInterpreterInvoke)>("TfLiteInterpreterInvoke")(interpreter_),
                  kTfLiteOk);
        const TfLiteTensor* out = library_.Function<decltype(TfLiteInterpreterGetOutputTensor)>(
            "TfLiteInterpreterGetOutputTensor")(interpreter_, 0);
        // outputFloats comes from the caller and should match the element count of the output
        // tensor.
        EXPECT_EQ(library_.Function<decltype(TfLiteTensorCopyToBuffer)>("TfLiteTensorCopyToBuffer")(
                      out, output.data(), output.size() * sizeof(float)),
                  kTfLiteOk);
        return output;
    }

private:
    const TfLiteLibrary& library_;
    TfLiteModel* model_ = nullptr;
    TfLiteInterpreter* interpreter_ = nullptr;
    bool allocated_ = false;
};

} // namespace Orvex::Tests::ShaderFilters
