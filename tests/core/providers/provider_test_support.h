#pragma once

#include "runtime/core/filters/FilterProviderRegistry.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace ProviderTestSupport
{

using namespace Orvex::Native::Core;
namespace fs = std::filesystem;

inline fs::path BuiltModule(std::string_view scenario)
{
    return fs::path(ORVEX_TEST_PROVIDER_DIR) / ("tp_" + std::string(scenario) + ".so");
}

// A GPU context the registry only reads: it never dereferences the device.
inline OrvexNativeGpuContext SyntheticGpuContext()
{
    OrvexNativeGpuContext gpu{};
    gpu.size = sizeof(gpu);
    gpu.backend = ORVEX_GPU_BACKEND_VULKAN;
    gpu.device = reinterpret_cast<void*>(1);
    gpu.adapterToken = 1;
    gpu.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
    return gpu;
}

// A module seen from outside the registry: open only while it is already mapped, so
// it also tells whether the registry still holds the library.
class MappedModule
{
public:
    explicit MappedModule(const fs::path& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
    MappedModule(const MappedModule&) = delete;
    MappedModule& operator=(const MappedModule&) = delete;
    ~MappedModule()
    {
        if (handle_ != nullptr)
        {
            ::dlclose(handle_);
        }
    }

    bool Mapped() const { return handle_ != nullptr; }
    template <typename T> T& Value(const char* name) const
    {
        void* symbol = ::dlsym(handle_, name);
        if (symbol == nullptr)
        {
            throw std::runtime_error(name);
        }
        return *static_cast<T*>(symbol);
    }
    int Counter(const char* name) const { return Value<int>(name); }

private:
    void* handle_;
};

inline bool IsMapped(const fs::path& path)
{
    return MappedModule(path).Mapped();
}

// A payload root of its own with an empty provider folder; the registry is reset
// after every test so that no module outlives it.
class ProviderFixture : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(ProviderFolder()); }
    void TearDown() override { Registry().UnloadProviderModules(); }

    static FilterProviderRegistry& Registry() { return FilterProviderRegistry::Instance(); }
    fs::path PayloadRoot() const { return root_.Path(); }
    fs::path ProviderFolder() const { return FilterProviderDirectory(root_.Path()); }

    fs::path AddModule(std::string_view scenario, std::string_view fileName)
    {
        const fs::path target = ProviderFolder() / fileName;
        fs::copy_file(BuiltModule(scenario), target, fs::copy_options::overwrite_existing);
        return target;
    }

    FilterProviderBackendContext DiscoveryContext() const
    {
        FilterProviderBackendContext context;
        context.payloadRoot = PayloadRoot();
        context.providerDirectory = ProviderFolder();
        return context;
    }

    FilterProviderBackendContext LoadingContext() const
    {
        FilterProviderBackendContext context = DiscoveryContext();
        context.gpu = SyntheticGpuContext();
        context.sampleRate = 48000;
        context.channelCount = 2;
        context.blockFrames = 480;
        return context;
    }

    void Discover() { Registry().DiscoverProviderCatalogModules(DiscoveryContext()); }
    void Load() { Registry().LoadProviderModules(LoadingContext()); }

    // The diagnostic of one module file; fails the test when there is none.
    FilterProviderDiagnostic DiagnosticOf(const fs::path& module) const
    {
        for (const FilterProviderDiagnostic& diagnostic : Registry().Diagnostics())
        {
            if (diagnostic.modulePath == module)
            {
                return diagnostic;
            }
        }
        ADD_FAILURE() << "no diagnostic for " << module;
        return {};
    }

    Orvex::Tests::TemporaryFolder root_;
};

} // namespace ProviderTestSupport
