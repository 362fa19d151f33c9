/*
 * Finds out whether the DeckLink driver is usable by loading its library and asking its factory
 * for an iterator, not merely by checking that a file exists. Resolving and validating a path both
 * lead to ProbeLibrary, which stops at the first failed step and answers with the text key for
 * that step. Nothing stays loaded afterwards: callers get a result and a path, not a module
 * handle.
 */
#include "runtime/output/DeckLinkRuntimeProbe.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/DynamicModules.h"

#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

namespace Modules = Platform::Foundation;

// These texts tell the user which component to install: they keep the driver's name,
// which the generic wording of technical failures would replace.
OutputResult Unavailable(std::wstring_view key, std::uint32_t nativeError = 0)
{
    OutputResult result;
    result.code = OutputErrorCode::Unavailable;
    result.message = Core::Localization::Text(L"en-US", key);
    result.localizationKey = std::wstring(key);
    result.nativeError = nativeError;
    return result;
}

// The iterator the factory hands out is a reference-counted object whose third
// virtual slot releases it.
struct DeckLinkIterator
{
    void** vtable;
};
using ReleaseFunction = std::uint32_t (*)(DeckLinkIterator*);
using FactoryFunction = DeckLinkIterator* (*)();

OutputResult ProbeLibrary(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
    {
        return Unavailable(L"native.DeckLinkRuntimeProbe.ComponentsUnavailable",
                           error ? static_cast<std::uint32_t>(error.value()) : 0);
    }
    // Checked before loading, so a library built for another architecture is answered as
    // unavailable components instead of as a failed load.
    if (!Modules::IsNativeModuleArchitectureCompatible(file))
    {
        return Unavailable(L"native.DeckLinkRuntimeProbe.ComponentsUnavailable");
    }
    Modules::DynamicModuleHandle module = nullptr;
    if (const Modules::OperationResult loaded = Modules::LoadDynamicModule(file, module);
        !loaded.succeeded || module == nullptr)
    {
        return Unavailable(L"native.DeckLinkRuntimeProbe.NotLoaded", loaded.nativeError);
    }
    void* symbol = nullptr;
    if (const Modules::OperationResult resolved =
            Modules::ResolveDynamicModuleSymbol(module, "CreateDeckLinkIteratorInstance", symbol);
        !resolved.succeeded || symbol == nullptr)
    {
        // From here on each exit has to unload the module, since the handle is local and nothing
        // else would release it.
        Modules::UnloadDynamicModule(module);
        return Unavailable(L"native.DeckLinkRuntimeProbe.NotCompatible", resolved.nativeError);
    }
    DeckLinkIterator* iterator = reinterpret_cast<FactoryFunction>(symbol)();
    if (iterator == nullptr)
    {
        Modules::UnloadDynamicModule(module);
        return Unavailable(L"native.DeckLinkRuntimeProbe.NoDriver");
    }
    // The release has to come before the unload, because the code behind the virtual slot lives in
    // the module.
    reinterpret_cast<ReleaseFunction>(iterator->vtable[2])(iterator);
    Modules::UnloadDynamicModule(module);
    return OkOutputResult();
}

} // namespace

const std::vector<DeckLinkLockedBinary>& LockedDeckLinkRuntimeBinaries()
{
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<DeckLinkLockedBinary> none;
    return none;
}

OutputResult ResolveLockedDeckLinkRuntimeRoot(const std::filesystem::path&, std::filesystem::path& runtimePath,
                                              const std::filesystem::path& driverLibrary)
{
    OutputResult probed = ProbeLibrary(driverLibrary);
    if (probed.Succeeded())
    {
        runtimePath = driverLibrary;
        return probed;
    }
    // The caller's path is cleared so that an earlier value cannot pass for a found driver. The
    // specific reason and native error from the probe are replaced by the single answer that the
    // driver is not installed.
    runtimePath.clear();
    return Unavailable(L"native.DeckLinkRuntimeProbe.NotInstalled");
}

OutputResult ValidateLockedDeckLinkRuntimePayload(const std::filesystem::path& runtimePath)
{
    if (runtimePath.empty())
    {
        return Unavailable(L"native.DeckLinkRuntimeProbe.ComponentsUnavailable");
    }
    std::error_code error;
    // A regular file is probed whatever its extension, so the folder rule below applies just to
    // paths that are not files. The error code overload reports a failed lookup as false instead
    // of throwing.
    if (std::filesystem::is_regular_file(runtimePath, error))
    {
        return ProbeLibrary(runtimePath);
    }
    if (runtimePath.extension() == ".framework")
    {
        return ProbeLibrary(runtimePath / "DeckLinkAPI");
    }
    // Neither a file nor a framework folder: ProbeLibrary turns it down and supplies the error.
    return ProbeLibrary(runtimePath);
}

DeckLinkRuntimeProbe ProbeLockedDeckLinkRuntime(const std::filesystem::path& runtimePath)
{
    DeckLinkRuntimeProbe probe;
    probe.runtimePath = runtimePath;
    probe.result = ValidateLockedDeckLinkRuntimePayload(runtimePath);
    return probe;
}

} // namespace Orvex::Native::Output
