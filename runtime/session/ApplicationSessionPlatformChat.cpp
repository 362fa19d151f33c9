// The application session's control of platform chat on air: the Platform Chat sources
// of the active collection as broadcast targets, the routing kept in the collection's
// settings and brought back into the integrations session before every on-air
// operation, the on-air changes planned by the integrations session and made visible in
// the workspace in one transaction, the automatic advance, and the passes to sending,
// favourites and moderation.

#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderPlatformChatSource.h"
#include "runtime/session/UiLocalization.h"

#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kPlatformChatSourceType = 26;
constexpr std::uint64_t kAnyRevision = std::numeric_limits<std::uint64_t>::max();

constexpr std::wstring_view kBaseKey = L"platformChat.broadcast.base";
constexpr std::wstring_view kPaidKey = L"platformChat.broadcast.paid";
constexpr std::wstring_view kMemberKey = L"platformChat.broadcast.member";
constexpr std::wstring_view kUseBaseForPaidKey = L"platformChat.broadcast.useBaseForPaid";
constexpr std::wstring_view kUseBaseForMemberKey = L"platformChat.broadcast.useBaseForMember";
constexpr std::wstring_view kShowMemberSeparatelyKey = L"platformChat.showMemberMessagesSeparately";
constexpr std::wstring_view kAutomaticKey = L"platformChat.broadcast.automatic";
constexpr std::wstring_view kShowSecondsKey = L"platformChat.broadcast.showSeconds";
constexpr std::wstring_view kMessageTypeKey = L"platformChat.broadcast.messageType";
constexpr std::wstring_view kPlatformFiltersKey = L"platformChat.broadcast.platformFilters";
constexpr std::wstring_view kAllowMultipleUserWindowsKey = L"platformChat.view.allowMultipleUserWindows";

RuntimeResult PlatformChatUnavailable()
{
    return MakeResult(RuntimeCode::Failed, UiMessage(L"platformChat.control.unavailable"));
}

Core::SettingSnapshot Setting(std::wstring_view key, Core::SettingValue value)
{
    Core::SettingSnapshot setting;
    setting.key = std::wstring(key);
    setting.value = std::move(value);
    return setting;
}

// The Platform Chat sources used in scenes of the active collection, each labelled by
// its name and the sorted names of those scenes.
std::vector<Integrations::PlatformChatBroadcastTargetSnapshot> ActiveCollectionChatTargets(
    const Core::DomainSnapshot& domain)
{
    const Core::CollectionRecord* active = nullptr;
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            active = &collection;
            break;
        }
    }
    std::vector<Integrations::PlatformChatBroadcastTargetSnapshot> targets;
    if (active == nullptr)
    {
        return targets;
    }
    std::map<std::wstring, std::wstring> sceneNames;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        if (scene.collection_id == active->id)
        {
            sceneNames.emplace(scene.id, scene.name);
        }
    }
    std::map<std::wstring, std::set<std::wstring>> scenesOfSource;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        const auto scene = sceneNames.find(item.scene_id);
        if (scene != sceneNames.end())
        {
            scenesOfSource[item.source_id].insert(scene->second);
        }
    }
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        const auto scenes = scenesOfSource.find(source.id);
        if (source.source_type_value != kPlatformChatSourceType || scenes == scenesOfSource.end() ||
            scenes->second.empty())
        {
            continue;
        }
        std::wstring label = source.name.empty() ? std::wstring(L"Platform Chat") : source.name;
        label += L" \u2014 ";
        bool first = true;
        for (const std::wstring& name : scenes->second)
        {
            label += (first ? L"" : L", ") + name;
            first = false;
        }
        targets.push_back({source.id, std::move(label)});
    }
    return targets;
}

} // namespace

std::wstring SerializeAutomaticChatFilters(const std::vector<std::wstring>& filters)
{
    std::string json = "[";
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        json += (i == 0 ? "\"" : ",\"") + Core::Security::EscapeJsonString(Core::Security::WideToUtf8(filters[i])) + "\"";
    }
    json += "]";
    std::wstring wide = Core::Security::Utf8ToWide(json);
    if (wide.empty())
    {
        throw std::runtime_error("UTF-8 text could not be converted to wide text");
    }
    return wide;
}

