/*
 * Describes the motion graphics source kinds to the provider catalog and builds their instances. A
 * kind's number indexes parallel tables of key, display name and source type, and EntryForKind
 * joins those to default settings sized from the session's descriptor. Registration gives the
 * catalog a factory per kind; that factory describes itself, checks settings and moves a filled
 * config into a new instance. Session and renderer travel as plain pointers the factories do not
 * own, so both have to outlive the factories holding them.
 */
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"

#include <array>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderCatalogEntry;
using Runtime::Providers::SourceProviderSettings;

// The position in this table and the two below is the numeric value of the kind, because the
// lookups index with a plain cast. A new or reordered kind needs the same change in all three
// tables and in the bound of InRange, or a source would get another kind's key, name or type.
constexpr std::array<std::wstring_view, 4> kProviderKeys = {L"MotionTemplate", L"Subtitle", L"DynamicCameraGrid",
                                                            L"Widget"};
constexpr std::array<std::wstring_view, 4> kKindNames = {L"Motion Template", L"Subtitle", L"Dynamic Camera Grid",
                                                         L"Widget"};
// Same order as the keys: the kind with value 1 has the key "Subtitle" and source type 34, the
// kind with value 3 has "Widget" and 87.
constexpr std::array<std::uint32_t, 4> kSourceTypes = {20, 34, 25, 87};

// Guards the table lookups. An enum can hold a number that no enumerator has, so both ends are
// checked: -1 and 4 are refused, 0 and 3 pass.
bool InRange(MotionGraphicsProviderKind kind)
{
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 0 && value < 4;
}

// Zero counts as "no size given": 0 with fallback 1920 gives 1920, while 1280 stays 1280. The
// result is widened to 64 bits, which holds every 32-bit input unchanged.
std::int64_t OrDefault(std::uint32_t value, std::uint32_t fallback)
{
    return value != 0 ? value : fallback;
}

// The order of the descriptor's list decides the default, since its first entry is taken; the
// fallback is used only for an empty list.
std::wstring FirstOption(const std::vector<MotionSourceOptionDescriptorRecord>& options, std::wstring_view fallback)
{
    return options.empty() ? std::wstring(fallback) : options.front().Value;
}

// Shared by the motion template and widget kinds, so a key added here appears in the defaults of
// both.
void AddTemplateSizeAndTiming(SourceProviderSettings& list, const MotionSourceDescriptorSnapshot& descriptor)
{
    AddTextDefault(list, L"templateId", L"");
    AddIntDefault(list, L"templateWidth", OrDefault(descriptor.TemplateWidth, 1920));
    AddIntDefault(list, L"templateHeight", OrDefault(descriptor.TemplateHeight, 1080));
    AddIntDefault(list, std::wstring(Core::MotionAutoHideSettingKey), 0);
    AddIntDefault(list, std::wstring(Core::MotionShowDelaySettingKey), 0);
}

void AddMotionTemplateDefaults(SourceProviderSettings& list, const MotionSourceDescriptorSnapshot& descriptor)
{
    AddTemplateSizeAndTiming(list, descriptor);
    AddTextDefault(list, L"activeEventElementId", L"");
    AddIntDefault(list, L"customEvents.count", 0);
    AddTextDefault(list, L"dataSource.mode", L"local");
    AddTextDefault(list, L"dataBinding.sourceId", L"");
    AddTextDefault(list, L"dataBinding.row", L"0");
    AddIntDefault(list, L"manualData.selectedRow", 0);
    AddIntDefault(list, L"manualData.count", 0);
    AddBoolDefault(list, L"manualData.autoNext", true);
    AddBoolDefault(list, L"manualData.loop", true);
    AddIntDefault(list, L"manualData.intervalSeconds", 5);
    // Only the count key of each override group gets a default, and it is zero, so no numbered
    // entries have to exist in the defaults.
    AddIntDefault(list, std::wstring(L"templateOverride.element.") + L"count", 0);
    AddIntDefault(list, std::wstring(L"templateOverride.effect.") + L"count", 0);
}

