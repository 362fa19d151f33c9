/*
 * Turns one grid slot and its guest input into render elements appended to the snapshot: the
 * camera frame with video, image or placeholder, or an identity card, and then the guest info
 * graphic. The append function settles the frame's geometry first, because the placeholder, the
 * card and the graphic are all measured from it. The graphic is rendered from a copy of the shared
 * template document, in the document's own coordinates, and then scaled and shifted into place. A
 * slot prefix on the element ids keeps the elements of different slots apart within one snapshot.
 */
#include "runtime/motionsources/CameraGridSlotElements.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/settings/ApplicationThemePalette.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"
#include "runtime/motionsources/MotionTemplateSourceOverrides.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot;
using Runtime::Providers::SourceProviderResult;

// Blends two 0xRRGGBB colors, with firstWeight as a percentage from 0 to 100; the top byte is
// ignored and the result is opaque. The blend is integer arithmetic that drops the remainder:
// channels 20 and 200 at weight 85 give (1700 + 3000) / 100 = 47, stored as 47 / 255.
MotionDesignerRenderColor Mix(std::uint32_t first, int firstWeight, std::uint32_t second)
{
    const auto channel = [&](int shift) {
        const int p = static_cast<int>((first >> shift) & 0xFFu);
        const int q = static_cast<int>((second >> shift) & 0xFFu);
        return static_cast<double>((firstWeight * p + (100 - firstWeight) * q) / 100) / 255.0;
    };
    return {channel(16), channel(8), channel(0), 1.0};
}

// At weight 100 the second color counts for nothing and the division is exact, so the channels
// come through unchanged.
MotionDesignerRenderColor Opaque(std::uint32_t color)
{
    return Mix(color, 100, color);
}

bool IsSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// The first letters of the first and, with more than one word, the last word.
std::wstring Initials(std::wstring_view name)
{
    std::wstring first;
    std::wstring last;
    std::size_t words = 0;
    // Each word start after the first overwrites the last initial, so middle words drop out: "mary
    // ann lee" stores M, then A, then L, and gives "ML". A single word gives one letter and an
    // empty name gives an empty string.
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        // The test for i == 0 comes first so that name[i - 1] is never read before the start.
        if (!IsSpace(name[i]) && (i == 0 || IsSpace(name[i - 1])))
        {
            (words == 0 ? first : last) = std::wstring(1, Core::Text::AsciiUpper(name[i]));
            ++words;
        }
    }
    return words > 1 ? first + last : first;
}

// Multiplies the lengths inside the effect lists in place, so it must run once per element; a
// second call would scale them twice. Text range overlays carry their own strokes, shadows and
// boundings, which are scaled with the same helpers.
void ScaleEffects(MotionDesignerRenderElement& e, double s)
{
    for (auto& stroke : e.TextStrokes)
    {
        stroke.Thickness *= s;
    }
    const auto shadows = [s](std::vector<MotionDesignerRenderTextShadow>& list) {
        for (auto& shadow : list)
        {
            shadow.OffsetX *= s;
            shadow.OffsetY *= s;
            shadow.Blur *= s;
            shadow.Spread *= s;
        }
    };
    const auto boundings = [s](std::vector<MotionDesignerRenderTextBounding>& list) {
        for (auto& bounding : list)
        {
            bounding.PaddingLeft *= s;
            bounding.PaddingTop *= s;
            bounding.PaddingRight *= s;
            bounding.PaddingBottom *= s;
            bounding.CornerRadius *= s;
        }
    };
    shadows(e.TextShadows);
    shadows(e.Shadows);
    boundings(e.TextBoundings);
    boundings(e.Boundings);
    for (auto& glow : e.Glows)
    {
        glow.Size *= s;
        glow.PaddingAmount *= s;
    }
    for (auto& overlay : e.TextRangeOverlays)
    {
        for (auto& stroke : overlay.Strokes)
        {
            stroke.Thickness *= s;
        }
        shadows(overlay.Shadows);
        boundings(overlay.Boundings);
    }
}

