#pragma once

// The checks and conversions of the guest command records, shared by the command
// exports (batch id 0, write mode upsert, no context) and the guest workspace jobs,
// which run them on their copied records with the job's batch id, write mode and context.

#include "orvex/runtime/guest.h"

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Guest
{
enum class GuestWriteMode : std::uint32_t;
}

namespace Orvex::Native::Runtime
{

class ApplicationSession;

OrvexRuntimeStatus ApplyWorkspaceGuestSetParticipantStage(ApplicationSession& session,
                                                          const OrvexRuntimeGuestParticipantStageArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestSetParticipantMedia(ApplicationSession& session,
                                                          const OrvexRuntimeGuestParticipantMediaArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestMoveCardOrder(ApplicationSession& session,
                                                    const OrvexRuntimeGuestCardOrderMoveArgs* args,
                                                    std::int64_t batchId);
OrvexRuntimeStatus ApplyWorkspaceGuestAskAllToUnmute(ApplicationSession& session,
                                                     const OrvexRuntimeGuestRoomActionArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestUpsertParticipant(ApplicationSession& session,
                                                        const OrvexRuntimeGuestParticipantUpsertArgs* args,
                                                        ::Orvex::Native::Guest::GuestWriteMode mode,
                                                        std::wstring_view context);
OrvexRuntimeStatus ApplyWorkspaceGuestDeleteParticipant(ApplicationSession& session,
                                                        const OrvexRuntimeGuestParticipantIdArgs* args,
                                                        std::wstring_view context);
OrvexRuntimeStatus ApplyWorkspaceGuestSetHostMedia(ApplicationSession& session,
                                                   const OrvexRuntimeGuestHostMediaArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestUpsertHostInput(ApplicationSession& session,
                                                      const OrvexRuntimeGuestHostInputUpsertArgs* args,
                                                      ::Orvex::Native::Guest::GuestWriteMode mode,
                                                      std::wstring_view context);
OrvexRuntimeStatus ApplyWorkspaceGuestDeleteHostInput(ApplicationSession& session,
                                                      const OrvexRuntimeGuestHostInputIdArgs* args,
                                                      std::wstring_view context);
OrvexRuntimeStatus ApplyWorkspaceGuestSetRoomActive(ApplicationSession& session,
                                                    const OrvexRuntimeGuestRoomActiveArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestSetRoomOptions(ApplicationSession& session,
                                                     const OrvexRuntimeGuestRoomOptionsArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestUpsertRoom(ApplicationSession& session,
                                                 const OrvexRuntimeGuestRoomUpsertArgs* args,
                                                 ::Orvex::Native::Guest::GuestWriteMode mode,
                                                 std::wstring_view context);
OrvexRuntimeStatus ApplyWorkspaceGuestDeleteRoom(ApplicationSession& session, const OrvexRuntimeGuestRoomIdArgs* args);
// The operations of the job-only records: a screen share shown or hidden, a private
// message, a room muted, a host card changed, a room code reset and an invite reset
// (which needs the job's collection scope).
OrvexRuntimeStatus ApplyWorkspaceGuestScreenAction(ApplicationSession& session,
                                                   const OrvexRuntimeGuestScreenActionArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestSendMessage(ApplicationSession& session, const OrvexRuntimeGuestMessageArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestMuteRoom(ApplicationSession& session, const OrvexRuntimeGuestRoomActionArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestUpdateHostCard(ApplicationSession& session,
                                                     const OrvexRuntimeGuestHostCardUpdateArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestResetRoomCode(ApplicationSession& session,
                                                    const OrvexRuntimeGuestRoomActionArgs* args);
OrvexRuntimeStatus ApplyWorkspaceGuestResetInvite(ApplicationSession& session,
                                                  const OrvexRuntimeGuestParticipantInviteResetArgs* args,
                                                  std::wstring_view context);
// Coordinator, spotlight, spotlight solo and the spotlight batches; the export passes
// batch id 0, a job its own.
OrvexRuntimeStatus ApplyWorkspaceGuestApplyLiveControl(ApplicationSession& session,
                                                       const OrvexRuntimeGuestLiveControlArgs* args,
                                                       std::int64_t batchId);

} // namespace Orvex::Native::Runtime
