// Memory policy: the saved settings, their checks, the evaluation of one memory
// sample and the byte formatter.

#include "runtime/ops/MemoryPolicy.h"

#include "foundation/platform/ProcessFacts.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsService.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Judges one sample of memory use against a limit and words the outcome for display. Saved numbers
// come from the core session, pass a range check, are converted to bytes and then go through
// ValidateMemoryPolicy. Evaluation validates the policy again, takes the smaller of the fixed and
// the percentage limit, and compares the process footprint with three thresholds in bytes.
// SampleMemoryPolicy only fetches live figures and hands them to EvaluateMemoryPolicy, which works
// from its arguments alone and so gives the same answer for the same sample.
constexpr std::uint64_t kMegabyte = 1048576ULL;
constexpr std::uint64_t kGigabyte = 1073741824ULL;

OperationsResult InvalidSavedSettings()
{
    return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.cff693cd1e5ce00c");
}

// Ceiling of limit x percent / 100 without overflow.
std::uint64_t Threshold(std::uint64_t limit, std::uint32_t percent) noexcept
{
    // Splitting the limit into hundreds and a remainder keeps the products small, given a percent
    // of at most 100. For a limit of 250 and 75 percent: 75 * 2 = 150, plus (75 * 50 + 99) / 100 =
    // 38, gives 188, the exact 187.5 rounded up.
    return percent * (limit / 100) + (percent * (limit % 100) + 99) / 100;
}

OperationsResult ReadInt64(const Core::CoreSession& core, std::wstring_view key, std::int64_t& value)
{
    Core::SettingValue setting;
    const Core::CoreResult read = core.GetSettingValue(key, setting);
    if (read.Failed())
    {
        // The core session's localization key wins over its literal text; the text is used only
        // when there is no key.
        return read.messageKey.empty() ? OperationsResult::Text(OperationsCode::Failed, read.message)
                                       : OperationsResult::Key(OperationsCode::Failed, read.messageKey);
    }
    if (setting.kind != Core::SettingValueKind::Int64)
    {
        return OperationsResult::Text(OperationsCode::Failed, L"Native Core setting was not an int64 value.");
    }
    value = setting.int64Value;
    return OperationsResult::Ok();
}

} // namespace

std::wstring FormatMemoryBytes(std::uint64_t bytes)
{
    if (bytes < kGigabyte)
    {
        // A started megabyte counts as a whole one: 1 byte gives "1 MB", 0 bytes give "0 MB".
        return std::to_wstring(bytes / kMegabyte + (bytes % kMegabyte != 0 ? 1 : 0)) + L" MB";
    }
    const std::uint64_t whole = bytes / kGigabyte;
    // Half a gigabyte is added before the division to round to the nearest tenth. For 1610612736
    // bytes the remainder is 536870912, and (5368709120 + 536870912) / 1073741824 gives 5, hence
    // "1.5 GB".
    const std::uint64_t tenths = ((bytes % kGigabyte) * 10 + kGigabyte / 2) / kGigabyte;
    // Rounding can carry into the whole part: one byte less than 2 GB gives whole 1 and tenths 10,
    // which must read "2.0 GB" and not "1.10 GB".
    if (tenths == 10)
    {
        return std::to_wstring(whole + 1) + L".0 GB";
    }
    return std::to_wstring(whole) + L"." + std::to_wstring(tenths) + L" GB";
}

OperationsResult ApplySavedMemorySettings(const SavedMemorySettings& saved, MemoryPolicy& policy)
{
    // Stored before the range check, so the user's choice of the default policy takes effect even
    // when the saved numbers are refused.
    policy.useDefaultPolicy = saved.useDefaultPolicy;
    const auto inPercent = [](std::int64_t value) { return value >= 0 && value <= 100; };
    if (saved.fixedLimitGigabytes < 0 || saved.fixedLimitGigabytes > 1024 || !inPercent(saved.percentOfSystemMemory) ||
        !inPercent(saved.warningPercent) || !inPercent(saved.pressurePercent) || !inPercent(saved.criticalPercent))
    {
        return InvalidSavedSettings();
    }
    // The check above makes the cast from a signed value lossless and bounds the product at 1024
    // GB, which fits easily in 64 bits.
    policy.fixedLimitBytes = static_cast<std::uint64_t>(saved.fixedLimitGigabytes) * kGigabyte;
    policy.percentOfSystemMemory = static_cast<std::uint32_t>(saved.percentOfSystemMemory);
    policy.warningPercent = static_cast<std::uint32_t>(saved.warningPercent);
    policy.pressurePercent = static_cast<std::uint32_t>(saved.pressurePercent);
    policy.criticalPercent = static_cast<std::uint32_t>(saved.criticalPercent);
    // Validation follows the store, so a failure here leaves the new numbers in the policy.
    // Warning and pressure both at 90 pass the range check, for example, but are refused here. The
    // numbers are checked even when the default policy is chosen.
    return OperationsService::ValidateMemoryPolicy(policy);
}

