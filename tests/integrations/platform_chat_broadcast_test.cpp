/*
 * Checks how chat messages get on and off the broadcast. A change is first prepared, which yields
 * a plan with an id and leaves the on-air messages alone, and then committed or cancelled by that
 * id; while one is pending, others have to wait. The routing decides which target a message goes
 * to, and the automatic queue uses the same two steps. The tests share the fixture's chat state
 * and read the outcome from its on-air map, its pending mutation and its revision counters.
 */
#include "runtime/integrations/chat/PlatformChatBroadcast.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

class PlatformChatBroadcast : public PlatformChatFixture
{
protected:
    // Every test starts with one source and three targets but no routing, so a test must call
    // Route before it can show a message. The blanks around " base " are trimmed, which is why the
    // tests can use "base".
    void SetUp() override
    {
        PlatformChatFixture::SetUp();
        source = AddSource();
        ASSERT_TRUE(ConfigurePlatformChatBroadcastTargetsLocked(
                        state, {{L" base ", L"Base"}, {L"paid", L"Paid"}, {L"member", L"Member"}})
                        .Succeeded());
    }

    // Adds a published message and answers its identity.
    std::wstring Add(const std::wstring& platformId, PlatformChatMessageKind kind = PlatformChatMessageKind::Text,
                     bool member = false)
    {
        PlatformChatMessageSnapshot message = Message(source, platformId, L"viewer" + platformId, L"text", kind);
        message.isMember = member;
        bool added = false;
        EXPECT_TRUE(AddPlatformChatMessageLocked(state, message, added, L"chat").Succeeded());
        // Adding alone is not enough: publishing is a separate step, done here so that callers get
        // a message ready to be shown or queued.
        PublishPlatformChatMessageLocked(state, message.messageId);
        return message.messageId;
    }

    // By default paid and member messages go to the base target, so the paid and member ids matter
    // only when the matching flag is passed as false.
    IntegrationStatus Route(std::wstring base, std::wstring paid = L"", std::wstring member = L"",
                            bool useBaseForPaid = true, bool useBaseForMember = true, bool separately = false,
                            PlatformChatAutomaticSettings settings = {})
    {
        return SetPlatformChatBroadcastRoutingLocked(
            state, {std::move(base), std::move(paid), std::move(member), useBaseForPaid, useBaseForMember, separately,
                    std::move(settings)});
    }

    // Prepares and commits one toggle; answers the commit.
    IntegrationStatus Toggle(const std::wstring& messageId, PlatformChatBroadcastMutationPlan* seen = nullptr)
    {
        PlatformChatBroadcastMutationPlan plan;
        // The plan shows the message, or takes it off if it is already on air, so calling Toggle
        // twice with one id puts it on and removes it again.
        IntegrationStatus prepared = PrepareChatMessageLocked(state, messageId, plan, nullptr, {});
        if (seen != nullptr)
        {
            *seen = plan;
        }
        // A failed preparation leaves no mutation to commit, so its own status is returned and the
        // caller sees the reason.
        return prepared.Failed() ? prepared : CommitPlatformChatBroadcastMutationLocked(state, plan.mutationId);
    }

    // The map is keyed by target id, and this answers the first key. It identifies the target only
    // while a single message is on air; with none it is empty.
    std::wstring OnAirTarget() const
    {
        return state.onAirMessages.empty() ? std::wstring() : state.onAirMessages.begin()->first;
    }

    std::wstring source;
};

