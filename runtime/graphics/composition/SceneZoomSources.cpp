/*
 * Turns pointer events and source settings into the magnification of scene zoom sources.
 * BuildDisplayCommands maps an event on a display to commands for the zoom sources of the scene
 * shown there, Queue parks a command under its source id, and Resolve applies the waiting ones in
 * order and moves the animation on to the given time. Zoom level, cursor and marker are kept per
 * source and so shared by its instances, while progress, anchor and focus are kept per instance
 * key. Times are in seconds, and positions are fractions from 0 to 1.
 */
#include "runtime/graphics/composition/SceneZoomSources.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Graphics::SceneZoomSources
{
namespace
{

// Keeps the ids in an instance key apart: without it, ids "a" and "bc" would give the same key as
// "ab" and "c".
constexpr wchar_t kKeySeparator = L'\x1F';
// A pulse of the cursor marker: it fades in over the first 0.08 s and out over the
// last 0.22 s of 0.6 s.
constexpr double kMarkerPulseSeconds = 0.6;
constexpr double kMarkerFadeInSeconds = 0.08;
constexpr double kMarkerFadeOutSeconds = 0.22;
// Cursor moves below this (normalised) do not count as activity.
constexpr double kCursorMoveThreshold = 2.5e-4;
// The longest step, in seconds, that animation and following take in one call. After a stall of 2
// s they move on by 0.25 s only.
constexpr double kMaximumFrameStep = 0.25;

// Clamps in 64 bits before narrowing, so a negative setting becomes 0 and a huge one becomes the
// maximum instead of wrapping round.
std::uint32_t ClampedMilliseconds(const SceneRenderSource& source, std::wstring_view key, std::int64_t fallback,
                                  std::int64_t maximum) noexcept
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(SourceSettings::Int64(source, key, fallback), 0, maximum));
}

// The literals are lower case, so the text is normalised first. Unknown or empty text means
// following the cursor.
Anchor ParseAnchor(const std::wstring& text)
{
    const std::wstring anchor = SourceSettings::TrimLower(text);
    if (anchor == L"canvas center" || anchor == L"center")
    {
        return Anchor::CanvasCenter;
    }
    if (anchor == L"cursor static")
    {
        return Anchor::CursorStatic;
    }
    return Anchor::CursorFollow;
}

bool ShowsZoomSource(const SceneRenderState& state, const SceneRenderItem& item)
{
    const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
    return source != nullptr && IsSceneZoomSource(static_cast<std::uint32_t>(source->sourceType));
}

bool SpotlightActive(const SceneRenderScene& scene) noexcept
{
    return scene.spotlightFramed != 0;
}

// Present in the scene: not hidden away by an active spotlight.
bool PresentUnderSpotlight(const SceneRenderScene& scene, const SceneRenderItem& item) noexcept
{
    return !SpotlightActive(scene) || item.spotlighted;
}

double Clamp01(double value) noexcept
{
    return std::clamp(value, 0.0, 1.0);
}

// The minimum is applied last and so wins should the limits ever cross, a case in which std::clamp
// would be undefined.
double LimitZoom(double zoom, const Settings& settings) noexcept
{
    return std::max(std::min(zoom, settings.wheelZoomMaximum), settings.wheelZoomMinimum);
}

// Changes the input shared by the instances of a source. The time is that of the Resolve call that
// applies the command, not that of the pointer event.
void ApplyCommand(Registry::SourceInput& input, const Command& command, const Settings& settings, double time) noexcept
{
    switch (command.kind)
    {
    case ToggleFollow: input.follow = !input.follow; break;
    case ZoomStep:
        // Only the sign of the value counts: with the default steps, deltas of 1 and 120 both take
        // a zoom of 2.0 to 2.2. Zero counts as zooming in.
        input.zoom += command.value >= 0.0 ? settings.wheelZoomInStep : -settings.wheelZoomOutStep;
        input.zoom = LimitZoom(input.zoom, settings);
        // From now on Resolve keeps this zoom instead of setting it back to zoomFactor.
        input.wheelOverride = true;
        break;
    case SetCursor:
    {
        const double x = Clamp01(command.x);
        const double y = Clamp01(command.y);
        // The first known position counts as a move. A smaller shift is still stored below, but
        // does not restart the idle timeout.
        if (!input.cursorKnown || std::abs(x - input.cursorX) >= kCursorMoveThreshold ||
            std::abs(y - input.cursorY) >= kCursorMoveThreshold)
        {
            input.lastCursorMove = time;
        }
        input.cursorX = x;
        input.cursorY = y;
        input.cursorKnown = true;
        break;
    }
    case PulseMarker:
        input.markerX = Clamp01(command.x);
        input.markerY = Clamp01(command.y);
        input.markerTime = time;
        break;
    default: break;
    }
}

} // namespace

