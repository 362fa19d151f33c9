/*
 * Draws a styled QR code as a list of render elements and submits it as a single video frame when
 * the source is shown or its visible picture may have changed. The factory checks settings and
 * creates providers; in a provider, Show and UpdateSettings both go through Apply, which parses,
 * prepares the artwork, builds the frame and hands it to the renderer. A video sink must be
 * attached before the first Show, and Activate needs a successful Show. Only the health record is
 * guarded by a mutex, so calls that touch the other members must not overlap.
 */
#include "runtime/motionsources/QrCodeSourceProvider.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motionsources/SourceProviderDescriptorText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

constexpr double kSide = kQrCodeFrameSide;
constexpr std::uint64_t kFrameIntervalNanoseconds = 33'333'333;
constexpr std::wstring_view kReady = L"source.qr.status.ready";
// The frame corners of a rounded frame, 26 px plus half the stroke.
constexpr double kFrameCornerRadius = 26.0;
// 1 − 1/√2: how far a rounded corner's arc lies inside the square corner.
constexpr double kCornerInset = 0.2928932188134524;

// Colours are packed as 0xRRGGBBAA, so shift 24 reads red and shift 0 alpha. For 0xFF800040 red is
// 1.0, green 128/255 ≈ 0.50 and alpha 64/255 ≈ 0.25.
double Channel(std::uint32_t color, int shift)
{
    return static_cast<double>((color >> shift) & 0xFFu) / 255.0;
}

MotionDesignerRenderColor ToColor(std::uint32_t rgba)
{
    return {Channel(rgba, 24), Channel(rgba, 16), Channel(rgba, 8), Channel(rgba, 0)};
}

MotionDesignerRenderColor Opaque(std::uint32_t rgba)
{
    MotionDesignerRenderColor color = ToColor(rgba);
    color.Alpha = 1.0;
    return color;
}

void SetCorners(MotionDesignerRenderElement& element, double radius)
{
    element.CornerRadiusTopLeft = element.CornerRadiusTopRight = element.CornerRadiusBottomRight =
        element.CornerRadiusBottomLeft = radius;
}

// The reference points into the frame's element list and the next Add may move that list, so
// finish one element before adding another. The order of the calls is the drawing order, back to
// front.
MotionDesignerRenderElement& Add(MotionDesignerRenderSnapshot& frame, std::wstring id, std::int32_t kind, double x,
                                 double y, double width, double height)
{
    MotionDesignerRenderElement& element = frame.Elements.emplace_back();
    element.Id = id;
    element.ElementKind = std::move(id);
    element.Kind = kind;
    element.X = x;
    element.Y = y;
    element.Width = width;
    element.Height = height;
    return element;
}

// The share is of the code's side, not its area: 0.19 of the side hides about 3.6% of the area.
// Stronger error correction can recover more hidden modules, so it allows a larger logo.
double LogoCoverage(MotionQrErrorCorrectionLevel level)
{
    switch (level)
    {
    case MotionQrErrorCorrectionLevel::Low:
        return 0.08;
    case MotionQrErrorCorrectionLevel::Medium:
        return 0.12;
    case MotionQrErrorCorrectionLevel::Quartile:
        return 0.15;
    default:
        return 0.19;
    }
}

} // namespace

