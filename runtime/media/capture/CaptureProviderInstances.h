#pragma once

#include "runtime/media/capture/PortableCaptureProviderBase.h"
#include "runtime/media/capture/SharedAudioCapture.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The display, window, audio and game capture sources: each reads its settings when it
// is shown, checks its sinks when it is activated and runs a capture loop that finds its
// target again and again, backing off while it is missing.
namespace Orvex::Native::Media::Capture
{

// "WindowTitleMustMatch" 0, "MatchTitleOtherwiseExecutable" 2, any other text 1 (in any
// letter case).
WindowMatchPriority ParseMatchPriority(const std::wstring& text);

// The audio of the captured window's application, captured beside its video for one
// pass of a window or game capture loop. The audio-stopped flag ends the video session
// too: it is set when the audio session fails or the application's process has gone.
class ApplicationAudioCompanion
{
public:
    ApplicationAudioCompanion() = default;
    ~ApplicationAudioCompanion() { StopAndJoin(); }
    ApplicationAudioCompanion(const ApplicationAudioCompanion&) = delete;
    ApplicationAudioCompanion& operator=(const ApplicationAudioCompanion&) = delete;

    // False when the thread could not be started. `alsoStop` may be empty.
    bool Start(PortableCaptureProviderBase& instance, Runtime::Av::IRuntimeAudioSink& sink, std::uint32_t processId,
               std::function<bool()> alsoStop);
    void StopAndJoin() noexcept;
    bool AudioStopped() const noexcept { return audioStopped_.load(); }

private:
    std::atomic<bool> audioStopped_{false};
    std::thread thread_;
};

class DisplayCaptureProviderInstance final : public PortableCaptureProviderBase
{
public:
    DisplayCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                   MediaProviderDescriptor descriptor);

protected:
    Runtime::Providers::SourceProviderResult ConfigureLocked() override;
    Runtime::Providers::SourceProviderResult ValidateSinksLocked() const override;
    void CaptureLoop() override;

private:
    DisplayCaptureSettings settings_;
};

class WindowCaptureProviderInstance final : public PortableCaptureProviderBase
{
public:
    WindowCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                  MediaProviderDescriptor descriptor);

    static WindowCaptureSettings ReadSettings(const Runtime::Providers::SourceProviderSettings& settings);

protected:
    bool RetainFrameOnReconfigureLocked(const Runtime::Providers::SourceProviderSettings& next) override;
    Runtime::Providers::SourceProviderResult ConfigureLocked() override;
    Runtime::Providers::SourceProviderResult ValidateSinksLocked() const override;
    void CaptureLoop() override;

private:
    WindowCaptureSettings settings_;
};

class AudioCaptureProviderInstance final : public PortableCaptureProviderBase
{
public:
    AudioCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                 AudioCaptureEndpointKind kind);

    std::optional<WindowTargetDescriptor> ResolveApplicationTarget() const;

protected:
    Runtime::Providers::SourceProviderResult ConfigureLocked() override;
    Runtime::Providers::SourceProviderResult ValidateSinksLocked() const override;
    void CaptureLoop() override;

private:
    void CaptureApplicationLoop(Runtime::Av::IRuntimeAudioSink& sink);
    AudioCaptureCallbacks Callbacks(Runtime::Av::IRuntimeAudioSink& sink);

    const AudioCaptureEndpointKind kind_;
    AudioEndpointCaptureSettings endpoint_;
    ApplicationAudioCaptureSettings application_;
};

namespace Game
{

// True when `value`, lowered and without white space, "-" and "_", is `name`.
bool GameOptionIs(const std::wstring& value, std::wstring_view name);

class PortableGameCaptureProviderInstance final : public PortableCaptureProviderBase
{
public:
    PortableGameCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                        MediaProviderDescriptor descriptor);

    Runtime::Providers::SourceProviderResult
    ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override;

    // The window session's settings for a found target.
    static WindowCaptureSettings SessionSettings(const GameCaptureSourceSettings& game,
                                                 const WindowTargetDescriptor& target);

protected:
    Runtime::Providers::SourceProviderResult ConfigureLocked() override;
    Runtime::Providers::SourceProviderResult ValidateSinksLocked() const override;
    void CaptureLoop() override;

private:
    std::optional<WindowTargetDescriptor> FindTarget() const;

    GameCaptureSourceSettings settings_;
    mutable std::mutex hotkeyMutex_;
    std::optional<WindowTargetDescriptor> hotkeyTarget_;
    std::atomic<bool> retargetRequested_{false};
};

} // namespace Game

} // namespace Orvex::Native::Media::Capture
