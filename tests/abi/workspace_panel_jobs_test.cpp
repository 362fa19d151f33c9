// Panel operation jobs as a host meets them: the payloads refused at begin, and jobs
// that run the standalone operations' own bodies and hand back the record those
// operations fill, owned by the job until it is released.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/media_probes.h"
#include "orvex/runtime/ops.h"
#include "orvex/runtime/output_marking.h"
#include "orvex/runtime/source_discovery.h"
#include "orvex/runtime/platform.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/scene_edit.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/virtual_camera.h"
#include "orvex/runtime/window_state.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

// All panel operations share this one job kind, and the sub-kind picks the operation. When an
// operation returns a record, the snapshot's panelResultKind repeats that sub-kind, which tells
// the host how to cast the untyped result.
constexpr std::uint32_t kPanelOperation = 77;

// What begin answers for a payload it cannot take. The case tables refer to this string by
// reference.
const std::u16string NotAvailable = u"The requested operation is not available.";
// The draft operation's own message, given both for a list that does not decode and for an edit it
// refuses, so a host cannot tell the two apart by it.
const std::u16string InputsInvalid = u"Replay inputs could not be changed. Check the input list and try again.";

// Cuts each UTF-16 unit down to one char without converting the encoding. That is right for ASCII,
// which covers the messages printed on failure and the temporary paths used here.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The reverse of Narrow, with the same limit: each char becomes one unit, so a path with bytes
// outside ASCII would not survive.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The payload size is passed apart from the size field inside the record, which lets a test make
// the two disagree. The payload pointer is stored as it is, so the record has to live until begin
// returns.
OrvexRuntimeWorkspaceJobArgs PanelArgs(std::uint32_t subKind, const void* payload, std::uint64_t payloadSize)
{
    OrvexRuntimeWorkspaceJobArgs args = Args(kPanelOperation, subKind);
    args.payload = payload;
    args.payloadSize = payloadSize;
    return args;
}

// Holds what is left of a job once its snapshot is disposed. It notes whether there was a panel
// result but keeps no pointer to it, because that memory goes with the snapshot and the job.
struct PanelFinished
{
    std::uint32_t code = 0;
    std::u16string message;
    std::uint32_t resultKind = 0;
    bool hasResult = false;
    std::uint64_t affectedCount = 0;
    std::uint64_t progress = 0;
};

// Reads the finished job, hands its panel result to `inspect` while the snapshot holds
// it, and releases the job.
PanelFinished ReadPanel(OrvexRuntimeHandle runtime, std::uint64_t id,
                        const std::function<void(const void*)>& inspect = {})
{
    // The checks in this function are EXPECT and not ASSERT, because ASSERT returns without a
    // value and cannot be used in a function that has one to return.
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    PanelFinished finished;
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    finished.code = snapshot.resultCode;
    finished.message = Read(snapshot.message);
    finished.resultKind = snapshot.panelResultKind;
    finished.hasResult = snapshot.panelResult != nullptr;
    finished.affectedCount = snapshot.affectedCount;
    finished.progress = snapshot.progress;
    // inspect is skipped when there is no result, and then the expectations inside it do not run.
    // A test that relies on them must also check hasResult or something inspect filled in.
    if (inspect && snapshot.panelResult != nullptr)
    {
        inspect(snapshot.panelResult);
    }
    // Past this point the pointer given to inspect is dead, so inspect has to copy whatever it
    // wants to keep.
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return finished;
}

// A 2 x 1 pixel, 24-bit bitmap.
std::filesystem::path WriteBitmap(const std::filesystem::path& path)
{
    const unsigned char file[] = {
        'B',  'M',  62,  0, 0,    0,    0,   0, 0, 0, 54, 0, 0, 0, // file header
        40,   0,    0,   0, 2,    0,    0,   0, 1, 0, 0,  0, 1, 0,
        24,   0,    0,   0, 0,    0,    8,   0, 0, 0, // info header
        0x13, 0x0b, 0,   0, 0x13, 0x0b, 0,   0, 0, 0, 0,  0, 0, 0,
        0,    0,    255, 0, 0,    0,    255, 0, 0, 0, // two pixels and the row's padding
    };
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes from being translated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof(file));
    return path;
}

