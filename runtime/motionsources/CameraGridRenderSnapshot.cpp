/*
 * Turns one layout's on-screen inputs into the elements of a render snapshot and a list of live
 * video entries for its slots. The settings and context decide which inputs are visible, the guest
 * info document is loaded if one is named, and a slot layout is computed for the number of slots
 * drawn. Each slot then appends its elements, and its video entry is derived from exactly those
 * elements before the next slot is added. The work keeps no state of its own between calls; loaded
 * documents can be reused through the cache passed in.
 */
#include "runtime/motionsources/CameraGridRenderSnapshot.h"

#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/CameraGridSlotElements.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot;
using Runtime::Providers::SourceProviderResult;

// Limits both the first slot and the number of visible inputs, in the same way as the code that
// assigns guests to slots for transitions.
constexpr std::size_t kMaxGridInputs = 12;

// The first setting with the key decides, and it must be of Boolean kind; anything else reads as
// false.
bool BooleanSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key)
{
    const auto found = std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.key == key; });
    return found != settings.end() && found->kind == Runtime::Providers::SourceProviderSettingKind::Boolean &&
           found->boolValue;
}

// The slot's live video entry for the compositor, from the elements the slot appended.
Runtime::Av::CameraGridFrameSlot GridSlot(const MotionDesignerRenderSnapshot& snapshot, std::size_t firstElement,
                                          const Core::DynamicCameraGridSlotRect& rect, const std::wstring& inputId,
                                          bool fit)
{
    // Must run right after the slot's own elements were appended: the scan goes from the first of
    // them to the end of the list, so elements of a following slot would be mistaken for this
    // one's.
    Runtime::Av::CameraGridFrameSlot slot;
    slot.Key = inputId;
    slot.X = rect.X;
    slot.Y = rect.Y;
    slot.Width = rect.Width;
    slot.Height = rect.Height;
    slot.FitMode = fit ? 1 : 2;
    for (std::size_t i = firstElement; i < snapshot.Elements.size(); ++i)
    {
        const MotionDesignerRenderElement& element = snapshot.Elements[i];
        // Skips elements without a video source and those that are not the camera frame. If none
        // qualifies, the slot keeps its key and rectangle but gets no content id.
        if (element.VideoSourceId.empty() || !DynamicCameraGridElementIsCameraFrame(element))
        {
            continue;
        }
        slot.ContentId = element.VideoSourceId;
        // Content is offered only for a plain rectangle with four zero corner radii and nothing
        // visible after it. If the camera is element 5 and element 6 is visible with opacity 0.5,
        // the slot counts as covered. Position is not compared, so a later element beside the
        // picture counts as well.
        const bool square = element.Kind == MotionDesignerRenderElementKindRectangle &&
                            element.CornerRadiusTopLeft == 0.0 && element.CornerRadiusTopRight == 0.0 &&
                            element.CornerRadiusBottomRight == 0.0 && element.CornerRadiusBottomLeft == 0.0;
        const bool covered = std::any_of(snapshot.Elements.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         snapshot.Elements.end(),
                                         [](const auto& later) { return later.Visible && later.Opacity > 0.0; });
        slot.ContentAvailable = square && !covered;
        break;
    }
    return slot;
}

} // namespace

