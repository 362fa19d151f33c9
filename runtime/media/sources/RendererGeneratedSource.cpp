/*
 * Keeps lifecycle, health and playback state for visual sources that submit no frames from here,
 * such as images, text and solid colours. A factory pairs a descriptor builder with a defaults
 * function, and the descriptor's type value selects the parser and validator for the settings.
 * Instances move through Show, Activate, Deactivate, Hide and Destroy, with the flags, health and
 * settings guarded by mutex_. Calls that read or change this state set up a PlaybackObservation,
 * which ties the state worked out from the flags and health to publishing. Activation needs an
 * earlier successful Show, and Destroy is final.
 */
#include "runtime/media/sources/RendererGeneratedSource.h"

#include "foundation/text/Paths.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/BasicSourceValidation.h"
#include "runtime/media/sources/ImageMetadataProbe.h"

namespace Orvex::Native::Media::Sources
{

namespace Providers = Runtime::Providers;
using Core::SourceType;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;

namespace
{

// Reported for images whose file cannot be probed and for types without a size of their own, such
// as SceneZoom.
constexpr std::pair<std::uint32_t, std::uint32_t> kDefaultNaturalSize = {1920, 1080};

} // namespace

// Parses the settings for the given type and passes them to that type's validator. A type without
// a case is an invalid argument, so a new source type needs a case here before its factory can
// accept settings. Used by the factory, by Show and by UpdateSettings, so the three agree on what
// is valid.
MediaResult ValidateRendererGeneratedVisualSettings(std::uint32_t sourceTypeValue,
                                                    const Providers::SourceProviderSettings& settings)
{
    switch (static_cast<SourceType>(sourceTypeValue))
    {
    case SourceType::Image:
        return ValidateImageSourceSettings(ParseImageSettings(settings));
    case SourceType::TextGdi:
        return ValidateTextGdiSourceSettings(ParseTextSettings(settings));
    case SourceType::DynamicText:
        return ValidateDynamicTextSourceSettings(ParseDynamicTextSettings(settings));
    case SourceType::Solid:
        return ValidateSolidSourceSettings(ParseSolidSettings(settings));
    case SourceType::Gradient:
        return ValidateGradientSourceSettings(ParseGradientSettings(settings));
    case SourceType::Noise:
        return ValidateNoiseSourceSettings(ParseNoiseSettings(settings));
    case SourceType::Draw:
        return ValidateDrawSourceSettings(ParseDrawSettings(settings));
    case SourceType::SceneZoom:
        return ValidateSceneZoomSourceSettings(ParseSceneZoomSettings(settings));
    default:
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.68a0254a4fa53384");
    }
}

// Stores the settings unchecked; Show validates them. The identity reads the descriptor before
// descriptor_ takes it by move, which depends on identity_ being declared ahead of descriptor_, as
// members are initialized in declaration order.
RendererGeneratedSourceProviderInstance::RendererGeneratedSourceProviderInstance(
    const Providers::SourceProviderCreateContext& context, MediaProviderDescriptor descriptor)
    : ISourceProviderInstance(context.playbackObserver),
      identity_(context.source, ToRuntimeSourceProviderCapabilities(descriptor.capabilities),
                descriptor.queuePolicy.videoQueueDepth, descriptor.queuePolicy.audioQueueDepth),
      sourceTypeValue_(context.source.source_type_value), descriptor_(std::move(descriptor)),
      settings_(context.settings)
{
    health_.state = SourceProviderHealthState::Ready;
    health_.statusText = L"Renderer-generated media source provider ready.";
}

Providers::SourceProviderDescriptor RendererGeneratedSourceProviderInstance::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// Call with mutex_ held. The order sets the priority: destroyed beats failed, and failed beats
// active, so an active source whose health is Failed is not reported as playing. Shown but
// inactive gives Ready, and neither gives Stopped.
Providers::SourceProviderPlaybackState RendererGeneratedSourceProviderInstance::StateLocked() const
{
    if (destroyed_)
    {
        return Providers::kPlaybackUnavailable;
    }
    if (health_.state == SourceProviderHealthState::Failed)
    {
        return Providers::kPlaybackFailed;
    }
    if (active_)
    {
        return Providers::kPlaybackPlaying;
    }
    return shown_ ? Providers::kPlaybackReady : Providers::kPlaybackStopped;
}

// Call with mutex_ held, and keep the result in a local declared after the lock: locals are
// destroyed in reverse order, so the observation ends while the state its callbacks read is still
// guarded. Calls that change state pass true, and the queries Health and TryGetPlaybackSnapshot
// pass false.
PlaybackObservation RendererGeneratedSourceProviderInstance::ObserveLocked(bool refreshPublisher) const
{
    return PlaybackObservation([this] { return StateLocked(); },
                               [this, refreshPublisher](Providers::SourceProviderPlaybackState state) {
                                   PublishPlaybackStateLocked(state, false, refreshPublisher);
                               });
}

void RendererGeneratedSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    Providers::SetProviderHealthMessage(health_, key);
    health_.detail.clear();
    health_.nativeCode = 0;
}

