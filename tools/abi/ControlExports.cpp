// Operations run on the tools' control worker instead of the caller's thread: begin
// copies the request, the job runs the same export a direct caller would and keeps its
// result in an operation slot, and take hands that result out once.

#include "orvex/tools/image_annotation.h"
#include "orvex/tools/speech.h"
#include "orvex/tools/subtitles.h"
#include "orvex/tools/tools.h"

#include "foundation/text/Paths.h"
#include "tools/src/MediaDocumentDescriptor.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"
#include "tools/src/speech/SpeechDescriptors.h"
#include "tools/src/subtitles/SubtitleDescriptors.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;

// Counted without the terminator: a text of exactly 32768 units is still accepted.
constexpr std::size_t kMaximumTextUnits = 32768;
// A longer list makes the operation fail; it is not cut short.
constexpr std::size_t kMaximumListedDocuments = 4096;
constexpr std::size_t kMaximumListItems = 16384;
// Compared with EstimatedBytes once the operation has run, and so a limit on what a slot may keep.
constexpr std::size_t kMaximumResultBytes = 2 * 1024 * 1024;

constexpr std::size_t kMaximumListedCues = 65536;

// Checked before any point is read from the caller's array.
constexpr std::uint32_t kMaximumPayloadPoints = 16384;

// The kinds whose operations this library offers: the media document family, the image
// annotation edits and editor surfaces, the subtitle documents and the speech tool.
bool IsOfferedKind(std::uint32_t kind) noexcept
{
    return kind >= 1 && kind <= 52;
}

bool IsPriorityKind(std::uint32_t kind) noexcept
{
    // These kinds stop work or let go of something: cancelling one document (4) or all (5),
    // detaching an editor surface (33), cancelling speech work (46) and cancelling a model install
    // (52). Begin passes the answer to the queue along with the job.
    return kind == 4 || kind == 5 || kind == 33 || kind == 46 || kind == 52;
}

// A null text is empty; false when no terminator lies within the longest text accepted.
bool CopyControlText(const OrvexToolsChar16* text, std::u16string& out)
{
    out.clear();
    if (text == nullptr)
    {
        return true;
    }
    // The bound is inclusive so that the terminator of a text of the full length is still found.
    // At most 32769 units are read, even if the text has no end.
    for (std::size_t index = 0; index <= kMaximumTextUnits; ++index)
    {
        if (text[index] == u'\0')
        {
            out.assign(text, index);
            return true;
        }
    }
    return false;
}

// A copy of a payload record whose text pointers (and point array) point into the copy.
template <typename Args> struct OwnedControlPayload
{
    // These pointers lead into `texts` and `points` of the same object. A short string keeps its
    // characters inside itself, so copying or moving the record would leave them pointing at the
    // old one; that is why it is built in place and shared by pointer.
    Args args{};
    // Five is the number of texts in the annotation record, the largest one captured.
    // CaptureControlPayload checks the bound at compile time.
    std::u16string texts[5];
    std::vector<OrvexToolsImageAnnotationPoint> points;
};

// The payload of `request` as an `Args` record of its own; null when the payload or its
// size do not match or a text is too long.
template <typename Args, std::size_t Count>
std::shared_ptr<OwnedControlPayload<Args>> CaptureControlPayload(const OrvexToolsControlArgs& request,
                                                                 const std::size_t (&textOffsets)[Count])
{
    static_assert(Count <= 5);
    // The size is checked twice: here as the request states it, before anything is read, and after
    // the copy as the record states it.
    if (request.payload == nullptr || request.payloadSize != sizeof(Args))
    {
        return nullptr;
    }
    auto owned = std::make_shared<OwnedControlPayload<Args>>();
    // Copies the caller's pointers as well. The loop below replaces the text pointers, while any
    // other pointer still leads to the caller's memory and is left to the calling function.
    std::memcpy(static_cast<void*>(&owned->args), request.payload, sizeof(Args));
    if (owned->args.size != sizeof(Args))
    {
        return nullptr;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&owned->args);
    // For each offset, the pointer is read from the copied bytes, its text is copied, and the
    // address of that copy is written back to the same place. A null text becomes a pointer to an
    // empty text, so the export receives "" where the caller passed null.
    for (std::size_t index = 0; index < Count; ++index)
    {
        const OrvexToolsChar16* text = nullptr;
        std::memcpy(static_cast<void*>(&text), bytes + textOffsets[index], sizeof(text));
        if (!CopyControlText(text, owned->texts[index]))
        {
            return nullptr;
        }
        const OrvexToolsChar16* copy = owned->texts[index].c_str();
        std::memcpy(bytes + textOffsets[index], static_cast<const void*>(&copy), sizeof(copy));
    }
    return owned;
}

// The export call of an image annotation kind; a kind with a scalar result writes it
// into `value`.
using ImageCall = std::function<OrvexToolsStatus(OrvexToolsHandle, std::uint32_t& value)>;

// The call of a payload kind over its copied record.
template <typename Args, std::size_t Count>
ImageCall PayloadCall(const OrvexToolsControlArgs& request, const std::size_t (&textOffsets)[Count],
                      OrvexToolsStatus (*exported)(OrvexToolsHandle, const Args*))
{
    // Captured at once, while the caller's memory is still there. An empty function is the sign of
    // a mismatch, which Begin turns into a refusal.
    std::shared_ptr<OwnedControlPayload<Args>> payload = CaptureControlPayload<Args>(request, textOffsets);
    if (payload == nullptr)
    {
        return {};
    }
    // The lambda holds the record by shared pointer, so every copy of the std::function uses the
    // one record and its inner pointers stay right. The result value is not touched and stays 0.
    return [payload, exported](OrvexToolsHandle handle, std::uint32_t&) { return exported(handle, &payload->args); };
}

