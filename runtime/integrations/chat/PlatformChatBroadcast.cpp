/*
 * Decides which chat message is on air at which broadcast target, working on a PlatformChatState
 * the caller owns. A change to what is shown takes two steps: a Prepare function works out the
 * outcome on copies, stores it as the one pending mutation and fills a plan with its id; Commit
 * with that id installs the outcome, or Cancel drops it. Requests for further changes are refused
 * or put off meanwhile, because a commit replaces the on-air map and revisions as a whole. Target
 * revisions tell readers whether what they copied is still current.
 */
#include "runtime/integrations/chat/PlatformChatBroadcast.h"

#include "foundation/text/WideClasses.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatSources.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr auto kBusy = IntegrationStatusCode::ServiceUnavailable;
constexpr auto kInvalid = IntegrationStatusCode::InvalidArgument;

std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

// Compares character codes as unsigned numbers, so the order does not depend on the locale or on
// whether wchar_t is signed.
bool TextBefore(const std::wstring& left, const std::wstring& right)
{
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](wchar_t a, wchar_t b)
                                        { return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b); });
}

bool IsTarget(const PlatformChatState& state, std::wstring_view id)
{
    return std::any_of(state.broadcastTargets.begin(), state.broadcastTargets.end(),
                       [&](const PlatformChatBroadcastTargetSnapshot& target) { return target.id == id; });
}

std::uint64_t NewMutationId(PlatformChatState& state)
{
    // 0 is kept free because Commit refuses it as an id; if the counter wraps round, numbering
    // resumes at 1.
    if (state.nextMutationId == 0)
    {
        state.nextMutationId = 1;
    }
    return state.nextMutationId++;
}

const std::wstring& OnAirIdentity(const PlatformChatState& state)
{
    static const std::wstring none;
    return state.onAirMessages.empty() ? none : state.onAirMessages.begin()->second.messageId;
}

// The target a message goes to under the current routing.
const std::wstring& TargetOf(const PlatformChatState& state, const PlatformChatMessageSnapshot& message)
{
    // Membership wins over payment: a paid message from a member goes to the member target when
    // the split is on, and to the paid target when it is off. An empty result means that no target
    // is chosen.
    if (message.isMember && state.showMemberMessagesSeparately)
    {
        return state.memberTargetId;
    }
    return message.isPaid ? state.paidTargetId : state.baseTargetId;
}

// Adds the chosen targets without blanks or repeats and keeps what the plan already lists: base A,
// paid A and member B put A and B into an empty plan.
void AppendTemplateSources(const PlatformChatState& state, PlatformChatBroadcastMutationPlan& plan)
{
    for (const std::wstring* id : {&state.baseTargetId, &state.paidTargetId, &state.memberTargetId})
    {
        if (!id->empty() &&
            std::find(plan.templateSourceIds.begin(), plan.templateSourceIds.end(), *id) == plan.templateSourceIds.end())
        {
            plan.templateSourceIds.push_back(*id);
        }
    }
}

// Copies the on-air map and revisions so that planning leaves the live ones alone. The id is the
// one thing taken from state for good; a cancelled mutation does not give it back.
PendingPlatformChatBroadcastMutation NewMutation(PlatformChatState& state)
{
    PendingPlatformChatBroadcastMutation mutation;
    mutation.id = NewMutationId(state);
    mutation.onAir = state.onAirMessages;
    mutation.targetRevisions = state.targetRevisions;
    mutation.revisionCounter = state.targetRevisionCounter;
    return mutation;
}

// One counter serves the targets together, so each change gets a higher number than the last: at
// 7, the next target changed gets 8.
void NewRevision(PendingPlatformChatBroadcastMutation& mutation, const std::wstring& targetId)
{
    mutation.targetRevisions[targetId] = ++mutation.revisionCounter;
}

