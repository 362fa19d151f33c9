// Construction of the application session: the stage runner's order, gating and
// failure rules, the start-up outcome, timing marks, and the status runtime
// creation reports.

#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

// Drives the session constructor with hand-built stage tables, so stage order, gating and failure
// handling can be observed without real subsystems. The helpers build stages whose run and reset
// callbacks append names to a shared Journal, and StartupOnly wraps them in tables. Constructing
// ApplicationSession runs the stages at once; the tests then read the journal, the outcome and the
// core status. The callbacks hold the journal by reference, so it has to be declared before the
// session that uses it.
struct Journal
{
    std::vector<std::wstring> entries;
    void Add(std::wstring entry) { entries.push_back(std::move(entry)); }
};

// With the default arguments the stage belongs to no area and requires none, so an earlier failure
// does not gate it.
StartupStage Stage(std::uint32_t order, std::wstring name, Journal& journal, StartupArea area = StartupArea::None,
                   std::vector<StartupArea> required = {})
{
    StartupStage stage;
    stage.order = order;
    stage.name = name;
    stage.area = area;
    stage.requiredAreas = std::move(required);
    // The name is copied because the parameter is gone by the time the session runs the stage;
    // only the journal is shared.
    stage.run = [&journal, name](StartupContext&) { journal.Add(name); };
    return stage;
}

// Builds a stage that fails through the given callback. Its journal trail shows whether the stage
// was entered and whether its reset followed, which is how the tests tell the three failure
// policies apart.
StartupStage Throwing(std::uint32_t order, std::wstring name, Journal& journal, StartupArea area,
                      StartupFailurePolicy policy, std::function<void()> failure)
{
    StartupStage stage;
    stage.order = order;
    stage.name = name;
    stage.area = area;
    stage.onException = policy;
    // The user-facing text is derived from the name, so L"Core" gives "Core could not start.",
    // which the tests compare literally.
    stage.failureMessage = name + L" could not start.";
    stage.run = [&journal, name, failure](StartupContext&)
    {
        // The entry is added first because failure() throws and nothing after it would run.
        journal.Add(name);
        failure();
    };
    stage.reset = [&journal, name](ApplicationSession&) { journal.Add(L"reset " + name); };
    return stage;
}

ApplicationSessionTables StartupOnly(std::vector<StartupStage> stages)
{
    ApplicationSessionTables tables;
    tables.startup = std::move(stages);
    return tables;
}

} // namespace

TEST(SessionStartup, RunsStagesInAscendingOrderKeepingTheGivenOrderOfTies)
{
    Journal journal;
    // The stages are given out of order as 30, 10, 20, 10. The two at 10 must stay a1 before a2,
    // so the ordering has to be stable.
    ApplicationSession session({L"--orvex-core-db=/unused"},
                               StartupOnly({Stage(30, L"c", journal), Stage(10, L"a1", journal),
                                            Stage(20, L"b", journal), Stage(10, L"a2", journal)}));
    EXPECT_THAT(journal.entries, testing::ElementsAre(L"a1", L"a2", L"b", L"c"));
    EXPECT_THAT(session.Arguments(), testing::ElementsAre(L"--orvex-core-db=/unused"));
    EXPECT_FALSE(session.PayloadRoot().empty());
}

// A failing area is recorded and reset; the stages that need it are skipped, the
// others still run. Standard and other exceptions are treated alike.
TEST(SessionStartup, RecordsAFailedAreaAndSkipsOnlyTheStagesThatNeedIt)
{
    struct Case
    {
        const char* name;
        std::function<void()> failure;
    };
    // An int is not derived from std::exception, so a handler for standard exceptions alone would
    // let the second case escape the constructor.
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("graphics device lost"); }},
        {"other exception", [] { throw 42; }},
    };
    for (const Case& item : cases)
    {
        Journal journal;
        // Only Graphics fails. Stage 2 needs Core, which has no stage here and has not failed, so
        // it runs. Stage 3 needs Graphics and is skipped. Stage 4 needs Graphics and Audio, and
        // one failed area is enough to skip it.
        ApplicationSession session(
            {},
            StartupOnly(
                {Throwing(1, L"Graphics", journal, StartupArea::Graphics, StartupFailurePolicy::Record, item.failure),
                 Stage(2, L"recording marks", journal, StartupArea::Output, {StartupArea::Core}),
                 Stage(3, L"audio", journal, StartupArea::Audio, {StartupArea::Graphics}),
                 Stage(4, L"outputs", journal, StartupArea::Output, {StartupArea::Graphics, StartupArea::Audio})}));
        EXPECT_THAT(journal.entries, testing::ElementsAre(L"Graphics", L"reset Graphics", L"recording marks"))
            << item.name;
        const StartupOutcome& outcome = session.Outcome();
        EXPECT_TRUE(outcome.graphicsStartupFailed) << item.name;
        EXPECT_EQ(outcome.graphicsStartupMessage, L"Graphics could not start.") << item.name;
        // Audio was skipped, not tried, and a skipped stage does not mark its own area as failed.
        EXPECT_FALSE(outcome.audioStartupFailed) << item.name;
        EXPECT_FALSE(outcome.coreStartupFailed) << item.name;
        // Only a core failure fails runtime creation.
        EXPECT_EQ(Take(session.CoreStartupStatus()).code, ORVEX_RUNTIME_STATUS_SUCCESS) << item.name;
    }
}

