#pragma once

// The checks and conversions of the transition settings and layout records the host
// passes in. A check only answers whether every field lies in its accepted values; a
// conversion sets every field of the workspace record from the argument record and
// throws std::invalid_argument for a text that is not valid UTF-16.

#include "orvex/runtime/core_domain.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/TransitionRecords.h"

namespace Orvex::Native::Runtime
{

bool IsValidRuntimeShaderTransitionSettings(const OrvexRuntimeCoreShaderTransitionSettings& settings) noexcept;
bool IsValidRuntimeBrowserTransitionSettings(const OrvexRuntimeCoreBrowserTransitionSettings& settings) noexcept;
bool IsValidRuntimeMoveTransitionSettings(const OrvexRuntimeCoreMoveTransitionSettings& settings) noexcept;

Core::ShaderTransitionSettingsRecord
ToCoreShaderTransitionSettings(const OrvexRuntimeCoreShaderTransitionSettings& settings);
Core::BrowserTransitionSettingsRecord
ToCoreBrowserTransitionSettings(const OrvexRuntimeCoreBrowserTransitionSettings& settings);
Core::MoveTransitionSettingsRecord ToCoreMoveTransitionSettings(const OrvexRuntimeCoreMoveTransitionSettings& settings);

Core::DirectRenderSettings CopyDirectRenderSettings(const OrvexRuntimeDirectRenderSettingsArgs& settings);
// With the video section given directly, its size and rate replace the record's own.
Core::LayoutRecord ToCoreLayoutRecord(const OrvexRuntimeCoreLayoutMutationArgs& args);

} // namespace Orvex::Native::Runtime
