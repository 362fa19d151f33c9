/*
 * Turns chat messages into video frames drawn through a motion template. A frame build loads the
 * template, applies overrides, pulls the message on air, advances the message transition, binds
 * the message to the fields and publishes a snapshot, which may then go to the sink. Lifecycle
 * calls build frames on the caller's thread, and while the source is live a producer thread
 * repeats the build about every 33 ms. stateMutex_ guards the lifecycle flags, phase and current
 * frame, presentationMutex_ the transition, chatMutex_ the pulled message, and submissionMutex_
 * the calls into the sink.
 */
#include "runtime/motionsources/PlatformChatSourceProvider.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "runtime/motionsources/PlatformChatSourceBindings.h"
#include "runtime/motionsources/SourceProviderDescriptorText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlatformChatSnapshot;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr std::wstring_view kElementOverridePrefix = L"templateOverride.element.";
constexpr std::wstring_view kEffectOverridePrefix = L"templateOverride.effect.";
constexpr std::wstring_view kActiveEventElementIdSettingKey = L"activeEventElementId";
constexpr std::wstring_view kAnimationPlaybackModeSettingKey = L"animationPlaybackMode";
// 33 ms, about 30 frames a second. It is both the producer's wait between builds and the duration
// given to each submitted frame.
constexpr std::uint64_t kFrameNanoseconds = 33'000'000;
// 30 seconds before a picture that could not be fetched is tried again.
constexpr std::uint64_t kAvatarRetryNanoseconds = 30'000'000'000ull;
constexpr std::wstring_view kClosed = L"Platform Chat source is closed.";
constexpr std::wstring_view kFrameUnavailable = L"Platform Chat source frame is unavailable.";
constexpr std::wstring_view kTemplateUnavailable = L"Selected Platform Chat template is unavailable.";
constexpr std::wstring_view kTemplateUnreadable = L"Selected Platform Chat template could not be loaded.";
constexpr std::wstring_view kBindingInvalid = L"A Platform Chat data binding is invalid.";

SourceProviderResult Invalid(std::wstring_view message)
{
    return ChatFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::wstring(message));
}

// The first entry of the key; later duplicates are never read.
const Runtime::Providers::SourceProviderSetting* First(const SourceProviderSettings& settings, std::wstring_view key)
{
    const auto found = std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// A wrong kind counts as missing. As only the first entry is looked at, a mistyped one also hides
// a correct duplicate after it.
std::int64_t FirstInteger(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t fallback)
{
    const auto* setting = First(settings, key);
    return setting != nullptr && setting->kind == SourceProviderSettingKind::Int64 ? setting->intValue : fallback;
}

// The names a user may choose are fewer than those ChatPropertyValue knows: a field named "role"
// can still be filled through Auto, but "role" cannot be chosen as its property. An empty choice
// is refused too.
bool IsSupportedChatProperty(std::wstring_view text)
{
    static constexpr std::array<std::wstring_view, 19> kSupported{
        L"auto",         L"none",        L"messageid",      L"author",       L"text",         L"platformname",
        L"sourcename",   L"sourcelabel", L"typelabel",      L"paymentlabel", L"createdlabel", L"authorprofileimageurl",
        L"platformicon", L"mediaurl",    L"stickeralttext", L"parts",        L"kind",         L"createdunixseconds",
        L"ispaid"};
    const std::wstring normal = NormalizeChatProperty(text);
    return std::find(kSupported.begin(), kSupported.end(), normal) != kSupported.end();
}

std::wstring FieldKey(const MotionTemplateDocumentDataFieldRecord& field)
{
    return TrimChatText(field.Key.empty() ? field.Id : field.Key);
}

// One visible, exposed field is enough to switch the mode: from then on unexposed fields are
// neither listed in the descriptor nor accepted in bindings. With none exposed, all
// runtime-visible fields are offered.
bool ExposedOnly(const MotionTemplateDocumentSnapshot& document)
{
    return std::any_of(document.DataFields.begin(), document.DataFields.end(),
                       [](const auto& field) { return field.RuntimeVisible && field.Exposed; });
}

// The binding name of a "dataBinding.field." key: what lies between the prefix and the
// ".property" or ".format" ending. The prefix's last full stop is never also the
// ending's first, so a key such as "dataBinding.field.property" names no field.
std::optional<std::wstring> BindingFieldName(std::wstring_view key, bool& isFormat)
{
    constexpr std::wstring_view property = L".property";
    constexpr std::wstring_view format = L".format";
    std::size_t ending = 0;
    if (key.ends_with(property))
    {
        ending = property.size();
        isFormat = false;
    }
    else if (key.ends_with(format))
    {
        ending = format.size();
        isFormat = true;
    }
    else
        return std::nullopt;
    // The prefix has 18 characters and ".property" has 9, so "dataBinding.field.Author.property"
    // with 33 leaves 6 for "Author". "dataBinding.field.property" has 26, fewer than 27, and
    // without this test the unsigned subtraction below would wrap round.
    if (key.size() < kChatBindingPrefix.size() + ending)
        return std::wstring();
    return std::wstring(key.substr(kChatBindingPrefix.size(), key.size() - kChatBindingPrefix.size() - ending));
}

// The key must already start with the binding prefix. Its name is compared exactly with the
// trimmed field key, so a difference in case alone makes the binding invalid.
SourceProviderResult CheckBinding(const Runtime::Providers::SourceProviderSetting& setting,
                                  const MotionTemplateDocumentSnapshot& document, bool exposedOnly)
{
    bool isFormat = false;
    const std::optional<std::wstring> name = BindingFieldName(setting.key, isFormat);
    if (!name || setting.kind != SourceProviderSettingKind::Text || name->empty())
        return Invalid(kBindingInvalid);
    const bool named =
        std::any_of(document.DataFields.begin(), document.DataFields.end(),
                    [&](const auto& field)
                    { return field.RuntimeVisible && (!exposedOnly || field.Exposed) && FieldKey(field) == *name; });
    if (!named)
        return Invalid(kBindingInvalid);
    if (!isFormat)
        return IsSupportedChatProperty(setting.textValue) ? Runtime::Providers::OkProviderResult()
                                                          : Invalid(kBindingInvalid);
    // The sample value only serves to check the braces; the formatted text is dropped.
    std::wstring output;
    if (!TryFormatChatValue(setting.textValue, L"value", output, nullptr))
        return Invalid(L"A Platform Chat data binding format is invalid.");
    return Runtime::Providers::OkProviderResult();
}

double Seconds(std::uint64_t now, std::uint64_t start)
{
    return start == 0 || now < start ? 0.0 : static_cast<double>(now - start) / 1e9;
}

// Messages are compared by revision alone, and two absent messages count as equal. This test
// decides whether a transition starts, so a change that keeps its revision is not noticed.
bool DiffersFrom(const std::optional<SourceProviderPlatformChatSnapshot>& left,
                 const std::optional<SourceProviderPlatformChatSnapshot>& right)
{
    if (left.has_value() != right.has_value())
        return true;
    return left && left->revision != right->revision;
}

} // namespace