// Builds its own size defaults instead of calling AddTemplateSizeAndTiming, because the fallback
// height is 240 here and the auto-hide and show-delay keys are left out.
void AddSubtitleDefaults(SourceProviderSettings& list, const MotionSourceDescriptorSnapshot& descriptor)
{
    AddTextDefault(list, L"templateId", L"");
    AddTextDefault(list, L"templateName", L"");
    AddTextDefault(list, L"templatePackagePath", L"");
    AddIntDefault(list, L"templateWidth", OrDefault(descriptor.TemplateWidth, 1920));
    AddIntDefault(list, L"templateHeight", OrDefault(descriptor.TemplateHeight, 240));
    AddTextDefault(list, L"model", L"");
    AddTextDefault(list, L"audioBus", FirstOption(descriptor.AudioBuses, L"Master"));
    AddTextDefault(list, L"language", FirstOption(descriptor.Languages, L"en"));
    AddTextDefault(list, L"customLanguageCode", L"");
    AddBoolDefault(list, L"liveCaptionsEnabled", true);
    AddBoolDefault(list, L"wordHighlightEnabled", true);
    AddBoolDefault(list, L"showPartialResults", true);
    AddIntDefault(list, L"maxCharactersPerLine", 42);
    AddIntDefault(list, L"maxSubtitleLines", 2);
    AddDoubleDefault(list, L"confidenceThreshold", 0.75);
    AddBoolDefault(list, L"autoPunctuation", true);
    AddBoolDefault(list, L"profanityFilter", false);
}

// The canvas size goes under "width" and "height" here, not under the "templateWidth" and
// "templateHeight" keys of the other kinds, although it comes from the same descriptor fields.
void AddCameraGridDefaults(SourceProviderSettings& list, const MotionSourceDescriptorSnapshot& descriptor)
{
    AddIntDefault(list, L"width", OrDefault(descriptor.TemplateWidth, 1920));
    AddIntDefault(list, L"height", OrDefault(descriptor.TemplateHeight, 1080));
    AddIntDefault(list, L"participantCount", 4);
    AddTextDefault(list, L"slotFitMode", L"Fit");
    AddTextDefault(list, L"horizontalAlignment", L"Center");
    AddTextDefault(list, L"verticalAlignment", L"Center");
    AddTextDefault(list, L"containerShape", L"Rectangle");
    AddTextDefault(list, L"containerCornerStyle", L"Straight");
    AddDoubleDefault(list, L"containerCornerRadiusPercent", 5.0);
    AddDoubleDefault(list, L"gap", 0.0);
    AddBoolDefault(list, L"useLocalInfoGraphics", false);
    AddTextDefault(list, L"infoTemplate.placement.anchorTarget", L"media");
    AddDoubleDefault(list, L"containerMargin", 0.0);
    AddDoubleDefault(list, L"containerPadding", 0.0);
}

} // namespace

// The view points at a string literal, so it stays valid for the whole run. A kind outside the
// table gives an empty view.
std::wstring_view MotionGraphicsProviderKey(MotionGraphicsProviderKind kind) noexcept
{
    return InRange(kind) ? kProviderKeys[static_cast<std::size_t>(kind)] : std::wstring_view{};
}

// Unlike the key lookup, an unknown kind still gets a readable name.
std::wstring_view MotionGraphicsKindName(MotionGraphicsProviderKind kind) noexcept
{
    return InRange(kind) ? kKindNames[static_cast<std::size_t>(kind)] : std::wstring_view(L"Motion Graphics");
}

std::uint32_t MotionGraphicsSourceType(MotionGraphicsProviderKind kind) noexcept
{
    return InRange(kind) ? kSourceTypes[static_cast<std::size_t>(kind)] : 0u;
}

// Returns a callable, not a reading: each call of the result takes a new time.
MotionGraphicsClock DefaultMotionGraphicsClock()
{
    return [] { return Platform::Foundation::MonotonicNanosecondsNow(); };
}

// The pointers are stored unchecked. A null session is enough for DescribeProvider, but
// ValidateSettings dereferences it.
MotionGraphicsSourceProviderFactory::MotionGraphicsSourceProviderFactory(MotionGraphicsProviderKind kind,
                                                                         MotionSession* session,
                                                                         IMotionGraphicsGpuFrameRenderer* renderer,
                                                                         MotionGraphicsClock clock)
    : kind_(kind), session_(session), renderer_(renderer), clock_(std::move(clock))
{
}

