#pragma once

#include "foundation/threading/AtomicSharedPtr.h"
#include "runtime/core/filters/FilterCatalogRecords.h"
#include "runtime/core/filters/FilterProviderFaceAnalysis.h"
#include "runtime/core/filters/FilterProviderInstances.h"
#include "runtime/core/filters/FilterProviderModule.h"
#include "runtime/core/filters/FilterProviderRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// One published state of the merged filter catalog. It never changes; loading or
// unloading provider modules publishes a new one, and a reader keeps the rows it
// holds alive for as long as it holds them.
using FilterCatalogSnapshot = std::shared_ptr<const std::vector<FilterCatalogRecord>>;

// The process-wide merged filter catalog: the built-in rows first, in their fixed
// order, then the rows of provider modules. Until a pass has run, and again after the
// modules are unloaded, it holds the built-in rows alone.
//
// A pass lists the provider folder (files sorted by name, so the winner of two
// modules offering one filter is fixed), checks and probes every module, reads its
// descriptors and keeps one diagnostic per module. Discovery unloads every module
// again at once; loading keeps the modules that can run here, whose filters can then
// be instantiated. A module that reports it cannot run on this machine keeps its
// rows in the catalog (stored filter nodes stay valid) but is never instantiable.
class FilterProviderRegistry
{
public:
    // Created on the first call, safely under concurrent first calls.
    static FilterProviderRegistry& Instance();

    FilterProviderRegistry(const FilterProviderRegistry&) = delete;
    FilterProviderRegistry& operator=(const FilterProviderRegistry&) = delete;

    void DiscoverProviderCatalogModules(const FilterProviderBackendContext& context);
    void LoadProviderModules(const FilterProviderBackendContext& context);
    // Releases the registry's module references and publishes the built-in catalog
    // alone; the diagnostics of the last pass stay readable. An instance made earlier
    // keeps its module loaded until it is destroyed.
    void UnloadProviderModules();

    // The current catalog. Lock-free.
    FilterCatalogSnapshot Catalog() const;

    // The first row whose kind equals `kind` exactly (length and every code unit), or
    // null. The row shares ownership of the snapshot it was found in.
    std::shared_ptr<const FilterCatalogRecord> Find(std::wstring_view kind) const;
    bool IsProviderFilter(std::wstring_view kind) const;
    bool IsAudioProviderFilter(std::wstring_view kind) const;
    bool IsVisualProviderFilter(std::wstring_view kind) const;

    std::vector<FilterProviderDiagnostic> Diagnostics() const;

    // Instances. Every failure is thrown: std::runtime_error for a missing module or
    // instance and for a failing provider (its message, non-ASCII as "?"),
    // std::invalid_argument for frames the renderer must not send.
    FilterProviderAudioInstance CreateAudioInstance(std::wstring_view filterId, std::wstring_view filterNodeId,
                                                    std::uint32_t sampleRate, std::uint32_t channelCount,
                                                    std::uint32_t blockFrames,
                                                    const std::vector<FilterProviderParameterValue>& parameters);
    void UpdateAudioInstance(FilterProviderAudioInstance& instance, std::wstring_view filterNodeId,
                             std::uint32_t sampleRate, std::uint32_t channelCount, std::uint32_t blockFrames,
                             const std::vector<FilterProviderParameterValue>& parameters);
    // Allocates nothing; the samples are processed in place.
    void ProcessAudio(FilterProviderAudioInstance& instance, const FilterProviderAudioBlock& block);

    FilterProviderVisualInstance CreateVisualInstance(const FilterProviderVisualInstanceConfig& config);
    void UpdateVisualInstance(FilterProviderVisualInstance& instance, const FilterProviderVisualInstanceConfig& config);
    // The size the filter produces: height in the upper, width in the lower 32 bits.
    std::uint64_t GetVisualOutputGeometry(const FilterProviderVisualInstanceConfig& config,
                                          const FilterProviderVisualInstance* instance);
    void ProcessVisual(FilterProviderVisualInstance& instance, const FilterProviderVisualFrame& frame);

    // A face analysis session in the kept module that offers `filterId` (any domain);
    // the module's recognition weights are below its payload root.
    FilterProviderFaceAnalysis CreateFaceAnalysis(std::wstring_view filterId, const OrvexNativeGpuContext& gpu);

private:
    FilterProviderRegistry();

    void RunPass(const FilterProviderBackendContext& context, bool loading);
    // The kept module offering `filterId` in `domain` (any domain when none), with a
    // copy of its row.
    std::shared_ptr<FilterProviderModule> FindLoadedModule(std::wstring_view filterId,
                                                           std::optional<FilterProcessingDomain> domain,
                                                           FilterCatalogRecord* row) const;

    // Guards the module list, the diagnostics and the changes of the catalog.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FilterProviderModule>> modules_;
    std::vector<FilterProviderDiagnostic> diagnostics_;
    Threading::AtomicSharedPtr<const std::vector<FilterCatalogRecord>> catalog_;
};

// Throws the status as a runtime error: its message, or "Native filter provider
// operation failed." when it has none, narrowed with "?" for non-ASCII units.
[[noreturn]] void ThrowProviderStatus(const OrvexFilterProviderStatus& status);

} // namespace Orvex::Native::Core