// Searches the main history before the paid one, and an empty collectionId accepts any collection.
// The pointer leads into the history itself and holds until that is changed.
PlatformChatMessageSnapshot* FindMessage(PlatformChatState& state, const std::wstring& messageId,
                                         std::wstring_view collectionId)
{
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (PlatformChatMessageSnapshot& message : *history)
        {
            if (message.messageId == messageId && (collectionId.empty() || message.collectionId == collectionId))
            {
                return &message;
            }
        }
    }
    return nullptr;
}

} // namespace

// Replaces the list of targets and repairs what depended on the old one. The order is: clean and
// sort the list, leave if it equals the current one, refuse while a mutation is pending, then drop
// routes and on-air messages whose target is gone.
IntegrationStatus ConfigurePlatformChatBroadcastTargetsLocked(PlatformChatState& state,
                                                              std::vector<PlatformChatBroadcastTargetSnapshot> targets)
{
    for (PlatformChatBroadcastTargetSnapshot& target : targets)
    {
        target.id = Trimmed(target.id);
        target.label = Trimmed(target.label);
        if (target.label.empty())
        {
            target.label = target.id;
        }
    }
    std::erase_if(targets, [](const PlatformChatBroadcastTargetSnapshot& target) { return target.id.empty(); });
    std::stable_sort(targets.begin(), targets.end(),
                     [](const PlatformChatBroadcastTargetSnapshot& a, const PlatformChatBroadcastTargetSnapshot& b)
                     {
                         if (a.label != b.label)
                         {
                             return TextBefore(a.label, b.label);
                         }
                         return TextBefore(a.id, b.id);
                     });
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const PlatformChatBroadcastTargetSnapshot& a,
                                 const PlatformChatBroadcastTargetSnapshot& b) { return a.id == b.id; }),
                  targets.end());

    const auto same = [](const PlatformChatBroadcastTargetSnapshot& a, const PlatformChatBroadcastTargetSnapshot& b)
    { return a.id == b.id && a.label == b.label; };
    // The stored list went through the same sort, so the same targets in another order count as no
    // change. That is a success even while a mutation is pending.
    if (std::equal(targets.begin(), targets.end(), state.broadcastTargets.begin(), state.broadcastTargets.end(), same))
    {
        return IntegrationOk({});
    }
    // A pending mutation holds older copies of the on-air map and revisions; its commit would
    // write them back over the removals made below.
    if (state.pendingMutation)
    {
        return MakeLocalizedIntegrationStatus(kBusy, L"native.e93ef682cfedf0f7");
    }
    state.broadcastTargets = std::move(targets);
    bool changed = false;
    if (!state.baseTargetId.empty() && !IsTarget(state, state.baseTargetId))
    {
        state.baseTargetId.clear();
        changed = true;
    }
    // The base target is settled first because routes that follow it copy its value here, cleared
    // or not. The pairs hold pointers, so the loop writes to the state itself.
    for (auto [target, useBase] : {std::pair{&state.paidTargetId, state.useBaseForPaid},
                                   std::pair{&state.memberTargetId, state.useBaseForMember}})
    {
        if (useBase)
        {
            if (*target != state.baseTargetId)
            {
                *target = state.baseTargetId;
                changed = true;
            }
        }
        else if (!target->empty() && !IsTarget(state, *target))
        {
            target->clear();
            changed = true;
        }
    }
    for (auto entry = state.onAirMessages.begin(); entry != state.onAirMessages.end();)
    {
        if (IsTarget(state, entry->first))
        {
            ++entry;
            continue;
        }
        // The revision is raised before the erase, while the entry still provides the id. It tells
        // a reader of that target that what it knows is out of date.
        state.targetRevisions[entry->first] = ++state.targetRevisionCounter;
        entry = state.onAirMessages.erase(entry);
        changed = true;
    }
    // Skipped when no route or on-air message was affected, so the queue's session and the
    // selections carry on. Without a base target automatic mode is switched off.
    if (changed)
    {
        PlatformChatAutomaticSettings settings = state.automaticQueue.Settings();
        if (state.baseTargetId.empty())
        {
            settings.automatic = false;
        }
        state.automaticQueue.Configure(std::move(settings));
        state.automaticQueue.EndSession();
        ClearPlatformChatBroadcastSelectionsLocked(state);
    }
    state.AdvanceRevisions();
    return IntegrationOk(L"Platform Chat broadcast targets updated.");
}