// Fills the identity fields from the tables first, then picks the descriptor, then adds the
// defaults of the kind. The result is built anew on each call and nothing is cached.
SourceProviderCatalogEntry MotionGraphicsSourceProviderFactory::EntryForKind(MotionGraphicsProviderKind kind,
                                                                           MotionSession* session)
{
    SourceProviderCatalogEntry entry;
    entry.providerKey = std::wstring(MotionGraphicsProviderKey(kind));
    entry.displayName = std::wstring(MotionGraphicsKindName(kind));
    entry.sourceTypeName = entry.providerKey;
    entry.sourceTypeValue = MotionGraphicsSourceType(kind);
    entry.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    entry.videoDeliveryFlags = 2;
    entry.audioDeliveryFlags = 0;

    MotionSourceDescriptorSnapshot descriptor;
    if (session != nullptr)
    {
        // The source type selects the descriptor, so sourceTypeValue has to be set before this
        // call.
        descriptor = session->SourceDescriptor(entry.sourceTypeValue, L"", L"");
    }
    else
    {
        // These sizes are not zero, so OrDefault keeps them. A subtitle entry made without a
        // session therefore gets a height of 1080; its own fallback of 240 applies only when a
        // session reports 0. The empty lists lead to "Master" and "en".
        descriptor.TemplateWidth = 1920;
        descriptor.TemplateHeight = 1080;
        descriptor.AudioBuses.clear();
        descriptor.Languages.clear();
    }
    // There is no default branch: a kind outside the enumerators leaves the entry with an empty
    // key, source type 0 and no default settings.
    switch (kind)
    {
    case MotionGraphicsProviderKind::MotionTemplate:
        AddMotionTemplateDefaults(entry.defaultSettings, descriptor);
        break;
    case MotionGraphicsProviderKind::Widget:
        AddTemplateSizeAndTiming(entry.defaultSettings, descriptor);
        AddTextDefault(entry.defaultSettings, std::wstring(Core::kWidgetVisibilitySetting), L"{}");
        break;
    case MotionGraphicsProviderKind::Subtitle:
        AddSubtitleDefaults(entry.defaultSettings, descriptor);
        break;
    case MotionGraphicsProviderKind::DynamicCameraGrid:
        AddCameraGridDefaults(entry.defaultSettings, descriptor);
        break;
    }
    return entry;
}

// Asks the session again on every call, so sizes and options follow what its descriptor holds at
// that moment.
SourceProviderCatalogEntry MotionGraphicsSourceProviderFactory::DescribeProvider() const
{
    return EntryForKind(kind_, session_);
}

// Needs a non-null session, which registration ensures by taking a reference.
Runtime::Providers::SourceProviderResult
MotionGraphicsSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    return ValidateSettingsByKind(kind_, *session_, context.settings, context.renderContext);
}

// Gathers the factory's own services and the per-source context into one config. The clock is
// copied rather than moved, so the factory can go on creating further instances.
std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
MotionGraphicsSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    MotionGraphicsInstanceConfig config;
    config.kind = kind_;
    config.session = session_;
    config.renderer = renderer_;
    config.clock = clock_;
    config.sourceId = context.source.id;
    config.sourceName = context.source.name;
    config.collectionId = context.source.collection_id;
    config.providerKey = context.source.provider_key;
    config.settings = context.settings;
    config.renderContext = context.renderContext;
    config.liveCaptionSource = context.liveCaptionSource;
    config.dataSource = context.dataSource;
    config.guestParticipantSource = context.guestParticipantSource;
    config.transitionPresetSource = context.transitionPresetSource;
    config.videoSinkFactory = context.videoSinkFactory;
    return std::make_unique<MotionGraphicsSourceProviderInstance>(std::move(config));
}

// Keeps the addresses of session and renderer in each factory, so neither may be destroyed while
// the catalog can still use them.
Runtime::Providers::SourceProviderResult
RegisterMotionGraphicsSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog, MotionSession& session,
                                      IMotionGraphicsGpuFrameRenderer& renderer, MotionGraphicsClock clock)
{
    // This is the registration order only. It differs from the table order, which follows the enum
    // values, and the two can change independently.
    constexpr std::array<MotionGraphicsProviderKind, 4> kOrder = {
        MotionGraphicsProviderKind::MotionTemplate, MotionGraphicsProviderKind::Widget,
        MotionGraphicsProviderKind::Subtitle, MotionGraphicsProviderKind::DynamicCameraGrid};
    for (const MotionGraphicsProviderKind kind : kOrder)
    {
        Runtime::Providers::SourceProviderResult registered = catalog.RegisterProvider(
            std::make_shared<MotionGraphicsSourceProviderFactory>(kind, &session, &renderer, clock));
        if (registered.Failed())
        {
            // Factories registered before the refused one are not taken back here, so on failure
            // the catalog may hold part of the kinds.
            return registered;
        }
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
