// The job snapshot: state, status, progress and the outcome's results as views into
// the snapshot's owner, and the preparations of the views jobs hand out.

#include "runtime/abi/views/WorkspaceJobSnapshot.h"

#include "orvex/runtime/guest.h"

#include "runtime/abi/AudioSourcePreviewView.h"
#include "runtime/abi/OutputFamilyStartViews.h"
#include "runtime/abi/views/WorkspaceJobViewBytes.h"
#include "runtime/abi/SourceViewExports.h"
#include "runtime/abi/views/MissingSourceFileViews.h"

#include "runtime/abi/views/CoreDomainView.h"
#include "runtime/abi/views/FilterCatalogView.h"
#include "runtime/abi/views/GuestView.h"
#include "runtime/abi/views/StudioTransitionView.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/filterchains/QuickSourceFilter.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <string>

namespace Orvex::Native::Runtime
{
// The session is not const here, which is why the note preparer below casts constness away. A
// parameter type changed only in this declaration would still compile and then fail at link time.
OrvexRuntimeStatus PrepareNoteView(ApplicationSession& session, std::uint32_t ownerKind, const std::wstring& ownerId,
                                   OrvexRuntimeCoreSceneSourceNoteSnapshot& snapshot);

namespace
{

// The zoom a browser source shows at until its provider reports one.
constexpr std::uint32_t kBrowserZoomPercent = 100;

// The status a preparation answered, as the job's result; the status is freed.
// A zero-filled record of its interface size owned by a pointer whose deleter runs the
// record's dispose.
template <typename Record, void (*Dispose)(Record*)> std::shared_ptr<Record> NewView()
{
    // Value initialization leaves the pointers null, the owner included, so Dispose meets a blank
    // record when a preparation fails before filling anything.
    auto* record = new Record{};
    record->size = sizeof(Record);
    // The deleter runs on every path that drops the last share, also when allocating the shared
    // count itself throws. Dispose must release only what the record holds, because the record is
    // deleted right after it.
    return std::shared_ptr<Record>(record,
                                   [](Record* view)
                                   {
                                       Dispose(view);
                                       delete view;
                                   });
}

// The broadcast records name their size field apart from the other views.
template <typename Record, void (*Dispose)(Record*)> std::shared_ptr<Record> NewBroadcastView()
{
    // The same ownership contract as NewView, with struct_size in place of size. Preparer builds
    // its records through NewView, so broadcast views go to PreparedInto directly.
    auto* record = new Record{};
    record->struct_size = sizeof(Record);
    return std::shared_ptr<Record>(record,
                                   [](Record* view)
                                   {
                                       Dispose(view);
                                       delete view;
                                   });
}

// Runs `prepare` into a fresh view that becomes `out` only when it succeeded.
template <typename View, typename Prepare> RuntimeResult PreparedInto(std::shared_ptr<View> view, Prepare prepare,
                                                                      std::shared_ptr<void>& out)
{
    // ResultOf copies the message and frees the status, so nothing of the status is left to
    // release here, whatever the outcome.
    RuntimeResult result = ResultOf(prepare(*view));
    if (result.Succeeded())
    {
        // The conversion to a void pointer keeps the typed deleter, so the last holder still runs
        // the right dispose without knowing the record type. On failure `out` keeps its former
        // value and the view is disposed on return.
        out = std::move(view);
    }
    return result;
}

// Adapts a preparation that needs only the session and a record to the shape the jobs call.
// Preparations with further arguments, such as an account or a preview id, are written out as
// their own lambdas.
template <typename Record, void (*Dispose)(Record*), typename Prepare>
Jobs::WorkspaceJobViewPreparer Preparer(Prepare prepare)
{
    // `prepare` is captured by copy because the returned callable outlives this call. The inner
    // lambda may capture by reference, since PreparedInto runs it before returning.
    return [prepare](const ApplicationSession& session, std::shared_ptr<void>& out) -> RuntimeResult
    {
        return PreparedInto(
            NewView<Record, Dispose>(), [&](Record& view) { return prepare(session, view); }, out);
    };
}

// The length of a zero-terminated text of a view; null is empty.
std::uint64_t Units(const OrvexRuntimeChar16* text)
{
    // Counting stops at the first zero unit, so a text with a zero inside it counts only up to
    // there.
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

// What a note view keeps alive: its record and, per code unit of each text, the wide
// text its owner holds and the UTF-16 copy the view points to.
std::uint64_t NoteViewBytes(const OrvexRuntimeCoreSceneSourceNoteSnapshot& note)
{
    // Six bytes a unit are four for the wide text and two for the UTF-16 copy; 128 is a flat
    // amount for the record. An owner id of 10 units, a rich text of 100 and a plain text of 50
    // give 128 + 6 * 160 = 1088.
    return 128 + 6 * (Units(note.ownerId) + Units(note.richTextRtfBase64) + Units(note.plainText));
}

// Has the function type NewView expects as its Dispose argument. It clears the contents of the
// record; NewView's deleter then deletes the record itself.
void DisposeNote(OrvexRuntimeCoreSceneSourceNoteSnapshot* note)
{
    orvex_runtime_core_scene_source_note_snapshot_dispose(note);
}

// The node a quick source control means, with the catalog entry of its filter: a
// one-filter catalog view and a workspace view whose only row is that node.
RuntimeResult PrepareQuickSourceFilterView(const ApplicationSession& session, const std::wstring& targetId,
                                           const std::wstring& filterKind, std::shared_ptr<void>& catalogOut,
                                           std::shared_ptr<void>& domainOut)
{
    // Each step below returns its own failure before either output is assigned, so a caller sees
    // both views or neither.
    Core::CoreSession* core = session.CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // Holding this share keeps one workspace state alive and the same for the whole lookup, even
    // if the session moves on to a newer one.
    const std::shared_ptr<const Core::DomainSnapshot> current = core->AcquireDomainState();
    if (!current)
    {
        return MakeResult(RuntimeCode::Failed, L"The workspace is unavailable.");
    }
    // The node is received by value, so it can later be moved into the one-row workspace without
    // touching the shared state.
    Core::FilterNodeRecord node;
    if (Core::ResolveQuickSourceFilter(*current, targetId, filterKind, node).Failed())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"quickSource.unavailable.RuntimeAbi1"));
    }
    // Only nodes of owner kind 4 have their owner validated by the session, and its failure is
    // passed on with its own code and message. Nodes of other owner kinds go straight to the
    // catalog lookup.
    if (node.owner_kind == 4)
    {
        if (RuntimeResult owner = session.ValidateAudioFilterOwner(4, node.owner_id); owner.Failed())
        {
            return owner;
        }
    }
    // The lookup uses the requested kind, not a field of the resolved node. A kind the catalog
    // does not know ends the request as an invalid argument, although a node was found.
    const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(filterKind);
    if (!filter)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"quickSource.unavailable.RuntimeAbi2"));
    }
    std::shared_ptr<OrvexRuntimeFilterCatalogSnapshot> catalog =
        NewView<OrvexRuntimeFilterCatalogSnapshot, orvex_runtime_filter_catalog_snapshot_dispose>();
    {
        // The owner stays with the unique_ptr until the record is filled, so a throw while filling
        // frees it, and the half-made view goes through its own deleter.
        auto owner = std::make_unique<OwnedFilterCatalogSnapshot>();
        owner->catalog.push_back(*filter);
        PopulateFilterCatalogSnapshot(*owner, *catalog);
        catalog->owner = owner.release();
    }
    std::shared_ptr<OrvexRuntimeCoreDomainSnapshot> domain =
        NewView<OrvexRuntimeCoreDomainSnapshot, orvex_runtime_core_domain_snapshot_dispose>();
    {
        // A default workspace with a single row added: every other list is as a new DomainSnapshot
        // has it, so a reader must not take this view for the full workspace.
        auto only = std::make_shared<Core::DomainSnapshot>();
        only->filter_nodes.push_back(std::move(node));
        auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
        // The snapshot owner shares the small workspace, so it outlives this block for as long as
        // the domain view has its owner.
        owner->source.domain = std::move(only);
        PopulateCoreDomainSnapshot(*owner, *domain);
        domain->owner = owner.release();
    }
    // Both outputs are handed over last, after everything that can fail, so a catalog never
    // arrives without its matching workspace.
    catalogOut = std::move(catalog);
    domainOut = std::move(domain);
    return RuntimeOk();
}

} // namespace