// Swallow still runs the stage's reset and carries on with the next stage, but leaves no trace in
// the outcome.
TEST(SessionStartup, SwallowedFailuresAreResetButNotRecorded)
{
    Journal journal;
    ApplicationSession session(
        {}, StartupOnly({Throwing(1, L"Motion", journal, StartupArea::None, StartupFailurePolicy::Swallow,
                                  [] { throw std::runtime_error("no templates"); }),
                         Stage(2, L"providers", journal, StartupArea::SourceProviders)}));
    EXPECT_THAT(journal.entries, testing::ElementsAre(L"Motion", L"reset Motion", L"providers"));
    const StartupOutcome& outcome = session.Outcome();
    // The throwing stage names no area, so the loop checks that its failure was not booked under
    // one of the listed areas either.
    for (const StartupArea area :
         {StartupArea::Operations, StartupArea::Core, StartupArea::Graphics, StartupArea::Audio, StartupArea::Output,
          StartupArea::Replay, StartupArea::Guest, StartupArea::Integrations, StartupArea::SourceProviders})
    {
        EXPECT_FALSE(outcome.Failed(area)) << static_cast<int>(area);
    }
}

// Propagate lets the original exception type out of the constructor. The missing "reset" and
// "after" entries show that neither the reset nor the next stage ran.
TEST(SessionStartup, PropagatedFailuresLeaveTheConstructorWithoutReset)
{
    Journal journal;
    EXPECT_THROW(ApplicationSession({}, StartupOnly({Throwing(1, L"Late services", journal, StartupArea::Operations,
                                                              StartupFailurePolicy::Propagate,
                                                              [] { throw std::logic_error("health worker"); }),
                                                     Stage(2, L"after", journal)})),
                 std::logic_error);
    EXPECT_THAT(journal.entries, testing::ElementsAre(L"Late services"));
}

TEST(SessionStartup, StagesReportFailuresWithoutThrowing)
{
    StartupStage replay;
    replay.order = 1;
    // The stage leaves its own area unset and names Replay only in the call, so gating must follow
    // the reported area and not just the area of the stage.
    replay.run = [](StartupContext& context) { context.Fail(StartupArea::Replay, L"Replay could not start."); };
    Journal journal;
    ApplicationSession session(
        {}, StartupOnly({replay, Stage(2, L"guest", journal, StartupArea::Guest, {StartupArea::Replay})}));
    EXPECT_TRUE(session.Outcome().replayStartupFailed);
    EXPECT_EQ(session.Outcome().replayStartupMessage, L"Replay could not start.");
    // The guest stage is the only one that writes to the journal, so an empty journal means it was
    // skipped.
    EXPECT_TRUE(journal.entries.empty());
}

// A core failure fails creation: code 8 with the user's sentence, and a diagnostic
// report that keeps the technical detail out of the status.
TEST(SessionStartup, ACoreFailureFailsCreationAndWritesADiagnosticReport)
{
    // The capture has to be in place before the session is built, as the failure happens inside
    // the constructor.
    ScopedCapture capture;
    Journal journal;
    // The failure splits into two texts: failureMessage becomes the core message and the
    // exception's what() becomes the detail. The graphics stage requires Core and is therefore
    // skipped.
    ApplicationSession session(
        {}, StartupOnly({Throwing(5, L"Core", journal, StartupArea::Core, StartupFailurePolicy::Record,
                                  [] { throw std::runtime_error("Stage=Workspace.Load; disk full"); }),
                         Stage(8, L"graphics", journal, StartupArea::Graphics, {StartupArea::Core})}));
    const StartupOutcome& outcome = session.Outcome();
    EXPECT_TRUE(outcome.coreStartupFailed);
    EXPECT_EQ(outcome.coreStartupMessage, L"Core could not start.");
    EXPECT_EQ(outcome.coreStartupDetail, L"Stage=Workspace.Load; disk full");
    EXPECT_THAT(journal.entries, testing::ElementsAre(L"Core", L"reset Core"));

    const Outcome status = Take(session.CoreStartupStatus());
    EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_FAILED);
    // The status carries a fixed sentence of its own, not the stage's failureMessage and not the
    // exception text.
    EXPECT_EQ(status.message, L"OrvexStudio could not open the workspace data. Open diagnostic reports for details.");
    const auto reports = capture->Reports();
    // Stops the test here if the count is wrong, since the checks below index the first report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].category, L"Startup");
    EXPECT_EQ(reports[0].component, L"Core");
    EXPECT_EQ(reports[0].operation, L"Create application session");
    // The report holds both the stage's message and the technical detail that the status leaves
    // out.
    EXPECT_THAT(reports[0].message, testing::HasSubstr(L"Core could not start."));
    EXPECT_THAT(reports[0].message, testing::HasSubstr(L"disk full"));
}