// The artwork is taken by value so that its module lists can be moved into the code element; the
// logo probe is still read after those moves.
MotionDesignerRenderSnapshot BuildQrCodeFrame(const QrCodeSettings& settings, QrCodeArtwork artwork, bool preview)
{
    MotionTemplateDocumentSnapshot empty;
    empty.Width = kQrCodeFrameSide;
    empty.Height = kQrCodeFrameSide;
    MotionDesignerRenderSnapshot frame =
        BuildMotionTemplateDocumentRenderSnapshot(empty, kQrCodeFrameSide, kQrCodeFrameSide, {}, false);

    const double t = settings.frameThickness;
    const QrFrameStyle style = settings.frameStyle;
    const bool rounded = style == QrFrameStyle::Rounded;
    const std::uint32_t fg = settings.foregroundColor;
    const std::uint32_t bg = settings.backgroundColor;
    const double backgroundAlpha = Channel(bg, 0);
    const bool transparent = settings.transparentBackground;
    const double roundedRadius = kFrameCornerRadius + t / 2.0;

    // Transparent parts stay visible on a preview surface over a contrasting grey.
    if (preview && (transparent || backgroundAlpha < 1.0))
    {
        // A rounded backing uses the same 1 px inset and radius as the rounded frame, so no grey
        // shows outside its corners.
        const double inset = rounded ? 1.0 : 0.0;
        // These are the Rec. 709 luminance weights, applied to the stored channel values without
        // linearising them. A white code gives 1.0 and gets the dark grey 0.14; a black one gives
        // 0 and gets 0.92.
        const double luminance = 0.2126 * Channel(fg, 24) + 0.7152 * Channel(fg, 16) + 0.0722 * Channel(fg, 8);
        const double grey = luminance > 0.5 ? 0.14 : 0.92;
        MotionDesignerRenderElement& backing = Add(frame, L"preview-backing", MotionDesignerRenderElementKindRectangle,
                                                   inset, inset, kSide - 2 * inset, kSide - 2 * inset);
        backing.FillColor = {grey, grey, grey, 1.0};
        if (rounded)
            SetCorners(backing, roundedRadius);
    }
    // A rounded frame carries the background as its own fill further down; a full square here
    // would show outside its rounded corners.
    if (!rounded && !transparent && backgroundAlpha > 0.0)
    {
        MotionDesignerRenderElement& background =
            Add(frame, L"background", MotionDesignerRenderElementKindRectangle, 0, 0, kSide, kSide);
        background.FillColor = ToColor(bg);
    }
    if (style != QrFrameStyle::None)
    {
        // The rounded stroke is drawn inside its box, so the box itself starts at 1 px. The other
        // inset adds half the thickness, which keeps the same 1 px edge for a stroke centred on
        // the box outline.
        const double inset = rounded ? 1.0 : 1.0 + t / 2.0;
        MotionDesignerRenderElement& border = Add(frame, L"frame", MotionDesignerRenderElementKindRectangle, inset,
                                                  inset, kSide - 2 * inset, kSide - 2 * inset);
        border.FillColor = rounded && !transparent ? ToColor(bg) : MotionDesignerRenderColor{};
        border.StrokeColor = ToColor(settings.frameColor);
        border.StrokeThickness = t;
        if (rounded)
        {
            border.StrokeDirection = L"Inside";
            SetCorners(border, roundedRadius);
        }
    }

    // With a padding the sizes stay fractional; the default margins keep whole pixels.
    double margin = 0.0;
    bool wholePixels = !settings.outerPadding.has_value();
    if (style != QrFrameStyle::None)
    {
        if (settings.outerPadding)
        {
            // The padding counts from the inner edge of the stroke, which lies 1 px plus the
            // thickness from the frame side.
            margin = 1.0 + t + *settings.outerPadding;
            // The square code's corner must also clear the arc. With thickness 4 the outer radius
            // is 28 and the inner one 24, which adds 24 × 0.293 ≈ 7.03 px.
            if (rounded)
                margin += (roundedRadius - t) * kCornerInset;
        }
        else
            margin = t + 12.0;
    }
    else if (settings.outerPadding)
        margin = *settings.outerPadding;
    const std::uint32_t modules = artwork.matrix.Size;
    // The quiet zone counts on both sides. With 25 modules, a quiet zone of 4, a frame of
    // thickness 4 and no padding, the span is 33 and the margin 16, so a module is 480 / 33 ≈
    // 14.5, floored to 14 px. The code side is then 462 and the offset 25.
    const double span = modules + 2.0 * settings.quietZoneModules;
    double moduleSize = (kSide - 2 * margin) / span;
    if (wholePixels)
        moduleSize = std::floor(moduleSize);
    const double codeSide = span * moduleSize;
    double offset = (kSide - codeSide) / 2.0;
    // An odd remainder would put the code on a half pixel: a side of 429 gives 41.5, which becomes
    // 41.
    if (wholePixels)
        offset = std::floor(offset);

    // The element's box includes the quiet zone, so its side divided by the module count alone is
    // not the module size.
    MotionDesignerRenderElement& code =
        Add(frame, L"code", MotionDesignerRenderElementKindQrCode, offset, offset, codeSide, codeSide);
    code.FillColor = ToColor(fg);
    code.QrModuleCount = modules;
    code.QrModules = std::move(artwork.matrix.Modules);
    code.QrQuietZoneModules = settings.quietZoneModules;
    code.QrModuleShape = static_cast<std::uint8_t>(settings.moduleShape);
    code.QrFinderRingShape = static_cast<std::uint8_t>(settings.finderRingShape);
    code.QrFinderCenterShape = static_cast<std::uint8_t>(settings.finderCenterShape);
    code.QrCustomFinderColors = settings.customFinderColors;
    code.QrFinderRingColor = ToColor(settings.finderRingColor);
    code.QrFinderCenterColor = ToColor(settings.finderCenterColor);
    code.QrCustomStyle = settings.moduleShape != QrModuleShape::Square ||
                         settings.finderRingShape != QrFinderRingShape::Square ||
                         settings.finderCenterShape != QrFinderCenterShape::Square || settings.customFinderColors;
    // The function module map goes along only with a custom style; a plain square code leaves it
    // unset.
    if (code.QrCustomStyle)
        code.QrFunctionModules = std::move(artwork.matrix.FunctionModules);

    const auto& probe = artwork.logoProbe;
    // An artwork without logo dimensions ends the frame at the code. The check also keeps the
    // scale below from dividing by zero.
    if (probe.width == 0 || probe.height == 0)
        return frame;
    const bool circle = settings.logoShape == QrLogoShape::Circle;
    // The share is floored to whole modules before the percentage applies, so the final side need
    // not be a whole number of modules. With 25 modules of 14 px at the highest level, 4.75
    // becomes 4 modules or 56 px, and 80 percent of that is 44.8 px.
    const double logoSide = moduleSize * std::floor(LogoCoverage(settings.errorCorrectionLevel) * modules) *
                            settings.logoSizePercent / 100.0;
    const double logoAt = (codeSide - logoSide) / 2.0 + offset;
    // The cap of 16% of the side keeps a thick border from swallowing a small logo.
    const double border = std::min(0.16 * logoSide, static_cast<double>(settings.logoBorderThickness));

    MotionDesignerRenderElement& backdrop =
        Add(frame, L"logo-backdrop",
            circle ? MotionDesignerRenderElementKindCircle : MotionDesignerRenderElementKindRectangle, logoAt, logoAt,
            logoSide, logoSide);
    // Alpha is forced to 1 so that no modules show through behind the logo. With a transparent
    // background the colour part of the background setting is still used.
    backdrop.FillColor = Opaque(settings.logoCustomBackground ? settings.logoBackgroundColor : bg);
    backdrop.StrokeColor = Opaque(settings.logoBorderColor);
    backdrop.StrokeThickness = border;
    backdrop.StrokeDirection = L"Inside";
    if (settings.logoShape == QrLogoShape::Rounded)
        SetCorners(backdrop, 0.24 * logoSide);

    // The logo keeps 8% of the side clear, or the border plus 3% when that is more. On a 50 px
    // side a 2 px border gives 4 px and a 3 px border 4.5 px. As the border is capped at 16%, the
    // padding stays within 19% and room for the image remains.
    const double padding = std::max(0.03 * logoSide + border, 0.08 * logoSide);
    const double inner = logoSide - 2 * padding;
    double width = inner;
    double height = inner;
    // Only the square shape keeps the image's proportions by shrinking its box: 200 × 100 in an
    // inner side of 42 becomes 42 × 21, centred below. The other shapes keep a square box and use
    // the Fill size mode.
    if (settings.logoShape == QrLogoShape::Square)
    {
        const double scale = inner / std::max(probe.width, probe.height);
        width = probe.width * scale;
        height = probe.height * scale;
    }
    MotionDesignerRenderElement& logo =
        Add(frame, L"logo", circle ? MotionDesignerRenderElementKindCircle : MotionDesignerRenderElementKindImage,
            logoAt + (logoSide - width) / 2.0, logoAt + (logoSide - height) / 2.0, width, height);
    logo.ImagePath = settings.logoPath;
    if (settings.logoCustomForeground)
    {
        // The filter colour has alpha in the top byte. The shift drops the setting's own alpha and
        // the filter is made opaque: 0x11223344 becomes 0xFF112233.
        logo.ImageFilterColor = 0xFF000000u | (settings.logoForegroundColor >> 8);
        logo.ImageFilterEnabled = true;
    }
    if (settings.logoShape != QrLogoShape::Square)
        logo.ImageFillSizeMode = L"Fill";
    // Taking the padding off the backdrop's radius keeps both corner arcs around the same centre,
    // so the rim between them is even.
    if (settings.logoShape == QrLogoShape::Rounded)
        SetCorners(logo, std::max(0.24 * logoSide - padding, 0.0));
    return frame;
}

