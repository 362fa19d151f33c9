/*
 * Builds, for each capture source, the descriptor, default settings and factory that the source
 * provider catalog works with. One template serves the video sources and another the audio-only
 * ones; window capture extends the video template with sound, and game capture fills its
 * descriptor by hand. A factory's DescribeProvider joins a freshly built descriptor to its
 * defaults through EntryWith, and its CreateProvider passes the create context to a new instance
 * through Create. Nothing is cached between calls. Registration puts one factory object of each
 * type into the catalog, with game capture in a call of its own.
 */
#include "runtime/media/capture/CaptureProviderFactories.h"

#include "runtime/audio/AudioFormat.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/media/capture/CaptureProviderInstances.h"
#include "runtime/media/sources/SourceSettingReaders.h"

namespace Orvex::Native::Media::Capture
{

using Runtime::Providers::ISourceProviderFactory;
using Runtime::Providers::ISourceProviderInstance;
using Runtime::Providers::SourceProviderCatalogEntry;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettings;
using Sources::AddBoolDefault;
using Sources::AddIntDefault;
using Sources::AddTextDefault;

namespace
{

constexpr std::uint32_t kVideoCaptureCapabilities = 33;
constexpr std::uint32_t kAudioCaptureCapabilities = 2;
constexpr std::uint32_t kGameCaptureCapabilities = 99;
// 64 MiB. An uncompressed 3840x2160 frame at 4 bytes a pixel takes 33,177,600 bytes and fits.
constexpr std::uint64_t kVideoMaxPacketBytes = 67'108'864;
constexpr std::uint64_t kAudioMaxPacketBytes = 4'194'304;
// Used where application audio accompanies a video track; the sources that deliver sound alone use
// the depth of 8 below.
constexpr std::uint32_t kApplicationAudioQueueDepth = 4;
constexpr std::uint32_t kAudioQueueDepth = 8;

// One tick is a billionth of a second, so 1.5 s is 1,500,000,000 ticks. Value initialisation
// leaves the fields not set here at zero, and size holds the structure's own byte count.
OrvexRuntimeMediaTime NanosecondTimebase()
{
    OrvexRuntimeMediaTime timebase{};
    timebase.size = sizeof(OrvexRuntimeMediaTime);
    timebase.timebaseNumerator = 1;
    timebase.timebaseDenominator = 1'000'000'000;
    return timebase;
}

// The declared format is the same for each video source, because a descriptor is built with no
// settings or target at hand. Only the queue depth varies, and callers keep it equal to the video
// depth in the queue policy.
MediaTrackDescriptor CaptureVideoTrack(std::uint32_t queueDepth)
{
    const OrvexRuntimeVideoFormatDescriptor format =
        Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1920, 1080, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                         ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    return MakeVideoTrackDescriptor(L"video", MediaCodecKind::Video, format, NanosecondTimebase(), queueDepth);
}

// The format comes from a default-constructed AudioGraphConfig, so changing that structure's
// defaults also changes what the capture sources declare.
MediaTrackDescriptor CaptureAudioTrack(std::wstring streamId, std::uint32_t queueDepth)
{
    const OrvexRuntimeAudioFormatDescriptor format = Audio::MakeAudioFormatDescriptor(Audio::AudioGraphConfig{});
    return MakeAudioTrackDescriptor(std::move(streamId), MediaCodecKind::Audio, format, NanosecondTimebase(),
                                    queueDepth);
}

// The single depth argument fills both the queue policy and the track, so the two agree. The audio
// depth starts at 0; a source that also carries sound must raise it, as
// BuildWindowCaptureDescriptor does.
MediaProviderDescriptor BuildVideoDescriptor(std::wstring key, std::wstring displayName, std::wstring sourceTypeName,
                                             MediaProviderKind kind, std::uint32_t sourceType, std::uint32_t videoDepth)
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = std::move(key);
    descriptor.displayName = std::move(displayName);
    descriptor.sourceTypeName = std::move(sourceTypeName);
    descriptor.providerKind = kind;
    descriptor.sourceTypeValue = sourceType;
    descriptor.capabilities = kVideoCaptureCapabilities;
    // In order: video depth, audio depth, largest packet in bytes.
    descriptor.queuePolicy = {videoDepth, 0, kVideoMaxPacketBytes};
    descriptor.reserved = 0;
    descriptor.tracks.push_back(CaptureVideoTrack(videoDepth));
    return descriptor;
}

// Sound-only counterpart of BuildVideoDescriptor. The kind is AudioCapture for input, output and
// application audio alike, so these differ only in key, names and source type value.
MediaProviderDescriptor BuildAudioDescriptor(std::wstring key, std::wstring displayName, std::wstring sourceTypeName,
                                             std::uint32_t sourceType)
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = std::move(key);
    descriptor.displayName = std::move(displayName);
    descriptor.sourceTypeName = std::move(sourceTypeName);
    descriptor.providerKind = MediaProviderKind::AudioCapture;
    descriptor.sourceTypeValue = sourceType;
    descriptor.capabilities = kAudioCaptureCapabilities;
    descriptor.queuePolicy = {0, kAudioQueueDepth, kAudioMaxPacketBytes};
    descriptor.reserved = 0;
    descriptor.tracks.push_back(CaptureAudioTrack(L"audio", kAudioQueueDepth));
    return descriptor;
}

