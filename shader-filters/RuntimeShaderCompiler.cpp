/*
 * Compiles HLSL text to SPIR-V on request and remembers successful results. A request is checked,
 * then looked up in a cache under one mutex; on a miss the same locked section runs shaderc,
 * confirms that the module declares the requested entry point and stores the result. The compiler
 * handle, the cache, its replacement position and the compile counter live in one process-wide
 * owner, so requests from different threads run one after another. Failure is reported in the
 * returned value: the code is empty and the diagnostics hold a message.
 */
#include "shader-filters/RuntimeShaderCompiler.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace Orvex::ShaderFilters
{
namespace
{

constexpr std::size_t kMaxEntryPointName = 128;
constexpr std::size_t kMaxDiagnostics = 16384;
// Passed to shaderc as the file name, so it is the name that compiler messages show for the
// source.
constexpr const char* kInputName = "orvex_user_shader.slang";

// The first five fields form the key and the last is the stored value. The key holds the full
// source text rather than a hash, so two different shaders can't be mistaken for each other.
struct CachedCompilation
{
    std::uint32_t target = 0;
    std::uint32_t stage = 0;
    bool debug = false;
    std::string entryPoint;
    std::string source;
    RuntimeShaderCompilation compilation;
};

// Owns the raw compiler handle and everything the mutex protects. Copying is deleted because two
// copies would release the same handle twice.
struct RuntimeShaderCompilerOwner
{
    RuntimeShaderCompilerOwner() : compiler(shaderc_compiler_initialize()) {}
    ~RuntimeShaderCompilerOwner()
    {
        cache.clear();
        if (compiler != nullptr)
        {
            shaderc_compiler_release(compiler);
        }
    }
    RuntimeShaderCompilerOwner(const RuntimeShaderCompilerOwner&) = delete;
    RuntimeShaderCompilerOwner& operator=(const RuntimeShaderCompilerOwner&) = delete;

    // Null when shaderc could not initialize; Compile tests for that on each run and turns it into
    // a failure result.
    shaderc_compiler_t compiler;
    // Guards cache, cursor and compilations. The public functions that touch them take it, while
    // the helpers that receive the owner expect it to be held already.
    std::mutex mutex;
    std::vector<CachedCompilation> cache;
    // Slot that the next insertion overwrites once the cache is full; it stays 0 while the cache
    // is still growing.
    std::size_t cursor = 0;
    // Counts calls into shaderc, including those that fail. Cache hits and requests refused
    // earlier don't raise it.
    std::uint64_t compilations = 0;
};

// The local static is built on the first call, and the language makes that construction
// thread-safe, so the compiler is not created until something needs it.
RuntimeShaderCompilerOwner& Owner()
{
    static RuntimeShaderCompilerOwner owner;
    return owner;
}

// Accepts 1 to 128 ASCII letters, digits or underscores. The explicit ranges don't depend on the
// locale, and they exclude an embedded null byte, which would cut the name short when it is passed
// as a C string.
bool ValidEntryPoint(const std::string& name)
{
    if (name.empty() || name.size() > kMaxEntryPointName)
    {
        return false;
    }
    for (const char c : name)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_')
        {
            return false;
        }
    }
    return true;
}

// Empties the code because CompileRuntimeShader reads empty code as failure and then skips the
// cache. The message is only a fallback: text already collected from the compiler is kept instead.
RuntimeShaderCompilation Failure(RuntimeShaderCompilation compilation, const char* message)
{
    compilation.code.clear();
    if (compilation.diagnostics.empty())
    {
        compilation.diagnostics = message;
    }
    return compilation;
}

// Linear search over at most 64 entries, with the cheap number comparisons ahead of the long
// source comparison. The caller must hold the owner's mutex and must stop using the pointer before
// the next insertion, which can move or overwrite entries.
CachedCompilation* Lookup(RuntimeShaderCompilerOwner& owner, const std::string& source, const std::string& entryPoint,
                          std::uint32_t stage, std::uint32_t target, bool debug)
{
    for (CachedCompilation& entry : owner.cache)
    {
        if (entry.target == target && entry.stage == stage && entry.debug == debug && entry.entryPoint == entryPoint &&
            entry.source == source)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Replaces in insertion order, and hits don't change that order. With 64 slots, the 65th result
// overwrites slot 0, the 66th slot 1, and after slot 63 the cursor wraps to 0. Duplicates don't
// arise because the caller inserts only after Lookup has missed under the same lock.
void CacheCompilation(RuntimeShaderCompilerOwner& owner, CachedCompilation entry)
{
    if (owner.cache.size() < kShaderCacheCapacity)
    {
        owner.cache.push_back(std::move(entry));
        return;
    }
    owner.cache[owner.cursor] = std::move(entry);
    owner.cursor = (owner.cursor + 1) % kShaderCacheCapacity;
}

shaderc_shader_kind Kind(std::uint32_t stage)
{
    switch (stage)
    {
    case 1:
        return shaderc_vertex_shader;
    case 3:
        return shaderc_compute_shader;
    default:
        return shaderc_fragment_shader;
    }
}

// Ties the options handle to the scope, so each early return in Compile releases it.
struct Options
{
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    ~Options() { shaderc_compile_options_release(options); }
};

// Releases the shaderc result at scope end. The messages and bytes read from it belong to it and
// become invalid then.
struct Result
{
    shaderc_compilation_result_t result = nullptr;
    ~Result()
    {
        if (result != nullptr)
        {
            shaderc_result_release(result);
        }
    }
};

// glslang's HLSL front end may compile a module without the asked-for entry point;
// the module must declare it (OpEntryPoint, opcode 15, the name from its fourth word).
bool DeclaresEntryPoint(const char* bytes, std::size_t size, const std::string& entryPoint)
{
    // Copying into a word vector gives aligned access; bytes left over after the last full word
    // are ignored.
    std::vector<std::uint32_t> words(size / 4);
    std::memcpy(words.data(), bytes, words.size() * 4);
    // A SPIR-V module starts with a five-word header, so the first instruction is at word 5.
    for (std::size_t at = 5; at < words.size();)
    {
        // The high half of an instruction's first word is its length in words, the low half its
        // opcode: 0x0005000F is a five-word instruction with opcode 15.
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xFFFFU;
        // A zero length would keep the loop on the same word forever, and a length past the end
        // would read outside the vector.
        if (count == 0 || at + count > words.size())
        {
            return false;
        }
        if (opcode == 15 && count > 3)
        {
            const char* name = reinterpret_cast<const char*>(&words[at + 3]);
            // Bytes available for the name, which bound the strnlen scan. With count 5 that is 8
            // bytes, enough for "main" and its terminator. Comparing lengths first means that
            // "main" does not match "main2".
            const std::size_t room = (count - 3) * 4;
            if (strnlen(name, room) == entryPoint.size() &&
                entryPoint.compare(0, entryPoint.size(), name, entryPoint.size()) == 0)
            {
                return true;
            }
        }
        at += count;
    }
    return false;
}

// Performs one uncached compilation; the caller holds the owner's mutex. Each failing step returns
// through Failure, so code is filled only after all checks have passed.
RuntimeShaderCompilation Compile(RuntimeShaderCompilerOwner& owner, const std::string& source,
                                 const std::string& entryPoint, std::uint32_t stage, std::uint32_t target, bool debug)
{
    RuntimeShaderCompilation compilation;
    compilation.target = target;
    if (owner.compiler == nullptr)
    {
        return Failure(std::move(compilation), "Shader compiler initialization failed.");
    }
    if (target != static_cast<std::uint32_t>(RuntimeShaderTarget::Spirv))
    {
        return Failure(std::move(compilation), "Shader target is not supported.");
    }
    Options options;
    if (options.options == nullptr)
    {
        return Failure(std::move(compilation), "Shader compiler session creation failed.");
    }
    shaderc_compile_options_set_source_language(options.options, shaderc_source_language_hlsl);
    shaderc_compile_options_set_target_env(options.options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    shaderc_compile_options_set_target_spirv(options.options, shaderc_spirv_version_1_3);
    // Debug builds turn optimization off and add debug information, which changes the output; that
    // is why the debug flag is part of the cache key.
    shaderc_compile_options_set_optimization_level(options.options, debug ? shaderc_optimization_level_zero
                                                                          : shaderc_optimization_level_performance);
    if (debug)
    {
        shaderc_compile_options_set_generate_debug_info(options.options);
    }
    ++owner.compilations;
    Result result;
    result.result = shaderc_compile_into_spv(owner.compiler, source.data(), source.size(), Kind(stage), kInputName,
                                             entryPoint.c_str(), options.options);
    if (result.result == nullptr)
    {
        return Failure(std::move(compilation), "Shader compilation failed unexpectedly.");
    }
    // Messages are gathered before the status is examined, so a failure keeps the compiler's own
    // text and a success still carries its warnings.
    const char* messages = shaderc_result_get_error_message(result.result);
    if (messages != nullptr)
    {
        AppendDiagnostics(compilation, messages, std::char_traits<char>::length(messages));
    }
    const shaderc_compilation_status status = shaderc_result_get_compilation_status(result.result);
    if (status != shaderc_compilation_status_success)
    {
        return Failure(std::move(compilation), status == shaderc_compilation_status_invalid_stage
                                                   ? "Shader entry point is missing or invalid."
                                                   : "Shader source could not be parsed.");
    }
    const char* bytes = shaderc_result_get_bytes(result.result);
    const std::size_t size = shaderc_result_get_length(result.result);
    if (bytes == nullptr || size == 0)
    {
        return Failure(std::move(compilation), "Shader target code generation failed.");
    }
    // glslang only warns when the entry function is missing and emits an empty one.
    if (!DeclaresEntryPoint(bytes, size, entryPoint) ||
        compilation.diagnostics.find("Entry point not found") != std::string::npos)
    {
        return Failure(std::move(compilation), "Shader entry point is missing or invalid.");
    }
    // Copies the module, since the source bytes are freed together with the result when this
    // function returns.
    compilation.code.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                            reinterpret_cast<const std::uint8_t*>(bytes) + size);
    return compilation;
}

} // namespace

void AppendDiagnostics(RuntimeShaderCompilation& compilation, const char* text, std::size_t size)
{
    if (text == nullptr || size == 0)
    {
        return;
    }
    while (size > 0 && text[size - 1] == '\0')
    {
        --size;
    }
    std::string kept;
    kept.reserve(std::min(size, kMaxDiagnostics));
    // The limit counts kept bytes of this one call: dropped control bytes don't use it up, and
    // text from earlier calls isn't included.
    for (std::size_t i = 0; i < size && kept.size() < kMaxDiagnostics; ++i)
    {
        // Going through unsigned char keeps bytes of 128 and above, such as UTF-8 sequences, from
        // comparing as negative and being dropped as control bytes.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 && byte != 9 && byte != 10 && byte != 13)
        {
            continue;
        }
        kept.push_back(static_cast<char>(byte));
    }
    // Text made up only of dropped bytes adds nothing, not even the separating line break.
    if (kept.empty())
    {
        return;
    }
    if (!compilation.diagnostics.empty())
    {
        compilation.diagnostics.push_back('\n');
    }
    compilation.diagnostics += kept;
}

RuntimeShaderCompilation CompileRuntimeShader(const std::string& source, const std::string& entryPoint,
                                              std::uint32_t stage, RuntimeShaderTarget target, bool debug)
{
    const auto targetValue = static_cast<std::uint32_t>(target);
    if (source.empty() || source.size() > kMaxShaderSource || !ValidEntryPoint(entryPoint))
    {
        RuntimeShaderCompilation refused;
        refused.target = targetValue;
        refused.diagnostics = "Shader source is empty or exceeds the supported size.";
        return refused;
    }
    try
    {
        RuntimeShaderCompilerOwner& owner = Owner();
        // Held across lookup, compilation and insertion. A second thread asking for the same
        // shader waits here and then finds the cached result instead of compiling again.
        std::lock_guard lock(owner.mutex);
        if (const CachedCompilation* cached = Lookup(owner, source, entryPoint, stage, targetValue, debug))
        {
            return cached->compilation;
        }
        RuntimeShaderCompilation compilation = Compile(owner, source, entryPoint, stage, targetValue, debug);
        // Failures are not cached, so repeating a failing request compiles it again.
        if (!compilation.code.empty())
        {
            CacheCompilation(owner, {targetValue, stage, debug, entryPoint, source, compilation});
        }
        return compilation;
    }
    catch (...)
    {
        // Exceptions such as a failed allocation end up as an ordinary failure result; unwinding
        // has already released the lock.
        RuntimeShaderCompilation failed;
        failed.target = targetValue;
        failed.diagnostics = "Shader compilation failed unexpectedly.";
        return failed;
    }
}

RuntimeShaderCompilation CompileRuntimePixelShader(const std::string& source, RuntimeShaderTarget target)
{
    return CompileRuntimeShader(source, "main", 2, target, false);
}

// Reads the three values under one lock so they belong to the same moment, which also means that
// it waits for a running compilation.
RuntimeShaderCompilerCounters RuntimeShaderCompilerStatistics()
{
    RuntimeShaderCompilerOwner& owner = Owner();
    std::lock_guard lock(owner.mutex);
    return {owner.compilations, owner.cache.size(), owner.cursor};
}

bool RuntimeShaderIsCached(const std::string& source, const std::string& entryPoint, std::uint32_t stage,
                           RuntimeShaderTarget target, bool debug)
{
    RuntimeShaderCompilerOwner& owner = Owner();
    std::lock_guard lock(owner.mutex);
    return Lookup(owner, source, entryPoint, stage, static_cast<std::uint32_t>(target), debug) != nullptr;
}

} // namespace Orvex::ShaderFilters
