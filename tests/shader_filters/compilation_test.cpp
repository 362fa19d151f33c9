/*
 * Exercises the runtime shader compiler: the programs it accepts, the inputs it refuses, its
 * result cache and its diagnostic text. The compilation counter and the cache are shared by the
 * tests in the process, so checks compare the counter with a value read beforehand. Tests that
 * count compilations rely on source texts not yet cached, which is why Fragment puts a number into
 * the program. Failures come back as a result with empty code and a message in its diagnostics.
 */
#include "shader-filters/RuntimeShaderCompiler.h"
#include "shader-filters/ShaderProgramAssembly.h"

#include <gtest/gtest.h>

#include <string>

using namespace Orvex::ShaderFilters;

namespace
{

// A small fragment program whose text differs by `value`.
std::string Fragment(int value)
{
    return "float4 main() : SV_Target0 { return float4(" + std::to_string(value) + ".0 / 1000.0, 0.0, 0.0, 1.0); }\n";
}

// A SPIR-V module is a sequence of 32-bit words with a header of five, hence at least 20 bytes and
// a multiple of 4. The four bytes are the magic number 0x07230203 in little-endian order.
bool IsSpirv(const RuntimeShaderCompilation& compilation)
{
    return compilation.code.size() >= 20 && compilation.code.size() % 4 == 0 && compilation.code[0] == 0x03 &&
           compilation.code[1] == 0x02 && compilation.code[2] == 0x23 && compilation.code[3] == 0x07;
}

} // namespace

TEST(ShaderCompilation, EveryBuiltInProgramCompilesBothStagesToSpirv)
{
    for (const ShaderFilterDefinition* definition : ImplementedCatalog())
    {
        SCOPED_TRACE(std::string(definition->id.begin(), definition->id.end()));
        const auto program = BuildShaderEffectProgram(*definition, RuntimeShaderTarget::Spirv, nullptr);
        // Has to end the test when no program was built, since the result is dereferenced below.
        ASSERT_TRUE(program);
        // The two stages have separate sources and entry points. The stage argument is 1 for
        // vertex and 2 for fragment.
        const RuntimeShaderCompilation vertex = CompileRuntimeShader(program->vertexSource, program->vertexEntryPoint,
                                                                     1, RuntimeShaderTarget::Spirv, false);
        EXPECT_TRUE(IsSpirv(vertex)) << vertex.diagnostics;
        const RuntimeShaderCompilation fragment =
            CompileRuntimeShader(program->source, program->fragmentEntryPoint, 2, RuntimeShaderTarget::Spirv, false);
        EXPECT_TRUE(IsSpirv(fragment)) << fragment.diagnostics;
        EXPECT_EQ(fragment.target, 2U);
    }
}

