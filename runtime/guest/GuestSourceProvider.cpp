/*
 * Offers two kinds of guest source to the provider catalog and links each created source's sinks
 * to the guest session. RegisterGuestSourceProviders adds one factory per kind; a factory
 * describes its kind, checks settings and creates instances. An instance fixes its room,
 * participant and share at construction, and every attached sink makes PublishSinkBinding register
 * the current pair with the session. Show must precede Activate, and Destroy is final. mutex_
 * guards the sinks, flags and health, and is released before sinks are registered or unregistered.
 */
#include "runtime/guest/GuestSourceProvider.h"

#include <limits>
#include <stdexcept>

namespace Orvex::Native::Guest
{

namespace
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSetting;
using Providers::SourceProviderSettingKind;
using Providers::SourceProviderSettings;

// The first setting with the key, when it is a text; else empty.
std::wstring TextSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            const bool text = setting.kind == SourceProviderSettingKind::Text ||
                              setting.kind == SourceProviderSettingKind::Path;
            return text ? setting.textValue : std::wstring();
        }
    }
    return {};
}

// Only tab, line feed, carriage return and space.
std::wstring TrimSettingText(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' '; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
    {
        ++begin;
    }
    while (end > begin && blank(text[end - 1]))
    {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

// Fills in only what identifies the source. The provider key comes from the factory and not from
// the record in the context.
Core::SourceDefinitionRecord IdentitySource(const Providers::SourceProviderCreateContext& context,
                                            std::wstring_view providerKey)
{
    Core::SourceDefinitionRecord record;
    record.id = context.source.id;
    record.provider_key = std::wstring(providerKey);
    record.source_type_value = context.source.source_type_value;
    return record;
}

} // namespace

// Zero stands for no usable number: a missing setting, an empty text, a character other than 0 to
// 9 or an overflow all give it. The text is not trimmed, so a leading space gives zero too.
std::uint64_t GuestScreenIdentifier(const SourceProviderSettings& settings, std::wstring_view key)
{
    const std::wstring text = TextSetting(settings, key);
    std::uint64_t value = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
        {
            return 0;
        }
        const auto digit = static_cast<std::uint64_t>(c - L'0');
        // Tests before multiplying, as unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161 a digit 5 still fits and gives the largest 64-bit number, while a
        // digit 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}

GuestSourceProviderFactory::GuestSourceProviderFactory(GuestSession& session, std::wstring providerKey,
                                                       std::wstring displayName, std::uint32_t sourceType,
                                                       std::uint32_t capabilities)
    : session_(session), providerKey_(std::move(providerKey)), displayName_(std::move(displayName)),
      sourceType_(sourceType), capabilities_(capabilities)
{
}

Providers::SourceProviderCatalogEntry GuestSourceProviderFactory::DescribeProvider() const
{
    Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = providerKey_;
    entry.displayName = displayName_;
    entry.sourceTypeName = providerKey_;
    entry.sourceTypeValue = sourceType_;
    entry.capabilities = capabilities_;
    // Bit 1 of the capabilities turns on video and bit 2 audio: 3 gives the flags 2 and 4, while 1
    // gives 2 and 0. The instance constructor derives the same pair for its identity, so the two
    // places must change together.
    entry.videoDeliveryFlags = (capabilities_ & 1u) != 0 ? 2 : 0;
    entry.audioDeliveryFlags = (capabilities_ & 2u) != 0 ? 4 : 0;
    // Only the media kind lists these two settings; they are the ones ValidateSettings requires of
    // it.
    if (providerKey_ == kGuestMediaProviderKey)
    {
        for (const wchar_t* key : {L"guestRoomId", L"guestParticipantId"})
        {
            SourceProviderSetting setting;
            setting.key = key;
            setting.kind = SourceProviderSettingKind::Text;
            entry.defaultSettings.push_back(std::move(setting));
        }
    }
    return entry;
}

// Ids are trimmed before the test, so one made of blanks counts as missing. The room is checked
// first, so its message is the one reported when both are missing.
SourceProviderResult GuestSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    // A screen needs no ids up front, since outside a preview the instance drops them anyway.
    if (providerKey_ == kDynamicGuestScreenProviderKey)
    {
        return Providers::OkProviderResult();
    }
    if (TrimSettingText(TextSetting(context.settings, L"guestRoomId")).empty())
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d82428df9cb76835");
    }
    if (TrimSettingText(TextSetting(context.settings, L"guestParticipantId")).empty())
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.2cded42fbb2f6ed4");
    }
    return Providers::OkProviderResult();
}

std::unique_ptr<Providers::ISourceProviderInstance>
GuestSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    // The instance keeps this plain pointer and uses it as late as its destructor, so the session
    // must outlive every instance created here.
    return std::make_unique<GuestSourceProviderInstance>(&session_, context, providerKey_, capabilities_);
}