// The graphic's element moved into the placement region at scale s.
void PlaceGraphicElement(MotionDesignerRenderElement& e, const std::wstring& prefix, double s, double x0, double y0,
                         const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot& info)
{
    // The same template may be drawn in several slots, so its ids need the slot prefix to stay
    // distinct. References to layers and fit targets get the same prefix, or they would no longer
    // match the renamed elements. Empty references stay empty, because a bare prefix would look
    // like a real id.
    e.Id = prefix + e.Id;
    if (!e.LayerId.empty())
    {
        e.LayerId = prefix + e.LayerId;
    }
    if (!e.FitTargetId.empty())
    {
        e.FitTargetId = prefix + e.FitTargetId;
    }
    e.Selected = false;
    // Positions are scaled about the document's origin and then shifted to the placement origin.
    // Sizes are only scaled, with a floor of one so that a tiny slot cannot collapse an element to
    // nothing.
    e.X = e.X * s + x0;
    e.Y = e.Y * s + y0;
    e.Width = std::max(1.0, e.Width * s);
    e.Height = std::max(1.0, e.Height * s);
    // These are lengths or displacements relative to the element, so they take the scale but not
    // the x0, y0 shift. A new length field on the element has to be added here, or it keeps its
    // document size in a shrunken graphic.
    for (double* value : {&e.RuntimeOffsetX, &e.RuntimeOffsetY, &e.StrokeThickness, &e.CornerRadiusTopLeft,
                          &e.CornerRadiusTopRight, &e.CornerRadiusBottomRight, &e.CornerRadiusBottomLeft,
                          &e.FitPaddingLeft, &e.FitPaddingTop, &e.FitPaddingRight, &e.FitPaddingBottom, &e.FitOffsetX,
                          &e.FitOffsetY, &e.TickerGap, &e.TickerSpeed, &e.ReflectionDistance, &e.ReflectionLength,
                          &e.FeatherAmount, &e.Text3DDepth, &e.Text3DBevelSize})
    {
        *value *= s;
    }
    ScaleEffects(e, s);
    e.FontSize *= s;
    if (e.Kind == MotionDesignerRenderElementKindText)
    {
        // The limits apply to the size after scaling: 48 at scale 0.25 becomes 12, and a minimum
        // of 14 lifts it to 14. Raising lo to at least 1 and hi to at least lo keeps the ordering
        // that std::clamp requires.
        const double lo = std::max(info.MinimumFontSize, 1.0);
        const double hi = std::max(info.MaximumFontSize, lo);
        e.FontSize = std::clamp(e.FontSize, lo, hi);
    }
}

// Converts a percentage to a fraction between 0 and 1: 25 gives 0.25, 130 gives 1 and -5 gives 0.
// NaN fails both comparisons and also gives 0.
double MarginFraction(double percent)
{
    return percent > 100.0 ? 1.0 : percent >= 0.0 ? percent / 100.0 : 0.0;
}

