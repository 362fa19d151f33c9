/*
 * Gives code that creates shader modules the SPIR-V words of each listed shader and the length of
 * each array. One macro turns a shader name into both declarations, so the two stay paired, and it
 * is undefined again at the end.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// SPIR-V of the shaders in shaders/, compiled and validated at build time.
namespace Orvex::Native::Graphics
{

// SolidColorPixelShader becomes g_orvexSolidColorPixelShaderSpirv and
// g_orvexSolidColorPixelShaderSpirvWords. The array is declared without a bound, so sizeof cannot
// measure it here and its length has to come from the second constant.
#define ORVEX_SHADER_SPIRV(Name)                                                                               \
    extern const std::uint32_t g_orvex##Name##Spirv[];                                                         \
    extern const std::size_t g_orvex##Name##SpirvWords;

// A name added here needs definitions spelled the same way in this namespace, or code that uses it
// fails to link.
ORVEX_SHADER_SPIRV(TexturedVertexShader)
ORVEX_SHADER_SPIRV(BasicTexturedPixelShader)
ORVEX_SHADER_SPIRV(FastTexturedPixelShader)
ORVEX_SHADER_SPIRV(GeneratedSourcePixelShader)
ORVEX_SHADER_SPIRV(DrawSourcePixelShader)
ORVEX_SHADER_SPIRV(BrowserTransitionPixelShader)
ORVEX_SHADER_SPIRV(LumaTransitionPixelShader)
ORVEX_SHADER_SPIRV(ShaderTransitionPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerCheckerboardPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerElementPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerMaskedElementPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerImagePixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerMaskedImagePixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerImageEffectPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerQrPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerMaskedQrPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerTextPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerMaskedTextPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerGlyphPixelShader)
ORVEX_SHADER_SPIRV(MotionDesignerMaskedGlyphPixelShader)
ORVEX_SHADER_SPIRV(ScopeMonitorPixelShader)
ORVEX_SHADER_SPIRV(SourceVideoConvertPixelShader)
ORVEX_SHADER_SPIRV(SolidColorPixelShader)
ORVEX_SHADER_SPIRV(StingerMattePixelShader)
ORVEX_SHADER_SPIRV(TexturedEffectPixelShader)
ORVEX_SHADER_SPIRV(PointwiseTexturedPixelShader)
ORVEX_SHADER_SPIRV(OutputRgbToI420ComputeShader)

#undef ORVEX_SHADER_SPIRV

} // namespace Orvex::Native::Graphics