SourceProviderResult BuildDynamicCameraGridRenderSnapshot(const MotionGraphicsFrameInputs& inputs,
                                                          MotionDesignerRenderSnapshot& snapshot, std::wstring& detail)
{
    // The render context and the settings must not be null. Guest info, on-screen inputs and the
    // session may be, and are replaced by defaults or skipped.
    const Runtime::Providers::SourceProviderRuntimeRenderContext& context = *inputs.renderContext;
    const Core::DynamicCameraGridSettings grid = ParseDynamicCameraGridSettings(*inputs.settings, context);
    const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot guestInfo =
        inputs.guestInfo != nullptr ? *inputs.guestInfo : Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot{};
    const bool useLocal = BooleanSetting(*inputs.settings, L"useLocalInfoGraphics");
    const std::vector<SourceProviderGuestOnScreenInputSnapshot> onScreen =
        inputs.onScreenInputs != nullptr ? *inputs.onScreenInputs : std::vector<SourceProviderGuestOnScreenInputSnapshot>{};
    // Replaces whatever the caller's snapshot held, so elements and slots start from the empty
    // snapshot.
    snapshot = EmptySourceProviderRenderSnapshot(grid.Width, grid.Height, context, inputs.runtimeContext.frameIndex);

    std::optional<MotionTemplatePackageRecord> package;
    MotionTemplateDocumentSnapshot document;
    bool hasDocument = false;
    if (!TrimWhitespace(guestInfo.TemplateId).empty() || !TrimWhitespace(guestInfo.PackagePath).empty())
    {
        if (inputs.session != nullptr)
        {
            package = inputs.session->ReadCatalog([&](const MotionTemplateCatalogSnapshot& catalog) {
                return ResolveDynamicCameraGridGuestInfoPackage(catalog, guestInfo);
            });
        }
        // A local graphic whose package cannot be found or loaded fails the frame. With a shared
        // one the grid is still drawn, without a guest info document.
        if (!package && useLocal)
        {
            return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                  L"native.4aa07a0b1f2d7f71");
        }
        if (package)
        {
            const MotionResult loaded = ResolveMotionTemplatePackageDocument(*package, inputs.packageDocumentCache, document);
            if (loaded.Failed() && useLocal)
            {
                return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                      L"native.c04c4831fdd28149");
            }
            hasDocument = !loaded.Failed();
        }
    }
    // Holds pointers to locals of this function, so it must not be kept beyond the slot loop.
    DynamicCameraGridSlotInputs slotInputs;
    slotInputs.grid = &grid;
    slotInputs.guestInfo = &guestInfo;
    slotInputs.guestInfoPackage = hasDocument ? &*package : nullptr;
    slotInputs.guestInfoDocument = hasDocument ? &document : nullptr;
    if (hasDocument)
    {
        const std::uint32_t width = document.AuthoringRenderSettings.OutputWidth;
        const std::uint32_t height = document.AuthoringRenderSettings.OutputHeight;
        // A document with no stored size is taken as 1920 by 1080, each dimension on its own.
        slotInputs.documentWidth = width == 0 ? 1920 : width;
        slotInputs.documentHeight = height == 0 ? 1080 : height;
    }
    slotInputs.runtimeContext = &inputs.runtimeContext;
    slotInputs.renderContext = &context;

    const std::size_t n = onScreen.size();
    std::size_t configured = grid.ParticipantCount;
    std::size_t first = 0;
    const bool singleGuest = !context.spotlightRouteSecondText.empty();
    if (!context.sceneItemId.empty() && !singleGuest)
    {
        configured = std::min<std::size_t>(configured, context.gridSlotCount);
        first = std::min<std::size_t>({n, kMaxGridInputs, context.gridFirstSlot});
    }
    // The comparison avoids an unsigned wrap when the first slot lies at or past the end of the
    // list.
    const std::size_t available = n > first ? std::min(n - first, kMaxGridInputs) : 0;
    const std::size_t inputSlots = std::min(available, configured);
    // A preview draws all configured slots, other renders just the filled ones. With 2 inputs and
    // 4 configured slots, a preview draws 4 and a normal frame 2. A single-guest view gets no
    // placeholders.
    const std::size_t drawn = context.isPreview && !singleGuest ? configured : inputSlots;
    // Having no one to show is a success: the empty snapshot is still a valid frame.
    if (drawn == 0)
    {
        detail = L"Dynamic Camera Grid is waiting for an on-screen input.";
        return Runtime::Providers::OkProviderResult();
    }
    Core::DynamicCameraGridSettings layoutSettings = grid;
    // The layout is computed for the slots actually drawn, so two guests in a grid configured for
    // four are arranged as two.
    layoutSettings.ParticipantCount = static_cast<std::uint32_t>(drawn);
    const std::vector<Core::DynamicCameraGridSlotRect> slots = Core::BuildDynamicCameraGridSlotLayout(layoutSettings, 1920, 1080);
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        const bool hasInput = i < inputSlots && first + i < n;
        SourceProviderGuestOnScreenInputSnapshot input;
        if (hasInput)
        {
            input = onScreen[first + i];
        }
        else
        {
            // A placeholder needs an id so that it gets a slot entry below. Its numbering starts
            // at 1, so slot index 2 is shown as Guest 3.
            input.kind = 2;
            input.id = L"dynamic-camera-grid-preview-slot-" + std::to_wstring(i + 1);
            input.displayName = L"Guest " + std::to_wstring(i + 1);
        }
        const std::size_t firstElement = snapshot.Elements.size();
        SourceProviderResult appended = AppendDynamicCameraGridSlotRenderElements(
            slotInputs, slots[i], static_cast<std::uint32_t>(i), input, snapshot, hasInput);
        if (appended.Failed())
        {
            return appended;
        }
        // The id is the entry's key, so an input without one is drawn but gets no live video
        // entry.
        if (!input.id.empty())
        {
            snapshot.CameraGridSlots.push_back(GridSlot(snapshot, firstElement, slots[i], input.id, grid.SlotFitMode != 0));
        }
    }
    detail = context.isPreview && inputSlots < drawn
                 ? L"Dynamic Camera Grid configured-slot preview prepared on the GPU render path."
                 : L"Dynamic Camera Grid frame prepared from guest on-screen inputs on the GPU render path.";
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