// The add and update record: its texts, including the image path, and its points.
ImageCall AnnotationCall(const OrvexToolsControlArgs& request,
                         OrvexToolsStatus (*exported)(OrvexToolsHandle, const OrvexToolsImageAnnotationAddArgs*))
{
    using Args = OrvexToolsImageAnnotationAddArgs;
    constexpr std::size_t texts[] = {offsetof(Args, document_id), offsetof(Args, layer_id), offsetof(Args, text),
                                     offsetof(Args, font_family), offsetof(Args, image_path)};
    std::shared_ptr<OwnedControlPayload<Args>> payload = CaptureControlPayload<Args>(request, texts);
    // The order of the tests matters: the record must exist before its count is read, and the
    // count must be within its limit before the points are copied. A null array is accepted only
    // with a count of 0.
    if (payload == nullptr || payload->args.point_count > kMaximumPayloadPoints ||
        (payload->args.point_count != 0 && payload->args.points == nullptr))
    {
        return {};
    }
    // Up to here `points` is still the caller's pointer. The array is copied first and the pointer
    // then moved to the copy, or to null when there are no points.
    payload->points.assign(payload->args.points, payload->args.points + payload->args.point_count);
    payload->args.points = payload->points.empty() ? nullptr : payload->points.data();
    return [payload, exported](OrvexToolsHandle handle, std::uint32_t&) { return exported(handle, &payload->args); };
}

// The call of a kind that names a document and one of its layers or effects.
ImageCall TwoTextCall(const std::u16string& text, const std::u16string& secondText,
                      OrvexToolsStatus (*exported)(OrvexToolsHandle, const OrvexToolsChar16*, const OrvexToolsChar16*))
{
    // The strings are captured by value, so the pointers passed to the export lead into the
    // closure and do not depend on the request.
    return [text, secondText, exported](OrvexToolsHandle handle, std::uint32_t&)
    { return exported(handle, text.c_str(), secondText.c_str()); };
}

ImageCall OneTextCall(const std::u16string& text,
                      OrvexToolsStatus (*exported)(OrvexToolsHandle, const OrvexToolsChar16*))
{
    return [text, exported](OrvexToolsHandle handle, std::uint32_t&) { return exported(handle, text.c_str()); };
}

// The pointer event's record: the job points its feedback at the result's value, so a
// pointer of the caller's would be written after begin returned and is refused.
ImageCall PointerCall(const OrvexToolsControlArgs& request)
{
    using Args = OrvexToolsImageAnnotationEditorPointerArgs;
    constexpr std::size_t texts[] = {offsetof(Args, surface_id)};
    std::shared_ptr<OwnedControlPayload<Args>> payload = CaptureControlPayload<Args>(request, texts);
    if (payload == nullptr || payload->args.feedback != nullptr)
    {
        return {};
    }
    return [payload](OrvexToolsHandle handle, std::uint32_t& value)
    {
        // The feedback address goes into a local copy, so the shared record never keeps a pointer
        // into a result. What the export writes there reaches the caller through Take as the
        // result's value.
        Args args = payload->args;
        args.feedback = &value;
        return orvex_tools_image_annotation_editor_pointer(handle, &args);
    };
}

// The prepared call of an image annotation kind (12 to 35); empty when its request
// does not match.
ImageCall PrepareImageCall(const OrvexToolsControlArgs& request, const std::u16string& text,
                           const std::u16string& secondText)
{
    // Byte offsets of the text pointers in the payload records, in the form CaptureControlPayload
    // takes. They are plain numbers, so a change to the layout of a record has to be carried over
    // here; a wrong offset would treat other bytes as a pointer.
    constexpr std::size_t twoTexts[] = {8, 16};
    constexpr std::size_t oneText[] = {8};
    constexpr std::size_t propertyTexts[] = {8, 16, 24};
    // Kinds that need nothing but names take them from the request's two texts; the others bring a
    // payload record, which is copied here. Nothing is executed yet: each case only builds the
    // call for the job to make.
    switch (request.kind)
    {
    case 12:
        return OneTextCall(text, &orvex_tools_image_annotation_clear);
    case 13:
        return AnnotationCall(request, &orvex_tools_image_annotation_add);
    case 14:
        return AnnotationCall(request, &orvex_tools_image_annotation_update);
    case 15:
        return TwoTextCall(text, secondText, &orvex_tools_image_annotation_select_layer);
    case 16:
        return TwoTextCall(text, secondText, &orvex_tools_image_annotation_delete_layer);
    case 17:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_set_layer_visibility);
    case 18:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_set_layer_opacity);
    case 19:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_move_layer);
    case 20:
        return PayloadCall(request, oneText, &orvex_tools_image_annotation_add_effect);
    case 21:
        return TwoTextCall(text, secondText, &orvex_tools_image_annotation_select_effect);
    case 22:
        return TwoTextCall(text, secondText, &orvex_tools_image_annotation_delete_effect);
    case 23:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_set_effect_enabled);
    case 24:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_move_effect);
    case 25:
        return TwoTextCall(text, secondText, &orvex_tools_image_annotation_reset_effect);
    case 26:
        return PayloadCall(request, propertyTexts, &orvex_tools_image_annotation_update_effect_property);
    case 27:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_update_crop);
    case 28:
        return OneTextCall(text, &orvex_tools_image_annotation_undo);
    case 29:
        return OneTextCall(text, &orvex_tools_image_annotation_redo);
    case 30:
        return OneTextCall(text, &orvex_tools_image_annotation_editor_redraw);
    case 31:
        return PayloadCall(request, twoTexts, &orvex_tools_image_annotation_editor_attach_surface);
    case 32:
        return PayloadCall(request, oneText, &orvex_tools_image_annotation_editor_resize_surface);
    case 33:
        return PayloadCall(request, oneText, &orvex_tools_image_annotation_editor_detach_surface);
    case 34:
    {
        // The three texts are not side by side in this record: other members lie between the first
        // at 8 and the second at 48.
        constexpr std::size_t toolTexts[] = {8, 48, 56};
        return PayloadCall(request, toolTexts, &orvex_tools_image_annotation_editor_set_tool);
    }
    case 35:
        return PointerCall(request);
    default:
        return {};
    }
}

