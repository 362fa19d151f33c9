// Construction of the application session: the start-up outcome, the stage runner
// with its timing marks, and the status runtime creation reports.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/output/OutputCoordinator.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/ReleaseUpdateService.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

// Holds pointers to members instead of pointers to values, so one mapping serves both the const
// read in Failed and the write in RecordFailure.
struct AreaFields
{
    bool StartupOutcome::*failed;
    std::wstring StartupOutcome::*message;
};

// Returns false and leaves `fields` as it was for None or a value outside the enumeration, so
// check the result before using the pointers. An area added to StartupArea needs a case here;
// without one its failures would be dropped silently and Failed would keep answering false.
bool AreaFieldsOf(StartupArea area, AreaFields& fields) noexcept
{
    switch (area)
    {
    case StartupArea::Operations:
        fields = {&StartupOutcome::operationsStartupFailed, &StartupOutcome::operationsStartupMessage};
        return true;
    case StartupArea::Core:
        fields = {&StartupOutcome::coreStartupFailed, &StartupOutcome::coreStartupMessage};
        return true;
    case StartupArea::Graphics:
        fields = {&StartupOutcome::graphicsStartupFailed, &StartupOutcome::graphicsStartupMessage};
        return true;
    case StartupArea::Audio:
        fields = {&StartupOutcome::audioStartupFailed, &StartupOutcome::audioStartupMessage};
        return true;
    case StartupArea::Output:
        fields = {&StartupOutcome::outputStartupFailed, &StartupOutcome::outputStartupMessage};
        return true;
    case StartupArea::Replay:
        fields = {&StartupOutcome::replayStartupFailed, &StartupOutcome::replayStartupMessage};
        return true;
    case StartupArea::Guest:
        fields = {&StartupOutcome::guestStartupFailed, &StartupOutcome::guestStartupMessage};
        return true;
    case StartupArea::Integrations:
        fields = {&StartupOutcome::integrationsStartupFailed, &StartupOutcome::integrationsStartupMessage};
        return true;
    case StartupArea::SourceProviders:
        fields = {&StartupOutcome::sourceProvidersStartupFailed, &StartupOutcome::sourceProvidersStartupMessage};
        return true;
    case StartupArea::None:
        break;
    }
    return false;
}

template <typename Row> void SortByOrder(std::vector<Row>& rows)
{
    // Stability keeps rows of equal order in the sequence they were appended: orders 5, 3, 5
    // become 3, 5, 5 with the earlier 5 still first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
}

} // namespace

bool StartupOutcome::Failed(StartupArea area) const noexcept
{
    AreaFields fields{};
    // The lookup must come first: when it fails, `fields.failed` is still a null member pointer,
    // and the short circuit keeps it from being dereferenced.
    return AreaFieldsOf(area, fields) && this->*fields.failed;
}

void StartupOutcome::RecordFailure(StartupArea area, std::wstring message)
{
    AreaFields fields{};
    if (!AreaFieldsOf(area, fields))
    {
        return;
    }
    // A second failure of the same area overwrites the first one's message.
    this->*fields.failed = true;
    this->*fields.message = std::move(message);
}

StartupContext::StartupContext(ApplicationSession& owner, StartupOutcome& result) noexcept
    : session(owner), outcome(result), lastMark(std::chrono::steady_clock::now())
{
}

void StartupContext::Mark(std::wstring_view label)
{
    const auto now = std::chrono::steady_clock::now();
    // Integer division drops the fraction, so 1,999,999 ns is logged as 1 ms.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastMark).count() / 1'000'000;
    // Moved before the text is built and logged, so the time spent logging counts towards the next
    // interval.
    lastMark = now;
    std::wstring text(label);
    text += L": ";
    text += std::to_wstring(elapsed);
    text += L" ms";
    Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"Startup timing", text);
}

// Fills the detail and native error as well, which RecordFailure leaves alone and
// CoreStartupStatus later puts into its report.
void StartupContext::FailCore(std::wstring message, std::wstring detail, std::uint32_t nativeError)
{
    outcome.coreStartupFailed = true;
    outcome.coreStartupMessage = std::move(message);
    outcome.coreStartupDetail = std::move(detail);
    outcome.coreStartupNativeError = nativeError;
}