GuestSourceProviderInstance::GuestSourceProviderInstance(GuestSession* session,
                                                         const Providers::SourceProviderCreateContext& context,
                                                         std::wstring providerKey, std::uint32_t capabilities)
    : ISourceProviderInstance(context.playbackObserver), session_(session), sourceId_(context.source.id),
      providerKey_(std::move(providerKey)),
      identity_(IdentitySource(context, providerKey_), capabilities, (capabilities & 1u) != 0 ? 2 : 0,
                (capabilities & 2u) != 0 ? 4 : 0),
      roomId_(TrimSettingText(TextSetting(context.settings, L"guestRoomId"))),
      participantId_(TrimSettingText(TextSetting(context.settings, L"guestParticipantId")))
{
    // A screen in a scene follows the share the host accepts; only a source preview
    // stays on the one share it was opened for.
    if (IsScreen() && !context.renderContext.isPreview)
    {
        // With both ids empty and boundShare_ not set, the binding sent to the session names no
        // particular participant or share.
        roomId_.clear();
        participantId_.clear();
    }
    else if (IsScreen())
    {
        // A missing or malformed peer or generation becomes 0 here and does not make construction
        // fail.
        boundShare_ = GuestScreenShareId{roomId_, participantId_,
                                         GuestScreenIdentifier(context.settings, L"guestScreenPeer"),
                                         GuestScreenIdentifier(context.settings, L"guestScreenGeneration")};
    }
    // No lock is needed yet, because no other thread can know the object while it is being
    // constructed.
    SetHealthLocked(SourceProviderHealthState::Ready, L"status.dc96d1084cbc0723");
}

// An exception leaving a destructor would end the program, so whatever Destroy throws is
// swallowed. After an earlier Destroy call this one does not unregister again.
GuestSourceProviderInstance::~GuestSourceProviderInstance()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
    }
}

Providers::SourceProviderDescriptor GuestSourceProviderInstance::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// The caller must hold mutex_; the constructor is the one exception. Detail and native code are
// cleared so that nothing from the previous state stays beside the new message.
void GuestSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    health_.detail.clear();
    health_.nativeCode = 0;
    Providers::SetProviderHealthMessage(health_, key);
}

// Sends the complete binding each time, not just the change: attaching audio after video registers
// both sinks, and a sink not yet attached goes out as null. It fails once the source is closed or
// when there is no session.
GuestResult GuestSourceProviderInstance::PublishSinkBinding()
{
    GuestMediaSinkBinding binding;
    {
        // The fields are copied together under the lock, so the binding is consistent, and the
        // block ends before the session is called.
        std::lock_guard lock(mutex_);
        if (closed_)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.b27209a2319d64fa");
        }
        binding.sourceId = sourceId_;
        binding.roomId = roomId_;
        binding.participantId = participantId_;
        binding.videoSink = videoSink_;
        binding.audioSink = audioSink_;
        binding.screen = IsScreen();
        binding.screenShareId = boundShare_;
    }
    if (session_ == nullptr)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSourceProvider.ceaefed48b11");
    }
    const GuestResult registered = session_->RegisterMediaSinks(std::move(binding));
    if (registered.Failed())
    {
        std::lock_guard lock(mutex_);
        // The lock was released during the call, so Destroy may have run meanwhile; its Closed
        // state must not be replaced by a warning.
        if (!closed_)
        {
            SetHealthLocked(SourceProviderHealthState::Warning, L"status.d8e04b272279201e");
        }
    }
    return registered;
}

// Only the sink's address is kept, so the sink must stay alive until DetachSinks or Destroy drops
// it.
void GuestSourceProviderInstance::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    {
        std::lock_guard lock(mutex_);
        videoSink_ = &sink;
    }
    // The block above has ended because PublishSinkBinding locks the same mutex. The method
    // returns nothing, so a failed registration is reported by throwing.
    if (PublishSinkBinding().Failed())
    {
        throw std::runtime_error("Guest media routing is unavailable.");
    }
}

void GuestSourceProviderInstance::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    {
        std::lock_guard lock(mutex_);
        audioSink_ = &sink;
    }
    if (PublishSinkBinding().Failed())
    {
        throw std::runtime_error("Guest media routing is unavailable.");
    }
}

// Drops both sinks but does not close the source, so sinks can be attached again afterwards.
void GuestSourceProviderInstance::DetachSinks() noexcept
{
    std::wstring sourceId;
    {
        std::lock_guard lock(mutex_);
        videoSink_ = nullptr;
        audioSink_ = nullptr;
        sourceId = sourceId_;
    }
    if (session_ != nullptr)
    {
        session_->UnregisterMediaSinks(sourceId);
    }
}

// The snapshot is returned by value and copied while the lock is held, so state and message belong
// together.
Providers::SourceProviderHealthSnapshot GuestSourceProviderInstance::Health() const
{
    std::lock_guard lock(mutex_);
    return health_;
}

