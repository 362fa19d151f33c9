#pragma once

#include "runtime/media/capture/CaptureSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What can be captured on this X11 display: its monitors, its capturable windows, the
// audio endpoints, the foreground window, and the display, window or endpoint a saved
// setting names. Stateless: every call asks the X server or the endpoint catalog afresh.
namespace Orvex::Native::Media::Capture
{

struct CaptureMethodOption
{
    std::uint32_t value = 0;
    std::wstring settingText;
    std::wstring label;
    bool available = true;
    std::wstring detail;
    std::uint32_t flags = 0;
};

struct DisplayTargetDescriptor
{
    // "display:" and the decimal XID of the monitor's first output (its name atom
    // when it has none).
    std::wstring id;
    std::wstring nativeId;
    // "Display " and the 1-based position in which it was enumerated.
    std::wstring displayName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool isMain = false;
};

struct WindowTargetDescriptor
{
    std::uint64_t nativeId = 0;
    std::uint32_t processId = 0;
    std::wstring nativeTargetText;
    std::wstring title;
    // The class part of WM_CLASS.
    std::wstring className;
    std::wstring executableName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool capturable = false;
    std::uint32_t reservedValue = 0;
    std::wstring reservedText1;
    std::wstring reservedText2;
};

struct AudioEndpointDescriptor
{
    std::wstring endpointId;
    std::wstring displayName;
    AudioCaptureEndpointKind kind = AudioCaptureEndpointKind::Input;
    bool isDefault = false;
    bool available = false;
};

std::vector<CaptureMethodOption> DisplayCaptureMethodOptions();
std::vector<CaptureMethodOption> WindowCaptureMethodOptions();
std::vector<CaptureMethodOption> WindowMatchPriorityOptions();

// A monitor as the X server lists it, before numbering and sorting.
struct CaptureMonitor
{
    std::uint32_t identifier = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool primary = false;
};

class CaptureCatalog
{
public:
    // DISPLAY names a server with MIT-SHM and Composite.
    static bool IsDisplayCaptureAvailable();
    // A PulseAudio-compatible server answers.
    static bool IsProcessAudioCaptureAvailable();
    // The process exists and is not a zombie; false for 0 and negative ids.
    static bool IsProcessAlive(std::uint32_t processId);

    static std::vector<DisplayTargetDescriptor> EnumerateDisplays();
    static std::vector<WindowTargetDescriptor> EnumerateCapturableWindows();
    static std::vector<AudioEndpointDescriptor> EnumerateAudioEndpoints(AudioCaptureEndpointKind kind);

    static std::optional<WindowTargetDescriptor> FindForegroundWindow();
    static std::optional<WindowTargetDescriptor> FindForegroundFullscreenWindow();
    static std::optional<DisplayTargetDescriptor> FindDisplayById(const std::wstring& id);
    static std::optional<WindowTargetDescriptor> FindWindowTarget(const WindowCaptureSettings& settings);
    static std::optional<AudioEndpointDescriptor> FindAudioEndpoint(AudioCaptureEndpointKind kind,
                                                                    const std::wstring& endpointId);

    // Where the audio endpoints come from; tests put a list of their own in place (an
    // empty function restores the endpoint catalog). Returns the previous source.
    using AudioEndpointSource = std::function<std::vector<AudioEndpointDescriptor>(AudioCaptureEndpointKind)>;
    static AudioEndpointSource ReplaceAudioEndpointSource(AudioEndpointSource source);
};

// Numbers the monitors in the given order and puts the main one first (the primary,
// or the first when none is primary).
std::vector<DisplayTargetDescriptor> DescribeDisplays(const std::vector<CaptureMonitor>& monitors);
std::optional<DisplayTargetDescriptor> FindDisplayIn(const std::vector<DisplayTargetDescriptor>& displays,
                                                     const std::wstring& id);
std::optional<WindowTargetDescriptor> FindWindowIn(const std::vector<WindowTargetDescriptor>& windows,
                                                   const WindowCaptureSettings& settings);
std::optional<AudioEndpointDescriptor> FindAudioEndpointIn(const std::vector<AudioEndpointDescriptor>& endpoints,
                                                           const std::wstring& endpointId);

// Whether a window found by its number is still the saved window.
bool MatchesWindowTargetContinuity(const WindowTargetDescriptor& window, const WindowCaptureSettings& settings);
// Lower is better; 2,147,483,647 for no match.
std::int32_t MatchRating(const WindowTargetDescriptor& window, const WindowCaptureSettings& settings);

} // namespace Orvex::Native::Media::Capture
