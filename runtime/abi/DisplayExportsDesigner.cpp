// The designer canvas exports: the host's element records checked and converted into the
// graphics session's designer render state, and the image export's request.

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

// Inclusive, for width and height alike: 16384 is accepted and 16385 refused.
constexpr std::uint32_t kLargestCanvasSide = 16384;
// Inclusive too. It is tested before the element array is walked, and so also bounds the memory
// reserved for the converted elements.
constexpr std::uint64_t kMostElements = 262144;
// One update is one host record; its effects together are bounded like its elements,
// so that no record asks for gigabytes of conversion.
constexpr std::uint64_t kMostImageEffects = 262144;
// Limits a single element, while the total above limits the update: 4096 elements with 64 effects
// each reach exactly 262144.
constexpr std::uint64_t kMostEffectsPerElement = 64;

// Gives every refusal of the conversion the same InvalidArgument code, so only the message key
// tells one cause from another.
RuntimeResult Refusal(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Must pass before a colour is clamped, since std::clamp gives no useful result for a NaN.
bool Finite(const OrvexRuntimeDesignerColor& color) noexcept
{
    return std::isfinite(color.red) && std::isfinite(color.green) && std::isfinite(color.blue) &&
           std::isfinite(color.alpha);
}

// Finite values out of range are pulled in, not refused: 1.5 becomes 1.0 and -0.2 becomes 0.0.
double Unit(double value) noexcept
{
    return std::clamp(value, 0.0, 1.0);
}

Graphics::MotionDesignerColor Clamped(const OrvexRuntimeDesignerColor& color) noexcept
{
    return Graphics::MotionDesignerColor{Unit(color.red), Unit(color.green), Unit(color.blue), Unit(color.alpha)};
}

// The array counterpart of Clamped, in the order red, green, blue, alpha. The parameter is a
// reference to exactly four doubles, so an array of another length does not compile.
void Store(const OrvexRuntimeDesignerColor& color, double (&out)[4]) noexcept
{
    out[0] = Unit(color.red);
    out[1] = Unit(color.green);
    out[2] = Unit(color.blue);
    out[3] = Unit(color.alpha);
}

// Covers the plain fields only; the kind and the contents of the effects are checked later in
// ConvertElement. The flags must be exactly 0 or 1, and a font weight between the steps, such as
// 450, is accepted.
bool ElementFieldsValid(const OrvexRuntimeDesignerElementView& element) noexcept
{
    if (element.size != sizeof(OrvexRuntimeDesignerElementView) || element.fontWeight < 100 ||
        element.fontWeight > 900 || element.fontStyle > 7 || element.strokeStyle > 1 || element.visible > 1 ||
        element.flag2 > 1 || element.flag3 > 1)
    {
        return false;
    }
    // Position and rotation need only be finite and have no range. Infinity has to be caught here,
    // because it would pass the comparisons with zero below.
    for (const double value : {element.x, element.y, element.width, element.height, element.rotation, element.opacity,
                               element.strokeWidth, element.fontSize})
    {
        if (!std::isfinite(value))
        {
            return false;
        }
    }
    // An element must have an area, so a width of 0 is refused, while a stroke width or font size
    // of 0 is allowed. The effect pointer may be null only when the count is 0.
    return Finite(element.fillColor) && Finite(element.strokeColor) && element.width > 0.0 && element.height > 0.0 &&
           element.strokeWidth >= 0.0 && element.fontSize >= 0.0 &&
           element.imageEffectCount <= kMostEffectsPerElement &&
           (element.imageEffectCount == 0 || element.imageEffects != nullptr);
}

// ConvertElement refuses kinds outside 1 to 6 before it asks for a name, so from there the default
// case stands for kind 6.
const wchar_t* KindName(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
        return L"Rectangle";
    case 2:
        return L"Ellipse";
    case 3:
        return L"Triangle";
    case 4:
        return L"Text";
    case 5:
        return L"Image";
    default:
        return L"Empty";
    }
}

