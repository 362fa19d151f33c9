#pragma once

// The face scan of a source's media for the selected-face blur: every decoded frame is
// rendered through the graphics session for the face detector of the filter provider
// that offers "orvex_face_blur", each face is recognised and grouped into persons, and
// every new person gets a 112 x 112 preview published as a source frame of its own.

#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Runtime::Faces
{

struct ScanRequest
{
    std::vector<Core::Faces::Asset> assets;
    // "face-gallery/" + the job id; previews are prefix + "/face/" + person index.
    std::wstring previewPrefix;
    float confidence = 0.65F;
    float minimumFace = 16.0F;
};

struct ScanResult
{
    std::vector<Core::Faces::Asset> assets;
    std::vector<Core::Faces::Person> persons;
    std::vector<Core::Faces::Frame> frames;
    std::vector<Core::Faces::Observation> observations;
    // One per person, in person order.
    std::vector<std::wstring> previewIds;
};

// A failure the scan detected itself; its text is meant for the user.
class ScanError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Analyses every frame of every asset. Throws ScanError, std::invalid_argument("Choose
// media before scanning faces.") for no asset, more than 4,096 or an empty prefix, and
// passes the provider's and the analysis checks' errors through. The previews it
// published are released again when it fails; the scan source's frames always are.
ScanResult Scan(Graphics::GraphicsSession& graphics, const std::filesystem::path& ffmpegToolsRoot,
                const ScanRequest& request, const std::atomic<bool>& cancel,
                const std::function<void(std::uint64_t)>& progress);

// Publishes one preview per person of a saved analysis and returns their ids in person
// order. Throws ScanError or the analysis check's std::invalid_argument; the previews
// it published are released again when it fails.
std::vector<std::wstring> BuildPreviews(Graphics::GraphicsSession& graphics,
                                        const std::filesystem::path& ffmpegToolsRoot,
                                        const Core::Faces::Analysis& analysis, const std::wstring& previewPrefix,
                                        const std::atomic<bool>& cancel);

// A gallery's entries: one per preview in person order, selected where the saved
// selection has '1'; a selection shorter than the persons leaves the rest unselected.
std::vector<FaceGalleryEntry> GalleryEntries(std::span<const std::wstring> previewIds, std::wstring_view selection);

// Removes the cached frames of every id; one that fails does not stop the others.
void ReleasePreviews(Graphics::GraphicsSession& graphics, std::span<const std::wstring> ids) noexcept;

// True while the file still has the asset's recorded size and last-write time (the
// content is not hashed again); any file system error gives false.
bool Unchanged(const Core::Faces::Asset& asset) noexcept;

// A decoded frame's time value in nanoseconds (value x numerator x 10^9 / denominator,
// rounded half away from zero); false for a record of the wrong size, a zero term or a
// result outside the signed 64-bit range.
bool MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept;

} // namespace Orvex::Native::Runtime::Faces
