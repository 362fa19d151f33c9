#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/ops/CrashDumpService.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Ops = Orvex::Native::Runtime::Ops;

using OrvexSessionTest::CapturingSink;

class ThrowingSink : public Ops::DiagnosticSink
{
public:
    void Event(Ops::DiagnosticLogLevel, const std::wstring&, const std::wstring&) override
    {
        throw std::runtime_error("log is full");
    }
    void Breadcrumb(const std::wstring&, const std::wstring&, const std::wstring&, std::uint64_t,
                    std::uint64_t) override
    {
        throw 3;
    }
    void Report(const Ops::CrashDiagnosticRecord&) override { throw std::bad_alloc(); }
};

class ExportWrapper : public ::testing::Test
{
protected:
    void SetUp() override { previous_ = Ops::CrashDumpService::InstallSink(sink_); }
    void TearDown() override { Ops::CrashDumpService::InstallSink(previous_); }

    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
    std::shared_ptr<Ops::DiagnosticSink> previous_;
};

struct AreaException : std::runtime_error
{
    AreaException() : std::runtime_error("graphics device lost at C:\\path") {}
};

struct NotAnException
{
    int value = 5;
};

void ThrowKind(int kind)
{
    switch (kind)
    {
    case 0:
        throw std::bad_alloc();
    case 1:
        throw std::runtime_error("Database file /home/user/x is locked");
    case 2:
        throw AreaException();
    case 3:
        throw NotAnException();
    default:
        throw 42;
    }
}