bool IsSceneZoomSource(std::uint32_t sourceType) noexcept
{
    return sourceType == static_cast<std::uint32_t>(Core::SourceType::SceneZoom);
}

// Reads the settings afresh on each call and forces numbers into their ranges, so Resolve can
// divide and clamp with them without further checks.
Settings BuildSettings(const SceneRenderSource& source)
{
    namespace S = SourceSettings;
    Settings settings;
    settings.zoomEnabled = S::Boolean(source, L"zoomEnabled", false);
    settings.anchor = ParseAnchor(S::Text(source, L"anchor", L"Cursor Follow"));
    settings.zoomFactor = std::clamp(S::Double(source, L"zoomFactor", 2.0), 1.0, 8.0);
    settings.wheelZoomInStep = std::clamp(S::Double(source, L"wheelZoomInStep", 0.2), 0.01, 2.0);
    settings.wheelZoomOutStep = std::clamp(S::Double(source, L"wheelZoomOutStep", 0.2), 0.01, 2.0);
    settings.wheelZoomMinimum = std::clamp(S::Double(source, L"wheelZoomMinimum", 1.0), 1.0, 19.0);
    // The lower bound depends on the minimum just read. As that is at most 19.0, the bound is at
    // most 19.1 and stays below 20.0, which std::clamp needs.
    settings.wheelZoomMaximum =
        std::clamp(S::Double(source, L"wheelZoomMaximum", 5.0), settings.wheelZoomMinimum + 0.1, 20.0);
    settings.animationInMilliseconds = ClampedMilliseconds(source, L"animationInMilliseconds", 180, 5000);
    settings.animationOutMilliseconds = ClampedMilliseconds(source, L"animationOutMilliseconds", 320, 5000);
    settings.followSpeed = std::clamp(S::Double(source, L"followSpeed", 8.0), 0.1, 40.0);
    settings.centerCursorUntilEdge = S::Boolean(source, L"centerCursorUntilEdge", true);
    settings.mouseIdleTimeoutMilliseconds = ClampedMilliseconds(source, L"mouseIdleTimeoutMilliseconds", 0, 60000);
    settings.showCursorMarker = S::Boolean(source, L"showCursorMarker", false);
    settings.showMarkerWhenNotZoomed = S::Boolean(source, L"showMarkerWhenNotZoomed", false);
    settings.markerColor = S::Rgba(source, L"markerColor", 0xff0000ffu);
    settings.markerSize = static_cast<std::uint32_t>(std::clamp<std::int64_t>(S::Int64(source, L"markerSize", 26), 6, 256));
    const std::int64_t thickness = S::Int64(source, L"markerThickness", 4);
    // The limit keeps the thickness below half the marker size: 26 allows up to 12. The smallest
    // size, 6, still allows 2, so the unsigned subtraction cannot wrap.
    settings.markerThickness =
        thickness <= 0 ? 1u
                       : static_cast<std::uint32_t>(std::min<std::int64_t>(thickness, settings.markerSize / 2 - 1));
    return settings;
}

// Tells whether a command aimed at the preview scene would find an enabled zoom source there. It
// changes nothing; the caller still has to queue the command.
bool CanApplyPreviewCommand(const SceneRenderState& state, const Command& command)
{
    if (!state.displayPointerInputEnabled || command.sourceId.empty() || state.previewSceneId.empty() ||
        state.layoutId.empty())
    {
        return false;
    }
    const SceneRenderSource* source = Composition::FindSource(state, command.sourceId);
    if (source == nullptr || !IsSceneZoomSource(static_cast<std::uint32_t>(source->sourceType)))
    {
        return false;
    }
    const Settings settings = BuildSettings(*source);
    // A pulse needs the marker switched on, and toggling follow matters only for the cursor-follow
    // anchor, since Resolve ignores the flag for the others.
    if (!settings.zoomEnabled || (command.kind == PulseMarker && !settings.showCursorMarker) ||
        (command.kind == ToggleFollow && settings.anchor != Anchor::CursorFollow))
    {
        return false;
    }
    const SceneRenderScene* scene = Composition::FindScene(state, state.layoutId, state.previewSceneId);
    if (scene == nullptr)
    {
        return false;
    }
    // Items inside a group do not count, just as in BuildStackEntries. The item's visible flag is
    // not asked, so a hidden zoom item will do.
    return std::any_of(scene->items.begin(), scene->items.end(), [&](const SceneRenderItem& item) {
        return item.parentGroupItemId.empty() && item.sourceId == command.sourceId &&
               PresentUnderSpotlight(*scene, item);
    });
}

