#pragma once

// Counts every allocation of the program through replaced global allocation functions,
// and finds where they happen: with ORVEX_ALLOCATION_SITES set in the environment,
// StartSites records the call stack of each allocation until StopSites, and PrintSites
// writes the distinct stacks with their counts to standard error (symbols by
// addr2line). Include this header in exactly one file of a program.

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The replaced global operators below pair malloc with free; GCC takes the pairing of a
// replaced operator new with free for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace Orvex::Tests::CountedAllocations
{

inline std::atomic<std::uint64_t> g_allocations{0};
// Allocations of the calling thread, to tell the benchmark's own work from the session's.
inline thread_local std::uint64_t t_allocations = 0;

// Call stacks of the allocations made while tracing is on, in a fixed table so that
// recording one allocates nothing.
constexpr std::size_t kSiteDepth = 24;
constexpr std::size_t kSiteCapacity = 1 << 16;

struct AllocationSite
{
    std::array<void*, kSiteDepth> frames{};
    int depth = 0;
};

inline std::atomic<bool> g_tracing{false};
inline std::atomic<std::size_t> g_siteCount{0};
inline std::array<AllocationSite, kSiteCapacity> g_sites;
inline thread_local bool t_recording = false;

// Not inlined, nor is operator new, so that the first two frames of a stack are theirs.
[[gnu::noinline]] inline void RecordAllocationSite()
{
    if (t_recording)
    {
        return;
    }
    const std::size_t index = g_siteCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kSiteCapacity)
    {
        return;
    }
    t_recording = true;
    g_sites[index].depth = backtrace(g_sites[index].frames.data(), static_cast<int>(kSiteDepth));
    t_recording = false;
}

} // namespace Orvex::Tests::CountedAllocations

// Every allocation of the process is counted, on whatever thread it happens.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    using namespace Orvex::Tests::CountedAllocations;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (g_tracing.load(std::memory_order_relaxed))
    {
        RecordAllocationSite();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// The non-throwing forms (std::get_temporary_buffer uses them) must allocate through the
// same malloc, or their memory would reach the free above from another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}


namespace Orvex::Tests::CountedAllocations
{

// Allocations of the whole process, and of the calling thread, so far.
inline std::uint64_t Total() noexcept
{
    return g_allocations.load();
}

inline std::uint64_t OnThisThread() noexcept
{
    return t_allocations;
}

inline bool SitesWanted()
{
    return std::getenv("ORVEX_ALLOCATION_SITES") != nullptr;
}

inline void StopSites()
{
    g_tracing.store(false);
}

// Starts recording call stacks: always when `record` is true, else when the
// environment asks for them.
inline void StartSites(bool record = SitesWanted())
{
    if (!record)
    {
        return;
    }
    // The first backtrace loads the unwinder, which allocates; do it before recording.
    std::array<void*, 4> warm{};
    backtrace(warm.data(), static_cast<int>(warm.size()));
    g_siteCount.store(0);
    g_tracing.store(true);
}

// Symbol, file and line of each address of one module, with the functions inlined there.
inline std::map<void*, std::string> Symbolize(const std::string& module, const std::vector<std::pair<void*, std::uintptr_t>>& addresses)
{
    std::map<void*, std::string> names;
    std::string command = "addr2line -C -f -i -p -a -e '" + module + "'";
    for (const auto& [address, offset] : addresses)
    {
        char text[32];
        std::snprintf(text, sizeof text, " 0x%zx", static_cast<std::size_t>(offset));
        command += text;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return names;
    }
    std::size_t next = 0;
    std::string* current = nullptr;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
        {
            text.pop_back();
        }
        if (text.rfind("0x", 0) == 0 && next < addresses.size())
        {
            current = &names[addresses[next++].first];
            const auto colon = text.find(": ");
            *current = colon == std::string::npos ? text : text.substr(colon + 2);
        }
        else if (current != nullptr)
        {
            *current += "\n        " + text;
        }
    }
    pclose(pipe);
    return names;
}

// One distinct call stack of the recorded allocations: how many were made there and
// each frame's function, file and line (with the functions inlined there), innermost
// first.
struct SiteStack
{
    std::uint64_t count = 0;
    std::vector<std::string> frames;
};

// The call stacks recorded since StartSites, most frequent first; recording stops.
inline std::vector<SiteStack> RecordedStacks()
{
    StopSites();
    const std::size_t recorded = std::min(g_siteCount.load(), kSiteCapacity);
    // The first two frames are this file's recorder and operator new.
    std::map<std::vector<void*>, std::uint64_t> stacks;
    for (std::size_t i = 0; i < recorded; ++i)
    {
        const AllocationSite& site = g_sites[i];
        const int skip = std::min(site.depth, 2);
        ++stacks[std::vector<void*>(site.frames.begin() + skip, site.frames.begin() + site.depth)];
    }
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
    for (const auto& [frames, count] : stacks)
    {
        for (void* address : frames)
        {
            Dl_info info{};
            link_map* module = nullptr;
            if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) != 0 &&
                info.dli_fname != nullptr && module != nullptr)
            {
                // addr2line reads the addresses the module was linked at: the running
                // address less the module's load bias, which is zero for a program
                // linked at a fixed address. A return address points after the call;
                // step back into it.
                const auto offset = reinterpret_cast<std::uintptr_t>(address) - module->l_addr - 1;
                byModule[info.dli_fname].emplace_back(address, offset);
            }
        }
    }
    std::map<void*, std::string> names;
    for (auto& [module, addresses] : byModule)
    {
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
        const std::string path = module.find('/') == std::string::npos ? "/proc/self/exe" : module;
        names.merge(Symbolize(path, addresses));
    }
    std::vector<SiteStack> result;
    for (const auto& [frames, count] : stacks)
    {
        SiteStack stack;
        stack.count = count;
        for (void* address : frames)
        {
            const auto name = names.find(address);
            stack.frames.push_back(name == names.end() ? "??" : name->second);
        }
        result.push_back(std::move(stack));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const SiteStack& a, const SiteStack& b) { return a.count > b.count; });
    return result;
}

inline void PrintStacks(const char* title, std::uint64_t frames, const std::vector<SiteStack>& stacks)
{
    std::uint64_t total = 0;
    for (const SiteStack& stack : stacks)
    {
        total += stack.count;
    }
    std::fprintf(stderr, "== allocation sites of %s: %llu allocations over %llu frames%s\n", title,
                 static_cast<unsigned long long>(total), static_cast<unsigned long long>(frames),
                 g_siteCount.load() > kSiteCapacity ? " (table full, later ones not recorded)" : "");
    for (const SiteStack& stack : stacks)
    {
        std::fprintf(stderr, "-- %.2f per frame (%llu)\n", frames == 0 ? 0.0 : double(stack.count) / double(frames),
                     static_cast<unsigned long long>(stack.count));
        for (const std::string& frame : stack.frames)
        {
            std::fprintf(stderr, "    %s\n", frame.c_str());
        }
    }
}

// Prints the call stacks recorded since StartSites, when ORVEX_ALLOCATION_SITES is set.
inline void PrintSites(const char* title, std::uint64_t frames)
{
    if (SitesWanted())
    {
        PrintStacks(title, frames, RecordedStacks());
    }
}

} // namespace Orvex::Tests::CountedAllocations
