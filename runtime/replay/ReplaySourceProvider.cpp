/*
 * Offers two kinds of replay source to the provider catalog, Replay Channel and Instant Replay,
 * through one factory class that is told apart by its type number. The factory describes the kind,
 * checks a source's settings and creates the instance. The instance handles no frames in this
 * code: it keeps shown, active and destroyed flags under a mutex and turns each change into a
 * health state with a status text. Showing and activating are independent of each other, and
 * destroying ends both for good.
 */
#include "runtime/replay/ReplaySourceProvider.h"

#include "runtime/graphics/composition/ReplayFrameSources.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <array>
#include <optional>

namespace Orvex::Native::Replay::Source
{
namespace
{

using Runtime::Providers::SourceProviderCatalogEntry;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// These two numbers select the rules in ValidateSettings; a factory built with any other number
// can describe itself, but its settings are refused.
constexpr std::uint32_t kReplayChannelType = 21;
constexpr std::uint32_t kInstantReplayType = 33;
constexpr std::uint32_t kCapabilities = 9;
constexpr std::uint32_t kVideoDeliveryWord = 1;
constexpr std::uint32_t kAudioDeliveryWord = 0;
constexpr std::int64_t kLargestSide = 8192;

// Each ending starts with a space because it is appended directly to the display name, as in
// "Instant Replay source is unavailable."
constexpr std::wstring_view kRoutedEnding = L" source routed to Replay Program feed.";
constexpr std::wstring_view kShowingEnding = L" source is showing the Replay Program feed.";
constexpr std::wstring_view kActiveEnding = L" source is active on the Replay Program feed.";
constexpr std::wstring_view kUnavailableEnding = L" source is unavailable.";

// Fills the value field that belongs to the kind. TextSetting and NumberSetting look at the kind
// first, so a value stored under the wrong kind is not read.
SourceProviderSetting TextDefault(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting IntDefault(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

SourceProviderSetting DoubleDefault(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

// The values that ValidateSettings checks are repeated there as fallbacks, so a setting that is
// left out is judged like its default; change both places together.
SourceProviderSettings InstantReplayDefaults()
{
    SourceProviderSetting alpha;
    alpha.key = L"applyAlphaInLinearSpace";
    alpha.kind = SourceProviderSettingKind::Boolean;
    return {TextDefault(L"sourceFrameId", std::wstring(Graphics::kReplayProgramSourceId)),
            TextDefault(L"stretch", L"Uniform"),
            TextDefault(L"fixedPoint", L"Top Left"),
            TextDefault(L"aspectRatio", L"16:9"),
            IntDefault(L"width", 1920),
            IntDefault(L"height", 1080),
            TextDefault(L"yuvColorRange", L"Auto"),
            alpha,
            TextDefault(L"ffmpegOptions", L""),
            DoubleDefault(L"boxWidth", 1920.0),
            DoubleDefault(L"boxHeight", 1080.0)};
}

// Keys must match exactly, case included, and the first of several equal keys wins. The pointer
// refers into `settings` and is good only while that list is unchanged; null means the key is
// absent.
const SourceProviderSetting* FirstSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// The text of the first setting of the key when it holds text, else the default.
std::wstring TextSetting(const SourceProviderSettings& settings, std::wstring_view key, std::wstring_view fallback)
{
    const SourceProviderSetting* setting = FirstSetting(settings, key);
    if (setting != nullptr &&
        (setting->kind == SourceProviderSettingKind::Text || setting->kind == SourceProviderSettingKind::Path))
    {
        return setting->textValue;
    }
    return std::wstring(fallback);
}

// Takes whole and fractional numbers alike. Any other kind counts as missing: a width given as the
// text 1280 yields the fallback 1920.
double NumberSetting(const SourceProviderSettings& settings, std::wstring_view key, double fallback)
{
    const SourceProviderSetting* setting = FirstSetting(settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    if (setting->kind == SourceProviderSettingKind::Int64)
    {
        return static_cast<double>(setting->intValue);
    }
    if (setting->kind == SourceProviderSettingKind::Double)
    {
        return setting->doubleValue;
    }
    return fallback;
}

bool OneOf(std::wstring_view value, std::initializer_list<std::wstring_view> accepted)
{
    for (const std::wstring_view candidate : accepted)
    {
        if (value == candidate)
        {
            return true;
        }
    }
    return false;
}

// The accepted words in ValidateSettings are all lower case, so values go through here before
// OneOf compares them as whole strings. Feed ids skip this step and must match exactly.
std::wstring Normalized(const std::wstring& text)
{
    return Core::Text::TrimLowerCodePoints(text);
}

bool IsReplayFeed(std::wstring_view id)
{
    return id == Graphics::kReplayProgramSourceId || id == Graphics::kReplayChannelASourceId ||
           id == Graphics::kReplayChannelBSourceId;
}

SourceProviderResult ProviderFailure(std::wstring message)
{
    return Runtime::Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

} // namespace

ReplaySourceProviderFactory::ReplaySourceProviderFactory()
    : ReplaySourceProviderFactory(L"Replay", L"Replay Channel", kReplayChannelType)
{
}

ReplaySourceProviderFactory::ReplaySourceProviderFactory(std::wstring provider_key, std::wstring display_name,
                                                         std::uint32_t source_type_value)
    : provider_key_(std::move(provider_key)), display_name_(std::move(display_name)),
      source_type_value_(source_type_value)
{
}

// The key doubles as the source type name, and ValidateSettings expects a source to carry the same
// key and type number. Only Instant Replay gets default settings here; a Replay Channel has to be
// given its feed.
SourceProviderCatalogEntry ReplaySourceProviderFactory::DescribeProvider() const
{
    SourceProviderCatalogEntry entry;
    entry.providerKey = provider_key_;
    entry.displayName = display_name_;
    entry.sourceTypeName = provider_key_;
    entry.sourceTypeValue = source_type_value_;
    entry.capabilities = kCapabilities;
    entry.videoDeliveryFlags = kVideoDeliveryWord;
    entry.audioDeliveryFlags = kAudioDeliveryWord;
    if (source_type_value_ == kInstantReplayType)
    {
        entry.defaultSettings = InstantReplayDefaults();
    }
    return entry;
}

// Stops at the first problem, so the result names one setting even when several are bad. A source
// meant for another factory is refused before its settings are read.
SourceProviderResult ReplaySourceProviderFactory::ValidateSettings(const SourceProviderCreateContext& context) const
{
    const std::wstring& name = display_name_;
    if (static_cast<std::uint32_t>(context.sourceType.value) != source_type_value_ ||
        context.source.source_type_value != source_type_value_ || context.source.provider_key != provider_key_)
    {
        return ProviderFailure(name + L" source type is not recognized.");
    }
    const SourceProviderSettings& settings = context.settings;
    if (source_type_value_ == kReplayChannelType)
    {
        // A Replay Channel takes exactly one setting, the feed id of channel A or B; the program
        // feed is refused here although Instant Replay accepts it. The size test comes first so
        // that an empty list is never indexed.
        const bool channelFeed = settings.size() == 1 && settings[0].key == L"sourceFrameId" &&
                                 settings[0].kind == SourceProviderSettingKind::Text &&
                                 (settings[0].textValue == Graphics::kReplayChannelASourceId ||
                                  settings[0].textValue == Graphics::kReplayChannelBSourceId);
        return channelFeed ? Runtime::Providers::OkProviderResult()
                           : Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                             L"native.dc48981e655313c5");
    }
    if (source_type_value_ != kInstantReplayType)
    {
        return ProviderFailure(name + L" source type is not recognized.");
    }
    if (!IsReplayFeed(TextSetting(settings, L"sourceFrameId", Graphics::kReplayProgramSourceId)))
    {
        return ProviderFailure(name + L" source references an unavailable Replay feed.");
    }
    if (!OneOf(Normalized(TextSetting(settings, L"stretch", L"Uniform")),
               {L"uniform", L"uniformtofill", L"uniform to fill", L"fill"}))
    {
        return ProviderFailure(name + L" source stretch setting is not recognized.");
    }
    if (!OneOf(Normalized(TextSetting(settings, L"fixedPoint", L"Top Left")),
               {L"center", L"top left", L"top", L"top right", L"left", L"right", L"bottom left", L"bottom",
                L"bottom right"}))
    {
        return ProviderFailure(name + L" source fixed-point setting is not recognized.");
    }
    if (!OneOf(Normalized(TextSetting(settings, L"aspectRatio", L"16:9")),
               {L"free", L"free size", L"freesize", L"16:9", L"sixteenbynine", L"sixteen by nine", L"square", L"1:1",
                L"9:16", L"ninebysixteen", L"nine by sixteen"}))
    {
        return ProviderFailure(name + L" source aspect-ratio setting is not recognized.");
    }
    if (!OneOf(Normalized(TextSetting(settings, L"yuvColorRange", L"Auto")), {L"auto", L"partial", L"full"}))
    {
        return ProviderFailure(name + L" source YUV range setting is not recognized.");
    }
    for (const auto& [key, fallback] : {std::pair<std::wstring_view, double>{L"width", 1920.0}, {L"height", 1080.0}})
    {
        const double value = NumberSetting(settings, key, fallback);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. Both ends are included: 1 and 8192 pass, 0 and 8193 do not.
        if (!(value >= 1.0 && value <= static_cast<double>(kLargestSide)))
        {
            return ProviderFailure(name + L" source dimensions are outside the approved range.");
        }
    }
    return Runtime::Providers::OkProviderResult();
}

// Does not run ValidateSettings, so the caller has to check the context first. The instance takes
// its flags and display name from the catalog entry built here.
std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
ReplaySourceProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return std::make_unique<ReplaySourceProviderInstance>(context, DescribeProvider());
}

ReplaySourceProviderInstance::ReplaySourceProviderInstance(const SourceProviderCreateContext& context,
                                                           const SourceProviderCatalogEntry& entry)
    : ISourceProviderInstance(context.playbackObserver),
      identity_(context.source, entry.capabilities, entry.videoDeliveryFlags, entry.audioDeliveryFlags),
      display_name_(entry.displayName.empty() ? std::wstring(L"Replay") : entry.displayName)
{
    // The status text needs the display name, which is set by now. No lock is taken because the
    // object is still being built.
    SetIdleHealthLocked();
}

Runtime::Providers::SourceProviderDescriptor ReplaySourceProviderInstance::DescribeSourceProvider() const
{
    return identity_.Describe();
}

Runtime::Providers::SourceProviderHealthSnapshot ReplaySourceProviderInstance::Health() const
{
    // The snapshot is copied under the lock, so its state and text come from the same change.
    const std::lock_guard lock(mutex_);
    return health_;
}

// Apart from the constructor, callers must hold the mutex. Detail, code and message key are reset
// so that nothing from an earlier state stays beside the new text.
void ReplaySourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view ending)
{
    health_.state = state;
    health_.statusText = display_name_ + std::wstring(ending);
    health_.detail.clear();
    health_.nativeCode = 0;
    health_.messageKey.clear();
}

void ReplaySourceProviderInstance::SetIdleHealthLocked()
{
    SetHealthLocked(SourceProviderHealthState::Ready, kRoutedEnding);
}

SourceProviderResult ReplaySourceProviderInstance::Show()
{
    const std::lock_guard lock(mutex_);
    // Nothing here clears `destroyed_` again, so showing or activating after Destroy reports that
    // the source is closing.
    if (destroyed_)
    {
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_CLOSING,
                                                               L"native.97835f20247e4d55");
    }
    shown_ = true;
    // Activate may come before Show; the source then stays Live instead of dropping to Visible.
    if (active_)
    {
        SetHealthLocked(SourceProviderHealthState::Live, kActiveEnding);
    }
    else
    {
        SetHealthLocked(SourceProviderHealthState::Visible, kShowingEnding);
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ReplaySourceProviderInstance::Hide()
{
    const std::lock_guard lock(mutex_);
    // Leaves `active_` as it is, so Activate, Hide, Show reports Live, Ready, Live. After Destroy
    // this changes nothing and still succeeds, so teardown may call it late.
    if (!destroyed_)
    {
        shown_ = false;
        SetIdleHealthLocked();
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ReplaySourceProviderInstance::Activate()
{
    const std::lock_guard lock(mutex_);
    if (destroyed_)
    {
        return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_CLOSING,
                                                               L"native.ReplaySourceProvider.b889e47e3b3f");
    }
    active_ = true;
    SetHealthLocked(SourceProviderHealthState::Live, kActiveEnding);
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ReplaySourceProviderInstance::Deactivate()
{
    const std::lock_guard lock(mutex_);
    if (!destroyed_)
    {
        active_ = false;
        // Goes back to what the last Show or Hide asked for: Visible if the source is still shown,
        // otherwise Ready.
        if (shown_)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, kShowingEnding);
        }
        else
        {
            SetIdleHealthLocked();
        }
    }
    return Runtime::Providers::OkProviderResult();
}

// Can be repeated: a second call sets the same flags and health and succeeds again.
SourceProviderResult ReplaySourceProviderInstance::Destroy()
{
    const std::lock_guard lock(mutex_);
    destroyed_ = true;
    shown_ = false;
    active_ = false;
    SetHealthLocked(SourceProviderHealthState::Closed, kUnavailableEnding);
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult RegisterReplaySourceProvider(Runtime::Providers::SourceProviderCatalog& catalog)
{
    // If the Replay Channel cannot be registered, Instant Replay is not tried. If only the second
    // registration fails, its result is returned and the first is not undone here.
    if (SourceProviderResult registered = catalog.RegisterProvider(std::make_shared<ReplaySourceProviderFactory>());
        registered.Failed())
    {
        return registered;
    }
    return catalog.RegisterProvider(
        std::make_shared<ReplaySourceProviderFactory>(L"InstantReplay", L"Instant Replay", kInstantReplayType));
}

} // namespace Orvex::Native::Replay::Source