// Converts by code first and reads the message only for a failure; a success status loses whatever
// message it carried. The status is consumed, so the caller must not read or dispose it
// afterwards.
RuntimeResult ResultOf(OrvexRuntimeStatus status)
{
    RuntimeResult result;
    // The cast relies on the interface's status codes and RuntimeCode using the same numbers.
    result.code = static_cast<RuntimeCode>(status.code);
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        // A null data pointer is read as an empty message whatever its length says, so no view is
        // formed over null. The view only borrows the status's characters.
        const std::u16string_view message = status.message.data == nullptr
                                                ? std::u16string_view()
                                                : std::u16string_view(status.message.data, status.message.length);
        result = MakeResult(result.code, Abi::FromAbiText(message));
    }
    // Must follow the message conversion above, which reads characters the status still holds.
    DisposeRuntimeStatus(status);
    return result;
}

// Builds a table of callbacks that keep no session: each gets one on every call, so the table does
// not tie itself to a session's lifetime. Every callback that prepares a view fills its output
// only on success and otherwise returns the failure as a RuntimeResult.
Jobs::WorkspaceJobViewPreparers WorkspaceJobViewPreparers()
{
    Jobs::WorkspaceJobViewPreparers preparers;
    preparers.domain = Preparer<OrvexRuntimeCoreDomainSnapshot, orvex_runtime_core_domain_snapshot_dispose>(
        [](const ApplicationSession& session, OrvexRuntimeCoreDomainSnapshot& record)
        { return PrepareCoreDomainView(session, record); });
    preparers.studioTransition =
        Preparer<OrvexRuntimeStudioTransitionSnapshot, orvex_runtime_studio_transition_snapshot_dispose>(
            [](const ApplicationSession& session, OrvexRuntimeStudioTransitionSnapshot& record)
            { return PrepareStudioTransitionView(session, record); });
    preparers.filterCatalog =
        Preparer<OrvexRuntimeFilterCatalogSnapshot, orvex_runtime_filter_catalog_snapshot_dispose>(
            [](const ApplicationSession& session, OrvexRuntimeFilterCatalogSnapshot& record)
            { return PrepareFilterCatalogView(session, record); });
    // PrepareGuestView answers with a result, while PreparedInto expects a status, so the answer
    // is converted to a status here and back by ResultOf.
    preparers.guests = Preparer<OrvexRuntimeGuestSnapshot, orvex_runtime_guest_snapshot_dispose>(
        [](const ApplicationSession& session, OrvexRuntimeGuestSnapshot& record)
        { return ToStatus(PrepareGuestView(session, record)); });
    // Gives two views from one call, so it cannot go through Preparer, which has a single output.
    preparers.quickFilter = [](const ApplicationSession& session, const std::wstring& targetId,
                               const std::wstring& filterKind, std::shared_ptr<void>& catalog,
                               std::shared_ptr<void>& domain)
    { return PrepareQuickSourceFilterView(session, targetId, filterKind, catalog, domain); };
    // Besides the view, this callback reports its size, as the playback one does. Both `out` and
    // `bytes` stay as they were when the preparation fails.
    preparers.note = [](const ApplicationSession& session, std::uint32_t ownerKind, const std::wstring& ownerId,
                        std::shared_ptr<void>& out, std::uint64_t& bytes) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeCoreSceneSourceNoteSnapshot> view =
            NewView<OrvexRuntimeCoreSceneSourceNoteSnapshot, DisposeNote>();
        // The note preparation reads only; it takes the session as the edit exports do.
        RuntimeResult result =
            ResultOf(PrepareNoteView(const_cast<ApplicationSession&>(session), ownerKind, ownerId, *view));
        if (result.Succeeded())
        {
            // Measured before the move, which leaves `view` null.
            bytes = NoteViewBytes(*view);
            out = std::move(view);
        }
        return result;
    };
    preparers.playback = [](const ApplicationSession& session, const std::wstring& sourceId, std::shared_ptr<void>& out,
                            std::uint64_t& bytes) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeSourceProviderPlaybackSnapshot> row =
            NewView<OrvexRuntimeSourceProviderPlaybackSnapshot, orvex_runtime_source_provider_playback_snapshot_dispose>();
        RuntimeResult result = PreparePlaybackRecord(session, sourceId, *row);
        // The size is taken from the filled row, so it has to come before the row is moved out.
        // With texts of 10, 5, 8 and 7 units, the text part is 6 * 30 = 180 bytes on top of the
        // two records.
        if (result.Succeeded())
        {
            // The row and its copy in the snapshot's array, and each text's wide and
            // UTF-16 forms.
            bytes = 2 * sizeof(OrvexRuntimeSourceProviderPlaybackSnapshot) +
                    6 * (row->sourceId.length + row->providerKey.length + row->status.length + row->detail.length);
            out = std::move(row);
        }
        return result;
    };
    // Sizes for the other prepared views come from this one function, which walks a finished
    // outcome instead of being called per view.
    preparers.viewBytes = &MeasureWorkspaceJobViews;
    // The preview id is captured by reference, which holds because the preparation runs inside
    // this call.
    preparers.audioSourcePreview = [](const ApplicationSession& session, const std::wstring& previewId,
                                      std::shared_ptr<void>& out)
    {
        return PreparedInto(
            NewView<OrvexRuntimeAudioSourcePreviewSnapshot, orvex_runtime_audio_source_preview_snapshot_dispose>(),
            [&](OrvexRuntimeAudioSourcePreviewSnapshot& view)
            { return ToStatus(PrepareAudioPreviewView(session, previewId, view)); },
            out);
    };
    // Takes the session without const, unlike the plain views, and passes the progress choice
    // through to the preparation.
    preparers.outputControls = [](ApplicationSession& session, bool progress, std::shared_ptr<void>& out)
    {
        return PreparedInto(
            NewView<OrvexRuntimeOutputFamilyControlSnapshot, orvex_runtime_output_family_control_snapshot_dispose>(),
            [&](OrvexRuntimeOutputFamilyControlSnapshot& view)
            { return PrepareOutputControlsView(session, progress, view); },
            out);
    };
    preparers.outputSessions =
        Preparer<OrvexRuntimeOutputSessionSnapshot, orvex_runtime_output_session_snapshot_dispose>(
            [](const ApplicationSession& session, OrvexRuntimeOutputSessionSnapshot& record)
            { return PrepareOutputSessionsView(session, record); });
    // Needs NewBroadcastView, because this record has struct_size where the other views have size.
    preparers.broadcastEvents = [](ApplicationSession& session, const std::wstring& accountId,
                                   const std::wstring& eventId, std::shared_ptr<void>& out)
    {
        return PreparedInto(
            NewBroadcastView<OrvexRuntimeBroadcastEventSnapshot, orvex_runtime_broadcast_event_snapshot_dispose>(),
            [&](OrvexRuntimeBroadcastEventSnapshot& view)
            { return PrepareBroadcastEventsView(session, accountId, eventId, view); },
            out);
    };
    preparers.broadcastDefaults = [](ApplicationSession& session, const std::wstring& id, std::uint32_t mode,
                                     std::shared_ptr<void>& out)
    {
        return PreparedInto(NewBroadcastView<OrvexRuntimeBroadcastCreateDefaultsSnapshot,
                                             orvex_runtime_broadcast_create_defaults_snapshot_dispose>(),
                            [&](OrvexRuntimeBroadcastCreateDefaultsSnapshot& view)
                            { return PrepareBroadcastDefaultsView(session, id, mode, view); },
                            out);
    };
    return preparers;
}

