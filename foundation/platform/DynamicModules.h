#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Loading partner libraries at run time: the platform's module extension and
// architecture folder, a check that a file can be loaded into this process before it
// is opened, and open / symbol / close with errno-style failures. Never throws.
namespace Orvex::Platform::Foundation
{

enum class NativeBinaryArchitecture : std::uint32_t
{
    // Read, but neither an ELF nor a 64-bit or universal Mach-O file.
    NotNative = 0,
    // Unreadable, truncated, an impossible slice count, or no known processor.
    Unknown = 1,
    X86 = 2,
    // Also the architecture of this build.
    X64 = 3,
    Arm64 = 4,
    // Universal file with slices of more than one known kind.
    Multiple = 5,
};

// Opaque; null means no module is open.
using DynamicModuleHandle = void*;

// ".so".
std::wstring_view NativeModuleExtension() noexcept;
// Executables carry no extension here: the base name unchanged.
std::filesystem::path NativeExecutableFileName(const std::filesystem::path& baseName);
// Always X64.
NativeBinaryArchitecture CurrentNativeBinaryArchitecture() noexcept;
// "x64": the per-architecture folder below the payload's Tools folders.
std::wstring_view CurrentNativeArchitectureDirectoryName() noexcept;
// Empty: there is no separate crash handler program.
std::wstring_view CrashHandlerExecutableName() noexcept;

NativeBinaryArchitecture InspectNativeBinaryArchitecture(const std::filesystem::path& path) noexcept;
// True when the file can be loaded into this x86-64 process.
bool IsNativeModuleArchitectureCompatible(const std::filesystem::path& path) noexcept;

// dlopen with immediate binding and local symbols. On failure `handle` is null and
// nativeError is the loader's errno, or ENOEXEC when it left none.
OperationResult LoadDynamicModule(const std::filesystem::path& path, DynamicModuleHandle& handle) noexcept;
// `symbol` is null unless found; EINVAL for a null handle or a null or empty name,
// ENOENT when the symbol is missing.
OperationResult ResolveDynamicModuleSymbol(DynamicModuleHandle handle, const char* name, void*& symbol) noexcept;
// A null handle is ignored.
void UnloadDynamicModule(DynamicModuleHandle handle) noexcept;

// Keeps loaded for the life of the process every library the modules of `set` pulled
// in, directly or through one another, except the set's own modules and whatever
// depends on one of them: those still unload with the set. Some system libraries
// break when loaded a second time after an unload, so a set that is loaded and
// released many times in one process must not take them along. EINVAL for an empty
// set or a null handle; ENOENT when a dependency the loader bound cannot be found
// again (what could be found is kept all the same).
OperationResult PinDynamicModuleDependencies(std::span<const DynamicModuleHandle> set) noexcept;

// Whether the processor (and the system) offers F16C, AVX2, FMA, BMI2 and SSE4.2,
// which the local language-model code needs for acceptable speed.
bool HasEfficientCpuVectorSupport() noexcept;

} // namespace Orvex::Platform::Foundation