// All that a job needs from its request. It is created once and shared by pointer with the job,
// and must not be copied: `upsert` and `outputPath` hold pointers to the strings next to them.
struct ControlInput
{
    std::uint32_t kind = 0;
    std::u16string text;
    std::u16string secondText;
    // Empty when the caller named no document kind; the operation then runs without that
    // condition.
    std::optional<MediaToolDocumentKind> expected;
    OrvexToolsMediaUpsertArgs upsert{};
    // Storage behind the seven text pointers of `upsert`, in the order in which CopyUpsertArgs
    // lists them.
    std::u16string upsertTexts[7];
    OrvexToolsMediaOutputPathArgs outputPath{};
    std::u16string outputPathTexts[4];
    // Kinds 12 to 35: the export call over the copied request.
    ImageCall imageCall;
    // Kinds 38, 39, 40, 45 and 47: the copied payload record.
    std::shared_ptr<OwnedControlPayload<OrvexToolsSubtitleCueUpdateArgs>> cueUpdate;
    std::shared_ptr<OwnedControlPayload<OrvexToolsSubtitleTextEditArgs>> textEdit;
    std::shared_ptr<OwnedControlPayload<OrvexToolsSubtitleExportArgs>> subtitleExport;
    std::shared_ptr<OwnedControlPayload<OrvexToolsSpeechTranscriptionArgs>> transcription;
    std::shared_ptr<OwnedControlPayload<OrvexToolsSpeechSettingsUpdateArgs>> settingsUpdate;
    // Kind 45: the speech tool's transcription cancel generation when the operation was
    // begun, so that a cancellation issued after begin ends it; kinds 49 and 50 likewise
    // its model operation generation.
    std::uint64_t cancelGeneration = 0;
    std::uint64_t modelGeneration = 0;
    // Kinds 49 and 50: the session's speech tool, which outlives every job of the queue.
    Speech::SpeechTranscriptionTool* speech = nullptr;
};

// Owns everything an operation produced, whatever its kind. The members that a kind does not use
// stay zeroed or empty.
struct ControlResult
{
    // Needed because the deleted copy constructor below suppresses the implicit default one.
    ControlResult() = default;
    // The descriptors are plain records with owned texts, so a copy would lead to the same texts
    // being disposed of twice.
    ControlResult(const ControlResult&) = delete;
    ControlResult& operator=(const ControlResult&) = delete;
    // Runs when the last reference goes, be it the slot's, the job's or a holder's, so a result
    // that nobody takes is freed too. All members are disposed of without looking at the kind,
    // which relies on the unused ones being zeroed.
    ~ControlResult()
    {
        DisposeToolsStatus(&status);
        for (OrvexToolsMediaDocumentDescriptor& descriptor : documents)
        {
            DisposeMediaDocumentDescriptor(&descriptor);
        }
        DisposeToolsStringList(&list);
        DisposeOwnedToolsString(&path);
        orvex_tools_image_annotation_layer_list_descriptor_dispose(&layers);
        orvex_tools_image_annotation_effect_list_descriptor_dispose(&effects);
        for (OrvexToolsSubtitleDocumentDescriptor& descriptor : subtitles)
        {
            DisposeSubtitleDocumentDescriptor(&descriptor);
        }
        for (OrvexToolsSubtitleCueDescriptor& descriptor : cues)
        {
            DisposeSubtitleCueDescriptor(&descriptor);
        }
        orvex_tools_speech_settings_descriptor_dispose(&speechSettings);
        orvex_tools_speech_model_list_descriptor_dispose(&speechModels);
        orvex_tools_speech_transcription_snapshot_descriptor_dispose(&transcription);
    }

    std::uint32_t kind = 0;
    // The scalar outcome of kinds that have one, such as whether an image can be edited (9), the
    // pointer feedback (35) or whether a text edit changed something (39).
    std::uint32_t value = 0;
    OrvexToolsStatus status{};
    std::vector<OrvexToolsMediaDocumentDescriptor> documents;
    OrvexToolsStringListDescriptor list{};
    OrvexToolsOwnedString path{};
    OrvexToolsImageAnnotationLayerListDescriptor layers{};
    OrvexToolsImageAnnotationEffectListDescriptor effects{};
    std::vector<OrvexToolsSubtitleDocumentDescriptor> subtitles;
    std::vector<OrvexToolsSubtitleCueDescriptor> cues;
    OrvexToolsSpeechSettingsDescriptor speechSettings{};
    OrvexToolsSpeechModelListDescriptor speechModels{};
    OrvexToolsSpeechTranscriptionSnapshotDescriptor transcription{};
};

// What a taken result's owner holds: one more reference to the result.
struct ResultHolder
{
    std::shared_ptr<ControlResult> result;
};

std::size_t TextBytes(const OrvexToolsOwnedString& text) noexcept
{
    // For texts that stand alone in a list. With 10 units, the record's size and 20 bytes are
    // counted.
    return sizeof(text) + 2 * static_cast<std::size_t>(text.length);
}

