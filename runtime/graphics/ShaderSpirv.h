#pragma once

#include <cstddef>
#include <cstdint>

// SPIR-V of the shaders in shaders/, compiled and validated at build time.
namespace Orvex::Native::Graphics
{

#define ORVEX_SHADER_SPIRV(Name)                                                                               \
    extern const std::uint32_t g_orvex##Name##Spirv[];                                                         \
    extern const std::size_t g_orvex##Name##SpirvWords;

ORVEX_SHADER_SPIRV(TexturedVertexShader)
ORVEX_SHADER_SPIRV(BasicTexturedPixelShader)
ORVEX_SHADER_SPIRV(FastTexturedPixelShader)
ORVEX_SHADER_SPIRV(GeneratedSourcePixelShader)
ORVEX_SHADER_SPIRV(BrowserTransitionPixelShader)
ORVEX_SHADER_SPIRV(LumaTransitionPixelShader)
ORVEX_SHADER_SPIRV(SourceVideoConvertPixelShader)
ORVEX_SHADER_SPIRV(SolidColorPixelShader)
ORVEX_SHADER_SPIRV(StingerMattePixelShader)
ORVEX_SHADER_SPIRV(TexturedEffectPixelShader)
ORVEX_SHADER_SPIRV(PointwiseTexturedPixelShader)

#undef ORVEX_SHADER_SPIRV

} // namespace Orvex::Native::Graphics