// The descriptor is returned even on failure, with what was filled in so far and the failure in
// Status. The template list comes first, so a caller can still offer a choice when the selected
// template is gone.
MotionSourceDescriptorSnapshot BuildPlatformChatSourceDescriptor(const MotionSession& session,
                                                                 const std::wstring& templateId)
{
    MotionSourceDescriptorSnapshot descriptor;
    descriptor.SourceType = kPlatformChatSourceType;
    descriptor.SourceKind = kPlatformChatSourceProviderKey;
    descriptor.DisplayName = L"Platform Chat";
    descriptor.Status = OkMotionResult();
    const MotionTemplateCatalogSnapshot catalog = session.Snapshot();
    for (const auto& entry : catalog.Packages)
        descriptor.Templates.push_back({entry.TemplateId, entry.Name});
    const MotionTemplatePackageRecord* found = FindChatTemplate(catalog, templateId);
    // A blank id is no error: the result then has templates and bindings but no document. An id
    // that matches nothing fails, and that early return leaves the binding list empty.
    if (found == nullptr && !TrimChatText(templateId).empty())
    {
        descriptor.Status = MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.d85eed1f59f63977");
        return descriptor;
    }
    if (found != nullptr)
    {
        descriptor.TemplateName = found->Name;
        // A template that records no size gets 1920 by 1080, the same values as the default
        // settings.
        descriptor.TemplateWidth = found->Width != 0 ? found->Width : 1920;
        descriptor.TemplateHeight = found->Height != 0 ? found->Height : 1080;
        MotionTemplateDocumentSnapshot document;
        if (MotionResult read = MotionSession::ReadDocumentPackageSnapshot(found->PackagePath, document); read.Failed())
        {
            descriptor.Status = std::move(read);
            return descriptor;
        }
        descriptor.HasDocument = true;
        const bool exposedOnly = ExposedOnly(document);
        std::vector<const MotionTemplateDocumentDataFieldRecord*> fields;
        for (const auto& field : document.DataFields)
            if (field.RuntimeVisible && (!exposedOnly || field.Exposed))
                fields.push_back(&field);
        // Fields go by Order, then by Key; the stable sort keeps document order for those equal in
        // both, so the list does not shuffle between calls.
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto* left, const auto* right)
                         {
                             if (left->Order != right->Order)
                                 return left->Order < right->Order;
                             return left->Key < right->Key;
                         });
        for (const auto* field : fields)
        {
            const std::wstring key = FieldKey(*field);
            // A field without a key cannot be named by a binding setting, so it is not offered.
            if (key.empty())
                continue;
            const std::wstring label = field->Name.empty() ? key : TrimChatText(field->Name);
            descriptor.Fields.push_back({key, label, field->Kind, field->DefaultValue, 0});
        }
        descriptor.Document = std::move(document);
        // Only the events are taken from this second descriptor; the name, size and fields stay as
        // built above.
        MotionSourceDescriptorSnapshot motion = session.SourceDescriptor(20, found->TemplateId, {});
        if (motion.Status.Failed())
        {
            descriptor.Status = std::move(motion.Status);
            return descriptor;
        }
        descriptor.Events = std::move(motion.Events);
    }
    // Each value must normalize to a name in IsSupportedChatProperty, or a choice offered here
    // would be refused by the validation.
    descriptor.DataBindings = {{L"Auto", L"Auto"},
                               {L"None", L"None"},
                               {L"MessageId", L"Message ID"},
                               {L"Author", L"Author"},
                               {L"Text", L"Message text"},
                               {L"PlatformName", L"Platform name"},
                               {L"SourceName", L"Source name"},
                               {L"SourceLabel", L"Source label"},
                               {L"TypeLabel", L"Type label"},
                               {L"PaymentLabel", L"Payment label"},
                               {L"CreatedLabel", L"Created label"},
                               {L"AuthorProfileImageUrl", L"Author profile image"},
                               {L"PlatformIcon", L"Platform icon"},
                               {L"MediaUrl", L"Media URL"},
                               {L"StickerAltText", L"Sticker alt text"},
                               {L"Parts", L"Message parts"},
                               {L"Kind", L"Message kind"},
                               {L"CreatedUnixSeconds", L"Created time (Unix)"},
                               {L"IsPaid", L"Is paid"}};
    return descriptor;
}

