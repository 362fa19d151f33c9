/*
 * Builds the filter catalog from the built-in rows plus the rows that provider modules in one
 * directory report, and keeps the loaded modules that filter instances are made from. A pass
 * resets everything to the built-ins, then takes the files in name order, opens each library,
 * fetches its function table, probes it and reads its filter descriptors. A module's rows are
 * accepted all together or not at all. The finished catalog is published in one store, so catalog
 * lookups work on snapshots without the mutex, which guards the module list and the diagnostics.
 */
#include "runtime/core/filters/FilterProviderRegistry.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/core/filters/BuiltInFilterCatalog.h"
#include "runtime/core/filters/ProviderFilterDescriptors.h"
#include "runtime/core/filters/ProviderText.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core
{

namespace fs = std::filesystem;
namespace Dynamic = ::Orvex::Platform::Foundation;

namespace
{

// Each struct handed to a module has its size field set to one of these before the call. For the
// function table the field is read back as well: a module that reports fewer bytes than this is
// refused.
constexpr std::uint32_t kTableSize = sizeof(OrvexFilterProviderApi);
constexpr std::uint32_t kProbeResultSize = sizeof(OrvexFilterProviderProbeResult);
constexpr std::uint32_t kDescriptorSize = sizeof(OrvexFilterProviderFilterDescriptor);

constexpr const wchar_t* kServiceUnavailable = L"Audio filter service is unavailable.";
constexpr const wchar_t* kGraphicsUnavailable =
    L"Visual filter could not be loaded because the required graphics capability is unavailable.";

// For failures the host finds itself. Provider id, name, version and both filter counts stay at
// their defaults, so a caller that knows them fills them in afterwards.
FilterProviderDiagnostic MakeDiagnostic(const fs::path& modulePath, std::wstring message, std::int32_t status,
                                        std::int64_t nativeErrorCode = 0)
{
    FilterProviderDiagnostic diagnostic;
    diagnostic.modulePath = modulePath;
    diagnostic.message = std::move(message);
    diagnostic.status = status;
    diagnostic.nativeErrorCode = nativeErrorCode;
    return diagnostic;
}

// A provider status as a diagnostic. Text that is not valid UTF-16 is dropped rather
// than letting one module's bad message end the pass.
FilterProviderDiagnostic MakeDiagnostic(const fs::path& modulePath, const OrvexFilterProviderStatus& status)
{
    FilterProviderDiagnostic diagnostic;
    diagnostic.modulePath = modulePath;
    diagnostic.status = status.code;
    diagnostic.nativeErrorCode = static_cast<std::int64_t>(status.detailCode);
    try
    {
        diagnostic.message = ProviderText::Read(status.message);
        diagnostic.detail = ProviderText::Read(status.detail);
    }
    catch (const std::runtime_error&)
    {
        // Both texts go even if only the detail was unreadable, because the message may already
        // have been assigned when the second read threw. The status code and native error code are
        // kept.
        diagnostic.message.clear();
        diagnostic.detail.clear();
    }
    return diagnostic;
}

// Closes a library that never got as far as an accepted table: no Unload callback.
struct OpenLibrary
{
    Dynamic::DynamicModuleHandle handle = nullptr;
    OpenLibrary() = default;
    OpenLibrary(const OpenLibrary&) = delete;
    OpenLibrary& operator=(const OpenLibrary&) = delete;
    ~OpenLibrary() { Dynamic::UnloadDynamicModule(handle); }
    // Hands the handle over and leaves null behind, so the destructor no longer closes the library
    // that now belongs to the module object.
    Dynamic::DynamicModuleHandle Release() noexcept { return std::exchange(handle, nullptr); }
};

bool HasRequiredCallbacksForDescriptor(const OrvexFilterProviderApi& api, std::uint32_t domain)
{
    if (domain == ORVEX_FILTER_PROVIDER_DOMAIN_VISUAL)
    {
        return api.createVisual != nullptr && api.updateVisual != nullptr && api.getVisualOutputGeometry != nullptr &&
               api.processVisual != nullptr && api.destroyVisual != nullptr;
    }
    if (domain == ORVEX_FILTER_PROVIDER_DOMAIN_AUDIO)
    {
        return api.createAudio != nullptr && api.updateAudio != nullptr && api.processAudio != nullptr &&
               api.destroyAudio != nullptr;
    }
    // A domain that is neither visual nor audio has no callback set that could serve it, so such a
    // descriptor is rejected along with its module.
    return false;
}

// Both conditions are needed: a named backend without the ready bit counts as unable to run visual
// filters, and so does the all-zero context of a discovery pass.
bool GpuContextRunsVisualFilters(const OrvexNativeGpuContext& gpu)
{
    return gpu.backend != ORVEX_GPU_BACKEND_NONE && (gpu.capabilities & ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY) != 0;
}

bool HasModuleExtension(const fs::path& path)
{
    // The extension keeps its leading dot, and only ASCII letters are lowered, so a file ending in
    // .DLL matches a platform extension of .dll.
    std::wstring extension = Paths::ToWideText(path.extension());
    Text::LowerAsciiInPlace(extension);
    return extension == Dynamic::NativeModuleExtension();
}

// The directory entries in file name order; a listing error ends the listing with a
// diagnostic, keeping the entries read so far.
std::vector<fs::path> ListProviderDirectory(const fs::path& directory, std::vector<FilterProviderDiagnostic>& diagnostics)
{
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error)
    {
        return entries;
    }
    for (; it != fs::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            break;
        }
        entries.push_back(it->path());
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // its body runs again. The error therefore has to be looked at here, after the loop.
    if (error)
    {
        diagnostics.push_back(MakeDiagnostic(directory, L"Audio filter provider enumeration failed.", 5, error.value()));
    }
    // Directory iteration order is unspecified, and order matters: when two modules report the
    // same filter id, the first one examined wins. The comparison is by native code unit, so B.dll
    // sorts before a.dll.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return entries;
}

// Everything a pass hands to the modules it probes; the texts live as long as it.
struct PassContext
{
    // host holds raw pointers into these two strings. Once the pointers are set, the strings must
    // not be changed and the object must not be copied or moved.
    std::u16string payloadRoot;
    std::u16string providerDirectory;
    OrvexFilterProviderHostContext host{};
};

} // namespace

