#pragma once

#include "orvex/runtime/media_records.h"
#include "orvex/runtime/types.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SourceProviderDataServices.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The interfaces every run-time source kind is written against: a factory per kind,
// an instance per running source, and the records that travel between them.
namespace Orvex::Native::Runtime::Providers
{

// 1 asks for a live view (shown and activated); any other value only for a visible view.
using SourceProviderViewKind = std::uint32_t;
inline constexpr SourceProviderViewKind kSourceProviderLiveView = 1;

enum class SourceProviderSessionState : std::uint32_t
{
    Ready = 0,
    Visible = 1,
    Live = 2,
    Closing = 3,
    Closed = 4,
};

enum class SourceProviderHealthState : std::uint32_t
{
    None = 0, // nothing to report; the session ignores such a report
    Ready = 1,
    Visible = 2,
    Live = 3,
    Warning = 4,
    Failed = 6,
    Closed = 7,
};

struct SourceProviderHealthSnapshot
{
    SourceProviderHealthState state = SourceProviderHealthState::None;
    std::wstring statusText;
    std::wstring detail;
    std::uint32_t nativeCode = 0;
    std::wstring messageKey;
};

enum class SourceProviderSettingKind : std::uint32_t
{
    None = 0,
    Boolean = 1,
    Int64 = 2,
    Double = 3,
    Text = 4,
    Path = 5,  // a file system path, carried in textValue
    Color = 6, // 0xRRGGBBAA, carried in colorValue
};

struct SourceProviderSetting
{
    std::wstring key;
    SourceProviderSettingKind kind = SourceProviderSettingKind::None;
    bool boolValue = false;
    std::int64_t intValue = 0;
    double doubleValue = 0.0;
    std::wstring textValue;
    std::uint32_t colorValue = 0;
};

// In the order of the source definition's settings.
using SourceProviderSettings = std::vector<SourceProviderSetting>;

inline constexpr std::uint32_t kSourceProviderProducesVideo = 1u;
inline constexpr std::uint32_t kSourceProviderProducesAudio = 2u;

struct SourceProviderCatalogEntry
{
    std::wstring providerKey;
    std::wstring displayName;
    std::wstring sourceTypeName;
    std::uint32_t sourceTypeValue = 0;
    std::uint32_t capabilities = 0;
    // Queue depths, carried unchanged into session snapshots for the host.
    std::uint32_t videoDeliveryFlags = 0;
    std::uint32_t audioDeliveryFlags = 0;
    SourceProviderSettings defaultSettings;
};

inline constexpr std::uint32_t kSourceProviderDescriptorSize = 72;

// What an instance says about itself; the text views borrow the instance's own
// strings and stay valid while the instance lives.
struct SourceProviderDescriptor
{
    std::uint32_t structSize = kSourceProviderDescriptorSize;
    std::uint32_t reserved = 0;
    OrvexRuntimeTextView sourceId{};
    OrvexRuntimeTextView providerKey{};
    std::uint32_t sourceTypeValue = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t videoDeliveryFlags = 0;
    std::uint32_t audioDeliveryFlags = 0;
};
static_assert(sizeof(SourceProviderDescriptor) == kSourceProviderDescriptorSize);

struct SourceProviderCommand
{
    std::uint32_t kind = 0;
    std::uint32_t flags = 0;
    std::wstring text;
    std::int32_t intArgument0 = 0;
    std::int32_t intArgument1 = 0;
    std::uint32_t uintArgument0 = 0;
    std::uint32_t uintArgument1 = 0;
    std::uint32_t uintArgument2 = 0;
    std::uint32_t uintArgument3 = 0;
    std::uint32_t uintArgument4 = 0;
    std::wstring secondaryText;
    std::int64_t position0 = 0;
    std::int64_t position1 = 0;
};

// Kinds 100-105, 120-124 and 130-134 are accepted only while the source is live.
bool IsLiveOnlySourceProviderCommand(std::uint32_t kind) noexcept;

using SourceProviderPlaybackState = std::uint32_t;
using SourceProviderPlaybackPublisher = std::function<void(SourceProviderPlaybackState, bool)>;

struct SourceProviderPlaybackObserverConfig
{
    std::function<SourceProviderPlaybackPublisher()> makePublisher;
    std::function<void()> onPublishFailure;
};

// One record per display or window capture source id, shared by every session of
// that source; the capture providers own the meaning of its members.
struct SourceProviderCaptureConsent
{
    std::mutex mutex;
    std::wstring consentText;
    std::shared_ptr<void> consentHandle;
    std::vector<std::wstring> consentList;
};

// A copy of the latest BGRA frame of another source, its description as the frame cache
// holds it.
struct SourceProviderVideoFrameSnapshot
{
    // The identity text the cached frame carries.
    std::wstring sourceId;
    // Pixel format, colour space, range and transfer, size and the plane geometry.
    OrvexRuntimeVideoFormatDescriptor format{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    // The sequence number the producer gave the frame.
    std::uint64_t frameStamp = 0;
    std::uint32_t strideBytes = 0;
    std::vector<std::uint8_t> pixels;
};

class ISourceProviderSecretResolver
{
public:
    virtual ~ISourceProviderSecretResolver() = default;
    virtual SourceProviderResult RevealSecret(std::wstring scope, std::wstring secretId, std::wstring& revealed) = 0;
};

class ISourceProviderTransitionPresetSource
{
public:
    virtual ~ISourceProviderTransitionPresetSource() = default;
    virtual bool TryGetTransitionPreset(std::wstring presetId, Core::SavedSceneTransitionRecord& out) const = 0;
};

class ISourceProviderVideoSinkFactory
{
public:
    virtual ~ISourceProviderVideoSinkFactory() = default;
    virtual std::shared_ptr<Av::IRuntimeVideoSink> CreateVideoSink(std::wstring sourceId, std::uint64_t sinkKey) = 0;
    virtual void RemoveSourceFrames(std::wstring sourceId) = 0;
};

class ISourceProviderLiveCaptionSource;
class ISourceProviderPlatformChatSource;

class ISourceProviderVideoFrameSource
{
public:
    virtual ~ISourceProviderVideoFrameSource() = default;
    virtual bool TryGetLatestBgraFrame(std::wstring sourceId, SourceProviderVideoFrameSnapshot& out) const = 0;
};

class ISourceProviderGuestParticipantSource;

// One audio meter folded to a single value per kind: the loudest channel's peak and
// smoothed level in dB (-120 without channels), its peak on the mix's 0..100 scale, and
// whether any channel is muted.
struct SourceProviderAudioMeterSnapshot
{
    std::wstring meterId;
    OrvexRuntimeClockObservation clock{};
    float peakDb = -120.0f;
    float levelDb = -120.0f;
    float peakPercent = 0.0f;
    bool muted = false;
};

// The meters of the audio mix: one input's by its id, or the master's; false when the
// mix is not running or does not know the input.
class ISourceProviderAudioMeterSource
{
public:
    virtual ~ISourceProviderAudioMeterSource() = default;
    virtual bool TryGetInputMeter(std::wstring inputId, SourceProviderAudioMeterSnapshot& out) const = 0;
    virtual bool TryGetMasterMeter(SourceProviderAudioMeterSnapshot& out) const = 0;
};

// Everything a factory gets to validate or create an instance. The service pointers
// are borrowed: their owners keep them alive for the life of the instance.
struct SourceProviderCreateContext
{
    std::function<void(std::wstring_view)> diagnostic; // empty for validation only
    SourceProviderPlaybackObserverConfig playbackObserver;
    Core::SourceDefinitionRecord source;
    Core::SourceTypeMetadataRecord sourceType{};
    SourceProviderSettings settings;
    SourceProviderRuntimeRenderContext renderContext;
    Av::IRuntimeVideoSink* videoSink = nullptr;
    Av::IRuntimeAudioSink* audioSink = nullptr;
    ISourceProviderSecretResolver* secretResolver = nullptr;
    ISourceProviderTransitionPresetSource* transitionPresetSource = nullptr;
    ISourceProviderVideoSinkFactory* videoSinkFactory = nullptr;
    ISourceProviderVideoFrameSource* videoFrameSource = nullptr;
    const ISourceProviderLiveCaptionSource* liveCaptionSource = nullptr; // subtitle sources read captions
    const ISourceProviderDataSource* dataSource = nullptr;
    const ISourceProviderPlatformChatSource* platformChatSource = nullptr; // chat sources pull messages
    std::function<Core::GpuContextLease()> gpuContextProvider;
    std::shared_ptr<SourceProviderCaptureConsent> captureConsent; // source types 3 and 4 only
    ISourceProviderGuestParticipantSource* guestParticipantSource = nullptr; // camera grids
    const ISourceProviderAudioMeterSource* audioMeterSource = nullptr;
};

struct SourceProviderSessionSnapshot
{
    std::wstring sourceId;
    std::wstring providerKey;
    std::uint32_t sourceTypeValue = 0;
    SourceProviderSessionState state = SourceProviderSessionState::Ready;
    SourceProviderHealthSnapshot health;
    std::uint32_t visibleViewCount = 0;
    std::uint32_t liveViewCount = 0;
    std::uint32_t activeCallbackCount = 0;
    std::uint64_t revision = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t videoDeliveryFlags = 0;
    std::uint32_t audioDeliveryFlags = 0;
};

// What a browser or a playback-capable provider reports on request.
struct SourceProviderBrowserSnapshot
{
    std::wstring url;
    std::wstring title;
    bool loading = false;
};

// Playback states: 0 unavailable, 1 ready, 2 playing, 3 paused, 4 stopped, 5 ended,
// 6 failed.
inline constexpr SourceProviderPlaybackState kPlaybackUnavailable = 0;
inline constexpr SourceProviderPlaybackState kPlaybackReady = 1;
inline constexpr SourceProviderPlaybackState kPlaybackPlaying = 2;
inline constexpr SourceProviderPlaybackState kPlaybackPaused = 3;
inline constexpr SourceProviderPlaybackState kPlaybackStopped = 4;
inline constexpr SourceProviderPlaybackState kPlaybackEnded = 5;
inline constexpr SourceProviderPlaybackState kPlaybackFailed = 6;

// What a playback-capable provider reports; a reset snapshot stands on item -1.
struct SourceProviderPlaybackSnapshot
{
    bool available = false;
    SourceProviderPlaybackState state = kPlaybackUnavailable;
    bool seekable = false;
    bool canPlayPause = false;
    bool canStop = false;
    bool canRestart = false;
    bool canStep = false;
    bool reverse = false;
    bool loop = false;
    std::uint8_t reservedFlag = 0;
    std::uint32_t naturalWidth = 0;
    std::uint32_t naturalHeight = 0;
    double visualLevelPercent = 0.0;
    std::int64_t durationNanoseconds = 0;
    std::int64_t positionNanoseconds = 0;
    std::int64_t itemIndex = -1;
    std::int64_t itemCount = 0;
    std::wstring status;
    std::wstring detail;
    std::wstring statusKey;
};

} // namespace Orvex::Native::Runtime::Providers

namespace Orvex::Native::Runtime::Av
{

// The running-source half of an instance.
class IRuntimeSourceProvider
{
public:
    virtual ~IRuntimeSourceProvider() = default;
    virtual Providers::SourceProviderDescriptor DescribeSourceProvider() const = 0;
    virtual void AttachVideoSink(IRuntimeVideoSink& sink) = 0;
    virtual void AttachAudioSink(IRuntimeAudioSink& sink) = 0;
    // Afterwards nothing more reaches either sink. Must not throw.
    virtual void DetachSinks() noexcept = 0;
    virtual Providers::SourceProviderHealthSnapshot Health() const = 0;
    virtual Providers::SourceProviderResult Show() = 0;
    virtual Providers::SourceProviderResult Hide() = 0;
    virtual Providers::SourceProviderResult Activate() = 0;
    virtual Providers::SourceProviderResult Deactivate() = 0;
};

} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Runtime::Providers
{

class ISourceProviderInstance : public Av::IRuntimeSourceProvider
{
public:
    explicit ISourceProviderInstance(SourceProviderPlaybackObserverConfig observer = {})
        : playbackObserver_(std::move(observer))
    {
    }

    // Default: the source must be reopened to take other settings.
    virtual SourceProviderResult UpdateSettings(const SourceProviderSettings& settings,
                                                const SourceProviderRuntimeRenderContext& context);
    // Default: no commands.
    virtual SourceProviderResult ExecuteCommand(const SourceProviderCommand& command);
    virtual bool TryGetBrowserSnapshot(SourceProviderBrowserSnapshot& out) const;
    virtual bool TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& out) const;
    virtual void PublishPlaybackState() const {}
    // The first call of a teardown. Must not throw.
    virtual void PrepareDestroy() noexcept {}
    virtual SourceProviderResult Destroy() = 0;

protected:
    // Hands the state to the observer's publisher, making the publisher first when
    // there is none or `refreshPublisher` asks; a failure is reported to the
    // observer and never reaches the caller. Called with the instance's lock held.
    void PublishPlaybackStateLocked(SourceProviderPlaybackState state, bool flag, bool refreshPublisher) const noexcept;

private:
    SourceProviderPlaybackObserverConfig playbackObserver_;
    mutable SourceProviderPlaybackPublisher publisher_;
};

class ISourceProviderFactory
{
public:
    virtual ~ISourceProviderFactory() = default;
    virtual SourceProviderCatalogEntry DescribeProvider() const = 0;
    virtual SourceProviderResult ValidateSettings(const SourceProviderCreateContext& context) const;
    virtual std::unique_ptr<ISourceProviderInstance> CreateProvider(const SourceProviderCreateContext& context) = 0;
};

// The source definition's settings as providers see them: mixer controls and
// run-time placement settings are left out, secret references become texts.
SourceProviderSettings ToProviderSettings(const std::vector<Core::SourceSettingRecord>& records);

class SourceProviderCatalog;
using SourceProviderRegistrarCallback = std::function<void(SourceProviderCatalog&)>;

// Registrars collected during static initialization (before any thread starts; the
// list is not locked) and applied to a catalog in registration order.
void RegisterStaticSourceProviderRegistrar(const wchar_t* name, SourceProviderRegistrarCallback callback);
void ApplyStaticSourceProviderRegistrars(SourceProviderCatalog& catalog);
std::vector<std::wstring> StaticSourceProviderRegistrarNames();

struct SourceProviderStaticRegistrar
{
    SourceProviderStaticRegistrar(const wchar_t* name, SourceProviderRegistrarCallback callback)
    {
        RegisterStaticSourceProviderRegistrar(name, std::move(callback));
    }
};

} // namespace Orvex::Native::Runtime::Providers