// The element converted; a refusal when a field, an effect or the kind is refused.
RuntimeResult ConvertElement(const OrvexRuntimeDesignerElementView& view, Graphics::MotionDesignerRenderElement& out)
{
    if (!ElementFieldsValid(view))
    {
        return Refusal(L"native.939f7670d277fe16");
    }
    out.id = FromDisplayTextView(view.elementId);
    out.visible = view.visible != 0;
    out.locked = view.flag2 != 0;
    out.selected = view.flag3 != 0;
    out.x = view.x;
    out.y = view.y;
    out.width = view.width;
    out.height = view.height;
    out.rotationDegrees = view.rotation;
    out.opacity = Unit(view.opacity);
    out.fillColor = Clamped(view.fillColor);
    out.strokeColor = Clamped(view.strokeColor);
    out.strokeThickness = view.strokeWidth;
    out.strokeStyle = view.strokeStyle == 1 ? L"Dash" : L"Solid";
    out.text = FromDisplayTextView(view.text);
    out.fontFamily = FromDisplayTextView(view.fontFamily);
    out.fontSize = view.fontSize;
    out.fontWeight = static_cast<std::int32_t>(view.fontWeight);
    out.fontStyle = (view.fontStyle & 1u) != 0 ? L"Italic" : L"Normal";
    // Bit 0 of the font style is italic and the next two bits are the decorations. A style of 5,
    // binary 101, gives italic with decorations 2.
    out.textDecorations = static_cast<std::uint16_t>((view.fontStyle >> 1) & 3u);
    out.imagePath = FromDisplayTextView(view.imagePath);
    out.imageEffects.reserve(static_cast<std::size_t>(view.imageEffectCount));
    for (std::uint64_t index = 0; index < view.imageEffectCount; ++index)
    {
        const OrvexRuntimeDesignerImageEffectView& effect = view.imageEffects[index];
        if (effect.size != sizeof(OrvexRuntimeDesignerImageEffectView) || effect.reserved != 0)
        {
            return Refusal(L"native.fef090d64b7cd1e2");
        }
        if (effect.kind < 1 || effect.kind > 12)
        {
            return Refusal(L"native.40d79116c3448cfb");
        }
        Graphics::MotionDesignerImageEffect converted;
        converted.kind = effect.kind;
        // All 16 parameters are checked whatever the effect's kind, so the host must fill the ones
        // it does not use with finite numbers as well.
        for (std::size_t parameter = 0; parameter < 16; ++parameter)
        {
            if (!std::isfinite(effect.parameters[parameter]))
            {
                return Refusal(L"native.4147779ed34081e7");
            }
            converted.parameters[parameter] = effect.parameters[parameter];
        }
        out.imageEffects.push_back(converted);
    }
    // Comes after the effects, so an element with both a bad effect and a bad kind reports the
    // effect. By then the output is partly filled, and the caller must drop it on a refusal.
    if (view.kind < 1 || view.kind > 6)
    {
        return Refusal(L"native.6fc43a6e72d2859a");
    }
    // Effects are accepted only on an image, kind 5, that names a path.
    if (!out.imageEffects.empty() && (view.kind != 5 || out.imagePath.empty()))
    {
        return Refusal(L"native.a0f3adbd33a0ee0e");
    }
    // The host's 6 becomes 7 and 1 to 5 stay as they are. The name below is therefore looked up by
    // the host's number, not by the converted one.
    out.kind = view.kind == 6 ? 7 : static_cast<std::int32_t>(view.kind);
    out.elementKind = KindName(view.kind);
    return RuntimeOk();
}

} // namespace

