// Audio input, audio output and application audio sources.

#include "runtime/media/capture/CaptureProviderInstances.h"

#include "runtime/media/capture/CaptureProviderFactories.h"
#include "runtime/media/capture/ProcessWatch.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <chrono>
#include <memory>

namespace Orvex::Native::Media::Capture
{

using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettings;
using Sources::BoolSetting;
using Sources::StringSetting;

namespace
{

constexpr std::wstring_view kApplicationReconnecting = L"Application is temporarily unavailable; reconnecting.";

// A free function because the constructor needs the descriptor for its base class, which is
// initialised before `kind_`. Input leaves the switch by `break`, so a value outside the enum also
// gets the input descriptor.
MediaProviderDescriptor DescriptorOf(AudioCaptureEndpointKind kind)
{
    switch (kind)
    {
    case AudioCaptureEndpointKind::Output:
        return BuildAudioOutputDescriptor();
    case AudioCaptureEndpointKind::Application:
        return BuildApplicationAudioCaptureDescriptor();
    case AudioCaptureEndpointKind::Input:
        break;
    }
    return BuildAudioInputDescriptor();
}

} // namespace

AudioCaptureProviderInstance::AudioCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                                           AudioCaptureEndpointKind kind)
    : PortableCaptureProviderBase(std::move(context), DescriptorOf(kind)), kind_(kind)
{
    endpoint_.kind = kind;
}

// Searches the current windows on every call, using the settings that ConfigureLocked stored. The
// answer is a snapshot: the window or its process may be gone by the time it is used.
std::optional<WindowTargetDescriptor> AudioCaptureProviderInstance::ResolveApplicationTarget() const
{
    return CaptureCatalog::FindWindowTarget(ToWindowCaptureSettings(application_));
}