// Each entry is a payload that must not get as far as a worker: begin refuses it, no id is given
// out and no completion fires. Most records start from a sound one and spoil one thing, so that
// the refusal can be traced to it.
TEST_F(WorkspaceJobs, PanelPayloadsAreRefusedAtBegin)
{
    const std::u16string path = u"/tmp/none.png";
    OrvexRuntimeImageSourceProbeArgs probe{};
    probe.size = sizeof(probe);
    probe.path = path.c_str();
    // Here the size inside the record is one too large while the payload size passed with it is
    // right. The entry with sizeof(probe) - 1 does the opposite, so both sizes are checked.
    OrvexRuntimeImageSourceProbeArgs oversized = probe;
    oversized.size = sizeof(probe) + 1;
    OrvexRuntimeReplayInputDraftArgs draft{};
    draft.size = sizeof(draft);
    draft.inputs.size = sizeof(draft.inputs);
    draft.inputs.length = 3; // no data behind the length
    // 524,288 units of two bytes are 1,048,576 bytes of text. The path is properly terminated, so
    // its length is all that is wrong with it.
    std::u16string longText(524288, u'a');
    OrvexRuntimeImageSourceProbeArgs longPath = probe;
    longPath.path = longText.c_str();
    // One more than the 1,024 docks that another test passes through begin. Each dock has its
    // correct size, so the count is the reason for the refusal.
    std::vector<OrvexRuntimeCustomBrowserDockView> docks(1025);
    for (OrvexRuntimeCustomBrowserDockView& dock : docks)
    {
        dock.size = sizeof(dock);
    }
    OrvexRuntimeCustomBrowserDockReplaceArgs tooManyDocks{};
    tooManyDocks.size = sizeof(tooManyDocks);
    tooManyDocks.docks = docks.data();
    tooManyDocks.dockCount = 1025;
    OrvexRuntimeCustomBrowserDockReplaceArgs docksWithoutArray = tooManyDocks;
    docksWithoutArray.docks = nullptr;
    docksWithoutArray.dockCount = 1;
    std::vector<OrvexRuntimeCustomBrowserDockView> shortDock(1);
    // One dock only, with an array behind it, so that neither the count nor the pointer can be
    // what is refused.
    shortDock[0].size = 80;
    OrvexRuntimeCustomBrowserDockReplaceArgs dockOfSize80 = tooManyDocks;
    dockOfSize80.docks = shortDock.data();
    dockOfSize80.dockCount = 1;
    // All 4,097 pointers lead to the same short literal. The total text stays small, and the
    // number of entries is what goes too far.
    std::vector<const char16_t*> seen(4097, u"/tmp/seen");
    OrvexRuntimeWorkspaceFileBrowserArgs tooManySeen{};
    tooManySeen.size = sizeof(tooManySeen);
    tooManySeen.seenPaths = seen.data();
    tooManySeen.seenPathCount = seen.size();
    OrvexRuntimeReplayExportArgs eventsWithoutList{};
    eventsWithoutList.size = sizeof(eventsWithoutList);
    eventsWithoutList.selected_event_id_count = 1;
    OrvexRuntimeSoundEffectArgs soundWithoutText{};
    soundWithoutText.size = sizeof(soundWithoutText);
    soundWithoutText.name.length = 4;
    // 0xD800 opens a surrogate pair, but the letter after it cannot close one, so the name is not
    // valid UTF-16. Length and pointer are fine, which means begin has to look at the text itself.
    const char16_t unpaired[] = {0xD800, u'x'};
    OrvexRuntimeSoundEffectArgs soundWithUnpairedSurrogate{};
    soundWithUnpairedSurrogate.size = sizeof(soundWithUnpairedSurrogate);
    soundWithUnpairedSurrogate.name = OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, unpaired, 2};
    // For operations without arguments the payload is nothing but a 32-bit size, which must say 4.
    // This one is passed with a payload size of 4 but says 8 inside.
    const std::uint32_t sizeEight = 8;
    OrvexRuntimeDynamicMediaTemplateFieldValueArg shortValue{};
    shortValue.size = 20;
    shortValue.key = u"title";
    OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs fieldsWithShortValue{};
    fieldsWithShortValue.size = sizeof(fieldsWithShortValue);
    fieldsWithShortValue.contentItemId = u"item";
    fieldsWithShortValue.assignmentId = u"assignment";
    fieldsWithShortValue.values = &shortValue;
    fieldsWithShortValue.valueCount = 1;
    OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs tooManyFields = fieldsWithShortValue;
    // The count says 4,097 while the pointer still leads to a single value. Begin must refuse the
    // count before it walks the array, or it would read far beyond shortValue.
    tooManyFields.valueCount = 4097;
    OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs fieldsWithoutArray = fieldsWithShortValue;
    fieldsWithoutArray.values = nullptr;
    // Help targets are checked at begin and have a message of their own. Targets 1 and 5 are
    // refused there, while target 2 is admitted in a later test and fails only in the job.
    OrvexRuntimeOpsHelpRouteQuery helpCenter{};
    helpCenter.size = sizeof(helpCenter);
    helpCenter.target = 1;
    OrvexRuntimeOpsHelpRouteQuery helpFive = helpCenter;
    helpFive.target = 5;
    // The three report records fail for different reasons: a path that does not start at the root,
    // a stray value in unused2 beside a good path, and a path with nothing in it. They share a
    // message that is not the general one.
    OrvexRuntimeOpsDiagnosticReportArgs relativeReport{};
    relativeReport.size = sizeof(relativeReport);
    relativeReport.destinationPath = u"reports/here";
    OrvexRuntimeOpsDiagnosticReportArgs flaggedReport = relativeReport;
    flaggedReport.destinationPath = u"/tmp/reports";
    flaggedReport.unused2 = 1;
    OrvexRuntimeOpsDiagnosticReportArgs noReportFolder = relativeReport;
    noReportFolder.destinationPath = u"";
    const std::u16string helpUnsupported = u"The requested Help destination is unsupported.";
    const std::u16string invalidTarget = u"Choose a valid target and options for this workspace command.";
    // message is a reference, so the strings it names must be variables that outlive the table. A
    // literal in its place would leave a dangling reference.
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        const void* payload;
        std::uint64_t payloadSize;
        const std::u16string& message;
    };
    // The first three entries use a sound probe, so the sub-kind alone is at fault: 0 and 47, and
    // 30, which lies among the valid numbers but has no operation.
    const Case cases[] = {
        {"sub-kind 0", 0, &probe, sizeof(probe), NotAvailable},
        {"sub-kind 47", 47, &probe, sizeof(probe), NotAvailable},
        {"sub-kind 30 names no operation", 30, &probe, sizeof(probe), NotAvailable},
        {"no payload", 1, nullptr, sizeof(probe), NotAvailable},
        {"payload size one short", 1, &probe, sizeof(probe) - 1, NotAvailable},
        {"record size field one larger", 1, &oversized, sizeof(probe), NotAvailable},
        {"path of 524,288 units", 1, &longPath, sizeof(probe), NotAvailable},
        {"draft text length without data", 39, &draft, sizeof(draft), NotAvailable},
        {"settings snapshot record of size 8", 32, &sizeEight, sizeof(sizeEight), NotAvailable},
        {"restart record of size 8", 33, &sizeEight, sizeof(sizeEight), NotAvailable},
        {"1,025 docks", 31, &tooManyDocks, sizeof(tooManyDocks), NotAvailable},
        {"docks counted without an array", 31, &docksWithoutArray, sizeof(docksWithoutArray), NotAvailable},
        {"a dock of size 80", 31, &dockOfSize80, sizeof(dockOfSize80), NotAvailable},
        {"4,097 seen paths", 8, &tooManySeen, sizeof(tooManySeen), NotAvailable},
        {"export events counted without a list", 21, &eventsWithoutList, sizeof(eventsWithoutList), NotAvailable},
        {"sound name length without data", 38, &soundWithoutText, sizeof(soundWithoutText), NotAvailable},
        {"sound name with an unpaired surrogate", 38, &soundWithUnpairedSurrogate,
         sizeof(soundWithUnpairedSurrogate), NotAvailable},
        {"template field of size 20", 15, &fieldsWithShortValue, sizeof(fieldsWithShortValue), NotAvailable},
        {"4,097 template fields", 15, &tooManyFields, sizeof(tooManyFields), NotAvailable},
        {"template fields counted without an array", 15, &fieldsWithoutArray, sizeof(fieldsWithoutArray), NotAvailable},
        {"statistics record of size 8", 37, &sizeEight, sizeof(sizeEight), NotAvailable},
        {"the help center, which the host opens itself", 40, &helpCenter, sizeof(helpCenter), helpUnsupported},
        {"help destination 5", 40, &helpFive, sizeof(helpFive), helpUnsupported},
        {"a report folder without a root", 42, &relativeReport, sizeof(relativeReport), invalidTarget},
        {"a report with a value at offset 16", 42, &flaggedReport, sizeof(flaggedReport), invalidTarget},
        {"a report without a folder", 42, &noReportFolder, sizeof(noReportFolder), invalidTarget},
    };
    Jobs jobs(runtime);
    for (const Case& entry : cases)
    {
        // Declared inside the loop so that each entry is compared with its own refusal and not
        // with one left over from the entry before.
        Outcome refusal;
        EXPECT_EQ(jobs.Run(PanelArgs(entry.subKind, entry.payload, entry.payloadSize), &refusal), 0u) << entry.name;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(refusal.message, entry.message) << entry.name;
    }
    // A refused job must not call back. A host that frees its context after a failed begin depends
    // on that.
    EXPECT_EQ(jobs.Completions().Count(), 0);
}