OperationsResult ReadMemoryPolicyFromCore(const Core::CoreSession& core, MemoryPolicy& policy)
{
    SavedMemorySettings saved;
    Core::SettingValue setting;
    const Core::CoreResult read = core.GetSettingValue(L"memory.useDefaultPolicy", setting);
    if (read.Failed())
    {
        return read.messageKey.empty() ? OperationsResult::Text(OperationsCode::Failed, read.message)
                                       : OperationsResult::Key(OperationsCode::Failed, read.messageKey);
    }
    if (setting.kind != Core::SettingValueKind::Boolean)
    {
        return OperationsResult::Text(OperationsCode::Failed, L"Native Core setting was not a boolean value.");
    }
    saved.useDefaultPolicy = setting.booleanValue;
    // Set before the numbers are read, so that this choice survives a failed read further down.
    policy.useDefaultPolicy = saved.useDefaultPolicy;
    const std::array<std::pair<std::wstring_view, std::int64_t*>, 5> numbers = {{
        {L"memory.fixedLimitGigabytes", &saved.fixedLimitGigabytes},
        {L"memory.percentOfSystemMemory", &saved.percentOfSystemMemory},
        {L"memory.warningPercent", &saved.warningPercent},
        {L"memory.pressurePercent", &saved.pressurePercent},
        {L"memory.criticalPercent", &saved.criticalPercent},
    }};
    // The first failed read ends the loop. The values read so far went into the local record, so
    // the numbers in the caller's policy are untouched.
    for (const auto& [key, target] : numbers)
    {
        OperationsResult number = ReadInt64(core, key, *target);
        if (number.Failed())
        {
            return number;
        }
    }
    return ApplySavedMemorySettings(saved, policy);
}

OperationsResult OperationsService::ValidateMemoryPolicy(const MemoryPolicy& policy)
{
    // Either limit may be 0, but not both, since there would be nothing to measure against.
    if (policy.fixedLimitBytes > 1024 * kGigabyte || policy.percentOfSystemMemory > 100 ||
        (policy.fixedLimitBytes == 0 && policy.percentOfSystemMemory == 0))
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.ffa9b2967858b299");
    }
    // The strict order warning < pressure < critical <= 100 bounds the pressure value as well, and
    // gives each level in EvaluateMemoryPolicy a range of its own. The defaults 75, 90 and 100
    // pass.
    if (policy.warningPercent == 0 || policy.warningPercent >= policy.pressurePercent ||
        policy.pressurePercent >= policy.criticalPercent || policy.criticalPercent > 100)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.528fd82437bd8525");
    }
    return OperationsResult::Ok();
}

