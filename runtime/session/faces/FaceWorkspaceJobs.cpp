// The face jobs of the selected-face blur: scanning a source's media into a new
// analysis, opening the gallery of a saved one, ticking one face, and closing a
// gallery. All four run on workspace lane 0, one at a time.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/faces/RuntimeFaces.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// The cap counts open galleries by key. Replacing a gallery that is already open is still allowed
// at 32, because the count does not grow.
constexpr std::size_t kMaxGalleries = 32;
constexpr std::size_t kMaxGalleryKeyLength = 128;
constexpr std::uint32_t kVisualDomain = 1;
constexpr std::wstring_view kSelectedFaceBlur = L"orvex_blur_selected_face";

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Returns a pointer into the snapshot's own vector, so the caller must keep that snapshot alive
// and unchanged while using it. Null when no node has the id.
const Core::FilterNodeRecord* FindNode(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    const auto found = std::find_if(domain.filter_nodes.begin(), domain.filter_nodes.end(),
                                    [&](const Core::FilterNodeRecord& node) { return node.id == id; });
    return found != domain.filter_nodes.end() ? &*found : nullptr;
}

// The pointer lives only as long as the node. Null means the node holds no value for the
// parameter, which the two readers below turn into their defaults.
const Core::SettingValue* Parameter(const Core::FilterNodeRecord& node, std::wstring_view id)
{
    const auto found =
        std::find_if(node.parameters.begin(), node.parameters.end(),
                     [&](const Core::FilterParameterValueRecord& value) { return value.parameter_id == id; });
    return found != node.parameters.end() ? &found->value : nullptr;
}

// A numeric parameter narrowed to f32; `fallback` for any other kind.
float NumberParameter(const Core::FilterNodeRecord& node, std::wstring_view id, float fallback)
{
    const Core::SettingValue* value = Parameter(node, id);
    if (value == nullptr)
    {
        return fallback;
    }
    if (value->kind == Core::SettingValueKind::Double)
    {
        return static_cast<float>(value->doubleValue);
    }
    if (value->kind == Core::SettingValueKind::Int64)
    {
        return static_cast<float>(value->int64Value);
    }
    return fallback;
}

// An absent parameter and one of another kind both read as empty text, so callers cannot tell them
// from a stored empty text.
std::wstring TextParameter(const Core::FilterNodeRecord& node, std::wstring_view id)
{
    const Core::SettingValue* value = Parameter(node, id);
    return value != nullptr && value->kind == Core::SettingValueKind::Text ? value->textValue : std::wstring();
}

// Compares paths only, in order. The four-iterator form also fails on different lengths, so two
// current assets never match three saved ones. A file altered under the same path passes here and
// is caught later by Faces::BuildPreviews.
bool SameMedia(const std::vector<Core::Faces::Asset>& current, const std::vector<Core::Faces::Asset>& saved)
{
    return std::equal(current.begin(), current.end(), saved.begin(), saved.end(),
                      [](const Core::Faces::Asset& a, const Core::Faces::Asset& b) { return a.path == b.path; });
}

} // namespace

// Returns a copy. An unknown key and an open gallery without faces both give an empty list.
std::vector<std::wstring> ApplicationSession::FaceGalleryPreviewIds(const std::wstring& galleryKey) const
{
    const auto found = faceGalleries.find(galleryKey);
    return found != faceGalleries.end() ? found->second : std::vector<std::wstring>{};
}