DesignerRenderStateUpdate ToDesignerRenderStateUpdate(const OrvexRuntimeDesignerRenderStateUpdateArgs& args)
{
    DesignerRenderStateUpdate update;
    update.designerId = FromDisplayTextView(args.designerId);
    // Applies to removal as well: without an id there is no canvas to remove.
    if (update.designerId.empty() || args.operation > ORVEX_RUNTIME_DESIGNER_REMOVE)
    {
        update.refusal = Refusal(L"native.ef50a7247683e9fa");
        return update;
    }
    // A removal must leave the size and elements zero or null. The flag is set before that check,
    // so a refused removal also has it set, and a reader has to look at the refusal first.
    if (args.operation == ORVEX_RUNTIME_DESIGNER_REMOVE)
    {
        update.remove = true;
        if (args.width != 0 || args.height != 0 || args.elements != nullptr || args.elementCount != 0)
        {
            update.refusal = Refusal(L"native.1e6cd862c611fcd1");
        }
        return update;
    }
    // No elements with a null pointer is a valid, empty canvas. The pointer is tested here because
    // the loop below reads through it.
    const bool headerValid = args.width >= 1 && args.width <= kLargestCanvasSide && args.height >= 1 &&
                             args.height <= kLargestCanvasSide && std::isfinite(args.checkerSize) &&
                             Finite(args.checkerColorA) && Finite(args.checkerColorB) &&
                             args.elementCount <= kMostElements && (args.elementCount == 0 || args.elements != nullptr);
    if (!headerValid)
    {
        update.refusal = Refusal(L"native.9419bfbb83032c2f");
        return update;
    }
    // Counted before anything is converted.
    std::uint64_t effects = 0;
    for (std::uint64_t index = 0; index < args.elementCount; ++index)
    {
        // Capping each count at 262145 keeps the sum from wrapping. The sum is at most 262144
        // before an addition, so it never exceeds 524289, and one enormous count is still enough
        // to be refused.
        effects += std::min(args.elements[index].imageEffectCount, kMostImageEffects + 1);
        if (effects > kMostImageEffects)
        {
            update.refusal = Refusal(L"native.9419bfbb83032c2f");
            return update;
        }
    }

    // Filled in place and marked valid before any element is converted, so every later refusal has
    // to clear it.
    Graphics::MotionDesignerRenderState& state = update.state;
    state.valid = true;
    state.documentRevision = args.revision;
    state.canvasWidth = args.width;
    state.canvasHeight = args.height;
    state.surfaceWidth = args.width;
    state.surfaceHeight = args.height;
    // From here to the scale quality nothing is read from the record: these values are the same
    // for each canvas.
    state.frameRateNumerator = 60;
    state.frameRateDenominator = 1;
    state.frameType = L"Progressive";
    state.pixelFormat = 1;
    state.colorSpace = 1;
    state.colorRange = 2;
    state.transferFunction = 2;
    state.sdrWhiteLevelNits = 80;
    state.hdrEnabled = false;
    state.resizePolicy = 4;
    state.scaleQuality = 1;
    // The header check asked only for a finite number, so 0 becomes 1 and 1000 becomes 256 instead
    // of being refused.
    state.guideSize = std::clamp(args.checkerSize, 1.0, 256.0);
    Store(args.checkerColorA, state.firstGuideColor);
    Store(args.checkerColorB, state.secondGuideColor);
    state.elements.reserve(static_cast<std::size_t>(args.elementCount));
    for (std::uint64_t index = 0; index < args.elementCount; ++index)
    {
        // A new object for each pass, since ConvertElement appends effects and would add to those
        // of the element before.
        Graphics::MotionDesignerRenderElement element;
        if (RuntimeResult converted = ConvertElement(args.elements[index], element); converted.Failed())
        {
            update.refusal = std::move(converted);
            // Drops the elements already converted together with the valid mark: if the third is
            // refused, the first two go too.
            update.state = Graphics::MotionDesignerRenderState{};
            return update;
        }
        state.elements.push_back(std::move(element));
    }
    return update;
}

DesignerImageExportRequest ToDesignerImageExportRequest(const OrvexRuntimeDesignerImageExportArgs& args)
{
    DesignerImageExportRequest request;
    request.documentId = FromDisplayTextView(args.documentId);
    // A null path and an empty one both convert to empty text, so this flag keeps them apart. The
    // path is a bare pointer without a length and must end with a zero.
    request.hasOutputPath = args.outputPath != nullptr;
    request.outputPath = Abi::FromAbiText(reinterpret_cast<const char16_t*>(args.outputPath));
    request.width = args.width;
    request.height = args.height;
    request.reserved = args.reserved;
    return request;
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_graphics_update_designer_render_state(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDesignerRenderStateUpdateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeDesignerRenderStateUpdateArgs))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Designer render-state arguments did not match the native ABI contract.");
            }
            // A refused update is still handed to the session, with its refusal filled in, so
            // UpdateGraphicsDesignerRenderState decides what the host gets back.
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->UpdateGraphicsDesignerRenderState(ToDesignerRenderStateUpdate(*args))); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_graphics_export_designer_image(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDesignerImageExportArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // A null output path counts as a broken contract here, but an empty one passes and
            // reaches the session.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeDesignerImageExportArgs) ||
                args->outputPath == nullptr)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Designer image export arguments did not match the native ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->ExportGraphicsDesignerImage(ToDesignerImageExportRequest(*args))); });
        });
}
