// Writing an edited picture to disk: an export to a file the user chose, and a save of
// a linked image over itself or beside it. The picture is always drawn as a PNG file;
// other formats are made from it by one ffmpeg run, and the finished file reaches its
// name only by an atomic rename.

#include "tools/src/MediaToolDocumentStore.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;

namespace
{

// An empty path counts as blank too, since all_of holds for an empty range.
bool IsBlankPath(const fs::path& path) noexcept
{
    const std::string& text = path.native();
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Keeps the leading dot and lowers ASCII letters, so \"Photo.PNG\" gives \".png\"; a name without
// an extension gives an empty string.
std::string LoweredExtension(const fs::path& file)
{
    return Core::Text::AsciiLowered(file.extension().native());
}

// The ffmpeg codec options of a format; empty for PNG, which is written as drawn.
std::vector<std::wstring> CodecOptions(const std::string& extension)
{
    if (extension == ".jpg" || extension == ".jpeg")
    {
        // JPEG has no alpha channel, so transparency in the drawn PNG is lost here. For mjpeg a
        // lower -q:v means better quality, and 2 is near the top of the scale.
        return {L"-c:v", L"mjpeg", L"-q:v", L"2", L"-pix_fmt", L"yuvj420p"};
    }
    if (extension == ".bmp")
    {
        return {L"-c:v", L"bmp"};
    }
    if (extension == ".tga")
    {
        return {L"-c:v", L"targa"};
    }
    if (extension == ".webp")
    {
        // Without the lossless option the WebP encoder would compress with loss.
        return {L"-c:v", L"libwebp", L"-lossless", L"1"};
    }
    if (extension == ".tif" || extension == ".tiff")
    {
        return {L"-c:v", L"tiff"};
    }
    // An unknown extension ends here just like PNG, so an empty list alone does not mean the
    // format can be written; callers test for \".png\" separately.
    return {};
}

// Follows symbolic links, so a link to a regular file passes. A path that cannot be examined
// counts as not regular.
bool IsRegularFile(const fs::path& path) noexcept
{
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error)) && !error;
}

// Only a name the system reports as missing counts: one it cannot look at is skipped.
bool IsAbsent(const fs::path& path) noexcept
{
    struct stat facts
    {
    };
    // lstat looks at the name itself and does not follow it, so a dangling symbolic link still
    // counts as taken. errno is read only after lstat has failed, when it has a meaning.
    return ::lstat(path.c_str(), &facts) != 0 && errno == ENOENT;
}

// Removes its file when it goes, unless released.
class ScopedTemporaryImage
{
public:
    // Takes over a name, not an open file. The file need not exist yet, so the guard can be set up
    // before the writer runs and will also remove a half-written result.
    explicit ScopedTemporaryImage(fs::path path) : path_(std::move(path)) {}
    // Copies are ruled out because two guards for one name would both try to remove it.
    ScopedTemporaryImage(const ScopedTemporaryImage&) = delete;
    ScopedTemporaryImage& operator=(const ScopedTemporaryImage&) = delete;
    ~ScopedTemporaryImage()
    {
        if (!path_.empty())
        {
            // The error code form of remove keeps a failed deletion from throwing out of the
            // destructor.
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    // To be called once the file has been moved to its final name. The empty path is what tells
    // the destructor to do nothing.
    void Release() noexcept { path_.clear(); }

private:
    fs::path path_;
};

// A path whose bytes cannot be converted gives an empty text, never part of a path.
std::wstring WideText(const fs::path& path)
{
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(path.native(), text))
    {
        text.clear();
    }
    return text;
}

} // namespace

// PNG is named on its own because it needs no codec options; each other format is supported
// exactly when CodecOptions has an entry for it.
bool IsLinkedImageOutputExtensionSupported(const fs::path& file)
{
    const std::string extension = LoweredExtension(file);
    return extension == ".png" || !CodecOptions(extension).empty();
}