// The common answer of Show, Activate and UpdateSettings after Destroy. Hide and Deactivate return
// OK then, so a shutdown may call them in any order.
SourceProviderResult RendererGeneratedSourceProviderInstance::Destroyed() const
{
    return ProviderFailure(7, L"Renderer-generated media source provider is destroyed.");
}

Providers::SourceProviderHealthSnapshot RendererGeneratedSourceProviderInstance::Health() const
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(false);
    return health_;
}

// Copies the settings under the lock, validates them unlocked, then locks again to record the
// outcome. Validation therefore doesn't hold up other calls on this instance.
SourceProviderResult RendererGeneratedSourceProviderInstance::Show()
{
    Providers::SourceProviderSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    const SourceProviderResult checked = FromMediaResult(ValidateRendererGeneratedVisualSettings(sourceTypeValue_, settings));
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    if (checked.Failed())
    {
        // Written field by field because SetHealthLocked would clear the validator's detail and
        // native code. The shown flag stays as it was; a later successful Show or UpdateSettings,
        // or a Hide, replaces the failure.
        health_.state = SourceProviderHealthState::Failed;
        health_.statusText = checked.message;
        health_.messageKey = checked.messageKey;
        health_.detail = checked.technicalDetail;
        health_.nativeCode = checked.nativeCode;
        return checked;
    }
    if (destroyed_)
    {
        return Destroyed();
    }
    shown_ = true;
    SetHealthLocked(SourceProviderHealthState::Visible, L"status.43e1f0ca8244e003");
    return Providers::OkProviderResult();
}

SourceProviderResult RendererGeneratedSourceProviderInstance::Hide()
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    // Hiding also deactivates, so the source needs Show and then Activate to go live again.
    shown_ = active_ = false;
    // A destroyed instance keeps its Closed health instead of going back to Ready.
    if (!destroyed_)
    {
        SetHealthLocked(SourceProviderHealthState::Ready, L"status.e2afd2aad738fee0");
    }
    return Providers::OkProviderResult();
}

SourceProviderResult RendererGeneratedSourceProviderInstance::Activate()
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    if (destroyed_)
    {
        return Destroyed();
    }
    // The refusal is only returned: health and flags stay as they are, so calling too early does
    // not mark the source as failed.
    if (!shown_)
    {
        return ProviderFailure(1, L"Renderer-generated media source provider must be shown before activation.");
    }
    active_ = true;
    SetHealthLocked(SourceProviderHealthState::Live, L"status.60b5c6b660268eb7");
    return Providers::OkProviderResult();
}

SourceProviderResult RendererGeneratedSourceProviderInstance::Deactivate()
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    active_ = false;
    if (!destroyed_)
    {
        // Falls back to the state beneath: Visible if the source is still shown, Ready if it was
        // hidden or never shown.
        if (shown_)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.abc424b3389446f7");
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.BasicSourceProviders.8cba58e379ef");
        }
    }
    return Providers::OkProviderResult();
}