TEST_F(PlatformChatBroadcast, MutationsArePreparedOneAtATimeAndCommittedByTheirId)
{
    ASSERT_TRUE(Route(L"base").Succeeded());
    const std::wstring first = Add(L"p1");
    const std::wstring second = Add(L"p2");

    PlatformChatBroadcastMutationPlan plan;
    ASSERT_TRUE(PrepareChatMessageLocked(state, first, plan, nullptr, {}).Succeeded());
    EXPECT_EQ(plan.mutationId, 1U);
    EXPECT_EQ(plan.templateSourceIds, std::vector<std::wstring>{L"base"});
    EXPECT_EQ(plan.visibleSourceId, L"base");
    EXPECT_TRUE(plan.showsMessage);
    EXPECT_TRUE(state.onAirMessages.empty()) << "nothing changes before the commit";

    // The first plan is still pending. A manual change is refused with an error and its plan keeps
    // id 0.
    PlatformChatBroadcastMutationPlan other;
    const IntegrationStatus busy = PrepareRemoveChatLocked(state, other, {});
    EXPECT_EQ(busy.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(busy.message, L"Chat broadcast is updating. Please try again.");
    EXPECT_EQ(other.mutationId, 0U);
    PlatformChatBroadcastMutationPlan automatic;
    // The automatic chat reports success in the same situation, with id 0 meaning that there is
    // nothing to commit, so a busy moment is not an error for it.
    EXPECT_TRUE(PrepareAutomaticChatBroadcastMutationLocked(state, automatic).Succeeded());
    EXPECT_EQ(automatic.mutationId, 0U);

    // These are the ids on either side of the pending 1. Refusing them must leave the pending
    // mutation intact, as the commit further down still needs it.
    for (const std::uint64_t wrong : {std::uint64_t{0}, std::uint64_t{2}})
    {
        const IntegrationStatus refused = CommitPlatformChatBroadcastMutationLocked(state, wrong);
        EXPECT_EQ(refused.code, IntegrationStatusCode::InvalidArgument);
        EXPECT_EQ(refused.message, L"Chat broadcast update could not be completed. Please try again.");
        EXPECT_EQ(refused.localizationKey, L"native.fe93075dc641aaae");
    }
    const std::uint64_t revision = state.platformChatRevision;
    const IntegrationStatus committed = CommitPlatformChatBroadcastMutationLocked(state, plan.mutationId);
    EXPECT_EQ(committed.message, L"Chat message added to broadcast.");
    EXPECT_EQ(OnAirTarget(), L"base");
    EXPECT_TRUE(state.chatHistory.front().isShownOnAir);
    EXPECT_EQ(state.targetRevisions.at(L"base"), 1U);
    EXPECT_EQ(state.platformChatRevision, revision + 1);
    EXPECT_EQ(state.automaticQueue.ShownCount(), 1U) << "a manual show counts as shown";

    // Cancelling leaves nothing to commit; a stale cancel does nothing.
    ASSERT_TRUE(PrepareChatMessageLocked(state, second, plan, nullptr, {}).Succeeded());
    // Ids count upwards and are not reused after a commit, so a late cancel for 1 cannot hit this
    // mutation.
    EXPECT_EQ(plan.mutationId, 2U);
    CancelPlatformChatBroadcastMutationLocked(state, 1);
    EXPECT_TRUE(state.pendingMutation);
    CancelPlatformChatBroadcastMutationLocked(state, 2);
    EXPECT_FALSE(state.pendingMutation);
    // The id was right until the cancel; now that nothing is pending it is refused as well.
    EXPECT_TRUE(CommitPlatformChatBroadcastMutationLocked(state, 2).Failed());

    // Both messages are routed to "base", so the second takes the place of the first in one
    // commit, and the target's revision rises by one, from 1 to 2.
    EXPECT_EQ(Toggle(second).message, L"Chat message added to broadcast.") << "another message replaces it";
    EXPECT_EQ(state.onAirMessages.begin()->second.messageId, second);
    EXPECT_EQ(state.targetRevisions.at(L"base"), 2U);
    PlatformChatBroadcastMutationPlan off;
    EXPECT_EQ(Toggle(second, &off).message, L"Chat message removed from broadcast.") << "toggling takes it off";
    EXPECT_FALSE(off.showsMessage);
    EXPECT_TRUE(off.visibleSourceId.empty());
    EXPECT_TRUE(state.onAirMessages.empty());
    EXPECT_EQ(state.targetRevisions.at(L"base"), 3U);

    // Removing with nothing on air still prepares a mutation. It has to be committed too, or the
    // next call would find it pending and be refused as busy.
    PlatformChatBroadcastMutationPlan none;
    ASSERT_TRUE(PrepareRemoveChatLocked(state, none, {}).Succeeded());
    EXPECT_EQ(CommitPlatformChatBroadcastMutationLocked(state, none.mutationId).message,
              L"No chat message is on broadcast.");
    EXPECT_EQ(Toggle(L"youtube:gone").message, L"That chat message is no longer available.");
}

TEST_F(PlatformChatBroadcast, MessagesGoToTheTargetTheirKindIsRoutedTo)
{
    struct Case
    {
        const char* name;
        bool useBaseForPaid;
        bool separately;
        PlatformChatMessageKind kind;
        bool member;
        std::wstring target;
    };
    // useBaseForMember is false in every round. A membership then goes to the member target if
    // members are shown separately and to the paid target if not, while an ordinary text by a
    // member stays on the base target.
    const std::vector<Case> cases = {
        {"text", false, true, PlatformChatMessageKind::Text, false, L"base"},
        {"paid", false, false, PlatformChatMessageKind::SuperChat, false, L"paid"},
        {"paid to base", true, false, PlatformChatMessageKind::SuperChat, false, L"base"},
        {"member apart", false, true, PlatformChatMessageKind::Membership, true, L"member"},
        {"member as paid", false, false, PlatformChatMessageKind::Membership, true, L"paid"},
        {"member text as base", false, false, PlatformChatMessageKind::Text, true, L"base"},
    };
    int id = 0;
    for (const Case& test : cases)
    {
        // The last two rows ask for the same routing, so this also relies on an unchanged routing
        // being a success.
        ASSERT_TRUE(Route(L"base", L"paid", L"member", test.useBaseForPaid, false, test.separately).Succeeded())
            << test.name;
        // The counter gives each round a new message; toggling an earlier one again could take it
        // off air.
        EXPECT_EQ(Toggle(Add(L"r" + std::to_wstring(++id), test.kind, test.member)).message,
                  L"Chat message added to broadcast.")
            << test.name;
        EXPECT_EQ(OnAirTarget(), test.target) << test.name;
        // The message of the previous round was often on another target, for example "base" before
        // "paid". It has to go when the new one is shown, so one entry remains.
        EXPECT_EQ(state.onAirMessages.size(), 1U) << test.name;
    }

    // An empty base is accepted as a routing; the refusal comes only when a message needs a
    // target.
    ASSERT_TRUE(Route(L"").Succeeded());
    const IntegrationStatus unrouted = Toggle(Add(L"x"));
    EXPECT_EQ(unrouted.code, IntegrationStatusCode::InvalidArgument);
    EXPECT_EQ(unrouted.message, L"Select a base Platform Chat source first.");
}

TEST_F(PlatformChatBroadcast, RoutingsAreCheckedAndAnUnchangedOneNeedsNoMutation)
{
    struct Refusal
    {
        const char* name;
        PlatformChatBroadcastRouting routing;
        std::wstring key;
    };
    const auto settings = [](std::uint32_t show, std::uint32_t type)
    { return PlatformChatAutomaticSettings{.automatic = true, .showSeconds = show, .messageType = type, .platformFilters = {}}; };
    // Each row breaks one rule. For the paid and member rows the matching flag is false, because
    // otherwise the unknown id would not be looked at.
    const std::vector<Refusal> refusals = {
        {"show 7", {L"base", L"", L"", true, true, false, settings(7, 0)}, L"platformChat.auto.invalidSettings"},
        {"show 0", {L"base", L"", L"", true, true, false, settings(0, 0)}, L"platformChat.auto.invalidSettings"},
        {"show 605", {L"base", L"", L"", true, true, false, settings(605, 0)}, L"platformChat.auto.invalidSettings"},
        {"type 3", {L"base", L"", L"", true, true, false, settings(5, 3)}, L"platformChat.auto.invalidSettings"},
        {"base", {L"nope", L"", L"", true, true, false, {}}, L"native.3086aa1599c23d84"},
        {"paid", {L"base", L"nope", L"", false, true, false, {}}, L"native.fff5629a556f5161"},
        {"member", {L"base", L"", L"nope", true, false, false, {}}, L"native.5a75d9bffe79c177"},
    };
    for (const Refusal& refusal : refusals)
    {
        EXPECT_EQ(SetPlatformChatBroadcastRoutingLocked(state, refusal.routing).localizationKey, refusal.key)
            << refusal.name;
    }
    EXPECT_TRUE(Route(L"base", L"nope", L"nope").Succeeded()) << "ids the base stands in for are not checked";
    EXPECT_EQ(state.paidTargetId, L"base");
    // The ids "nope" were replaced by the base when stored, so this call, with empty ids, amounts
    // to the same routing.
    EXPECT_EQ(Route(L"base").message, L"Platform Chat broadcast templates are already selected.");

    PlatformChatAutomaticSettings normalized;
    PlatformChatBroadcastMutationPlan plan;
    // " base " is trimmed before the comparison, so this too equals the stored routing, and id 0
    // tells the caller that no commit is needed.
    ASSERT_TRUE(PreparePlatformChatBroadcastRoutingLocked(state, {L" base ", L"", L"", true, true, false, {}},
                                                          normalized, plan)
                    .Succeeded());
    EXPECT_EQ(plan.mutationId, 0U);
    // Moving paid messages to their own target and turning on the automatic chat is a real change,
    // so it gets an id, and its effect on the state is checked after the commit.
    ASSERT_TRUE(PreparePlatformChatBroadcastRoutingLocked(
                    state, {L"base", L"paid", L"", false, true, false, settings(10, 1)}, normalized, plan)
                    .Succeeded());
    EXPECT_NE(plan.mutationId, 0U);
    EXPECT_TRUE(plan.templateSourceIds.empty()) << "nothing on air: no scene change";
    EXPECT_EQ(normalized.showSeconds, 10U);
    EXPECT_EQ(CommitPlatformChatBroadcastMutationLocked(state, plan.mutationId).message,
              L"Platform Chat broadcast templates updated.");
    EXPECT_EQ(state.paidTargetId, L"paid");
    EXPECT_EQ(state.automaticQueue.Settings().messageType, 1U);
}

TEST_F(PlatformChatBroadcast, TargetListsAreTidiedAndAVanishedTargetTakesItsMessageOffAir)
{
    const std::uint64_t revision = state.platformChatRevision;
    // Once the blank id is dropped and the labels are trimmed, these are the three targets of the
    // set-up. They are listed in another order, which must not count as a change either.
    EXPECT_TRUE(ConfigurePlatformChatBroadcastTargetsLocked(
                    state, {{L"paid", L"Paid"}, {L"member", L" Member "}, {L"base", L"Base"}, {L"  ", L"Blank"}})
                    .message.empty());
    EXPECT_EQ(state.platformChatRevision, revision) << "the same list, tidied, changes nothing";
    ASSERT_EQ(state.broadcastTargets.size(), 3U);
    EXPECT_EQ(state.broadcastTargets[0].id, L"base");

    ASSERT_TRUE(Route(L"base", L"", L"", true, true, false,
                      {.automatic = true, .showSeconds = 5, .messageType = 0, .platformFilters = {}})
                    .Succeeded());
    ASSERT_TRUE(Toggle(Add(L"p1")).Succeeded());
    const std::uint64_t baseRevision = state.targetRevisions.at(L"base");
    // Only "paid" survives, and its empty label is replaced by its id. The base target, on which
    // the message stands, is gone.
    const IntegrationStatus status = ConfigurePlatformChatBroadcastTargetsLocked(state, {{L"paid", L""}});
    EXPECT_EQ(status.message, L"Platform Chat broadcast targets updated.");
    EXPECT_EQ(state.broadcastTargets[0].label, L"paid");
    EXPECT_TRUE(state.onAirMessages.empty());
    // The revision of the removed target is kept and raised, so a template source still polling
    // "base" notices that its message has gone.
    EXPECT_GT(state.targetRevisions.at(L"base"), baseRevision);
    EXPECT_TRUE(state.baseTargetId.empty());
    EXPECT_FALSE(state.automaticQueue.Settings().automatic) << "no base target, no automatic chat";

    // An empty pending mutation stands in for a prepared one: while it exists, the target list
    // must not change under it.
    state.pendingMutation.emplace();
    EXPECT_EQ(ConfigurePlatformChatBroadcastTargetsLocked(state, {}).localizationKey, L"native.e93ef682cfedf0f7");
}

TEST_F(PlatformChatBroadcast, TemplateSourcesPollTheirMessageByRevision)
{
    PlatformChatMessageSnapshot copy;
    // Starts with values the call has to overwrite, so the checks for 0 and false show that the
    // outputs are reset even when it answers false.
    std::uint64_t revision = 7;
    bool changed = true;
    bool routed = false;
    EXPECT_FALSE(CopyPlatformChatBroadcastIfChangedLocked(state, L"base", 0, copy, revision, changed, routed));
    EXPECT_EQ(revision, 0U);
    EXPECT_FALSE(changed);

    ASSERT_TRUE(Route(L"base").Succeeded());
    const std::wstring id = Add(L"p1");
    ASSERT_TRUE(Toggle(id).Succeeded());
    // The target id is trimmed here as well. The caller knows revision 0 and the first show has
    // raised it to 1, so the message is copied.
    EXPECT_TRUE(CopyPlatformChatBroadcastIfChangedLocked(state, L" base ", 0, copy, revision, changed, routed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(routed);
    EXPECT_EQ(copy.messageId, id);
    // Cleared so that an empty id after the next call proves that nothing was copied.
    copy = {};
    // Passing back the revision just received is how a source polls: the call succeeds but reports
    // no change.
    EXPECT_TRUE(CopyPlatformChatBroadcastIfChangedLocked(state, L"base", revision, copy, revision, changed, routed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(copy.messageId.empty());
}

TEST_F(PlatformChatBroadcast, TheAutomaticChatShowsThroughMutationsAndPausesWhenPlanningFails)
{
    ASSERT_TRUE(Route(L"base", L"", L"", true, true, false,
                      {.automatic = true, .showSeconds = 5, .messageType = 0, .platformFilters = {}})
                    .Succeeded());
    const std::wstring first = Add(L"p1");
    // Publishing the message has put it in the queue; nothing is on air until a mutation is
    // prepared and committed.
    ASSERT_EQ(state.automaticQueue.Pending().size(), 1U);

    PlatformChatBroadcastMutationPlan plan;
    ASSERT_TRUE(PrepareAutomaticChatBroadcastMutationLocked(state, plan).Succeeded());
    EXPECT_TRUE(plan.showsMessage);
    ASSERT_TRUE(CommitPlatformChatBroadcastMutationLocked(state, plan.mutationId).Succeeded());
    ASSERT_TRUE(state.automaticQueue.Current());
    EXPECT_EQ(state.automaticQueue.Current()->message.messageId, first);
    EXPECT_EQ(state.onAirMessages.begin()->second.messageId, first);

    // Five seconds is the whole show time, and reaching it exactly is enough. The next plan is
    // then a removal, and its commit also clears the queue's current message.
    clock.AdvanceSeconds(5);
    ASSERT_TRUE(PrepareAutomaticChatBroadcastMutationLocked(state, plan).Succeeded());
    EXPECT_FALSE(plan.showsMessage);
    ASSERT_TRUE(CommitPlatformChatBroadcastMutationLocked(state, plan.mutationId).Succeeded());
    EXPECT_TRUE(state.onAirMessages.empty());
    EXPECT_FALSE(state.automaticQueue.Current());

    // A message the routing cannot place fails the planning and pauses the chat.
    Add(L"p2", PlatformChatMessageKind::Membership, true);
    // The fields are set directly to leave a routing that sends members to a target of their own
    // but names none.
    state.showMemberMessagesSeparately = true;
    state.memberTargetId.clear();
    const IntegrationStatus failed = PrepareAutomaticChatBroadcastMutationLocked(state, plan);
    EXPECT_EQ(failed.message, L"Select a Platform Chat source for member chat first.");
    EXPECT_EQ(state.automaticQueue.PausedKey(), L"platformChat.auto.commandFailed");
    // A failed plan must not stay pending, or it would block later manual changes too.
    EXPECT_FALSE(state.pendingMutation);
}

} // namespace
} // namespace Orvex::Tests::Integrations