// Refuses settings that can never work, but accepts a target or device that is merely absent now.
// The settings are validated before the system is asked anything.
SourceProviderResult AudioCaptureProviderInstance::ConfigureLocked()
{
    const SourceProviderSettings& current = SettingsLocked();
    endpoint_.kind = kind_;
    if (kind_ == AudioCaptureEndpointKind::Application)
    {
        // Starts from defaults so that nothing from an earlier configuration survives in a field.
        application_ = ApplicationAudioCaptureSettings{};
        application_.matchPriority =
            ParseMatchPriority(StringSetting(current, L"matchPriority", L"MatchTitleOtherwiseWindowClass"));
        ReadNativeTargetSettings(current, application_.windowNativeId, application_.nativeTargetValue);
        application_.windowTitle = StringSetting(current, L"windowTitle", {});
        application_.windowClassName = StringSetting(current, L"windowClassName", {});
        application_.windowExecutableName = StringSetting(current, L"windowExecutableName", {});
        SourceProviderResult valid = FromMediaResult(ValidateApplicationAudioCaptureSettings(application_));
        if (valid.Failed())
        {
            return valid;
        }
        if (!CaptureCatalog::IsProcessAudioCaptureAvailable())
        {
            return Failure(9, L"Application audio capture is unavailable on this system.");
        }
        const auto target = ResolveApplicationTarget();
        // A window that is found but names no process is refused, since there is no process to
        // capture. No window at all is accepted, because CaptureApplicationLoop waits for one to
        // appear.
        if (target && target->processId == 0)
        {
            return Failure(1, L"Application audio capture requires an active application.");
        }
        return Runtime::Providers::OkProviderResult();
    }
    endpoint_.endpointId = StringSetting(current, L"endpointId", L"default");
    endpoint_.useDeviceTimestamps = BoolSetting(current, L"useDeviceTimestamps", true);
    SourceProviderResult valid = FromMediaResult(ValidateAudioEndpointSettings(endpoint_));
    if (valid.Failed())
    {
        return valid;
    }
    // An endpoint that is not listed now passes; one that is listed must also pass
    // ValidateAudioEndpoint.
    if (const auto endpoint = CaptureCatalog::FindAudioEndpoint(kind_, endpoint_.endpointId))
    {
        return FromMediaResult(ValidateAudioEndpoint(*endpoint));
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult AudioCaptureProviderInstance::ValidateSinksLocked() const
{
    if (AudioSinkLocked() == nullptr)
    {
        return Failure(1, L"Audio capture requires an audio sink.");
    }
    return Runtime::Providers::OkProviderResult();
}

// The callbacks hold a plain `this` and a plain sink pointer, so the instance and the sink must
// both outlive the session that uses them. Admission reports are dropped.
AudioCaptureCallbacks AudioCaptureProviderInstance::Callbacks(Runtime::Av::IRuntimeAudioSink& sink)
{
    AudioCaptureCallbacks callbacks;
    callbacks.sink = &sink;
    callbacks.shouldStop = [this] { return StopRequested(); };
    callbacks.nextFrameSequence = [this] { return NextFrameSequence(); };
    callbacks.admissionReport = [](OrvexRuntimeQueueAdmission, std::uint32_t) {};
    callbacks.degraded = [this](const SourceProviderResult& result) { MarkDegraded(result); };
    callbacks.recovered = [this] { MarkRecovered(); };
    return callbacks;
}

void AudioCaptureProviderInstance::CaptureLoop()
{
    Runtime::Av::IRuntimeAudioSink* sink = nullptr;
    {
        // The lock covers only the fetch of the sink and is released before capture starts, so a
        // long session does not hold the state mutex.
        std::lock_guard lock(StateMutex());
        sink = AudioSinkLocked();
        if (sink == nullptr)
        {
            MarkFailedLocked(Failure(1, L"Audio capture setup is incomplete."));
            return;
        }
    }
    if (kind_ == AudioCaptureEndpointKind::Application)
    {
        CaptureApplicationLoop(*sink);
        return;
    }
    // A device is captured once per activation: reconnecting is the shared capture's.
    const SourceProviderResult result = RunAudioCaptureSession(endpoint_, Callbacks(*sink));
    // A failure that arrives after a stop request is not reported, because the session was ending
    // anyway.
    if (result.Failed() && !StopRequested())
    {
        MarkFailure(result);
    }
}

// Each round finds the application, captures it until the session ends, then searches again. Only
// a stop request or a result of code 1 or 9 ends the loop; an application that closes and comes
// back is picked up under its new process id.
void AudioCaptureProviderInstance::CaptureApplicationLoop(Runtime::Av::IRuntimeAudioSink& sink)
{
    if (StopRequested())
    {
        return;
    }
    std::chrono::milliseconds delay = kCaptureRetryFirstDelay;
    while (!StopRequested())
    {
        const auto target = ResolveApplicationTarget();
        // A window left behind by a process that has gone is no application to capture:
        // waiting for it with the back-off keeps the loop from spinning on it.
        if (target && target->processId != 0 && CaptureCatalog::IsProcessAlive(target->processId))
        {
            // Rebuilt each round because a restarted application has another process id. Process
            // 4321 gives a `processId` of 4321 and an `endpointId` of "4321".
            endpoint_.processId = static_cast<std::int32_t>(target->processId);
            endpoint_.endpointId = std::to_wstring(target->processId);
            endpoint_.useDeviceTimestamps = true;
            AudioCaptureCallbacks callbacks = Callbacks(sink);
            const std::uint32_t processId = target->processId;
            // Shared, so that every copy of the callback asks on the same schedule.
            auto watch = std::make_shared<ProcessWatch>(processId);
            // Replaces the plain stop test, so that the session also ends when the watched process
            // is gone and the loop can look for a successor.
            callbacks.shouldStop = [this, watch]
            {
                if (StopRequested())
                {
                    return true;
                }
                return watch->Gone();
            };
            const SourceProviderResult result = RunAudioCaptureSession(endpoint_, callbacks);
            // Tested before the result is read, so that a session ended by a stop request is
            // marked neither degraded nor failed.
            if (StopRequested())
            {
                return;
            }
            // These are the codes ConfigureLocked gives for a missing active application and for
            // unavailable application capture. They end the loop, while other failures lead to
            // another attempt.
            if (result.code == 1 || result.code == 9)
            {
                FailAndStop(result);
                return;
            }
            // A failed session passes on its own result. One that ended without failure, for
            // example because the process went away, has none to show and gets the reconnecting
            // text.
            if (result.Failed())
            {
                MarkDegraded(result);
            }
            else
            {
                Degrade(kApplicationReconnecting);
            }
            // The application is looked for again at once.
            delay = kCaptureRetryFirstDelay;
            continue;
        }
        Degrade(kApplicationReconnecting);
        // A true return ends the loop without a further search.
        if (BackOff(delay))
        {
            return;
        }
    }
}

} // namespace Orvex::Native::Media::Capture
