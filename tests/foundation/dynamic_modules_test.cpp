/*
 * Builds small ELF, Mach-O and universal headers in memory, writes them to a temporary folder and
 * checks the architecture read back from each file. The loading tests then open real system
 * libraries, resolve symbols, and look in the process's memory map to learn which libraries stay
 * after an unload. The expected values describe an x86-64 Linux host, and the tests need zlib,
 * Vorbis, Ogg and RIST to be installed as shared libraries. The last test compares the processor
 * check with the flags the kernel lists.
 */
#include "foundation/platform/DynamicModules.h"
#include "tests/foundation/support/A_TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Platform::Foundation;
using Orvex::Tests::A::TemporaryFolder;
using Bytes = std::vector<std::uint8_t>;

// Appends the value byte by byte, so the result doesn't depend on the byte order of the host.
// 0xFEEDFACF becomes FE ED FA CF when bigEndian is set and CF FA ED FE otherwise.
void Append32(Bytes& bytes, std::uint32_t value, bool bigEndian)
{
    for (int index = 0; index < 4; ++index)
    {
        // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24; the cast below
        // then keeps the low eight bits.
        const int shift = bigEndian ? (3 - index) * 8 : index * 8;
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Fills in the identification bytes, the type and the machine, and leaves the rest zero. In ELF,
// class 1 is 32-bit and 2 is 64-bit, while data 1 is little-endian and 2 is big-endian. Other
// values are stored as given, which the "bad class" case uses.
Bytes ElfHeader(std::uint8_t fileClass, std::uint8_t data, std::uint16_t machine)
{
    Bytes bytes = {0x7F, 'E', 'L', 'F', fileClass, data, 1, 0};
    // 64 bytes is the size of a 64-bit ELF header, so an untruncated fixture is never refused for
    // being short.
    bytes.resize(64, 0);
    bytes[16] = 3; // shared object
    // The machine number sits at offsets 18 and 19 in the byte order the header declares: 183
    // (0xB7) is stored as 00 B7 for data 2 and as B7 00 otherwise.
    if (data == 2)
    {
        bytes[18] = static_cast<std::uint8_t>(machine >> 8);
        bytes[19] = static_cast<std::uint8_t>(machine);
    }
    else
    {
        bytes[18] = static_cast<std::uint8_t>(machine);
        bytes[19] = static_cast<std::uint8_t>(machine >> 8);
    }
    return bytes;
}

// Writes the magic and the CPU type in the chosen order, then pads with zeros to 32 bytes, the
// size of a 64-bit Mach-O header. The "mach-o truncated" case cuts it to 31, one byte short.
Bytes ThinMachO64(std::uint32_t cpuType, bool bigEndian)
{
    Bytes bytes;
    Append32(bytes, 0xFEEDFACF, bigEndian);
    Append32(bytes, cpuType, bigEndian);
    while (bytes.size() < 32)
    {
        bytes.push_back(0);
    }
    return bytes;
}

// A universal header claiming `claimed` slices followed by entries for `cpuTypes`.
Bytes Fat(std::vector<std::uint32_t> cpuTypes, std::uint32_t claimed, bool wide, bool bigEndian = true)
{
    Bytes bytes;
    Append32(bytes, wide ? 0xCAFEBABF : 0xCAFEBABE, bigEndian);
    Append32(bytes, claimed, bigEndian);
    for (const std::uint32_t cpuType : cpuTypes)
    {
        Append32(bytes, cpuType, bigEndian);
        // Counting the CPU type just written, an entry takes 4 + 16 = 20 bytes, or 4 + 28 = 32 in
        // the 64-bit form. A wrong size here would shift the CPU type of the entries that follow.
        const std::size_t entryRest = wide ? 28 : 16;
        bytes.insert(bytes.end(), entryRest, 0);
    }
    return bytes;
}

Bytes Fat(std::vector<std::uint32_t> cpuTypes)
{
    // The count is taken before the move below, since the vector's size can't be relied on
    // afterwards.
    const auto count = static_cast<std::uint32_t>(cpuTypes.size());
    return Fat(std::move(cpuTypes), count, false);
}

// Works on its own copy, so the fixture passed in stays whole. A size above the current one would
// pad with zeros instead of cutting.
Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// In Mach-O the 0x01000000 bit marks the 64-bit variant of a CPU family, so x86-64 is 0x01000000 +
// 7.
constexpr std::uint32_t CpuX86 = 7;
constexpr std::uint32_t CpuX64 = 0x01000007;
constexpr std::uint32_t CpuArm64 = 0x0100000C;
constexpr std::uint32_t CpuPowerPc64 = 0x01000012;

TEST(DynamicModulesArchitecture, InspectsHeaderFixtures)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        NativeBinaryArchitecture architecture;
        bool compatible;
    };
    // The lengths of the cut fixtures sit right at a boundary: 19 bytes lose the second byte of
    // the ELF machine field, and 27 is one less than an 8-byte universal header plus a 20-byte
    // entry. In universal files a repeated architecture counts once and an unknown slice is passed
    // over when a known one is present. Files shorter than a four-byte magic give Unknown, while
    // readable text gives NotNative.
    const std::vector<Case> cases = {
        {"elf x86-64", ElfHeader(2, 1, 62), NativeBinaryArchitecture::X64, true},
        {"elf i386", ElfHeader(1, 1, 3), NativeBinaryArchitecture::X86, false},
        {"elf aarch64", ElfHeader(2, 1, 183), NativeBinaryArchitecture::Arm64, false},
        {"elf aarch64 big-endian", ElfHeader(2, 2, 183), NativeBinaryArchitecture::Arm64, false},
        {"elf x32", ElfHeader(1, 1, 62), NativeBinaryArchitecture::Unknown, false},
        {"elf x86-64 big-endian", ElfHeader(2, 2, 62), NativeBinaryArchitecture::Unknown, false},
        {"elf risc-v", ElfHeader(2, 1, 243), NativeBinaryArchitecture::Unknown, false},
        {"elf bad class", ElfHeader(3, 1, 62), NativeBinaryArchitecture::Unknown, false},
        {"elf truncated", Truncated(ElfHeader(2, 1, 62), 19), NativeBinaryArchitecture::Unknown, false},
        {"mach-o x86-64", ThinMachO64(CpuX64, false), NativeBinaryArchitecture::X64, false},
        {"mach-o arm64 swapped", ThinMachO64(CpuArm64, true), NativeBinaryArchitecture::Arm64, false},
        {"mach-o x86", ThinMachO64(CpuX86, false), NativeBinaryArchitecture::X86, false},
        {"mach-o powerpc", ThinMachO64(CpuPowerPc64, false), NativeBinaryArchitecture::Unknown, false},
        {"mach-o truncated", Truncated(ThinMachO64(CpuX64, false), 31), NativeBinaryArchitecture::Unknown, false},
        {"mach-o 32-bit", Bytes{0xCE, 0xFA, 0xED, 0xFE, 7, 0, 0, 0}, NativeBinaryArchitecture::NotNative, false},
        {"fat x86-64 and arm64", Fat({CpuX64, CpuArm64}), NativeBinaryArchitecture::Multiple, false},
        {"fat arm64 only", Fat({CpuArm64}), NativeBinaryArchitecture::Arm64, false},
        {"fat x86-64 twice", Fat({CpuX64, CpuX64}), NativeBinaryArchitecture::X64, false},
        {"fat x86-64 and unknown", Fat({CpuPowerPc64, CpuX64}), NativeBinaryArchitecture::X64, false},
        {"fat unknown only", Fat({CpuPowerPc64}), NativeBinaryArchitecture::Unknown, false},
        {"fat 65 slices", Fat({CpuX64}, 65, false), NativeBinaryArchitecture::Unknown, false},
        {"fat 0 slices", Fat({CpuX64}, 0, false), NativeBinaryArchitecture::Unknown, false},
        {"fat 3 claimed, 2 present", Fat({CpuX64, CpuArm64}, 3, false), NativeBinaryArchitecture::Unknown, false},
        {"fat entry cut short", Truncated(Fat({CpuX64}), 27), NativeBinaryArchitecture::Unknown, false},
        {"fat header cut short", Truncated(Fat({CpuX64}), 6), NativeBinaryArchitecture::Unknown, false},
        {"fat 64-bit entries", Fat({CpuX86, CpuX64}, 2, true), NativeBinaryArchitecture::Multiple, false},
        {"fat 64-bit x86 only", Fat({CpuX86}, 1, true), NativeBinaryArchitecture::X86, false},
        {"fat little-endian", Fat({CpuArm64}, 1, false, false), NativeBinaryArchitecture::Arm64, false},
        {"text", Text("#!/bin/sh\necho hello\n"), NativeBinaryArchitecture::NotNative, false},
        {"three bytes", Text("abc"), NativeBinaryArchitecture::Unknown, false},
        {"empty", Bytes{}, NativeBinaryArchitecture::Unknown, false},
    };
    TemporaryFolder folder;
    int index = 0;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The running number gives each case its own file, so no case can read the bytes of an
        // earlier one.
        const fs::path file = folder.Path() / ("fixture-" + std::to_string(index++) + ".so");
        {
            // The inner scope closes the stream, which flushes the bytes to disk before the file
            // is inspected.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(testCase.bytes.data()),
                      static_cast<std::streamsize>(testCase.bytes.size()));
        }
        EXPECT_EQ(InspectNativeBinaryArchitecture(file), testCase.architecture);
        EXPECT_EQ(IsNativeModuleArchitectureCompatible(file), testCase.compatible);
    }

    // A missing path and a folder both give Unknown and count as incompatible, so callers get an
    // answer rather than an exception.
    EXPECT_EQ(InspectNativeBinaryArchitecture(folder.Path() / "missing.so"), NativeBinaryArchitecture::Unknown);
    EXPECT_FALSE(IsNativeModuleArchitectureCompatible(folder.Path() / "missing.so"));
    EXPECT_EQ(InspectNativeBinaryArchitecture(folder.Path()), NativeBinaryArchitecture::Unknown);
    EXPECT_FALSE(IsNativeModuleArchitectureCompatible(folder.Path()));
}