StartupStage StartupTimingMark(std::uint32_t order, std::wstring label)
{
    StartupStage stage;
    stage.order = order;
    // Copied here because the capture below moves `label` away; swapping the two would leave the
    // stage without a name.
    stage.name = label;
    stage.onException = StartupFailurePolicy::Propagate;
    stage.run = [label = std::move(label)](StartupContext& context) { context.Mark(label); };
    return stage;
}

ApplicationSession::ApplicationSession(std::vector<std::wstring> commandLine)
    : ApplicationSession(std::move(commandLine), DefaultApplicationSessionTables())
{
}

ApplicationSession::ApplicationSession(std::vector<std::wstring> commandLine, ApplicationSessionTables tables)
    : arguments(std::move(commandLine)), shutdownSteps(std::move(tables.shutdown))
{
    SortByOrder(shutdownSteps);
    SortByOrder(tables.startup);

    // An unresolvable payload root leaves the constructor: nothing can be found
    // without it.
    payloadRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
    StartupContext context(*this, outcome);
    RunStartupStages(tables.startup, context);
}

// Makes one pass over the sorted rows. A failure recorded by one stage is seen by the
// required-area check of those after it, so the order decides what gets skipped: once Graphics has
// failed, a later stage that lists Core and Graphics does not run.
void ApplicationSession::RunStartupStages(std::vector<StartupStage>& stages, StartupContext& context)
{
    for (StartupStage& stage : stages)
    {
        const bool skipped = std::any_of(stage.requiredAreas.begin(), stage.requiredAreas.end(),
                                         [this](StartupArea area) { return outcome.Failed(area); });
        // Calling an empty std::function would throw, so a row without a body is passed over.
        if (skipped || !stage.run)
        {
            continue;
        }
        // Runs outside the try block, so an exception ends construction at once and the stage's
        // reset is not called.
        if (stage.onException == StartupFailurePolicy::Propagate)
        {
            stage.run(context);
            continue;
        }

        bool failed = false;
        std::wstring detail;
        try
        {
            stage.run(context);
        }
        catch (const std::exception& failure)
        {
            failed = true;
            std::wstring converted;
            // Text that does not convert from UTF-8 leaves the detail empty; the stage still
            // counts as failed.
            if (Core::Text::TryUtf8ToWide(failure.what(), converted))
            {
                detail = std::move(converted);
            }
        }
        catch (...)
        {
            failed = true;
        }
        // A stage that reports through Fail or FailCore and then returns normally also leaves
        // here, so it must clean up after itself: the reset below follows an exception.
        if (!failed)
        {
            continue;
        }

        if (stage.onException == StartupFailurePolicy::Record)
        {
            // Core keeps the exception's text as its detail. For the other areas that text is
            // dropped and the row's fixed message alone is stored.
            if (stage.area == StartupArea::Core)
            {
                context.FailCore(stage.failureMessage, std::move(detail), 0);
            }
            else
            {
                outcome.RecordFailure(stage.area, stage.failureMessage);
            }
        }
        // Applies to both the Record and the Swallow policy, and comes after recording, so the
        // failure is already in the outcome when the reset runs.
        if (stage.reset)
        {
            // Tearing down what a failed stage built must not end construction.
            try
            {
                stage.reset(*this);
            }
            catch (...)
            {
            }
        }
    }
}

// Each call after a core failure writes another diagnostic report. The detail and native error go
// into that report, while the caller gets a general localized message.
RuntimeResult ApplicationSession::CoreStartupStatus() const
{
    // The core area's stage records a failure whenever it ends without a core
    // session, so the flag alone tells; without a core stage nothing failed.
    if (!outcome.coreStartupFailed)
    {
        return RuntimeOk();
    }
    Ops::CrashDiagnosticRecord record;
    record.category = L"Startup";
    record.component = L"Core";
    record.operation = L"Create application session";
    record.message = outcome.coreStartupMessage;
    // The detail is joined with a space, so a failure without one leaves no trailing blank in the
    // message.
    if (!outcome.coreStartupDetail.empty())
    {
        record.message += L" ";
        record.message += outcome.coreStartupDetail;
    }
    record.nativeError = outcome.coreStartupNativeError;
    Ops::CrashDumpService::WriteDiagnosticReport(record);
    return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.CoreStartupFailure"));
}

} // namespace Orvex::Native::Runtime