// Record sizes plus two bytes a UTF-16 code unit of every text they hold.
std::size_t EstimatedBytes(const ControlResult& result) noexcept
{
    std::size_t bytes = sizeof(ControlResult);
    for (const OrvexToolsMediaDocumentDescriptor& d : result.documents)
    {
        bytes += sizeof(d);
        // These texts are members of the descriptor and already part of its size, so just their
        // characters are added.
        for (const OrvexToolsOwnedString* text : {&d.documentId, &d.name, &d.inputPath, &d.outputPath, &d.subtitlePath,
                                                  &d.outputFormat, &d.aspectRatio, &d.statusText, &d.statusDetail})
        {
            bytes += 2 * static_cast<std::size_t>(text->length);
        }
    }
    for (std::uint32_t index = 0; index < result.list.count; ++index)
    {
        bytes += TextBytes(result.list.items[index]);
    }
    // Layers and effects share one list type with untyped items, so the element type has to be
    // restored here. A list that was never filled has a count of 0, and its null items are not
    // read.
    const auto* layers = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(result.layers.items);
    for (std::uint32_t index = 0; index < result.layers.count; ++index)
    {
        const OrvexToolsImageAnnotationLayerDescriptor& layer = layers[index];
        // Points are counted as whole records, as a drawn line may hold thousands of them and
        // little text.
        bytes += sizeof(layer) + sizeof(OrvexToolsImageAnnotationPoint) * static_cast<std::size_t>(layer.point_count);
        for (const OrvexToolsOwnedString* text :
             {&layer.id, &layer.name, &layer.text, &layer.font_family, &layer.image_path})
        {
            bytes += 2 * static_cast<std::size_t>(text->length);
        }
    }
    const auto* effects = static_cast<const OrvexToolsImageAnnotationEffectDescriptor*>(result.effects.items);
    for (std::uint32_t index = 0; index < result.effects.count; ++index)
    {
        const OrvexToolsImageAnnotationEffectDescriptor& effect = effects[index];
        bytes += sizeof(effect) + 2 * static_cast<std::size_t>(effect.id.length + effect.name.length);
        for (std::uint32_t p = 0; p < effect.property_count; ++p)
        {
            const OrvexToolsImageAnnotationEffectPropertyDescriptor& property = effect.properties[p];
            bytes += sizeof(property) + 2 * static_cast<std::size_t>(property.key.length + property.label.length);
        }
    }
    // Both list headers have the same type, so their own texts are added in one loop.
    for (const OrvexToolsImageAnnotationListDescriptor* list : {&result.layers, &result.effects})
    {
        bytes += 2 * static_cast<std::size_t>(list->selected_id.length + list->status_text.length);
    }
    for (const OrvexToolsSubtitleDocumentDescriptor& d : result.subtitles)
    {
        bytes += sizeof(d) + 2 * static_cast<std::size_t>(d.documentId.length + d.name.length + d.sourcePath.length +
                                                          d.statusText.length);
    }
    for (const OrvexToolsSubtitleCueDescriptor& c : result.cues)
    {
        bytes += sizeof(c) + 2 * static_cast<std::size_t>(c.cueId.length + c.text.length + c.role.length +
                                                          c.originalText.length + c.removedWords.length);
    }
    for (std::uint32_t index = 0; index < result.speechModels.count; ++index)
    {
        const OrvexToolsSpeechModelDescriptor& m = result.speechModels.models[index];
        bytes += sizeof(m);
        for (const OrvexToolsOwnedString* text : {&m.modelId, &m.displayName, &m.language, &m.languageCodes,
                                                  &m.modelType, &m.quality, &m.speed, &m.fileType, &m.version,
                                                  &m.installPath, &m.statusText})
        {
            bytes += 2 * static_cast<std::size_t>(text->length);
        }
    }
    return bytes + TextBytes(result.path);
}

OrvexToolsStatus Refused()
{
    return MakeStatus(OrvexToolsStatusInvalidArgument, L"Check the selected options and try again.");
}

OrvexToolsStatus Failure() noexcept
{
    return MakeFailureStatus();
}

// A tool status for the interface; an empty message takes its code's plain sentence.
OrvexToolsStatus Converted(const ToolStatus& status)
{
    // Covers statuses built without any text, such as the bare Busy of a job whose result is too
    // large. A message or a message key is passed on as it is.
    if (status.message.empty() && status.messageKey.empty())
    {
        return ConvertStatus(MakeToolStatus(status.code, {}));
    }
    return ConvertStatus(status);
}

OrvexToolsMediaDocumentDescriptor EmptyDescriptor()
{
    // Zeroed apart from its size, so that the result's destructor finds nothing to free if it is
    // never filled.
    OrvexToolsMediaDocumentDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    return descriptor;
}

// The reference leads into the vector and holds until the next descriptor is added, so it has to
// be used before that.
OrvexToolsSubtitleDocumentDescriptor& AddSubtitleDescriptor(ControlResult& result)
{
    OrvexToolsSubtitleDocumentDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    result.subtitles.push_back(descriptor);
    return result.subtitles.back();
}

OrvexToolsSubtitleCueDescriptor& AddCueDescriptor(ControlResult& result)
{
    OrvexToolsSubtitleCueDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    result.cues.push_back(descriptor);
    return result.cues.back();
}

// Kind 45: transcribe the media file into a transcript, then import the transcript as a
// subtitle document whose source is the media file.
OrvexToolsStatus Transcribe(const ControlInput& input, OrvexToolsHandle handle, ControlResult& result)
{
    const OrvexToolsSpeechTranscriptionArgs& args = input.transcription->args;
    if (args.size != sizeof(OrvexToolsSpeechTranscriptionArgs))
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument,
                          L"Speech transcription arguments did not match the T0 ABI contract.");
    }
    // This refusal comes from inside the job, so the caller learns of it when taking the result
    // and not from begin.
    if (args.flags != 0)
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, L"Speech transcription flags must be zero.");
    }
    return WithToolsSession(handle, [&](ToolsSession& session) {
        Speech::SpeechTranscriptionTool* tool = session.SpeechTool();
        if (tool == nullptr)
        {
            return Failure();
        }
        Speech::SpeechTranscriptionRequest request;
        // The paths and names are copied out of the payload record into types of the tool's own.
        request.inputPath = Orvex::Native::Core::Paths::FromWideText(SafeString(args.inputPath));
        request.outputDirectory = Orvex::Native::Core::Paths::FromWideText(SafeString(args.outputPath));
        request.modelId = SafeString(args.modelId);
        request.language = SafeString(args.language);
        request.overwrite = args.overwrite != 0;
        // The generation noted at begin goes along with the request, and the flag below asks the
        // tool to compare it. A job that waited in the queue while a cancel was issued can thus be
        // told from one begun afterwards.
        request.cancelGeneration = input.cancelGeneration;
        request.checkCancelGeneration = true;
        std::filesystem::path transcript;
        // On success `transcript` holds the path of the subtitle file, which the import below
        // reads. On failure the import is not reached.
        const ToolStatus transcribed = tool->TranscribeToSrt(request, transcript);
        if (!ToolStatusSucceeded(transcribed))
        {
            return ConvertStatus(transcribed);
        }
        Media::SubtitleDocumentSnapshot document;
        const ToolStatus imported = session.SubtitleStore().ImportDocument(transcript, request.inputPath, document);
        if (!ToolStatusSucceeded(imported))
        {
            return ConvertStatus(imported);
        }
        // The descriptor is added after both steps have succeeded, so a failure leaves the list
        // empty.
        PopulateSubtitleDocumentDescriptor(document, AddSubtitleDescriptor(result));
        return MakeStatus(OrvexToolsStatusOk, {});
    });
}