// Selection and closing return early. The other kinds share one path that makes a new gallery, by
// scanning or from the saved analysis, and swaps it in only at the end, so a failure on the way
// leaves the previously open gallery in place.
RuntimeResult ApplicationSession::ExecuteFaceWorkspaceJob(Jobs::WorkspaceJobRecord& record,
                                                          Jobs::WorkspaceJobOutcome& outcome)
{
    Graphics::GraphicsSession* graphics = GraphicsSession();
    Core::CoreSession* core = CoreSession();
    if (graphics == nullptr || core == nullptr)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.abf26c962a05fdf1");
    }
    const Jobs::WorkspaceJobRequest& request = record.request;
    const std::wstring& nodeId = request.text8;
    const std::wstring& galleryKey = request.text16;
    const auto kind = static_cast<Jobs::WorkspaceJobKind>(request.kind);

    if (kind == Jobs::WorkspaceJobKind::SetFaceSelection)
    {
        // Held from the snapshot to the completed edit, so that `previous` is the state the edit
        // starts from for whoever else edits under this mutex.
        std::lock_guard lock(filterEditMutex);
        const Core::DomainSnapshot previous = core->DomainState();
        const Core::FilterNodeRecord* node = FindNode(previous, nodeId);
        if (node == nullptr)
        {
            return Refusal(RuntimeCode::NotFound, L"native.FaceSelectionJobs.a41cd0ab1f78");
        }
        const std::int32_t ownerKind = node->owner_kind;
        const std::wstring ownerId = node->owner_id;
        return CompleteCoreFilterOperation(
            core->SetFaceSelection(nodeId, request.text24, request.subKind, request.number64 != 0), previous, ownerKind,
            ownerId, kVisualDomain, {});
    }
    if (kind == Jobs::WorkspaceJobKind::CloseFaceGallery)
    {
        // Closing a key that is not open succeeds too, so a repeated close does no harm.
        if (const auto open = faceGalleries.find(galleryKey); open != faceGalleries.end())
        {
            Faces::ReleasePreviews(*graphics, open->second);
            faceGalleries.erase(open);
        }
        return RuntimeOk();
    }

    // The key must have 1 to 128 characters. With 32 galleries open, only a key that is among them
    // may go on, since its gallery will be replaced rather than added.
    if (galleryKey.empty() || galleryKey.size() > kMaxGalleryKeyLength ||
        (faceGalleries.size() >= kMaxGalleries && !faceGalleries.contains(galleryKey)))
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.dcfdb262f1b447b9");
    }
    // The shared pointer keeps this snapshot, and with it `node`, valid through a long scan during
    // which the filter lock is not held.
    std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::FilterNodeRecord* node = domain ? FindNode(*domain, nodeId) : nullptr;
    if (node == nullptr || node->node_kind != kSelectedFaceBlur ||
        node->owner_kind != Core::FilterNodeOwnerKinds::Source)
    {
        return Refusal(RuntimeCode::NotFound, L"native.FaceSelectionJobs.985439feaa09");
    }

    // A reference to the live flag, not a copy, so a cancel requested while the job runs is seen
    // inside the scan.
    const std::atomic<bool>& cancel = record.progress.cancel_requested;
    // Declared outside the try block so that both handlers can release previews already handed
    // over to this job.
    std::vector<std::wstring> gallery;
    try
    {
        const std::vector<Core::Faces::Asset> assets = Core::Faces::SourceAssets(*domain, node->owner_id);
        std::filesystem::path toolsRoot;
        if (Media::ResolveLockedFfmpegToolsRoot(PayloadRoot(), toolsRoot).Failed())
        {
            throw Faces::ScanError("Media analysis is unavailable. Repair the application and try again.");
        }
        // The job id keeps the new preview ids apart from those of the gallery being replaced, so
        // both can exist until the swap. Job 7 names its first face "face-gallery/7/face/0".
        const std::wstring prefix = L"face-gallery/" + std::to_wstring(record.id);
        if (kind == Jobs::WorkspaceJobKind::ScanFaces)
        {
            // 0.65 and 16 apply only when the node has no numeric value for the parameter.
            Faces::ScanRequest scan{assets, prefix, 0.65F, 16.0F};
            scan.confidence = NumberParameter(*node, L"confidence", scan.confidence);
            scan.minimumFace = NumberParameter(*node, L"minimum_face", scan.minimumFace);
            Faces::ScanResult result =
                Faces::Scan(*graphics, toolsRoot, scan, cancel,
                            [&record](std::uint64_t frames) { record.progress.entries_scanned.exchange(frames); });
            // Taken over before the cancel check: a successful Scan no longer releases its
            // previews, so the handler below must know their ids.
            gallery = std::move(result.previewIds);
            if (cancel.load())
            {
                throw Faces::ScanError("Face scan was cancelled.");
            }
            // Locked only after the scan, so that filter edits are not held up while media is
            // decoded. The state is read afresh because `domain` may be outdated by now.
            std::lock_guard lock(filterEditMutex);
            const Core::DomainSnapshot previous = core->DomainState();
            auto analysis = std::make_shared<const Core::Faces::Analysis>(
                Core::Faces::Analysis{std::move(result.assets), std::move(result.persons), std::move(result.frames),
                                      std::move(result.observations)});
            const RuntimeResult committed =
                CompleteCoreFilterOperation(core->CommitFaceAnalysis(nodeId, std::move(analysis)), previous,
                                            node->owner_kind, node->owner_id, kVisualDomain, {});
            if (committed.Failed())
            {
                // This path returns instead of throwing, so the handlers do not run and the
                // previews must be released here.
                Faces::ReleasePreviews(*graphics, gallery);
                return committed;
            }
            // Replacing `domain` may free the old snapshot that `node` points into, so the node
            // has to be looked up again. The new one also carries the parameters read below.
            domain = core->AcquireDomainState();
            node = domain ? FindNode(*domain, nodeId) : nullptr;
            if (node == nullptr)
            {
                throw Faces::ScanError("The selected filter is no longer available.");
            }
        }
        else if (node->face_analysis)
        {
            // A node without a saved analysis skips this branch and goes on with an empty gallery.
            if (!SameMedia(assets, node->face_analysis->assets))
            {
                throw Faces::ScanError("The source media changed. Scan its faces again.");
            }
            gallery = Faces::BuildPreviews(*graphics, toolsRoot, *node->face_analysis, prefix, cancel);
        }
        // A scan has committed its analysis by now; a cancel seen here drops only the new
        // previews.
        if (cancel.load())
        {
            throw Faces::ScanError("Face scan was cancelled.");
        }
        outcome.faceAnalysisAssetId = TextParameter(*node, L"analysis_asset");
        // An asset id without its loaded analysis is an error, while a node with neither is simply
        // one that has no faces to show yet.
        if (!outcome.faceAnalysisAssetId.empty() && !node->face_analysis)
        {
            throw Faces::ScanError("Saved face analysis is unavailable. Scan the media again.");
        }
        outcome.faceGallery = Faces::GalleryEntries(gallery, TextParameter(*node, L"selected_faces"));
        // The old previews go only once the new gallery is complete. The entry must be erased
        // first because emplace does not overwrite an existing key.
        if (const auto open = faceGalleries.find(galleryKey); open != faceGalleries.end())
        {
            Faces::ReleasePreviews(*graphics, open->second);
            faceGalleries.erase(open);
        }
        faceGalleries.emplace(galleryKey, std::move(gallery));
        return RuntimeOk();
    }
    catch (const Faces::ScanError& error)
    {
        // Empty if Scan or BuildPreviews itself threw, as they release their own previews; filled
        // if a later step failed.
        Faces::ReleasePreviews(*graphics, gallery);
        outcome.faceGallery.clear();
        return MakeResult(RuntimeCode::InvalidArgument, Core::ProviderText::WidenMessage(error.what()));
    }
    catch (...)
    {
        // Catches the rest, such as the std::invalid_argument Scan throws for a source without
        // assets, and reports a general message instead of the exception's text.
        Faces::ReleasePreviews(*graphics, gallery);
        outcome.faceGallery.clear();
        return Refusal(RuntimeCode::InvalidArgument, L"native.d23801576dc69439");
    }
}

} // namespace Orvex::Native::Runtime