RuntimeResult ApplicationSession::RestoreCollectionChatRoutingLocked()
{
    Core::CoreSession& core = *coreSession;
    Integrations::IntegrationsSession& integrations = *integrationsSession;
    const std::vector<Integrations::PlatformChatBroadcastTargetSnapshot> targets =
        ActiveCollectionChatTargets(core.DomainState());
    if (const Integrations::IntegrationStatus configured = integrations.ConfigurePlatformChatBroadcastTargets(targets);
        configured.Failed())
    {
        return IntegrationResultToRuntimeStatus(configured);
    }

    std::wstring ids[3];
    const std::wstring_view keys[3] = {kBaseKey, kPaidKey, kMemberKey};
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        if (RuntimeResult read = ReadCoreTextSetting(core, keys[i], ids[i]); read.Failed())
        {
            return read;
        }
        const bool known = std::any_of(targets.begin(), targets.end(),
                                       [&](const auto& target) { return target.id == ids[i]; });
        if (!ids[i].empty() && !known)
        {
            ids[i].clear();
            changed = true;
        }
    }
    bool useBaseForPaid = true;
    bool useBaseForMember = true;
    bool showMemberSeparately = false;
    for (const auto& [key, value] : {std::pair{kUseBaseForPaidKey, &useBaseForPaid},
                                     std::pair{kUseBaseForMemberKey, &useBaseForMember},
                                     std::pair{kShowMemberSeparatelyKey, &showMemberSeparately}})
    {
        if (RuntimeResult read = ReadCoreBooleanSetting(core, key, *value); read.Failed())
        {
            return read;
        }
    }
    if (changed)
    {
        if (RuntimeResult written = CommitCoreSettingsAtomically(
                core, {{std::wstring(kBaseKey), Core::SettingValue::Text(ids[0])},
                       {std::wstring(kPaidKey), Core::SettingValue::Text(ids[1])},
                       {std::wstring(kMemberKey), Core::SettingValue::Text(ids[2])}});
            written.Failed())
        {
            return written;
        }
    }

    Integrations::PlatformChatAutomaticSettings automatic;
    automatic.showSeconds = 5;
    if (RuntimeResult read = ReadAutomaticChatSettings(core, automatic); read.Failed())
    {
        return read;
    }
    if (const Integrations::IntegrationStatus routed = integrations.SetPlatformChatBroadcastRouting(
            ids[0], ids[1], ids[2], useBaseForPaid, useBaseForMember, showMemberSeparately, automatic);
        routed.Failed())
    {
        return IntegrationResultToRuntimeStatus(routed);
    }
    // The integrations session drops filters naming sources it no longer has; the
    // collection keeps what it applies.
    const Integrations::PlatformChatSnapshot applied = integrations.PlatformChat(kAnyRevision, {});
    if (applied.automatic == automatic)
    {
        return RuntimeOk();
    }
    return CommitCoreSettingsAtomically(
        core, {{std::wstring(kAutomaticKey), Core::SettingValue::Boolean(applied.automatic.automatic)},
               {std::wstring(kPlatformFiltersKey),
                Core::SettingValue::Text(SerializeAutomaticChatFilters(applied.automatic.platformFilters))}});
}

RuntimeResult ApplicationSession::ApplyPlatformChatBroadcastMutationLocked(
    const Integrations::PlatformChatBroadcastMutationPlan& plan, const std::vector<Core::SettingSnapshot>& settings)
{
    bool committed = false;
    ScopedPlatformChatBroadcastPublicationBlock block(platformChatPublicationBlocked);
    const auto cancel = [&] {
        if (!committed && plan.mutationId != 0)
        {
            integrationsSession->CancelPlatformChatBroadcastMutation(plan.mutationId);
        }
    };
    try
    {
        const Core::CoreResult visibility = coreSession->SetSourceVisibilityAcrossActiveCollectionLayouts(
            plan.templateSourceIds, plan.visibleSourceId, settings);
        if (!visibility.Succeeded())
        {
            cancel();
            return CoreResultToRuntimeStatus(visibility);
        }
        const Integrations::IntegrationStatus commit =
            integrationsSession->CommitPlatformChatBroadcastMutation(plan.mutationId);
        if (commit.Failed())
        {
            cancel();
            return IntegrationResultToRuntimeStatus(commit);
        }
        committed = true;
    }
    catch (...)
    {
        cancel();
        throw;
    }
    block.Release();
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return refreshed;
    }
    return RefreshGraphicsSceneEditState();
}

