// The core area of the application session: its start-up stage (the core session
// over the workspace database and the saved process priority), the timing mark after
// it, its clean close after the drain, and the setting helpers the restores share.

#include "runtime/session/ApplicationSession.h"

#include "foundation/platform/ProcessFacts.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ClipDurationResolver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/SceneEditDomainProjection.h"
#include "runtime/session/UiLocalization.h"

#include <cerrno>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

// Opens the core session at start-up, applies the process priority saved in it, and closes it when
// the application shuts down. AppendCoreSessionRows places these steps in the session's start-up
// and shutdown tables, whose entries call StartCoreSession, CloseCoreSession and ResetCoreSession.
// A failed opening leaves coreSession null. The typed setting readers all go through one template,
// which refuses a value of the wrong kind, and the priority step uses the text reader.
constexpr std::uint32_t kCoreStartupOrder = 5;
constexpr std::uint32_t kCoreTimingMarkOrder = 6;
constexpr std::uint32_t kCoreShutdownOrder = 30;
constexpr std::wstring_view kDatabaseArgumentPrefix = L"--orvex-core-db=";

// InvalidState is folded into InvalidArgument, and codes not listed become Failed, so the finer
// distinctions of the core are lost to callers of the runtime.
RuntimeCode RuntimeCodeOf(Core::CoreErrorCode code) noexcept
{
    switch (code)
    {
    case Core::CoreErrorCode::InvalidArgument:
    case Core::CoreErrorCode::InvalidState:
        return RuntimeCode::InvalidArgument;
    case Core::CoreErrorCode::NotFound:
        return RuntimeCode::NotFound;
    default:
        return RuntimeCode::Failed;
    }
}

// The stage a core opening failed in, for the breadcrumb: the detail's leading
// "Stage=<name>" when it has one.
std::wstring StageText(const std::wstring& detail)
{
    if (detail.size() > 5 && detail.starts_with(L"Stage="))
    {
        // Cuts at the first semicolon: "Stage=Open; Code=3" gives "Stage=Open". Without a
        // semicolon find returns npos and the whole detail is kept.
        return detail.substr(0, detail.find(L';'));
    }
    return L"Stage=Core.Open";
}

// The names must match exactly, including case and inner spaces. Anything else, an empty name or
// "high" for instance, gives Normal and no error.
Platform::Foundation::ProcessPriority PriorityOf(std::wstring_view name) noexcept
{
    using Platform::Foundation::ProcessPriority;
    if (name == L"Idle")
    {
        return ProcessPriority::Idle;
    }
    if (name == L"Below Normal")
    {
        return ProcessPriority::BelowNormal;
    }
    if (name == L"Above Normal")
    {
        return ProcessPriority::AboveNormal;
    }
    if (name == L"High")
    {
        return ProcessPriority::High;
    }
    return ProcessPriority::Normal;
}

} // namespace

RuntimeResult CoreResultToRuntimeStatus(const Core::CoreResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    // A message key wins over the plain message, so the user sees localized text where the core
    // supplies a key.
    std::wstring message = result.messageKey.empty() ? result.message : UiMessage(result.messageKey);
    return MakeResult(RuntimeCodeOf(result.code), std::move(message));
}

// Takes the status by value so that its message can be moved out; a caller that is done with the
// status passes it with std::move.
std::wstring StatusMessage(RuntimeResult status, std::wstring_view fallback)
{
    return status.message.empty() ? std::wstring(fallback) : std::move(status.message);
}

namespace
{

// Every typed read: the stored setting, refused unless it has the kind asked for.
template <typename T>
RuntimeResult ReadTypedCoreSetting(const Core::CoreSession& core, std::wstring_view key, Core::SettingValueKind kind,
                                   T Core::SettingValue::*field, const wchar_t* wrongKind, T& value)
{
    Core::SettingValue setting;
    const Core::CoreResult read = core.GetSettingValue(key, setting);
    if (read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    // Checked before the field is read, since each kind has its own field and the others would
    // carry no stored value. On failure the caller's value is left as it was.
    if (setting.kind != kind)
    {
        return MakeResult(RuntimeCode::Failed, wrongKind);
    }
    value = setting.*field;
    return RuntimeOk();
}

} // namespace

RuntimeResult ReadCoreBooleanSetting(const Core::CoreSession& core, std::wstring_view key, bool& value)
{
    return ReadTypedCoreSetting(core, key, Core::SettingValueKind::Boolean, &Core::SettingValue::booleanValue,
                                L"Native Core setting was not a boolean value.", value);
}

RuntimeResult ReadCoreTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& value)
{
    return ReadTypedCoreSetting(core, key, Core::SettingValueKind::Text, &Core::SettingValue::textValue,
                                L"Native Core setting was not a text value.", value);
}

RuntimeResult ReadCoreInt64Setting(const Core::CoreSession& core, std::wstring_view key, std::int64_t& value)
{
    return ReadTypedCoreSetting(core, key, Core::SettingValueKind::Int64, &Core::SettingValue::int64Value,
                                L"Native Core setting was not an integer value.", value);
}

RuntimeResult ReadCoreDoubleSetting(const Core::CoreSession& core, std::wstring_view key, double& value)
{
    return ReadTypedCoreSetting(core, key, Core::SettingValueKind::Double, &Core::SettingValue::doubleValue,
                                L"Native Core setting was not a double value.", value);
}

