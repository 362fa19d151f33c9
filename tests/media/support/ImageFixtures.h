#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <functional>
#include <memory>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests::Media
{

// The bytes of a PNG that ends after its header chunk: the image probes read headers
// only, so this stands for an image of any size.
std::vector<unsigned char> PngHeaderBytes(std::uint32_t width, std::uint32_t height);

// Writes such a PNG (or any bytes) to `path`.
void WritePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

Orvex::Native::Runtime::Providers::SourceProviderSetting TextProviderSetting(std::wstring key, std::wstring text);
Orvex::Native::Runtime::Providers::SourceProviderSetting PathProviderSetting(std::wstring key, std::wstring text);
Orvex::Native::Runtime::Providers::SourceProviderSetting BoolProviderSetting(std::wstring key, bool value);
Orvex::Native::Runtime::Providers::SourceProviderSetting DoubleProviderSetting(std::wstring key, double value);
Orvex::Native::Runtime::Providers::SourceProviderSetting IntProviderSetting(std::wstring key, std::int64_t value);
Orvex::Native::Runtime::Providers::SourceProviderSetting ColorProviderSetting(std::wstring key, std::uint32_t value);

// A steady clock the test moves by hand.
struct ManualClock
{
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'000'000'000);
    std::function<std::int64_t()> Function() const
    {
        auto shared = now;
        return [shared] { return *shared; };
    }
    void AdvanceMilliseconds(std::int64_t milliseconds) { *now += milliseconds * 1'000'000; }
};

// Counts what an instance publishes through its playback observer.
struct PublishedStates
{
    std::shared_ptr<std::vector<std::uint32_t>> states = std::make_shared<std::vector<std::uint32_t>>();
    Orvex::Native::Runtime::Providers::SourceProviderPlaybackObserverConfig Config() const
    {
        auto shared = states;
        Orvex::Native::Runtime::Providers::SourceProviderPlaybackObserverConfig config;
        config.makePublisher = [shared] {
            return [shared](std::uint32_t state, bool) { shared->push_back(state); };
        };
        return config;
    }
};

} // namespace Orvex::Tests::Media
