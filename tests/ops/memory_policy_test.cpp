// Memory policy: the byte formatter, saved settings, checks and the evaluation of a
// sample.

#include "runtime/core/CoreSession.h"
#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::MemoryPolicy;
using RuntimeOps::MemoryPolicyLevel;
using RuntimeOps::MemoryUsageSample;
using RuntimeOps::OperationsService;
using RuntimeOps::OperationsSeverity;

// One gigabyte here means 1024 * 1024 * 1024 bytes, the unit that the formatter and the limits
// count in.
constexpr std::uint64_t kGiB = 1073741824ULL;

// Builds a sample in which all figures are present. The footprint and the physical memory are what
// the tests vary, and a test for missing figures clears one of the flags afterwards.
MemoryUsageSample Complete(std::uint64_t footprint, std::uint64_t physical)
{
    MemoryUsageSample sample;
    sample.processMemoryAvailable = true;
    sample.systemMemoryAvailable = true;
    sample.processFootprintBytes = footprint;
    sample.residentBytes = footprint;
    sample.physicalMemoryBytes = physical;
    sample.availableMemoryBytes = physical / 2;
    return sample;
}

TEST(MemoryPolicy, BytesAreWrittenInWholeMegabytesBelowAGigabyteAndTenthsAbove)
{
    // Below a gigabyte the value is rounded up, so one byte is 1 MB and one byte short of a
    // gigabyte is 1024 MB. From there on it goes to the nearest tenth. The step from 1.9 to 2.0
    // lies at 0.95 * 1073741824 = 1020054732.8, between the last two rows.
    const struct
    {
        std::uint64_t bytes;
        std::wstring text;
    } cases[] = {
        {0, L"0 MB"},
        {1, L"1 MB"},
        {1048577, L"2 MB"},
        {1073741823, L"1024 MB"},
        {kGiB, L"1.0 GB"},
        {5 * kGiB, L"5.0 GB"},
        {kGiB + 1020054732, L"1.9 GB"},
        {kGiB + 1020054733, L"2.0 GB"},
    };
    for (const auto& item : cases)
    {
        EXPECT_EQ(RuntimeOps::FormatMemoryBytes(item.bytes), item.text) << item.bytes;
    }
}

TEST(MemoryPolicy, TheDefaultPolicyTakesTheSmallerOfTenPercentAndFiveGigabytes)
{
    // Footprint exactly at the warning threshold (the ceiling of 75 percent) reaches it.
    const MemoryUsageSample sample = Complete(1288490189, 16 * kGiB);
    const RuntimeOps::MemoryPolicySnapshot at = OperationsService::EvaluateMemoryPolicy(MemoryPolicy{}, sample);
    EXPECT_EQ(at.limitBytes, 1717986918U);
    EXPECT_EQ(at.level, MemoryPolicyLevel::Warning);
    EXPECT_EQ(at.severity, OperationsSeverity::Attention);
    EXPECT_EQ(at.limitText, L"Information limit: 1.6 GB.");
    // One byte less stays below the threshold, which fixes the direction of the rounding.
    const RuntimeOps::MemoryPolicySnapshot below =
        OperationsService::EvaluateMemoryPolicy(MemoryPolicy{}, Complete(1288490188, 16 * kGiB));
    EXPECT_EQ(below.level, MemoryPolicyLevel::Normal);
    EXPECT_EQ(below.severity, OperationsSeverity::Normal);
    EXPECT_EQ(below.summary, L"Orvex memory use is within the configured information range.");

    // Invalid custom numbers are ignored while the default policy is chosen.
    MemoryPolicy ignored;
    ignored.percentOfSystemMemory = 0;
    ignored.fixedLimitBytes = 0;
    // Evaluation does not look at the custom fields while the default is chosen. Validation does,
    // and refuses the same policy in the next line, so the two must not be taken for one check.
    EXPECT_EQ(OperationsService::EvaluateMemoryPolicy(ignored, sample).limitBytes, 1717986918U);
    EXPECT_EQ(EnglishText(OperationsService::ValidateMemoryPolicy(ignored)), L"Memory policy limits are invalid.");
}

