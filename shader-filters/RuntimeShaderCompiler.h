#pragma once

// Run-time compilation of one entry point of one HLSL source to SPIR-V through
// shaderc: one compiler per process, every compilation behind one mutex, and the
// last 64 successful results kept.
#include "shader-filters/ShaderProgramAssembly.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::ShaderFilters
{

struct RuntimeShaderCompilation
{
    std::uint32_t target = 0;
    std::vector<std::uint8_t> code;
    std::string diagnostics;
};

inline constexpr std::size_t kMaxShaderSource = 4194304;
inline constexpr std::size_t kShaderCacheCapacity = 64;

// stage 1 vertex, 2 fragment, 3 compute (any other number compiles as fragment).
RuntimeShaderCompilation CompileRuntimeShader(const std::string& source, const std::string& entryPoint,
                                              std::uint32_t stage, RuntimeShaderTarget target, bool debug);
RuntimeShaderCompilation CompileRuntimePixelShader(const std::string& source, RuntimeShaderTarget target);
// Appends one diagnostics text, without control bytes other than tab and line breaks
// and at most 16,384 bytes of it.
void AppendDiagnostics(RuntimeShaderCompilation& compilation, const char* text, std::size_t size);

// What the compiler owner did so far, for tests: compiler invocations and the cache.
struct RuntimeShaderCompilerCounters
{
    std::uint64_t compilations = 0;
    std::size_t cacheEntries = 0;
    std::size_t replacementCursor = 0;
};
RuntimeShaderCompilerCounters RuntimeShaderCompilerStatistics();
// Whether a compilation with this key is cached.
bool RuntimeShaderIsCached(const std::string& source, const std::string& entryPoint, std::uint32_t stage,
                           RuntimeShaderTarget target, bool debug);

} // namespace Orvex::ShaderFilters