// Finds a free name in the target's own folder, since a rename is atomic only within one file
// system. For /pics/cat.jpg with tag \"render\", extension \".png\", process 812 and tick 5000,
// the first try is /pics/cat.orvex-render-812-5000-0.png. Nothing is created here. An empty path
// means that the tag could not be converted or that none of the 64 names was found absent.
fs::path ResolveSiblingTemporaryPath(const fs::path& target, std::wstring_view tag, const fs::path& extension)
{
    const fs::path folder = target.parent_path();
    const std::string stem = target.stem().native();
    const std::string pid = std::to_string(::getpid());
    // Read once before the loop, so the candidates of one call differ only in their last number.
    const std::string ticks = std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    std::string tagBytes;
    if (!Core::Text::TryWideToUtf8(tag, tagBytes))
    {
        return {};
    }
    for (int n = 0; n < 64; ++n)
    {
        const fs::path candidate = folder / (stem + ".orvex-" + tagBytes + "-" + pid + "-" + ticks + "-" +
                                             std::to_string(n) + extension.native());
        if (IsAbsent(candidate))
        {
            return candidate;
        }
    }
    return {};
}

// Answers through \"editable\" and returns success even when the answer is no, so a caller must
// look at both.
ToolStatus MediaToolDocumentStore::CanEditLinkedImage(const fs::path& image, bool& editable) const
{
    editable = false;
    if (IsBlankPath(image) || !IsLinkedImageOutputExtensionSupported(image))
    {
        return {};
    }
    // PNG is written without ffmpeg, so its absence rules out only the other formats.
    if (LoweredExtension(image) != ".png" && (ffmpegRoot_.empty() || !IsRegularFile(ffmpegRoot_ / "ffmpeg")))
    {
        return {};
    }
    Media::ImageAnnotationImageInfo info;
    // An animated image is turned down because the export draws a single picture and the other
    // frames would be lost. A width or height of zero leaves nothing to edit.
    editable = ToolStatusSucceeded(Media::ImageAnnotationTool::InspectImage(image, info)) && info.Width != 0 &&
               info.Height != 0 && !info.Animated;
    return {};
}

// Draws the state to a temporary PNG, encodes that to a second temporary file if another format is
// wanted, and moves the finished file to its name. It works from a state of its own, so the mutex
// is not held during the slow drawing and encoding. A failure before the last move leaves the
// target untouched, and the guards remove the temporary files.
ToolStatus MediaToolDocumentStore::ExportImageAnnotationRenderState(const ImageAnnotationEditorRenderState& state,
                                                                    const fs::path& output, bool replaceExisting) const
{
    if (IsBlankPath(output) || output.filename().empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.65f9e7d0fbd02aa5");
    }
    if (!IsLinkedImageOutputExtensionSupported(output))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.b1149cb681a2cf8c");
    }
    const fs::path folder = output.parent_path();
    std::error_code error;
    // A bare file name such as \"cat.png\" has no parent path and is refused; the folder must be
    // given and must already exist.
    if (folder.empty() || !fs::is_directory(fs::status(folder, error)) || error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.b92d1f6e4d585fed");
    }
    const fs::path renderPath = ResolveSiblingTemporaryPath(output, L"render", ".png");
    if (renderPath.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.c2dd5d714c76810d");
    }
    // The guard stands before the drawing starts, so a PNG left by a failed export is removed as
    // well.
    ScopedTemporaryImage render(renderPath);
    ImageAnnotationRuntimeCalls calls;
    {
        // The lock covers only the copy of the calls, and the drawing then uses that copy.
        std::lock_guard lock(mutex_);
        calls = imageRuntimeCalls_;
    }
    if (ToolStatus exported = ImageAnnotationGpuSurface(runtime_, calls).Export(state, renderPath);
        !ToolStatusSucceeded(exported))
    {
        return exported;
    }

    // For PNG the drawn file is already the final one; the branch below points this at the encoded
    // file for other formats.
    fs::path finalPath = renderPath;
    std::unique_ptr<ScopedTemporaryImage> encoded;
    const std::string extension = LoweredExtension(output);
    if (extension != ".png")
    {
        // The temporary name carries the target's extension because ffmpeg chooses the container
        // format from the output name.
        const fs::path encodePath = ResolveSiblingTemporaryPath(output, L"encode", output.extension());
        if (encodePath.empty())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.3d40fe053fa6");
        }
        encoded = std::make_unique<ScopedTemporaryImage>(encodePath);
        finalPath = encodePath;
        const fs::path ffmpeg = ffmpegRoot_.empty() ? fs::path() : ffmpegRoot_ / "ffmpeg";
        if (ffmpeg.empty() || !IsRegularFile(ffmpeg))
        {
            return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.50ec2d1d725d22c4");
        }
        Platform::Process::ProcessRunRequest request;
        request.executable = ffmpeg;
        request.workingDirectory = ffmpegRoot_;
        // Gives the encoder one minute, so that a hanging process does not block the export for
        // good.
        request.timeoutMilliseconds = 60000;
        // With -nostdin and -y ffmpeg never waits for an answer on the console, and -frames:v 1
        // limits the output to one picture. The codec options have to follow the input and precede
        // the output name, as ffmpeg applies options to the file named after them.
        request.arguments = {L"-v",        L"error", L"-nostdin", L"-y", L"-i", WideText(renderPath),
                             L"-frames:v", L"1",     L"-an"};
        for (std::wstring& option : CodecOptions(extension))
        {
            request.arguments.push_back(std::move(option));
        }
        request.arguments.push_back(WideText(encodePath));
        const auto run = Platform::Process::Run(request);
        // Both tests are needed: a process can run to its end and still report an error through
        // its exit code.
        if (run.status != Platform::Process::ProcessRunStatus::Completed || run.exitCode != 0)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.14e2d8db30c7cd19");
        }
    }
    // This is the first step that touches the target, and by now the new picture is complete on
    // disk.
    const auto committed = replaceExisting ? Platform::Foundation::ReplaceFileAtomically(finalPath, output)
                                           : Platform::Foundation::MovePathAtomically(finalPath, output, false);
    if (!committed.succeeded)
    {
        return MakeToolStatus(ToolStatusCode::Failed, replaceExisting ? L"The image could not be replaced safely."
                                                                      : L"The new image could not be saved safely.");
    }
    // Only the guard of the moved file is released. After an encoding, the render guard stays
    // armed and removes the intermediate PNG on return.
    if (encoded != nullptr)
    {
        encoded->Release();
    }
    else
    {
        render.Release();
    }
    return {};
}