// The checks run from general to specific and the first failure is returned: template, size,
// catalog entry, document, single keys, overrides and last the chat service. The document is read
// straight from its package, not through an instance's cache.
SourceProviderResult
ValidatePlatformChatSettings(const MotionSession& session, const SourceProviderSettings& settings,
                             const Runtime::Providers::ISourceProviderPlatformChatSource* chatSource,
                             bool chatServiceRequired)
{
    const std::wstring templateId = TrimChatText(ChatTextSetting(settings, L"templateId", L""));
    const std::int64_t width = FirstInteger(settings, L"templateWidth", 1920);
    const std::int64_t height = FirstInteger(settings, L"templateHeight", 1080);
    if (templateId.empty())
        return Invalid(L"Select a Platform Chat template.");
    // A size of the wrong kind has been read as its default and passes here; the loop below
    // rejects it by kind.
    if (width < 1 || width > 8192 || height < 1 || height > 8192)
        return Invalid(L"Platform Chat template dimensions are invalid.");
    const MotionTemplateCatalogSnapshot catalog = session.Snapshot();
    const MotionTemplatePackageRecord* found = FindChatTemplate(catalog, templateId);
    if (found == nullptr)
        return Invalid(kTemplateUnavailable);
    MotionTemplateDocumentSnapshot document;
    if (MotionSession::ReadDocumentPackageSnapshot(found->PackagePath, document).Failed())
        return Invalid(kTemplateUnreadable);
    const bool exposedOnly = ExposedOnly(document);
    // Keys are a closed set: an unknown one fails the whole validation, so a new setting needs its
    // own branch here before a source can use it.
    for (const auto& setting : settings)
    {
        const std::wstring& key = setting.key;
        const SourceProviderSettingKind kind = setting.kind;
        if (key == L"templateId")
        {
            if (kind != SourceProviderSettingKind::Text && kind != SourceProviderSettingKind::Path)
                return Invalid(L"Platform Chat template selection is invalid.");
        }
        else if (key == L"templateWidth" || key == L"templateHeight")
        {
            if (kind != SourceProviderSettingKind::Int64)
                return Invalid(L"Platform Chat template dimensions are invalid.");
        }
        else if (key == kActiveEventElementIdSettingKey || key == kAnimationPlaybackModeSettingKey)
        {
            if (kind != SourceProviderSettingKind::Text)
                return Invalid(L"Platform Chat animation settings are invalid.");
        }
        else if (key == kActiveEventTriggerRevisionSettingKey)
        {
            // The revision is a counter that triggers an event when it changes, and negative
            // values are not accepted.
            if (kind != SourceProviderSettingKind::Int64 || setting.intValue < 0)
                return Invalid(L"Platform Chat animation settings are invalid.");
        }
        else if (key.starts_with(kElementOverridePrefix) || key.starts_with(kEffectOverridePrefix))
        {
        }
        else if (key.starts_with(kChatBindingPrefix))
        {
            if (SourceProviderResult binding = CheckBinding(setting, document, exposedOnly); binding.Failed())
                return binding;
        }
        else
            return Invalid(L"Platform Chat source settings are invalid.");
    }
    // Override keys pass the loop unchecked because they are tried together here. They are applied
    // to the local document, which is then dropped.
    if (SourceProviderResult overrides = ApplyPlatformChatTemplateOverrides(settings, document); overrides.Failed())
        return overrides;
    // Tested last, so a mistake in the settings is reported ahead of a missing service.
    if (chatServiceRequired && chatSource == nullptr)
        return ChatFailure(ORVEX_RUNTIME_STATUS_FAILED, L"Platform Chat is unavailable.");
    return Runtime::Providers::OkProviderResult();
}

// The default template id is blank, so untouched defaults do not pass validation until a template
// is chosen. The two "count" keys start with the override prefixes and are therefore accepted by
// the key check.
Runtime::Providers::SourceProviderCatalogEntry PlatformChatSourceProviderFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = kPlatformChatSourceProviderKey;
    entry.displayName = L"Platform Chat";
    entry.sourceTypeName = kPlatformChatSourceProviderKey;
    entry.sourceTypeValue = kPlatformChatSourceType;
    entry.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    entry.videoDeliveryFlags = 2;
    AddTextDefault(entry.defaultSettings, L"templateId", L"");
    AddIntDefault(entry.defaultSettings, L"templateWidth", 1920);
    AddIntDefault(entry.defaultSettings, L"templateHeight", 1080);
    AddTextDefault(entry.defaultSettings, std::wstring(kActiveEventElementIdSettingKey), L"");
    AddIntDefault(entry.defaultSettings, std::wstring(kActiveEventTriggerRevisionSettingKey), 0);
    AddTextDefault(entry.defaultSettings, std::wstring(kAnimationPlaybackModeSettingKey), L"EveryTime");
    AddIntDefault(entry.defaultSettings, std::wstring(kElementOverridePrefix) + L"count", 0);
    AddIntDefault(entry.defaultSettings, std::wstring(kEffectOverridePrefix) + L"count", 0);
    return entry;
}

// The chat service is demanded only when the context carries a sink; settings checked without one
// can pass with no service present.
SourceProviderResult PlatformChatSourceProviderFactory::ValidateSettings(
    const Runtime::Providers::SourceProviderCreateContext& context) const
{
    return ValidatePlatformChatSettings(*session_, context.settings, context.platformChatSource,
                                        context.videoSink != nullptr || context.audioSink != nullptr);
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
PlatformChatSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<PlatformChatSourceProviderInstance>(*session_, *renderer_, context, clock_);
}

// The session and renderer are kept as plain pointers, so both must outlive the instance. The
// trigger revision is seeded from the first settings, so a later update with the same number does
// not fire the event.
PlatformChatSourceProviderInstance::PlatformChatSourceProviderInstance(
    MotionSession& session, IMotionGraphicsGpuFrameRenderer& renderer,
    const Runtime::Providers::SourceProviderCreateContext& context, MotionGraphicsClock clock)
    : ISourceProviderInstance(context.playbackObserver), session_(&session), renderer_(&renderer),
      clock_(clock ? std::move(clock) : DefaultMotionGraphicsClock()), sourceId_(context.source.id),
      providerKey_(context.source.provider_key), sourceIdText_(SourceProviderAbiText(sourceId_)),
      providerKeyText_(SourceProviderAbiText(providerKey_)), settings_(context.settings), renderContext_(context.renderContext),
      chatSource_(context.platformChatSource),
      lastTriggerRevision_(FirstInteger(context.settings, kActiveEventTriggerRevisionSettingKey, 0))
{
    health_.state = SourceProviderHealthState::Ready;
    Runtime::Providers::SetProviderHealthMessage(health_, L"status.f7c71864337fccd4");
}

// The producer must be joined before the members go away: it uses them, and destroying a joinable
// std::thread ends the process.
PlatformChatSourceProviderInstance::~PlatformChatSourceProviderInstance()
{
    Destroy();
}

Runtime::Providers::SourceProviderDescriptor PlatformChatSourceProviderInstance::DescribeSourceProvider() const
{
    return DescribeVideoSourceProvider(sourceIdText_, providerKeyText_, kPlatformChatSourceType, 2);
}

// The sink is borrowed and must stay alive until DetachSinks or Destroy has returned.
void PlatformChatSourceProviderInstance::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = &sink;
}