// Follows the pattern of most tests below: call the export directly, run the same arguments as a
// job, and require the same outcome from both. What counts as correct is what the export says, so
// a change to the shared operation does not need new expected values here.
TEST_F(WorkspaceJobs, ProbeJobsReturnTheRecordTheProbeExportsFill)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-panel-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::u16string image = Wide(WriteBitmap(folder / "two.bmp").string());
    const std::u16string missing = Wide((folder / "missing.mp4").string());
    Jobs jobs(runtime);

    OrvexRuntimeImageSourceProbeArgs probe{};
    probe.size = sizeof(probe);
    probe.path = image.c_str();
    OrvexRuntimeImageSourceProbeResult direct{};
    direct.size = sizeof(direct);
    ASSERT_EQ(Code(orvex_runtime_image_source_probe(runtime, &probe, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Makes sure the direct probe read the image. Otherwise the comparison below could succeed on
    // two records that are equally empty.
    ASSERT_EQ(direct.width, 2u);
    std::uint64_t id = jobs.Run(PanelArgs(1, &probe, sizeof(probe)));
    ASSERT_NE(id, 0u);
    PanelFinished finished = ReadPanel(runtime, id,
                                       [&](const void* result)
                                       {
                                           // Compares every byte, including the size field and any
                                           // padding. It works because direct was zeroed before
                                           // the probe filled it, and it would stop working if the
                                           // record gained a pointer to memory of its own.
                                           const auto& record =
                                               *static_cast<const OrvexRuntimeImageSourceProbeResult*>(result);
                                           EXPECT_EQ(std::memcmp(&record, &direct, sizeof(direct)), 0);
                                       });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    // Without a result the comparison above would have been skipped in silence, so this check is
    // what proves that it ran.
    EXPECT_TRUE(finished.hasResult);
    EXPECT_EQ(finished.resultKind, 1u);

    // A failed probe answers as the export does and leaves no panel result.
    OrvexRuntimeVideoSourceProbeArgs video{};
    video.size = sizeof(video);
    video.path = missing.c_str();
    OrvexRuntimeVideoSourceProbeResult videoResult{};
    videoResult.size = sizeof(videoResult);
    const Outcome videoDirect = Take(orvex_runtime_video_source_probe(runtime, &video, &videoResult));
    ASSERT_NE(videoDirect.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The missing file is not noticed at begin, because only the record's form is checked there.
    // The probe runs in the job and fails there, with the same code and message as the direct
    // call.
    id = jobs.Run(PanelArgs(4, &video, sizeof(video)));
    ASSERT_NE(id, 0u);
    finished = ReadPanel(runtime, id);
    EXPECT_EQ(finished.code, videoDirect.code);
    EXPECT_EQ(finished.message, videoDirect.message);
    EXPECT_FALSE(finished.hasResult);
    EXPECT_EQ(finished.resultKind, 0u);
    std::filesystem::remove_all(folder);
}

// The discoveries run on a worker with the job's copy of the record and keep the view
// the discovery export fills; a time-out the export refuses ends the job with its refusal.
TEST_F(WorkspaceJobs, DiscoveryJobsAnswerAsTheDiscoveryExports)
{
    Jobs jobs(runtime);
    struct Case
    {
        std::uint32_t subKind;
        std::uint32_t timeout;
    };
    // The table gives time-outs but no expected outcome. Each is first tried on the export and the
    // job must then agree, so the test holds whatever discovery can do on the machine it runs on.
    for (const Case& c : {Case{6, 0}, Case{6, 30001}, Case{7, 1000}, Case{7, 999}})
    {
        // The 8 is the record's own size: two 32-bit fields, size and time-out. The same number is
        // passed as the payload size below.
        const OrvexRuntimeNdiDiscoveryArgs ndi{8, c.timeout};
        const OrvexRuntimeOmtDiscoveryArgs omt{8, c.timeout};
        Outcome direct;
        if (c.subKind == 6)
        {
            OrvexRuntimeNdiSourceDiscoverySnapshot view{};
            view.size = sizeof(view);
            direct = Take(orvex_runtime_ndi_discover_sources(runtime, &ndi, &view));
            orvex_runtime_ndi_source_discovery_snapshot_dispose(&view);
        }
        else
        {
            OrvexRuntimeOmtSourceDiscoverySnapshot view{};
            view.size = sizeof(view);
            direct = Take(orvex_runtime_omt_discover_sources(runtime, &omt, &view));
            orvex_runtime_omt_source_discovery_snapshot_dispose(&view);
        }
        // The two record types are unrelated, so the conditional operator needs both pointers
        // turned into the same type first.
        const void* payload = c.subKind == 6 ? static_cast<const void*>(&ndi) : static_cast<const void*>(&omt);
        const std::uint64_t id = jobs.Run(PanelArgs(c.subKind, payload, 8));
        ASSERT_NE(id, 0u) << c.subKind << " " << c.timeout;
        const PanelFinished finished =
            ReadPanel(runtime, id,
                      [&](const void* result)
                      {
                          // Both discoveries' views share one shape.
                          const auto& view = *static_cast<const OrvexRuntimeNdiSourceDiscoverySnapshot*>(result);
                          EXPECT_EQ(view.size, 32u);
                          EXPECT_NE(view.owner, nullptr);
                      });
        EXPECT_EQ(finished.code, direct.code) << c.subKind << " " << c.timeout;
        EXPECT_EQ(finished.message, direct.message) << c.subKind << " " << c.timeout;
        // A discovery that finds nothing but succeeds still has a view, so the presence of a
        // result follows the status and not the number of sources.
        EXPECT_EQ(finished.hasResult, direct.code == ORVEX_RUNTIME_STATUS_SUCCESS) << c.subKind << " " << c.timeout;
        if (finished.hasResult)
        {
            EXPECT_EQ(finished.resultKind, c.subKind);
        }
    }
}

// Covers three operations of the virtual camera: 28 reads the slots, 24 prepares a setup and 25
// starts a camera. Each is compared with its export, and the start also shows that the job works
// on its own copy of the arguments.
TEST_F(WorkspaceJobs, VirtualCameraJobsAnswerAsTheVirtualCameraExports)
{
    Jobs jobs(runtime);
    OrvexRuntimeVirtualCameraSnapshot direct{};
    direct.size = sizeof(direct);
    ASSERT_EQ(Code(orvex_runtime_virtual_camera_get_snapshot(runtime, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeVirtualCameraSetupArgs setup{};
    setup.size = sizeof(setup);
    std::uint64_t id = jobs.Run(PanelArgs(28, &setup, sizeof(setup)));
    ASSERT_NE(id, 0u);
    PanelFinished finished =
        ReadPanel(runtime, id,
                  [&](const void* result)
                  {
                      const auto& snapshot = *static_cast<const OrvexRuntimeVirtualCameraSnapshot*>(result);
                      // The counts must agree before the loop indexes both arrays with the same
                      // slot. Inside a lambda this ASSERT leaves the lambda only, and the test
                      // goes on.
                      ASSERT_EQ(snapshot.count, direct.count);
                      for (std::uint64_t slot = 0; slot < snapshot.count; ++slot)
                      {
                          EXPECT_EQ(Read(snapshot.slots[slot].name), Read(direct.slots[slot].name)) << slot;
                      }
                  });
    // Kept until after ReadPanel, because the lambda above compares against the names in this
    // snapshot.
    orvex_runtime_virtual_camera_snapshot_dispose(&direct);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 28u);

    // A setup the operation refuses still reports the value it wrote first.
    for (const std::uint32_t slot : {0u, 2u})
    {
        setup.slot = slot;
        std::uint32_t value = 0;
        const Outcome refused = Take(orvex_runtime_virtual_camera_prepare_setup(runtime, slot, &value));
        id = jobs.Run(PanelArgs(24, &setup, sizeof(setup)));
        ASSERT_NE(id, 0u);
        finished = ReadPanel(runtime, id);
        EXPECT_EQ(finished.code, refused.code) << slot;
        EXPECT_EQ(finished.message, refused.message) << slot;
        // This operation has no result record, so the number it writes comes back in
        // affectedCount. It must be there even though the setup was refused, and the check against
        // 0 shows that it was really written.
        EXPECT_EQ(finished.affectedCount, value) << slot;
        EXPECT_NE(finished.affectedCount, 0u) << slot;
        EXPECT_FALSE(finished.hasResult) << slot;
    }

    // Starting a camera on a layout nobody has answers as the export does, with the
    // layout name copied at begin.
    std::u16string layout = u"no-such-layout";
    OrvexRuntimeVirtualCameraControlArgs control{};
    control.size = sizeof(control);
    control.slot = 1;
    control.layoutId = layout.c_str();
    const Outcome directStart = Take(orvex_runtime_virtual_camera_start(runtime, &control));
    std::uint64_t startId = 0;
    // The latch counts every completion on it, not one job in particular. The three jobs run so
    // far are already in the count, so waiting for one more than the present value waits for this
    // start.
    const int before = jobs.Completions().Count();
    OrvexRuntimeWorkspaceJobArgs args = PanelArgs(25, &control, sizeof(control));
    // Begin is called directly instead of through Run, so that the arguments can be changed while
    // the job may still be waiting.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &args, &startId, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The name is overwritten where it stands and the pointer in the record is then cleared. A job
    // that had kept either would answer differently from the direct call, so matching outcomes
    // show that begin copied both the record and its text.
    layout.assign(layout.size(), u'x');
    control.layoutId = nullptr;
    ASSERT_TRUE(jobs.Completions().WaitFor(before + 1));
    finished = ReadPanel(runtime, startId);
    EXPECT_EQ(finished.code, directStart.code);
    EXPECT_EQ(finished.message, directStart.message);
}

// Runs two reads and three changes on templates, each with ids that do not exist. The exports are
// called with the same records first, and the jobs must end as those calls did.
TEST_F(WorkspaceJobs, DynamicMediaTemplateJobsAnswerAsTheTemplateExports)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    const std::u16string source = u"no-such-source";
    OrvexRuntimeDynamicMediaTemplateSnapshotArgs snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.sourceId = source.c_str();
    OrvexRuntimeDynamicMediaTemplateAddArgs add{};
    add.size = sizeof(add);
    add.sourceId = source.c_str();
    add.templateId = u"template";
    add.name = u"Lower third";
    OrvexRuntimeDynamicMediaTemplateDeleteArgs remove{};
    remove.size = sizeof(remove);
    remove.assignmentId = u"no-such-assignment";
    OrvexRuntimeDynamicMediaTemplateContentStateArgs state{};
    state.size = sizeof(state);
    state.contentItemId = u"no-such-item";
    state.assignmentId = u"no-such-assignment";
    OrvexRuntimeDynamicMediaTemplateFieldValueArg value{};
    value.size = sizeof(value);
    value.key = u"title";
    value.value = u"Welcome";
    OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs fields{};
    fields.size = sizeof(fields);
    fields.contentItemId = u"no-such-item";
    fields.assignmentId = u"no-such-assignment";
    fields.values = &value;
    fields.valueCount = 1;

    OrvexRuntimeDynamicMediaTemplateSnapshot directSnapshot{};
    directSnapshot.size = sizeof(directSnapshot);
    const Outcome snapshotStatus =
        Take(orvex_runtime_dynamic_media_template_get_snapshot(runtime, &snapshot, &directSnapshot));
    const std::uint64_t directRows = directSnapshot.itemCount;
    orvex_runtime_dynamic_media_template_snapshot_dispose(&directSnapshot);
    OrvexRuntimeDynamicMediaTemplateContentState directState{};
    directState.size = sizeof(directState);
    const Outcome stateStatus =
        Take(orvex_runtime_dynamic_media_template_content_state_get(runtime, &state, &directState));
    // The direct outcome is stored by value, because for the three changes the export is called
    // right in the table below. All direct calls are therefore finished before the first job
    // begins.
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        const void* payload;
        std::uint64_t payloadSize;
        Outcome direct;
    };
    const Case cases[] = {
        {"snapshot", 13, &snapshot, sizeof(snapshot), snapshotStatus},
        {"content state", 16, &state, sizeof(state), stateStatus},
        {"field values", 15, &fields, sizeof(fields),
         Take(orvex_runtime_dynamic_media_template_field_values_set(runtime, &fields))},
        {"add", 18, &add, sizeof(add), Take(orvex_runtime_dynamic_media_template_add(runtime, &add))},
        {"delete", 20, &remove, sizeof(remove), Take(orvex_runtime_dynamic_media_template_delete(runtime, &remove))},
    };
    for (const Case& entry : cases)
    {
        const std::uint64_t id = jobs.Run(PanelArgs(entry.subKind, entry.payload, entry.payloadSize));
        ASSERT_NE(id, 0u) << entry.name;
        const PanelFinished finished =
            ReadPanel(runtime, id,
                      [&](const void* result)
                      {
                          if (entry.subKind == 13)
                          {
                              EXPECT_EQ(static_cast<const OrvexRuntimeDynamicMediaTemplateSnapshot*>(result)->itemCount,
                                        directRows);
                          }
                      });
        EXPECT_EQ(finished.code, entry.direct.code) << entry.name << ": " << Narrow(finished.message);
        EXPECT_EQ(finished.message, entry.direct.message) << entry.name;
        // Only the two reads, 13 and 16, have a record to hand back, and only when they succeed.
        // The changes report their status alone.
        const bool readsRecord = entry.subKind == 13 || entry.subKind == 16;
        EXPECT_EQ(finished.hasResult, readsRecord && entry.direct.code == ORVEX_RUNTIME_STATUS_SUCCESS) << entry.name;
    }
}

// Compares two more reads with their exports: the settings snapshot, which needs no arguments, and
// a hit test, which takes a full record.
TEST_F(WorkspaceJobs, SettingsAndHitTestJobsReturnTheRecordsTheirExportsFill)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    OrvexRuntimeCoreSettingsSnapshot direct{};
    direct.size = sizeof(direct);
    ASSERT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::uint64_t directCount = direct.settingCount;
    // Checked so that settings[0] exists, both in the line below and in the job's snapshot, whose
    // count must be the same.
    ASSERT_GT(directCount, 0u);
    const std::u16string firstKey = Read(direct.settings[0].key);
    orvex_runtime_core_settings_snapshot_dispose(&direct);
    // The payload of an operation without arguments is just its size, and 4 is the size of this
    // one number. The refusal test passes 8 in the same place.
    const std::uint32_t sizeOnly = 4;
    std::uint64_t id = jobs.Run(PanelArgs(32, &sizeOnly, sizeof(sizeOnly)));
    ASSERT_NE(id, 0u);
    PanelFinished finished = ReadPanel(runtime, id,
                                       [&](const void* result)
                                       {
                                           const auto& snapshot =
                                               *static_cast<const OrvexRuntimeCoreSettingsSnapshot*>(result);
                                           ASSERT_EQ(snapshot.settingCount, directCount);
                                           EXPECT_EQ(Read(snapshot.settings[0].key), firstKey);
                                       });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 32u);

    // A hit test on a scene nobody has fails in the hit test's own checks.
    OrvexRuntimeSceneEditHitTestArgs hit{};
    hit.size = sizeof(hit);
    hit.scene = u"no-such-scene";
    // Names and geometry are filled in completely, so the record passes begin and the answer comes
    // from the hit test.
    hit.layoutId = u"no-such-layout";
    hit.canvasWidth = 1920;
    hit.canvasHeight = 1080;
    hit.viewScale = 1;
    OrvexRuntimeSceneEditHitTestResult hitResult{};
    hitResult.size = sizeof(hitResult);
    const Outcome directHit = Take(orvex_runtime_scene_edit_hit_test(runtime, &hit, &hitResult));
    orvex_runtime_scene_edit_hit_test_result_dispose(&hitResult);
    id = jobs.Run(PanelArgs(35, &hit, sizeof(hit)));
    ASSERT_NE(id, 0u);
    finished = ReadPanel(runtime, id);
    EXPECT_EQ(finished.code, directHit.code);
    EXPECT_EQ(finished.message, directHit.message);
    EXPECT_EQ(finished.hasResult, directHit.code == ORVEX_RUNTIME_STATUS_SUCCESS);
}

// Operation 0 adds an input to the list, and operation 1 removes one. The job returns new JSON
// text with the edited list and the next free slot; the host's own text is left alone.
TEST_F(WorkspaceJobs, AReplayInputDraftJobReturnsTheEditedListAndTheNextSlot)
{
    Jobs jobs(runtime);
    // One input in slot 1, with nextInputSlot at 6 below. The new input takes slot 6 and the
    // returned counter moves to 7, which is what the checks on the text look for.
    std::u16string inputs = u"[{\"Slot\":1,\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    OrvexRuntimeReplayInputDraftArgs draft{};
    draft.size = sizeof(draft);
    draft.operation = 0;
    draft.inputs.size = sizeof(draft.inputs);
    draft.inputs.data = inputs.data();
    draft.inputs.length = inputs.size();
    draft.nextInputSlot = 6;
    std::uint64_t id = 0;
    OrvexRuntimeWorkspaceJobArgs args = PanelArgs(39, &draft, sizeof(draft));
    // Begun directly so that the host's buffers can be overwritten before the test waits for the
    // job.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &args, &id, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The host's buffers change after begin; the job edits the list it was begun with.
    inputs.assign(inputs.size(), u'x');
    draft.nextInputSlot = 99;
    // This is the first job on a fresh latch, so a count of 1 can only mean this one.
    ASSERT_TRUE(jobs.Completions().WaitFor(1));
    std::u16string text;
    PanelFinished finished = ReadPanel(runtime, id,
                                       [&](const void* result)
                                       {
                                           const auto& owned = *static_cast<const OrvexRuntimeOwnedString*>(result);
                                           // The text has to be copied here, since the owned
                                           // string is gone once ReadPanel returns.
                                           text.assign(owned.data, owned.length);
                                       });
    ASSERT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 39u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the given piece. The old input must come first and unchanged.
    EXPECT_EQ(text.rfind(u"{\"Inputs\":[{\"Slot\":1,", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(u"{\"Slot\":6,"), std::u16string::npos) << Narrow(text);
    const std::u16string ending = u"],\"NextInputSlot\":7}";
    // Asserted because the subtraction below is unsigned and would wrap round to a huge position
    // if the text were shorter than the ending.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << Narrow(text);

    struct Case
    {
        const char* name;
        std::u16string inputs;
        std::uint32_t operation;
    };
    // Both payloads are well formed, so begin admits them and the failure is the operation's. The
    // second is a valid list of one input, and removing that input would leave none.
    const Case failures[] = {
        {"a list that does not decode", u"[{\"Slot\":", 0},
        {"removing the only input", u"[{\"Slot\":1,\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]",
         1},
    };
    for (const Case& entry : failures)
    {
        draft.inputs.data = entry.inputs.data();
        draft.inputs.length = entry.inputs.size();
        draft.operation = entry.operation;
        draft.nextInputSlot = 2;
        id = jobs.Run(PanelArgs(39, &draft, sizeof(draft)));
        ASSERT_NE(id, 0u) << entry.name;
        finished = ReadPanel(runtime, id);
        EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(finished.message, InputsInvalid) << entry.name;
        EXPECT_FALSE(finished.hasResult) << entry.name;
    }
}

// The text of an owned string panel result, or empty.
std::u16string ResultText(const void* result)
{
    const auto& owned = *static_cast<const OrvexRuntimeOwnedString*>(result);
    // An owned string may have no data at all, and building a string from a null pointer is not
    // allowed, so that case is answered separately.
    return owned.data == nullptr ? std::u16string() : std::u16string(owned.data, owned.length);
}

// The record holds a folder, an array of paths and the texts those point to. The test spoils each
// of them after begin, and the job must still return the listing the export gave.
TEST_F(WorkspaceJobs, AFileBrowserJobCopiesItsRecordAndReturnsTheListingTheExportReturns)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-panel-browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    WriteBitmap(folder / "a.bmp");
    WriteBitmap(folder / "b.bmp");
    std::u16string path = Wide(folder.string());
    // a.bmp is passed as already seen and b.bmp is not, so the listing is asked for with both
    // sorts in the folder.
    const std::u16string seenPath = Wide((folder / "a.bmp").string());
    std::vector<const char16_t*> seen = {seenPath.c_str()};
    OrvexRuntimeWorkspaceFileBrowserArgs args{};
    args.size = sizeof(args);
    args.folder = path.c_str();
    args.seenPaths = seen.data();
    args.seenPathCount = seen.size();

    OrvexRuntimeOwnedString direct{};
    ASSERT_EQ(Code(orvex_runtime_file_browser_query(runtime, &args, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string expected(direct.data, direct.length);
    orvex_runtime_owned_string_dispose(&direct);
    // Shows that the direct listing really covers the folder. Two empty listings would otherwise
    // match as well.
    ASSERT_NE(expected.find(u"b.bmp"), std::u16string::npos) << Narrow(expected);

    Jobs jobs(runtime);
    std::uint64_t id = 0;
    OrvexRuntimeWorkspaceJobArgs job = PanelArgs(8, &args, sizeof(args));
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &job, &id, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The host's texts change after begin; the job lists the folder it was begun with.
    path.assign(path.size(), u'x');
    // This clears the pointer inside the array, while the line above overwrites the folder's text.
    // A copy of the record alone would not be enough; the array and the strings have to be copied
    // too.
    seen[0] = nullptr;
    ASSERT_TRUE(jobs.Completions().WaitFor(1));
    std::u16string listed;
    const PanelFinished finished =
        ReadPanel(runtime, id, [&](const void* result) { listed = ResultText(result); });
    ASSERT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 8u);
    EXPECT_EQ(listed, expected);
    std::filesystem::remove_all(folder);
}

// Here a job of the workspace drives the separate jobs of the replay export: 21 starts one, 22
// reads it and 23 cancels it. All three are given arguments that name nothing to work on.
TEST_F(WorkspaceJobs, ReplayExportJobOperationsAnswerAsTheirExports)
{
    Jobs jobs(runtime);
    OrvexRuntimeReplayExportJobArgs unknown{};
    unknown.size = sizeof(unknown);
    unknown.job_id = 12345;
    OrvexRuntimeReplayExportJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome directRead = Take(orvex_runtime_replay_get_export_job(runtime, &unknown, &snapshot));
    orvex_runtime_replay_export_job_snapshot_dispose(&snapshot);
    const Outcome directCancel = Take(orvex_runtime_replay_cancel_export_job(runtime, &unknown));
    OrvexRuntimeReplayExportArgs noScope{};
    noScope.size = sizeof(noScope);
    // Sets the size again before the record is used a second time, so the test does not depend on
    // what dispose leaves in it.
    snapshot.size = sizeof(snapshot);
    const Outcome directStart = Take(orvex_runtime_replay_start_export_job(runtime, &noScope, &snapshot));
    orvex_runtime_replay_export_job_snapshot_dispose(&snapshot);
    // The cases below expect no result record, which holds only if the read and the start really
    // fail. These two checks settle that first.
    ASSERT_NE(directRead.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(directStart.code, ORVEX_RUNTIME_STATUS_SUCCESS);

    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        const void* payload;
        std::uint64_t payloadSize;
        const Outcome& expected;
    };
    const Case cases[] = {
        {"read an unknown export job", 22, &unknown, sizeof(unknown), directRead},
        {"cancel an unknown export job", 23, &unknown, sizeof(unknown), directCancel},
        {"start an export of no scope", 21, &noScope, sizeof(noScope), directStart},
    };
    for (const Case& entry : cases)
    {
        const std::uint64_t id = jobs.Run(PanelArgs(entry.subKind, entry.payload, entry.payloadSize));
        ASSERT_NE(id, 0u) << entry.name;
        const PanelFinished finished = ReadPanel(runtime, id);
        EXPECT_EQ(finished.code, entry.expected.code) << entry.name;
        EXPECT_EQ(finished.message, entry.expected.message) << entry.name;
        EXPECT_FALSE(finished.hasResult) << entry.name;
    }
}

// Runs three operations that act on the session as a whole. The order matters for the sound
// effects, which must fail before the collection is created and succeed after it.
TEST_F(WorkspaceJobs, RestartDocksAndSoundEffectsJobsRunTheSessionsOperations)
{
    Jobs jobs(runtime);
    // 1,024 docks fit the job's copy; the replace itself takes fewer, as its export says.
    std::vector<OrvexRuntimeCustomBrowserDockView> docks(1024);
    // Each dock needs its size, because begin checks every entry. Nothing else is filled in.
    for (OrvexRuntimeCustomBrowserDockView& dock : docks)
    {
        dock.size = sizeof(dock);
    }
    OrvexRuntimeCustomBrowserDockReplaceArgs replace{};
    replace.size = sizeof(replace);
    replace.docks = docks.data();
    replace.dockCount = docks.size();
    const Outcome directReplace = Take(orvex_runtime_ui_custom_browser_docks_replace(runtime, &replace));
    // The limits are at two levels. Begin lets 1,024 docks through, and the replace operation then
    // turns them down with its own message, which the job passes on.
    ASSERT_NE(directReplace.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    std::uint64_t id = jobs.Run(PanelArgs(31, &replace, sizeof(replace)));
    ASSERT_NE(id, 0u);
    PanelFinished finished = ReadPanel(runtime, id);
    EXPECT_EQ(finished.code, directReplace.code);
    EXPECT_EQ(finished.message, directReplace.message);

    // Sound effects need an active collection; the command's view is the job's text.
    OrvexRuntimeSoundEffectArgs sound{};
    sound.size = sizeof(sound);
    id = jobs.Run(PanelArgs(38, &sound, sizeof(sound)));
    ASSERT_NE(id, 0u);
    finished = ReadPanel(runtime, id);
    EXPECT_NE(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(finished.hasResult);
    // The record sent afterwards is the same as before, so the collection is the one thing that
    // turns the failure into a success.
    CreateCollection(runtime);
    std::u16string view;
    id = jobs.Run(PanelArgs(38, &sound, sizeof(sound)));
    ASSERT_NE(id, 0u);
    finished = ReadPanel(runtime, id, [&](const void* result) { view = ResultText(result); });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 38u);
    // Asks whether the text begins with a brace. The rest of it is not fixed here.
    EXPECT_EQ(view.rfind(u"{", 0), 0u) << Narrow(view);

    // A runtime begun without restartable startup options refuses a restart, through a
    // job as through the export.
    const std::uint32_t sizeOnly = 4;
    // The direct call must fail, or the test would be preparing a real restart. The job is then
    // expected to fail in the same way.
    const Outcome directRestart = Take(orvex_runtime_prepare_application_restart(runtime));
    ASSERT_NE(directRestart.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    id = jobs.Run(PanelArgs(33, &sizeOnly, sizeof(sizeOnly)));
    ASSERT_NE(id, 0u);
    finished = ReadPanel(runtime, id);
    EXPECT_EQ(finished.code, directRestart.code);
    EXPECT_EQ(finished.message, directRestart.message);
    EXPECT_FALSE(finished.hasResult);
}

} // namespace

// Reads, toggles, range updates and actions on output marks, first through the exports and then as
// jobs. The job takes its collection from text24: with null it must answer as the plain export
// does, and with a name as the export for that collection does.
TEST_F(WorkspaceJobs, OutputMarkingJobsAnswerAsTheMarkingExports)
{
    Jobs jobs(runtime);
    const std::u16string layoutId = u"layout-none";
    OrvexRuntimeOutputMarkingLayoutArgs layout{};
    layout.size = sizeof(layout);
    layout.layout_id = layoutId.c_str();
    // A null layout id passes begin, and the operation refuses it. It is one of the outcomes
    // compared below.
    OrvexRuntimeOutputMarkingLayoutArgs noLayout = layout;
    noLayout.layout_id = nullptr;
    OrvexRuntimeOutputMarkRangeArgs range{};
    range.size = sizeof(range);
    range.layout_id = layoutId.c_str();
    range.profile_id = u"profile-none";
    range.artifact_id = u"artifact-none";
    range.range_id = u"range-none";
    range.in_timestamp_ns = 1000;
    range.out_timestamp_ns = 2000;
    OrvexRuntimeOutputMarkRangeArgs backwardRange = range;
    // The range would start at 1000 and end at 500. Begin does not compare the two, so the refusal
    // comes from the update itself.
    backwardRange.out_timestamp_ns = 500;
    const char16_t* rangeIds[] = {u"range-none", u"range-other"};
    OrvexRuntimeOutputMarkActionArgs deleteRanges{};
    deleteRanges.size = sizeof(deleteRanges);
    deleteRanges.action = 2;
    deleteRanges.layout_id = layoutId.c_str();
    deleteRanges.profile_id = u"profile-none";
    deleteRanges.family = 1;
    deleteRanges.artifact_id = u"artifact-none";
    deleteRanges.range_ids = rangeIds;
    deleteRanges.range_id_count = 2;
    OrvexRuntimeOutputMarkActionArgs unknownAction = deleteRanges;
    unknownAction.action = 9;

    OrvexRuntimeOutputMarkingLayoutSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome directRead = Take(orvex_runtime_output_get_marking_layout(runtime, &layout, &snapshot));
    // Copied before dispose clears the snapshot, to be compared with the job's record further
    // down.
    const std::uint32_t manualEnabled = snapshot.manual_enabled;
    const std::uint64_t artifactCount = snapshot.artifact_count;
    orvex_runtime_output_marking_layout_snapshot_dispose(&snapshot);
    snapshot.size = sizeof(snapshot);
    const Outcome directHistory =
        Take(orvex_runtime_output_get_marking_history(runtime, &layout, u"collection-none", &snapshot));
    orvex_runtime_output_marking_layout_snapshot_dispose(&snapshot);
    snapshot.size = sizeof(snapshot);
    const Outcome directBadRead = Take(orvex_runtime_output_get_marking_layout(runtime, &noLayout, &snapshot));
    const Outcome directToggle = Take(orvex_runtime_output_toggle_manual_mark(runtime, &layout));
    // Toggle back whatever the first toggle did, so the job meets the same state.
    Take(orvex_runtime_output_toggle_manual_mark(runtime, &layout));
    const Outcome directRange = Take(orvex_runtime_output_marking_range_update_in_collection(runtime, &range, nullptr));
    const Outcome directRangeInCollection =
        Take(orvex_runtime_output_marking_range_update_in_collection(runtime, &range, u"collection-none"));
    const Outcome directBackward =
        Take(orvex_runtime_output_marking_range_update_in_collection(runtime, &backwardRange, u"collection-none"));
    std::uint32_t exported = 7;
    const Outcome directDelete = Take(orvex_runtime_output_marking_apply(runtime, &deleteRanges, &exported));
    exported = 7;
    const Outcome directDeleteInCollection = Take(
        orvex_runtime_output_marking_apply_in_collection(runtime, &deleteRanges, u"collection-none", &exported));
    const Outcome directUnknownAction = Take(orvex_runtime_output_marking_apply(runtime, &unknownAction, &exported));
    // These four outcomes must be failures for the comparison to mean anything; a job that did
    // nothing and reported success would otherwise match.
    ASSERT_NE(directDelete.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(directUnknownAction.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(directRange.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(directBadRead.code, ORVEX_RUNTIME_STATUS_SUCCESS);

    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        const void* payload;
        std::uint64_t payloadSize;
        const char16_t* collection;
        const Outcome& expected;
    };
    // Sub-kinds 10, 11 and 44 each appear with and without a collection, which covers both exports
    // behind them. Sub-kind 12 has one form only.
    const Case cases[] = {
        {"layout read", 10, &layout, sizeof(layout), nullptr, directRead},
        {"layout read of a collection", 10, &layout, sizeof(layout), u"collection-none", directHistory},
        {"layout read without a layout", 10, &noLayout, sizeof(noLayout), nullptr, directBadRead},
        {"manual mark toggle", 12, &layout, sizeof(layout), nullptr, directToggle},
        {"delete ranges of an unknown session", 11, &deleteRanges, sizeof(deleteRanges), nullptr, directDelete},
        {"delete ranges in a collection", 11, &deleteRanges, sizeof(deleteRanges), u"collection-none",
         directDeleteInCollection},
        {"an action of no meaning", 11, &unknownAction, sizeof(unknownAction), nullptr, directUnknownAction},
        {"range update without a collection", 44, &range, sizeof(range), nullptr, directRange},
        {"range update in a collection", 44, &range, sizeof(range), u"collection-none", directRangeInCollection},
        {"range update ending before it starts", 44, &backwardRange, sizeof(backwardRange), u"collection-none",
         directBackward},
    };
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = PanelArgs(entry.subKind, entry.payload, entry.payloadSize);
        // This field, and not the payload, picks between the two exports, so the same record can
        // be sent both ways.
        args.text24 = entry.collection;
        const std::uint64_t id = jobs.Run(args);
        ASSERT_NE(id, 0u) << entry.name;
        // Starts as true because inspect does not run for the cases without a record. For a layout
        // read that succeeds, the values must equal those of the direct read, and this goes for
        // the read of a collection too.
        bool matches = true;
        const PanelFinished finished = ReadPanel(
            runtime, id,
            [&](const void* result)
            {
                const auto& read = *static_cast<const OrvexRuntimeOutputMarkingLayoutSnapshot*>(result);
                matches = read.size == sizeof(read) && read.manual_enabled == manualEnabled &&
                          read.artifact_count == artifactCount;
            });
        EXPECT_EQ(finished.code, entry.expected.code) << entry.name;
        EXPECT_EQ(finished.message, entry.expected.message) << entry.name;
        // Sub-kind 10 alone hands back a record, and only on success. In every other case the
        // result kind has to be 0 as well, not the sub-kind.
        const bool read = entry.subKind == 10 && entry.expected.code == ORVEX_RUNTIME_STATUS_SUCCESS;
        EXPECT_EQ(finished.hasResult, read) << entry.name;
        EXPECT_EQ(finished.resultKind, read ? 10u : 0u) << entry.name;
        EXPECT_TRUE(matches) << entry.name;
        EXPECT_EQ(finished.affectedCount, 0u) << entry.name;
    }
}

// Marking payloads that begin must refuse: wrong sizes, a text that is too long, a counted list
// without an array, and records that bring a callback or a context of the host's.
TEST_F(WorkspaceJobs, MarkingPayloadsAreRefusedAtBegin)
{
    OrvexRuntimeOutputMarkingLayoutArgs layout{};
    layout.size = sizeof(layout) + 1;
    layout.layout_id = u"layout";
    OrvexRuntimeOutputMarkRangeArgs range{};
    range.size = sizeof(range);
    std::u16string longText(524288, u'a');
    range.range_id = longText.c_str();
    int context = 0;
    OrvexRuntimeOutputMarkActionArgs withCallback{};
    withCallback.size = sizeof(withCallback);
    withCallback.action = 1;
    withCallback.layout_id = u"layout";
    // A lambda without captures turns into a plain function pointer, so nothing has to be kept
    // alive for it. It must not be called, because the presence of a callback is already a reason
    // to refuse the record.
    withCallback.progress_callback = [](void*, double, const char16_t*) {};
    OrvexRuntimeOutputMarkActionArgs withContext = withCallback;
    // The callback is taken out again, leaving the context alone in the record. Either of the two
    // is refused without the other.
    withContext.progress_callback = nullptr;
    withContext.progress_context = &context;
    // Starts from the record before with its context removed, so the two counted ids without an
    // array are what is left to refuse.
    OrvexRuntimeOutputMarkActionArgs idsWithoutList = withContext;
    idsWithoutList.progress_context = nullptr;
    idsWithoutList.range_id_count = 2;
    Jobs jobs(runtime);
    // The first element spells out the tuple type so that the others can be written as bare lists.
    for (const auto& [subKind, payload, payloadSize] :
         {std::tuple<std::uint32_t, const void*, std::uint64_t>{10, &layout, sizeof(layout)},
          {12, &layout, sizeof(layout)},
          {44, &range, sizeof(range)},
          {44, &range, sizeof(range) - 1},
          {11, &withCallback, sizeof(withCallback)},
          {11, &withContext, sizeof(withContext)},
          {11, &idsWithoutList, sizeof(idsWithoutList)}})
    {
        Outcome refusal;
        EXPECT_EQ(jobs.Run(PanelArgs(subKind, payload, payloadSize), &refusal), 0u) << subKind;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << subKind;
        EXPECT_EQ(refusal.message, NotAvailable) << subKind;
    }
}

// Runs the system's ffmpeg quietly; its exit code.
int RunFfmpeg(std::vector<std::string> arguments)
{
    // The program name comes first because argv[0] is the name by convention. -nostdin keeps
    // ffmpeg from reading the terminal during a test run, and -y lets it overwrite a file without
    // asking.
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        // These pointers lead into the strings of arguments, so the vector must not change after
        // this loop. The insertion above has to come first for that reason.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns an error number instead of setting errno, so anything but 0 means that
    // no process was started and there is nothing to wait for.
    if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
    {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A process ended by a signal has no exit code and gives -1 too, so a caller can treat
    // anything but 0 as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Cuts a marked part out of a clip made on the spot. It checks what begin refuses, what the
// operation refuses, and then the file and the progress of a run that succeeds.
TEST_F(WorkspaceJobs, AMarkedAreaJobKeepsTheRangeAndReportsItsProgress)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-panel-mark-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "kept");
    const std::filesystem::path clip = folder / "recording.mp4";
    // Six seconds at 25 frames are 150 frames. With a key frame due every 50 frames, that is every
    // 2 seconds, the marks at 2.0 and 4.0 fall where key frames are expected.
    ASSERT_EQ(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=6", "-g", "50", "-c:v", "mpeg4",
                         clip.string()}),
              0);
    const std::u16string source = Wide(clip.string());
    const std::u16string output = Wide((folder / "kept").string());
    OrvexRuntimeVideoMarkProcessingArgs keep{};
    keep.struct_size = sizeof(keep);
    keep.kind = static_cast<OrvexRuntimeVideoMarkProcessingKind>(1);
    keep.source_path = source.c_str();
    keep.output_folder = output.c_str();
    keep.mark_in_seconds = 2.0;
    keep.mark_out_seconds = 4.0;
    // The range runs from 2.0 back to 1.0. Begin admits it, because the marks are judged by the
    // operation.
    OrvexRuntimeVideoMarkProcessingArgs backward = keep;
    backward.mark_out_seconds = 1.0;
    int context = 0;
    OrvexRuntimeVideoMarkProcessingArgs withCallback = keep;
    withCallback.progress_callback = [](void*, double, const char16_t*) {};
    OrvexRuntimeVideoMarkProcessingArgs withContext = keep;
    withContext.progress_context = &context;

    Jobs jobs(runtime);
    // The export can report through a callback, but a job cannot be given one. Its progress is
    // read from the snapshot instead, as the end of this test does.
    for (const OrvexRuntimeVideoMarkProcessingArgs* refused : {&withCallback, &withContext})
    {
        Outcome refusal;
        EXPECT_EQ(jobs.Run(PanelArgs(29, refused, sizeof(*refused)), &refusal), 0u);
        EXPECT_EQ(refusal.message, NotAvailable);
    }

    OrvexRuntimeOwnedString directPath{};
    const Outcome directBackward = Take(orvex_runtime_media_process_video_mark_area(runtime, &backward, &directPath));
    ASSERT_NE(directBackward.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const PanelFinished refusedRange = ReadPanel(runtime, jobs.Run(PanelArgs(29, &backward, sizeof(backward))));
    EXPECT_EQ(refusedRange.code, directBackward.code);
    EXPECT_EQ(refusedRange.message, directBackward.message);
    EXPECT_FALSE(refusedRange.hasResult);

    const std::uint64_t id = jobs.Run(PanelArgs(29, &keep, sizeof(keep)));
    ASSERT_NE(id, 0u);
    std::u16string kept;
    const PanelFinished finished = ReadPanel(runtime, id,
                                             [&](const void* result)
                                             {
                                                 const auto& path = *static_cast<const OrvexRuntimeOwnedString*>(result);
                                                 kept.assign(path.data, path.length);
                                             });
    ASSERT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 29u);
    // The operation chooses the file name, so the test fixes only the folder it must lie in.
    EXPECT_EQ(std::filesystem::path(Narrow(kept)).parent_path(), folder / "kept");
    EXPECT_TRUE(std::filesystem::is_regular_file(Narrow(kept)));
    // Thousandths of a percent: the processing ends at 100 %.
    EXPECT_EQ(finished.progress, 100000u);
    std::filesystem::remove_all(folder);
}

namespace
{

// The operations panel jobs: the shell opener is a stand-in on PATH that writes down
// what it was asked to open, so nothing leaves the machine.
class OperationsPanelJobs : public WorkspaceJobs
{
protected:
    // The base class goes first, then the folder and the script are put in place, and PATH is
    // changed last. From then on a search for xdg-open finds the script before any installed one.
    void SetUp() override
    {
        WorkspaceJobs::SetUp();
        folder = std::filesystem::temp_directory_path() / ("orvex-ops-jobs-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id could hold an old opened.txt. The
        // script appends to that file, so old lines would count as new ones.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "bin");
        opened = folder / "opened.txt";
        const std::filesystem::path opener = folder / "bin" / "xdg-open";
        // The script writes its first argument on a line of its own and opens nothing. The path of
        // the log is written into the script, so the script needs no environment variable to find
        // it.
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
        // A search of PATH passes over files that are not executable, so without this the script
        // would not be picked.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        environment.Set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    }
    void TearDown() override
    {
        // The base tear-down comes first, so the script and its log are still in place while it
        // runs.
        WorkspaceJobs::TearDown();
        std::filesystem::remove_all(folder);
    }

    // The links the stand-in opener wrote down, waiting a little for a late one.
    std::vector<std::string> Opened(std::size_t expected)
    {
        std::vector<std::string> lines;
        // Tries up to 200 times with 25 milliseconds between, about five seconds in all. It stops
        // once there are enough lines, and returns what it has when the time is up. With 0
        // expected it reads once and does not wait.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            lines.clear();
            // Until the script has run there is no such file. The stream then fails to open, the
            // inner loop reads nothing, and the list stays empty.
            std::ifstream file(opened);
            for (std::string line; std::getline(file, line);)
            {
                lines.push_back(line);
            }
            if (lines.size() >= expected)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return lines;
    }

    Orvex::Tests::ScopedEnvironment environment;
    std::filesystem::path folder;
    std::filesystem::path opened;
};

} // namespace

// Runs five operations in turn: 40 for help, 36 for a shell target, 41 for a packaged document, 42
// for a report and 37 for statistics. The help job must come before the check on the opened links,
// because that check also shows that help opened nothing.
TEST_F(OperationsPanelJobs, HelpShellDocumentReportAndStatisticsJobsRunTheOperationsBodies)
{
    Jobs jobs(runtime);

    // This runtime's payload names no product web site, so no help route resolves: the
    // job answers as the resolver does and opens nothing.
    OrvexRuntimeOpsHelpRouteQuery tutorials{};
    tutorials.size = sizeof(tutorials);
    tutorials.target = 2;
    OrvexRuntimeOpsHelpRoute route{};
    route.size = sizeof(route);
    const Outcome unresolved = Take(orvex_runtime_ops_resolve_help_route(runtime, &tutorials, &route));
    orvex_runtime_ops_help_route_dispose(&route);
    // The route must fail to resolve. If it did resolve, the job would hand a link to the opener
    // and the exact list compared further down would be wrong.
    ASSERT_NE(unresolved.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    PanelFinished finished = ReadPanel(runtime, jobs.Run(PanelArgs(40, &tutorials, sizeof(tutorials))));
    EXPECT_EQ(finished.code, unresolved.code);
    EXPECT_EQ(finished.message, unresolved.message);

    // A shell target opens as the export opens it.
    OrvexRuntimeOpsShellOpenArgs shell{};
    shell.size = sizeof(shell);
    shell.target = u"https://example.test/panel";
    finished = ReadPanel(runtime, jobs.Run(PanelArgs(36, &shell, sizeof(shell))));
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    // Compares the whole list and not just the last line, so a link opened by the help job before
    // this one would show up here as well.
    EXPECT_EQ(Opened(1), (std::vector<std::string>{"https://example.test/panel"}));

    // A packaged document answers as its export does; its text is the panel result.
    OrvexRuntimeOpsDocumentQuery about{};
    about.size = sizeof(about);
    about.kind = 1;
    OrvexRuntimeOwnedString direct{};
    const Outcome read = Take(orvex_runtime_ops_read_packaged_document(runtime, &about, &direct));
    // If the document cannot be read, this stays empty and so does fromJob, since inspect does not
    // run. The comparison below therefore holds for both outcomes.
    const std::u16string document =
        direct.data == nullptr ? std::u16string() : std::u16string(direct.data, direct.length);
    orvex_runtime_owned_string_dispose(&direct);
    std::u16string fromJob;
    finished = ReadPanel(runtime, jobs.Run(PanelArgs(41, &about, sizeof(about))),
                         [&](const void* result)
                         {
                             const auto& text = *static_cast<const OrvexRuntimeOwnedString*>(result);
                             fromJob = std::u16string(text.data, text.length);
                         });
    EXPECT_EQ(finished.code, read.code);
    EXPECT_EQ(finished.message, read.message);
    EXPECT_EQ(finished.hasResult, read.code == ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(fromJob, document);
    if (finished.hasResult)
    {
        EXPECT_EQ(finished.resultKind, 41u);
    }

    // A diagnostic report is written to an absolute path.
    const std::filesystem::path reportFile = folder / "reports" / "report.txt";
    const std::u16string reportPath = Wide(reportFile.string());
    OrvexRuntimeOpsDiagnosticReportArgs report{};
    report.size = sizeof(report);
    report.destinationPath = reportPath.c_str();
    finished = ReadPanel(runtime, jobs.Run(PanelArgs(42, &report, sizeof(report))));
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    // file_size throws when there is no file, so this checks that the report exists as well as
    // that it has content.
    EXPECT_GT(std::filesystem::file_size(reportFile), 0u);

    // The statistics snapshot is the panel result, freed with the job.
    const std::uint32_t sizeOnly = 4;
    finished = ReadPanel(runtime, jobs.Run(PanelArgs(37, &sizeOnly, sizeof(sizeOnly))),
                         [](const void* result)
                         {
                             const auto& snapshot = *static_cast<const OrvexRuntimeOpsSnapshot*>(result);
                             EXPECT_EQ(snapshot.size, sizeof(OrvexRuntimeOpsSnapshot));
                             EXPECT_NE(snapshot.owner, nullptr);
                         });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
    EXPECT_EQ(finished.resultKind, 37u);
}

// Sub-kind 43 takes the link as its payload, the room in text8 and the collection in text24. Begin
// checks the form of all three, and the job checks whether the room is live before it opens
// anything.
TEST_F(OperationsPanelJobs, APrivateChatLinkIsCheckedAtBeginAndOpensOnlyForALiveRoom)
{
    Jobs jobs(runtime);
    OrvexRuntimeOpsShellOpenArgs link{};
    link.size = sizeof(link);
    // The one sound link. Each refused case works on a copy of it, and the last part sends it
    // unchanged.
    link.target = u"https://guests.example.test/chat/1";
    struct Case
    {
        const char* name;
        const char16_t* room;
        const char16_t* collection;
        std::function<void(OrvexRuntimeOpsShellOpenArgs&)> change;
    };
    // Each case spoils one thing, either the room or collection beside the payload or a field
    // within it. The last one keeps a well-formed address whose scheme is not a web one.
    const Case refused[] = {
        {"no room", u"", u"collection", [](auto&) {}},
        {"no collection", u"room", nullptr, [](auto&) {}},
        {"a label of the host's", u"room", u"collection", [](auto& args) { args.label = u"Chat"; }},
        {"a reserved value", u"room", u"collection", [](auto& args) { args.reserved = 1; }},
        {"not a web address", u"room", u"collection", [](auto& args) { args.target = u"file:///etc/passwd"; }},
    };
    for (const Case& c : refused)
    {
        // A fresh copy for each case, so that a label or reserved value set by one does not carry
        // over to the next.
        OrvexRuntimeOpsShellOpenArgs args = link;
        c.change(args);
        OrvexRuntimeWorkspaceJobArgs job = PanelArgs(43, &args, sizeof(args));
        job.text8 = c.room;
        job.text24 = c.collection;
        Outcome refusal;
        EXPECT_EQ(jobs.Run(job, &refusal), 0u) << c.name;
        EXPECT_EQ(refusal.message, NotAvailable) << c.name;
    }

    // Accepted at begin, but the room is not live in the active collection when it runs.
    OrvexRuntimeWorkspaceJobArgs job = PanelArgs(43, &link, sizeof(link));
    job.text8 = u"room";
    job.text24 = u"collection";
    // The same link as above with a room and a collection passes begin and gets an id. That the
    // room is not live is found when the job runs, and is reported as NOT_FOUND.
    const PanelFinished finished = ReadPanel(runtime, jobs.Run(job));
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(finished.message, u"The active collection changed before the Guest action could run.");
    // The job has already finished here, so the log is read once without waiting. It must be empty
    // for the refused cases and for this one.
    EXPECT_TRUE(Opened(0).empty());
}