// Records how an export ended in the document, writes the journal and hands back a copy of the
// snapshot. The document is looked up again because the lock was free during the export and it may
// have gone; in that case \"snapshot\" is left as it was.
ToolStatus MediaToolDocumentStore::CompleteImageAnnotationExport(std::wstring_view documentId, const fs::path& output,
                                                                 const ToolStatus& exportStatus,
                                                                 MediaToolDocumentSnapshot& snapshot)
{
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.b7b8696abce5");
    }
    MediaToolDocumentSnapshot& d = found->second.Snapshot;
    d.OutputPath = output;
    if (ToolStatusSucceeded(exportStatus))
    {
        d.State = MediaToolDocumentState::Completed;
        d.ProgressPercent = 100;
        d.StatusMessage = L"Image saved.";
        d.StatusMessageKey = L"native.67b06e437c457129";
        d.StatusDetail = L"Image export completed.";
    }
    else
    {
        d.State = MediaToolDocumentState::Failed;
        d.ProgressPercent = 0;
        d.StatusMessage = exportStatus.message;
        d.StatusMessageKey = exportStatus.messageKey;
        d.StatusDetail = exportStatus.detail;
    }
    // The flags are updated after the new state is set and before the copy is taken, so the
    // caller's snapshot and the stored one agree.
    UpdateMediaToolDocumentFlags(d);
    snapshot = d;
    ToolStatus persisted = PersistJournalLocked();
    // A journal failure is reported only if the export itself went well; otherwise the export's
    // own error is the one returned.
    if (ToolStatusSucceeded(exportStatus) && !ToolStatusSucceeded(persisted))
    {
        return persisted;
    }
    return exportStatus;
}

