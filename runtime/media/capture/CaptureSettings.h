#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <cstdint>
#include <string>
#include <string_view>

// The typed settings of the display, window, audio and game capture sources, the
// setting texts of their enumerations, the text form of a window number, and the
// checks the capture code applies before it captures.
namespace Orvex::Native::Media::Capture
{

enum class DisplayCaptureMethod : std::uint32_t
{
    Automatic = 0,
    PlatformPrimary = 1,
    PlatformSecondary = 2,
};

enum class WindowCaptureMethod : std::uint32_t
{
    Automatic = 0,
    PlatformNative = 1,
    BitBlt = 2,
};

enum class WindowMatchPriority : std::uint32_t
{
    WindowTitleMustMatch = 0,
    MatchTitleOtherwiseWindowClass = 1,
    MatchTitleOtherwiseExecutable = 2,
};

// 0 an input device, 1 the system output (captured as a loopback), 2 one application.
enum class AudioCaptureEndpointKind : std::uint32_t
{
    Input = 0,
    Output = 1,
    Application = 2,
};

struct DisplayCaptureSettings
{
    DisplayCaptureMethod method = DisplayCaptureMethod::Automatic;
    std::wstring displayId;
    bool captureCursor = true;
    bool forceSdr = false;
};

struct WindowCaptureSettings
{
    WindowCaptureMethod method = WindowCaptureMethod::Automatic;
    WindowMatchPriority matchPriority = WindowMatchPriority::MatchTitleOtherwiseWindowClass;
    std::wstring windowNativeId;
    std::uint64_t nativeTargetValue = 0;
    std::wstring windowTitle;
    std::wstring windowClassName;
    std::wstring windowExecutableName;
    bool captureCursor = true;
    bool captureAudio = false;
    bool crossAdapterCapture = false;
    bool clientArea = true;
    bool forceSdr = false;
    // Set by game capture only.
    bool allowTransparency = false;
    bool premultipliedAlpha = false;
    std::int64_t minimumFrameIntervalNanoseconds = 0;
};

struct ApplicationAudioCaptureSettings
{
    WindowMatchPriority matchPriority = WindowMatchPriority::MatchTitleOtherwiseWindowClass;
    std::wstring windowNativeId;
    std::uint64_t nativeTargetValue = 0;
    std::wstring windowTitle;
    std::wstring windowClassName;
    std::wstring windowExecutableName;
};

// What an audio capture captures. The endpoint id is an ALSA PCM name for inputs, empty
// or "default" (any letter case) for the kind's default device, and the decimal process
// id for the application kind.
struct AudioEndpointCaptureSettings
{
    AudioCaptureEndpointKind kind = AudioCaptureEndpointKind::Input;
    std::wstring endpointId;
    std::int32_t processId = 0;
    // Input devices: date blocks by the device's time stamps when it gives them.
    bool useDeviceTimestamps = true;
};

namespace Game
{

inline constexpr std::wstring_view kGameCaptureSourceProviderKey = L"GameCapture";

struct GameCaptureSourceSettings
{
    std::wstring mode = L"AnyFullscreenApplication";
    std::wstring matchPriority = L"MatchTitleOtherwiseExecutable";
    std::wstring windowNativeId;
    std::uint64_t nativeTargetValue = 0;
    std::uint32_t processId = 0;
    std::wstring windowTitle;
    std::wstring windowClassName;
    std::wstring windowExecutableName;
    bool captureAudio = true;
    bool allowTransparency = false;
    bool premultipliedAlpha = false;
    bool limitCaptureFramerate = false;
    bool captureCursor = true;
    bool reservedFlag1 = true;
    bool reservedFlag2 = false;
    bool reservedFlag3 = false;
    std::wstring hookRate = L"Normal";
    std::wstring rgb10A2ColorSpace = L"SRgb";
    std::int64_t frameIntervalNanoseconds = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
};

Media::MediaResult ValidateGameCaptureSourceSettings(const GameCaptureSourceSettings& settings);
std::uint32_t GameCaptureHookRateValue(const std::wstring& text);
bool GameCaptureRgb10A2ColorSpaceValue(const std::wstring& text);
bool GameCaptureSettingsRequireRestart(const GameCaptureSourceSettings& current, const GameCaptureSourceSettings& next);

} // namespace Game

// A value outside 0..2 gives an empty text.
std::wstring ToSettingText(DisplayCaptureMethod method);
std::wstring ToSettingText(WindowCaptureMethod method);
std::wstring ToSettingText(WindowMatchPriority priority);

// "0x" and upper-case hexadecimal digits without leading zeros ("0x0" for 0).
std::wstring ToNativeTargetText(std::uint64_t value);
// The whole text as a hexadecimal number ("0x" optional, leading white space and a sign
// as strtoull takes them); true when it read a number other than 0. `value` is 0 on
// failure.
bool TryParseNativeTargetText(const std::wstring& text, std::uint64_t& value);
// Same length and the same characters once A-Z are lowered.
bool EqualsIgnoreCase(std::wstring_view left, std::wstring_view right);
// Lowered, with white space, "-" and "_" removed: how game capture texts are compared.
std::wstring LowerInvariant(std::wstring_view text);

WindowCaptureSettings ToWindowCaptureSettings(const ApplicationAudioCaptureSettings& settings);

struct DisplayTargetDescriptor;
struct WindowTargetDescriptor;
struct AudioEndpointDescriptor;

Media::MediaResult ValidateDisplayTarget(const DisplayTargetDescriptor& target);
Media::MediaResult ValidateWindowTarget(const WindowTargetDescriptor& target);
Media::MediaResult ValidateAudioEndpoint(const AudioEndpointDescriptor& endpoint);
Media::MediaResult ValidateDisplaySettings(const DisplayCaptureSettings& settings);
Media::MediaResult ValidateWindowSettings(const WindowCaptureSettings& settings);
Media::MediaResult ValidateAudioEndpointSettings(const AudioEndpointCaptureSettings& settings);
Media::MediaResult ValidateApplicationAudioCaptureSettings(const ApplicationAudioCaptureSettings& settings);

Game::GameCaptureSourceSettings ParseGameSettings(const Runtime::Providers::SourceProviderSettings& settings);

// The window a window, game or application audio capture targets by number: the
// "windowNativeId" text, overridden by a positive "nativeTargetValue" integer, which also
// fills an empty text.
void ReadNativeTargetSettings(const Runtime::Providers::SourceProviderSettings& settings, std::wstring& windowNativeId,
                              std::uint64_t& nativeTargetValue);

// The capture code's failures: MakeProviderResult with the platform's status kept as
// the native code, where diagnostics read it.
Runtime::Providers::SourceProviderResult Failure(OrvexRuntimeStatusCode code, std::wstring message,
                                                 std::wstring detail = {}, std::int32_t nativeCode = 0);
Runtime::Providers::SourceProviderResult FromMediaResult(const Media::MediaResult& result);

} // namespace Orvex::Native::Media::Capture