// Kinds 36 to 52 over the subtitle and speech exports; `subtitles` is the session's
// subtitle store, captured at begin.
void RunSubtitleOrSpeechOperation(const ControlInput& input, OrvexToolsHandle handle,
                                  const Media::SubtitleDocumentStore& subtitles, ControlResult& result)
{
    const OrvexToolsChar16* text = input.text.c_str();
    // The way out of a case matters. Cases that add a single descriptor before the outcome is
    // known leave by break and pass through the cleanup after the switch; the others return and
    // skip it.
    switch (input.kind)
    {
    case 36:
        // The descriptor is added while the arguments are evaluated, so it exists before the
        // export runs and also when the export fails.
        result.status = orvex_tools_subtitle_import(handle, text, &AddSubtitleDescriptor(result));
        break;
    case 37:
    {
        const std::vector<Media::SubtitleCueSnapshot> cues = subtitles.SnapshotCues(SafeString(text));
        // Too many cues fail the whole request, so the caller never gets a partial list that looks
        // complete.
        if (cues.size() > kMaximumListedCues)
        {
            result.status = Failure();
            return;
        }
        // Space for all cues is set aside once, so the descriptors are not moved while the list
        // grows.
        result.cues.reserve(cues.size());
        for (const Media::SubtitleCueSnapshot& cue : cues)
        {
            PopulateSubtitleCueDescriptor(cue, AddCueDescriptor(result));
        }
        result.status = MakeStatus(OrvexToolsStatusOk, {});
        return;
    }
    case 38:
        result.status = orvex_tools_subtitle_update_cue(handle, &input.cueUpdate->args, &AddCueDescriptor(result));
        break;
    case 39:
    {
        std::int32_t changed = 0;
        result.status =
            orvex_tools_subtitle_apply_text_edit(handle, &input.textEdit->args, &AddCueDescriptor(result), &changed);
        // Starts at 0, so an edit that fails before setting it reports no change.
        result.value = static_cast<std::uint32_t>(changed);
        break;
    }
    case 40:
    {
        const OrvexToolsSubtitleExportArgs& args = input.subtitleExport->args;
        // The export takes its arguments one by one, so the copied record is unpacked here. Its
        // flags were checked at begin.
        result.status = orvex_tools_subtitle_export(handle, args.documentId, args.outputPath, args.format,
                                                    &AddSubtitleDescriptor(result));
        break;
    }
    case 41:
        result.status = orvex_tools_subtitle_clear(handle, text);
        return;
    case 42:
    case 47:
        result.speechSettings.size = sizeof(result.speechSettings);
        // Reading and updating fill the same descriptor: an update also answers with settings, and
        // Take can treat both kinds alike.
        result.status = input.kind == 42
                            ? orvex_tools_speech_get_settings(handle, &result.speechSettings)
                            : orvex_tools_speech_update_settings(handle, &input.settingsUpdate->args,
                                                                 &result.speechSettings);
        return;
    case 43:
    case 48:
        result.speechModels.size = sizeof(result.speechModels);
        result.status = input.kind == 43 ? orvex_tools_speech_get_installed_models(handle, &result.speechModels)
                                         : orvex_tools_speech_get_models(handle, &result.speechModels);
        return;
    case 44:
        result.transcription.size = sizeof(result.transcription);
        result.status = orvex_tools_speech_get_transcription_snapshot(handle, &result.transcription);
        return;
    case 45:
        result.status = Transcribe(input, handle, result);
        break;
    case 46:
        result.status = orvex_tools_speech_cancel_active(handle);
        return;
    case 49:
    case 50:
    {
        Speech::SpeechModelSnapshot model;
        // These two call the speech tool directly so that they can pass the generation noted at
        // begin, as the transcription does.
        const ToolStatus status =
            input.kind == 49
                ? input.speech->InstallModel(SafeString(input.text.c_str()), model, input.modelGeneration)
                : input.speech->ImportModelFromPath(
                      SafeString(input.text.c_str()),
                      Orvex::Native::Core::Paths::FromWideText(SafeString(input.secondText.c_str())), model,
                      input.modelGeneration);
        result.status = ConvertStatus(status);
        if (ToolStatusSucceeded(status))
        {
            // The one model is wrapped in a list, so these kinds give the caller the same
            // descriptor as the model listings (43 and 48).
            PopulateSpeechModelListDescriptor({model}, result.speechModels);
        }
        return;
    }
    case 51:
        result.status = orvex_tools_speech_remove_model(handle, text);
        return;
    case 52:
        result.status = orvex_tools_speech_cancel_model_install(handle);
        return;
    default:
        result.status = Failure();
        return;
    }
    // A single descriptor the export left unfilled holds nothing to describe.
    if (result.status.code != OrvexToolsStatusOk)
    {
        result.subtitles.clear();
        result.cues.clear();
    }
}