// The producer is stopped before stateMutex_ is taken. It needs that mutex to finish its frame, so
// joining it under the lock would deadlock.
void PlatformChatSourceProviderInstance::DetachSinks() noexcept
{
    StopProducer();
    std::lock_guard lock(stateMutex_);
    videoSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot PlatformChatSourceProviderInstance::Health() const
{
    std::lock_guard lock(stateMutex_);
    return health_;
}

// A caller may keep the snapshot for as long as it likes: later frames replace the pointer and do
// not change the snapshot behind it.
std::shared_ptr<const MotionDesignerRenderSnapshot> PlatformChatSourceProviderInstance::CurrentFrame() const
{
    std::lock_guard lock(stateMutex_);
    return currentFrame_;
}

// 0 is idle, 1 the entrance, 2 the exit played by Deactivate and 3 an event triggered from the
// settings.
std::int32_t PlatformChatSourceProviderInstance::PresentationPhase() const
{
    std::lock_guard lock(stateMutex_);
    return phase_;
}

std::wstring PlatformChatSourceProviderInstance::EventElementId() const
{
    std::lock_guard lock(stateMutex_);
    return eventElementId_;
}

// The caller holds stateMutex_. The detail text is left alone, so callers that want it gone clear
// it themselves.
void PlatformChatSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    Runtime::Providers::SetProviderHealthMessage(health_, key);
}

// Takes stateMutex_ itself, so it must be called without that lock.
void PlatformChatSourceProviderInstance::MarkFailed(const SourceProviderResult& result)
{
    std::lock_guard lock(stateMutex_);
    health_.state = SourceProviderHealthState::Failed;
    Runtime::Providers::SetProviderHealthText(health_, result.message, result.messageKey);
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

// Prepares a first frame without submitting it, so no sink is needed yet. The settings are copied
// because BuildFrame takes stateMutex_ itself, and shown_ is set only after the build has
// succeeded.
SourceProviderResult PlatformChatSourceProviderInstance::Show()
{
    SourceProviderSettings settings;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
            return ChatFailure(ORVEX_RUNTIME_STATUS_CLOSING, std::wstring(kClosed));
        settings = settings_;
        presentationStart_ = phaseStart_ = Now();
        phase_ = 1;
        eventElementId_.clear();
    }
    if (SourceProviderResult built = BuildFrame(settings, false, false); built.Failed())
    {
        MarkFailed(built);
        return built;
    }
    std::lock_guard lock(stateMutex_);
    shown_ = true;
    SetHealthLocked(SourceProviderHealthState::Visible, L"status.PlatformChatSourceProvider.4bfe74a906c8");
    return Runtime::Providers::OkProviderResult();
}

// Hides at once, with neither an exit animation nor a clear frame. The producer is stopped first,
// since a frame built after the reset would bring the message back. On a closed source the health
// stays Closed.
SourceProviderResult PlatformChatSourceProviderInstance::Hide()
{
    StopProducer();
    ResetChatPresentation(false);
    std::lock_guard lock(stateMutex_);
    shown_ = active_ = false;
    presentationStart_ = phaseStart_ = 0;
    phase_ = 0;
    eventElementId_.clear();
    if (!closed_)
    {
        SetHealthLocked(SourceProviderHealthState::Ready, L"status.bad0618e2dbcdcd1");
        health_.detail.clear();
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult PlatformChatSourceProviderInstance::Activate()
{
    SourceProviderSettings settings;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
            return ChatFailure(ORVEX_RUNTIME_STATUS_CLOSING, std::wstring(kClosed));
        if (!shown_ || videoSink_ == nullptr)
            return Invalid(L"Platform Chat source is not ready to display.");
        active_ = true;
        settings = settings_;
    }
    // Forgets the earlier message, so whatever is on air now makes a fresh entrance.
    ResetChatPresentation(false);
    // The first live frame is built and submitted here, before the producer starts, so a failure
    // reaches the caller directly and not just the health state.
    if (SourceProviderResult built = BuildFrame(settings, true, true); built.Failed())
    {
        MarkFailed(built);
        return built;
    }
    StartProducer();
    std::lock_guard lock(stateMutex_);
    SetHealthLocked(SourceProviderHealthState::Live, L"status.7666c16c07114779");
    return Runtime::Providers::OkProviderResult();
}

// Blocks the caller while the template's exit plays, then stops the producer, clears the picture
// and returns to idle.
SourceProviderResult PlatformChatSourceProviderInstance::Deactivate()
{
    SourceProviderResult result;
    SourceProviderSettings settings;
    bool leave = false;
    {
        std::lock_guard lock(stateMutex_);
        // A source that is not on screen, or is about to be destroyed, skips the exit and goes
        // straight to the clean-up.
        leave = active_ && shown_ && !closed_ && !destroyPrepared_;
        if (leave)
            settings = settings_;
    }
    if (leave)
    {
        const MotionTemplateCatalogSnapshot catalog = session_->Snapshot();
        const MotionTemplatePackageRecord* found =
            FindChatTemplate(catalog, ChatTextSetting(settings, L"templateId", L""));
        MotionTemplateDocumentSnapshot document;
        // A template gone from the catalog just means no exit animation, while one that is listed
        // but cannot be read is an error.
        if (found != nullptr && ResolveMotionTemplatePackageDocument(*found, &documentCache_, document).Failed())
            result = Invalid(kTemplateUnreadable);
        else if (found != nullptr)
        {
            const double duration = MotionTemplateStoryboardDurationSeconds(document, L"Transition Out");
            if (duration > 0.0)
            {
                std::uint64_t start = 0;
                {
                    std::lock_guard lock(stateMutex_);
                    // If the exit is already running its start time is kept, so a second call
                    // waits for the remainder and does not replay it.
                    if (phase_ != 2 || phaseStart_ == 0)
                    {
                        phase_ = 2;
                        phaseStart_ = Now();
                        eventElementId_.clear();
                    }
                    start = phaseStart_;
                }
                producerWake_.notify_all();
                const auto leaving = [this]
                {
                    std::lock_guard lock(stateMutex_);
                    return !closed_ && active_ && shown_ && !destroyPrepared_ && phase_ == 2;
                };
                // The producer draws the exit while this loop merely waits, holding no lock. It
                // sleeps 10 ms at most: with a duration of 0.5 and 0.495 elapsed it sleeps 5 ms.
                // Hiding, closing, preparing to destroy or a newly triggered event ends the wait
                // early.
                for (;;)
                {
                    const double elapsed = Seconds(Now(), start);
                    if (elapsed >= duration || !leaving())
                        break;
                    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(0.01, duration - elapsed)));
                }
                // One more frame is built past the full duration, because the producer's last one
                // may lie a frame short of the end.
                if (leaving())
                    result = BuildFrame(settings, true, false);
            }
        }
    }
    if (result.Failed())
        return result;
    StopProducer();
    // The producer has to be stopped by now, or a late frame could follow the clear frame and
    // leave the message on screen.
    if (SourceProviderResult reset = ResetChatPresentation(true); reset.Failed())
    {
        MarkFailed(reset);
        return reset;
    }
    std::lock_guard lock(stateMutex_);
    active_ = false;
    presentationStart_ = phaseStart_ = 0;
    phase_ = 0;
    eventElementId_.clear();
    if (!closed_)
    {
        if (shown_)
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.cc8fd6bbb8a065bf");
        else
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.PlatformChatSourceProvider.4ba18a63d16d");
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult PlatformChatSourceProviderInstance::UpdateSettings(
    const SourceProviderSettings& settings, const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    if (SourceProviderResult valid = ValidatePlatformChatSettings(*session_, settings, chatSource_, true);
        valid.Failed())
        return valid;
    // Decided against the old render context, so this must come before the new one is stored
    // below.
    bool restart = false;
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
            return ChatFailure(ORVEX_RUNTIME_STATUS_CLOSING, std::wstring(kClosed));
        // A source that starts being drawn again starts its presentation over.
        if (active_ && shown_)
            restart = (context.isPrimarySource && !renderContext_.isPrimarySource) ||
                      (!renderContext_.isPresented && context.isPresented);
    }
    if (restart)
        StopProducer();
    bool submit = false;
    {
        std::lock_guard lock(stateMutex_);
        // Checked a second time because the lock was released in between and the source may have
        // been closed meanwhile.
        if (closed_)
            return ChatFailure(ORVEX_RUNTIME_STATUS_CLOSING, std::wstring(kClosed));
        const std::int64_t revision = FirstInteger(settings, kActiveEventTriggerRevisionSettingKey, 0);
        // Any different number triggers the event, a smaller one too. If the presentation also
        // restarts, BuildFrame sets phase 1 again, so the entrance takes the place of the event.
        if (revision != lastTriggerRevision_)
        {
            phaseStart_ = Now();
            phase_ = 3;
            eventElementId_ = ChatTextSetting(settings, kActiveEventElementIdSettingKey, L"");
        }
        lastTriggerRevision_ = revision;
        settings_ = settings;
        renderContext_ = context;
        submit = active_ && shown_ && videoSink_ != nullptr;
    }
    SourceProviderResult result;
    if (restart)
        result = ResetChatPresentation(true);
    if (result.Succeeded())
        result = BuildFrame(settings, submit, restart);
    if (result.Failed())
    {
        MarkFailed(result);
        return result;
    }
    // A producer waiting without a deadline has to be woken to see the new settings and context;
    // one that was stopped for the restart is started afresh.
    if (restart)
        StartProducer();
    else
        producerWake_.notify_all();
    return result;
}