SourceProviderResult
RendererGeneratedSourceProviderInstance::UpdateSettings(const Providers::SourceProviderSettings& settings,
                                                        const Providers::SourceProviderRuntimeRenderContext&)
{
    // Checked before locking and before anything is stored, so rejected settings leave the old
    // ones in use and the health unchanged.
    if (SourceProviderResult checked =
            FromMediaResult(ValidateRendererGeneratedVisualSettings(sourceTypeValue_, settings));
        checked.Failed())
    {
        return checked;
    }
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    if (destroyed_)
    {
        return Destroyed();
    }
    settings_ = settings;
    // Health is rebuilt from the flags, which also clears an earlier failure. If the first Show
    // failed, shown_ is still false, so good settings bring the source to Ready and Show has to be
    // called again.
    if (active_)
    {
        SetHealthLocked(SourceProviderHealthState::Live, L"status.38abbcbf3731baf7");
    }
    else if (shown_)
    {
        SetHealthLocked(SourceProviderHealthState::Visible, L"status.BasicSourceProviders.acd28074629b");
    }
    else
    {
        SetHealthLocked(SourceProviderHealthState::Ready, L"status.BasicSourceProviders.495ed0fb7ff9");
    }
    return Providers::OkProviderResult();
}

// Call with mutex_ held. The size is worked out from the current settings on each call, so nothing
// cached has to be refreshed after UpdateSettings.
std::pair<std::uint32_t, std::uint32_t> RendererGeneratedSourceProviderInstance::NaturalSizeLocked() const
{
    // Brings width and height to one pair type, whatever integer types the parsed settings use.
    const auto size = [](auto width, auto height) {
        return std::pair{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    };
    switch (static_cast<SourceType>(sourceTypeValue_))
    {
    case SourceType::Image:
    {
        ImageSourceFileProbe probe;
        // Probes the file on each call, with the lock held, so frequent snapshots of an image
        // source mean frequent probes. A missing or unreadable file gives the default size instead
        // of an error.
        return ProbeImageSourceFile(ParseImageSettings(settings_).filePath, probe).Succeeded()
                   ? size(probe.width, probe.height)
                   : kDefaultNaturalSize;
    }
    case SourceType::TextGdi:
    {
        const TextGdiSourceSettings text = ParseTextSettings(settings_);
        return size(text.width, text.height);
    }
    case SourceType::DynamicText:
        // Dynamic text has its size resolved from its box settings, not read from plain width and
        // height fields.
        return ResolveDynamicBoxDimensions(ParseDynamicBoxSettings(settings_));
    case SourceType::Solid:
    {
        const SolidSourceSettings solid = ParseSolidSettings(settings_);
        return size(solid.width, solid.height);
    }
    case SourceType::Gradient:
    {
        const GradientSourceSettings gradient = ParseGradientSettings(settings_);
        return size(gradient.width, gradient.height);
    }
    case SourceType::Noise:
    {
        const NoiseSourceSettings noise = ParseNoiseSettings(settings_);
        return size(noise.width, noise.height);
    }
    case SourceType::Draw:
    {
        const DrawSourceSettings draw = ParseDrawSettings(settings_);
        return size(draw.width, draw.height);
    }
    default:
        return kDefaultNaturalSize;
    }
}

// Returns true in each state, even after Destroy, when the state says unavailable; callers should
// look at the state, not only at the return value.
bool RendererGeneratedSourceProviderInstance::TryGetPlaybackSnapshot(
    Providers::SourceProviderPlaybackSnapshot& snapshot) const
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(false);
    const auto [width, height] = NaturalSizeLocked();
    // Emptied first so that fields not set below don't keep values from the caller's earlier use.
    snapshot = {};
    snapshot.available = true;
    snapshot.state = StateLocked();
    snapshot.naturalWidth = width;
    snapshot.naturalHeight = height;
    snapshot.status = health_.statusText;
    snapshot.detail = health_.detail;
    snapshot.statusKey = health_.messageKey;
    return true;
}

// Publishes the present state on request, without a PlaybackObservation and with no change of
// state needed.
void RendererGeneratedSourceProviderInstance::PublishPlaybackState() const
{
    std::lock_guard lock(mutex_);
    PublishPlaybackStateLocked(StateLocked(), true, false);
}

// May be called again with the same outcome. From then on Show, Activate and UpdateSettings no
// longer succeed, and Hide and Deactivate leave the health Closed.
SourceProviderResult RendererGeneratedSourceProviderInstance::Destroy()
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    destroyed_ = true;
    shown_ = active_ = false;
    SetHealthLocked(SourceProviderHealthState::Closed, L"status.a3170a26b151da7f");
    return Providers::OkProviderResult();
}

