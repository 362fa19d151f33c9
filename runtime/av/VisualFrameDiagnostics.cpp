/*
 * Keeps one running counter for each text key made of boundary, path kind, area, owner and
 * operation, and turns the counters into a sorted report with totals on demand.
 * RecordVisualFrameBoundary forwards a crossing to the process-wide instance, where Record builds
 * the key, finds or creates the counter and adds to it. Snapshot copies the counters and lets
 * AddToTotals derive the sums from them, so no totals are stored between calls. The counter map
 * and the key buffer are shared by all calling threads and are touched only while mutex_ is held.
 */
#include "runtime/av/VisualFrameDiagnostics.h"

#include <algorithm>
#include <tuple>

namespace Orvex::Native::Runtime::Diagnostics
{
namespace
{

// The choice is made on the accumulated counter, not on single calls. Three records with 0 frames
// give 3, but if one of them carried 5 frames the result is 5 and the other two records no longer
// show.
std::uint64_t FramesOrRecords(const VisualFrameDiagnosticCounterSnapshot& counter) noexcept
{
    return counter.frames != 0 ? counter.frames : counter.records;
}

// A boundary value without a case adds to no total, although its counter still appears in the
// snapshot's list. A new kind therefore needs a case here as well as a field in the snapshot.
void AddToTotals(VisualFrameDiagnosticsSnapshot& snapshot, const VisualFrameDiagnosticCounterSnapshot& counter)
{
    switch (counter.boundaryKind)
    {
    case VisualFrameBoundaryKind::CpuSubmission:
        snapshot.cpuSubmissions += counter.frames;
        break;
    case VisualFrameBoundaryKind::GpuSubmission:
        snapshot.gpuSubmissions += counter.frames;
        break;
    case VisualFrameBoundaryKind::Upload:
        snapshot.uploads += FramesOrRecords(counter);
        snapshot.uploadBytes += counter.bytes;
        break;
    case VisualFrameBoundaryKind::Readback:
        snapshot.readbacks += FramesOrRecords(counter);
        snapshot.readbackBytes += counter.bytes;
        break;
    case VisualFrameBoundaryKind::Staging:
        snapshot.staging += counter.records;
        break;
    case VisualFrameBoundaryKind::Map:
        snapshot.maps += counter.records;
        break;
    case VisualFrameBoundaryKind::Unmap:
        snapshot.unmaps += counter.records;
        break;
    case VisualFrameBoundaryKind::BitBlt:
        snapshot.bitBlts += counter.records;
        break;
    case VisualFrameBoundaryKind::GdiDib:
        snapshot.gdiDibs += counter.records;
        break;
    case VisualFrameBoundaryKind::SoftwareDecode:
        snapshot.softwareDecodes += counter.records;
        break;
    case VisualFrameBoundaryKind::HardwareDecode:
        snapshot.hardwareDecodes += counter.records;
        break;
    case VisualFrameBoundaryKind::QueueDrop:
        snapshot.queueDrops += FramesOrRecords(counter);
        break;
    case VisualFrameBoundaryKind::TextureAllocation:
        snapshot.textureAllocations += counter.records;
        break;
    case VisualFrameBoundaryKind::TextureReuse:
        snapshot.textureReuses += counter.records;
        break;
    case VisualFrameBoundaryKind::DeviceEvent:
        snapshot.deviceEvents += counter.records;
        break;
    case VisualFrameBoundaryKind::Synchronization:
        snapshot.synchronizations += counter.records;
        break;
    case VisualFrameBoundaryKind::SharedTextureCapture:
        snapshot.sharedTextureCaptures += FramesOrRecords(counter);
        break;
    case VisualFrameBoundaryKind::ExternalCpu:
        snapshot.externalCpuFrames += counter.records;
        break;
    case VisualFrameBoundaryKind::TransparentClear:
        snapshot.transparentClears += FramesOrRecords(counter);
        break;
    }
}

} // namespace

VisualFrameDiagnostics::VisualFrameDiagnostics()
{
    counters_.max_load_factor(1.0f);
}

VisualFrameDiagnostics& VisualFrameDiagnostics::Instance()
{
    // A function-local static is built once even when several threads make the first call
    // together.
    static VisualFrameDiagnostics instance;
    return instance;
}

std::wstring VisualFrameDiagnostics::MakeKey(VisualFrameBoundaryKind boundary, VisualFramePathKind path,
                                             std::wstring_view owner, std::wstring_view area,
                                             std::wstring_view operation)
{
    std::wstring key;
    AppendKey(key, boundary, path, owner, area, operation);
    return key;
}

void VisualFrameDiagnostics::AppendKey(std::wstring& key, VisualFrameBoundaryKind boundary, VisualFramePathKind path,
                                       std::wstring_view owner, std::wstring_view area, std::wstring_view operation)
{
    const auto appendNumber = [&key](std::uint32_t value) {
        // Ten digits hold the largest 32-bit value, 4294967295. Digits come out lowest first and
        // are pushed in reverse, so 21 is stored as 1, 2 and appended as "21"; the do loop runs
        // once even for 0, which gives "0" instead of an empty field.
        wchar_t digits[10];
        std::size_t count = 0;
        do
        {
            digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
        {
            key.push_back(digits[--count]);
        }
    };
    // The 48 extra characters cover two numbers of at most 10 digits and four separators, 24 in
    // all, so the appends below need no further growth.
    key.reserve(key.size() + owner.size() + area.size() + operation.size() + 48);
    appendNumber(static_cast<std::uint32_t>(boundary));
    key += L'|';
    appendNumber(static_cast<std::uint32_t>(path));
    key += L'|';
    key += area;
    key += L'|';
    key += owner;
    key += L'|';
    key += operation;
}

void VisualFrameDiagnostics::Record(VisualFrameBoundaryKind boundary, VisualFramePathKind path, std::wstring_view owner,
                                    std::wstring_view area, std::wstring_view operation, std::uint64_t frames,
                                    std::uint64_t bytes, std::uint64_t peak, bool failed, std::wstring_view detail)
{
    std::lock_guard lock(mutex_);
    // The buffer still holds the previous call's key, and AppendKey adds to whatever is there.
    scratchKey_.clear();
    AppendKey(scratchKey_, boundary, path, owner, area, operation);
    auto found = counters_.find(scratchKey_);
    if (found == counters_.end())
    {
        found = counters_.emplace(scratchKey_, VisualFrameDiagnosticCounterSnapshot{}).first;
    }
    VisualFrameDiagnosticCounterSnapshot& counter = found->second;
    // A counter without records is either new or one whose text copies threw while it was first
    // being filled. Testing the count instead of the insertion lets the next call set the names
    // again.
    if (counter.records == 0)
    {
        counter.boundaryKind = boundary;
        counter.pathKind = path;
        counter.owner = owner;
        counter.area = area;
        counter.operation = operation;
    }
    ++counter.records;
    counter.frames += frames;
    counter.bytes += bytes;
    counter.peak = std::max(counter.peak, peak);
    if (failed)
    {
        ++counter.failures;
    }
    if (!detail.empty())
    {
        counter.detail = detail;
    }
}

VisualFrameDiagnosticsSnapshot VisualFrameDiagnostics::Snapshot() const
{
    VisualFrameDiagnosticsSnapshot snapshot;
    // Held until the function returns, so the list and the totals describe the same moment.
    // Threads that record meanwhile wait for the copy and the sort.
    std::lock_guard lock(mutex_);
    snapshot.counters.reserve(counters_.size());
    for (const auto& [key, counter] : counters_)
    {
        snapshot.counters.push_back(counter);
        AddToTotals(snapshot, counter);
    }
    // The path kind last only makes the order of otherwise equal counters stable.
    std::sort(snapshot.counters.begin(), snapshot.counters.end(),
              [](const VisualFrameDiagnosticCounterSnapshot& left, const VisualFrameDiagnosticCounterSnapshot& right)
              {
                  return std::tie(left.area, left.owner, left.operation, left.boundaryKind, left.pathKind) <
                         std::tie(right.area, right.owner, right.operation, right.boundaryKind, right.pathKind);
              });
    return snapshot;
}

void RecordVisualFrameBoundary(VisualFrameBoundaryKind boundary, VisualFramePathKind path, std::wstring_view owner,
                               std::wstring_view area, std::wstring_view operation, std::uint64_t frames,
                               std::uint64_t bytes, std::uint64_t peak, bool failed, std::wstring_view detail) noexcept
{
    // An exception leaving a noexcept function ends the process, so even a failed allocation for a
    // new key has to be caught here.
    try
    {
        VisualFrameDiagnostics::Instance().Record(boundary, path, owner, area, operation, frames, bytes, peak, failed,
                                                  detail);
    }
    catch (...)
    {
        // Diagnostics never fail the frame path that records them.
    }
}

} // namespace Orvex::Native::Runtime::Diagnostics