// The entry lists the factory's own defaults only, not the provider kind setting the
// generic entry starts with.
SourceProviderCatalogEntry EntryWith(const MediaProviderDescriptor& descriptor, SourceProviderSettings defaults)
{
    SourceProviderCatalogEntry entry = BuildSourceProviderCatalogEntry(descriptor);
    entry.defaultSettings = std::move(defaults);
    return entry;
}

// Shared by audio input and audio output, so a change here reaches both. Application audio builds
// its own list, as it has no endpoint to name.
SourceProviderSettings AudioDefaults()
{
    SourceProviderSettings settings;
    AddTextDefault(settings, L"endpointId", L"default");
    AddBoolDefault(settings, L"useDeviceTimestamps", true);
    return settings;
}

// The instance lives under a shared_ptr, and the caller receives a unique_ptr to a handle made
// from it, not to the instance itself. Arguments are forwarded, so they must fit a constructor of
// the chosen instance type.
template <typename Instance, typename... Arguments>
std::unique_ptr<ISourceProviderInstance> Create(Arguments&&... arguments)
{
    return MakeCaptureProviderHandle(std::make_shared<Instance>(std::forward<Arguments>(arguments)...));
}

// The factory is default-constructed, so its type must need no arguments. Each instantiation has
// the same signature, which lets RegisterBaseCaptureProviders keep them in one array of function
// pointers.
template <typename Factory> SourceProviderResult RegisterOne(Runtime::Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<Factory>());
}

} // namespace

// The two trailing numbers are unrelated: the source type value 3, then a video queue depth of 3.
MediaProviderDescriptor BuildDisplayCaptureDescriptor()
{
    return BuildVideoDescriptor(L"DisplayCapture", L"Display Capture", L"DisplayCapture",
                                MediaProviderKind::DisplayCapture, 3, 3);
}

// Starts as a video descriptor with source type value 4 and a video depth of 1, then gains sound.
// The video track stays first and the audio track second.
MediaProviderDescriptor BuildWindowCaptureDescriptor()
{
    MediaProviderDescriptor descriptor = BuildVideoDescriptor(L"WindowCapture", L"Window Capture", L"WindowCapture",
                                                              MediaProviderKind::WindowCapture, 4, 1);
    // The capability bit, the audio depth and the second track describe one addition and have to
    // change together. The depths end up as 1 for video and 4 for audio, under the packet limit of
    // the video template.
    descriptor.capabilities |= kMediaProviderAudio;
    descriptor.queuePolicy.audioQueueDepth = kApplicationAudioQueueDepth;
    descriptor.tracks.push_back(CaptureAudioTrack(L"application-audio", kApplicationAudioQueueDepth));
    return descriptor;
}

MediaProviderDescriptor BuildAudioInputDescriptor()
{
    return BuildAudioDescriptor(L"AudioInput", L"Audio Input", L"AudioInput", 6);
}

MediaProviderDescriptor BuildAudioOutputDescriptor()
{
    return BuildAudioDescriptor(L"AudioOutput", L"Audio Output", L"AudioOutput", 7);
}