Runtime::Providers::SourceProviderCatalogEntry QrCodeSourceProviderFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = kQrCodeSourceProviderKey;
    entry.displayName = L"QR Code";
    entry.sourceTypeName = L"QrCode";
    entry.sourceTypeValue = kQrCodeSourceType;
    entry.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    entry.videoDeliveryFlags = 1;
    entry.defaultSettings = QrCodePublishedSettings();
    return entry;
}

// Runs the same parse and artwork steps as Apply and drops their output, so bad settings or a bad
// logo are refused before a provider exists.
SourceProviderResult
QrCodeSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    QrCodeSettings settings;
    if (SourceProviderResult parsed = ParseQrCodeSettings(context.settings, settings); parsed.Failed())
        return parsed;
    QrCodeArtwork artwork;
    return PrepareQrCodeArtwork(settings, artwork);
}

// The provider keeps a plain pointer to the renderer, so the renderer must outlive the factory and
// every provider it creates.
std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
QrCodeSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<QrCodeSourceProvider>(*renderer_, context);
}

// The settings are stored unparsed, and errors in them surface at the first Show. The render
// context's revision and preview flag are kept for that first frame.
QrCodeSourceProvider::QrCodeSourceProvider(IMotionGraphicsGpuFrameRenderer& renderer,
                                           const Runtime::Providers::SourceProviderCreateContext& context)
    : ISourceProviderInstance(context.playbackObserver), renderer_(&renderer), sourceId_(context.source.id),
      sourceIdText_(SourceProviderAbiText(sourceId_)), providerKeyText_(SourceProviderAbiText(kQrCodeSourceProviderKey)),
      settings_(context.settings), renderStamp_(context.renderContext.gpuDeviceRevision),
      previewRender_(context.renderContext.isPreview)
{
    health_.state = SourceProviderHealthState::Ready;
    Runtime::Providers::SetProviderHealthMessage(health_, kReady);
}