IntegrationStatus ValidatePlatformChatBroadcastTargetsLocked(const PlatformChatState& state, std::wstring_view base,
                                                             std::wstring_view paid, std::wstring_view member,
                                                             bool useBaseForPaid, bool useBaseForMember)
{
    if (state.pendingMutation)
    {
        return MakeLocalizedIntegrationStatus(kBusy, L"native.IntegrationsSession.52da7dda0c25");
    }
    if (state.broadcastTargets.empty())
    {
        return base.empty() && paid.empty() && member.empty()
                   ? IntegrationOk({})
                   : MakeLocalizedIntegrationStatus(kInvalid, L"native.970b47a083e90606");
    }
    if (!base.empty() && !IsTarget(state, base))
    {
        return MakeLocalizedIntegrationStatus(kInvalid, L"native.3086aa1599c23d84");
    }
    // A route that follows the base is not checked, since
    // NormalizePlatformChatBroadcastRoutingLocked overwrites it: with base A and useBaseForPaid, a
    // stale paid id X passes and becomes A.
    if (!useBaseForPaid && !paid.empty() && !IsTarget(state, paid))
    {
        return MakeLocalizedIntegrationStatus(kInvalid, L"native.fff5629a556f5161");
    }
    if (!useBaseForMember && !member.empty() && !IsTarget(state, member))
    {
        return MakeLocalizedIntegrationStatus(kInvalid, L"native.5a75d9bffe79c177");
    }
    return IntegrationOk({});
}

// Brings routing into the form in which state keeps it, so that it can be compared and applied.
// Ids are trimmed before they are checked, and the base is copied to its followers after. On
// failure routing may be left half changed.
IntegrationStatus NormalizePlatformChatBroadcastRoutingLocked(const PlatformChatState& state,
                                                              PlatformChatBroadcastRouting& routing)
{
    if (IntegrationStatus valid = ValidateAutomaticChatSettings(routing.automaticSettings); valid.Failed())
    {
        return valid;
    }
    routing.baseTargetId = Trimmed(routing.baseTargetId);
    routing.paidTargetId = Trimmed(routing.paidTargetId);
    routing.memberTargetId = Trimmed(routing.memberTargetId);
    if (IntegrationStatus valid = ValidatePlatformChatBroadcastTargetsLocked(
            state, routing.baseTargetId, routing.paidTargetId, routing.memberTargetId, routing.useBaseForPaid,
            routing.useBaseForMember);
        valid.Failed())
    {
        return valid;
    }
    NormalizeAutomaticChatSettingsLocked(state, routing.automaticSettings);
    if (routing.baseTargetId.empty())
    {
        routing.automaticSettings.automatic = false;
    }
    if (routing.useBaseForPaid)
    {
        routing.paidTargetId = routing.baseTargetId;
    }
    if (routing.useBaseForMember)
    {
        routing.memberTargetId = routing.baseTargetId;
    }
    return IntegrationOk({});
}

bool PlatformChatBroadcastRoutingMatchesLocked(const PlatformChatState& state,
                                               const PlatformChatBroadcastRouting& routing)
{
    return routing.baseTargetId == state.baseTargetId && routing.paidTargetId == state.paidTargetId &&
           routing.memberTargetId == state.memberTargetId && routing.useBaseForPaid == state.useBaseForPaid &&
           routing.useBaseForMember == state.useBaseForMember &&
           routing.showMemberMessagesSeparately == state.showMemberMessagesSeparately &&
           routing.automaticSettings == state.automaticQueue.Settings();
}

