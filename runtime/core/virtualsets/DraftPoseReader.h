#pragma once

#include "foundation/json/Json.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

// The bounded pose object reader of drafts and zoom presets.
namespace Orvex::Native::Core::VirtualSets
{

// Reads a pose object into `pose` (set to the identity by the caller): the five
// members required and in range, RotationX, RotationY and Crop when present.
bool ReadDraftPose(const Security::JsonValue& value, Pose& pose);

} // namespace Orvex::Native::Core::VirtualSets