TEST(SessionStartup, CoreFailuresReportedByTheStageKeepTheirDetailAndNativeError)
{
    StartupStage core;
    core.order = 5;
    core.area = StartupArea::Core;
    // FailCore passes the message, the detail and the native error separately. The 5 must arrive
    // as its own field, unaffected by the 2 inside the text, and the detail stays verbatim down to
    // its empty "; ;" part.
    core.run = [](StartupContext& context)
    { context.FailCore(L"The workspace could not be opened.", L"CoreErrorCode=2; ; Database=/tmp/x.db", 5); };
    ApplicationSession session({}, StartupOnly({core}));
    EXPECT_EQ(session.Outcome().coreStartupNativeError, 5u);
    EXPECT_EQ(session.Outcome().coreStartupDetail, L"CoreErrorCode=2; ; Database=/tmp/x.db");
    EXPECT_EQ(Take(session.CoreStartupStatus()).code, ORVEX_RUNTIME_STATUS_FAILED);
}

// The status depends on a recorded core failure, not on a core stage having run, so empty tables
// count as success.
TEST(SessionStartup, WithoutAnyRowNothingFailsAndNothingIsTimed)
{
    ScopedCapture capture;
    ApplicationSession session({}, ApplicationSessionTables{});
    EXPECT_EQ(Take(session.CoreStartupStatus()).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(capture->Events(L"Startup timing").empty());
    EXPECT_TRUE(capture->Reports().empty());
}

// Marks log the time since the previous mark; a mark inside a skipped stage is not
// taken, so the next one covers the skipped time.
TEST(SessionStartup, TimingMarksLogTheirLabelAndWholeMilliseconds)
{
    ScopedCapture capture;
    StartupStage audio;
    audio.order = 11;
    // Graphics fails at order 8, so this stage at 11 is skipped together with the mark inside it.
    audio.requiredAreas = {StartupArea::Graphics};
    audio.run = [](StartupContext& context) { context.Mark(L"Audio device and resampler"); };
    StartupStage graphics;
    graphics.order = 8;
    graphics.run = [](StartupContext& context) { context.Fail(StartupArea::Graphics, L"Graphics could not start."); };

    // In order of execution: mark at 6, failure at 8, mark at 9, skipped stage at 11, mark at 12.
    // That leaves three events. The marks require no area, so the graphics failure does not stop
    // them.
    ApplicationSession session({}, StartupOnly({StartupTimingMark(6, L"Core and provider discovery"), graphics,
                                                StartupTimingMark(9, L"Graphics and diagnostic settings"), audio,
                                                StartupTimingMark(12, L"Saved audio configuration")}));
    // The events are kept in a local because the match results below hold iterators into the
    // message strings.
    const auto events = capture->Events(L"Startup timing");
    ASSERT_EQ(events.size(), 3u);
    // Accepts a label and a whole number without leading zeros: "0 ms" and "12 ms" match, "012 ms"
    // and "1.5 ms" do not.
    const std::wregex shape(LR"(^(.+): (0|[1-9][0-9]*) ms$)");
    const std::vector<std::wstring> labels{L"Core and provider discovery", L"Graphics and diagnostic settings",
                                           L"Saved audio configuration"};
    for (std::size_t index = 0; index < events.size(); ++index)
    {
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(events[index].message, match, shape)) << index;
        EXPECT_EQ(match[1].str(), labels[index]);
        EXPECT_EQ(events[index].level, Ops::DiagnosticLogLevel::Info);
    }
}

TEST(SessionStartup, AFailedTimingMarkLeavesTheConstructor)
{
    StartupStage mark = StartupTimingMark(1, L"Broken mark");
    // Only the callback is replaced, so the row keeps the failure policy StartupTimingMark gave
    // it, and that policy must let the exception through.
    mark.run = [](StartupContext&) { throw std::bad_alloc(); };
    EXPECT_THROW(ApplicationSession({}, StartupOnly({mark})), std::bad_alloc);
}

TEST(SessionDesignerSurface, SettingsStartNotValidAndStretchedAtBicubicQuality)
{
    // A const object without an initializer compiles only if the type supplies its own defaults.
    const Orvex::Native::Runtime::ApplicationSession::MotionDesignerSurfaceRenderSettings surface;
    EXPECT_FALSE(surface.Valid);
    EXPECT_EQ(surface.OutputWidth, 0u);
    EXPECT_EQ(surface.FrameRateNumerator, 0u);
    EXPECT_TRUE(surface.FrameType.empty());
    // These two defaults are not zero, so clearing the struct to zero would not restore its
    // initial state.
    EXPECT_EQ(surface.ResizePolicy, 4u);
    EXPECT_EQ(surface.ScaleQuality, 1u);
}
