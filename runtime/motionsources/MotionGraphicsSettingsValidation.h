#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsProviderKind.h"

#include <cstdint>
#include <string>
#include <string_view>

// The checks a motion graphics source's settings pass before the framework creates or
// edits the source, and the size rules the setting readers share.
namespace Orvex::Native::Motion::Sources
{

Runtime::Providers::SourceProviderResult
ValidateSettingsByKind(MotionGraphicsProviderKind kind, const MotionSession& session,
                       const Runtime::Providers::SourceProviderSettings& settings,
                       const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// 1..8192 on both sides; otherwise "<label> size is outside the supported 1..8192 range."
Runtime::Providers::SourceProviderResult ValidateDimensions(std::uint32_t width, std::uint32_t height,
                                                            std::wstring_view label);

Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message,
                                                         std::wstring detail = {});

// The layout's canvas when the context has a layout of 1..8192 on both sides; else the
// setting's Int64 limited to 0..4294967295; else the fallback.
std::uint32_t EffectiveSourceWidth(const Runtime::Providers::SourceProviderSettings& settings,
                                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                   std::wstring_view key, std::uint32_t fallback);
std::uint32_t EffectiveSourceHeight(const Runtime::Providers::SourceProviderSettings& settings,
                                    const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                    std::wstring_view key, std::uint32_t fallback);

} // namespace Orvex::Native::Motion::Sources