// Works in two layers: texts and small arrays are built in the owner, while prepared views and
// result bytes are only pointed to inside the outcome that the owner shares. The owner object
// never moves on the heap, so pointers to its members and arrays stay valid after it is handed to
// the record at the end.
void PopulateWorkspaceJobSnapshot(std::unique_ptr<OwnedWorkspaceJobSnapshot> owner,
                                  OrvexRuntimeWorkspaceJobSnapshot& record)
{
    const Jobs::WorkspaceJobView& view = owner->view;
    RuntimeAbiTextOwner& texts = owner->texts;
    // State and progress are written for every job; what follows from the outcome is written only
    // once there is one.
    record.state = view.state;
    record.progress = view.progress;
    record.progressFlag = view.progressFlag ? 1u : 0u;
    // Stands as the result code while the job has no outcome, so a reader must look at the state
    // before taking it as a failure.
    record.resultCode = ORVEX_RUNTIME_STATUS_FAILED;
    if (view.outcome)
    {
        const Jobs::WorkspaceJobOutcome& outcome = *view.outcome;
        record.resultCode = outcome.statusCode;
        // The text owner stores the converted text and returns a view of it, so the message does
        // not depend on the outcome's own string.
        record.message = texts.View(outcome.message);
        record.affectedCount = outcome.affectedCount;
        record.processedCount = outcome.processedCount;
        // The panel record lives as long as the outcome this snapshot holds.
        record.panelResult = outcome.panelResult.get();
        // Without a panel record the kind is reported as 0, even if the outcome carries another
        // value, so a non-zero kind always comes with a record.
        record.panelResultKind = outcome.panelResult ? outcome.panelResultKind : 0u;

        // The arrays are filled completely before their addresses go into the record, as here and
        // in the lists below: growing a vector after that could move its elements and leave the
        // record pointing at freed memory.
        owner->missingFiles.reserve(outcome.missingSourceFiles.size());
        for (const Core::MissingSourceFileRecord& file : outcome.missingSourceFiles)
        {
            FillMissingSourceFileView(file, texts, owner->missingFiles.emplace_back());
        }
        owner->missingFileMatches.reserve(outcome.missingSourceFileMatches.size());
        for (const Core::MissingSourceFileMatchRecord& match : outcome.missingSourceFileMatches)
        {
            FillMissingSourceFileMatchView(match, texts, owner->missingFileMatches.emplace_back());
        }
        // Clears the four list headers and stamps their size. This has to come before the blocks
        // that set views and viewCount, or it would wipe them; a list with no entries keeps the
        // null pointer and the zero count from here.
        for (OrvexRuntimeWorkspaceJobViewList* list :
             {&record.missingFiles, &record.missingFileMatches, &record.cameraDevices, &record.cameraCapabilities})
        {
            std::memset(static_cast<void*>(list), 0, sizeof(*list));
            list->size = sizeof(*list);
        }
        if (!owner->missingFiles.empty())
        {
            record.missingFiles.views = owner->missingFiles.data();
            record.missingFiles.viewCount = owner->missingFiles.size();
        }
        if (!owner->missingFileMatches.empty())
        {
            record.missingFileMatches.views = owner->missingFileMatches.data();
            record.missingFileMatches.viewCount = owner->missingFileMatches.size();
        }
        // The camera lists are filled after their headers were cleared, and their pointers are set
        // only in the blocks further down, when both arrays have reached their final size.
        owner->cameraDevices.reserve(outcome.cameraDevices.size());
        for (const Media::CameraNativeDevice& device : outcome.cameraDevices)
        {
            // This `view` hides the job's `view` inside the loop; it names the new array element,
            // so the fields are written in place.
            OrvexRuntimeCameraDeviceView& view = owner->cameraDevices.emplace_back();
            view.size = sizeof(view);
            view.isScreenDevice = device.isAppleDeviceScreen ? 1u : 0u;
            view.uniqueId = texts.View(device.uniqueId);
            view.name = texts.View(device.name);
        }
        owner->cameraCapabilities.reserve(outcome.cameraCapabilities.size());
        for (const Media::CameraNativeCapabilityRecord& capability : outcome.cameraCapabilities)
        {
            // The format numbers are passed on unchanged; only the two texts need the owner.
            OrvexRuntimeCameraCapabilityView& view = owner->cameraCapabilities.emplace_back();
            view.size = sizeof(view);
            view.width = capability.width;
            view.height = capability.height;
            view.pixelKind = capability.pixelKind;
            view.videoFormat = capability.videoFormat;
            view.bitsPerPixel = capability.bitsPerPixel;
            view.stride = capability.stride;
            view.bottomUp = capability.bottomUp;
            view.formatIndex = capability.formatIndex;
            view.frameInterval100ns = capability.frameInterval100ns;
            view.fourCc = texts.View(capability.fourCcText);
            view.sourceText = texts.View(capability.sourceText);
        }
        if (!owner->cameraDevices.empty())
        {
            record.cameraDevices.views = owner->cameraDevices.data();
            record.cameraDevices.viewCount = owner->cameraDevices.size();
        }
        if (!owner->cameraCapabilities.empty())
        {
            record.cameraCapabilities.views = owner->cameraCapabilities.data();
            record.cameraCapabilities.viewCount = owner->cameraCapabilities.size();
        }
        // The rows are held as untyped pointers, so the cast below relies on the playback preparer
        // having made them. Their texts are not converted again: the copies share the characters
        // of the rows.
        owner->playbackSnapshots.reserve(outcome.playbackSnapshotOwners.size());
        for (const std::shared_ptr<void>& row : outcome.playbackSnapshotOwners)
        {
            // The copy points into the row the outcome keeps; only the row owns.
            OrvexRuntimeSourceProviderPlaybackSnapshot copy =
                *static_cast<const OrvexRuntimeSourceProviderPlaybackSnapshot*>(row.get());
            copy.owner = nullptr;
            owner->playbackSnapshots.push_back(copy);
        }
        // An empty list is reported as null with a count of 0, since data() of an empty vector may
        // or may not be null.
        record.playbackSnapshots = owner->playbackSnapshots.empty() ? nullptr : owner->playbackSnapshots.data();
        record.playbackSnapshotCount = owner->playbackSnapshots.size();
        if (outcome.browserSnapshot)
        {
            // The browser model of this runtime reports whether a page loads and its
            // address; the navigation flags and the zoom keep the values a query starts
            // from.
            OrvexRuntimeBrowserSourceSnapshot& browser = owner->browser;
            browser.size = sizeof(browser);
            browser.loading = outcome.browserSnapshot->loading ? 1u : 0u;
            browser.zoomPercent = kBrowserZoomPercent;
            browser.url = texts.View(outcome.browserSnapshot->url);
            record.browserSnapshot = &browser;
        }
        // The pointer and count for these options are set after the outcome block, so that a job
        // without an outcome reports them too.
        owner->templateOptions.reserve(outcome.templateOptions.size());
        for (const Core::SourceTemplateOptionRecord& option : outcome.templateOptions)
        {
            OrvexRuntimeSourceTemplateOptionView& view = owner->templateOptions.emplace_back();
            view.size = sizeof(view);
            view.templateId = texts.View(option.template_id);
            view.name = texts.View(option.name);
        }
        // From here the prepared views are lent as raw pointers, null where the job made none.
        // They stay valid only while the owner's share of the outcome lives, and a reader must not
        // dispose them one by one: their deleters do that. The casts are unchecked, so each slot
        // must hold the record type its preparer created.
        record.settingsSaveDisposition = outcome.settingsSaveDisposition;
        record.domain = static_cast<const OrvexRuntimeCoreDomainSnapshot*>(outcome.domain.get());
        record.settings = outcome.settings.get();
        record.filterCatalog = static_cast<const OrvexRuntimeFilterCatalogSnapshot*>(outcome.filterCatalog.get());
        record.studioTransition =
            static_cast<const OrvexRuntimeStudioTransitionSnapshot*>(outcome.studioTransition.get());
        record.replaySettings = outcome.replaySettings.get();
        record.replayRecorder = outcome.replayRecorder.get();
        record.replayRecorder2 = outcome.replayRecorder2.get();
        record.replayPlayback = outcome.replayPlayback.get();
        record.replayCatalog = outcome.replayCatalog.get();
        record.recordingEstimate = outcome.recordingEstimate.get();
        record.replayText1 = texts.View(outcome.replayText1);
        record.replayText2 = texts.View(outcome.replayText2);
        record.guests = outcome.guests.get();
        record.audioSourcePreview = outcome.audioSourcePreview.get();
        record.outputView = outcome.outputView.get();
        record.broadcastEvents = outcome.broadcastEvents.get();
        record.outputFamilyControl = outcome.outputFamilyControl.get();
        record.outputSessions = outcome.outputSessions.get();
        record.broadcastCreateDefaults = outcome.broadcastCreateDefaults.get();
        record.sceneSourceNote =
            static_cast<const OrvexRuntimeCoreSceneSourceNoteSnapshot*>(outcome.sceneSourceNote.get());
        // The bytes are not copied: the pointer leads into the outcome's own buffer, and an empty
        // buffer gives null and 0.
        record.resultBytes = outcome.resultBytes.empty() ? nullptr : outcome.resultBytes.data();
        record.resultByteCount = outcome.resultBytes.size();
        record.resultId = texts.View(outcome.resultId);
        record.resultText = texts.View(outcome.resultText);
        // Needs an array of its own, because the interface wants text views side by side while the
        // outcome has wide strings. The characters go to the text owner and only the views are
        // stored here.
        owner->resultTexts.reserve(outcome.resultTexts.size());
        for (const std::wstring& text : outcome.resultTexts)
        {
            owner->resultTexts.push_back(texts.View(text));
        }
        record.resultTexts = owner->resultTexts.empty() ? nullptr : owner->resultTexts.data();
        record.resultTextCount = owner->resultTexts.size();
        record.resultPath = texts.View(outcome.resultPath);
        record.resultNumber = outcome.resultNumber;
        record.detailText = texts.View(outcome.detailText);
        record.faceFolder = texts.View(outcome.faceAnalysisAssetId);
        owner->faceGallery.reserve(outcome.faceGallery.size());
        for (const FaceGalleryEntry& entry : outcome.faceGallery)
        {
            // The values are matched to the entry's fields by position, so reordering the fields
            // of OrvexRuntimeFaceGalleryEntry means reordering this list.
            owner->faceGallery.push_back({entry.personIndex, entry.selected ? 1u : 0u, texts.View(entry.previewId)});
        }
    }
    // Outside the outcome block on purpose of the result: for a job that has none, both vectors
    // are empty and the record gets null and 0 for these two lists.
    record.templateOptions = owner->templateOptions.empty() ? nullptr : owner->templateOptions.data();
    record.templateOptionCount = owner->templateOptions.size();
    record.faceGallery = owner->faceGallery.empty() ? nullptr : owner->faceGallery.data();
    record.faceGalleryCount = owner->faceGallery.size();
    // The last step, because everything above can throw while the unique_ptr still frees the
    // owner. `view` and `texts` refer into the owner and remain valid, but from here the record's
    // disposal is what ends them.
    record.owner = owner.release();
}

} // namespace Orvex::Native::Runtime