TEST(ShaderCompilation, TheSizeAndNameLimitsAreCheckedBeforeTheCompilerRuns)
{
    // A valid program padded with a comment to exactly the limit reaches the compiler.
    std::string atLimit = Fragment(1) + "//";
    // One byte is held back for the newline that ends the comment, so the final size is the limit
    // itself and not one more.
    atLimit.append(kMaxShaderSource - atLimit.size() - 1, 'x');
    atLimit += '\n';
    ASSERT_EQ(atLimit.size(), kMaxShaderSource);
    const std::uint64_t before = RuntimeShaderCompilerStatistics().compilations;
    const RuntimeShaderCompilation accepted = CompileRuntimePixelShader(atLimit, RuntimeShaderTarget::Spirv);
    EXPECT_TRUE(IsSpirv(accepted)) << accepted.diagnostics;
    // The count rises by one only because this text was not cached before; a cache hit would leave
    // it unchanged.
    EXPECT_EQ(RuntimeShaderCompilerStatistics().compilations, before + 1);

    struct Case
    {
        const char* name;
        std::string source;
        std::string entryPoint;
    };
    // Each case breaks one rule and keeps the rest valid. The name cases use a correct program, so
    // the entry point alone must cause the refusal. All of them share one message, even when the
    // source is fine.
    const Case refused[] = {
        {"one byte over the limit", atLimit + " ", "main"},
        {"an empty source", "", "main"},
        {"a hyphen in the entry point", Fragment(2), "orvex-main"},
        {"an empty entry point", Fragment(2), ""},
        {"an entry point of 129 characters", Fragment(2), std::string(129, 'a')},
    };
    for (const Case& entry : refused)
    {
        SCOPED_TRACE(entry.name);
        const RuntimeShaderCompilation result =
            CompileRuntimeShader(entry.source, entry.entryPoint, 2, RuntimeShaderTarget::Spirv, false);
        EXPECT_TRUE(result.code.empty());
        EXPECT_EQ(result.diagnostics, "Shader source is empty or exceeds the supported size.");
    }
    // The count has not moved since the accepted program, which shows that none of the refused
    // inputs reached the compiler.
    EXPECT_EQ(RuntimeShaderCompilerStatistics().compilations, before + 1);
    // A 128-character name is within the limit (the compiler then reports it missing).
    const RuntimeShaderCompilation longName =
        CompileRuntimeShader(Fragment(2), std::string(128, 'a'), 2, RuntimeShaderTarget::Spirv, false);
    EXPECT_NE(longName.diagnostics, "Shader source is empty or exceeds the supported size.");
    EXPECT_TRUE(longName.code.empty());
}

TEST(ShaderCompilation, TheCacheKeepsSixtyFourResultsAndOverwritesTheOldestFirst)
{
    // Fresh texts, so entries other tests cached do not count.
    const auto source = [](int i) { return Fragment(500 + i) + "// cache round\n"; };
    for (int i = 0; i < 64; ++i)
    {
        // Each program must compile, because failed results are not cached and a gap would shift
        // the replacement order checked below.
        ASSERT_FALSE(CompileRuntimePixelShader(source(i), RuntimeShaderTarget::Spirv).code.empty());
    }
    // The entry point, stage, target and last flag must match what CompileRuntimePixelShader uses
    // for its entries; otherwise the lookup would miss a program that is cached.
    EXPECT_TRUE(RuntimeShaderIsCached(source(0), "main", 2, RuntimeShaderTarget::Spirv, false));
    EXPECT_EQ(RuntimeShaderCompilerStatistics().cacheEntries, kShaderCacheCapacity);
    // A hit compiles nothing.
    const std::uint64_t before = RuntimeShaderCompilerStatistics().compilations;
    EXPECT_FALSE(CompileRuntimePixelShader(source(10), RuntimeShaderTarget::Spirv).code.empty());
    EXPECT_EQ(RuntimeShaderCompilerStatistics().compilations, before);

    // Replacement goes oldest first, so after 64 fresh entries the cache holds exactly
    // them: the 65th program overwrites the first, the 66th the second.
    ASSERT_FALSE(CompileRuntimePixelShader(source(64), RuntimeShaderTarget::Spirv).code.empty());
    // Checking both neighbours shows that exactly one entry went: program 0 is gone, while program
    // 1, now the oldest, is still there.
    EXPECT_FALSE(RuntimeShaderIsCached(source(0), "main", 2, RuntimeShaderTarget::Spirv, false));
    EXPECT_TRUE(RuntimeShaderIsCached(source(1), "main", 2, RuntimeShaderTarget::Spirv, false));
    EXPECT_TRUE(RuntimeShaderIsCached(source(64), "main", 2, RuntimeShaderTarget::Spirv, false));
    ASSERT_FALSE(CompileRuntimePixelShader(source(65), RuntimeShaderTarget::Spirv).code.empty());
    EXPECT_FALSE(RuntimeShaderIsCached(source(1), "main", 2, RuntimeShaderTarget::Spirv, false));
    EXPECT_TRUE(RuntimeShaderIsCached(source(2), "main", 2, RuntimeShaderTarget::Spirv, false));
    // The number of entries stays at the capacity, since a new result takes over an old slot.
    EXPECT_EQ(RuntimeShaderCompilerStatistics().cacheEntries, kShaderCacheCapacity);
}