// Its track is named "audio" and has a depth of 8, unlike the "application-audio" track of depth 4
// that window and game capture carry beside their video.
MediaProviderDescriptor BuildApplicationAudioCaptureDescriptor()
{
    return BuildAudioDescriptor(L"ApplicationAudioCapture", L"Application Audio Capture", L"ApplicationAudioCapture",
                                78);
}

// Uses the same descriptor builder as CreateProvider, so what the catalog advertises and what the
// instance is given agree. "Automatic" is the text ToSettingText gives for method value 0.
SourceProviderCatalogEntry DisplayCaptureProviderFactory::DescribeProvider() const
{
    SourceProviderSettings defaults;
    AddTextDefault(defaults, L"method", L"Automatic");
    AddTextDefault(defaults, L"displayId", {});
    AddBoolDefault(defaults, L"captureCursor", true);
    AddBoolDefault(defaults, L"forceSdr", false);
    return EntryWith(BuildDisplayCaptureDescriptor(), std::move(defaults));
}

std::unique_ptr<ISourceProviderInstance>
DisplayCaptureProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    // The instance reads its settings when it is shown.
    return Create<DisplayCaptureProviderInstance>(context, BuildDisplayCaptureDescriptor());
}

// These defaults name no window. ValidateWindowSettings refuses settings without a native id text,
// title, class or executable name, so the user's choice has to supply one of them.
SourceProviderCatalogEntry WindowCaptureProviderFactory::DescribeProvider() const
{
    SourceProviderSettings defaults;
    AddTextDefault(defaults, L"method", L"Automatic");
    AddTextDefault(defaults, L"matchPriority", L"MatchTitleOtherwiseWindowClass");
    AddBoolDefault(defaults, L"captureCursor", true);
    AddBoolDefault(defaults, L"captureAudio", false);
    AddBoolDefault(defaults, L"crossAdapterCapture", false);
    AddBoolDefault(defaults, L"clientArea", true);
    AddBoolDefault(defaults, L"forceSdr", false);
    return EntryWith(BuildWindowCaptureDescriptor(), std::move(defaults));
}

std::unique_ptr<ISourceProviderInstance>
WindowCaptureProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return Create<WindowCaptureProviderInstance>(context, BuildWindowCaptureDescriptor());
}

SourceProviderCatalogEntry AudioInputSourceProviderFactory::DescribeProvider() const
{
    return EntryWith(BuildAudioInputDescriptor(), AudioDefaults());
}

// The endpoint kind alone tells the instances of the three audio factories apart at creation. No
// descriptor is passed, unlike for the video sources.
std::unique_ptr<ISourceProviderInstance>
AudioInputSourceProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return Create<AudioCaptureProviderInstance>(context, AudioCaptureEndpointKind::Input);
}

SourceProviderCatalogEntry AudioOutputSourceProviderFactory::DescribeProvider() const
{
    return EntryWith(BuildAudioOutputDescriptor(), AudioDefaults());
}

std::unique_ptr<ISourceProviderInstance>
AudioOutputSourceProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return Create<AudioCaptureProviderInstance>(context, AudioCaptureEndpointKind::Output);
}

// The match priority is the only default; a saved window must still be added before
// ValidateApplicationAudioCaptureSettings accepts the settings.
SourceProviderCatalogEntry ApplicationAudioCaptureSourceProviderFactory::DescribeProvider() const
{
    SourceProviderSettings defaults;
    AddTextDefault(defaults, L"matchPriority", L"MatchTitleOtherwiseWindowClass");
    return EntryWith(BuildApplicationAudioCaptureDescriptor(), std::move(defaults));
}

std::unique_ptr<ISourceProviderInstance>
ApplicationAudioCaptureSourceProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return Create<AudioCaptureProviderInstance>(context, AudioCaptureEndpointKind::Application);
}

SourceProviderResult RegisterBaseCaptureProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    using Registration = SourceProviderResult (*)(Runtime::Providers::SourceProviderCatalog&);
    // The array order is the registration order. A new base source needs a row here as well as its
    // factory.
    const Registration registrations[] = {
        &RegisterOne<DisplayCaptureProviderFactory>,
        &RegisterOne<WindowCaptureProviderFactory>,
        &RegisterOne<AudioInputSourceProviderFactory>,
        &RegisterOne<AudioOutputSourceProviderFactory>,
        &RegisterOne<ApplicationAudioCaptureSourceProviderFactory>,
    };
    SourceProviderResult result;
    for (const Registration registration : registrations)
    {
        result = registration(catalog);
        // If audio input, the third row, is refused, its result is returned, display and window
        // capture stay registered, and the last two rows are not tried.
        if (result.Failed())
        {
            return result;
        }
    }
    return result;
}