std::vector<Command> BuildDisplayCommands(const SceneRenderState& state, const DisplayInput& input)
{
    std::vector<Command> commands;
    if (!state.displayPointerInputEnabled || input.displayKind != 1 || input.feed.kind != 1 || input.width == 0 ||
        input.height == 0 ||
        (input.eventKind != PointerMoved && input.eventKind != PointerPressed && input.eventKind != WheelTurned))
    {
        return commands;
    }
    // Layout and scene fall back separately, so a feed naming only a scene is looked up on the
    // active layout.
    const SceneRenderScene* scene =
        Composition::FindScene(state, input.feed.layoutId.empty() ? state.layoutId : input.feed.layoutId,
                               input.feed.sceneId.empty() ? state.previewSceneId : input.feed.sceneId);
    if (scene == nullptr)
    {
        return commands;
    }
    const Composition::SceneViewport viewport =
        Composition::FittedTargetViewport(*scene, input.width, input.height, input.scale, false);
    const double left = viewport.X;
    const double top = viewport.Y;
    // The finite check is needed because NaN would pass all four comparisons. Points beside the
    // picture give no commands, while its edges still count as inside.
    if (!std::isfinite(input.x) || !std::isfinite(input.y) || input.x < left || input.y < top ||
        input.x > left + viewport.Width || input.y > top + viewport.Height)
    {
        return commands;
    }
    // With the picture starting at 100 and 800 wide, a pointer at 300 gives 0.25. The lower limit
    // of 1.0 avoids dividing by zero for an empty viewport.
    const double x = Clamp01((input.x - left) / std::max<double>(viewport.Width, 1.0));
    const double y = Clamp01((input.y - top) / std::max<double>(viewport.Height, 1.0));

    // Source ids already served. Two items showing the same source must not each add a wheel step,
    // as they share one zoom. The views point into the state, which outlives this set.
    std::unordered_set<std::wstring_view> handled;
    for (const StackEntry& entry : BuildStackEntries(state, *scene))
    {
        if (!entry.zoomSource)
        {
            continue;
        }
        const SceneRenderSource* source = Composition::FindSource(state, entry.item->sourceId);
        if (source == nullptr || !SourceSettings::Boolean(*source, L"zoomEnabled", false) ||
            !handled.insert(source->id).second)
        {
            continue;
        }
        // Sent for presses and wheel turns too, so the cursor is known even if no move came
        // before.
        commands.push_back({source->id, SetCursor, 0.0, x, y});
        // A delta of 0 must not be sent on, because ApplyCommand would take it for a step inwards.
        if (input.eventKind == WheelTurned && input.wheelDelta != 0)
        {
            commands.push_back({source->id, ZoomStep, static_cast<double>(input.wheelDelta), x, y});
        }
        else if (input.eventKind == PointerPressed)
        {
            commands.push_back({source->id, PulseMarker, 0.0, x, y});
        }
    }
    return commands;
}

// Collects top-level items in draw order: visible ones are stacked, hidden ones are kept only if
// they show a zoom source. Entries point into scene.items, so the scene must outlive them
// unchanged.
std::vector<StackEntry> BuildStackEntries(const SceneRenderState& state, const SceneRenderScene& scene)
{
    std::vector<StackEntry> entries;
    const bool spotlight = SpotlightActive(scene);
    for (const SceneRenderItem& item : scene.items)
    {
        // Under a spotlight, a hidden item stays only if it is spotlighted, even when it shows a
        // zoom source.
        if (!item.parentGroupItemId.empty() || (spotlight && !item.visible && !item.spotlighted))
        {
            continue;
        }
        const StackEntry entry{&item, item.visible, ShowsZoomSource(state, item)};
        if (entry.stacked || entry.zoomSource)
        {
            entries.push_back(entry);
        }
    }
    // Equal display orders are settled by item id, so the result does not depend on the order of
    // the items in the scene.
    std::stable_sort(entries.begin(), entries.end(), [](const StackEntry& a, const StackEntry& b) {
        if (a.item->displayOrder != b.item->displayOrder)
        {
            return a.item->displayOrder < b.item->displayOrder;
        }
        return a.item->id < b.item->id;
    });
    return entries;
}