// These values hold for x86-64 Linux; on this platform the crash handler name is empty and
// executables get no suffix.
TEST(DynamicModulesArchitecture, PlatformNames)
{
    EXPECT_EQ(NativeModuleExtension(), L".so");
    EXPECT_EQ(CurrentNativeArchitectureDirectoryName(), L"x64");
    EXPECT_TRUE(CrashHandlerExecutableName().empty());
    EXPECT_EQ(CurrentNativeBinaryArchitecture(), NativeBinaryArchitecture::X64);
    EXPECT_EQ(NativeExecutableFileName("ffmpeg"), fs::path("ffmpeg"));
}

TEST(DynamicModulesLoading, LoadsASystemLibraryAndResolvesSymbols)
{
    DynamicModuleHandle handle = nullptr;
    OperationResult result = LoadDynamicModule("libz.so.1", handle);
    ASSERT_TRUE(result.succeeded) << result.nativeError;
    ASSERT_NE(handle, nullptr);

    void* symbol = nullptr;
    result = ResolveDynamicModuleSymbol(handle, "zlibVersion", symbol);
    ASSERT_TRUE(result.succeeded);
    ASSERT_NE(symbol, nullptr);
    // The symbol arrives as a plain pointer and must be cast to the exact signature of zlibVersion
    // before the call. Calling it proves that the address is usable, not just non-null.
    const auto zlibVersion = reinterpret_cast<const char* (*)()>(symbol);
    EXPECT_EQ(std::string(zlibVersion()).substr(0, 2), "1.");

    // The file the loader opened is a compatible x86-64 shared object.
    Dl_info info{};
    // dladdr maps the address back to the file it was loaded from, which gives a real library to
    // inspect next to the handmade headers. The name in info belongs to the loader, so it is used
    // while the module is still open.
    ASSERT_NE(::dladdr(symbol, &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    EXPECT_EQ(InspectNativeBinaryArchitecture(info.dli_fname), NativeBinaryArchitecture::X64);
    EXPECT_TRUE(IsNativeModuleArchitectureCompatible(info.dli_fname));

    // The output starts as a valid, non-null address, so the null check after the failed call
    // proves that the call cleared it.
    symbol = reinterpret_cast<void*>(&info);
    result = ResolveDynamicModuleSymbol(handle, "orvex_no_such_symbol", symbol);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(symbol, nullptr);

    // An empty or null name is a bad argument (EINVAL), distinct from a well-formed name the
    // library doesn't have (ENOENT).
    for (const char* badName : {"", static_cast<const char*>(nullptr)})
    {
        symbol = reinterpret_cast<void*>(&info);
        result = ResolveDynamicModuleSymbol(handle, badName, symbol);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
        EXPECT_EQ(symbol, nullptr);
    }
    symbol = reinterpret_cast<void*>(&info);
    result = ResolveDynamicModuleSymbol(nullptr, "zlibVersion", symbol);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(symbol, nullptr);

    // Unloading comes last because symbol and zlibVersion point into the module. The second call
    // checks that a null handle is accepted.
    UnloadDynamicModule(handle);
    UnloadDynamicModule(nullptr);
}

TEST(DynamicModulesLoading, LoadFailuresReportAnErrorNumber)
{
    TemporaryFolder folder;
    const fs::path notAModule = folder.Path() / "text.so";
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the load is tried.
    std::ofstream(notAModule) << "not a shared object\n";

    for (const fs::path& path : {folder.Path() / "missing.so", notAModule})
    {
        SCOPED_TRACE(path.native());
        // Starts non-null, so the test shows that a failed load resets the handle.
        DynamicModuleHandle handle = reinterpret_cast<DynamicModuleHandle>(&folder);
        const OperationResult result = LoadDynamicModule(path, handle);
        EXPECT_FALSE(result.succeeded);
        // The text file may fail with any non-zero number; the exact ENOENT is required below for
        // the missing file alone.
        EXPECT_NE(result.nativeError, 0u);
        EXPECT_EQ(handle, nullptr);
    }
    DynamicModuleHandle handle = nullptr;
    EXPECT_EQ(LoadDynamicModule(folder.Path() / "missing.so", handle).nativeError, static_cast<std::uint32_t>(ENOENT));
}

// Whether a file whose name starts with `library` + ".so" is mapped in this process.
bool LibraryMapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        // In a line of the memory map the path begins at the first slash, as the fields before it
        // contain none; anonymous mappings have no slash and are passed over. The added ".so"
        // keeps "libvorbis" from matching "libvorbisfile.so.3".
        if (const std::size_t slash = line.find('/');
            slash != std::string::npos && fs::path(line.substr(slash)).filename().string().starts_with(library + ".so"))
        {
            return true;
        }
    }
    return false;
}

