#pragma once

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <string_view>

// Pieces of the compact JSON texts the virtual set model hands out: poses, quoted
// texts and layer outlines, with numbers in `digits` significant digits.
namespace Orvex::Native::Core::VirtualSets
{

// {"X":..,"Y":..,"ZoomX":..,"ZoomY":..,"Rotation":..} with RotationX, RotationY and
// Crop when present.
void WritePose(std::string& out, const Pose& pose, int digits = 17);
// The text as a JSON string; throws InvalidSet for text that is not Unicode.
void Quote(std::string& out, std::wstring_view text);
// ,"Outline":[four corners] for a layer tilted by rotateX and rotateY degrees; nothing
// when both are 0 or the tilted plane reaches the viewpoint.
void WriteLayerOutline(std::string& out, double rotateX, double rotateY, int digits);

} // namespace Orvex::Native::Core::VirtualSets