void RunMediaOperation(const ControlInput& input, OrvexToolsHandle handle, MediaToolDocumentStore& store,
                       ControlResult& result)
{
    const OrvexToolsChar16* text = input.text.c_str();
    // As with the subtitle kinds, a case that adds one descriptor in advance leaves by break so
    // that a failure removes it again, and the other cases return.
    switch (input.kind)
    {
    case 1:
    {
        const std::vector<MediaToolDocumentSnapshot> documents = store.Snapshot();
        if (documents.size() > kMaximumListedDocuments)
        {
            result.status = Failure();
            return;
        }
        result.documents.reserve(documents.size());
        for (const MediaToolDocumentSnapshot& document : documents)
        {
            // The descriptor is in the vector before it is filled, so if filling it throws, the
            // result's destructor still disposes of what it holds.
            result.documents.push_back(EmptyDescriptor());
            PopulateDescriptor(document, result.documents.back());
        }
        result.status = MakeStatus(OrvexToolsStatusOk, {});
        return;
    }
    case 2:
        result.documents.push_back(EmptyDescriptor());
        result.status = orvex_tools_media_upsert_document(handle, &input.upsert, &result.documents.back());
        break;
    case 3:
        result.documents.push_back(EmptyDescriptor());
        // With an expected kind, the call goes straight to the helper that takes one; without it,
        // to the plain export. Kinds 4 and 6 choose in the same way between the store and the
        // export.
        result.status = input.expected ? SubmitMediaDocument(store, text, result.documents.back(), input.expected)
                                       : orvex_tools_media_submit_document(handle, text, &result.documents.back());
        break;
    case 4:
        result.status = input.expected ? ConvertStatus(store.CancelDocument(SafeString(text), input.expected))
                                       : orvex_tools_media_cancel_document(handle, text);
        return;
    case 5:
        result.status = orvex_tools_media_cancel_all(handle);
        return;
    case 6:
        result.status = input.expected ? ConvertStatus(store.RemoveDocument(SafeString(text), input.expected))
                                       : orvex_tools_media_remove_document(handle, text);
        return;
    case 7:
        result.list.size = sizeof(result.list);
        result.status = orvex_tools_media_enumerate_video_inputs(handle, text, &result.list);
        return;
    case 8:
        result.status = orvex_tools_media_resolve_output_path(handle, &input.outputPath, &result.path);
        return;
    case 9:
        result.status = orvex_tools_image_annotation_can_edit_linked(handle, text, &result.value);
        return;
    case 10:
        result.layers.size = sizeof(result.layers);
        result.status = orvex_tools_image_annotation_get_layers(handle, text, &result.layers);
        return;
    case 11:
        result.effects.size = sizeof(result.effects);
        result.status = orvex_tools_image_annotation_get_effects(handle, text, &result.effects);
        return;
    default:
        // Where the image annotation kinds 12 to 35 end up: the call was prepared at begin, and
        // whatever scalar it yields is written into the result's value.
        result.status = input.imageCall ? input.imageCall(handle, result.value) : Failure();
        return;
    }
    // A single descriptor the export left unfilled holds nothing to describe.
    if (result.status.code != OrvexToolsStatusOk)
    {
        result.documents.clear();
    }
}

// The expected document kind of kinds 3, 4 and 6: none, or one u32 of the allowed kinds.
bool ReadExpectedKind(const OrvexToolsControlArgs& args, ControlInput& input)
{
    if (args.payload == nullptr)
    {
        // No payload means no expectation, but a size without a payload is a contradiction and is
        // refused.
        return args.payloadSize == 0;
    }
    if (args.payloadSize != sizeof(std::uint32_t))
    {
        return false;
    }
    std::uint32_t kind = 0;
    // Copied bytewise, since the untyped payload need not be aligned for a 32-bit number.
    std::memcpy(&kind, args.payload, sizeof(kind));
    // Document kinds 1, 2 and 3 are accepted by all three operations, 5 by removal alone: a cancel
    // (kind 4) that expects 5 is refused.
    if (kind == 1 || kind == 2 || kind == 3 || (args.kind == 6 && kind == 5))
    {
        input.expected = static_cast<MediaToolDocumentKind>(kind);
        return true;
    }
    return false;
}

bool CopyUpsertArgs(const OrvexToolsMediaUpsertArgs* upsert, ControlInput& input)
{
    if (upsert == nullptr || upsert->size != sizeof(OrvexToolsMediaUpsertArgs) || upsert->flags != 0)
    {
        return false;
    }
    // The copy still holds the caller's pointers. The loop below moves all seven to strings owned
    // by `input`; if it stops early, Begin refuses the request and the half-changed record is
    // never used.
    input.upsert = *upsert;
    const OrvexToolsChar16** texts[7] = {
        &input.upsert.documentId,   &input.upsert.name,         &input.upsert.inputPath,  &input.upsert.outputPath,
        &input.upsert.subtitlePath, &input.upsert.outputFormat, &input.upsert.aspectRatio};
    for (std::size_t index = 0; index < 7; ++index)
    {
        // A null member counts as an empty text and ends up as a pointer to one.
        if (!CopyControlText(*texts[index], input.upsertTexts[index]))
        {
            return false;
        }
        *texts[index] = input.upsertTexts[index].c_str();
    }
    return true;
}

bool CopyOutputPathArgs(const void* record, ControlInput& input)
{
    const auto* args = static_cast<const OrvexToolsMediaOutputPathArgs*>(record);
    if (args == nullptr || args->size != sizeof(OrvexToolsMediaOutputPathArgs))
    {
        return false;
    }
    // The same two steps as for the upsert record: copy it whole, then point its four texts at the
    // copies.
    input.outputPath = *args;
    const OrvexToolsChar16** texts[4] = {&input.outputPath.sourcePath, &input.outputPath.outputFolder,
                                         &input.outputPath.outputFormat, &input.outputPath.sequencePrefix};
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (!CopyControlText(*texts[index], input.outputPathTexts[index]))
        {
            return false;
        }
        *texts[index] = input.outputPathTexts[index].c_str();
    }
    return true;
}