TEST(DynamicModulesLoading, PinningKeepsOnlyTheDependenciesThatDoNotNeedTheSet)
{
    // Ogg is part of the set and Vorbis needs it: both go with the set, and so does
    // the file library that opened them.
    {
        DynamicModuleHandle file = nullptr;
        DynamicModuleHandle ogg = nullptr;
        ASSERT_TRUE(LoadDynamicModule("libvorbisfile.so.3", file).succeeded);
        ASSERT_TRUE(LoadDynamicModule("libogg.so.0", ogg).succeeded);
        // Vorbis was never loaded by name, so it must have come in as a dependency. Without this
        // check, its absence after the unload would prove nothing.
        ASSERT_TRUE(LibraryMapped("libvorbis"));
        const DynamicModuleHandle set[] = {file, ogg};
        EXPECT_TRUE(PinDynamicModuleDependencies(set).succeeded);
        UnloadDynamicModule(file);
        UnloadDynamicModule(ogg);
        for (const char* library : {"libvorbisfile", "libvorbis", "libogg"})
        {
            EXPECT_FALSE(LibraryMapped(library)) << library;
        }
    }
    // Nothing the streaming library pulls in needs it: all of that stays.
    DynamicModuleHandle rist = nullptr;
    // From here the roles are reversed: the library in the set must go, while its dependencies
    // must outlive the last unload, which shows that they were pinned.
    ASSERT_TRUE(LoadDynamicModule("librist.so.4", rist).succeeded);
    const DynamicModuleHandle set[] = {rist};
    EXPECT_TRUE(PinDynamicModuleDependencies(set).succeeded);
    UnloadDynamicModule(rist);
    EXPECT_FALSE(LibraryMapped("librist"));
    for (const char* library : {"libcjson", "libmbedcrypto"})
    {
        EXPECT_TRUE(LibraryMapped(library)) << library;
    }
}