// Sets just the flag: it ends the exit wait in Deactivate and keeps later resets from sending a
// clear frame.
void PlatformChatSourceProviderInstance::PrepareDestroy() noexcept
{
    std::lock_guard lock(stateMutex_);
    destroyPrepared_ = true;
}

// May be called repeatedly; later calls end at the closed_ test. The producer is joined before the
// lock is taken, so no frame is still being built on it when the sink and current frame are
// dropped.
SourceProviderResult PlatformChatSourceProviderInstance::Destroy()
{
    StopProducer();
    std::lock_guard lock(stateMutex_);
    if (closed_)
        return Runtime::Providers::OkProviderResult();
    closed_ = true;
    shown_ = active_ = false;
    presentationStart_ = phaseStart_ = 0;
    phase_ = 0;
    eventElementId_.clear();
    videoSink_ = nullptr;
    currentFrame_.reset();
    SetHealthLocked(SourceProviderHealthState::Closed, L"status.cd426dab99a1f860");
    health_.detail.clear();
    return Runtime::Providers::OkProviderResult();
}

// The thread is moved out under the lock but joined after it, because the loop needs
// producerMutex_ to see the request and leave.
void PlatformChatSourceProviderInstance::StopProducer()
{
    std::thread finished;
    {
        std::lock_guard lock(producerMutex_);
        producerStopRequested_ = true;
        // A thread cannot join itself, so a call from the producer only leaves the stop request
        // behind.
        if (producer_.joinable() && producer_.get_id() != std::this_thread::get_id())
            finished = std::move(producer_);
    }
    producerWake_.notify_all();
    if (finished.joinable())
        finished.join();
}

// Assigning to a std::thread that is still joinable ends the process, so the old one is stopped
// first. The request flag is cleared only after that, or the old loop could miss it and run on.
void PlatformChatSourceProviderInstance::StartProducer()
{
    StopProducer();
    std::lock_guard lock(producerMutex_);
    producerStopRequested_ = false;
    producer_ = std::thread([this] { ProducerLoop(); });
}

// The caller holds stateMutex_. A source that is not the primary one gets no periodic frames, only
// those built by direct calls.
bool PlatformChatSourceProviderInstance::ProducingLocked() const
{
    return active_ && shown_ && !closed_ && videoSink_ != nullptr && renderContext_.isPrimarySource;
}

// producerMutex_ is held except during a build, and stateMutex_ is taken inside it for short
// reads. Keep that order when adding locks here.
void PlatformChatSourceProviderInstance::ProducerLoop()
{
    std::unique_lock producer(producerMutex_);
    for (;;)
    {
        if (producerStopRequested_)
            return;
        bool producing = false;
        {
            std::lock_guard lock(stateMutex_);
            producing = ProducingLocked();
        }
        if (!producing)
        {
            // There is no deadline here, so an idle producer uses no time until it is notified;
            // the loop then checks everything again, which also covers spurious wake-ups.
            producerWake_.wait(producer);
            continue;
        }
        // A wake-up before the deadline only rechecks the stop request: one frame per
        // 33 ms plus the build.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kFrameNanoseconds);
        if (producerWake_.wait_until(producer, deadline, [this] { return producerStopRequested_; }))
            return;
        // Released for the build, so that StopProducer can place its request without waiting for
        // the frame to finish.
        producer.unlock();
        SourceProviderSettings settings;
        {
            std::lock_guard lock(stateMutex_);
            // Asked again because the source may have been hidden or closed during the wait, and
            // the settings are copied now so that the frame uses the latest ones.
            producing = ProducingLocked();
            if (producing)
                settings = settings_;
        }
        if (producing)
        {
            // A failed frame is recorded in the health and the loop goes on, so the next round
            // tries again.
            if (SourceProviderResult built = BuildFrame(settings, true, false); built.Failed())
                MarkFailed(built);
        }
        producer.lock();
    }
}