std::u16string Text(const OrvexRuntimeOwnedString& value)
{
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

TEST_F(ExportWrapper, EveryCaughtFailureBecomesTheSameBoundaryStatusAndOneEvent)
{
    for (int kind = 0; kind < 5; ++kind)
    {
        OrvexRuntimeStatus status = GuardStatusExport(
            [&]() -> OrvexRuntimeStatus
            {
                ThrowKind(kind);
                return OkStatus();
            });
        EXPECT_EQ(status.size, 184u) << kind;
        EXPECT_EQ(status.code, 8u) << kind;
        EXPECT_EQ(status.category, 255u) << kind;
        EXPECT_EQ(status.severity, 3u) << kind;
        EXPECT_EQ(status.recoverability, 2u) << kind;
        EXPECT_EQ(Text(status.message), u"The operation could not be completed.") << kind;
        EXPECT_EQ(Text(status.component), u"Orvex") << kind;
        EXPECT_EQ(status.operation.length, 0u) << kind;
        EXPECT_NE(status.correlationId, 0u) << kind;
        DisposeRuntimeStatus(status);
    }
    const auto events = sink_->Events();
    ASSERT_EQ(events.size(), 5u);
    for (const auto& event : events)
    {
        EXPECT_EQ(event.level, Ops::DiagnosticLogLevel::Info);
        EXPECT_EQ(event.category, L"Application");
        EXPECT_EQ(event.message, L"An operation could not be completed.");
    }
}

TEST_F(ExportWrapper, SuccessReturnsTheImplementationsRecordUntouchedAndLogsNothing)
{
    OrvexRuntimeStatus status = GuardStatusExport([] { return MakeStatus(4, L"Layout was not found."); });
    EXPECT_EQ(status.code, 4u);
    EXPECT_EQ(Text(status.message), u"Layout was not found.");
    DisposeRuntimeStatus(status);
    EXPECT_EQ(GuardValueExport([] { return 7u; }), 7u);
    int calls = 0;
    GuardVoidExport([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sink_->Events().empty());
}

TEST_F(ExportWrapper, VoidAndValueExportsReturnNormallyAndZeroOnFailure)
{
    for (int kind = 0; kind < 5; ++kind)
    {
        GuardVoidExport([&] { ThrowKind(kind); });
        EXPECT_EQ(GuardValueExport(
                      [&]() -> std::uint32_t
                      {
                          ThrowKind(kind);
                          return 9;
                      }),
                  0u);
        EXPECT_FALSE(GuardValueExport(
            [&]() -> bool
            {
                ThrowKind(kind);
                return true;
            }));
    }
    EXPECT_EQ(sink_->Events().size(), 15u);
}

TEST_F(ExportWrapper, AFailureOverwritesWhatTheImplementationStartedToWrite)
{
    OrvexRuntimeStatus status = GuardStatusExport(
        []() -> OrvexRuntimeStatus
        {
            OrvexRuntimeStatus partial = MakeStatus(3, L"Taken.");
            DisposeRuntimeStatus(partial);
            throw std::logic_error("late");
        });
    EXPECT_EQ(status.code, 8u);
    DisposeRuntimeStatus(status);
}

TEST(DiagnosticSink, WithoutASinkNothingIsRecordedAndNothingThrows)
{
    auto previous = Ops::CrashDumpService::InstallSink(nullptr);
    Ops::CrashDumpService::AppendDiagnosticEvent(L"Application", L"Dropped.");
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Startup", L"Core", L"Dropped.", 1, 2);
    Ops::CrashDumpService::WriteDiagnosticReport({});
    OrvexRuntimeStatus status = GuardStatusExport([]() -> OrvexRuntimeStatus { throw 1; });
    EXPECT_EQ(status.code, 8u);
    DisposeRuntimeStatus(status);
    Ops::CrashDumpService::InstallSink(previous);
}

TEST(DiagnosticSink, ForwardsEveryFormAndSwallowsASinksOwnFailures)
{
    auto sink = std::make_shared<CapturingSink>();
    auto previous = Ops::CrashDumpService::InstallSink(sink);
    Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Broadcast", L"Check it.");
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Startup", L"Core initialization", L"Stage=Core.Open", 3, 4);
    Ops::CrashDiagnosticRecord record;
    record.category = L"Startup";
    record.component = L"Core";
    record.fatal = true;
    Ops::CrashDumpService::WriteDiagnosticReport(record);
    EXPECT_EQ(Ops::CrashDumpService::InstallSink(std::make_shared<ThrowingSink>()), sink);

    Ops::CrashDumpService::AppendDiagnosticEvent(L"Application", L"Swallowed.");
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"a", L"b", L"c", 0, 0);
    Ops::CrashDumpService::WriteDiagnosticReport(record);
    OrvexRuntimeStatus status = GuardStatusExport([]() -> OrvexRuntimeStatus { throw std::bad_alloc(); });
    EXPECT_EQ(status.code, 8u);
    DisposeRuntimeStatus(status);
    Ops::CrashDumpService::InstallSink(previous);

    const auto events = sink->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, Ops::DiagnosticLogLevel::Warning);
    EXPECT_EQ(events[0].category, L"Broadcast");
    EXPECT_EQ(sink->Breadcrumbs(), std::vector<std::wstring>{L"Startup|Core initialization|Stage=Core.Open|3|4"});
    ASSERT_EQ(sink->Reports().size(), 1u);
    EXPECT_EQ(sink->Reports()[0].component, L"Core");
    EXPECT_TRUE(sink->Reports()[0].fatal);
}

TEST(DiagnosticSink, NamesSeveritiesAndRecoverabilities)
{
    EXPECT_STREQ(Ops::SeverityName(1), L"Info");
    EXPECT_STREQ(Ops::SeverityName(2), L"Warning");
    EXPECT_STREQ(Ops::SeverityName(3), L"Error");
    EXPECT_STREQ(Ops::SeverityName(4), L"Fatal");
    EXPECT_STREQ(Ops::RecoverabilityName(1), L"AbandonOperation");
    EXPECT_STREQ(Ops::RecoverabilityName(2), L"AbandonOperation");
    EXPECT_STREQ(Ops::RecoverabilityName(3), L"Recoverable");
    EXPECT_STREQ(Ops::RecoverabilityName(4), L"RestartRequired");
    EXPECT_STREQ(Ops::RecoverabilityName(5), L"Fatal");
    EXPECT_STREQ(Ops::RecoverabilityName(0), L"AbandonOperation");
}

// The bare record when not even the failure status can be allocated: the helper
// program makes every allocation fail while the guard runs.
TEST(ExportWrapperOutOfMemory, AnswersTheBareFailureRecord)
{
    const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/I_allocation_failure_main";
    const int result = std::system(program.c_str());
    ASSERT_NE(result, -1);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0);
}

} // namespace