// The guest info graphic of the slot, placed over the frame or the slot.
SourceProviderResult AppendGuestInfoGraphic(const DynamicCameraGridSlotInputs& inputs,
                                            const Core::DynamicCameraGridSlotRect& slot,
                                            const MotionDesignerRenderElement& frame, const std::wstring& prefix,
                                            const SourceProviderGuestOnScreenInputSnapshot& input,
                                            MotionDesignerRenderSnapshot& snapshot)
{
    // The caller has already checked guestInfo and guestInfoDocument for null; runtimeContext and
    // renderContext must be set as well, since both are dereferenced below.
    const auto& info = *inputs.guestInfo;
    MotionTemplateSettings settings;
    settings.templateWidth = inputs.documentWidth;
    settings.templateHeight = inputs.documentHeight;
    // Starts with the marker for no active animation; it is cleared below only when a presentation
    // is running and this is not a preview.
    settings.activeEventElementId = std::wstring(kMotionDesignerNoActiveAnimationMarker);
    for (const auto& o : info.ElementOverrides)
    {
        settings.elementOverrides.push_back({o.NodeId, static_cast<std::int32_t>(o.PropertyKey), o.Value});
    }
    for (const auto& o : info.EffectOverrides)
    {
        settings.effectOverrides.push_back({o.EffectId, static_cast<std::int32_t>(o.PropertyKey), o.Value});
    }
    AddDynamicCameraGridTemplateField(settings, info.BindingName, DynamicCameraGridInputName(input));
    std::wstring title = TrimWhitespace(input.title);
    if (title.empty())
    {
        title = input.kind == 1 ? L"Host" : L"Guest";
    }
    AddDynamicCameraGridTemplateField(settings, info.BindingHeadline, std::move(title));

    // Overrides and branding edit the document, and the phase fields of the runtime context are
    // rewritten below. Both are therefore copied, so that one slot's changes cannot leak into
    // whatever else uses the shared originals.
    MotionTemplateDocumentSnapshot document = *inputs.guestInfoDocument;
    ApplySourceLevelMotionTemplateOverrides(document, settings);
    MotionGraphicsRuntimeContext runtime = *inputs.runtimeContext;
    if (runtime.guestInfoPresentationActive && !info.Preview)
    {
        // Once hiding has lasted as long as the "Transition Out" storyboard, the graphic is gone
        // and the slot succeeds without it. With a 0.5 second storyboard, 0.3 seconds still draws
        // the exit and 0.5 seconds draws nothing. The duration is read after the overrides were
        // applied to the document.
        if (!runtime.guestInfoShowing &&
            runtime.guestInfoPhaseSeconds >= MotionTemplateStoryboardDurationSeconds(document, L"Transition Out"))
        {
            return Runtime::Providers::OkProviderResult();
        }
        // Phase 1 means showing and phase 2 means hiding. Settings and runtime context must agree
        // on it, and the clocks are replaced by the guest info ones so that the animation follows
        // the presentation.
        settings.activeEventElementId.clear();
        settings.playbackPhase = runtime.guestInfoShowing ? 1 : 2;
        runtime.phase = settings.playbackPhase;
        runtime.elapsedSeconds = runtime.guestInfoCycleSeconds;
        runtime.phaseElapsedSeconds = runtime.guestInfoPhaseSeconds;
    }
    const MotionResult branded = ApplyMotionTemplateCollectionBranding(document, inputs.renderContext->brandColors,
                                                                       inputs.renderContext->brandFont);
    if (branded.Failed())
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, branded.Message);
    }
    MotionSessionRenderDiagnostics diagnostics;
    MotionDesignerRenderSnapshot graphic = BuildMotionDocumentRenderSnapshot(document, settings, runtime, false, &diagnostics);
    if (graphic.Result.Failed())
    {
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                              L"native.07ca151ee5c4481f", graphic.Result.Message);
    }
    // Target 2 anchors to the camera frame, other values to the whole slot. They differ for
    // circles and squares: in a 400 by 300 slot the frame is only the centered 300 by 300 part.
    const bool media = info.AnchorTarget == 2;
    const double rx = media ? frame.X : slot.X;
    const double ry = media ? frame.Y : slot.Y;
    const double rw = media ? frame.Width : slot.Width;
    const double rh = media ? frame.Height : slot.Height;
    const double left = MarginFraction(info.MarginLeftPercent);
    const double right = MarginFraction(info.MarginRightPercent);
    const double top = MarginFraction(info.MarginTopPercent);
    const double bottom = MarginFraction(info.MarginBottomPercent);
    // Margins are fractions of the anchor region's own width and height. The floor of one keeps a
    // usable area even when opposite margins consume the whole region.
    const double aw = std::max(1.0, rw - rw * left - rw * right);
    const double ah = std::max(1.0, rh - rh * top - rh * bottom);
    double x0 = rx + rw * left;
    double y0 = ry + rh * top;
    // One scale for both axes preserves the graphic's proportions, so the tighter axis decides. A
    // 1920 by 1080 document in a 960 by 600 area has ratios 0.5 and about 0.556, so s is 0.5 and
    // the graphic is 960 by 540. The floors prevent division by a zero document size and keep the
    // scale positive.
    const double w = std::max<double>(1.0, inputs.documentWidth);
    const double h = std::max<double>(1.0, inputs.documentHeight);
    const double s = std::max(0.000001, std::min(aw / w, ah / h));
    // Distributes the space left over after scaling: 2 centers, 3 pushes to the right or bottom,
    // and other values stay at the left or top. With 60 units spare vertically, center adds 30 and
    // bottom adds 60.
    x0 += info.HorizontalAnchor == 2 ? (aw - s * w) / 2.0 : info.HorizontalAnchor == 3 ? aw - s * w : 0.0;
    y0 += info.VerticalAnchor == 2 ? (ah - s * h) / 2.0 : info.VerticalAnchor == 3 ? ah - s * h : 0.0;
    snapshot.Elements.reserve(snapshot.Elements.size() + graphic.Elements.size());
    for (MotionDesignerRenderElement& element : graphic.Elements)
    {
        PlaceGraphicElement(element, prefix, s, x0, y0, info);
        snapshot.Elements.push_back(std::move(element));
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace

// The index is widened before one is added, so the largest 32-bit index cannot wrap to slot 0. The
// closing "::" keeps the prefix of slot 1 from also matching slot 10.
std::wstring DynamicCameraGridSlotPrefix(std::uint32_t slotIndex)
{
    return L"dynamic-camera-grid-slot-" + std::to_wstring(static_cast<std::uint64_t>(slotIndex) + 1) + L"::";
}

bool DynamicCameraGridImagePathIsUsable(std::wstring_view path)
{
    const std::wstring trimmed = TrimWhitespace(path);
    std::string utf8;
    if (trimmed.empty() || !Core::Text::TryWideToUtf8(trimmed, utf8))
    {
        return false;
    }
    const std::filesystem::path file(utf8);
    // A path without a root directory would depend on the current directory, so it is refused
    // before the disk is touched.
    if (!file.has_root_directory())
    {
        return false;
    }
    // The error_code overload turns a missing file or an unreadable folder into false instead of
    // an exception during rendering.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::is_regular_file(status);
}

// Values that are blank after trimming count as missing, so the result is never empty. The
// initials on the identity card and the name field of the graphic both rely on this.
std::wstring DynamicCameraGridInputName(const SourceProviderGuestOnScreenInputSnapshot& input)
{
    std::wstring name = TrimWhitespace(input.displayName);
    if (name.empty())
    {
        name = TrimWhitespace(input.participantId);
    }
    if (name.empty())
    {
        name = input.kind == 1 ? L"Host" : L"Guest";
    }
    return name;
}

bool DynamicCameraGridElementIsCameraFrame(const MotionDesignerRenderElement& element)
{
    std::wstring kind = TrimLower(element.ElementKind);
    std::erase_if(kind, [](wchar_t c) { return c == L' ' || c == L'-' || c == L'_'; });
    return kind == L"dynamiccameraframe" || kind == L"cameraframe";
}

// Only the key is trimmed; the value is stored as given, even when empty. Existing entries with
// the same key are not replaced.
void AddDynamicCameraGridTemplateField(MotionTemplateSettings& settings, std::wstring_view key, std::wstring value)
{
    std::wstring trimmed = TrimWhitespace(key);
    if (!trimmed.empty())
    {
        settings.templateFieldValues.emplace_back(std::move(trimmed), std::move(value));
    }
}

// The grid and renderContext pointers must be set. The frame is built completely before anything
// is appended, and the same object later serves as the anchor region for the guest info graphic,
// so geometry changes belong before the first push.
SourceProviderResult AppendDynamicCameraGridSlotRenderElements(const DynamicCameraGridSlotInputs& inputs,
                                                               const Core::DynamicCameraGridSlotRect& slot,
                                                               std::uint32_t slotIndex,
                                                               const SourceProviderGuestOnScreenInputSnapshot& input,
                                                               MotionDesignerRenderSnapshot& snapshot, bool slotOccupied)
{
    const Core::DynamicCameraGridSettings& grid = *inputs.grid;
    const std::wstring prefix = DynamicCameraGridSlotPrefix(slotIndex);
    const Core::ApplicationThemePalette palette = Core::ResolveApplicationThemePalette(inputs.renderContext->appearanceTheme);
    const std::uint32_t background = palette[0];
    const std::uint32_t text = palette[1];
    const std::uint32_t accent = palette[2];
    // The card is 85 percent background and the avatar 75 percent, so the avatar carries more
    // accent and stands out against the card.
    const MotionDesignerRenderColor frameColor = Mix(background, 85, accent);
    const MotionDesignerRenderColor avatarColor = Mix(background, 75, accent);
    const MotionDesignerRenderColor textColor = Opaque(text);
    const std::wstring_view fitMode = grid.SlotFitMode != 0 ? L"Fit" : L"Fill";

    MotionDesignerRenderElement frame;
    frame.Id = prefix + L"__camera-frame";
    frame.ElementKind = L"Dynamic Camera Frame";
    frame.Kind = MotionDesignerRenderElementKindRectangle;
    frame.Visible = true;
    frame.X = slot.X;
    frame.Y = slot.Y;
    frame.Width = slot.Width;
    frame.Height = slot.Height;
    frame.Opacity = 1.0;
    frame.ImageFillOpacity = 1.0;
    frame.GradientEnabled = false;
    frame.ImageFillSizeMode = fitMode;
    frame.FillColor = frameColor;

    // An unoccupied slot never becomes an identity card, whatever its input says.
    const bool identity = slotOccupied && input.identityCard;
    if (!identity)
    {
        const std::wstring image =
            DynamicCameraGridImagePathIsUsable(input.imagePath) ? TrimWhitespace(input.imagePath) : std::wstring{};
        const std::wstring video = TrimWhitespace(input.videoSourceId);
        // Video takes precedence over the image, and only one of the two is set. If the camera is
        // off or the id is blank, the image is used; if that is unusable too, both stay empty,
        // which triggers the placeholder below.
        if (input.cameraEnabled && !video.empty())
        {
            frame.VideoSourceId = video;
        }
        else
        {
            frame.ImagePath = image;
        }
    }
    if (grid.ContainerShape == 1 || grid.ContainerShape == 2)
    {
        // Circles and squares take the largest centered square: a 400 by 300 slot gives side 300
        // and moves X by 50.
        const double side = std::max(1.0, std::min(frame.Width, frame.Height));
        frame.X += (frame.Width - side) / 2.0;
        frame.Y += (frame.Height - side) / 2.0;
        frame.Width = side;
        frame.Height = side;
    }
    double radius = 0.0;
    if (grid.ContainerShape == 1)
    {
        frame.Kind = MotionDesignerRenderElementKindCircle;
    }
    else
    {
        frame.Kind = grid.ContainerShape == 2 ? MotionDesignerRenderElementKindSquare : MotionDesignerRenderElementKindRectangle;
        if (grid.ContainerCornerStyle != 0)
        {
            // Dividing by 200 makes the percentage relative to half the shorter side: with a side
            // of 300, 100 percent gives a radius of 150 and 50 percent gives 75.
            radius = std::min(frame.Width, frame.Height) * grid.ContainerCornerRadiusPercent / 200.0;
        }
    }
    frame.CornerRadiusTopLeft = frame.CornerRadiusTopRight = frame.CornerRadiusBottomRight =
        frame.CornerRadiusBottomLeft = radius;
    frame.StrokeColor = {};
    frame.StrokeThickness = 0.0;
    // Taken after the square reduction, so the figure and avatar follow the visible frame rather
    // than the slot.
    const double m = std::min(frame.Width, frame.Height);

    if (!identity)
    {
        snapshot.Elements.push_back(frame);
        if (frame.VideoSourceId.empty() && frame.ImagePath.empty())
        {
            MotionDesignerRenderElement head;
            head.Id = prefix + L"__placeholder-head";
            head.Kind = MotionDesignerRenderElementKindEllipse;
            head.Visible = true;
            head.FillColor = textColor;
            // The figure scales with the shorter side. At 300 the head is 57 across and starts 69
            // above the middle, leaving a gap of 12 before the body, which is 114 by 69 and starts
            // at the middle.
            head.Width = head.Height = 0.19 * m;
            head.X = frame.X + (frame.Width - head.Width) / 2.0;
            head.Y = frame.Y + frame.Height / 2.0 - 0.23 * m;
            MotionDesignerRenderElement body = head;
            body.Id = prefix + L"__placeholder-body";
            body.Width = 0.38 * m;
            body.Height = 0.23 * m;
            body.X = frame.X + (frame.Width - body.Width) / 2.0;
            body.Y = frame.Y + frame.Height / 2.0;
            snapshot.Elements.push_back(std::move(head));
            snapshot.Elements.push_back(std::move(body));
        }
    }
    else
    {
        // The frame has neither video nor image at this point, so the copy is a plain background.
        // The frame itself is held back for the live video below.
        MotionDesignerRenderElement card = frame;
        card.Id = prefix + L"__identity-background";
        snapshot.Elements.push_back(card);

        MotionDesignerRenderElement avatar;
        avatar.Id = prefix + L"__identity-avatar";
        avatar.Kind = MotionDesignerRenderElementKindEllipse;
        avatar.Visible = true;
        // A size supplied by the layout wins; otherwise the avatar takes 0.42 of the shorter side,
        // so 300 gives 126.
        const double d = slot.AvatarSize > 0.0 ? slot.AvatarSize : 0.42 * m;
        avatar.Width = avatar.Height = d;
        avatar.X = frame.X + (frame.Width - d) / 2.0;
        avatar.Y = frame.Y + (frame.Height - d) / 2.0;
        avatar.FillColor = avatarColor;
        avatar.ImageFillSizeMode = L"Fill";
        avatar.ImagePath = DynamicCameraGridImagePathIsUsable(input.imagePath) ? input.imagePath : std::wstring{};
        snapshot.Elements.push_back(avatar);
        if (avatar.ImagePath.empty())
        {
            // Copying the avatar gives the text the same square box, so centered alignment puts
            // the initials in the middle of the circle.
            MotionDesignerRenderElement initials = avatar;
            initials.Id = prefix + L"__identity-initials";
            initials.Kind = MotionDesignerRenderElementKindText;
            initials.FillColor = textColor;
            initials.FontFamily = inputs.renderContext->brandFont;
            initials.FontSize = 0.32 * d;
            initials.FontWeight = 600;
            initials.HorizontalAlign = L"Center";
            initials.VerticalAlign = L"Center";
            initials.WordWrap = false;
            initials.Text = Initials(DynamicCameraGridInputName(input));
            snapshot.Elements.push_back(std::move(initials));
        }
        // The card gives way to video only when frames are flowing, a condition the plain frame
        // does not have. The frame is appended after the card and avatar, with a clear fill so
        // that it adds no background of its own over them.
        if (input.cameraEnabled && input.videoFlowing && !input.videoSourceId.empty())
        {
            frame.FillColor = {0.0, 0.0, 0.0, 0.0};
            frame.VideoSourceId = input.videoSourceId;
            snapshot.Elements.push_back(frame);
        }
    }
    // The graphic is optional: with any of the three missing, the slot is complete as it stands.
    if (inputs.guestInfoPackage == nullptr || inputs.guestInfoDocument == nullptr || inputs.guestInfo == nullptr)
    {
        return Runtime::Providers::OkProviderResult();
    }
    return AppendGuestInfoGraphic(inputs, slot, frame, prefix, input, snapshot);
}

} // namespace Orvex::Native::Motion::Sources