RuntimeResult ApplicationSession::CopyPlatformChatSnapshot(Integrations::PlatformChatSnapshot& out,
                                                           std::uint64_t sinceRevision, std::wstring_view chatFilter)
{
    std::lock_guard lock(platformChatMutex);
    if (!integrationsSession)
    {
        return IntegrationsUnavailable();
    }
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"platformChat.control.sourcesUnavailable"));
    }
    if (RuntimeResult restored = RestoreCollectionChatRoutingLocked(); restored.Failed())
    {
        return restored;
    }
    out = integrationsSession->PlatformChat(sinceRevision, chatFilter);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::SetPlatformChatBroadcastRouting(
    std::wstring base, std::wstring paid, std::wstring member, bool useBaseForPaid, bool useBaseForMember,
    bool showMemberMessagesSeparately, Integrations::PlatformChatAutomaticSettings settings,
    std::optional<bool> allowMultipleUserWindows)
{
    std::lock_guard settingsLock(settingsCommitMutex);
    std::lock_guard lock(platformChatMutex);
    if (!coreSession || !integrationsSession)
    {
        return PlatformChatUnavailable();
    }
    if (RuntimeResult restored = RestoreCollectionChatRoutingLocked(); restored.Failed())
    {
        return restored;
    }
    if (const Integrations::IntegrationStatus valid = Integrations::ValidateAutomaticChatSettings(settings);
        valid.Failed())
    {
        return IntegrationResultToRuntimeStatus(valid);
    }
    if (allowMultipleUserWindows)
    {
        const Integrations::PlatformChatSnapshot current = integrationsSession->PlatformChat(kAnyRevision, {});
        const bool unchanged = current.baseTargetId == base &&
                               current.paidTargetId == (useBaseForPaid ? base : paid) &&
                               current.memberTargetId == (useBaseForMember ? base : member) &&
                               current.useBaseForPaid == useBaseForPaid &&
                               current.useBaseForMember == useBaseForMember &&
                               current.showMemberMessagesSeparately == showMemberMessagesSeparately &&
                               current.automatic == settings;
        if (unchanged)
        {
            return CommitCoreSettingsAtomically(
                *coreSession, {{std::wstring(kAllowMultipleUserWindowsKey),
                                Core::SettingValue::Boolean(*allowMultipleUserWindows)}});
        }
    }
    Integrations::PlatformChatBroadcastMutationPlan plan;
    if (const Integrations::IntegrationStatus prepared = integrationsSession->PreparePlatformChatBroadcastRouting(
            base, paid, member, useBaseForPaid, useBaseForMember, showMemberMessagesSeparately, settings, plan);
        prepared.Failed())
    {
        return IntegrationResultToRuntimeStatus(prepared);
    }
    std::vector<Core::SettingSnapshot> stored;
    try
    {
        stored = {
            Setting(kAutomaticKey, Core::SettingValue::Boolean(settings.automatic)),
            Setting(kShowSecondsKey, Core::SettingValue::Int64(settings.showSeconds)),
            Setting(kMessageTypeKey, Core::SettingValue::Int64(settings.messageType)),
            Setting(kPlatformFiltersKey, Core::SettingValue::Text(SerializeAutomaticChatFilters(settings.platformFilters))),
            Setting(kBaseKey, Core::SettingValue::Text(base)),
            Setting(kPaidKey, Core::SettingValue::Text(paid)),
            Setting(kMemberKey, Core::SettingValue::Text(member)),
            Setting(kUseBaseForPaidKey, Core::SettingValue::Boolean(useBaseForPaid)),
            Setting(kUseBaseForMemberKey, Core::SettingValue::Boolean(useBaseForMember)),
            Setting(kShowMemberSeparatelyKey, Core::SettingValue::Boolean(showMemberMessagesSeparately)),
        };
        if (allowMultipleUserWindows)
        {
            stored.push_back(Setting(kAllowMultipleUserWindowsKey, Core::SettingValue::Boolean(*allowMultipleUserWindows)));
        }
    }
    catch (...)
    {
        integrationsSession->CancelPlatformChatBroadcastMutation(plan.mutationId);
        throw;
    }
    if (plan.mutationId != 0)
    {
        return ApplyPlatformChatBroadcastMutationLocked(plan, stored);
    }
    return CoreResultToRuntimeStatus(coreSession->ApplySettingsAtomically(stored, {}));
}