SourceProviderResult GuestSourceProviderInstance::Show()
{
    std::lock_guard lock(mutex_);
    // Refusing here keeps shown_ false after Destroy, and Activate relies on that.
    if (closed_)
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_CLOSING, L"native.310724d8b15cc3a7");
    }
    shown_ = true;
    SetHealthLocked(SourceProviderHealthState::Visible, L"status.64fcf51440f7cf97");
    return Providers::OkProviderResult();
}

// Hiding also deactivates, so a source needs both Show and Activate to become live again. On a
// closed source it still succeeds but leaves the Closed health in place.
SourceProviderResult GuestSourceProviderInstance::Hide()
{
    std::lock_guard lock(mutex_);
    shown_ = false;
    active_ = false;
    if (!closed_)
    {
        SetHealthLocked(SourceProviderHealthState::Ready, L"status.799d848d09e8d3da");
    }
    return Providers::OkProviderResult();
}

SourceProviderResult GuestSourceProviderInstance::Activate()
{
    std::lock_guard lock(mutex_);
    // This also turns away a closed source, because Destroy clears shown_ and Show will not set it
    // again.
    if (!shown_)
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.4ce8a58783628b5c");
    }
    // A screen goes live without looking at ids or participants, as in a scene its ids were
    // cleared by the constructor.
    if (IsScreen())
    {
        active_ = true;
        SetHealthLocked(SourceProviderHealthState::Live, L"status.060b616ec324e1a3");
        return Providers::OkProviderResult();
    }
    if (!roomId_.empty() && !participantId_.empty())
    {
        bool connected = false;
        if (session_ != nullptr)
        {
            for (const GuestParticipantRecord& participant : session_->Snapshot().participants)
            {
                // One participant that matches the room and the id and is connected is enough; a
                // later entry cannot reset the flag.
                connected = connected ||
                            (participant.roomId == roomId_ && participant.id == participantId_ && participant.connected);
            }
        }
        // An absent participant does not fail the call: the source becomes active and its health
        // shows a warning instead of Live.
        active_ = true;
        if (connected)
        {
            SetHealthLocked(SourceProviderHealthState::Live, L"guest.source.remoteActive");
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Warning, L"status.3f97989fbc6bc853");
        }
        return Providers::OkProviderResult();
    }
    // Reached when the room or participant id is empty. active_ is left as it was, and the same
    // message key goes into the health and the result.
    SetHealthLocked(SourceProviderHealthState::Warning, L"status.6cf27222afc21567");
    return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"status.6cf27222afc21567");
}

SourceProviderResult GuestSourceProviderInstance::Deactivate()
{
    std::lock_guard lock(mutex_);
    active_ = false;
    if (!closed_)
    {
        // The health falls back to what is still true: Visible while the source is shown, Ready
        // when it is hidden.
        if (shown_)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.16cffde399271451");
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.b60191f0c27eae52");
        }
    }
    return Providers::OkProviderResult();
}

// May be called repeatedly. Each call resets the fields, but only the first goes on to unregister
// the sinks.
SourceProviderResult GuestSourceProviderInstance::Destroy()
{
    std::wstring sourceId;
    {
        std::lock_guard lock(mutex_);
        // Must be read before closed_ is set, or the first call would look like a repeat and never
        // unregister.
        const bool wasClosed = closed_;
        closed_ = true;
        videoSink_ = nullptr;
        audioSink_ = nullptr;
        shown_ = false;
        active_ = false;
        SetHealthLocked(SourceProviderHealthState::Closed, L"status.13c5173324cede5e");
        if (wasClosed)
        {
            return Providers::OkProviderResult();
        }
        // Copied under the lock so that the session can be called after its release.
        sourceId = sourceId_;
    }
    if (session_ != nullptr)
    {
        session_->UnregisterMediaSinks(sourceId);
    }
    return Providers::OkProviderResult();
}

SourceProviderResult RegisterGuestSourceProviders(Providers::SourceProviderCatalog& catalog, GuestSession& session)
{
    // Capabilities 3 give the media kind video and audio, and 1 gives the screen kind video only.
    // A further kind also needs a look at DescribeProvider and ValidateSettings, which branch on
    // the provider key: by default it would have to supply both ids without listing them in its
    // default settings.
    const struct
    {
        std::wstring_view key;
        std::wstring_view name;
        std::uint32_t type;
        std::uint32_t capabilities;
    } kinds[] = {
        {kGuestMediaProviderKey, L"Guest Media", 16, 3},
        {kDynamicGuestScreenProviderKey, L"Dynamic Guest Screen", 84, 1},
    };
    for (const auto& kind : kinds)
    {
        SourceProviderResult result = catalog.RegisterProvider(std::make_shared<GuestSourceProviderFactory>(
            session, std::wstring(kind.key), std::wstring(kind.name), kind.type, kind.capabilities));
        // Stops at the first refusal and passes it on; a kind registered earlier in the loop is
        // not taken back.
        if (result.Failed())
        {
            return result;
        }
    }
    return Providers::OkProviderResult();
}

} // namespace Orvex::Native::Guest