FilterProviderModule::~FilterProviderModule()
{
    // The callback's code lives in the library, so it has to run before the library is closed. It
    // is optional: a table without it is still accepted, hence the null check.
    if (api.unload != nullptr)
    {
        api.unload();
    }
    Dynamic::UnloadDynamicModule(handle);
}

fs::path FilterProviderDirectory(const fs::path& payloadRoot)
{
    return payloadRoot / "NativeFilterProviders" / Paths::FromWideText(Dynamic::CurrentNativeArchitectureDirectoryName());
}

void ThrowProviderStatus(const OrvexFilterProviderStatus& status)
{
    std::wstring message;
    try
    {
        message = ProviderText::Read(status.message);
    }
    catch (const std::runtime_error&)
    {
        message.clear();
    }
    // Covers both a status that carried no message and one whose text could not be read. Only the
    // message reaches the exception; the status code and detail are not passed on.
    if (message.empty())
    {
        message = L"Native filter provider operation failed.";
    }
    ProviderText::ThrowNarrowed(message);
}

FilterProviderRegistry& FilterProviderRegistry::Instance()
{
    static FilterProviderRegistry registry;
    return registry;
}

FilterProviderRegistry::FilterProviderRegistry() : catalog_(SharedBuiltInCoreFilterCatalog()) {}

void FilterProviderRegistry::DiscoverProviderCatalogModules(const FilterProviderBackendContext& context)
{
    // Each module is opened, asked for its filters and released again before the next file is
    // examined. The catalog then lists provider filters, but FindLoadedModule finds none of them
    // until a loading pass has run.
    RunPass(context, false);
}

void FilterProviderRegistry::LoadProviderModules(const FilterProviderBackendContext& context)
{
    RunPass(context, true);
}