Runtime::Providers::SourceProviderDescriptor QrCodeSourceProvider::DescribeSourceProvider() const
{
    return DescribeVideoSourceProvider(sourceIdText_, providerKeyText_, kQrCodeSourceType, 1);
}

// Returns a copy made under the lock, so state and message belong together even while another
// thread changes them.
Runtime::Providers::SourceProviderHealthSnapshot QrCodeSourceProvider::Health() const
{
    std::lock_guard lock(healthMutex_);
    return health_;
}

void QrCodeSourceProvider::SetHealth(SourceProviderHealthState state, std::wstring_view key)
{
    std::lock_guard lock(healthMutex_);
    health_.state = state;
    Runtime::Providers::SetProviderHealthMessage(health_, key);
}

// Active outranks shown. Activate demands a shown source and Hide clears both flags, so Live
// implies shown.
SourceProviderHealthState QrCodeSourceProvider::RestingState() const
{
    return active_ ? SourceProviderHealthState::Live
                   : (shown_ ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready);
}

// On any failure the last applied settings stay as they were, so repeating the same update tries
// again instead of being skipped as unchanged.
SourceProviderResult QrCodeSourceProvider::Apply(const Runtime::Providers::SourceProviderSettings& settings,
                                                 std::uint64_t stamp, bool preview, bool forced)
{
    if (closed_)
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_CLOSING, L"source.qr.error.closed");
    QrCodeSettings parsed;
    if (SourceProviderResult result = ParseQrCodeSettings(settings, parsed); result.Failed())
        return result;
    bool render = forced;
    if (!forced)
    {
        // Equal settings need no work while hidden, whatever the device or preview flag, because
        // the next Show draws anyway. While shown, a new device revision or preview flag means the
        // frame must be drawn again.
        if (appliedSettings_ && *appliedSettings_ == parsed &&
            (!shown_ || (stamp == renderStamp_ && preview == previewRender_)))
            return Runtime::Providers::OkProviderResult();
        // Changed settings on a hidden source go through the artwork check but draw nothing, so no
        // sink is needed.
        render = shown_;
    }
    QrCodeArtwork artwork;
    if (SourceProviderResult result = PrepareQrCodeArtwork(parsed, artwork); result.Failed())
        return result;
    if (render)
    {
        if (videoSink_ == nullptr)
            return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                   L"source.qr.error.preview");
        std::wstring status;
        // The frame number advances even when the submission fails, so a retry uses a new number.
        // The parsed settings are only read here because they are moved into place after success.
        SourceProviderResult rendered = renderer_->RenderAndSubmitMotionGraphicsFrame(
            sourceId_, {}, {}, BuildQrCodeFrame(parsed, std::move(artwork), preview), *videoSink_, frameNumber_++,
            kFrameIntervalNanoseconds, status);
        if (rendered.Failed())
            return rendered;
    }
    appliedSettings_ = std::move(parsed);
    SetHealth(RestingState(), kReady);
    return Runtime::Providers::OkProviderResult();
}