TEST(MemoryPolicy, ACustomPolicyIsJudgedAgainstItsOwnLimitsAndLevels)
{
    MemoryPolicy fixed;
    fixed.useDefaultPolicy = false;
    fixed.fixedLimitBytes = 5 * kGiB;
    // A percentage of 0 switches that limit off instead of setting a limit of nothing, so 5 GB
    // alone applies.
    fixed.percentOfSystemMemory = 0;
    const RuntimeOps::MemoryPolicySnapshot normal =
        OperationsService::EvaluateMemoryPolicy(fixed, Complete(kGiB, 64 * kGiB));
    // Usage is counted in hundredths of a percent: 1 GB of 5 GB is 2000 out of 10000.
    EXPECT_EQ(normal.usageBasisPoints, 2000U);
    EXPECT_EQ(normal.usageText, L"Orvex memory use: 1.0 GB of 5.0 GB (20%).");
    EXPECT_EQ(normal.level, MemoryPolicyLevel::Normal);

    // Against 5 GB the rows stand at 80, 92 and 100 percent. High use has a level of its own but
    // shares the severity of a warning, so the severity alone does not tell the two apart.
    const struct
    {
        std::uint64_t footprint;
        MemoryPolicyLevel level;
        OperationsSeverity severity;
    } levels[] = {
        {4 * kGiB, MemoryPolicyLevel::Warning, OperationsSeverity::Attention},
        {static_cast<std::uint64_t>(4.6 * kGiB), MemoryPolicyLevel::HighUse, OperationsSeverity::Attention},
        {5 * kGiB, MemoryPolicyLevel::Critical, OperationsSeverity::Critical},
    };
    for (const auto& item : levels)
    {
        const auto judged = OperationsService::EvaluateMemoryPolicy(fixed, Complete(item.footprint, 64 * kGiB));
        EXPECT_EQ(judged.level, item.level) << item.footprint;
        EXPECT_EQ(judged.severity, item.severity) << item.footprint;
    }

    MemoryPolicy none = fixed;
    // Both limits are now 0, so there is nothing to judge against. The answer is Unavailable and
    // not a critical level against a limit of zero.
    none.fixedLimitBytes = 0;
    const auto unavailable = OperationsService::EvaluateMemoryPolicy(none, Complete(kGiB, 64 * kGiB));
    EXPECT_EQ(unavailable.level, MemoryPolicyLevel::Unavailable);
    EXPECT_EQ(unavailable.limitText, L"Memory information limit is unavailable.");

    // Process figures missing: unavailable, but the limit is still shown.
    MemoryUsageSample noProcess = Complete(kGiB, 16 * kGiB);
    noProcess.processMemoryAvailable = false;
    // The limit comes from the system's memory and the policy, so it can be worked out without the
    // process figures: ten percent of 16 GB is again 1.6 GB.
    const auto missing = OperationsService::EvaluateMemoryPolicy(MemoryPolicy{}, noProcess);
    EXPECT_EQ(missing.level, MemoryPolicyLevel::Unavailable);
    EXPECT_EQ(missing.severity, OperationsSeverity::Attention);
    EXPECT_EQ(missing.limitText, L"Information limit: 1.6 GB.");
    EXPECT_EQ(missing.workingMemoryText, L"Working memory information is unavailable.");

    // System figures missing: the fixed limit still judges, with the incomplete sentence.
    MemoryUsageSample noSystem = Complete(kGiB, 0);
    noSystem.systemMemoryAvailable = false;
    const auto incomplete = OperationsService::EvaluateMemoryPolicy(MemoryPolicy{}, noSystem);
    // Ten percent cannot be worked out without the physical memory, so the fixed 5 GB remains. 1
    // GB is 20 percent of it and the level is Normal, but the severity rises to Attention because
    // the sample is incomplete.
    EXPECT_EQ(incomplete.limitBytes, 5 * kGiB);
    EXPECT_EQ(incomplete.level, MemoryPolicyLevel::Normal);
    EXPECT_EQ(incomplete.severity, OperationsSeverity::Attention);
    EXPECT_EQ(incomplete.availableMemoryText, L"Available system memory information is unavailable.");
}