// The submission lock is held from before the number is drawn until the render returns, so frames
// sent by this method reach the sink in number order. stateMutex_ is released before rendering, so
// health and frame queries need not wait for it.
SourceProviderResult PlatformChatSourceProviderInstance::SubmitCurrentFrame()
{
    std::lock_guard submission(submissionMutex_);
    std::shared_ptr<const MotionDesignerRenderSnapshot> frame;
    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(stateMutex_);
        frame = currentFrame_;
        sink = videoSink_;
        // The number is used up even when there is nothing to submit, so gaps in the sequence are
        // normal.
        number = nextFrameNumber_++;
    }
    if (frame == nullptr || sink == nullptr)
        return Invalid(kFrameUnavailable);
    std::wstring diagnostics;
    SourceProviderResult result = renderer_->RenderAndSubmitMotionGraphicsFrame(sourceId_, {}, {}, *frame, *sink,
                                                                                number, kFrameNanoseconds, diagnostics);
    if (result.Succeeded() && !diagnostics.empty())
    {
        std::lock_guard lock(stateMutex_);
        health_.detail = diagnostics;
    }
    return result;
}

// presentationMutex_ comes first here and in BuildFrame, and the other locks are taken inside it.
// stateMutex_ is released before submissionMutex_ is taken, since SubmitCurrentFrame nests those
// two the other way round.
SourceProviderResult PlatformChatSourceProviderInstance::ResetChatPresentation(bool publishClearFrame)
{
    std::lock_guard presentation(presentationMutex_);
    bool routed = true;
    {
        std::lock_guard chat(chatMutex_);
        latestMessage_.reset();
        lastChatRevision_ = 0;
        routed = routed_;
    }
    displayedMessage_.reset();
    pendingMessage_.reset();
    // With initialized_ off, the next build starts from an empty display and lets the current
    // message enter as new.
    initialized_ = fullTransition_ = pendingReady_ = false;
    messageTransitionState_ = 0;
    messageTransitionStart_ = 0;

    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(stateMutex_);
        // Without a frame so far there is nothing to clear, which counts as success.
        if (currentFrame_ == nullptr)
            return Runtime::Providers::OkProviderResult();
        // The published snapshot may be in use elsewhere, so its elements are removed from a copy
        // that then replaces it.
        auto emptied = std::make_shared<MotionDesignerRenderSnapshot>(*currentFrame_);
        emptied->Elements.clear();
        currentFrame_ = emptied;
        // The stored frame is emptied in any case; these conditions only hold back the clear frame
        // for the sink. The frame number is drawn after them, so a skipped clear does not use one
        // up.
        if (!publishClearFrame || !routed || renderContext_.isPreview || videoSink_ == nullptr || closed_ ||
            destroyPrepared_)
            return Runtime::Providers::OkProviderResult();
        sink = videoSink_;
        // An empty canvas size is raised to 1 by 1, so the clear frame has at least one pixel.
        width = std::max<std::uint32_t>(emptied->CanvasWidth, 1);
        height = std::max<std::uint32_t>(emptied->CanvasHeight, 1);
        number = nextFrameNumber_++;
    }
    std::lock_guard submission(submissionMutex_);
    if (SubmitMotionTemplateClear(*sink, width, height, number, kFrameNanoseconds, Now()).Failed())
        return ChatFailure(ORVEX_RUNTIME_STATUS_FAILED, std::wstring(kFrameUnavailable));
    return Runtime::Providers::OkProviderResult();
}

