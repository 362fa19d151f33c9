// The exports of one output session's commands: each checks its record, resolves the
// runtime and calls the session's command with the converted id.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// The null test comes first because the tests after it read through the pointer. The size must
// match exactly, so a record built against a shorter or longer layout is refused before its other
// fields are used. A non-null session_id that points to empty text still passes, and
// stop_timeout_ms is not looked at here; a command that cares about either has to check for
// itself.
bool AcceptsArgs(const OrvexRuntimeOutputSessionArgs* args) noexcept
{
    return args != nullptr && args->struct_size == sizeof(OrvexRuntimeOutputSessionArgs) &&
           args->session_id != nullptr && args->reserved == 0;
}

// Shared path of the exports in this group: check the record, convert the id, resolve the handle,
// run the command, turn its result into a status. A command is a callable taking the session, the
// converted id and the raw record, and its return value must be something ToStatus accepts.
template <typename Command>
OrvexRuntimeStatus RunCommand(OrvexRuntimeHandle handle, const OrvexRuntimeOutputSessionArgs* args,
                              std::wstring_view contractMessage, Command&& command)
{
    // Refusing here means a bad record is reported before the handle is looked at, so a call with
    // both a bad record and a bad handle gets the invalid argument status.
    if (!AcceptsArgs(args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::wstring(contractMessage));
    }
    // The id is converted once the record has passed, since the conversion reads the session_id
    // pointer that AcceptsArgs has just found to be non-null.
    const std::wstring sessionId = Abi::FromAbiText(args->session_id);
    // The lambda captures the id, the record and the command by reference, so it has to run before
    // this function returns. The record is handed on as the third argument for commands that need
    // more than the id.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(command(*session, sessionId, *args)); });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_start_recording(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args)
{
    // The argument check sits inside the guarded body as well, so the refusal and the command's
    // own result leave through the same wrapper.
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args, L"Output recording start arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.StartOutputRecording(id); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_start_external_monitor(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args,
                              L"Output external-monitor start arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.StartOutputExternalMonitor(id); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_start_session(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args, L"Output session start arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.StartOutputSession(id); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_pause_recording(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args, L"Output recording pause arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.PauseOutputRecording(id); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_resume_recording(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args, L"Output recording resume arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.ResumeOutputRecording(id); });
        });
}

// Stricter than its neighbours: besides the common record check it wants a non-empty id, a zero
// stop_timeout_ms and an enabled value of exactly 0 or 1.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_set_broadcast_backup(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args, uint32_t enabled)
{
    return GuardStatusExport(
        [&]
        {
            // AcceptsArgs has to stay first, because the short-circuit is what keeps session_id[0]
            // from being read through a null pointer. An enabled value of 2 is refused, not taken
            // as true.
            if (!AcceptsArgs(args) || args->session_id[0] == 0 || args->stop_timeout_ms != 0 || enabled > 1)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  UiMessage(L"output.backup.commandFailed.RuntimeAbi.PreparePlatformChatView"));
            }
            // RunCommand repeats AcceptsArgs on a record that has just passed it, so refusals are
            // expected to come from the branch above. The switch is captured by value and becomes
            // a bool only here, after its range is known.
            return RunCommand(runtime, args, L"",
                              [enabled](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.SetBroadcastBackupRecording(id, enabled != 0); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_stop_session(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Stop names its third parameter because it reads stop_timeout_ms from the record; the
            // start, pause, resume and remove commands leave that field unread. The timeout is
            // passed on without a range check, and the last two arguments are fixed for calls made
            // through this export.
            return RunCommand(
                runtime, args, L"Output session stop arguments did not match the O0 ABI contract.",
                [](ApplicationSession& session, const std::wstring& id, const OrvexRuntimeOutputSessionArgs& record)
                { return session.StopOutputSession(id, record.stop_timeout_ms, true, 0); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_remove_session(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputSessionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return RunCommand(runtime, args, L"Output session remove arguments did not match the O0 ABI contract.",
                              [](ApplicationSession& session, const std::wstring& id, const auto&)
                              { return session.RemoveOutputSession(id); });
        });
}