void FilterProviderRegistry::RunPass(const FilterProviderBackendContext& context, bool loading)
{
    // Held for the whole pass, including the calls into modules. Diagnostics and FindLoadedModule
    // wait until the pass ends, while Catalog and Find read the atomic snapshot and do not wait.
    const std::lock_guard<std::mutex> lock(mutex_);
    // Drops only the registry's share. A module that an instance still uses stays loaded until
    // that instance is gone, even though it can no longer be found here.
    modules_.clear();
    diagnostics_.clear();
    // Published before any early return, so a missing or unusable directory leaves the built-in
    // rows alone instead of rows from the previous pass.
    catalog_.store(SharedBuiltInCoreFilterCatalog());

    const fs::path& directory = context.providerDirectory;
    if (directory.empty())
    {
        return;
    }
    std::error_code error;
    const fs::file_status directoryStatus = fs::status(directory, error);
    // Having no provider directory is an ordinary setup, so the pass ends without a diagnostic.
    if (error || !fs::is_directory(directoryStatus))
    {
        return;
    }
    const fs::path canonicalDirectory = fs::weakly_canonical(directory, error);
    if (error)
    {
        diagnostics_.push_back(MakeDiagnostic(directory, L"Audio filter provider directory could not be resolved.", 1));
        return;
    }

    // A private copy that grows during the pass. Readers see only the built-in rows until the
    // store at the end, never a half-filled list.
    auto catalog = std::make_shared<std::vector<FilterCatalogRecord>>(*SharedBuiltInCoreFilterCatalog());
    // Seeded with the built-in ids, so a provider cannot take over a built-in filter by reporting
    // the same id.
    std::unordered_set<std::wstring> knownIds;
    knownIds.reserve(catalog->size() * 2);
    for (const FilterCatalogRecord& row : *catalog)
    {
        knownIds.insert(row.kind);
    }

    PassContext pass;
    pass.payloadRoot = ProviderText::Write(Paths::ToWideText(context.payloadRoot));
    pass.providerDirectory = ProviderText::Write(Paths::ToWideText(canonicalDirectory));
    pass.host.size = sizeof(OrvexFilterProviderHostContext);
    pass.host.payloadRoot = pass.payloadRoot.c_str();
    pass.host.providerDirectory = pass.providerDirectory.c_str();
    pass.host.gpu = context.gpu;
    pass.host.audioSampleRate = context.sampleRate;
    pass.host.audioChannelCount = context.channelCount;
    pass.host.audioBlockFrames = context.blockFrames;

    for (const fs::path& entry : ListProviderDirectory(canonicalDirectory, diagnostics_))
    {
        // A link whose target is missing has no type: it is passed over like a folder.
        std::error_code typeError;
        const fs::file_status entryStatus = fs::status(entry, typeError);
        if (typeError || !fs::is_regular_file(entryStatus) || !HasModuleExtension(entry))
        {
            continue;
        }
        std::error_code entryError;
        std::error_code folderError;
        // Canonical paths have their links resolved. A link in this folder that points to a file
        // in another folder, even a subfolder, gets a different parent path and is refused before
        // the library is opened.
        const fs::path resolvedEntry = fs::weakly_canonical(entry, entryError);
        const fs::path resolvedFolder = fs::weakly_canonical(canonicalDirectory, folderError);
        if (entryError || folderError || resolvedEntry.parent_path() != resolvedFolder)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, L"Audio filter provider location is invalid.", 1));
            continue;
        }
        if (!Dynamic::IsNativeModuleArchitectureCompatible(entry))
        {
            diagnostics_.push_back(MakeDiagnostic(entry, kServiceUnavailable, 4));
            continue;
        }
        OpenLibrary library;
        const Dynamic::OperationResult opened = Dynamic::LoadDynamicModule(entry, library.handle);
        if (!opened.succeeded)
        {
            diagnostics_.push_back(
                MakeDiagnostic(entry, L"Audio filter provider could not be loaded.", 3, opened.nativeError));
            continue;
        }
        void* symbol = nullptr;
        const Dynamic::OperationResult resolved =
            Dynamic::ResolveDynamicModuleSymbol(library.handle, ORVEX_FILTER_PROVIDER_ENTRY_POINT, symbol);
        if (!resolved.succeeded)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, kServiceUnavailable, 2, resolved.nativeError));
            continue;
        }
        const auto getApi = reinterpret_cast<OrvexFilterProviderGetApiFn>(symbol);
        OrvexFilterProviderApi api{};
        // The module learns from this field how large the host's table is, so it must be set
        // before the call.
        api.size = kTableSize;
        const OrvexFilterProviderStatus apiStatus = getApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api);
        if (apiStatus.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, apiStatus));
            continue;
        }
        // Only the callbacks that every module needs are required here. The audio and visual ones
        // are checked for each descriptor, since a module with audio filters alone has no use for
        // the visual set. A refused table closes the library without its Unload callback.
        if (api.size < kTableSize || api.apiVersion != ORVEX_FILTER_PROVIDER_API_VERSION || api.probe == nullptr ||
            api.getFilterCount == nullptr || api.getFilterDescriptor == nullptr)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, kServiceUnavailable, 2));
            continue;
        }

        // From here on the module object owns the library: whatever ends its use runs
        // the Unload callback once, then closes the library.
        auto module = std::make_shared<FilterProviderModule>();
        module->handle = library.Release();
        module->modulePath = entry;
        module->api = api;

        OrvexFilterProviderProbeResult probe{};
        probe.size = kProbeResultSize;
        const OrvexFilterProviderStatus probeStatus = api.probe(&pass.host, &probe);
        if (probeStatus.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, probeStatus));
            continue;
        }
        const std::int32_t availability = probe.availability.code;
        // These two codes mean the provider works but cannot run here. Its rows are still read
        // below, and its diagnostic carries the availability status. Any other code except OK
        // drops the module without listing its filters.
        const bool listedOnly = availability == ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED ||
                                availability == ORVEX_FILTER_PROVIDER_STATUS_UNAVAILABLE;
        if (availability != ORVEX_FILTER_PROVIDER_STATUS_OK && !listedOnly)
        {
            diagnostics_.push_back(MakeDiagnostic(entry, probe.availability));
            continue;
        }
        // A provider that cannot run here still lists its filters, in both passes, so
        // that stored filter nodes of them stay valid; only a loading pass's module
        // that can run is kept for instances.
        const bool keep = loading && availability == ORVEX_FILTER_PROVIDER_STATUS_OK;
        try
        {
            module->providerId = ProviderText::Read(probe.providerId);
            module->providerName = ProviderText::Read(probe.providerName);
            module->providerVersion = ProviderText::Read(probe.providerVersion);
        }
        catch (const std::runtime_error&)
        {
            // An unreadable text in any of the three fields is turned into an empty id, so the
            // check below handles it like a missing identity. An empty version alone is accepted.
            module->providerId.clear();
        }
        if (module->providerId.empty() || module->providerName.empty())
        {
            diagnostics_.push_back(MakeDiagnostic(entry, L"Audio filter provider identity is invalid.", 2));
            continue;
        }

        FilterProviderDiagnostic diagnostic = availability != ORVEX_FILTER_PROVIDER_STATUS_OK
                                                  ? MakeDiagnostic(entry, probe.availability)
                                                  : FilterProviderDiagnostic{};
        diagnostic.modulePath = entry;
        diagnostic.providerId = module->providerId;
        diagnostic.providerName = module->providerName;
        diagnostic.providerVersion = module->providerVersion;
        diagnostic.reportedFilterCount = api.getFilterCount();

        // Replaces the diagnostic while keeping the module's identity. The old reported count has
        // to be read before the final assignment overwrites it. The reported count is kept when
        // the descriptor call failed or graphics are lacking, and reset to zero when the
        // descriptor itself was invalid.
        const auto reject = [&](FilterProviderDiagnostic replacement, bool keepReportedCount) {
            replacement.modulePath = entry;
            replacement.providerId = module->providerId;
            replacement.providerName = module->providerName;
            replacement.providerVersion = module->providerVersion;
            replacement.reportedFilterCount = keepReportedCount ? diagnostic.reportedFilterCount : 0;
            replacement.acceptedFilterCount = 0;
            diagnostic = std::move(replacement);
        };

        // One bad descriptor rejects the whole module. With three reported filters and a duplicate
        // id at index 1, index 0 is already in module->rows, index 2 is never asked for, and
        // nothing reaches the catalog. A module that reports zero filters skips the loop and is
        // accepted with no rows.
        bool rejected = false;
        std::unordered_set<std::wstring> moduleIds;
        for (std::uint64_t index = 0; index < diagnostic.reportedFilterCount && !rejected; ++index)
        {
            OrvexFilterProviderFilterDescriptor descriptor{};
            descriptor.size = kDescriptorSize;
            const OrvexFilterProviderStatus descriptorStatus = api.getFilterDescriptor(index, &descriptor);
            // Assumes failure until the round reaches its end, so each continue below also stops
            // the loop through its condition. A new check only has to call reject and continue.
            rejected = true;
            if (descriptorStatus.code != ORVEX_FILTER_PROVIDER_STATUS_OK)
            {
                reject(MakeDiagnostic(entry, descriptorStatus), true);
                continue;
            }
            const bool visual = descriptor.domain == ORVEX_FILTER_PROVIDER_DOMAIN_VISUAL;
            // Checked only for a module that would be kept. Discovery has no GPU context, and a
            // provider that is merely listed will not run, so both may list visual filters. In a
            // loading pass one visual filter without a usable GPU also costs the module its audio
            // filters.
            if (keep && visual && !GpuContextRunsVisualFilters(context.gpu))
            {
                reject(MakeDiagnostic(entry, kGraphicsUnavailable, 4), true);
                continue;
            }
            if (!HasRequiredCallbacksForDescriptor(api, descriptor.domain))
            {
                reject(MakeDiagnostic(entry, L"Audio filter provider descriptor is incomplete.", 2), false);
                continue;
            }
            if (visual && (descriptor.flags & ORVEX_FILTER_PROVIDER_FLAG_GPU_TEXTURES) == 0)
            {
                reject(MakeDiagnostic(entry, kGraphicsUnavailable, 4), true);
                continue;
            }
            FilterCatalogRecord row;
            try
            {
                row = CopyFilterDescriptor(descriptor, module->providerId, module->providerName,
                                           module->providerVersion);
            }
            catch (const std::runtime_error& failure)
            {
                FilterProviderDiagnostic invalid =
                    MakeDiagnostic(entry, L"Audio filter provider returned an invalid filter descriptor.", 2);
                invalid.detail = ProviderText::WidenMessage(failure.what());
                reject(std::move(invalid), false);
                continue;
            }
            if (knownIds.contains(row.kind) || moduleIds.contains(row.kind))
            {
                FilterProviderDiagnostic duplicate =
                    MakeDiagnostic(entry, L"Audio filter provider returned a duplicate filter id.", 2);
                duplicate.detail = row.kind;
                reject(std::move(duplicate), false);
                continue;
            }
            // Collected apart from knownIds because the module may still be rejected. Its ids must
            // then stay free for modules later in the order.
            moduleIds.insert(row.kind);
            module->rows.push_back(std::move(row));
            rejected = false;
        }

        if (!rejected)
        {
            diagnostic.acceptedFilterCount = module->rows.size();
            for (const FilterCatalogRecord& row : module->rows)
            {
                knownIds.insert(row.kind);
                // Copied, not moved: the module keeps its own rows for FindLoadedModule, and the
                // catalog must stay valid after the module is unloaded.
                catalog->push_back(row);
            }
            // When the module is not kept, the local pointer is its last holder, so it is unloaded
            // at the end of this round.
            if (keep)
            {
                module->payloadRoot = context.payloadRoot;
                modules_.push_back(std::move(module));
            }
        }
        diagnostics_.push_back(std::move(diagnostic));
    }
    catalog_.store(std::move(catalog));
}