TEST(DynamicModulesLoading, PinningRefusesAnEmptySetOrANullHandle)
{
    EXPECT_EQ(PinDynamicModuleDependencies({}).nativeError, static_cast<std::uint32_t>(EINVAL));
    const DynamicModuleHandle none[] = {nullptr};
    EXPECT_EQ(PinDynamicModuleDependencies(none).nativeError, static_cast<std::uint32_t>(EINVAL));
}

TEST(DynamicModulesCpuVector, AgreesWithTheKernelsFeatureFlags)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string flags;
    for (int count = 0; count < 200 && std::getline(cpuinfo, line); ++count)
    {
        // rfind with position 0 tests whether the line starts with "flags".
        if (line.rfind("flags", 0) == 0)
        {
            // The added spaces let the first and last flags match too. Searching for a name with a
            // space on each side keeps " fma " from matching "fma4".
            flags = " " + line.substr(line.find(':') + 1) + " ";
            break;
        }
    }
    if (flags.empty())
    {
        GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
    }
    // All five flags must be present; a single missing one makes the expected answer false.
    bool expected = true;
    for (const char* flag : {" avx2 ", " fma ", " bmi2 ", " sse4_2 ", " f16c "})
    {
        expected = expected && flags.find(flag) != std::string::npos;
    }
    EXPECT_EQ(HasEfficientCpuVectorSupport(), expected);
}

} // namespace
