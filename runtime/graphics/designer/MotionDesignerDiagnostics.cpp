#include "runtime/graphics/designer/MotionDesignerDiagnostics.h"

#include "runtime/ops/CrashDumpService.h"

#include <mutex>
#include <unordered_set>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace
{

// Keys already logged. Bounded: a process that has seen this many distinct faults
// starts over, so it may log a fault again but never grows without limit.
constexpr std::size_t kMaximumRemembered = 4096;

std::mutex& ReportedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<std::wstring>& Reported()
{
    static std::unordered_set<std::wstring> keys;
    return keys;
}

} // namespace

void ReportDroppedEffectOnce(std::wstring_view elementId, std::string_view message)
{
    const std::wstring wideMessage(message.begin(), message.end()); // the messages are ASCII sentences
    std::wstring key(elementId);
    key.push_back(L'\x1F');
    key += wideMessage;
    {
        const std::lock_guard lock(ReportedMutex());
        auto& reported = Reported();
        if (reported.count(key) != 0)
            return;
        if (reported.size() >= kMaximumRemembered)
            reported.clear();
        reported.insert(std::move(key));
    }
    Runtime::Ops::CrashDumpService::AppendDiagnosticEvent(
        Runtime::Ops::DiagnosticLogLevel::Warning, L"MotionDesigner",
        L"Element \"" + std::wstring(elementId) + L"\" is drawn without an effect: " + wideMessage);
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
