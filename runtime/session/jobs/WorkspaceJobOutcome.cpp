// The outcome's byte estimate: what a kept job holds, the figure the queue's memory
// limit counts once the job has run.

#include "runtime/session/jobs/WorkspaceJobOutcome.h"

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// The result counts characters, not bytes. OutcomeBytes multiplies it by 4 for the text alone and
// by 6 where a UTF-16 copy is added, so a text of 5 characters costs 20 or 30.
std::uint64_t Units(const std::wstring& text)
{
    return static_cast<std::uint64_t>(text.size());
}

// Added without a multiplier, so each unit of the native path counts as one byte.
std::uint64_t NarrowPathBytes(const std::filesystem::path& path)
{
    return static_cast<std::uint64_t>(path.native().size());
}

} // namespace

// The figure is an estimate built from fixed amounts per record plus text lengths. RunJob checks
// it against the cap of a single outcome, then against the total of the kept jobs, so a new field
// that can grow needs a term here.
std::uint64_t OutcomeBytes(const WorkspaceJobOutcome& outcome)
{
    // IsEmpty in WorkspaceJobQueue.cpp repeats this base amount, so both must change together. An
    // outcome holding nothing but a message of 10 characters comes to 1104 + 40 = 1144.
    std::uint64_t bytes = 1104;
    // Texts kept only inside the runtime.
    bytes += 4 * (Units(outcome.message) + Units(outcome.resultId));
    // Texts also handed out as UTF-16 copies.
    bytes += 6 * (Units(outcome.resultText) + Units(outcome.detailText) + Units(outcome.resultPath) +
                  Units(outcome.replayText1) + Units(outcome.replayText2));
    for (const std::wstring& text : outcome.resultTexts)
    {
        bytes += 24 + 6 * Units(text);
    }
    bytes += static_cast<std::uint64_t>(outcome.resultBytes.size());
    if (outcome.recordingEstimate)
    {
        bytes += 48;
    }
    for (const Core::SourceTemplateOptionRecord& option : outcome.templateOptions)
    {
        bytes += 48 + 4 * (Units(option.template_id) + Units(option.name));
    }
    bytes += 6 * Units(outcome.faceAnalysisAssetId);
    for (const FaceGalleryEntry& entry : outcome.faceGallery)
    {
        bytes += 32 + 4 * Units(entry.previewId);
    }
    for (const Core::MissingSourceFileRecord& file : outcome.missingSourceFiles)
    {
        bytes += 200 +
                 4 * (Units(file.source_id) + Units(file.content_item_id) + Units(file.source_name) +
                      Units(file.path_key) + Units(file.label) + Units(file.filter_node_id) + Units(file.template_id)) +
                 NarrowPathBytes(file.path);
    }
    for (const Core::MissingSourceFileMatchRecord& match : outcome.missingSourceFileMatches)
    {
        bytes += 120 +
                 4 * (Units(match.source_id) + Units(match.content_item_id) + Units(match.path_key) +
                      Units(match.filter_node_id)) +
                 NarrowPathBytes(match.candidate_path);
    }
    for (const Media::CameraNativeDevice& device : outcome.cameraDevices)
    {
        bytes += 56 + 4 * (Units(device.uniqueId) + Units(device.name));
    }
    for (const Media::CameraNativeCapabilityRecord& capability : outcome.cameraCapabilities)
    {
        bytes += 88 + 4 * (Units(capability.fourCcText) + Units(capability.sourceText));
    }
    // The note's size counts only while the note itself is present; a size left without a note
    // adds nothing.
    if (outcome.sceneSourceNote)
    {
        bytes += outcome.sceneSourceNoteBytes;
    }
    bytes += outcome.playbackSnapshotBytes;
    if (outcome.browserSnapshot)
    {
        bytes += 32 + 4 * Units(outcome.browserSnapshot->url);
    }
    bytes += outcome.panelResultBytes;
    // Untyped views can't be measured here, so their sizes arrive as numbers stored beside them in
    // the outcome.
    bytes += outcome.viewBytes;
    return bytes;
}

} // namespace Orvex::Native::Runtime::Jobs
