#pragma once

// The implementations behind the virtual camera exports, which the workspace job panel
// operations call too.

#include "orvex/runtime/virtual_camera.h"

#include <cstdint>

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus
orvex_runtime_virtual_camera_get_snapshot_implementation(OrvexRuntimeHandle handle,
                                                         OrvexRuntimeVirtualCameraSnapshot* snapshot);
OrvexRuntimeStatus
orvex_runtime_virtual_camera_set_settings_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeVirtualCameraSettingsArgs* args);
OrvexRuntimeStatus orvex_runtime_virtual_camera_prepare_setup_implementation(OrvexRuntimeHandle handle,
                                                                             std::uint32_t action,
                                                                             std::uint32_t* result);
OrvexRuntimeStatus orvex_runtime_virtual_camera_start_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeVirtualCameraControlArgs* args);
OrvexRuntimeStatus orvex_runtime_virtual_camera_stop_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeVirtualCameraControlArgs* args);

} // namespace Orvex::Native::Runtime