RuntimeResult ApplicationSession::TogglePlatformChatMessageBroadcast(const std::wstring& messageId,
                                                                     std::optional<bool> show,
                                                                     std::wstring_view chatFilter)
{
    std::lock_guard lock(platformChatMutex);
    if (!coreSession || !integrationsSession)
    {
        return PlatformChatUnavailable();
    }
    if (RuntimeResult restored = RestoreCollectionChatRoutingLocked(); restored.Failed())
    {
        return restored;
    }
    if (show)
    {
        const Integrations::PlatformChatSnapshot snapshot = integrationsSession->PlatformChat(kAnyRevision, chatFilter);
        if (!chatFilter.empty())
        {
            bool listed = false;
            for (const auto* list : {&snapshot.messages, &snapshot.paidMessages, &snapshot.memberMessages})
            {
                listed = listed || std::any_of(list->begin(), list->end(),
                                               [&](const auto& message) { return message.messageId == messageId; });
            }
            if (!listed)
            {
                return MakeResult(RuntimeCode::NotFound, UiMessage(L"platformChat.control.selectMessage"));
            }
        }
        const bool onAir = std::find(snapshot.onAirMessageIds.begin(), snapshot.onAirMessageIds.end(), messageId) !=
                           snapshot.onAirMessageIds.end();
        if (onAir == *show)
        {
            return RuntimeOk();
        }
    }
    Integrations::PlatformChatBroadcastMutationPlan plan;
    if (const Integrations::IntegrationStatus prepared =
            integrationsSession->PreparePlatformChatMessageBroadcastMutation(messageId, plan, chatFilter);
        prepared.Failed())
    {
        return IntegrationResultToRuntimeStatus(prepared);
    }
    return ApplyPlatformChatBroadcastMutationLocked(plan, {});
}

RuntimeResult ApplicationSession::SetPlatformChatMessageFavorite(const std::wstring& messageId, bool favorite,
                                                                 std::wstring_view chatFilter)
{
    if (!coreSession || !integrationsSession)
    {
        return PlatformChatUnavailable();
    }
    return IntegrationResultToRuntimeStatus(
        integrationsSession->SetPlatformChatMessageFavorite(messageId, favorite, chatFilter));
}

RuntimeResult ApplicationSession::RemovePlatformChatMessagesFromBroadcast(std::wstring_view chatFilter)
{
    std::lock_guard lock(platformChatMutex);
    if (!coreSession || !integrationsSession)
    {
        return PlatformChatUnavailable();
    }
    if (RuntimeResult restored = RestoreCollectionChatRoutingLocked(); restored.Failed())
    {
        return restored;
    }
    Integrations::PlatformChatBroadcastMutationPlan plan;
    if (const Integrations::IntegrationStatus prepared =
            integrationsSession->PrepareRemovePlatformChatBroadcastMutation(plan, chatFilter);
        prepared.Failed())
    {
        return IntegrationResultToRuntimeStatus(prepared);
    }
    return ApplyPlatformChatBroadcastMutationLocked(plan, {});
}

RuntimeResult ApplicationSession::ModeratePlatformChatMessage(const std::wstring& messageId, std::uint32_t action,
                                                              std::wstring_view chatFilter)
{
    if (!integrationsSession || action > 3 || !coreSession)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"platformChat.moderation.unavailable"));
    }
    return IntegrationResultToRuntimeStatus(integrationsSession->ModeratePlatformChatMessage(
        messageId, static_cast<Integrations::PlatformChatModerationAction>(action), chatFilter));
}

RuntimeResult ApplicationSession::SendPlatformChatMessage(std::wstring text, std::wstring replyToMessageId,
                                                          std::wstring targetKey, std::wstring_view chatFilter)
{
    if (!coreSession || !integrationsSession)
    {
        return PlatformChatUnavailable();
    }
    Integrations::PlatformChatSendRequest request;
    request.destinationLabel = std::move(targetKey);
    request.text = std::move(text);
    request.replyToMessageId = std::move(replyToMessageId);
    request.collectionId = std::wstring(chatFilter);
    const Integrations::IntegrationStatus sent = integrationsSession->SendPlatformChatMessage(std::move(request));
    if (sent.Succeeded())
    {
        return MakeResult(RuntimeCode::Success, sent.message);
    }
    return IntegrationResultToRuntimeStatus(sent);
}

void ApplicationSession::AdvanceAutomaticPlatformChat() noexcept
{
    if (!TryBeginRuntimeCall())
    {
        return;
    }
    try
    {
        std::lock_guard lock(platformChatMutex);
        if (coreSession && integrationsSession)
        {
            bool failed = RestoreCollectionChatRoutingLocked().Failed();
            if (!failed)
            {
                Integrations::PlatformChatBroadcastMutationPlan plan;
                failed = integrationsSession->PrepareAutomaticChatBroadcastMutation(plan).Failed() ||
                         (plan.mutationId != 0 && ApplyPlatformChatBroadcastMutationLocked(plan, {}).Failed());
            }
            if (failed)
            {
                integrationsSession->FailAutomaticChat();
            }
        }
    }
    catch (...)
    {
        try
        {
            if (integrationsSession)
            {
                integrationsSession->FailAutomaticChat();
            }
        }
        catch (...)
        {
        }
    }
    CompleteRuntimeCall();
}

} // namespace Orvex::Native::Runtime