// The whole build runs under presentationMutex_, so the producer and a settings update cannot mix
// their transition steps. A failure before the publishing step leaves the previous frame in place.
// restartPresentation plays the entrance again even if the message has not changed.
SourceProviderResult PlatformChatSourceProviderInstance::BuildFrame(const SourceProviderSettings& settings, bool submit,
                                                                    bool restartPresentation)
{
    std::lock_guard presentation(presentationMutex_);
    // 1-2: the template at its size.
    const std::wstring templateId = ChatTextSetting(settings, L"templateId", L"");
    // The same limits as in the validation, applied again so that 0 becomes 1 and 10000 becomes
    // 8192.
    const auto width =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(FirstInteger(settings, L"templateWidth", 1920), 1, 8192));
    const auto height =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(FirstInteger(settings, L"templateHeight", 1080), 1, 8192));
    const MotionTemplateCatalogSnapshot catalog = session_->Snapshot();
    const MotionTemplatePackageRecord* found = FindChatTemplate(catalog, templateId);
    if (found == nullptr)
        return Invalid(kTemplateUnavailable);
    MotionTemplateDocumentSnapshot document;
    if (ResolveMotionTemplatePackageDocument(*found, &documentCache_, document).Failed())
        return Invalid(kTemplateUnreadable);
    // 3: overrides.
    if (SourceProviderResult overrides = ApplyPlatformChatTemplateOverrides(settings, document); overrides.Failed())
        return overrides;

    // 4: the message on air, pulled by revision.
    std::optional<SourceProviderPlatformChatSnapshot> current;
    bool routed = true;
    {
        const Runtime::Providers::ISourceProviderPlatformChatSource* chatSource = nullptr;
        {
            std::lock_guard lock(stateMutex_);
            chatSource = chatSource_;
        }
        std::lock_guard chat(chatMutex_);
        SourceProviderPlatformChatSnapshot message;
        bool changed = false;
        bool onAir = false;
        if (chatSource != nullptr)
        {
            // Starts from the last known routing, which also stays in force when there is no chat
            // source.
            bool routedNow = routed_;
            onAir = chatSource->TryGetPlatformChatMessage(sourceId_, lastChatRevision_, message, changed, routedNow);
            routed_ = routedNow;
        }
        // A message on air but unchanged keeps the stored copy. Once off air the revision goes
        // back to 0, so the next request does not refer to a message that is no longer held.
        if (onAir)
        {
            if (changed)
            {
                lastChatRevision_ = message.revision;
                latestMessage_ = std::move(message);
            }
        }
        else
        {
            latestMessage_.reset();
            lastChatRevision_ = 0;
        }
        current = latestMessage_;
        routed = routed_;
    }

    // 5: the same message updated in place.
    if (current && displayedMessage_ && current->messageId == displayedMessage_->messageId &&
        current->revision != displayedMessage_->revision && messageTransitionState_ != 1)
        displayedMessage_ = current;

    // 6-8: the message presentation machine.
    const auto duration = [&](std::wstring_view storyboard)
    { return MotionTemplateStoryboardDurationSeconds(document, storyboard); };
    // State 0 is settled, 1 is the old message leaving and 2 the new one entering. The lengths
    // follow the kind of transition already running and are read again below when a new one
    // starts; a length of 0 skips that half.
    double outDuration = duration(fullTransition_ ? L"Transition Out" : L"Data Change Out");
    double inDuration = duration(fullTransition_ ? L"Transition In" : L"Data Change In");
    const std::uint64_t now = Now();
    bool changed = false;
    double elapsed = 0.0;
    bool settle = true;
    // The first build after a reset. settle stays true, so the current message is taken up below
    // in this same build.
    if (!initialized_)
    {
        initialized_ = true;
        displayedMessage_.reset();
        pendingMessage_.reset();
        pendingReady_ = false;
        messageTransitionState_ = 0;
    }
    else if (messageTransitionState_ != 0)
    {
        elapsed = Seconds(now, messageTransitionStart_);
        // With an exit of 0.5 and an entrance of 0.3, a build at 0.52 swaps the messages, moves to
        // state 2 and begins the entrance at 0; the extra 0.02 is dropped. If nothing comes in, or
        // the entrance has no length, the state goes straight to 0.
        if (messageTransitionState_ == 1 && elapsed >= outDuration)
        {
            displayedMessage_ = pendingMessage_;
            pendingMessage_.reset();
            pendingReady_ = false;
            elapsed = 0.0;
            messageTransitionState_ = inDuration > 0.0 && displayedMessage_ ? 2 : 0;
            messageTransitionStart_ = now;
            changed = true;
        }
        // settle is still true here, so a message that waited for the entrance to end starts its
        // own transition in this build.
        if (messageTransitionState_ == 2 && elapsed >= inDuration)
        {
            messageTransitionState_ = 0;
            elapsed = 0.0;
        }
        else if (messageTransitionState_ == 2)
        {
            // A newer message does not cut the entrance short. Only the latest is kept: if B and
            // then C arrive while A enters, C is shown next and B is passed over.
            if (DiffersFrom(current, displayedMessage_))
            {
                pendingMessage_ = current;
                pendingReady_ = true;
            }
            settle = false;
        }
        else if (messageTransitionState_ == 1)
        {
            // While the old message leaves, the one due to follow can still be exchanged without
            // restarting the exit.
            if (DiffersFrom(current, pendingMessage_))
            {
                pendingMessage_ = current;
                pendingReady_ = true;
                // A message leaving the air turns a data change into the full exit.
                if (!current && !fullTransition_)
                {
                    // The exit starts over at 0, and from the next build on its length is read
                    // from "Transition Out", because fullTransition_ is now set.
                    fullTransition_ = true;
                    messageTransitionStart_ = now;
                    elapsed = 0.0;
                    changed = true;
                }
            }
            settle = false;
        }
    }
    if (settle)
    {
        // A separate flag is needed because an absent pending message can mean two things: nothing
        // is waiting, or the next state is no message at all.
        std::optional<SourceProviderPlatformChatSnapshot> candidate = pendingReady_ ? pendingMessage_ : current;
        pendingMessage_.reset();
        pendingReady_ = false;
        if (DiffersFrom(candidate, displayedMessage_))
        {
            // Full when a message appears on an empty display or leaves it empty; going from one
            // message to another is a data change.
            fullTransition_ = candidate.has_value() != displayedMessage_.has_value();
            outDuration = duration(fullTransition_ ? L"Transition Out" : L"Data Change Out");
            inDuration = duration(fullTransition_ ? L"Transition In" : L"Data Change In");
            // A visible message with an exit animation stays until it has left. Otherwise the swap
            // is immediate: from nothing to A, A is displayed at once and goes to state 2 if the
            // entrance has a length.
            if (displayedMessage_ && outDuration > 0.0)
            {
                pendingMessage_ = std::move(candidate);
                pendingReady_ = true;
                messageTransitionState_ = 1;
            }
            else
            {
                displayedMessage_ = std::move(candidate);
                messageTransitionState_ = inDuration > 0.0 && displayedMessage_ ? 2 : 0;
            }
            messageTransitionStart_ = now;
            elapsed = 0.0;
            changed = true;
        }
    }

    // 9-10: the presented copy, with the author's downloaded picture.
    std::optional<SourceProviderPlatformChatSnapshot> presented = displayedMessage_;
    const std::int32_t phaseState = messageTransitionState_;
    bool avatarApplied = false;
    // Only the presented copy receives the local path. displayedMessage_ keeps the original
    // address, which the next build compares with lastAvatarUrl_.
    if (presented)
    {
        for (const auto& field : document.DataFields)
        {
            const std::wstring name = FieldKey(field);
            if (!field.RuntimeVisible || name.empty())
                continue;
            // Resolves the property in the same way as ApplyChatBindings, None and Auto included;
            // the two must agree, or the picture would be prepared for the wrong field.
            std::wstring property = TrimChatText(
                ChatTextSetting(settings, std::wstring(kChatBindingPrefix) + name + L".property", L"Auto"));
            std::wstring normal = NormalizeChatProperty(property);
            if (normal == L"none")
                continue;
            if (normal.empty() || normal == L"auto")
                normal = NormalizeChatProperty(name);
            if (normal != L"authorprofileimageurl")
                continue;
            const std::wstring url = TrimChatText(presented->authorProfileImageUrl);
            if (url.empty())
            {
                lastAvatarUrl_.clear();
                localAvatarPath_.clear();
                avatarRetryTime_ = 0;
            }
            else if (url == lastAvatarUrl_ && !localAvatarPath_.empty())
            {
                // Reuses the path found earlier, so the image cache is not asked again for every
                // frame.
                presented->authorProfileImageUrl = localAvatarPath_;
                avatarApplied = true;
            }
            else if (url == lastAvatarUrl_ && avatarRetryTime_ != 0 && now < avatarRetryTime_)
                presented->authorProfileImageUrl.clear();
            else
            {
                // Remembered before the attempt, so that a failing address is recognized in the
                // next frame and held back until its retry time.
                lastAvatarUrl_ = url;
                localAvatarPath_.clear();
                std::filesystem::path local;
                MotionRemoteImageCache* cache = session_->RemoteImageCache();
                if (cache != nullptr && !cache->ResolveHttpsImage(url, local).Failed() && !local.empty())
                {
                    avatarRetryTime_ = 0;
                    localAvatarPath_ = Core::Paths::ToWideText(local);
                    presented->authorProfileImageUrl = localAvatarPath_;
                    avatarApplied = true;
                }
                else
                {
                    // At one build per 33 ms, a bad address would otherwise be tried some 900
                    // times in these 30 seconds. Meanwhile the picture is left empty and the
                    // remote address is not passed on to the template.
                    avatarRetryTime_ = now + kAvatarRetryNanoseconds;
                    presented->authorProfileImageUrl.clear();
                }
            }
            // The first field bound to the picture is enough, because the path is set on the
            // message and reaches the other fields bound to that property through the bindings.
            break;
        }
    }

    // 11: bindings.
    bool bound = false;
    // Without a message every named visible field is emptied, so text from the template or an
    // earlier message does not remain. bound tells the health text below whether any field was
    // written.
    if (SourceProviderResult bindings =
            ApplyChatBindings(settings, presented ? &*presented : nullptr, document, bound, false, false);
        bindings.Failed())
        return bindings;

    // 12-14: the presentation phase and the animation state.
    MotionTemplateAnimationRenderState animation;
    bool preview = false;
    std::array<std::wstring, 4> brandColors;
    std::wstring brandFont;
    {
        std::lock_guard lock(stateMutex_);
        // A fresh time, since resolving the picture and the bindings may have taken a while. A
        // transition begun in this build starts from here, so its first frame shows the very
        // beginning.
        const std::uint64_t stamp = Now();
        bool restart = false;
        if (changed)
        {
            messageTransitionStart_ = stamp;
            elapsed = 0.0;
            // A message entering an empty display replays the template's entrance. A data change,
            // or a message that is leaving, lets the running presentation go on.
            restart = restartPresentation || (fullTransition_ && presented && phaseState != 1);
        }
        else if (restartPresentation)
        {
            restart = true;
            // An entrance already under way starts over together with the presentation, so the two
            // stay in step.
            if (phaseState == 2)
            {
                messageTransitionStart_ = stamp;
                elapsed = 0.0;
            }
        }
        if (restart)
        {
            presentationStart_ = phaseStart_ = stamp;
            phase_ = 1;
            eventElementId_.clear();
        }
        animation.Trigger = phase_;
        animation.EventElementId = eventElementId_;
        animation.ElapsedSeconds = Seconds(stamp, presentationStart_);
        animation.PhaseElapsedSeconds = Seconds(stamp, phaseStart_);
        animation.Revision = nextFrameNumber_;
        animation.AnimationsEnabled = true;
        preview = renderContext_.isPreview;
        brandColors = renderContext_.brandColors;
        brandFont = renderContext_.brandFont;
    }
    if (MotionResult branded = ApplyMotionTemplateCollectionBranding(document, brandColors, brandFont);
        branded.Failed())
        return Invalid(branded.Message);
    // A full transition borrows the template's own exit or entrance: state 1 becomes trigger 2 and
    // state 2 becomes trigger 1, timed by the message's clock. When the whole source is already
    // leaving, trigger 2 stays and keeps its own time.
    if (fullTransition_ && phaseState != 0 && animation.Trigger != 2)
    {
        animation.Trigger = phaseState == 1 ? 2 : 1;
        animation.PhaseElapsedSeconds = elapsed;
        animation.EventElementId.clear();
    }
    // Zero during a full transition, so the data change animation does not play on top of the
    // entrance or exit.
    animation.DataChangePhase = fullTransition_ ? 0 : phaseState;
    animation.DataChangeElapsedSeconds = elapsed;

    // 15-16: render; a targeted source shows nothing while it waits for a message.
    auto frame = std::make_shared<MotionDesignerRenderSnapshot>(
        BuildMotionTemplateDocumentRenderSnapshot(document, width, height, animation, false));
    if (frame->Result.Failed())
        return ChatFailure(ORVEX_RUNTIME_STATUS_FAILED, L"Platform Chat template could not be rendered.");
    // A preview, or a source that is not routed, still shows the template with its bound fields
    // empty.
    if (!presented && !preview && routed)
        frame->Elements.clear();

    // 17: publish.
    {
        std::lock_guard lock(stateMutex_);
        // Published even when nothing is submitted, so CurrentFrame also reflects builds made by
        // Show.
        currentFrame_ = frame;
        if (!presented)
            health_.detail = L"Waiting for a chat message to be added to broadcast.";
        else if (!bound)
            health_.detail = L"The selected template has no matching chat bindings.";
        else if (avatarApplied)
            health_.detail = L"Chat data and the profile image are applied to the selected template.";
        else
            health_.detail = L"Chat data is applied to the selected template.";
    }
    // Called after stateMutex_ has been released, because SubmitCurrentFrame takes it again.
    return submit ? SubmitCurrentFrame() : Runtime::Providers::OkProviderResult();
}

// The session and renderer must outlive the providers created through the catalog. An empty clock
// is allowed, as each instance falls back to the default one.
SourceProviderResult RegisterPlatformChatSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                                        MotionSession& session,
                                                        IMotionGraphicsGpuFrameRenderer& renderer,
                                                        MotionGraphicsClock clock)
{
    return catalog.RegisterProvider(
        std::make_shared<PlatformChatSourceProviderFactory>(session, renderer, std::move(clock)));
}

} // namespace Orvex::Native::Motion::Sources