MemoryPolicySnapshot OperationsService::EvaluateMemoryPolicy(const MemoryPolicy& given, const MemoryUsageSample& sample)
{
    MemoryPolicySnapshot snapshot;
    // The snapshot carries the policy that was really applied: with the default chosen, the
    // caller's own numbers do not appear in it.
    snapshot.policy = given.useDefaultPolicy ? MemoryPolicy{} : given;
    const MemoryPolicy& policy = snapshot.policy;
    snapshot.processMemoryAvailable = sample.processMemoryAvailable;
    snapshot.systemMemoryAvailable = sample.systemMemoryAvailable;
    snapshot.processFootprintBytes = sample.processFootprintBytes;
    snapshot.residentBytes = sample.residentBytes;
    snapshot.physicalMemoryBytes = sample.physicalMemoryBytes;
    snapshot.availableMemoryBytes = sample.availableMemoryBytes;
    snapshot.informationComplete = sample.processMemoryAvailable && sample.systemMemoryAvailable;

    // Stays false when the policy is invalid, the process figures are missing or no limit can be
    // worked out; the block near the end then fills in the Unavailable texts.
    bool evaluated = false;
    if (ValidateMemoryPolicy(policy).Succeeded())
    {
        std::uint64_t percentageLimit = 0;
        if (sample.systemMemoryAvailable && sample.physicalMemoryBytes != 0 && policy.percentOfSystemMemory != 0)
        {
            const std::uint64_t percent = policy.percentOfSystemMemory;
            // Same split as in Threshold, but rounded down. With 17179869184 bytes installed and
            // 10 percent: 10 * 171798691 + (10 * 84) / 100 = 1717986918 bytes, which is below the
            // default fixed limit of 5 GB and so becomes the limit.
            percentageLimit =
                percent * (sample.physicalMemoryBytes / 100) + (percent * (sample.physicalMemoryBytes % 100)) / 100;
        }
        // The smaller limit wins when both are known. Without a fixed limit the percentage is
        // taken even if it is 0, which the next step treats as no limit.
        if (policy.fixedLimitBytes == 0 || (percentageLimit != 0 && percentageLimit < policy.fixedLimitBytes))
        {
            snapshot.limitBytes = percentageLimit;
        }
        else
        {
            snapshot.limitBytes = policy.fixedLimitBytes;
        }
        snapshot.usageEvaluated = sample.processMemoryAvailable && snapshot.limitBytes != 0;
        if (snapshot.usageEvaluated)
        {
            evaluated = true;
            // Hundredths of a percent: 4 GB used of 5 GB gives 8000. Floating point avoids
            // overflow in the multiplication by 10000.
            const long double x = static_cast<long double>(sample.processFootprintBytes) * 10000.0L /
                                  static_cast<long double>(snapshot.limitBytes);
            if (x <= 0)
            {
                snapshot.usageBasisPoints = 0;
            }
            else if (x >= 4294967295.0L)
            {
                snapshot.usageBasisPoints = 4294967295U;
            }
            else
            {
                snapshot.usageBasisPoints = static_cast<std::uint32_t>(x + 0.5L);
            }
            const std::uint64_t footprint = sample.processFootprintBytes;
            // The tests run from the highest level down, since a footprint past the critical mark
            // is past the others too. Bytes are compared, not the rounded basis points, so 99.996
            // percent is not yet critical although it rounds to 10000.
            if (footprint >= Threshold(snapshot.limitBytes, policy.criticalPercent))
            {
                snapshot.level = MemoryPolicyLevel::Critical;
                snapshot.severity = OperationsSeverity::Critical;
                snapshot.summary = L"Orvex memory use has reached the configured critical level.";
            }
            else if (footprint >= Threshold(snapshot.limitBytes, policy.pressurePercent))
            {
                snapshot.level = MemoryPolicyLevel::HighUse;
                snapshot.severity = OperationsSeverity::Attention;
                snapshot.summary = L"Orvex memory use has reached the configured high-use level.";
            }
            else if (footprint >= Threshold(snapshot.limitBytes, policy.warningPercent))
            {
                snapshot.level = MemoryPolicyLevel::Warning;
                snapshot.severity = OperationsSeverity::Attention;
                snapshot.summary = L"Orvex memory use has reached the configured warning level.";
            }
            else if (snapshot.informationComplete)
            {
                snapshot.level = MemoryPolicyLevel::Normal;
                snapshot.severity = OperationsSeverity::Normal;
                snapshot.summary = L"Orvex memory use is within the configured information range.";
            }
            else
            {
                snapshot.level = MemoryPolicyLevel::Normal;
                snapshot.severity = OperationsSeverity::Attention;
                snapshot.summary = L"Orvex memory use is within the available information limit, but system memory "
                                   L"information is incomplete.";
            }
            // The basis points are widened before 50 is added, because the capped maximum would
            // wrap in 32 bits. 8049 shows as 80%, 8050 as 81%.
            snapshot.usageText = L"Orvex memory use: " + FormatMemoryBytes(footprint) + L" of " +
                                 FormatMemoryBytes(snapshot.limitBytes) + L" (" +
                                 std::to_wstring((static_cast<std::uint64_t>(snapshot.usageBasisPoints) + 50) / 100) +
                                 L"%).";
        }
    }
    if (!evaluated)
    {
        snapshot.level = MemoryPolicyLevel::Unavailable;
        snapshot.severity = OperationsSeverity::Attention;
        snapshot.summary = L"Orvex memory information is temporarily unavailable.";
        snapshot.usageText = L"Orvex memory use is unavailable.";
    }
    // The last three texts depend on their own figures, so they can still be useful when the usage
    // itself could not be evaluated.
    snapshot.limitText = snapshot.limitBytes != 0
                             ? L"Information limit: " + FormatMemoryBytes(snapshot.limitBytes) + L"."
                             : std::wstring(L"Memory information limit is unavailable.");
    snapshot.workingMemoryText = sample.processMemoryAvailable
                                     ? L"Working memory: " + FormatMemoryBytes(sample.residentBytes) + L"."
                                     : std::wstring(L"Working memory information is unavailable.");
    snapshot.availableMemoryText =
        sample.systemMemoryAvailable
            ? L"Available system memory: " + FormatMemoryBytes(sample.availableMemoryBytes) + L"."
            : std::wstring(L"Available system memory information is unavailable.");
    return snapshot;
}

MemoryPolicySnapshot OperationsService::SampleMemoryPolicy(const MemoryPolicy& policy) const
{
    const Platform::Foundation::MemoryUsage usage = Platform::Foundation::QueryMemoryUsage();
    MemoryUsageSample sample;
    sample.processMemoryAvailable = usage.processAvailable;
    sample.systemMemoryAvailable = usage.systemAvailable;
    sample.processFootprintBytes = usage.processFootprintBytes;
    sample.residentBytes = usage.processResidentBytes;
    sample.physicalMemoryBytes = usage.physicalMemoryBytes;
    sample.availableMemoryBytes = usage.availableMemoryBytes;
    return EvaluateMemoryPolicy(policy, sample);
}

} // namespace Orvex::Native::Runtime::Ops