// Checks nothing, so the routing has to be normalized. It is reached at once from
// SetPlatformChatBroadcastRoutingLocked, and from Commit when the routing waited in a mutation.
void ApplyPlatformChatBroadcastRoutingLocked(PlatformChatState& state, PlatformChatBroadcastRouting routing)
{
    ClearPlatformChatBroadcastSelectionsLocked(state);
    state.baseTargetId = std::move(routing.baseTargetId);
    state.paidTargetId = std::move(routing.paidTargetId);
    state.memberTargetId = std::move(routing.memberTargetId);
    state.useBaseForPaid = routing.useBaseForPaid;
    state.useBaseForMember = routing.useBaseForMember;
    state.showMemberMessagesSeparately = routing.showMemberMessagesSeparately;
    state.automaticQueue.Configure(std::move(routing.automaticSettings));
    state.AdvanceRevisions();
}

// Takes effect at once, with no mutation to commit. Validation still refuses it while one is
// pending, and a routing equal to the current one raises no revision.
IntegrationStatus SetPlatformChatBroadcastRoutingLocked(PlatformChatState& state, PlatformChatBroadcastRouting routing)
{
    if (IntegrationStatus normalized = NormalizePlatformChatBroadcastRoutingLocked(state, routing); normalized.Failed())
    {
        return normalized;
    }
    if (PlatformChatBroadcastRoutingMatchesLocked(state, routing))
    {
        return IntegrationOk(L"Platform Chat broadcast templates are already selected.");
    }
    ApplyPlatformChatBroadcastRoutingLocked(state, std::move(routing));
    return IntegrationOk(L"Platform Chat broadcast templates updated.");
}

// The two-step form of the routing change: it stages the removal of what is on air and attaches
// the new routing to the same mutation, so both take effect in one commit. settings receives the
// normalized values, even when nothing needs to change.
IntegrationStatus PreparePlatformChatBroadcastRoutingLocked(PlatformChatState& state,
                                                            PlatformChatBroadcastRouting routing,
                                                            PlatformChatAutomaticSettings& settings,
                                                            PlatformChatBroadcastMutationPlan& plan)
{
    plan = {};
    if (IntegrationStatus normalized = NormalizePlatformChatBroadcastRoutingLocked(state, routing); normalized.Failed())
    {
        return normalized;
    }
    settings = routing.automaticSettings;
    const bool matches = PlatformChatBroadcastRoutingMatchesLocked(state, routing);
    if (matches && state.onAirMessages.empty())
    {
        return IntegrationOk(L"Platform Chat broadcast templates are already selected.");
    }
    if (IntegrationStatus removed = PrepareRemoveChatLocked(state, plan, {}); removed.Failed())
    {
        return removed;
    }
    if (state.onAirMessages.empty())
    {
        plan.templateSourceIds.clear();
    }
    // Equal routing with a message on air still gets the removal, but carries no routing, so
    // Commit does not reconfigure the queue.
    if (!matches)
    {
        state.pendingMutation->routing = std::move(routing);
    }
    state.pendingMutation->message = L"Platform Chat broadcast templates updated.";
    return IntegrationOk({});
}

// An empty targetId takes the message off each target, otherwise off the one named. With A and B
// on air and the counter at 4, removing A gives A revision 5 and leaves B alone. Finding nothing
// still stages a mutation, with changed false, so the caller can commit it like any other.
IntegrationStatus PrepareRemoveChatLocked(PlatformChatState& state, PlatformChatBroadcastMutationPlan& plan,
                                          std::wstring_view targetId)
{
    if (state.pendingMutation)
    {
        return MakeLocalizedIntegrationStatus(kBusy, L"native.IntegrationsSession.e987f32de136");
    }
    AppendTemplateSources(state, plan);
    PendingPlatformChatBroadcastMutation mutation = NewMutation(state);
    for (auto entry = mutation.onAir.begin(); entry != mutation.onAir.end();)
    {
        if (!targetId.empty() && entry->first != targetId)
        {
            ++entry;
            continue;
        }
        NewRevision(mutation, entry->first);
        entry = mutation.onAir.erase(entry);
        mutation.changed = true;
    }
    mutation.message = mutation.changed ? L"Chat messages removed from broadcast." : L"No chat message is on broadcast.";
    plan.mutationId = mutation.id;
    plan.visibleSourceId.clear();
    plan.showsMessage = false;
    state.pendingMutation = std::move(mutation);
    return IntegrationOk({});
}

