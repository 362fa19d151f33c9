#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Runtime::Diagnostics
{

// The stage boundary a sample crossed. 12 and 14 are recorded but not totalled.
enum class VisualFrameBoundaryKind : std::uint32_t
{
    CpuSubmission = 1,
    GpuSubmission = 2,
    Upload = 3,
    Readback = 4,
    Staging = 5,
    Map = 6,
    Unmap = 7,
    BitBlt = 8,
    GdiDib = 9,
    SoftwareDecode = 10,
    HardwareDecode = 11,
    QueueDrop = 13,
    TextureAllocation = 15,
    TextureReuse = 16,
    DeviceEvent = 17,
    Synchronization = 18,
    SharedTextureCapture = 19,
    ExternalCpu = 20,
    TransparentClear = 21,
};

// Tells apart frame paths of one boundary (callers use 0 to 6); part of a counter's
// identity, never totalled.
enum class VisualFramePathKind : std::uint32_t
{
};

// One counter. Kinds, owner, area and operation are fixed when it is created.
struct VisualFrameDiagnosticCounterSnapshot
{
    VisualFrameBoundaryKind boundaryKind{};
    VisualFramePathKind pathKind{};
    std::wstring owner;     // a source id, an output id or a component name
    std::wstring area;      // for example "graphics", "source", "media-decode" or a provider key
    std::wstring operation; // what happened there
    std::uint64_t records = 0;
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    std::uint64_t peak = 0;
    std::uint64_t failures = 0;
    std::wstring detail; // the last non-empty detail
};

// Every counter, sorted by area, owner, operation and boundary kind, with the
// totals per boundary kind. Upload, readback, queue drop, shared texture capture and
// transparent clear totals count frames, or records for a counter without frames;
// CPU and GPU submissions count frames; the other kinds count records.
struct VisualFrameDiagnosticsSnapshot
{
    std::vector<VisualFrameDiagnosticCounterSnapshot> counters;
    std::uint64_t cpuSubmissions = 0;
    std::uint64_t gpuSubmissions = 0;
    std::uint64_t uploads = 0;
    std::uint64_t uploadBytes = 0;
    std::uint64_t readbacks = 0;
    std::uint64_t readbackBytes = 0;
    std::uint64_t staging = 0;
    std::uint64_t maps = 0;
    std::uint64_t unmaps = 0;
    std::uint64_t bitBlts = 0;
    std::uint64_t gdiDibs = 0;
    std::uint64_t softwareDecodes = 0;
    std::uint64_t hardwareDecodes = 0;
    std::uint64_t queueDrops = 0;
    std::uint64_t textureAllocations = 0;
    std::uint64_t textureReuses = 0;
    std::uint64_t deviceEvents = 0;
    std::uint64_t synchronizations = 0;
    std::uint64_t sharedTextureCaptures = 0;
    std::uint64_t externalCpuFrames = 0;
    std::uint64_t transparentClears = 0;
};

// Counts, for the whole process, how video frames cross the boundaries between
// stages of the picture pipeline. Counters are never reset. Thread-safe.
class VisualFrameDiagnostics
{
public:
    VisualFrameDiagnostics();
    VisualFrameDiagnostics(const VisualFrameDiagnostics&) = delete;
    VisualFrameDiagnostics& operator=(const VisualFrameDiagnostics&) = delete;

    // The process-wide instance, created on first use.
    static VisualFrameDiagnostics& Instance();

    // "<boundary>|<path>|<area>|<owner>|<operation>"; separators inside the texts are
    // not escaped.
    static std::wstring MakeKey(VisualFrameBoundaryKind boundary, VisualFramePathKind path, std::wstring_view owner,
                                std::wstring_view area, std::wstring_view operation);

    // Counts one crossing on the counter of its key.
    void Record(VisualFrameBoundaryKind boundary, VisualFramePathKind path, std::wstring_view owner,
                std::wstring_view area, std::wstring_view operation, std::uint64_t frames, std::uint64_t bytes,
                std::uint64_t peak, bool failed, std::wstring_view detail);

    VisualFrameDiagnosticsSnapshot Snapshot() const;

private:
    static void AppendKey(std::wstring& key, VisualFrameBoundaryKind boundary, VisualFramePathKind path,
                          std::wstring_view owner, std::wstring_view area, std::wstring_view operation);

    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, VisualFrameDiagnosticCounterSnapshot> counters_;
    // The key of the crossing being counted, built in place: a known key allocates nothing.
    std::wstring scratchKey_;
};

// Records on the process-wide instance and swallows any failure, for callers that
// must not fail because of diagnostics.
void RecordVisualFrameBoundary(VisualFrameBoundaryKind boundary, VisualFramePathKind path, std::wstring_view owner,
                               std::wstring_view area, std::wstring_view operation, std::uint64_t frames,
                               std::uint64_t bytes, std::uint64_t peak, bool failed, std::wstring_view detail) noexcept;

} // namespace Orvex::Native::Runtime::Diagnostics