void FilterProviderRegistry::UnloadProviderModules()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Modules with living instances remain loaded until the last instance is destroyed. The
    // diagnostics of the last pass are left in place.
    modules_.clear();
    catalog_.store(SharedBuiltInCoreFilterCatalog());
}

FilterCatalogSnapshot FilterProviderRegistry::Catalog() const
{
    return catalog_.load();
}

std::shared_ptr<const FilterCatalogRecord> FilterProviderRegistry::Find(std::wstring_view kind) const
{
    FilterCatalogSnapshot snapshot = catalog_.load();
    for (const FilterCatalogRecord& row : *snapshot)
    {
        if (row.kind == kind)
        {
            // The returned pointer shares ownership of the whole snapshot while pointing at one
            // row. The row therefore stays valid for the caller even if a new pass replaces the
            // catalog in the meantime.
            return std::shared_ptr<const FilterCatalogRecord>(snapshot, &row);
        }
    }
    return nullptr;
}

bool FilterProviderRegistry::IsProviderFilter(std::wstring_view kind) const
{
    const auto row = Find(kind);
    // Rows without a provider id are not provider filters. A true result means the filter is
    // listed, not that its module is loaded.
    return row != nullptr && !row->providerId.empty();
}

bool FilterProviderRegistry::IsAudioProviderFilter(std::wstring_view kind) const
{
    const auto row = Find(kind);
    return row != nullptr && !row->providerId.empty() && row->domain == FilterProcessingDomain::Audio;
}

bool FilterProviderRegistry::IsVisualProviderFilter(std::wstring_view kind) const
{
    const auto row = Find(kind);
    return row != nullptr && !row->providerId.empty() && row->domain == FilterProcessingDomain::Visual;
}

std::vector<FilterProviderDiagnostic> FilterProviderRegistry::Diagnostics() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return diagnostics_;
}

std::shared_ptr<FilterProviderModule> FilterProviderRegistry::FindLoadedModule(
    std::wstring_view filterId, std::optional<FilterProcessingDomain> domain, FilterCatalogRecord* row) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Searches the kept modules rather than the catalog, so a filter listed by discovery or by an
    // unavailable provider gives null. Ids are unique across accepted modules, so the first match
    // is the only one. Without a domain, either kind matches.
    for (const std::shared_ptr<FilterProviderModule>& module : modules_)
    {
        for (const FilterCatalogRecord& candidate : module->rows)
        {
            if (candidate.kind == filterId && (!domain || candidate.domain == *domain))
            {
                // The row is copied while the lock is held, and the returned pointer keeps the
                // library loaded, so the caller can go on using both after the registry drops the
                // module.
                if (row != nullptr)
                {
                    *row = candidate;
                }
                return module;
            }
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Core
