// Custom events of motion sources: a run writes the source's active event, its trigger
// revision and its playback mode, and the settings path hands them to the running
// source. The input warning tells whether the running source skips rules whose values
// do not match their data type.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionCustomEventValues.h"
#include "runtime/motionsources/PlatformChatSourceProvider.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

#include <limits>

namespace Orvex::Native::Runtime
{
namespace
{

// These values are compared with a definition's source_type_value: the input warning accepts 20
// and 87, while running an event accepts 26 as well.
constexpr std::uint32_t kMotionTemplateType = 20;
constexpr std::uint32_t kPlatformChatType = 26;
constexpr std::uint32_t kWidgetType = 87;

RuntimeResult SourceUnavailableInCollection(RuntimeCode code)
{
    return MakeResult(code, UiMessage(L"motion.customEvents.sourceUnavailable"));
}

// Null means either an unknown id or a collection that exists but is not active. The pointer
// refers into the given workspace and must not outlive it.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& workspace, std::wstring_view id)
{
    for (const Core::CollectionRecord& collection : workspace.collections)
    {
        if (collection.is_active && collection.id == id)
        {
            return &collection;
        }
    }
    return nullptr;
}

} // namespace

// Looks the source up by id, collection and type in one workspace snapshot, then reads the answer
// from the health message of its running session. A source that exists but has no session succeeds
// with warning 0, and a failed lookup returns NotFound with warning 0.
RuntimeResult ApplicationSession::ReadMotionCustomEventInputWarning(std::wstring_view sourceId,
                                                                   std::wstring_view collectionId,
                                                                   std::uint32_t& warning) const
{
    warning = 0;
    if (!coreSession || sourceId.empty() || collectionId.empty())
    {
        return SourceUnavailableInCollection(RuntimeCode::NotFound);
    }
    // The shared pointer has to stay alive to the end, since source points to a record inside this
    // snapshot.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    if (!workspace || !ActiveCollection(*workspace, collectionId))
    {
        return SourceUnavailableInCollection(RuntimeCode::NotFound);
    }
    const Core::SourceDefinitionRecord* source = nullptr;
    for (const Core::SourceDefinitionRecord& candidate : workspace->source_definitions)
    {
        if (candidate.id == sourceId && candidate.collection_id == collectionId &&
            (candidate.source_type_value == kMotionTemplateType || candidate.source_type_value == kWidgetType))
        {
            source = &candidate;
            break;
        }
    }
    if (!source)
    {
        return SourceUnavailableInCollection(RuntimeCode::NotFound);
    }
    // A template id made of blanks only counts as no template: the session is not asked and the
    // warning stays 0.
    if (sourceProviderCatalog && !Core::TrimWhitespace(Core::SourceSettingText(source->settings, L"templateId")).empty())
    {
        if (const auto session = sourceProviderCatalog->FindSession(source->id))
        {
            // The match on the message key is exact, so this text has to stay equal to the key the
            // session reports, or the warning stays 0.
            warning = session->Snapshot().health.messageKey == L"motion.customEvents.inputInvalid" ? 1 : 0;
        }
    }
    return RuntimeOk();
}

// Checks the ids, the source, its collection and type, the event and the running views, then
// writes the next revision into the source settings. On success outcome is 1 for a written event,
// 2 when playback is off and 3 when a one-time event was already triggered. Outcome starts at 1
// and revision is set before the write, so both count only when the result succeeded.
RuntimeResult ApplicationSession::ExecuteMotionTemplateSourceCustomEvent(const std::wstring& sourceId,
                                                                        const std::wstring& eventId,
                                                                        std::uint32_t& outcome, std::int64_t& revision)
{
    ++motionCallCounter;
    outcome = 1;
    revision = 0;
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!motionSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Motion service is unavailable.");
    }
    const std::wstring source = Core::TrimWhitespace(sourceId);
    const std::wstring event = Core::TrimWhitespace(eventId);
    if (source.empty() || event.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.customEvents.selectAnimation"));
    }
    // definition points into this local copy, so the copy has to live until the final write has
    // read the collection id.
    const Core::DomainSnapshot workspace = coreSession->DomainState();
    const Core::SourceDefinitionRecord* definition = nullptr;
    for (const Core::SourceDefinitionRecord& candidate : workspace.source_definitions)
    {
        if (candidate.id == source)
        {
            definition = &candidate;
            break;
        }
    }
    if (!definition)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"motion.customEvents.sourceMissing"));
    }
    if (!ActiveCollection(workspace, definition->collection_id))
    {
        return SourceUnavailableInCollection(RuntimeCode::NotFound);
    }
    const std::uint32_t type = definition->source_type_value;
    if (type != kMotionTemplateType && type != kPlatformChatType && type != kWidgetType)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.customEvents.notAvailable"));
    }
    // Stays unedited, because the final write hands over both this list and the changed copy.
    const std::vector<Core::SourceSettingRecord> current = definition->settings;
    const std::wstring templateId = Core::SourceSettingText(current, L"templateId");
    // Platform chat sources describe themselves through the chat source's own builder;
    // the motion session answers for the others.
    const Motion::MotionSourceDescriptorSnapshot descriptor =
        type == kPlatformChatType ? Motion::Sources::BuildPlatformChatSourceDescriptor(*motionSession, templateId)
                                  : motionSession->SourceDescriptor(type, templateId, {});
    if (descriptor.Status.Failed())
    {
        return MotionResultToRuntimeStatus(descriptor.Status, L"ExecuteMotionTemplateSourceCustomEvent");
    }
    // The id must equal one of the events the template offers now, so an event since removed from
    // the template cannot be stored.
    bool offered = false;
    for (const auto& candidate : descriptor.Events)
    {
        offered = offered || candidate.Id == event;
    }
    if (!offered)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"motion.customEvents.eventMissing"));
    }
    const std::shared_ptr<Providers::SourceProviderSession> running =
        sourceProviderCatalog ? sourceProviderCatalog->FindSession(source) : nullptr;
    if (!running)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.customEvents.showSource"));
    }
    const Providers::SourceProviderSessionSnapshot shown = running->Snapshot();
    // One kind of view is enough: a source with no visible view but one live view may still run
    // its event.
    if (shown.visibleViewCount == 0 && shown.liveViewCount == 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.customEvents.showSource"));
    }
    const Motion::Sources::MotionTemplateAnimationPlaybackMode mode =
        Motion::Sources::NormalizeMotionTemplateAnimationPlaybackMode(
            Core::SourceSettingText(current, L"animationPlaybackMode"));
    const std::int64_t stored = SourceSettingInt64(current, L"activeEventTriggerRevision", 0);
    // A negative stored revision counts as 0, so a stored -5 makes the next trigger revision 1.
    const std::int64_t now = stored > 0 ? stored : 0;
    // With playback off nothing is written; the caller gets the current revision back as a
    // success.
    if (mode == Motion::Sources::MotionTemplateAnimationPlaybackMode::Off)
    {
        outcome = 2;
        revision = now;
        return RuntimeOk();
    }
    const bool oneTime = mode == Motion::Sources::MotionTemplateAnimationPlaybackMode::OneTime;
    // Only a repeat of the stored event is skipped. With event A stored at revision 4, A again
    // returns outcome 3 and revision 4, while event B is written with revision 5.
    if (oneTime && stored > 0 && Core::SourceSettingText(current, L"activeEventElementId") == event)
    {
        outcome = 3;
        revision = now;
        return RuntimeOk();
    }
    // Keeps now + 1 below from overflowing a signed integer. The two early returns above come
    // first, so they still succeed at the highest revision.
    if (now == std::numeric_limits<std::int64_t>::max())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.customEvents.revisionExhausted"));
    }
    std::vector<Core::SourceSettingRecord> settings = current;
    Core::SetSourceSettingText(settings, L"activeEventElementId", event);
    Core::SetSourceSettingInt64(settings, L"activeEventTriggerRevision", now + 1);
    // Writes the mode back in its normalized spelling; whatever is neither Off nor OneTime by now
    // is stored as EveryTime.
    Core::SetSourceSettingText(settings, L"animationPlaybackMode", oneTime ? L"OneTime" : L"EveryTime");
    revision = now + 1;
    return CompleteCoreOperation(coreSession->SetSourceDefinitionSettings(source, settings, &current, false,
                                                                          definition->collection_id));
}

} // namespace Orvex::Native::Runtime