// Runs both stored functions on each call and appends the type's defaults after any settings the
// built entry already has. The defaults are a local list, so their elements can be moved.
Providers::SourceProviderCatalogEntry BasicSourceProviderFactory::DescribeProvider() const
{
    Providers::SourceProviderCatalogEntry entry = BuildSourceProviderCatalogEntry(describe_());
    Providers::SourceProviderSettings defaults = defaults_();
    entry.defaultSettings.insert(entry.defaultSettings.end(), std::make_move_iterator(defaults.begin()),
                                 std::make_move_iterator(defaults.end()));
    return entry;
}

SourceProviderResult BasicSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    // The descriptor is built only for its type value, which picks the validator.
    return FromMediaResult(ValidateRendererGeneratedVisualSettings(describe_().sourceTypeValue, context.settings));
}

// Each instance gets a freshly built descriptor of its own. The settings are not checked here;
// ValidateSettings does that.
std::unique_ptr<Providers::ISourceProviderInstance>
BasicSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<RendererGeneratedSourceProviderInstance>(context, describe_());
}

// This and the constructors below differ only in the pair they pass on. Both functions must belong
// to the same type: the descriptor's type value chooses the parser, which then reads settings that
// start from these defaults.
ImageSourceProviderFactory::ImageSourceProviderFactory() : BasicSourceProviderFactory(BuildImageSourceDescriptor, ImageDefaults)
{
}

TextGdiSourceProviderFactory::TextGdiSourceProviderFactory()
    : BasicSourceProviderFactory(BuildTextGdiSourceDescriptor, TextDefaults)
{
}

DynamicTextSourceProviderFactory::DynamicTextSourceProviderFactory()
    : BasicSourceProviderFactory(BuildDynamicTextSourceDescriptor, DynamicTextDefaults)
{
}

SolidSourceProviderFactory::SolidSourceProviderFactory() : BasicSourceProviderFactory(BuildSolidSourceDescriptor, SolidDefaults)
{
}

GradientSourceProviderFactory::GradientSourceProviderFactory()
    : BasicSourceProviderFactory(BuildGradientSourceDescriptor, GradientDefaults)
{
}

NoiseSourceProviderFactory::NoiseSourceProviderFactory() : BasicSourceProviderFactory(BuildNoiseSourceDescriptor, NoiseDefaults)
{
}

DrawSourceProviderFactory::DrawSourceProviderFactory() : BasicSourceProviderFactory(BuildDrawSourceDescriptor, DrawDefaults)
{
}

// SceneZoom has a validator but no case in NaturalSizeLocked, so its sources report 1920 x 1080.
SceneZoomSourceProviderFactory::SceneZoomSourceProviderFactory()
    : BasicSourceProviderFactory(BuildSceneZoomSourceDescriptor, SceneZoomDefaults)
{
}

// Registers in the order of the list and stops at the first failure. Factories registered before
// it stay in the catalog: if the third fails, the first two remain and the other five are not
// tried.
SourceProviderResult RegisterBasicSourceProviders(Providers::SourceProviderCatalog& catalog)
{
    // A further source type needs an entry here besides its case in
    // ValidateRendererGeneratedVisualSettings. The shared pointers let the catalog hold on to the
    // factories after this array is gone.
    const std::shared_ptr<Providers::ISourceProviderFactory> factories[] = {
        std::make_shared<ImageSourceProviderFactory>(),    std::make_shared<TextGdiSourceProviderFactory>(),
        std::make_shared<DynamicTextSourceProviderFactory>(), std::make_shared<SolidSourceProviderFactory>(),
        std::make_shared<GradientSourceProviderFactory>(), std::make_shared<NoiseSourceProviderFactory>(),
        std::make_shared<DrawSourceProviderFactory>(),     std::make_shared<SceneZoomSourceProviderFactory>()};
    SourceProviderResult result = Providers::OkProviderResult();
    for (const auto& factory : factories)
    {
        result = catalog.RegisterProvider(factory);
        if (result.Failed())
        {
            return result;
        }
    }
    return result;
}

} // namespace Orvex::Native::Media::Sources