RuntimeResult ApplyNativeProcessPriority(const Core::CoreSession& core, std::uint32_t& nativeError)
{
    // Stays zero unless applying the priority fails, so a caller can tell a setting that could not
    // be read from a refusal by the system.
    nativeError = 0;
    std::wstring name;
    RuntimeResult read = ReadCoreTextSetting(core, L"runtime.processPriority", name);
    if (read.Failed())
    {
        return read;
    }
    // The name is trimmed first, so " High " still counts as High.
    const Platform::Foundation::OperationResult applied =
        Platform::Foundation::ApplyCurrentProcessPriority(PriorityOf(Core::Text::TrimWideSpace(name)));
    if (!applied.succeeded)
    {
        nativeError = applied.nativeError;
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.9451174064a14fdf"), ErrorCategory::Unclassified,
                          ErrorSeverity::Error, ErrorRecoverability::AbandonOperation);
    }
    return RuntimeOk();
}

// Zero is not among these values: a setting that could not be read is therefore not taken for
// missing rights.
bool IsPriorityPrivilegeRefusal(std::uint32_t nativeError) noexcept
{
    return nativeError == EACCES || nativeError == EPERM;
}

void ApplicationSession::StartCoreSession(StartupContext& context)
{
    // Without a graphics session every source measures (0, 0); clips are measured by
    // ffprobe.
    coreSession = std::make_unique<Core::CoreSession>(
        [](const std::wstring&) {
            return std::pair<std::uint32_t, std::uint32_t>{0, 0};
        },
        MakeClipDurationResolver());
    // Scene editing shows the templates of dynamic media sources as the render does; the
    // motion session starts later and is read when an edit projects.
    coreSession->SetSceneEditDomainProjection([this](Core::DomainSnapshot& domain)
                                              { return ProjectSceneEditDomainTemplates(domain, motionSession.get()); });

    Core::CoreResult opened;
    const std::wstring* named = nullptr;
    for (const std::wstring& argument : arguments)
    {
        // The argument must be longer than the 16 characters of the prefix:
        // "--orvex-core-db=/tmp/a.db" names /tmp/a.db, while the bare prefix is passed over and
        // the search goes on. The first match wins, and without one the default database is
        // opened.
        if (argument.starts_with(kDatabaseArgumentPrefix) && argument.size() > kDatabaseArgumentPrefix.size())
        {
            named = &argument;
            break;
        }
    }
    if (named != nullptr)
    {
        opened = coreSession->Open(
            Core::Paths::FromWideText(std::wstring_view(*named).substr(kDatabaseArgumentPrefix.size())));
    }
    else
    {
        opened = coreSession->OpenDefault();
    }

    if (opened.Failed())
    {
        // Built while the session still exists, because the database path is read from it. The
        // full detail goes to the start-up context; the breadcrumb below carries just the codes
        // and the stage, without the path.
        std::wstring detail = L"CoreErrorCode=" + std::to_wstring(static_cast<std::uint32_t>(opened.code)) + L"; " +
                              opened.detail + L"; Database=" + Core::Paths::ToWideText(coreSession->DatabasePath());
        context.FailCore(opened.message, std::move(detail), opened.nativeCode);
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(
            L"Startup", L"Core initialization",
            L"Core startup failed; code=" + std::to_wstring(static_cast<std::uint32_t>(opened.code)) +
                L"; nativeError=" + std::to_wstring(opened.nativeCode) + L"; " + StageText(opened.detail),
            0, 0);
        // Dropped after the failure so that later code finds a null pointer, which the collection
        // operations check for, and not a session that never opened.
        coreSession.reset();
        return;
    }

    std::uint32_t nativeError = 0;
    RuntimeResult priority = ApplyNativeProcessPriority(*coreSession, nativeError);
    if (priority.Succeeded())
    {
        return;
    }
    if (IsPriorityPrivilegeRefusal(nativeError))
    {
        // Raising the priority needs a privilege most users lack here; start-up goes
        // on at the priority the process has.
        Ops::CrashDumpService::AppendDiagnosticEvent(
            Ops::DiagnosticLogLevel::Warning, L"Startup",
            L"The saved process priority needs more privileges and was not applied; errno=" +
                std::to_wstring(nativeError));
        return;
    }
    // Other failures, an unreadable priority setting among them, do fail the core start, and the
    // session just opened is dropped again.
    context.FailCore(StatusMessage(std::move(priority), L"Orvex could not apply the saved process priority."),
                     L"Stage=Apply saved process priority", nativeError);
    coreSession.reset();
}

// Closes the session but keeps the object, so the pointer stays valid for later steps;
// ResetCoreSession is what destroys it. The result is discarded because shutdown goes on either
// way.
void ApplicationSession::CloseCoreSession() noexcept
{
    if (coreSession)
    {
        static_cast<void>(coreSession->Close());
    }
}

void ApplicationSession::ResetCoreSession() noexcept
{
    coreSession.reset();
}

// Adds two start-up entries, the opening with order 5 and its timing mark with order 6, and one
// shutdown step. A change to the orders has to keep the mark behind the opening, or it would not
// cover that work.
void AppendCoreSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kCoreStartupOrder;
    stage.name = L"Core session open; saved process priority";
    stage.area = StartupArea::Core;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Core could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartCoreSession(context); };
    // Undoes the stage by destroying the session. Resetting is harmless when StartCoreSession has
    // already dropped it after a failure.
    stage.reset = [](ApplicationSession& session) { session.ResetCoreSession(); };
    tables.startup.push_back(std::move(stage));
    tables.startup.push_back(StartupTimingMark(kCoreTimingMarkOrder, L"Core and provider discovery"));

    ShutdownStep shutdown;
    shutdown.order = kCoreShutdownOrder;
    shutdown.name = L"Core session";
    // Closing belongs after the drain: work still finishing until then may read from or write to
    // the core.
    shutdown.phase = ShutdownPhase::AfterDrain;
    shutdown.run = [](ApplicationSession& session) { session.CloseCoreSession(); };
    tables.shutdown.push_back(std::move(shutdown));
}

} // namespace Orvex::Native::Runtime