// Forces a frame even when nothing changed, as the sink may be new or the source may have been
// hidden. The shown flag is set only after success, so Apply reports health from the old flag and
// it is set again here.
SourceProviderResult QrCodeSourceProvider::Show()
{
    SourceProviderResult result = Apply(settings_, renderStamp_, previewRender_, true);
    if (result.Failed())
        return result;
    shown_ = true;
    SetHealth(RestingState(), kReady);
    return result;
}

// Clears the active flag too, because a hidden source cannot be live. The applied settings are
// kept, so an equal update while hidden returns early.
SourceProviderResult QrCodeSourceProvider::Hide()
{
    shown_ = false;
    active_ = false;
    SetHealth(SourceProviderHealthState::Ready, kReady);
    return Runtime::Providers::OkProviderResult();
}

// Changes only the flag and the health; the frame submitted by Show stays the current one.
SourceProviderResult QrCodeSourceProvider::Activate()
{
    if (!shown_ || closed_)
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                               L"source.qr.error.inactive");
    active_ = true;
    SetHealth(SourceProviderHealthState::Live, kReady);
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult QrCodeSourceProvider::Deactivate()
{
    active_ = false;
    SetHealth(RestingState(), kReady);
    return Runtime::Providers::OkProviderResult();
}

// The raw settings, revision and preview flag are stored only after Apply accepts them, so a later
// Show draws from the last accepted values.
SourceProviderResult
QrCodeSourceProvider::UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                     const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    SourceProviderResult result = Apply(settings, context.gpuDeviceRevision, context.isPreview, false);
    if (result.Failed())
        return result;
    settings_ = settings;
    renderStamp_ = context.gpuDeviceRevision;
    previewRender_ = context.isPreview;
    return result;
}

bool QrCodeSourceProvider::TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& snapshot) const
{
    snapshot.naturalWidth = kQrCodeFrameSide;
    snapshot.naturalHeight = kQrCodeFrameSide;
    // One copy of the health feeds all fields below, so state and text come from the same moment.
    // A closed source still returns true but is marked unavailable.
    const Runtime::Providers::SourceProviderHealthSnapshot health = Health();
    const bool open = health.state != SourceProviderHealthState::Closed;
    snapshot.available = open;
    snapshot.state = open ? Runtime::Providers::kPlaybackReady : Runtime::Providers::kPlaybackUnavailable;
    snapshot.status = health.statusText;
    snapshot.statusKey = health.messageKey;
    return true;
}

// Nothing here resets the closed flag, so later Show and UpdateSettings calls fail with the
// closing status. The sink is not owned; only the pointer to it is dropped.
SourceProviderResult QrCodeSourceProvider::Destroy()
{
    closed_ = true;
    shown_ = false;
    active_ = false;
    videoSink_ = nullptr;
    appliedSettings_.reset();
    SetHealth(SourceProviderHealthState::Closed, L"source.qr.status.closed");
    return Runtime::Providers::OkProviderResult();
}

// The catalog shares ownership of the factory but not of the renderer, which must outlive the
// registration.
SourceProviderResult RegisterQrCodeSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                  IMotionGraphicsGpuFrameRenderer& renderer)
{
    return catalog.RegisterProvider(std::make_shared<QrCodeSourceProviderFactory>(renderer));
}

} // namespace Orvex::Native::Motion::Sources