// Works as a toggle. A message already on air at its own target is taken off; otherwise it
// replaces what is on air at any target, so the staged map holds at most one message. collectionId
// narrows the search of the histories.
IntegrationStatus PrepareChatMessageLocked(PlatformChatState& state, const std::wstring& messageId,
                                           PlatformChatBroadcastMutationPlan& plan,
                                           const PlatformChatMessageSnapshot* fallback, std::wstring_view collectionId)
{
    if (state.pendingMutation)
    {
        return MakeLocalizedIntegrationStatus(kBusy, L"native.IntegrationsSession.3e47a6effdf1");
    }
    const PlatformChatMessageSnapshot* message = FindMessage(state, messageId, collectionId);
    // The fallback serves a message that the histories do not hold, such as one taken from the
    // automatic queue.
    if (message == nullptr && fallback != nullptr && fallback->messageId == messageId)
    {
        message = fallback;
    }
    if (message == nullptr)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound,
                                              L"native.d112ca73e6be945c.IntegrationsSession.PrepareChatMessageLocked");
    }
    const std::wstring target = TargetOf(state, *message);
    if (target.empty())
    {
        const bool member = message->isMember && state.showMemberMessagesSeparately;
        return IntegrationFailure(kInvalid, member           ? L"Select a Platform Chat source for member chat first."
                                            : message->isPaid ? L"Select a Platform Chat source for paid chat first."
                                                              : L"Select a base Platform Chat source first.");
    }
    PendingPlatformChatBroadcastMutation mutation = NewMutation(state);
    AppendTemplateSources(state, plan);
    const auto shown = mutation.onAir.find(target);
    if (shown != mutation.onAir.end() && shown->second.messageId == messageId)
    {
        for (const auto& [targetId, onAir] : mutation.onAir)
        {
            NewRevision(mutation, targetId);
        }
        mutation.onAir.clear();
        mutation.message = L"Chat message removed from broadcast.";
        plan.visibleSourceId.clear();
        plan.showsMessage = false;
    }
    else
    {
        // The target itself is left out and raised once below. With A on air, the counter at 3 and
        // a new message for B, A gets 4, B gets 5 and the map ends up with B alone.
        for (const auto& [targetId, onAir] : mutation.onAir)
        {
            if (targetId != target)
            {
                NewRevision(mutation, targetId);
            }
        }
        PlatformChatMessageSnapshot copy = *message;
        mutation.onAir.clear();
        mutation.onAir.emplace(target, std::move(copy));
        NewRevision(mutation, target);
        mutation.message = L"Chat message added to broadcast.";
        plan.visibleSourceId = target;
        plan.showsMessage = true;
    }
    mutation.changed = true;
    plan.mutationId = mutation.id;
    state.pendingMutation = std::move(mutation);
    return IntegrationOk({});
}

IntegrationStatus PrepareAutomaticChatBroadcastMutationLocked(PlatformChatState& state,
                                                              PlatformChatBroadcastMutationPlan& plan)
{
    plan = {};
    // Success with an empty plan, not a refusal: the queue is not asked, and a later call can try
    // again.
    if (state.pendingMutation)
    {
        return IntegrationOk({});
    }
    const std::int64_t now = CurrentIntegrationsClock().SteadyNanoseconds();
    const auto action = state.automaticQueue.Next(now, OnAirIdentity(state));
    IntegrationStatus planned = IntegrationOk({});
    if (action == PlatformChatAutomaticQueue::Action::Remove)
    {
        planned = PrepareRemoveChatLocked(state, plan, {});
    }
    else if (action == PlatformChatAutomaticQueue::Action::Show && state.chatBroadcastActive &&
             !state.automaticQueue.Pending().empty())
    {
        // A copy: the planning may not keep a reference into the queue it reads.
        const PlatformChatMessageSnapshot next = state.automaticQueue.Pending().front().message;
        planned = PrepareChatMessageLocked(state, next.messageId, plan, &next, {});
    }
    else
    {
        return IntegrationOk({});
    }
    if (planned.Failed())
    {
        state.automaticQueue.FailCommand(now);
        return planned;
    }
    // Marks the mutation as the queue's own, so that Commit reports it back instead of treating it
    // as a choice by hand. The planning succeeded, so a mutation is present.
    state.pendingMutation->automaticAction = action;
    return planned;
}

