/*
 * Drives face analysis sessions through a real provider module that is copied into a temporary
 * folder and loaded by the registry. MappedModule opens the same library again, so the tests can
 * read what the module recorded and write the globals that steer its next answer. A module has to
 * be copied, then loaded, and only then opened this way, because the open succeeds only for a
 * library already in memory.
 */
#include "tests/core/providers/provider_test_support.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace
{

using namespace ProviderTestSupport;

// Returns an empty string when the call succeeds. Only std::runtime_error becomes a message;
// another exception type escapes and fails the test.
template <typename Call> std::string RuntimeFailure(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}

using FilterProviderFaceAnalyses = ProviderFixture;

TEST_F(FilterProviderFaceAnalyses, RunsTheModuleSessionWithItsModelPath)
{
    const fs::path module = AddModule("face", "face.so");
    Load();
    const MappedModule mapped(module);
    // The optional lets reset end the session in the middle of the test, while mapped is still
    // open.
    std::optional<FilterProviderFaceAnalysis> session =
        Registry().CreateFaceAnalysis(L"test_face_blur", SyntheticGpuContext());
    FilterProviderFaceAnalysis& analysis = *session;
    // Value refers to the first element of an array, so its address is the start of the
    // zero-terminated path. The two detection settings are read the same way.
    const std::u16string modelPath(&mapped.Value<char16_t>("tp_last_model_path"));
    const fs::path expected = PayloadRoot() / "Tools" / "face-blur" / "models" / "face-recognition-weights.bin";
    EXPECT_EQ(modelPath, std::u16string(expected.u16string()));

    OrvexFilterProviderVisualFrame frame{};
    frame.size = sizeof(frame);
    const OrvexNativeGpuContext context = SyntheticGpuContext();
    analysis.Detect(&context, frame, 0.6F, 0.3F);
    EXPECT_EQ((&mapped.Value<float>("tp_last_detect_settings"))[0], 0.6F);
    EXPECT_EQ((&mapped.Value<float>("tp_last_detect_settings"))[1], 0.3F);
    OrvexFilterProviderFaceAnalysisResult result = analysis.Read(&context, false);
    EXPECT_EQ(mapped.Value<unsigned>("tp_last_read_mode"), 0U);
    EXPECT_EQ(result.size, 2464U);
    EXPECT_EQ(result.faceCount, 1U);
    EXPECT_EQ(result.faces[0].score, 0.75F);

    analysis.Recognize(&context, frame, result.faces[0]);
    // 32 faces is the largest count accepted here, as 33 is refused below.
    mapped.Value<unsigned>("tp_face_result_count") = 32;
    mapped.Value<unsigned>("tp_face_result_flag") = 1;
    result = analysis.Read(&context, true);
    EXPECT_EQ(mapped.Value<unsigned>("tp_last_read_mode"), 1U);
    EXPECT_EQ(result.faceCount, 32U);

    // The flag returns to 0 so that only the count is wrong; the next check restores the count and
    // makes the flag wrong instead.
    mapped.Value<unsigned>("tp_face_result_count") = 33;
    mapped.Value<unsigned>("tp_face_result_flag") = 0;
    EXPECT_EQ(RuntimeFailure([&] { analysis.Read(&context, false); }), "Face analysis returned invalid results.");
    mapped.Value<unsigned>("tp_face_result_count") = 1;
    mapped.Value<unsigned>("tp_face_result_flag") = 2;
    EXPECT_EQ(RuntimeFailure([&] { analysis.Read(&context, false); }), "Face analysis returned invalid results.");

    // The session holds its module after the registry lets go.
    Registry().UnloadProviderModules();
    // The handle in mapped keeps the library in memory, so its counters stay readable even after
    // the unload callback has run.
    EXPECT_EQ(mapped.Counter("tp_unload_count"), 0);
    EXPECT_EQ(mapped.Counter("tp_face_destroy_count"), 0);
    session.reset();
    EXPECT_EQ(mapped.Counter("tp_face_destroy_count"), 1);
    EXPECT_EQ(mapped.Counter("tp_unload_count"), 1);
}

TEST_F(FilterProviderFaceAnalyses, AFailedStartLeavesNothingBehind)
{
    const fs::path module = AddModule("face", "face.so");
    Load();
    const MappedModule mapped(module);
    const auto create = [&] {
        return RuntimeFailure([&] { Registry().CreateFaceAnalysis(L"test_face_blur", SyntheticGpuContext()); });
    };
    mapped.Value<int>("tp_face_create_mode") = 1;
    EXPECT_EQ(create(), "Test face model is missing.");
    // The handle the failing provider left is destroyed.
    EXPECT_EQ(mapped.Counter("tp_face_destroy_count"), 1);
    // Mode 2 also fails, but the destroy count stays at 1 from the first failure, so no further
    // handle was destroyed.
    mapped.Value<int>("tp_face_create_mode") = 2;
    EXPECT_EQ(create(), "Face analysis could not start.");
    EXPECT_EQ(mapped.Counter("tp_face_destroy_count"), 1);
}

TEST_F(FilterProviderFaceAnalyses, NeedsALoadedModuleWithEveryFaceCallback)
{
    AddModule("face", "face.so");
    AddModule("audio_gain", "gain.so");
    const auto create = [&](const wchar_t* id) {
        return RuntimeFailure([&] { Registry().CreateFaceAnalysis(id, SyntheticGpuContext()); });
    };
    const std::string unavailable = "Face analysis is unavailable for this filter.";
    // Discovery alone is not enough to start a session; the same id succeeds only after Load.
    Discover();
    EXPECT_EQ(create(L"test_face_blur"), unavailable);
    Load();
    EXPECT_EQ(create(L"test_gain"), unavailable);
    EXPECT_EQ(create(L"missing"), unavailable);
    EXPECT_EQ(create(L"test_face_blur"), "");
}

} // namespace
