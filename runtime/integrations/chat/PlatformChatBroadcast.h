#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which chat message is on air and through which chat template source: the broadcast
// targets, the routing of ordinary, paid and member messages, and the two-phase
// mutations that let the caller change the scene between preparing an on-air change and
// committing or cancelling it by id. At most one mutation is pending. Every function
// here whose name ends in Locked runs under the session mutex.
namespace Orvex::Native::Integrations
{

// What the caller applies to the scene for a prepared mutation; id 0 means nothing.
struct PlatformChatBroadcastMutationPlan
{
    std::uint64_t mutationId = 0;
    // The base, paid and member targets whose template sources the caller sets.
    std::vector<std::wstring> templateSourceIds;
    // The one to show; empty hides them all.
    std::wstring visibleSourceId;
    bool showsMessage = false;
};

// Trimmed, labelled, sorted by label then id, once per id. A routing to a vanished
// target is cleared and the message it showed taken off air. Code 4 while a mutation is
// pending.
IntegrationStatus ConfigurePlatformChatBroadcastTargetsLocked(PlatformChatState& state,
                                                              std::vector<PlatformChatBroadcastTargetSnapshot> targets);

IntegrationStatus ValidatePlatformChatBroadcastTargetsLocked(const PlatformChatState& state, std::wstring_view base,
                                                             std::wstring_view paid, std::wstring_view member,
                                                             bool useBaseForPaid, bool useBaseForMember);
// Checks the automatic settings and the targets, normalizes the filters and derives the
// paid and member targets from the base where the routing says so.
IntegrationStatus NormalizePlatformChatBroadcastRoutingLocked(const PlatformChatState& state,
                                                              PlatformChatBroadcastRouting& routing);
bool PlatformChatBroadcastRoutingMatchesLocked(const PlatformChatState& state,
                                               const PlatformChatBroadcastRouting& routing);
// Takes everything off air and installs the routing and its automatic settings.
void ApplyPlatformChatBroadcastRoutingLocked(PlatformChatState& state, PlatformChatBroadcastRouting routing);

// Sets the routing at once, without a mutation.
IntegrationStatus SetPlatformChatBroadcastRoutingLocked(PlatformChatState& state, PlatformChatBroadcastRouting routing);
// Plans a routing change; `settings` receives the normalized automatic settings.
IntegrationStatus PreparePlatformChatBroadcastRoutingLocked(PlatformChatState& state,
                                                            PlatformChatBroadcastRouting routing,
                                                            PlatformChatAutomaticSettings& settings,
                                                            PlatformChatBroadcastMutationPlan& plan);
// Plans taking the messages of `targetId` (every target when empty) off air.
IntegrationStatus PrepareRemoveChatLocked(PlatformChatState& state, PlatformChatBroadcastMutationPlan& plan,
                                          std::wstring_view targetId);
// Plans toggling one message on or off air; `fallback` stands in for a message the
// histories no longer hold.
IntegrationStatus PrepareChatMessageLocked(PlatformChatState& state, const std::wstring& messageId,
                                           PlatformChatBroadcastMutationPlan& plan,
                                           const PlatformChatMessageSnapshot* fallback, std::wstring_view collectionId);
// Plans the automatic chat's next step; nothing while a mutation is pending.
IntegrationStatus PrepareAutomaticChatBroadcastMutationLocked(PlatformChatState& state,
                                                              PlatformChatBroadcastMutationPlan& plan);
IntegrationStatus CommitPlatformChatBroadcastMutationLocked(PlatformChatState& state, std::uint64_t id);
void CancelPlatformChatBroadcastMutationLocked(PlatformChatState& state, std::uint64_t id);
// True when the target has a message on air; copies it only when its revision is not
// `knownRevision`.
bool CopyPlatformChatBroadcastIfChangedLocked(const PlatformChatState& state, std::wstring_view targetId,
                                              std::uint64_t knownRevision, PlatformChatMessageSnapshot& message,
                                              std::uint64_t& revision, bool& changed, bool& isRoutingTarget);

} // namespace Orvex::Native::Integrations
