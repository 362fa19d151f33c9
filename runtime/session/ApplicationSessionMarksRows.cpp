// The recording marks' rows: the marking coordinator starts right after the graphics
// session (it needs only the core) and stores its final marks after the drain, before
// the areas that feed it go down.

#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kOutputMarkingStartupOrder = 10;
constexpr std::uint32_t kOutputMarkingShutdownOrder = 12;
constexpr wchar_t kOutputMarkingStartupFailed[] = L"Recording marks could not start.";

} // namespace

void AppendOutputMarkingSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kOutputMarkingStartupOrder;
    stage.name = L"Recording marks";
    stage.requiredAreas = {StartupArea::Core};
    stage.area = StartupArea::Output;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = kOutputMarkingStartupFailed;
    stage.run = [](StartupContext& context) { context.Session().StartOutputMarking(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetOutputMarking(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep stop;
    stop.order = kOutputMarkingShutdownOrder;
    stop.name = L"Recording marks";
    stop.phase = ShutdownPhase::AfterDrain;
    stop.run = [](ApplicationSession& session) { session.StopOutputMarking(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