// The payload records of kinds 38, 39, 40, 45 and 47, copied with their texts; false
// when the kind's record does not match.
bool CaptureSubtitleOrSpeechPayload(const OrvexToolsControlArgs& args, ControlInput& input)
{
    // The offsets come from offsetof, so they follow the records when their layout changes. Each
    // case fills the one member that the job reads for that kind.
    switch (args.kind)
    {
    case 38:
    {
        constexpr std::size_t texts[] = {offsetof(OrvexToolsSubtitleCueUpdateArgs, documentId),
                                         offsetof(OrvexToolsSubtitleCueUpdateArgs, cueId),
                                         offsetof(OrvexToolsSubtitleCueUpdateArgs, text)};
        input.cueUpdate = CaptureControlPayload<OrvexToolsSubtitleCueUpdateArgs>(args, texts);
        return input.cueUpdate != nullptr;
    }
    case 39:
    {
        constexpr std::size_t texts[] = {offsetof(OrvexToolsSubtitleTextEditArgs, documentId),
                                         offsetof(OrvexToolsSubtitleTextEditArgs, cueId)};
        input.textEdit = CaptureControlPayload<OrvexToolsSubtitleTextEditArgs>(args, texts);
        return input.textEdit != nullptr;
    }
    case 40:
    {
        constexpr std::size_t texts[] = {offsetof(OrvexToolsSubtitleExportArgs, documentId),
                                         offsetof(OrvexToolsSubtitleExportArgs, outputPath)};
        input.subtitleExport = CaptureControlPayload<OrvexToolsSubtitleExportArgs>(args, texts);
        // The flags are checked here because the job hands the export single arguments and leaves
        // the flags out.
        return input.subtitleExport != nullptr && input.subtitleExport->args.flags == 0;
    }
    case 45:
    {
        constexpr std::size_t texts[] = {
            offsetof(OrvexToolsSpeechTranscriptionArgs, inputPath), offsetof(OrvexToolsSpeechTranscriptionArgs, modelId),
            offsetof(OrvexToolsSpeechTranscriptionArgs, language), offsetof(OrvexToolsSpeechTranscriptionArgs, outputPath)};
        input.transcription = CaptureControlPayload<OrvexToolsSpeechTranscriptionArgs>(args, texts);
        return input.transcription != nullptr;
    }
    case 47:
    {
        constexpr std::size_t texts[] = {offsetof(OrvexToolsSpeechSettingsUpdateArgs, defaultFastModelId),
                                         offsetof(OrvexToolsSpeechSettingsUpdateArgs, defaultSmartModelId)};
        input.settingsUpdate = CaptureControlPayload<OrvexToolsSpeechSettingsUpdateArgs>(args, texts);
        return input.settingsUpdate != nullptr;
    }
    default:
        // The remaining kinds have no record to capture at this point, which is not an error.
        return true;
    }
}

// Checks and copies everything on the caller's thread, then queues the job. After the first check,
// the job id is set to 0 and stays so until the queue assigns one, so a refused request leaves no
// stale id behind.
OrvexToolsStatus Begin(OrvexToolsHandle handle, const OrvexToolsControlArgs* args, std::uint64_t* jobId)
{
    if (args == nullptr || jobId == nullptr || args->size != sizeof(OrvexToolsControlArgs) || args->kind < 1 ||
        args->kind > 52)
    {
        return Refused();
    }
    *jobId = 0;
    // Holds the session for the length of this call. The job does not keep it; it gets the handle
    // and plain pointers to the two stores.
    ToolsSessionLease lease;
    OrvexToolsStatus resolved = ToolsSessionRegistry::ResolveSession(handle, lease);
    if (resolved.code != OrvexToolsStatusOk)
    {
        return resolved;
    }
    // The status of a successful lookup is not returned, so it has to be disposed of here.
    DisposeToolsStatus(&resolved);
    if (!IsOfferedKind(args->kind))
    {
        return Refused();
    }
    auto input = std::make_shared<ControlInput>();
    input->kind = args->kind;
    // Done for every kind, so an overlong text is refused even where the operation would not read
    // it.
    if (!CopyControlText(args->text, input->text) || !CopyControlText(args->secondText, input->secondText))
    {
        return Refused();
    }
    if (args->kind == 2 && !CopyUpsertArgs(args->upsertArgs, *input))
    {
        return Refused();
    }
    if (args->kind == 8 && !CopyOutputPathArgs(args->outputPathArgs, *input))
    {
        return Refused();
    }
    if ((args->kind == 3 || args->kind == 4 || args->kind == 6) && !ReadExpectedKind(*args, *input))
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, {});
    }
    if (args->kind >= 12 && args->kind <= 35)
    {
        // Built from the texts just copied, which the call takes over by value.
        input->imageCall = PrepareImageCall(*args, input->text, input->secondText);
        if (!input->imageCall)
        {
            return Refused();
        }
    }
    if (!CaptureSubtitleOrSpeechPayload(*args, *input))
    {
        return Refused();
    }
    if (args->kind == 45 || args->kind == 49 || args->kind == 50)
    {
        // The tool is looked up now, so a session without one fails at begin, before anything is
        // queued.
        Speech::SpeechTranscriptionTool* speech = lease.Session()->SpeechTool();
        if (speech == nullptr)
        {
            return Failure();
        }
        input->speech = speech;
        // Read on the caller's thread before the job is queued. Reading them inside the job would
        // make it overlook a cancel issued while it was waiting.
        input->cancelGeneration = speech->TranscriptionCancelGeneration();
        input->modelGeneration = speech->ModelOperationCancelGeneration();
    }
    MediaToolDocumentStore& store = lease.Session()->MediaStore();
    MediaToolOperationSlots* slots = store.OperationSlots();
    if (slots == nullptr)
    {
        return Failure();
    }
    // The store outlives every job of its queue: the queue is drained before it goes.
    MediaToolDocumentStore* storeForJob = &store;
    // The subtitle store goes after the media store, whose queue runs this job.
    const Media::SubtitleDocumentStore* subtitlesForJob = &lease.Session()->SubtitleStore();
    // Runs later on the worker. The input is held by shared pointer, so the copied texts live as
    // long as the job does.
    auto work = [input, handle, storeForJob, subtitlesForJob](std::shared_ptr<void>& payload) -> ToolStatus
    {
        auto result = std::make_shared<ControlResult>();
        result->kind = input->kind;
        // The numbering splits the work: 36 and above are subtitle and speech kinds, the rest
        // media and image kinds.
        if (input->kind >= 36)
        {
            RunSubtitleOrSpeechOperation(*input, handle, *subtitlesForJob, *result);
        }
        else
        {
            RunMediaOperation(*input, handle, *storeForJob, *result);
        }
        // The size is known only once the operation has run, so going over a limit withholds the
        // result but does not undo a change already made. The result then frees its contents as it
        // goes out of scope.
        if (result->list.count > kMaximumListItems || EstimatedBytes(*result) > kMaximumResultBytes)
        {
            return MakeToolStatus(ToolStatusCode::Busy, {});
        }
        payload = std::move(result);
        // Success here means that the job has delivered a result. Whether the operation itself
        // worked is told by the status inside that result, which Take looks at separately.
        return {};
    };
    // Installing, importing and removing a model (49 to 51) share one job kind, transcription has
    // its own, and the rest are control jobs.
    const ToolJobKind jobKind = args->kind == 45                      ? ToolJobKind::Transcription
                                : args->kind >= 49 && args->kind <= 51 ? ToolJobKind::SpeechModel
                                                                       : ToolJobKind::Control;
    const ToolStatus queued =
        slots->EnqueueControlOperation(std::move(work), *jobId, jobKind, IsPriorityKind(args->kind));
    return ToolStatusSucceeded(queued) ? MakeStatus(OrvexToolsStatusOk, {}) : Converted(queued);
}

