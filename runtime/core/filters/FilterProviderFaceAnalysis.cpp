/*
 * Runs face detection and recognition through the callbacks of a loaded provider module.
 * CreateFaceAnalysis finds the module, makes sure it has the full set of callbacks and starts a
 * session with the path of the model file; Detect or Recognize then submits a frame, and Read
 * fetches the outcome. The wrapper owns the session handle together with a reference to its
 * module, and a status other than OK becomes an exception.
 */
#include "runtime/core/filters/FilterProviderFaceAnalysis.h"

#include "foundation/text/Paths.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/core/filters/ProviderText.h"

#include <stdexcept>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

// Checked once for the whole set at creation, which is why Detect, Recognize and Read call their
// callbacks without a test.
bool HasFaceCallbacks(const OrvexFilterProviderApi& api)
{
    return api.createFaceAnalysis != nullptr && api.detectFaces != nullptr && api.recognizeFace != nullptr &&
           api.readFaceAnalysis != nullptr && api.destroyFaceAnalysis != nullptr;
}

void ThrowOnFailure(const OrvexFilterProviderStatus& status)
{
    if (status.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
    {
        ThrowProviderStatus(status);
    }
}

} // namespace

FilterProviderFaceAnalysis::FilterProviderFaceAnalysis(std::shared_ptr<FilterProviderModule> module) noexcept
    : module_(std::move(module))
{
}

// Emptying the other object's handle leaves a single owner, so the session is destroyed once.
FilterProviderFaceAnalysis::FilterProviderFaceAnalysis(FilterProviderFaceAnalysis&& other) noexcept
    : module_(std::move(other.module_)), handle_(std::exchange(other.handle_, nullptr))
{
}

FilterProviderFaceAnalysis& FilterProviderFaceAnalysis::operator=(FilterProviderFaceAnalysis&& other) noexcept
{
    // Without this test, assigning an object to itself would destroy its own session in Release.
    if (this != &other)
    {
        Release();
        module_ = std::move(other.module_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

FilterProviderFaceAnalysis::~FilterProviderFaceAnalysis()
{
    Release();
}

// The callback belongs to the module, so the handle is destroyed first and the module reference
// dropped last. A second run does nothing, as both members are null by then.
void FilterProviderFaceAnalysis::Release() noexcept
{
    if (handle_ != nullptr && module_ != nullptr && module_->api.destroyFaceAnalysis != nullptr)
    {
        module_->api.destroyFaceAnalysis(handle_);
    }
    handle_ = nullptr;
    module_.reset();
}

// Needs an object that has not been moved from, since module_ is used without a null test; the
// same goes for Recognize and Read.
void FilterProviderFaceAnalysis::Detect(const OrvexNativeGpuContext* commandContext,
                                        const OrvexFilterProviderVisualFrame& frame, float scoreThreshold,
                                        float overlapThreshold)
{
    ThrowOnFailure(module_->api.detectFaces(handle_, commandContext, &frame, scoreThreshold, overlapThreshold));
}

void FilterProviderFaceAnalysis::Recognize(const OrvexNativeGpuContext* commandContext,
                                           const OrvexFilterProviderVisualFrame& frame,
                                           const OrvexFilterProviderFaceDetection& face)
{
    ThrowOnFailure(module_->api.recognizeFace(handle_, commandContext, &frame, &face));
}

OrvexFilterProviderFaceAnalysisResult FilterProviderFaceAnalysis::Read(const OrvexNativeGpuContext* commandContext,
                                                                       bool recognition)
{
    OrvexFilterProviderFaceAnalysisResult result{};
    result.size = sizeof(result);
    ThrowOnFailure(module_->api.readFaceAnalysis(handle_, commandContext,
                                                 recognition ? ORVEX_FILTER_PROVIDER_FACE_READ_RECOGNITION
                                                             : ORVEX_FILTER_PROVIDER_FACE_READ_DETECTION,
                                                 &result));
    // The record is filled by the provider, so its count and flags are tested before a caller can
    // rely on them.
    if (result.faceCount > ORVEX_FILTER_PROVIDER_MAX_FACES || result.ready > 1 || result.detectorFlag > 1)
    {
        throw std::runtime_error("Face analysis returned invalid results.");
    }
    return result;
}

FilterProviderFaceAnalysis FilterProviderRegistry::CreateFaceAnalysis(std::wstring_view filterId,
                                                                      const OrvexNativeGpuContext& gpu)
{
    std::shared_ptr<FilterProviderModule> module = FindLoadedModule(filterId, std::nullopt, nullptr);
    if (module == nullptr || !HasFaceCallbacks(module->api))
    {
        throw std::runtime_error("Face analysis is unavailable for this filter.");
    }
    const std::filesystem::path modelPath =
        module->payloadRoot / "Tools" / "face-blur" / "models" / "face-recognition-weights.bin";
    // Held in a named variable so that the text outlives the call that receives its pointer.
    const std::u16string modelText = ProviderText::Write(Paths::ToWideText(modelPath));
    // Copies the module pointer, because module is still needed for the call below. The wrapper
    // exists before the session so that the provider writes the handle straight into its owner.
    FilterProviderFaceAnalysis analysis(module);
    const OrvexFilterProviderStatus status = module->api.createFaceAnalysis(&gpu, modelText.c_str(), &analysis.handle_);
    // A failed start discards the session; the destructor destroys a handle the
    // provider left behind.
    if (status.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
    {
        ThrowProviderStatus(status);
    }
    // A success code without a handle counts as a failed start.
    if (analysis.handle_ == nullptr)
    {
        throw std::runtime_error("Face analysis could not start.");
    }
    return analysis;
}

} // namespace Orvex::Native::Core