namespace Game
{

// Filled by hand because it has its own capability value and both tracks from the start. Its video
// depth is 3, where window capture has 1.
MediaProviderDescriptor BuildGameCaptureSourceDescriptor()
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = std::wstring(kGameCaptureSourceProviderKey);
    descriptor.displayName = L"Game Capture";
    descriptor.sourceTypeName = L"GameCapture";
    descriptor.providerKind = MediaProviderKind::GameCapture;
    descriptor.sourceTypeValue = 22;
    descriptor.capabilities = kGameCaptureCapabilities;
    descriptor.queuePolicy = {3, kApplicationAudioQueueDepth, kVideoMaxPacketBytes};
    descriptor.reserved = 0;
    descriptor.tracks.push_back(CaptureVideoTrack(3));
    // Reading the depth back from the queue policy keeps the track and the policy at the same
    // value, here 4.
    descriptor.tracks.push_back(CaptureAudioTrack(L"application-audio", descriptor.queuePolicy.audioQueueDepth));
    return descriptor;
}

// The values here repeat the fallbacks in ParseGameSettings and have to be changed together with
// them, or a setting left out would act differently from a listed default. The hook rate is not
// listed because ParseGameSettings sets it itself.
SourceProviderCatalogEntry GameCaptureSourceProviderFactory::DescribeProvider() const
{
    SourceProviderSettings defaults;
    AddTextDefault(defaults, L"mode", L"AnyFullscreenApplication");
    AddTextDefault(defaults, L"matchPriority", L"MatchTitleOtherwiseExecutable");
    AddTextDefault(defaults, L"windowNativeId", {});
    AddIntDefault(defaults, L"nativeTargetValue", 0);
    AddIntDefault(defaults, L"processId", 0);
    AddTextDefault(defaults, L"windowTitle", {});
    AddTextDefault(defaults, L"windowClassName", {});
    AddTextDefault(defaults, L"windowExecutableName", {});
    // Asked anew on each call, so the default follows the state of the sound server when the entry
    // is built. ParseGameSettings asks the same question when the setting is absent.
    AddBoolDefault(defaults, L"captureAudio", CaptureCatalog::IsProcessAudioCaptureAvailable());
    AddBoolDefault(defaults, L"allowTransparency", false);
    AddBoolDefault(defaults, L"premultipliedAlpha", false);
    AddBoolDefault(defaults, L"limitCaptureFramerate", false);
    AddBoolDefault(defaults, L"captureCursor", true);
    AddBoolDefault(defaults, L"multiAdapterCompatibility", false);
    AddTextDefault(defaults, L"rgb10A2ColorSpace", L"SRgb");
    AddIntDefault(defaults, L"frameIntervalNanoseconds", 0);
    AddIntDefault(defaults, L"width", 1920);
    AddIntDefault(defaults, L"height", 1080);
    return EntryWith(BuildGameCaptureSourceDescriptor(), std::move(defaults));
}

// Works on the settings in the context without creating an instance. Parsing clamps the size to
// 1..16384 first, so a width of 0 arrives as 1 and passes, while an unknown mode or a negative
// frame interval is refused.
SourceProviderResult
GameCaptureSourceProviderFactory::ValidateSettings(const SourceProviderCreateContext& context) const
{
    return FromMediaResult(ValidateGameCaptureSourceSettings(ParseGameSettings(context.settings)));
}

std::unique_ptr<ISourceProviderInstance>
GameCaptureSourceProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return Create<PortableGameCaptureProviderInstance>(context, BuildGameCaptureSourceDescriptor());
}

// Not included in RegisterBaseCaptureProviders; a catalog that is to offer game capture needs this
// call too.
SourceProviderResult RegisterGameCaptureSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    return RegisterOne<GameCaptureSourceProviderFactory>(catalog);
}

} // namespace Game

} // namespace Orvex::Native::Media::Capture
