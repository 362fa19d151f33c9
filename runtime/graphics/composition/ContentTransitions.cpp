/*
 * Reads the settings of a transition between two pictures and turns them, for a given progress,
 * into a list of layers to draw. Settings are read under a key prefix and mostly limited to valid
 * ranges, giving a plan that holds no progress of its own. Composing then eases the progress and
 * places the outgoing picture as content 0 and the incoming one as content 1. Luma and shader
 * transitions add no layers; they fill a transition snapshot and set a flag. Nothing is kept
 * between calls, so each frame can be composed from the plan alone.
 */
#include "runtime/graphics/composition/ContentTransitions.h"

#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/MoveItemInterpolation.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics
{

// This and LoadShaderTransitionSettings are mirror images. A setting added to only one of them is
// lost on the way through the effect parameters.
void StoreShaderTransitionSettings(const GraphicsShaderTransitionSettings& settings,
                                   GraphicsTransitionEffectParameters& effect) noexcept
{
    effect.shaderPreset = settings.Preset;
    effect.swapReflection = settings.SwapReflection;
    effect.swapPerspective = settings.SwapPerspective;
    effect.swapDepth = settings.SwapDepth;
    effect.diffuseSamples = settings.DiffuseSamples;
    effect.swapBackgroundColor = settings.SwapBackgroundArgb;
    effect.pageColor = settings.PageColorArgb;
    effect.pageTransparency = settings.PageTransparency;
    effect.pixelPower = settings.PixelPower;
    effect.pixelCenterX = settings.PixelCenterX;
    effect.pixelCenterY = settings.PixelCenterY;
    effect.zoomStrength = settings.ZoomStrength;
}

// Values are copied as they are; the range limits are applied in ShaderTransitionSettings, when
// the settings are read.
GraphicsShaderTransitionSettings LoadShaderTransitionSettings(const GraphicsTransitionEffectParameters& effect) noexcept
{
    GraphicsShaderTransitionSettings settings;
    settings.Preset = effect.shaderPreset;
    settings.SwapReflection = effect.swapReflection;
    settings.SwapPerspective = effect.swapPerspective;
    settings.SwapDepth = effect.swapDepth;
    settings.DiffuseSamples = effect.diffuseSamples;
    settings.SwapBackgroundArgb = effect.swapBackgroundColor;
    settings.PageColorArgb = effect.pageColor;
    settings.PageTransparency = effect.pageTransparency;
    settings.PixelPower = effect.pixelPower;
    settings.PixelCenterX = effect.pixelCenterX;
    settings.PixelCenterY = effect.pixelCenterY;
    settings.ZoomStrength = effect.zoomStrength;
    return settings;
}

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;

// These numbers are compared with the stored TransitionKind setting, so renumbering them changes
// what existing settings mean. The gap at 6 is deliberate: that value is replaced by a fade on
// reading.
enum : std::uint32_t
{
    KindCut = 1,
    KindFade = 2,
    KindSwipe = 3,
    KindSlide = 4,
    KindMove = 5,
    KindFadeToColor = 7,
    KindLumaWipe = 8,
    KindShader = 9,
};

// Scale and slide are handled alike here, as an offset at full opacity. A type outside this list
// gives a still, opaque layer.
enum : std::uint32_t
{
    MoveTypeCut = 1,
    MoveTypeFade = 2,
    MoveTypeScale = 3,
    MoveTypeSlide = 4,
};

// NaN counts as the lower end.
double ClampOrLow(double value, double low, double high) noexcept
{
    // The check comes first because std::clamp returns a NaN unchanged, and it would then spread
    // into positions and opacities.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

std::int32_t ClampInteger(std::int64_t value, std::int64_t low, std::int64_t high) noexcept
{
    // Clamping in 64 bits before narrowing keeps a huge value from wrapping round. The bounds
    // themselves must fit in 32 bits.
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

std::wstring Key(std::wstring_view prefix, std::wstring_view name)
{
    std::wstring key;
    key.reserve(prefix.size() + name.size());
    key.append(prefix).append(name);
    return key;
}

TransitionDrawLayer Layer(std::uint32_t content, double width, double height, const TransitionPicture& picture,
                          double dx, double dy, double opacity)
{
    // A picture that isn't present still yields a layer with its content and opacity set; only the
    // vertices stay at their defaults.
    TransitionDrawLayer layer;
    layer.Content = content;
    layer.Opacity = opacity;
    if (picture.Present)
    {
        layer.Vertices = PixelRectVertices(width, height, picture.Left + dx, picture.Top + dy, picture.Right + dx,
                                           picture.Bottom + dy);
    }
    return layer;
}

// The incoming picture cut to the part of the target a swipe has revealed.
void AppendSwipeLayer(ContentTransitionDrawPlan& draw, const ContentTransitionPlan& plan, double width,
                      double height, const TransitionPicture& picture, double eased)
{
    double x0 = 0.0;
    double x1 = width;
    double y0 = 0.0;
    double y1 = height;
    // Swiping in reveals from the leading edge of the direction, swiping out from the other.
    const bool fromStart = (plan.Direction == 1 || plan.Direction == 3) == plan.SwipeIn;
    const bool horizontal = plan.Direction == 1 || plan.Direction == 2;
    // The references pick the axis, so the branches below move one edge of the revealed area and
    // the other axis keeps its full extent.
    double& low = horizontal ? x0 : y0;
    double& high = horizontal ? x1 : y1;
    const double extent = horizontal ? width : height;
    // With direction 1, a width of 1920 and an eased progress of 0.25, swiping in reveals 0 to 480
    // and swiping out reveals 1440 to 1920.
    if (fromStart)
    {
        high = eased * extent;
    }
    else
    {
        low = (1.0 - eased) * extent;
    }
    if (!picture.Present)
    {
        return;
    }
    const double left = std::max(x0, picture.Left);
    const double top = std::max(y0, picture.Top);
    const double right = std::min(x1, picture.Right);
    const double bottom = std::min(y1, picture.Bottom);
    // An empty overlap adds no layer, as at the very start of a swipe. Passing this test also
    // means the picture has a positive width and height, which the divisions below need.
    if (!(right > left && bottom > top))
    {
        return;
    }
    const double pw = picture.Right - picture.Left;
    const double ph = picture.Bottom - picture.Top;
    TransitionDrawLayer layer;
    layer.Content = 1;
    layer.Opacity = 1.0;
    // The last four values are the cut edges as fractions of the picture, so it is uncovered in
    // place and not squeezed. For a picture from 0 to 1920 cut at 480, the horizontal range is 0
    // to 0.25.
    layer.Vertices = PixelRectVertices(width, height, left, top, right, bottom, (left - picture.Left) / pw,
                                       (top - picture.Top) / ph, (right - picture.Left) / pw,
                                       (bottom - picture.Top) / ph);
    draw.Layers.push_back(layer);
}

void AppendMoveLayers(ContentTransitionDrawPlan& draw, const GraphicsMoveTransitionSettings& move, double width,
                      double height, const TransitionPicture& outgoing, const TransitionPicture& incoming, double p)
{
    // The two sides have separate easings, both applied to the plain progress, so one picture can
    // be ahead of the other.
    const double appearing = Composition::EaseMoveProgress(p, move.appearingEasing, move.appearingEasingFunction);
    const double disappearing =
        Composition::EaseMoveProgress(p, move.disappearingEasing, move.disappearingEasingFunction);
    const double switchPoint = ClampOrLow(move.switchPointPercent / 100.0, 0.0, 1.0);
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const auto moves = [](std::uint32_t type) { return type == MoveTypeScale || type == MoveTypeSlide; };

    // A cut tests the uneased progress against the switch point. The incoming side uses the
    // opposite test, so when both sides cut, exactly one picture is opaque at any progress, and at
    // the switch point itself it is the incoming one.
    double opacity = move.disappearingTransitionType == MoveTypeFade  ? 1.0 - disappearing
                     : move.disappearingTransitionType == MoveTypeCut ? (p < switchPoint ? 1.0 : 0.0)
                                                                      : 1.0;
    std::pair<double, double> offset{};
    // The outgoing offset grows from zero to its full distance, so the picture starts in place and
    // leaves.
    if (moves(move.disappearingTransitionType))
    {
        offset = MoveOffset(move.disappearingPosition, move.disappearingCustomX, move.disappearingCustomY, w, h,
                            disappearing, false);
    }
    draw.Layers.push_back(Layer(0, width, height, outgoing, offset.first, offset.second, opacity));

    opacity = move.appearingTransitionType == MoveTypeFade  ? appearing
              : move.appearingTransitionType == MoveTypeCut ? (switchPoint <= p ? 1.0 : 0.0)
                                                            : 1.0;
    // The reset matters: without it an incoming picture that only fades or cuts would inherit the
    // outgoing picture's offset.
    offset = {};
    if (moves(move.appearingTransitionType))
    {
        // Passing true reverses the path, so the incoming picture starts at the full distance and
        // comes to rest at zero.
        offset = MoveOffset(move.appearingPosition, move.appearingCustomX, move.appearingCustomY, w, h, appearing,
                            true);
    }
    draw.Layers.push_back(Layer(1, width, height, incoming, offset.first, offset.second, opacity));
}

} // namespace

GraphicsShaderTransitionSettings ShaderTransitionSettings(const SceneRenderSource& source, std::wstring_view keyPrefix)
{
    GraphicsShaderTransitionSettings settings;
    // A real setting passes through ClampOrLow, so a NaN becomes the lower bound and not the
    // fallback.
    const auto real = [&](std::wstring_view name, double fallback, double low, double high) {
        return ClampOrLow(Settings::Double(source, Key(keyPrefix, name), fallback), low, high);
    };
    const auto integer = [&](std::wstring_view name, std::int64_t fallback) {
        return Settings::Int64(source, Key(keyPrefix, name), fallback);
    };
    const std::int64_t preset = integer(L"Preset", 1);
    // The range is settled in 64 bits before the cast: 40 becomes 17, and 0 or a negative number
    // becomes 1.
    settings.Preset = preset > 17 ? 17 : preset < 2 ? 1 : static_cast<std::int32_t>(preset);
    settings.SwapReflection = real(L"SwapReflection", 0.4, 0.0, 1.0);
    settings.SwapPerspective = real(L"SwapPerspective", 0.2, 0.0, 1.0);
    settings.SwapDepth = real(L"SwapDepth", 3.0, 1.0, 10.0);
    settings.DiffuseSamples = ClampInteger(integer(L"DiffuseSamples", 10), 2, 100);
    // The cast keeps the low 32 bits, so a colour stored as a negative number still works: -1
    // becomes 0xFFFFFFFF.
    settings.SwapBackgroundArgb = static_cast<std::uint32_t>(integer(L"SwapBackgroundArgb", 0xFF000000));
    settings.PageColorArgb = static_cast<std::uint32_t>(integer(L"PageColorArgb", 0xFFFFFFFF));
    settings.PageTransparency = real(L"PageTransparency", 0.5, 0.0, 1.0);
    settings.PixelPower = real(L"PixelPower", 3.0, 0.5, 8.0);
    settings.PixelCenterX = real(L"PixelCenterX", 0.5, 0.0, 1.0);
    settings.PixelCenterY = real(L"PixelCenterY", 0.5, 0.0, 1.0);
    settings.ZoomStrength = real(L"ZoomStrength", 0.3, 0.0, 1.5);
    return settings;
}

// The prefix lets one source hold several sets of transition settings. The duration is not read
// here; a caller that needs it sets it afterwards, as BuildContentTransitionPlan does.
ContentTransitionPlan ReadContentTransitionSettings(const SceneRenderSource& source, std::wstring_view keyPrefix,
                                                    std::int64_t defaultKind)
{
    ContentTransitionPlan plan;
    const auto integer = [&](std::wstring_view name, std::int64_t fallback) {
        return Settings::Int64(source, Key(keyPrefix, name), fallback);
    };
    const auto real = [&](std::wstring_view name, double fallback) {
        return Settings::Double(source, Key(keyPrefix, name), fallback);
    };
    const auto flag = [&](std::wstring_view name, bool fallback) {
        return Settings::Boolean(source, Key(keyPrefix, name), fallback);
    };
    // The default kind goes through the same check as a stored one, so an invalid default also
    // ends up as a fade.
    const std::int64_t kind = integer(L"TransitionKind", defaultKind);
    // A stinger has no clip here and plays as a fade.
    plan.Kind = kind >= 1 && kind <= 9 && kind != 6 ? static_cast<std::uint32_t>(kind) : KindFade;
    plan.Easing = integer(L"TransitionEasing", 1);
    const std::int64_t direction = integer(L"TransitionDirection", 1);
    // Only 2, 3 and 4 are kept and anything else becomes 1, so later code can rely on a direction
    // from 1 to 4.
    plan.Direction = direction >= 2 && direction <= 4 ? static_cast<std::uint32_t>(direction) : 1u;
    plan.SwipeIn = flag(L"TransitionSwipeIn", true);
    plan.FadeColorArgb = static_cast<std::uint32_t>(integer(L"TransitionFadeColorArgb", 0xFF000000));
    plan.SwitchPoint = ClampOrLow(real(L"TransitionSwitchPoint", 0.5), 0.0, 1.0);
    const std::int64_t pattern = integer(L"TransitionLumaPattern", 1);
    // The pattern is checked before it is narrowed to 8 bits; otherwise 258 would turn into
    // pattern 2.
    plan.LumaPattern = (pattern >= 2 && pattern <= 5) || pattern == 100 ? static_cast<std::uint8_t>(pattern) : 1;
    // A path that can't be converted is cleared, so no partly converted text stays in the plan.
    if (!Core::Text::TryWideToUtf8(Settings::Text(source, Key(keyPrefix, L"TransitionLumaCustomImagePath"), L""),
                                   plan.LumaCustomImagePath))
    {
        plan.LumaCustomImagePath.clear();
    }
    plan.LumaInvert = flag(L"TransitionLumaInvert", false);
    plan.LumaSoftness = ClampOrLow(real(L"TransitionLumaSoftness", 0.03), 0.0, 1.0);
    // The prefixes add up: with the prefix used by BuildContentTransitionPlan, the preset is read
    // from __orvexRuntimeContentShaderPreset.
    plan.ShaderSettings = ShaderTransitionSettings(source, Key(keyPrefix, L"Shader"));

    // The move settings are taken as read; the workspace keeps them in their ranges.
    GraphicsMoveTransitionSettings& move = plan.MoveSettings;
    const auto code = [&](std::wstring_view name, std::uint32_t fallback) {
        return static_cast<std::uint32_t>(integer(name, fallback));
    };
    // Each fallback is the field's own default from the settings type, so the defaults are kept in
    // one place. The switch point is limited later, in AppendMoveLayers.
    move.switchPointPercent = real(L"MoveSwitchPointPercent", move.switchPointPercent);
    move.appearingEasing = code(L"MoveAppearingEasing", move.appearingEasing);
    move.disappearingEasing = code(L"MoveDisappearingEasing", move.disappearingEasing);
    move.appearingEasingFunction = code(L"MoveAppearingEasingFunction", move.appearingEasingFunction);
    move.disappearingEasingFunction = code(L"MoveDisappearingEasingFunction", move.disappearingEasingFunction);
    move.appearingTransitionType = code(L"MoveAppearingTransitionType", move.appearingTransitionType);
    move.disappearingTransitionType = code(L"MoveDisappearingTransitionType", move.disappearingTransitionType);
    move.appearingPosition = code(L"MoveAppearingPosition", move.appearingPosition);
    move.disappearingPosition = code(L"MoveDisappearingPosition", move.disappearingPosition);
    move.appearingCustomX = real(L"MoveAppearingCustomX", move.appearingCustomX);
    move.appearingCustomY = real(L"MoveAppearingCustomY", move.appearingCustomY);
    move.disappearingCustomX = real(L"MoveDisappearingCustomX", move.disappearingCustomX);
    move.disappearingCustomY = real(L"MoveDisappearingCustomY", move.disappearingCustomY);
    return plan;
}

ContentTransitionPlan BuildContentTransitionPlan(const SceneRenderSource& source)
{
    ContentTransitionPlan plan = ReadContentTransitionSettings(source, L"__orvexRuntimeContent", KindFade);
    const std::int64_t duration = Settings::Int64(source, L"__orvexRuntimeContentTransitionDurationMs", 0);
    // Zero and negative durations both become 0, so the plan never carries a negative length.
    plan.DurationMilliseconds = duration < 1 ? 0 : duration;
    return plan;
}

double ApplyTransitionEasing(std::int64_t easing, double progress) noexcept
{
    const double x = ClampOrLow(progress, 0.0, 1.0);
    // At 0.25 the results are 0.0625 for 2, 0.4375 for 3, 0.125 for 4 and 0.25 for any other code.
    // All curves start at 0 and end at 1, and the two halves of 4 meet at 0.5.
    switch (easing)
    {
    case 2: return x * x;
    case 3: return 1.0 - (1.0 - x) * (1.0 - x);
    case 4: return x < 0.5 ? 2.0 * x * x : 1.0 - (2.0 - 2.0 * x) * (2.0 - 2.0 * x) / 2.0;
    default: return x;
    }
}

// The vector points to the side the incoming picture starts from, with y growing downwards: 1 is
// left, 2 right, 3 above and 4 below. An unknown direction counts as left.
std::pair<double, double> DirectionVector(std::uint32_t direction) noexcept
{
    switch (direction)
    {
    case 2: return {1.0, 0.0};
    case 3: return {0.0, -1.0};
    case 4: return {0.0, 1.0};
    default: return {-1.0, 0.0};
    }
}

std::pair<double, double> MoveOffset(std::uint32_t position, double customX, double customY, std::uint32_t width,
                                     std::uint32_t height, double progress, bool reverse) noexcept
{
    using namespace Composition;
    // The clamp keeps an easing that overshoots from carrying the picture past either end of its
    // path.
    const double clamped = ClampOrLow(progress, 0.0, 1.0);
    const double f = reverse ? 1.0 - clamped : clamped;
    const double w = width;
    const double h = height;
    // These starting values also serve a position not listed below, which therefore moves by the
    // left edge.
    double x = -w;
    double y = 0.0;
    switch (position)
    {
    case PositionTopLeft: x = -w; y = -h; break;
    case PositionTopCenter:
    case PositionTop: x = 0.0; y = -h; break;
    case PositionTopRight: x = w; y = -h; break;
    case PositionCenterRight:
    case PositionRight: x = w; y = 0.0; break;
    case PositionBottomRight: x = w; y = h; break;
    case PositionBottomCenter:
    case PositionBottom: x = 0.0; y = h; break;
    case PositionBottomLeft: x = -w; y = h; break;
    // A custom offset is in the same units as the width and height and is scaled by the progress
    // like the others. With x at 300 and progress 0.5, the picture is moved by 150.
    case PositionCustom: x = customX; y = customY; break;
    default: break;
    }
    return {x * f, y * f};
}

ContentTransitionDrawPlan ComposeContentTransition(const ContentTransitionPlan& plan, double width, double height,
                                                   const TransitionPicture& outgoing,
                                                   const TransitionPicture& incoming, double progress)
{
    ContentTransitionDrawPlan draw;
    const double p = ClampOrLow(progress, 0.0, 1.0);
    const double e = ApplyTransitionEasing(plan.Easing, p);
    // The end is handled before the switch, so every kind finishes on the plain incoming picture,
    // with no luma or shader pass and no leftover offset or rounding error. A cut shows it from
    // the first frame.
    if (p >= 1.0 || plan.Kind == KindCut)
    {
        draw.Layers.push_back(Layer(1, width, height, incoming, 0.0, 0.0, 1.0));
        return draw;
    }
    switch (plan.Kind)
    {
    case KindSwipe:
        // The outgoing picture is added first and stays whole; the revealed part of the incoming
        // one comes after it in the list.
        draw.Layers.push_back(Layer(0, width, height, outgoing, 0.0, 0.0, 1.0));
        AppendSwipeLayer(draw, plan, width, height, incoming, e);
        break;
    case KindSlide:
    {
        const auto [dx, dy] = DirectionVector(plan.Direction);
        // Both pictures move by the same amount, so their edges stay together when they fill the
        // target. With direction 1, a width of 1920 and an eased progress of 0.25, the outgoing
        // one is at 480 and the incoming one at -1440, so its right edge is at 480.
        draw.Layers.push_back(Layer(0, width, height, outgoing, -dx * width * e, -dy * height * e, 1.0));
        draw.Layers.push_back(
            Layer(1, width, height, incoming, dx * width * (1.0 - e), dy * height * (1.0 - e), 1.0));
        break;
    }
    // A move gets the uneased progress because it applies its own two easings; the plan's easing
    // would otherwise be added on top.
    case KindMove: AppendMoveLayers(draw, plan.MoveSettings, width, height, outgoing, incoming, p); break;
    case KindFadeToColor:
    {
        // Keeping the switch point away from 0 and 1 prevents a division by zero in the two
        // fractions below.
        const double s = ClampOrLow(plan.SwitchPoint, 0.0001, 0.9999);
        draw.FadeColorArgb = plan.FadeColorArgb;
        // The colour reaches full opacity at the switch point, which hides the change of picture.
        // With a switch point of 0.5, the colour is at 0.5 over the outgoing picture at 0.25, and
        // at 0.5 over the incoming one at 0.75.
        if (e < s)
        {
            draw.Layers.push_back(Layer(0, width, height, outgoing, 0.0, 0.0, 1.0));
            draw.ColorOpacity = std::min(e / s, 1.0);
        }
        else
        {
            draw.Layers.push_back(Layer(1, width, height, incoming, 0.0, 0.0, 1.0));
            draw.ColorOpacity = std::min((1.0 - e) / (1.0 - s), 1.0);
        }
        break;
    }
    case KindLumaWipe:
    {
        // The flag tells the caller to use the snapshot, since the layer list stays empty. The
        // progress stored in it is already eased and must not be eased again.
        draw.UsesLuma = true;
        GraphicsTransitionSnapshot& luma = draw.LumaTransition;
        luma.active = true;
        luma.kind = KindLumaWipe;
        luma.progress = e;
        luma.lumaPattern = plan.LumaPattern;
        // The plan holds the path as UTF-8 and the snapshot as wide text. If the conversion fails,
        // the path is left empty.
        if (!Core::Text::TryUtf8ToWide(plan.LumaCustomImagePath, luma.lumaCustomImagePath))
        {
            luma.lumaCustomImagePath.clear();
        }
        luma.effect.lumaInvert = plan.LumaInvert ? 1 : 0;
        luma.effect.lumaSoftness = plan.LumaSoftness;
        break;
    }
    case KindShader:
        // As with the luma wipe, the layer list stays empty and the snapshot carries the eased
        // progress along with the settings.
        draw.UsesShader = true;
        draw.ShaderTransition.active = true;
        draw.ShaderTransition.kind = KindShader;
        draw.ShaderTransition.progress = e;
        StoreShaderTransitionSettings(plan.ShaderSettings, draw.ShaderTransition.effect);
        break;
    // This is the cross-fade, and it also takes any kind without a case of its own. The two
    // opacities add up to 1.
    default:
        draw.Layers.push_back(Layer(0, width, height, outgoing, 0.0, 0.0, 1.0 - e));
        draw.Layers.push_back(Layer(1, width, height, incoming, 0.0, 0.0, e));
        break;
    }
    return draw;
}

ContentTransitionDrawPlan BuildContentTransitionDrawPlan(const ContentTransitionPlan& plan, std::uint32_t width,
                                                         std::uint32_t height, double progress)
{
    // A zero size is raised to 1, so the target rectangle always has an area to scale the vertices
    // by.
    const double w = std::max(width, 1u);
    const double h = std::max(height, 1u);
    // Both pictures cover the whole target here. Pictures with their own placement go to
    // ComposeContentTransition directly.
    const TransitionPicture full{0.0, 0.0, w, h, true};
    return ComposeContentTransition(plan, w, h, full, full, progress);
}

} // namespace Orvex::Native::Graphics::GeneratedSources
