#include "runtime/graphics/GraphicsDiagnostics.h"

#include "runtime/ops/CrashDumpService.h"

#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

// Keys already written. Bounded: past this many a new key forgets the others, so a
// document that names a fresh element every frame cannot grow it without end.
constexpr std::size_t kMaximumRememberedKeys = 4096;

std::mutex g_mutex;
std::set<std::tuple<std::wstring, std::wstring, std::wstring>> g_written;

} // namespace

void AppendDiagnosticEventOnce(std::wstring_view category, std::wstring_view subject, std::wstring_view message,
                               std::wstring_view text) noexcept
{
    try
    {
        {
            std::lock_guard lock(g_mutex);
            std::tuple<std::wstring, std::wstring, std::wstring> key{std::wstring(category), std::wstring(subject),
                                                                     std::wstring(message)};
            if (g_written.contains(key))
            {
                return;
            }
            if (g_written.size() >= kMaximumRememberedKeys)
            {
                g_written.clear();
            }
            g_written.insert(std::move(key));
        }
        Runtime::Ops::CrashDumpService::AppendDiagnosticEvent(Runtime::Ops::DiagnosticLogLevel::Warning,
                                                              std::wstring(category), std::wstring(text));
    }
    catch (...)
    {
        // Out of memory while remembering: the event is not worth a failed frame.
    }
}

} // namespace Orvex::Native::Graphics
