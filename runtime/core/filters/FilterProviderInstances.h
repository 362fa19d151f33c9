#pragma once

#include "runtime/core/filters/FilterProviderModule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orvex::Native::Core
{

class FilterProviderRegistry;

// One audio filter running inside its provider module. Move-only; destroying it
// destroys the provider's instance, and the module stays loaded while it lives.
class FilterProviderAudioInstance
{
public:
    FilterProviderAudioInstance() = default;
    FilterProviderAudioInstance(FilterProviderAudioInstance&& other) noexcept;
    FilterProviderAudioInstance& operator=(FilterProviderAudioInstance&& other) noexcept;
    FilterProviderAudioInstance(const FilterProviderAudioInstance&) = delete;
    FilterProviderAudioInstance& operator=(const FilterProviderAudioInstance&) = delete;
    ~FilterProviderAudioInstance();

    bool Valid() const noexcept { return handle_ != nullptr && module_ != nullptr; }
    std::uint32_t LatencyFrames() const noexcept { return latencyFrames_; }

private:
    friend class FilterProviderRegistry;
    void Release() noexcept;

    std::shared_ptr<FilterProviderModule> module_;
    std::wstring filterId_;
    void* handle_ = nullptr;
    std::uint32_t latencyFrames_ = 0;
};

// One visual filter running inside its provider module. Move-only, like the audio
// instance.
class FilterProviderVisualInstance
{
public:
    FilterProviderVisualInstance() = default;
    FilterProviderVisualInstance(FilterProviderVisualInstance&& other) noexcept;
    FilterProviderVisualInstance& operator=(FilterProviderVisualInstance&& other) noexcept;
    FilterProviderVisualInstance(const FilterProviderVisualInstance&) = delete;
    FilterProviderVisualInstance& operator=(const FilterProviderVisualInstance&) = delete;
    ~FilterProviderVisualInstance();

    bool Valid() const noexcept { return handle_ != nullptr && module_ != nullptr; }
    const std::wstring& FilterId() const noexcept { return filterId_; }

private:
    friend class FilterProviderRegistry;
    void Release() noexcept;

    std::shared_ptr<FilterProviderModule> module_;
    std::wstring filterId_;
    void* handle_ = nullptr;
};

} // namespace Orvex::Native::Core
