/*
 * Lists the displays, windows and audio endpoints that can be captured and finds the one that
 * saved settings refer to. Platform records are first turned into the catalog's own descriptors,
 * and the choice is then made by functions that work on plain lists, such as FindDisplayIn and
 * FindWindowIn. The CaptureCatalog methods feed those functions with a fresh enumeration, so
 * results are snapshots. The only state shared between calls is a replaceable endpoint source,
 * guarded by a mutex.
 */
#include "runtime/media/capture/CaptureCatalog.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "platform-linux/capture/PulseAudioCapture.h"
#include "platform-linux/capture/X11Capture.h"
#include "runtime/audio/AudioEndpointCatalog.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace Orvex::Native::Media::Capture
{
namespace
{

namespace X11 = Orvex::Platform::Capture;
// The largest value, because a lower rating is better: a window that does not match can never beat
// one that does.
constexpr std::int32_t kNoMatch = std::numeric_limits<std::int32_t>::max();

std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// Letter case folded by the fixed ASCII table, never by the process locale.
bool Equals(std::wstring_view left, std::wstring_view right)
{
    return Core::Text::EqualsIgnoringAsciiCase(left, right);
}

// Guards `g_endpointSource`, which may be replaced while another thread enumerates. An empty
// source means the system catalog is used.
std::mutex g_endpointSourceMutex;
CaptureCatalog::AudioEndpointSource g_endpointSource;

std::vector<AudioEndpointDescriptor> EndpointsFromCatalog(AudioCaptureEndpointKind kind)
{
    std::vector<AudioEndpointDescriptor> endpoints;
    // Any kind but Input is read as Output. Application does not get this far, because
    // EnumerateAudioEndpoints answers it with an empty list.
    const Audio::AudioEndpointFlow flow =
        kind == AudioCaptureEndpointKind::Input ? Audio::AudioEndpointFlow::Input : Audio::AudioEndpointFlow::Output;
    Audio::AudioEndpointCatalog catalog;
    for (const Audio::AudioEndpointInfo& endpoint : catalog.Refresh().endpoints)
    {
        if (endpoint.available && endpoint.flow == flow)
        {
            endpoints.push_back({endpoint.id, endpoint.displayName, kind, endpoint.isDefault, true});
        }
    }
    return endpoints;
}

WindowTargetDescriptor Describe(const X11::X11Window& window)
{
    WindowTargetDescriptor target;
    target.nativeId = window.id;
    target.processId = window.processId;
    target.nativeTargetText = ToNativeTargetText(window.id);
    target.title = Wide(window.title);
    target.className = Wide(window.className);
    target.executableName = Wide(window.executableName);
    target.x = window.x;
    target.y = window.y;
    target.width = window.width;
    target.height = window.height;
    // A window needs an id and a positive width and height. EnumerateCapturableWindows drops the
    // rest, so the searches built on it never return a window without an area.
    target.capturable = target.nativeId != 0 && target.width > 0 && target.height > 0;
    return target;
}

// Numbers the options from 0 in row order, so inserting or moving a row changes the values of
// those after it. The first text of a row is the setting, the second its label.
std::vector<CaptureMethodOption> Options(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rows)
{
    std::vector<CaptureMethodOption> options;
    std::uint32_t value = 0;
    for (const auto& [settingText, label] : rows)
    {
        options.push_back({value++, settingText, label, true, {}, 0});
    }
    return options;
}

} // namespace

std::vector<CaptureMethodOption> DisplayCaptureMethodOptions()
{
    return Options({{L"Automatic", L"Automatic"}, {L"PlatformPrimary", L"X11"}});
}

// The setting text for X11 differs from the one for displays, PlatformNative here and
// PlatformPrimary there, though both show the same label.
std::vector<CaptureMethodOption> WindowCaptureMethodOptions()
{
    return Options({{L"Automatic", L"Automatic"}, {L"PlatformNative", L"X11"}});
}

std::vector<CaptureMethodOption> WindowMatchPriorityOptions()
{
    return Options({{L"WindowTitleMustMatch", L"Window title must match exactly"},
                    {L"MatchTitleOtherwiseWindowClass", L"Match title, otherwise find window of same class"},
                    {L"MatchTitleOtherwiseExecutable", L"Match title, otherwise find window of same executable"}});
}

bool CaptureCatalog::IsDisplayCaptureAvailable()
{
    return X11::IsX11CaptureAvailable();
}

bool CaptureCatalog::IsProcessAudioCaptureAvailable()
{
    return X11::IsPulseAudioServerAvailable(1000);
}

bool CaptureCatalog::IsProcessAlive(std::uint32_t processId)
{
    return X11::IsProcessRunning(processId);
}

// Names displays by their place in the input and only then moves the main one to the front.
// Monitors 5 and 9, with 9 primary, become "Display 1" and "Display 2", returned as "Display 2"
// (display:9), "Display 1" (display:5).
std::vector<DisplayTargetDescriptor> DescribeDisplays(const std::vector<CaptureMonitor>& monitors)
{
    std::vector<DisplayTargetDescriptor> displays;
    const bool anyPrimary = std::any_of(monitors.begin(), monitors.end(), [](const auto& m) { return m.primary; });
    for (std::size_t i = 0; i < monitors.size(); ++i)
    {
        const CaptureMonitor& monitor = monitors[i];
        DisplayTargetDescriptor display;
        display.nativeId = std::to_wstring(monitor.identifier);
        display.id = L"display:" + display.nativeId;
        display.displayName = L"Display " + std::to_wstring(i + 1);
        display.x = monitor.x;
        display.y = monitor.y;
        display.width = monitor.width;
        display.height = monitor.height;
        // If no monitor is marked primary, the first one counts as main, so a non-empty list has a
        // main display.
        display.isMain = anyPrimary ? monitor.primary : i == 0;
        displays.push_back(std::move(display));
    }
    // The stable sort keeps the other displays in their original order.
    std::stable_sort(displays.begin(), displays.end(),
                     [](const DisplayTargetDescriptor& a, const DisplayTargetDescriptor& b)
                     { return a.isMain && !b.isMain; });
    return displays;
}

std::vector<DisplayTargetDescriptor> CaptureCatalog::EnumerateDisplays()
{
    std::vector<CaptureMonitor> monitors;
    for (const X11::X11Monitor& monitor : X11::EnumerateX11Monitors())
    {
        monitors.push_back({monitor.identifier, monitor.x, monitor.y, monitor.width, monitor.height, monitor.primary});
    }
    return DescribeDisplays(monitors);
}

std::vector<WindowTargetDescriptor> CaptureCatalog::EnumerateCapturableWindows()
{
    std::vector<WindowTargetDescriptor> windows;
    for (const X11::X11Window& window : X11::EnumerateX11Windows())
    {
        WindowTargetDescriptor target = Describe(window);
        if (target.capturable)
        {
            windows.push_back(std::move(target));
        }
    }
    return windows;
}

// Swaps the new source in and returns the previous one, so a caller can put it back later. Passing
// an empty source brings back the system catalog.
CaptureCatalog::AudioEndpointSource CaptureCatalog::ReplaceAudioEndpointSource(AudioEndpointSource source)
{
    std::lock_guard lock(g_endpointSourceMutex);
    std::swap(g_endpointSource, source);
    return source;
}

std::vector<AudioEndpointDescriptor> CaptureCatalog::EnumerateAudioEndpoints(AudioCaptureEndpointKind kind)
{
    if (kind == AudioCaptureEndpointKind::Application)
    {
        return {};
    }
    AudioEndpointSource source;
    {
        // The source is copied under the lock and called after its release, so a source may itself
        // call ReplaceAudioEndpointSource without a deadlock, and a slow one holds up nobody else.
        std::lock_guard lock(g_endpointSourceMutex);
        source = g_endpointSource;
    }
    return source ? source(kind) : EndpointsFromCatalog(kind);
}

std::optional<WindowTargetDescriptor> CaptureCatalog::FindForegroundWindow()
{
    const std::optional<std::uint32_t> processId = X11::X11ForegroundProcessId();
    if (!processId)
    {
        return std::nullopt;
    }
    // Matched by process, not by window: if the foreground process has several capturable windows,
    // the first in enumeration order is returned.
    for (WindowTargetDescriptor& window : EnumerateCapturableWindows())
    {
        if (window.processId == *processId)
        {
            return std::move(window);
        }
    }
    return std::nullopt;
}

// A window counts as fullscreen when it covers at least one whole display; it may reach beyond it.
// On a 1920x1080 display at 0,0, a window at -8,-8 sized 1936x1096 qualifies, since it ends at
// 1928 and 1088. A window that leaves one row uncovered does not.
std::optional<WindowTargetDescriptor> CaptureCatalog::FindForegroundFullscreenWindow()
{
    std::optional<WindowTargetDescriptor> window = FindForegroundWindow();
    if (!window)
    {
        return std::nullopt;
    }
    // Widened to 64 bits so that adding a size to a position cannot overflow.
    const std::int64_t left = window->x;
    const std::int64_t top = window->y;
    const std::int64_t right = left + window->width;
    const std::int64_t bottom = top + window->height;
    for (const DisplayTargetDescriptor& display : EnumerateDisplays())
    {
        if (display.x >= left && display.y >= top && right >= std::int64_t{display.x} + display.width &&
            bottom >= std::int64_t{display.y} + display.height)
        {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<DisplayTargetDescriptor> FindDisplayIn(const std::vector<DisplayTargetDescriptor>& displays,
                                                     const std::wstring& id)
{
    // An empty id means the first display, which is the main one in a list from DescribeDisplays.
    if (id.empty())
    {
        return displays.empty() ? std::nullopt : std::optional(displays.front());
    }
    for (const DisplayTargetDescriptor& display : displays)
    {
        // Accepts the full id and the bare native one, so "display:5" and "5" find the same
        // display. An unknown id finds nothing; it does not fall back to the main display.
        if (Equals(display.id, id) || Equals(display.nativeId, id))
        {
            return display;
        }
    }
    return std::nullopt;
}

std::optional<DisplayTargetDescriptor> CaptureCatalog::FindDisplayById(const std::wstring& id)
{
    return FindDisplayIn(EnumerateDisplays(), id);
}

// Rates a window from 0, an exact title match, through 1, a match by class or executable, to
// kNoMatch. The title counts under each priority and is compared with letter case; the other two
// names ignore ASCII case. An empty setting never matches, or it would pick windows that have no
// name themselves.
std::int32_t MatchRating(const WindowTargetDescriptor& window, const WindowCaptureSettings& settings)
{
    if (!settings.windowTitle.empty() && settings.windowTitle == window.title)
    {
        return 0;
    }
    const std::int32_t executableRank =
        !settings.windowExecutableName.empty() && Equals(settings.windowExecutableName, window.executableName)
            ? 1
            : kNoMatch;
    const std::int32_t classRank =
        !settings.windowClassName.empty() && Equals(settings.windowClassName, window.className) ? 1 : kNoMatch;
    switch (settings.matchPriority)
    {
    case WindowMatchPriority::WindowTitleMustMatch:
        return kNoMatch;
    case WindowMatchPriority::MatchTitleOtherwiseExecutable:
        return executableRank;
    // MatchTitleOtherwiseWindowClass arrives here, as would a value outside the enum.
    default:
        return classRank;
    }
}

// Decides whether a window is still the one saved earlier. The native id and the executable must
// both agree, then the name that the priority asks for. Unlike MatchRating, it lets a title differ
// in letter case, because the id already ties the window to the settings.
bool MatchesWindowTargetContinuity(const WindowTargetDescriptor& window, const WindowCaptureSettings& settings)
{
    if (!window.capturable || window.processId == 0)
    {
        return false;
    }
    std::uint64_t saved = settings.nativeTargetValue;
    // The numeric value wins; the text form is parsed only when the number is 0.
    if (saved == 0 && !TryParseNativeTargetText(settings.windowNativeId, saved))
    {
        return false;
    }
    if (saved == 0 || saved != window.nativeId)
    {
        return false;
    }
    if (settings.windowExecutableName.empty() ||
        !EqualsIgnoreCase(settings.windowExecutableName, window.executableName))
    {
        return false;
    }
    switch (settings.matchPriority)
    {
    case WindowMatchPriority::MatchTitleOtherwiseExecutable:
        return true;
    case WindowMatchPriority::MatchTitleOtherwiseWindowClass:
        return !settings.windowClassName.empty() && EqualsIgnoreCase(settings.windowClassName, window.className);
    case WindowMatchPriority::WindowTitleMustMatch:
        return !settings.windowTitle.empty() && EqualsIgnoreCase(settings.windowTitle, window.title);
    }
    return false;
}

// Tries the saved native id first and the names second. After a restart the window has a new id,
// so the first step finds nothing and the rating finds it by title, class or executable.
std::optional<WindowTargetDescriptor> FindWindowIn(const std::vector<WindowTargetDescriptor>& windows,
                                                   const WindowCaptureSettings& settings)
{
    std::uint64_t saved = settings.nativeTargetValue;
    if (saved == 0 && !settings.windowNativeId.empty() && !TryParseNativeTargetText(settings.windowNativeId, saved))
    {
        // Drops whatever a failed parse left behind, so that the search goes on by name alone.
        saved = 0;
    }
    if (saved != 0)
    {
        const auto found = std::find_if(windows.begin(), windows.end(),
                                        [saved](const WindowTargetDescriptor& w) { return w.nativeId == saved; });
        if (found != windows.end())
        {
            // Window ids can be reused, so an id is trusted alone only when the settings hold no
            // name to check it against. Otherwise a window that fails both tests is passed over
            // and the rating decides.
            const bool noIdentity = settings.windowTitle.empty() && settings.windowClassName.empty() &&
                                    settings.windowExecutableName.empty();
            if (noIdentity || MatchesWindowTargetContinuity(*found, settings) ||
                MatchRating(*found, settings) < kNoMatch)
            {
                return *found;
            }
        }
    }
    const WindowTargetDescriptor* best = nullptr;
    std::int32_t bestRating = kNoMatch;
    for (const WindowTargetDescriptor& window : windows)
    {
        const std::int32_t rating = MatchRating(window, settings);
        // A strict comparison, so the first of equally rated windows wins: ratings 1, 0, 1 pick
        // the second window, 1, 1 the first. If none matches, `best` stays null.
        if (rating < bestRating)
        {
            best = &window;
            bestRating = rating;
        }
    }
    return best != nullptr ? std::optional(*best) : std::nullopt;
}

std::optional<WindowTargetDescriptor> CaptureCatalog::FindWindowTarget(const WindowCaptureSettings& settings)
{
    return FindWindowIn(EnumerateCapturableWindows(), settings);
}

std::optional<AudioEndpointDescriptor> FindAudioEndpointIn(const std::vector<AudioEndpointDescriptor>& endpoints,
                                                           const std::wstring& endpointId)
{
    // An empty id and "default" in any letter case ask for the endpoint flagged as default. If
    // none carries the flag nothing is returned, even when the list has entries.
    const bool wantsDefault = endpointId.empty() || Equals(endpointId, L"default");
    for (const AudioEndpointDescriptor& endpoint : endpoints)
    {
        if (wantsDefault ? endpoint.isDefault : Equals(endpoint.endpointId, endpointId))
        {
            return endpoint;
        }
    }
    return std::nullopt;
}

// For Application the list is empty, so the answer is nothing whatever the id.
std::optional<AudioEndpointDescriptor> CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind kind,
                                                                         const std::wstring& endpointId)
{
    return FindAudioEndpointIn(EnumerateAudioEndpoints(kind), endpointId);
}

} // namespace Orvex::Native::Media::Capture