std::wstring InstanceKey(const SceneRenderScene& scene, const SceneRenderItem& item)
{
    std::wstring key;
    key.reserve(scene.layoutId.size() + scene.id.size() + item.id.size() + 2);
    key.append(scene.layoutId).push_back(kKeySeparator);
    key.append(scene.id).push_back(kKeySeparator);
    key.append(item.id);
    return key;
}

// Commands wait here until Resolve runs for their source, or until Remove or Clear drops them. One
// without a source id is ignored.
void Registry::Queue(Command command)
{
    if (command.sourceId.empty())
    {
        return;
    }
    // Look up the queue before the move, which may leave command.sourceId empty.
    std::vector<Command>& queue = pending_[command.sourceId];
    queue.push_back(std::move(command));
}

// Brings one instance up to the given time. The order matters: settings and queued commands update
// the shared input first, then progress and focus move, and the result is read from both.
ResolvedZoom Registry::Resolve(const SceneRenderSource& source, const std::wstring& instanceKey, double time,
                               std::uint32_t /*width*/, std::uint32_t /*height*/)
{
    const Settings settings = BuildSettings(source);
    if (!std::isfinite(time) || time < 0.0)
    {
        time = 0.0;
    }

    SourceInput& input = inputs_[source.id];
    if (!input.initialised)
    {
        input.initialised = true;
        input.zoom = settings.zoomFactor;
        input.lastCursorMove = time;
    }
    else if (!input.wheelOverride)
    {
        // Until the wheel is used, a changed zoomFactor takes effect at once.
        input.zoom = settings.zoomFactor;
    }
    input.zoom = LimitZoom(input.zoom, settings);

    // The first instance resolved uses up the queue. Later instances of the source see the effect
    // through the shared input, so a wheel step counts once however many there are.
    if (const auto queued = pending_.find(source.id); queued != pending_.end())
    {
        for (const Command& command : queued->second)
        {
            ApplyCommand(input, command, settings, time);
        }
        pending_.erase(queued);
    }

    const double cursorX = input.cursorKnown ? input.cursorX : 0.5;
    const double cursorY = input.cursorKnown ? input.cursorY : 0.5;
    Runtime& runtime = runtimes_[instanceKey.empty() ? source.id : instanceKey];
    double previousTime = time;
    if (runtime.initialised && runtime.sourceId == source.id && runtime.lastTime <= time)
    {
        previousTime = runtime.lastTime;
        // Switching on fixes the anchor at the present cursor. Switching off leaves it alone, so
        // the view zooms out from the point it had zoomed in on.
        if (settings.zoomEnabled != runtime.enabled)
        {
            runtime.enabled = settings.zoomEnabled;
            if (runtime.enabled)
            {
                runtime.anchorX = cursorX;
                runtime.anchorY = cursorY;
            }
        }
    }
    else
    {
        // First sight, time running backwards or another source under this key: no
        // zoom-in animation, the zoom is shown as it stands.
        runtime.sourceId = source.id;
        runtime.progress = settings.zoomEnabled ? 1.0 : 0.0;
        runtime.focusX = runtime.anchorX = cursorX;
        runtime.focusY = runtime.anchorY = cursorY;
        runtime.enabled = settings.zoomEnabled;
        runtime.initialised = true;
    }

    const double dt = std::clamp(time - previousTime, 0.0, kMaximumFrameStep);
    runtime.lastTime = time;
    const double duration =
        (runtime.enabled ? settings.animationInMilliseconds : settings.animationOutMilliseconds) / 1000.0;
    if (duration <= 0.0)
    {
        runtime.progress = runtime.enabled ? 1.0 : 0.0;
    }
    else
    {
        // Progress runs evenly between 0 and 1, and a switch half-way turns round from where it
        // stands. At 180 ms, a step of 0.018 s adds 0.1.
        runtime.progress = Clamp01(runtime.progress + (runtime.enabled ? dt : -dt) / duration);
    }

    // A timeout of 0 means the cursor never counts as idle.
    const bool idle = settings.mouseIdleTimeoutMilliseconds != 0 &&
                      time - input.lastCursorMove >= settings.mouseIdleTimeoutMilliseconds / 1000.0;
    const bool following = settings.anchor == Anchor::CursorFollow && input.follow && !idle;
    // Without the check on dt, the lower limit of 0.01 would move the focus even when no time has
    // passed.
    if (following && dt > 0.0)
    {
        // Exponential approach, so the pace hardly depends on the frame rate. At the default speed
        // of 8 the rate is 12.8 per second, and a frame of 1/60 s covers about 19 % of the
        // remaining distance.
        const double k = std::clamp(1.0 - std::exp(-dt * (1.35 * settings.followSpeed + 2.0)), 0.01, 0.92);
        runtime.focusX += k * (cursorX - runtime.focusX);
        runtime.focusY += k * (cursorY - runtime.focusY);
    }

    ResolvedZoom result;
    result.active = runtime.progress > 1e-6;
    const double p = std::max(runtime.progress, 0.0);
    // Smoothstep, which starts and ends gently. Progress 0.25 gives about 0.156, so a zoom of 2.0
    // is shown at a scale of about 1.156.
    const double eased = (3.0 - 2.0 * p) * p * p;
    result.scale = 1.0 + (std::clamp(input.zoom, 1.0, 20.0) - 1.0) * eased;
    switch (settings.anchor)
    {
    case Anchor::CanvasCenter: break;
    case Anchor::CursorStatic:
        result.centerX = runtime.anchorX;
        result.centerY = runtime.anchorY;
        break;
    case Anchor::CursorFollow:
        // With follow switched off or the cursor idle, the centre is the anchor rather than the
        // last focus. The focus rests meanwhile and moves on from there when following resumes.
        result.centerX = following ? runtime.focusX : runtime.anchorX;
        result.centerY = following ? runtime.focusY : runtime.anchorY;
        break;
    }
    if (following)
    {
        result.screenX = runtime.focusX;
        result.screenY = runtime.focusY;
    }
    // A scale above 1 makes the margin smaller than 0.5, which keeps the clamp bounds in order. At
    // scale 2 the margin is 0.25, so a centre of 0.1 becomes 0.25.
    if (settings.centerCursorUntilEdge && result.scale > 1.0)
    {
        // Keep the magnified view inside the source.
        const double margin = 0.5 / result.scale;
        result.centerX = std::clamp(result.centerX, margin, 1.0 - margin);
        result.centerY = std::clamp(result.centerY, margin, 1.0 - margin);
    }

    // A negative marker time stands for no pulse; 10.0 is simply past the pulse length. Time
    // running backwards gives a negative age, which is ruled out below.
    const double age = input.markerTime < 0.0 ? 10.0 : time - input.markerTime;
    if (age >= 0.0 && age < kMarkerPulseSeconds)
    {
        result.markerVisible = settings.showCursorMarker && (settings.showMarkerWhenNotZoomed || result.active);
        // The smaller of the two ramps wins: 0.04 s after the press the fade-in gives 0.5, and at
        // 0.49 s the fade-out gives 0.5.
        result.markerIntensity = std::min(Clamp01((kMarkerPulseSeconds - age) / kMarkerFadeOutSeconds),
                                          Clamp01(age / kMarkerFadeInSeconds));
        result.markerX = input.markerX;
        result.markerY = input.markerY;
    }
    result.markerColor = settings.markerColor;
    result.markerSize = settings.markerSize;
    result.markerThickness = settings.markerThickness;
    return result;
}

// Instances are stored under their own keys, so they are found by the source id they recorded. A
// source resolved again later starts afresh, without a zoom-in animation.
void Registry::Remove(const std::wstring& sourceId) noexcept
{
    inputs_.erase(sourceId);
    pending_.erase(sourceId);
    std::erase_if(runtimes_, [&sourceId](const auto& entry) { return entry.second.sourceId == sourceId; });
}

void Registry::Clear() noexcept
{
    inputs_.clear();
    runtimes_.clear();
    pending_.clear();
}

} // namespace Orvex::Native::Graphics::SceneZoomSources