TEST(MemoryPolicy, SavedSettingsAndPoliciesAreCheckedInOrder)
{
    const std::wstring saved = L"Saved memory information settings are invalid.";
    const std::wstring limits = L"Memory policy limits are invalid.";
    const std::wstring levels = L"Memory policy levels must increase from warning to high-use to critical.";
    // Starts from the default settings and changes just what a row is about, so each refusal has a
    // single cause.
    const auto setting = [](auto change)
    {
        RuntimeOps::SavedMemorySettings settings;
        change(settings);
        return settings;
    };
    // The ranges of the saved numbers are checked first, then that some limit is left, then the
    // order of the levels. A warning of 0 passes the range check and fails at the levels, and 1024
    // GB is the largest size accepted.
    const struct
    {
        RuntimeOps::SavedMemorySettings settings;
        std::wstring refusal;
    } cases[] = {
        {setting([](auto& s) { s.fixedLimitGigabytes = 1025; }), saved},
        {setting([](auto& s) { s.fixedLimitGigabytes = -1; }), saved},
        {setting([](auto& s) { s.criticalPercent = 101; }), saved},
        {setting(
             [](auto& s)
             {
                 s.fixedLimitGigabytes = 0;
                 s.percentOfSystemMemory = 0;
             }),
         limits},
        {setting([](auto& s) { s.warningPercent = 0; }), levels},
        {setting([](auto& s) { s.warningPercent = 90; }), levels},
        {setting([](auto& s) { s.fixedLimitGigabytes = 1024; }), L""},
    };
    for (const auto& item : cases)
    {
        MemoryPolicy policy;
        // An odd value that none of the rows would produce, so it shows whether the policy was
        // written to.
        policy.fixedLimitBytes = 123;
        const RuntimeOps::OperationsResult result = RuntimeOps::ApplySavedMemorySettings(item.settings, policy);
        EXPECT_EQ(EnglishText(result), item.refusal);
        // Numbers out of range are refused before the policy is touched. For the two later
        // refusals nothing is promised here about what the policy holds.
        if (item.refusal == saved)
        {
            EXPECT_EQ(policy.fixedLimitBytes, 123U);
        }
    }
}

TEST(MemoryPolicy, TheSavedSettingsAreReadFromTheCoreSession)
{
    TemporaryFolder folder;
    ScopedEnvironment environment;
    // Set before the core is created, so data looked up under this variable stays inside the
    // temporary folder.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    Orvex::Native::Core::CoreSession core([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                                          [](const Orvex::Native::Core::SourceDefinitionRecord&) { return 0U; });
    MemoryPolicy policy;
    // A core that has not been opened gives a failure, and defaults are not passed off as settings
    // that were read.
    EXPECT_EQ(RuntimeOps::ReadMemoryPolicyFromCore(core, policy).code, RuntimeOps::OperationsCode::Failed);

    ASSERT_TRUE(core.Open(folder.Path() / "core.db").Succeeded());
    using Orvex::Native::Core::SettingValue;
    // Three settings are saved and the others left out, so the read has to mix saved values with
    // defaults.
    ASSERT_TRUE(core.SetSettingValue(L"memory.useDefaultPolicy", SettingValue::Boolean(false)).Succeeded());
    ASSERT_TRUE(core.SetSettingValue(L"memory.fixedLimitGigabytes", SettingValue::Int64(8)).Succeeded());
    ASSERT_TRUE(core.SetSettingValue(L"memory.warningPercent", SettingValue::Int64(60)).Succeeded());
    ASSERT_TRUE(RuntimeOps::ReadMemoryPolicyFromCore(core, policy).Succeeded());
    EXPECT_FALSE(policy.useDefaultPolicy);
    // The setting is saved in gigabytes and the policy holds bytes, so the 8 is multiplied on the
    // way.
    EXPECT_EQ(policy.fixedLimitBytes, 8 * kGiB);
    EXPECT_EQ(policy.warningPercent, 60U);
    // This percentage was never saved, so the 100 is the default.
    EXPECT_EQ(policy.criticalPercent, 100U);

    // Levels that do not increase are refused as a policy.
    ASSERT_TRUE(core.SetSettingValue(L"memory.warningPercent", SettingValue::Int64(95)).Succeeded());
    // The core stores 95 without objection, because it does not compare settings with each other.
    // The order of the levels is checked when the policy is read, so a caller must expect a
    // refusal there.
    EXPECT_EQ(EnglishText(RuntimeOps::ReadMemoryPolicyFromCore(core, policy)),
              L"Memory policy levels must increase from warning to high-use to critical.");
}

} // namespace
} // namespace Orvex::Tests::Ops
