/*
 * Checks how a provider result turns into the runtime status a caller sees, and when the
 * conversion also files a diagnostic report. The fixture puts a capturing sink into
 * CrashDumpService for the length of a test, so a test converts a result, inspects the status and
 * then looks at what the sink collected. A status carries its own message text and is disposed
 * once the test has read it.
 */
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SourceProviderStatus.h"
#include "runtime/ops/CrashDumpService.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Ops = Orvex::Native::Runtime::Ops;
using OrvexSessionTest::CapturingSink;

// A null data pointer reads as empty text and never reaches the string constructor. The length is
// passed along, so the text is not searched for a terminator.
std::u16string Text(const OrvexRuntimeOwnedString& value)
{
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

class SourceProviderStatus : public ::testing::Test
{
protected:
    // The sink that was installed before is kept in previous_ and put back by TearDown, so reports
    // from later tests do not land here.
    void SetUp() override { previous_ = Ops::CrashDumpService::InstallSink(sink_); }
    void TearDown() override { Ops::CrashDumpService::InstallSink(previous_); }

    std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
    std::shared_ptr<Ops::DiagnosticSink> previous_;
};

TEST_F(SourceProviderStatus, SuccessIsThePlainSuccessStatus)
{
    OrvexRuntimeStatus status = SourceProviderResultToRuntimeStatus(Providers::OkProviderResult());
    EXPECT_EQ(status.code, 0u);
    EXPECT_EQ(status.correlationId, 0u);
    EXPECT_TRUE(Text(status.message).empty());
    EXPECT_TRUE(sink_->Reports().empty());
    DisposeRuntimeStatus(status);
}

TEST_F(SourceProviderStatus, FailuresShowTheirKeysTextOrTheirMessageAsAnAbandonableError)
{
    struct Case
    {
        Providers::SourceProviderResult result;
        std::u16string message;
    };
    Providers::SourceProviderResult plain;
    plain.code = 4;
    plain.message = L"Source is no longer available.";
    Providers::SourceProviderResult keyed;
    keyed.code = 1;
    keyed.message = L"stale text";
    // With both a message and a key set, the key decides: "stale text" must not show up in the
    // status.
    keyed.messageKey = L"native.6d6fc271c11dd5e7";
    const Case cases[] = {
        {plain, u"Source is no longer available."},
        {keyed, u"Source command is unavailable."},
    };
    for (const Case& entry : cases)
    {
        OrvexRuntimeStatus status = SourceProviderResultToRuntimeStatus(entry.result);
        EXPECT_EQ(status.code, entry.result.code);
        EXPECT_EQ(Text(status.message), entry.message);
        EXPECT_EQ(status.severity, ORVEX_RUNTIME_SEVERITY_ERROR);
        EXPECT_EQ(status.recoverability, ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
        DisposeRuntimeStatus(status);
    }
    // Without a diagnostic there is nothing to report.
    EXPECT_TRUE(sink_->Reports().empty());
}

TEST_F(SourceProviderStatus, AnExceptionIsReportedWithItsDiagnosticWhichTheStatusNeverShows)
{
    const Providers::SourceProviderResult result =
        Providers::ExceptionResult("creation", std::runtime_error("decoder exploded at /tmp/x"));
    OrvexRuntimeStatus status = SourceProviderResultToRuntimeStatus(result);
    EXPECT_EQ(status.code, 8u);
    // The caller gets some text, but not the exception's own words; those are looked for in the
    // captured report below.
    const std::u16string shown = Text(status.message);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown.find(u"exploded"), std::u16string::npos);

    const std::vector<Ops::CrashDiagnosticRecord> reports = sink_->Reports();
    // A fatal check, because reports[0] is read next and an empty list has no such element.
    ASSERT_EQ(reports.size(), 1u);
    const Ops::CrashDiagnosticRecord& report = reports[0];
    EXPECT_EQ(report.component, L"Source");
    EXPECT_EQ(report.operation, L"Source lifecycle");
    EXPECT_NE(report.message.find(L"creation: decoder exploded at /tmp/x"), std::wstring::npos);
    EXPECT_EQ(report.severity, 3u);
    EXPECT_EQ(report.recoverability, 2u);
    DisposeRuntimeStatus(status);
}

} // namespace
