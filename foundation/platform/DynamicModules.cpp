#include "foundation/platform/DynamicModules.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include <cpuid.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

namespace
{

constexpr std::uint32_t ElfMagic = 0x464C457Fu; // 7F 'E' 'L' 'F' read little-endian
constexpr std::uint32_t FatMagic = 0xCAFEBABEu;
constexpr std::uint32_t FatCigam = 0xBEBAFECAu;
constexpr std::uint32_t Fat64Magic = 0xCAFEBABFu;
constexpr std::uint32_t Fat64Cigam = 0xBFBAFECAu;
constexpr std::uint32_t MachO64Magic = 0xFEEDFACFu;
constexpr std::uint32_t MachO64Cigam = 0xCFFAEDFEu;

constexpr std::uint32_t MachCpuX86 = 7u;
constexpr std::uint32_t MachCpuX64 = 0x01000007u;
constexpr std::uint32_t MachCpuArm64 = 0x0100000Cu;

constexpr std::size_t FatHeaderSize = 8;
constexpr std::size_t Fat32EntrySize = 20;
constexpr std::size_t Fat64EntrySize = 32;
constexpr std::uint32_t MaximumFatSlices = 64;
constexpr std::size_t MachO64HeaderSize = 32;

constexpr unsigned char ElfClass32 = 1;
constexpr unsigned char ElfClass64 = 2;
constexpr unsigned char ElfDataLittle = 1;
constexpr unsigned char ElfDataBig = 2;
constexpr std::uint16_t ElfMachine386 = 3;
constexpr std::uint16_t ElfMachineX86_64 = 62;
constexpr std::uint16_t ElfMachineAArch64 = 183;
// e_ident (16 bytes), e_type (2), e_machine (2).
constexpr std::size_t ElfMachineOffset = 18;

// Large enough for a fat header with the largest accepted number of 64-bit entries.
constexpr std::size_t HeaderBufferSize = FatHeaderSize + MaximumFatSlices * Fat64EntrySize;

struct FileHead
{
    std::array<unsigned char, HeaderBufferSize> bytes{};
    std::size_t size = 0;
};

// Reads the start of a file. False when it cannot be opened or not even the 4 magic
// bytes can be read. Non-blocking, so that a FIFO handed in as a module cannot hang
// the caller.
bool ReadFileHead(const std::filesystem::path& path, FileHead& head) noexcept
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
    {
        return false;
    }
    head.size = 0;
    while (head.size < head.bytes.size())
    {
        const ssize_t count = ::read(descriptor, head.bytes.data() + head.size, head.bytes.size() - head.size);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        head.size += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    return head.size >= 4;
}

std::uint32_t ReadLittle32(const FileHead& head, std::size_t offset) noexcept
{
    return static_cast<std::uint32_t>(head.bytes[offset]) | (static_cast<std::uint32_t>(head.bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(head.bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(head.bytes[offset + 3]) << 24);
}

std::uint32_t Swap32(std::uint32_t value) noexcept
{
    return __builtin_bswap32(value);
}

std::uint32_t ReadField32(const FileHead& head, std::size_t offset, bool swapped) noexcept
{
    const std::uint32_t value = ReadLittle32(head, offset);
    return swapped ? Swap32(value) : value;
}

bool IsFatMagic(std::uint32_t magic) noexcept
{
    return magic == FatMagic || magic == FatCigam || magic == Fat64Magic || magic == Fat64Cigam;
}

bool IsSwappedFatMagic(std::uint32_t magic) noexcept
{
    return magic == FatCigam || magic == Fat64Cigam;
}

std::size_t FatEntrySize(std::uint32_t magic) noexcept
{
    return (magic == Fat64Magic || magic == Fat64Cigam) ? Fat64EntrySize : Fat32EntrySize;
}

NativeBinaryArchitecture ArchitectureOfMachCpu(std::uint32_t cpuType) noexcept
{
    switch (cpuType)
    {
    case MachCpuX86:
        return NativeBinaryArchitecture::X86;
    case MachCpuX64:
        return NativeBinaryArchitecture::X64;
    case MachCpuArm64:
        return NativeBinaryArchitecture::Arm64;
    default:
        return NativeBinaryArchitecture::Unknown;
    }
}

struct ElfIdentity
{
    bool complete = false;
    unsigned char fileClass = 0;
    std::uint16_t machine = 0;
};

ElfIdentity ReadElfIdentity(const FileHead& head) noexcept
{
    ElfIdentity identity;
    if (head.size < ElfMachineOffset + 2)
    {
        return identity;
    }
    identity.fileClass = head.bytes[4];
    const unsigned char data = head.bytes[5];
    const std::uint16_t first = head.bytes[ElfMachineOffset];
    const std::uint16_t second = head.bytes[ElfMachineOffset + 1];
    if (data == ElfDataLittle)
    {
        identity.machine = static_cast<std::uint16_t>(first | (second << 8));
    }
    else if (data == ElfDataBig)
    {
        identity.machine = static_cast<std::uint16_t>((first << 8) | second);
    }
    else
    {
        return identity;
    }
    identity.complete = identity.fileClass == ElfClass32 || identity.fileClass == ElfClass64;
    return identity;
}

NativeBinaryArchitecture InspectElf(const FileHead& head) noexcept
{
    const ElfIdentity identity = ReadElfIdentity(head);
    if (!identity.complete)
    {
        return NativeBinaryArchitecture::Unknown;
    }
    // Intel code is little-endian only; anything else is not a file of that kind.
    const bool little = head.bytes[5] == ElfDataLittle;
    if (identity.machine == ElfMachineX86_64 && identity.fileClass == ElfClass64 && little)
    {
        return NativeBinaryArchitecture::X64;
    }
    if (identity.machine == ElfMachine386 && identity.fileClass == ElfClass32 && little)
    {
        return NativeBinaryArchitecture::X86;
    }
    if (identity.machine == ElfMachineAArch64 && identity.fileClass == ElfClass64)
    {
        return NativeBinaryArchitecture::Arm64;
    }
    return NativeBinaryArchitecture::Unknown;
}

NativeBinaryArchitecture InspectFat(const FileHead& head, std::uint32_t magic) noexcept
{
    if (head.size < FatHeaderSize)
    {
        return NativeBinaryArchitecture::Unknown;
    }
    const bool swapped = IsSwappedFatMagic(magic);
    const std::uint32_t count = ReadField32(head, 4, swapped);
    if (count < 1 || count > MaximumFatSlices)
    {
        return NativeBinaryArchitecture::Unknown;
    }
    const std::size_t entrySize = FatEntrySize(magic);
    bool hasX86 = false;
    bool hasX64 = false;
    bool hasArm64 = false;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const std::size_t offset = FatHeaderSize + index * entrySize;
        if (head.size < offset + entrySize)
        {
            return NativeBinaryArchitecture::Unknown;
        }
        switch (ArchitectureOfMachCpu(ReadField32(head, offset, swapped)))
        {
        case NativeBinaryArchitecture::X86:
            hasX86 = true;
            break;
        case NativeBinaryArchitecture::X64:
            hasX64 = true;
            break;
        case NativeBinaryArchitecture::Arm64:
            hasArm64 = true;
            break;
        default:
            break;
        }
    }
    const int kinds = static_cast<int>(hasX86) + static_cast<int>(hasX64) + static_cast<int>(hasArm64);
    if (kinds > 1)
    {
        return NativeBinaryArchitecture::Multiple;
    }
    if (hasX86)
    {
        return NativeBinaryArchitecture::X86;
    }
    if (hasX64)
    {
        return NativeBinaryArchitecture::X64;
    }
    if (hasArm64)
    {
        return NativeBinaryArchitecture::Arm64;
    }
    return NativeBinaryArchitecture::Unknown;
}

// The loader's record of an open module, or null.
const link_map* LinkMapOf(void* handle) noexcept
{
    link_map* map = nullptr;
    if (handle == nullptr || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
    {
        return nullptr;
    }
    return map;
}

// The names a loaded object lists as its dependencies. The loader rewrites the string
// table's address in the dynamic section to the mapped one for most objects; a value
// below the load address is still relative to it.
std::vector<const char*> NeededNames(const link_map& map)
{
    std::vector<const char*> names;
    if (map.l_ld == nullptr)
    {
        return names;
    }
    ElfW(Addr) strings = 0;
    for (const ElfW(Dyn)* entry = map.l_ld; entry->d_tag != DT_NULL; ++entry)
    {
        if (entry->d_tag == DT_STRTAB)
        {
            strings = entry->d_un.d_ptr;
        }
    }
    if (strings == 0)
    {
        return names;
    }
    if (strings < map.l_addr)
    {
        strings += map.l_addr;
    }
    for (const ElfW(Dyn)* entry = map.l_ld; entry->d_tag != DT_NULL; ++entry)
    {
        if (entry->d_tag == DT_NEEDED)
        {
            names.push_back(reinterpret_cast<const char*>(strings + entry->d_un.d_val));
        }
    }
    return names;
}

// The loaded object a dependency name was bound to: a no-load open finds it by the
// same names the loader matched (file name or soname) without mapping anything.
const link_map* LoadedDependency(const char* name) noexcept
{
    void* handle = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
    {
        return nullptr;
    }
    const link_map* map = LinkMapOf(handle);
    // The object stays loaded: the set that needs it holds it.
    ::dlclose(handle);
    return map;
}

struct DependencyNode
{
    std::vector<const link_map*> needs;
    bool reachesSet = false;
};

} // namespace

std::wstring_view NativeModuleExtension() noexcept
{
    return L".so";
}

std::filesystem::path NativeExecutableFileName(const std::filesystem::path& baseName)
{
    return baseName;
}

NativeBinaryArchitecture CurrentNativeBinaryArchitecture() noexcept
{
    return NativeBinaryArchitecture::X64;
}

std::wstring_view CurrentNativeArchitectureDirectoryName() noexcept
{
    return L"x64";
}

std::wstring_view CrashHandlerExecutableName() noexcept
{
    return {};
}

NativeBinaryArchitecture InspectNativeBinaryArchitecture(const std::filesystem::path& path) noexcept
{
    FileHead head;
    if (!ReadFileHead(path, head))
    {
        return NativeBinaryArchitecture::Unknown;
    }
    const std::uint32_t magic = ReadLittle32(head, 0);
    if (magic == ElfMagic)
    {
        return InspectElf(head);
    }
    if (IsFatMagic(magic))
    {
        return InspectFat(head, magic);
    }
    if (magic == MachO64Magic || magic == MachO64Cigam)
    {
        if (head.size < MachO64HeaderSize)
        {
            return NativeBinaryArchitecture::Unknown;
        }
        return ArchitectureOfMachCpu(ReadField32(head, 4, magic == MachO64Cigam));
    }
    return NativeBinaryArchitecture::NotNative;
}

bool IsNativeModuleArchitectureCompatible(const std::filesystem::path& path) noexcept
{
    FileHead head;
    if (!ReadFileHead(path, head))
    {
        return false;
    }
    const std::uint32_t magic = ReadLittle32(head, 0);
    if (magic == ElfMagic)
    {
        const ElfIdentity identity = ReadElfIdentity(head);
        return identity.complete && identity.fileClass == ElfClass64 && head.bytes[5] == ElfDataLittle &&
               identity.machine == ElfMachineX86_64;
    }
    // Mach-O files, universal or thin, may name x86-64, but this loader only opens ELF.
    return false;
}

OperationResult LoadDynamicModule(const std::filesystem::path& path, DynamicModuleHandle& handle) noexcept
{
    errno = 0;
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr)
    {
        return SucceededResult();
    }
    const int loaderError = errno;
    if (loaderError != 0)
    {
        return FailedResult(static_cast<std::uint32_t>(loaderError));
    }
    // The loader does not always leave errno behind. For a file named by its path,
    // opening it tells a missing or unreadable file apart from one that is not a
    // loadable module.
    if (std::strchr(path.c_str(), '/') != nullptr)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (descriptor < 0)
        {
            const int openError = errno;
            if (openError != 0)
            {
                return FailedResult(static_cast<std::uint32_t>(openError));
            }
        }
        else
        {
            ::close(descriptor);
        }
    }
    return FailedResult(ENOEXEC);
}

