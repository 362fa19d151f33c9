#pragma once

#include <cstddef>
#include <cstdint>

// SPIR-V of the shaders in shaders/, compiled and validated at build time.
namespace Orvex::Native::Graphics
{

extern const std::uint32_t g_orvexTexturedVertexShaderSpirv[];
extern const std::size_t g_orvexTexturedVertexShaderSpirvWords;
extern const std::uint32_t g_orvexBasicTexturedPixelShaderSpirv[];
extern const std::size_t g_orvexBasicTexturedPixelShaderSpirvWords;
extern const std::uint32_t g_orvexSourceVideoConvertPixelShaderSpirv[];
extern const std::size_t g_orvexSourceVideoConvertPixelShaderSpirvWords;
extern const std::uint32_t g_orvexSolidColorPixelShaderSpirv[];
extern const std::size_t g_orvexSolidColorPixelShaderSpirvWords;

} // namespace Orvex::Native::Graphics
