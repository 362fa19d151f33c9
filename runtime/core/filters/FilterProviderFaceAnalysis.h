#pragma once

#include "runtime/core/filters/FilterProviderModule.h"

#include <memory>

namespace Orvex::Native::Core
{

class FilterProviderRegistry;

// One face scan or preview job running inside a provider module on the GPU. Holds
// its module loaded; destroying it destroys the provider's session. Every failure is
// thrown as std::runtime_error.
class FilterProviderFaceAnalysis
{
public:
    FilterProviderFaceAnalysis(FilterProviderFaceAnalysis&& other) noexcept;
    FilterProviderFaceAnalysis& operator=(FilterProviderFaceAnalysis&& other) noexcept;
    FilterProviderFaceAnalysis(const FilterProviderFaceAnalysis&) = delete;
    FilterProviderFaceAnalysis& operator=(const FilterProviderFaceAnalysis&) = delete;
    ~FilterProviderFaceAnalysis();

    // Collect the outcome with Read(context, false).
    void Detect(const OrvexNativeGpuContext* commandContext, const OrvexFilterProviderVisualFrame& frame,
                float scoreThreshold, float overlapThreshold);
    // Collect the outcome with Read(context, true).
    void Recognize(const OrvexNativeGpuContext* commandContext, const OrvexFilterProviderVisualFrame& frame,
                   const OrvexFilterProviderFaceDetection& face);
    // The provider's result, checked: at most 32 faces, both flags 0 or 1.
    OrvexFilterProviderFaceAnalysisResult Read(const OrvexNativeGpuContext* commandContext, bool recognition);

private:
    friend class FilterProviderRegistry;
    explicit FilterProviderFaceAnalysis(std::shared_ptr<FilterProviderModule> module) noexcept;
    void Release() noexcept;

    std::shared_ptr<FilterProviderModule> module_;
    void* handle_ = nullptr;
};

} // namespace Orvex::Native::Core