TEST(ShaderCompilation, AFailingSourceIsCompiledAgainAndKeepsTheCompilerText)
{
    const std::string broken = "float4 main() : SV_Target0 { return undefinedName; }\n";
    const std::uint64_t before = RuntimeShaderCompilerStatistics().compilations;
    const RuntimeShaderCompilation first = CompileRuntimePixelShader(broken, RuntimeShaderTarget::Spirv);
    const RuntimeShaderCompilation second = CompileRuntimePixelShader(broken, RuntimeShaderTarget::Spirv);
    EXPECT_TRUE(first.code.empty());
    EXPECT_NE(first.diagnostics.find("undefinedName"), std::string::npos) << first.diagnostics;
    EXPECT_EQ(second.diagnostics, first.diagnostics);
    // Both attempts count, so the failure was not remembered. The second message is the same
    // because the compiler produced it anew, not because it was stored.
    EXPECT_EQ(RuntimeShaderCompilerStatistics().compilations, before + 2);
    EXPECT_FALSE(RuntimeShaderIsCached(broken, "main", 2, RuntimeShaderTarget::Spirv, false));

    // A missing entry point fails as well.
    const RuntimeShaderCompilation missing =
        CompileRuntimeShader(Fragment(3), "orvexFragment", 2, RuntimeShaderTarget::Spirv, false);
    EXPECT_TRUE(missing.code.empty());
    EXPECT_FALSE(missing.diagnostics.empty());
    // Other targets are not built here.
    const RuntimeShaderCompilation metal = CompileRuntimePixelShader(Fragment(3), RuntimeShaderTarget::Metal);
    EXPECT_EQ(metal.diagnostics, "Shader target is not supported.");
}

TEST(ShaderCompilation, DiagnosticsLoseControlBytesAndStopAtTheirLimit)
{
    RuntimeShaderCompilation compilation;
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
    // and the c would become part of it. The bell and escape characters are dropped, while tab,
    // line feed and carriage return stay.
    const std::string text = std::string("a\tb\x07") + "c\x1B\nd\r\0\0";
    AppendDiagnostics(compilation, text.data(), text.size());
    EXPECT_EQ(compilation.diagnostics, "a\tbc\nd\r");
    // Empty and null input add nothing at all, not even the line break that separates two
    // messages.
    AppendDiagnostics(compilation, "", 0);
    AppendDiagnostics(compilation, nullptr, 4);
    EXPECT_EQ(compilation.diagnostics, "a\tbc\nd\r");
    const std::string large(20000, 'w');
    RuntimeShaderCompilation capped;
    AppendDiagnostics(capped, large.data(), large.size());
    // Only the first 16384 of the 20000 bytes are kept.
    EXPECT_EQ(capped.diagnostics.size(), 16384U);
    AppendDiagnostics(capped, "x", 1);
    // The limit applies to each appended piece, not to the total: a later message still gets in,
    // after a line break, and the text grows to 16386 bytes.
    EXPECT_EQ(capped.diagnostics.substr(16384), "\nx");
}

TEST(ShaderCompilation, AWarningStillGivesCode)
{
    // glslang does not know the stage attribute lines and says so; the program compiles.
    const auto program = BuildShaderEffectProgram(*FindShaderFilterDefinition(u"orvex_shader_padding"),
                                                  RuntimeShaderTarget::Spirv, nullptr);
    ASSERT_TRUE(program);
    const RuntimeShaderCompilation compiled =
        CompileRuntimeShader(program->source, "orvexFragment", 2, RuntimeShaderTarget::Spirv, false);
    EXPECT_TRUE(IsSpirv(compiled));
    // The same request again must return the warning text together with the code, so a caller sees
    // the same diagnostics whether or not the result came from the cache.
    const RuntimeShaderCompilation cached =
        CompileRuntimeShader(program->source, "orvexFragment", 2, RuntimeShaderTarget::Spirv, false);
    EXPECT_EQ(cached.diagnostics, compiled.diagnostics);
    EXPECT_EQ(cached.code, compiled.code);
}
