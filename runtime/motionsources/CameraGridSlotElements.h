#pragma once

#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestServices.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// One slot of a dynamic camera grid as render elements: the camera frame (or its
// placeholder figure, or an identity card) and the guest info graphic over it. The
// renderer finds a slot's elements by the "dynamic-camera-grid-slot-<n>::" prefix and
// the suffixes of the frame and identity elements.
namespace Orvex::Native::Motion::Sources
{

// "dynamic-camera-grid-slot-" + (index + 1) + "::".
std::wstring DynamicCameraGridSlotPrefix(std::uint32_t slotIndex);

// An absolute path, trimmed, of an existing regular file.
bool DynamicCameraGridImagePathIsUsable(std::wstring_view path);

// The display name, else a guest's participant id, else "Host" or "Guest".
std::wstring DynamicCameraGridInputName(const Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot& input);

// "Dynamic Camera Frame" or "camera frame" whatever the case, spaces, hyphens and
// underscores.
bool DynamicCameraGridElementIsCameraFrame(const MotionDesignerRenderElement& element);

// Appends (trimmed key, value); nothing for a blank key.
void AddDynamicCameraGridTemplateField(MotionTemplateSettings& settings, std::wstring_view key, std::wstring value);

// Everything one slot's elements are drawn from besides the slot itself; `guestInfoPackage`
// null draws no guest info graphic.
struct DynamicCameraGridSlotInputs
{
    const Core::DynamicCameraGridSettings* grid = nullptr;
    const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot* guestInfo = nullptr;
    const MotionTemplatePackageRecord* guestInfoPackage = nullptr;
    const MotionTemplateDocumentSnapshot* guestInfoDocument = nullptr;
    std::uint32_t documentWidth = 1920;
    std::uint32_t documentHeight = 1080;
    const MotionGraphicsRuntimeContext* runtimeContext = nullptr;
    const Runtime::Providers::SourceProviderRuntimeRenderContext* renderContext = nullptr;
};

// Appends the slot's elements; a guest info graphic that cannot be branded or rendered
// fails after the slot's own elements were appended.
Runtime::Providers::SourceProviderResult
AppendDynamicCameraGridSlotRenderElements(const DynamicCameraGridSlotInputs& inputs,
                                          const Core::DynamicCameraGridSlotRect& slot, std::uint32_t slotIndex,
                                          const Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot& input,
                                          MotionDesignerRenderSnapshot& snapshot, bool slotOccupied);

} // namespace Orvex::Native::Motion::Sources