OperationResult ResolveDynamicModuleSymbol(DynamicModuleHandle handle, const char* name, void*& symbol) noexcept
{
    symbol = nullptr;
    if (handle == nullptr || name == nullptr || name[0] == '\0')
    {
        return FailedResult(EINVAL);
    }
    ::dlerror();
    void* address = ::dlsym(handle, name);
    if (::dlerror() != nullptr || address == nullptr)
    {
        return FailedResult(ENOENT);
    }
    symbol = address;
    return SucceededResult();
}

void UnloadDynamicModule(DynamicModuleHandle handle) noexcept
{
    if (handle != nullptr)
    {
        ::dlclose(handle);
    }
}

OperationResult PinDynamicModuleDependencies(std::span<const DynamicModuleHandle> set) noexcept
{
    if (set.empty())
    {
        return FailedResult(EINVAL);
    }
    try
    {
        std::map<const link_map*, DependencyNode> nodes;
        std::vector<const link_map*> pending;
        for (const DynamicModuleHandle handle : set)
        {
            const link_map* map = LinkMapOf(handle);
            if (map == nullptr)
            {
                return FailedResult(EINVAL);
            }
            nodes[map].reachesSet = true;
            pending.push_back(map);
        }
        bool complete = true;
        while (!pending.empty())
        {
            const link_map* map = pending.back();
            pending.pop_back();
            for (const char* name : NeededNames(*map))
            {
                const link_map* dependency = LoadedDependency(name);
                if (dependency == nullptr)
                {
                    complete = false;
                    continue;
                }
                nodes[map].needs.push_back(dependency);
                if (nodes.try_emplace(dependency).second)
                {
                    pending.push_back(dependency);
                }
            }
        }
        // Whatever needs a module of the set, however indirectly, is part of what the
        // set brings and goes with it; dependency cycles settle after a few passes.
        for (bool changed = true; changed;)
        {
            changed = false;
            for (auto& [map, node] : nodes)
            {
                if (node.reachesSet)
                {
                    continue;
                }
                for (const link_map* dependency : node.needs)
                {
                    if (nodes[dependency].reachesSet)
                    {
                        node.reachesSet = true;
                        changed = true;
                        break;
                    }
                }
            }
        }
        for (const auto& [map, node] : nodes)
        {
            if (node.reachesSet || map->l_name == nullptr || map->l_name[0] == '\0')
            {
                continue;
            }
            void* pinned = ::dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            if (pinned == nullptr)
            {
                complete = false;
                continue;
            }
            ::dlclose(pinned);
        }
        return complete ? SucceededResult() : FailedResult(ENOENT);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(ENOMEM);
    }
}

bool HasEfficientCpuVectorSupport() noexcept
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < 1)
    {
        return false;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1u << 29)) == 0)
    {
        return false;
    }
    // These also check that the system saves the wide vector registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("sse4.2");
}

} // namespace Orvex::Platform::Foundation