// Works in three stages: the render state is built under the lock, the file is written without it,
// and the result is recorded under it again. Edits made during the writing are therefore not in
// the file. An existing file of that name is replaced.
ToolStatus MediaToolDocumentStore::ExportImageAnnotation(std::wstring_view documentId, fs::path output,
                                                         MediaToolDocumentSnapshot& snapshot)
{
    if (IsBlank(documentId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.50fe7c38cf653fe2");
    }
    ImageAnnotationEditorRenderState state;
    {
        std::lock_guard lock(mutex_);
        DocumentRecord* record = nullptr;
        if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.eae3ae8235f2",
                                                       L"native.MediaToolDocumentStore.d731b480c996", record);
            !ToolStatusSucceeded(found))
        {
            return found;
        }
        state = BuildImageAnnotationRenderStateLocked(*record);
    }
    const ToolStatus status = ExportImageAnnotationRenderState(state, output, true);
    return CompleteImageAnnotationExport(documentId, output, status, snapshot);
}

// Mode 1 writes over the linked image, mode 2 writes a new PNG beside it. After a successful save
// the document starts afresh from the saved file, with no effects and no history.
ToolStatus MediaToolDocumentStore::SaveLinkedImageAnnotation(std::wstring_view documentId, fs::path image,
                                                             std::uint32_t mode, MediaToolDocumentSnapshot& snapshot)
{
    if (IsBlank(documentId) || IsBlankPath(image))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.c4f3ec8c65b9c78d");
    }
    if (mode != 1 && mode != 2)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.58ef2a2f32ce7467");
    }
    bool editable = false;
    // The source image must pass this check in both modes, even though mode 2 writes a PNG.
    if (!ToolStatusSucceeded(CanEditLinkedImage(image, editable)) || !editable)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.05bc99d4f62d6d2c");
    }
    fs::path target;
    if (mode == 1)
    {
        target = image;
    }
    else
    {
        const fs::path folder = image.parent_path();
        const std::string stem = image.stem().native();
        // For cat.jpg the names tried are cat-edited.png, cat-edited-2.png, cat-edited-3.png and
        // so on up to 10000. The loop stops at the first absent name, and an empty target
        // afterwards means that none was found.
        for (int j = 1; j <= 10000 && target.empty(); ++j)
        {
            const fs::path candidate =
                folder / (j == 1 ? stem + "-edited.png" : stem + "-edited-" + std::to_string(j) + ".png");
            if (IsAbsent(candidate))
            {
                target = candidate;
            }
        }
        if (target.empty())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.571df0b847f35c48");
        }
    }
    ImageAnnotationEditorRenderState state;
    {
        std::lock_guard lock(mutex_);
        DocumentRecord* record = nullptr;
        if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.c72f3a182a85",
                                                       L"native.MediaToolDocumentStore.919403b40740", record);
            !ToolStatusSucceeded(found))
        {
            return found;
        }
        state = BuildImageAnnotationRenderStateLocked(*record);
    }
    // Only mode 1 asks for replacement, because there the target is known to exist.
    ToolStatus status = ExportImageAnnotationRenderState(state, target, mode == 1);
    // The document is reset only after the file is in place, so a failed export keeps its layers,
    // effects and history.
    if (ToolStatusSucceeded(status))
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(std::wstring(documentId));
        if (found == documents_.end())
        {
            status = MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.31e9538ec885");
        }
        else
        {
            DocumentRecord& record = found->second;
            record.Snapshot.InputPath = target;
            // The saved picture already contains the drawn layers and effects. Left in the record,
            // they would be applied a second time on top of it, so one base layer made from the
            // new file takes their place.
            record.Layers.clear();
            record.Layers.push_back(
                CreateBaseImageLayer(target, record.Snapshot.ScaleWidth, record.Snapshot.ScaleHeight));
            record.Effects.clear();
            // The old undo and redo steps belong to the earlier layers and would lay them over a
            // picture that already contains them.
            record.UndoStack.clear();
            record.RedoStack.clear();
            // front() is valid because the base layer has just been added.
            record.SelectedLayerId = record.Layers.front().Id;
            record.SelectedEffectId.clear();
            record.LayerRevision += 1;
            record.EffectRevision += 1;
            if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
            {
                status = rendered;
            }
        }
    }
    // Reached after a failed export too, so the failure is recorded in the document as well as
    // returned.
    return CompleteImageAnnotationExport(documentId, target, status, snapshot);
}

} // namespace Orvex::Native::Tools