// Four outcomes are kept apart: still waiting (completed 0, status OK), an unknown job (not
// found), a job that failed as a whole, and a finished operation, whose own status is returned and
// whose data is handed over if it succeeded.
OrvexToolsStatus Take(OrvexToolsHandle handle, std::uint64_t jobId, std::uint32_t* completed,
                      OrvexToolsControlResult* out)
{
    if (completed == nullptr || out == nullptr || out->size != sizeof(OrvexToolsControlResult))
    {
        return Refused();
    }
    *completed = 0;
    ToolsSessionLease lease;
    OrvexToolsStatus resolved = ToolsSessionRegistry::ResolveSession(handle, lease);
    if (resolved.code != OrvexToolsStatusOk)
    {
        return resolved;
    }
    DisposeToolsStatus(&resolved);
    MediaToolOperationSlots* slots = lease.Session()->MediaStore().OperationSlots();
    if (slots == nullptr)
    {
        return Failure();
    }
    bool done = false;
    std::shared_ptr<void> payload;
    const ToolStatus taken = slots->TakeControlOperation(jobId, done, payload);
    *completed = done ? 1u : 0u;
    // Nothing to hand out yet. A success status at this point means that the caller should ask
    // again later.
    if (!done)
    {
        if (taken.code == ToolStatusCode::NotFound)
        {
            return MakeStatus(OrvexToolsStatusNotFound, L"The requested item could not be found.");
        }
        return ToolStatusSucceeded(taken) ? MakeStatus(OrvexToolsStatusOk, {}) : Converted(taken);
    }
    // The job is over but left no result, for instance because it was too large.
    if (!ToolStatusSucceeded(taken))
    {
        return Converted(taken);
    }
    // The cast relies on Begin's job storing nothing but a ControlResult in this untyped pointer.
    auto result = std::static_pointer_cast<ControlResult>(payload);
    if (result == nullptr)
    {
        return Failure();
    }
    OrvexToolsStatus status = result->status;
    // The status and its message now belong to the caller. Clearing the member keeps the result's
    // destructor from freeing the same message.
    result->status = OrvexToolsStatus{};
    if (status.code != OrvexToolsStatusOk)
    {
        // A failed operation leaves `out` as it was, so there is nothing for the caller to dispose
        // of but the status. The result is freed on return.
        return status;
    }
    // Created before `out` is written, so running out of memory here leaves the caller's record
    // unchanged.
    auto holder = std::make_unique<ResultHolder>();
    holder->result = result;
    out->kind = result->kind;
    out->value = result->value;
    // The items are not copied: the pointers lead into the result's own storage and hold until the
    // caller disposes of it. Lists give their elements and number, single descriptors a count of
    // 1.
    switch (result->kind)
    {
    case 1:
        // The data pointer of an empty vector need not be null, so null is given explicitly.
        out->items = result->documents.empty() ? nullptr : result->documents.data();
        out->count = static_cast<std::uint32_t>(result->documents.size());
        break;
    case 2:
    case 3:
        out->items = result->documents.empty() ? nullptr : result->documents.data();
        out->count = result->documents.empty() ? 0u : 1u;
        break;
    case 7:
        out->items = result->list.items;
        out->count = result->list.count;
        break;
    case 8:
        out->items = &result->path;
        out->count = 1;
        break;
    case 10:
        // The list descriptor itself is the one item; its elements and their number are found
        // inside it.
        out->items = &result->layers;
        out->count = 1;
        break;
    case 11:
        out->items = &result->effects;
        out->count = 1;
        break;
    case 36:
    case 40:
    case 45:
        out->items = result->subtitles.empty() ? nullptr : result->subtitles.data();
        out->count = result->subtitles.empty() ? 0u : 1u;
        break;
    case 37:
        out->items = result->cues.empty() ? nullptr : result->cues.data();
        out->count = static_cast<std::uint32_t>(result->cues.size());
        break;
    case 38:
    case 39:
        out->items = result->cues.empty() ? nullptr : result->cues.data();
        out->count = result->cues.empty() ? 0u : 1u;
        break;
    case 42:
    case 47:
        out->items = &result->speechSettings;
        out->count = 1;
        break;
    case 43:
    case 48:
    case 49:
    case 50:
        out->items = &result->speechModels;
        out->count = 1;
        break;
    case 44:
        out->items = &result->transcription;
        out->count = 1;
        break;
    default:
        // Kinds without data of their own, such as a cancel, end here with the kind and value
        // already set.
        break;
    }
    // From here on the caller owns the holder and has to give it back through the dispose
    // function; until this line, an exception would still free it.
    out->owner = holder.release();
    return status;
}

} // namespace

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_control_begin(OrvexToolsHandle handle,
                                                                const OrvexToolsControlArgs* args, uint64_t* jobId)
{
    try
    {
        // No exception may cross the C interface, so anything thrown while copying or queuing
        // becomes a failure status.
        return Begin(handle, args, jobId);
    }
    catch (...)
    {
        return Failure();
    }
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_control_take(OrvexToolsHandle handle, uint64_t jobId,
                                                               uint32_t* completed, OrvexToolsControlResult* result)
{
    try
    {
        return Take(handle, jobId, completed, result);
    }
    catch (...)
    {
        return Failure();
    }
}

ORVEX_TOOLS_EXTERN_C void orvex_tools_control_result_dispose(OrvexToolsControlResult* result)
{
    if (result == nullptr)
    {
        return;
    }
    // Drops the holder's reference, and with the last one the result and all items the caller was
    // given. A record that was never filled has a null owner, for which delete does nothing.
    delete static_cast<ResultHolder*>(result->owner);
    // Clears the owner and the item pointers, so a second dispose finds nothing to free. The size
    // is cleared as well and has to be set again before the record is used for another take.
    std::memset(static_cast<void*>(result), 0, sizeof(*result));
}