// Installs the staged outcome. A stale or repeated id is refused, because a commit removes the
// mutation it names.
IntegrationStatus CommitPlatformChatBroadcastMutationLocked(PlatformChatState& state, std::uint64_t id)
{
    if (id == 0 || !state.pendingMutation || state.pendingMutation->id != id)
    {
        return MakeLocalizedIntegrationStatus(kInvalid, L"native.fe93075dc641aaae");
    }
    PendingPlatformChatBroadcastMutation mutation = std::move(*state.pendingMutation);
    state.pendingMutation.reset();
    state.onAirMessages = std::move(mutation.onAir);
    state.targetRevisions = std::move(mutation.targetRevisions);
    state.targetRevisionCounter = mutation.revisionCounter;
    // The queue hears of the change in one of three ways. A routing change first reports the
    // removal of its current item, if any, and then reconfigures it; an automatic action is
    // confirmed with the time; anything else counts as a manual selection, with null when nothing
    // is left on air.
    if (mutation.routing)
    {
        if (mutation.changed && state.automaticQueue.Current())
        {
            state.automaticQueue.Committed(PlatformChatAutomaticQueue::Action::Remove, 0);
        }
        ApplyPlatformChatBroadcastRoutingLocked(state, std::move(*mutation.routing));
    }
    else if (mutation.automaticAction != PlatformChatAutomaticQueue::Action::None)
    {
        state.automaticQueue.Committed(mutation.automaticAction, CurrentIntegrationsClock().SteadyNanoseconds());
    }
    else
    {
        state.automaticQueue.ManualSelection(state.onAirMessages.empty() ? nullptr
                                                                         : &state.onAirMessages.begin()->second);
    }
    // Marks the copy on air and the matching entries in both histories. Taking a message off does
    // not reset the mark here.
    for (auto& [targetId, onAir] : state.onAirMessages)
    {
        onAir.isShownOnAir = true;
        for (auto* history : {&state.chatHistory, &state.paidChatHistory})
        {
            for (PlatformChatMessageSnapshot& message : *history)
            {
                if (message.messageId == onAir.messageId)
                {
                    message.isShownOnAir = true;
                }
            }
        }
    }
    if (mutation.changed)
    {
        state.AdvanceRevisions();
    }
    return IntegrationOk(mutation.message);
}

// Another id is ignored, so a late cancel cannot drop a newer mutation. Nothing else needs
// undoing, since planning worked on copies.
void CancelPlatformChatBroadcastMutationLocked(PlatformChatState& state, std::uint64_t id)
{
    if (state.pendingMutation && state.pendingMutation->id == id)
    {
        state.pendingMutation.reset();
    }
}

// Returns whether the target has a message on air, and copies that message when knownRevision
// differs: known 4 against 5 copies, 5 against 5 does not. A removal shows as false, with the
// raised revision and message left untouched. A target that has had no revision reports 0.
bool CopyPlatformChatBroadcastIfChangedLocked(const PlatformChatState& state, std::wstring_view targetId,
                                              std::uint64_t knownRevision, PlatformChatMessageSnapshot& message,
                                              std::uint64_t& revision, bool& changed, bool& isRoutingTarget)
{
    const std::wstring target = Trimmed(targetId);
    isRoutingTarget = !target.empty() && (target == state.baseTargetId || target == state.paidTargetId ||
                                          target == state.memberTargetId);
    changed = false;
    const auto known = state.targetRevisions.find(target);
    revision = known == state.targetRevisions.end() ? 0 : known->second;
    const auto onAir = state.onAirMessages.find(target);
    if (onAir == state.onAirMessages.end())
    {
        return false;
    }
    if (knownRevision != revision)
    {
        message = onAir->second;
        changed = true;
    }
    return true;
}

} // namespace Orvex::Native::Integrations
