// Operations run on the tools' control worker: what begin copies and refuses, the
// polling protocol of take, and the limits on what one result may hold.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/speech.h"
#include "orvex/tools/subtitles.h"
#include "orvex/tools/tools.h"

#include "foundation/text/Paths.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechCatalog.h"
#include "tools/src/speech/SpeechModelLocations.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

using namespace OrvexToolsAbiTest;

namespace fs = std::filesystem;

// The wording that most refused requests carry. Tests compare it to tell these refusals from those
// that come without any message.
const std::u16string kCheck = u"Check the selected options and try again.";

// Writes each byte as two upper-case digits, the form in which the journal below holds its
// document ids: "doc-0" becomes 646F632D30.
std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char, because a negative char would index in front of the digit table.
    for (const unsigned char c : text)
    {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Drives the exported functions over a real runtime. The session is not started in SetUp, so a
// test can first put files where the session will look for them.
class ControlExportsTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
    }

    void TearDown() override
    {
        // The id is 0 until StartTools has created a session, and a test that never got that far
        // has nothing to destroy.
        if (tools.id != 0)
        {
            Take(orvex_tools_destroy(&tools));
        }
        // Waits until the session has closed. Without this wait the runtime could go down under
        // it, and the next test's create could be refused as closing.
        EXPECT_EQ(Take(orvex_tools_drain_shutdown(ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT)).code, OrvexToolsStatusOk);
        LifecycleRuntime::TearDown();
    }

    void StartTools()
    {
        OrvexToolsCreateArgs args{};
        args.size = sizeof(args);
        args.runtime = runtime;
        ASSERT_EQ(Take(orvex_tools_create(&args, &tools)).code, OrvexToolsStatusOk);
    }

    // The request only borrows the text, so the caller's string must live until begin has
    // returned.
    static OrvexToolsControlArgs Request(std::uint32_t kind, const char16_t* text = nullptr)
    {
        OrvexToolsControlArgs args{};
        args.size = sizeof(args);
        args.kind = kind;
        args.text = text;
        return args;
    }

    // Begins the operation and takes it once it has completed (waiting a generous while).
    Outcome Run(const OrvexToolsControlArgs& args, OrvexToolsControlResult& result)
    {
        // Stays 0 unless begin hands out a job, and a successful begin must give a nonzero id.
        std::uint64_t jobId = 0;
        const Outcome begun = Take(orvex_tools_control_begin(tools, &args, &jobId));
        // A refused begin leaves no job to wait for, so its outcome is returned and the result is
        // not touched.
        if (begun.code != OrvexToolsStatusOk)
        {
            return begun;
        }
        EXPECT_NE(jobId, 0u);
        // A steady clock keeps the limit of 60 seconds independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::uint32_t completed = 0;
            const Outcome taken = Take(orvex_tools_control_take(tools, jobId, &completed, &result));
            // An unfinished job answers Ok with completed 0, so the code alone cannot tell waiting
            // from success. Once completed is nonzero, the code and message are those of the
            // operation itself.
            if (completed != 0)
            {
                // Kept so that a test can try to take the same job again.
                lastJobId = jobId;
                return taken;
            }
            EXPECT_EQ(taken.code, OrvexToolsStatusOk);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the operation did not complete";
        return {};
    }

    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    OrvexToolsHandle tools{};
    std::uint64_t lastJobId = 0;
};

TEST_F(ControlExportsTest, BeginRefusesMisshapenRequestsAndKindsNotOfferedWithoutQueueingAnything)
{
    StartTools();
    // A marker value. The check further down finds it unchanged, which proves that no refused
    // begin wrote a job id.
    std::uint64_t jobId = 77;
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, nullptr, &jobId)).message, kCheck);
    const OrvexToolsControlArgs list = Request(1);
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, &list, nullptr)).code, OrvexToolsStatusInvalidArgument);
    // One value below and one above the kinds used in these tests, which run from 1 to 52.
    for (const std::uint32_t kind : {0u, 53u})
    {
        const OrvexToolsControlArgs args = Request(kind);
        const Outcome refused = Take(orvex_tools_control_begin(tools, &args, &jobId));
        EXPECT_EQ(refused.code, OrvexToolsStatusInvalidArgument) << kind;
        EXPECT_EQ(refused.message, kCheck);
    }
    OrvexToolsControlArgs wrongSize = Request(1);
    wrongSize.size = 48;
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, &wrongSize, &jobId)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(jobId, 77u);

    // Kinds 8, 13, 17, 31, 35, 38, 39, 40, 45 and 47 without their records.
    for (const std::uint32_t kind : {8u, 13u, 17u, 31u, 35u, 38u, 39u, 40u, 45u, 47u})
    {
        // The text is present, so the missing record is the only reason left for the refusal.
        const OrvexToolsControlArgs args = Request(kind, u"x");
        EXPECT_EQ(Take(orvex_tools_control_begin(tools, &args, &jobId)).message, kCheck) << kind;
    }
    // Kind 2 takes its record through upsertArgs, not through payload, and is refused without it.
    const OrvexToolsControlArgs upsert = Request(2);
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, &upsert, &jobId)).message, kCheck);

    // The expected document kind: a lone size, or a kind the operation does not allow.
    const std::uint32_t five = 5;
    // A size of 4 with a null payload is refused: pointer and size have to come together.
    OrvexToolsControlArgs sizeOnly = Request(3, u"doc");
    sizeOnly.payloadSize = 4;
    OrvexToolsControlArgs submitFive = Request(3, u"doc");
    submitFive.payload = &five;
    submitFive.payloadSize = 4;
    // These two refusals carry no message, unlike the others in this test, so the check is for an
    // empty text and not for kCheck.
    for (const OrvexToolsControlArgs* args : {&sizeOnly, &submitFive})
    {
        const Outcome refused = Take(orvex_tools_control_begin(tools, args, &jobId));
        EXPECT_EQ(refused.code, OrvexToolsStatusInvalidArgument);
        EXPECT_TRUE(refused.message.empty());
    }
    // Kind 6 allows document kind 5, which kind 3 has just refused. NotFound shows that the
    // request passed begin and failed only in the search for "doc".
    OrvexToolsControlArgs removeFive = Request(6, u"doc");
    removeFive.payload = &five;
    removeFive.payloadSize = 4;
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    EXPECT_EQ(Run(removeFive, result).code, OrvexToolsStatusNotFound);

    // The longest text is 32768 code units; one more is refused.
    std::u16string longest(32768, u'a');
    // NotFound is again the sign that begin accepted the text, as no document has this id.
    const OrvexToolsControlArgs fits = Request(6, longest.c_str());
    EXPECT_EQ(Run(fits, result).code, OrvexToolsStatusNotFound);
    longest.push_back(u'a');
    // The pointer is fetched again because push_back may have moved the string's buffer.
    const OrvexToolsControlArgs tooLong = Request(6, longest.c_str());
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, &tooLong, &jobId)).message, kCheck);
}

TEST_F(ControlExportsTest, AResultIsTakenOnceAndOwnsItsDescriptors)
{
    StartTools();
    OrvexToolsMediaUpsertArgs upsert{};
    upsert.size = sizeof(upsert);
    upsert.kind = 5;
    upsert.encodingPreset = 4;
    // A string the test can change, so that its buffer can be overwritten once the request is
    // done.
    std::u16string id = u"image";
    upsert.documentId = id.c_str();
    OrvexToolsControlArgs args = Request(2);
    args.upsertArgs = &upsert;
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    ASSERT_EQ(Run(args, result).code, OrvexToolsStatusOk);
    // The request's texts were copied at begin.
    id.assign(u"other");
    ASSERT_EQ(result.count, 1u);
    ASSERT_NE(result.owner, nullptr);
    EXPECT_EQ(result.kind, 2u);
    // The items pointer has no type, and the request's kind decides the cast: kinds 1 and 2 give
    // media documents, 8 a text, 36 and 45 subtitle documents, 37 cues. A wrong cast would compile
    // and read the wrong layout.
    const auto* descriptor = static_cast<const OrvexToolsMediaDocumentDescriptor*>(result.items);
    // Still the first text although the request's string now reads "other", so the descriptor does
    // not point into the caller's buffer.
    EXPECT_EQ(Text(descriptor->documentId), u"image");

    // A second take of the same id finds nothing.
    OrvexToolsControlResult again{};
    again.size = sizeof(again);
    // Starts at 9 so that the 0 written by take can be seen.
    std::uint32_t completed = 9;
    const Outcome second = Take(orvex_tools_control_take(tools, lastJobId, &completed, &again));
    EXPECT_EQ(second.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(second.message, u"The requested item could not be found.");
    EXPECT_EQ(completed, 0u);
    EXPECT_EQ(again.owner, nullptr);

    // The listing describes the same document; its descriptors stay valid after the session.
    OrvexToolsControlResult listed{};
    listed.size = sizeof(listed);
    ASSERT_EQ(Run(Request(1), listed).code, OrvexToolsStatusOk);
    ASSERT_EQ(listed.count, 1u);
    // Both results are still held here. Their descriptors belong to each result's owner and not to
    // the session, so the name can be read after the destroy.
    Take(orvex_tools_destroy(&tools));
    EXPECT_EQ(Text(static_cast<const OrvexToolsMediaDocumentDescriptor*>(listed.items)->name), u"Image annotation");
    orvex_tools_control_result_dispose(&listed);
    orvex_tools_control_result_dispose(&result);
    // The first call cleared the owner, so this one and the call with null have nothing to
    // release.
    orvex_tools_control_result_dispose(&result);
    orvex_tools_control_result_dispose(nullptr);
    EXPECT_EQ(result.owner, nullptr);
    EXPECT_EQ(result.size, 0u);
}

TEST_F(ControlExportsTest, AProposedOutputPathArrivesAsOneOwnedText)
{
    StartTools();
    OrvexToolsMediaOutputPathArgs request{};
    request.size = sizeof(request);
    request.kind = 1;
    request.sourcePath = u"/videos/clip.MP4";
    request.outputFormat = u"mp4";
    request.options = 1;
    OrvexToolsControlArgs args = Request(8);
    args.outputPathArgs = &request;
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    ASSERT_EQ(Run(args, result).code, OrvexToolsStatusOk);
    ASSERT_EQ(result.count, 1u);
    // Folder and base name come from the source and the ending from the output format: "clip.MP4"
    // with "mp4" gives "clip_converted.mp4".
    EXPECT_EQ(Text(*static_cast<const OrvexToolsOwnedString*>(result.items)), u"/videos/clip_converted.mp4");
    orvex_tools_control_result_dispose(&result);
}

TEST_F(ControlExportsTest, AFailedOperationCompletesWithItsOwnStatusAndLeavesTheResultAlone)
{
    StartTools();
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    // A marker: a failed operation must leave the caller's count at 42.
    result.count = 42;
    const Outcome failed = Run(Request(3, u"missing"), result);
    EXPECT_EQ(failed.code, OrvexToolsStatusNotFound);
    // This is the operation's own message. A take of an unknown job has the same code but the
    // general wording about an item that could not be found.
    EXPECT_EQ(failed.message, u"Media tool document was not found.");
    EXPECT_EQ(result.count, 42u);
    EXPECT_EQ(result.owner, nullptr);
}

TEST_F(ControlExportsTest, ListsBeyondTheirLimitsCompleteWithoutAResult)
{
    // 4,097 documents from a journal: documents without inputs load unprobed.
    const fs::path journal = dataHome.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
    // The journal has to be in place before StartTools, or the session would find no documents to
    // load.
    fs::create_directories(journal.parent_path());
    {
        // The stream lives in a block of its own, so it is flushed and closed before the session
        // reads the file.
        std::ofstream out(journal, std::ios::binary);
        out << "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1\nschema=10\nnextDocumentSequence=1\nnextJobId=1\n";
        for (int index = 0; index < 4097; ++index)
        {
            out << "D\t" << Hex("doc-" + std::to_string(index)) << "\t\t5\t1\t\t\t\t\t\t0\t0\t0\t1\t0\t0\t4";
            // Counted from 0, the text above ends with field 16, so the loop fills fields 17 to 43
            // with zeros. Two empty fields and a last 0 follow, which makes 47 fields in each row;
            // a change to the first part must move the loop's start as well.
            for (int field = 17; field < 44; ++field)
            {
                out << "\t0";
            }
            out << "\t\t\t0\n";
        }
    }
    StartTools();
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    const Outcome many = Run(Request(1), result);
    // The listing fails as a whole and is not cut to a shorter one.
    EXPECT_EQ(many.code, OrvexToolsStatusFailed);
    EXPECT_EQ(many.message, u"Tool operation could not be completed.");
    EXPECT_EQ(result.owner, nullptr);

    // 16,385 video files: more items than one result may hold.
    const Orvex::Tests::TemporaryFolder folder;
    // The files stay empty, because the listing goes by their names. Each temporary stream closes
    // at the end of its statement, so open files do not pile up.
    for (int index = 0; index < 16385; ++index)
    {
        std::ofstream(folder.Path() / (std::to_string(index) + ".mp4"));
    }
    const std::u16string path = folder.Path().u16string();
    const Outcome files = Run(Request(7, path.c_str()), result);
    // This limit answers Busy while the one on documents answers Failed, so a caller cannot treat
    // the two alike.
    EXPECT_EQ(files.code, OrvexToolsStatusBusy);
    EXPECT_EQ(files.message, u"The tool is busy. Try again shortly.");
    EXPECT_EQ(result.owner, nullptr);
}

// The folder of the loaded tools library: the payload root, with the staged Fast package.
fs::path PayloadRootOfTools()
{
    // Looks up the library through the address of one of its own functions, so the path is that of
    // the copy loaded in this process. A failed lookup gives an empty path.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&orvex_tools_abi_version), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::canonical(fs::path(info.dli_fname)).parent_path();
}

TEST_F(ControlExportsTest, SubtitleAndSpeechKindsRunTheirExportsOnTheWorker)
{
    StartTools();
    // Two cues, of which only the second holds a filler word; the counts below rest on this.
    const fs::path srt = dataHome.Path() / "talk.srt";
    std::ofstream(srt) << "1\n00:00:01,000 --> 00:00:02,500\nHello there\n\n2\n00:00:03,000 --> 00:00:04,000\num world\n\n";
    const std::u16string path = fs::path(srt).u16string();
    OrvexToolsControlResult imported{};
    imported.size = sizeof(imported);
    ASSERT_EQ(Run(Request(36, path.c_str()), imported).code, OrvexToolsStatusOk);
    ASSERT_EQ(imported.count, 1u);
    const auto* document = static_cast<const OrvexToolsSubtitleDocumentDescriptor*>(imported.items);
    EXPECT_EQ(document->cueCount, 2u);
    // The later requests for this document need a terminated text that outlives each begin, which
    // this copy provides.
    const std::u16string documentId = Text(document->documentId);

    OrvexToolsControlResult cues{};
    cues.size = sizeof(cues);
    ASSERT_EQ(Run(Request(37, documentId.c_str()), cues).code, OrvexToolsStatusOk);
    ASSERT_EQ(cues.count, 2u);
    // Read before the edit below, so the filler word must still be there.
    EXPECT_EQ(Text(static_cast<const OrvexToolsSubtitleCueDescriptor*>(cues.items)[1].text), u"um world");

    OrvexToolsSubtitleTextEditArgs edit{};
    edit.size = sizeof(edit);
    edit.documentId = documentId.c_str();
    edit.editKind = ORVEX_TOOLS_SUBTITLE_EDIT_REMOVE_FILLER_WORDS;
    OrvexToolsControlArgs editRequest = Request(39);
    // The edit record travels through payload together with its size; kind 45 below passes its
    // record in the same way.
    editRequest.payload = &edit;
    editRequest.payloadSize = sizeof(edit);
    OrvexToolsControlResult edited{};
    edited.size = sizeof(edited);
    ASSERT_EQ(Run(editRequest, edited).code, OrvexToolsStatusOk);
    // The answer is in value, not in items: "um world" changed and "Hello there" did not.
    EXPECT_EQ(edited.value, 1u) << "one cue lost its filler word";

    OrvexToolsControlResult settings{};
    settings.size = sizeof(settings);
    ASSERT_EQ(Run(Request(42), settings).code, OrvexToolsStatusOk);
    EXPECT_EQ(static_cast<const OrvexToolsSpeechSettingsDescriptor*>(settings.items)->defaultEngine, 2u);
    OrvexToolsControlResult state{};
    state.size = sizeof(state);
    // No transcription has been started in this session, so the state reads "Idle".
    ASSERT_EQ(Run(Request(44), state).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(static_cast<const OrvexToolsSpeechTranscriptionSnapshotDescriptor*>(state.items)->statusText),
              u"Idle");
    OrvexToolsControlResult models{};
    models.size = sizeof(models);
    ASSERT_EQ(Run(Request(48), models).code, OrvexToolsStatusOk);
    // The one item is itself a list with its own count, so the number of models is not
    // result.count.
    EXPECT_GT(static_cast<const OrvexToolsSpeechModelListDescriptor*>(models.items)->count, 0u);
    // For these kinds only the status is checked, since what they return depends on nothing set up
    // here.
    for (const OrvexToolsControlArgs& args : {Request(46), Request(52), Request(41, documentId.c_str())})
    {
        OrvexToolsControlResult none{};
        none.size = sizeof(none);
        EXPECT_EQ(Run(args, none).code, OrvexToolsStatusOk) << args.kind;
        orvex_tools_control_result_dispose(&none);
    }
    for (OrvexToolsControlResult* result : {&imported, &cues, &edited, &settings, &state, &models})
    {
        orvex_tools_control_result_dispose(result);
    }
}

TEST_F(ControlExportsTest, KindFortyFiveTranscribesAMediaFileIntoASubtitleDocument)
{
    StartTools();
    // The staged Fast model, installed where the catalog's Fast English model belongs.
    namespace Speech = Orvex::Native::Tools::Speech;
    // Resolves below XDG_DATA_HOME, which SetUp pointed at the temporary folder, so the model is
    // installed for this test alone.
    const fs::path dataRoot = Orvex::Native::Core::Paths::ResolveApplicationDataPath({L"Tools", L"Speech"});
    const fs::path installed = Speech::CatalogModelDirectory(
        dataRoot, *Speech::FindCatalogModel(Speech::BuiltInSpeechCatalog(), L"fast-small-en-us-0-15"));
    // The target must exist before the copy; the contents of en-us then land directly in it and
    // not in a further subfolder.
    fs::create_directories(installed);
    fs::copy(PayloadRootOfTools() / "Tools" / "vosk" / "models" / "en-us", installed, fs::copy_options::recursive);

    const std::string sentence = "this is a test of speech recognition";
    const fs::path media = Orvex::Tests::Speech::SpeakToWav(dataHome.Path(), "talk", {sentence});
    // The argument record holds bare pointers, and the same record is sent again at the end, so
    // these strings have to live through both runs.
    const std::u16string input = media.u16string();
    const std::u16string output = (dataHome.Path() / "transcripts").u16string();
    OrvexToolsSpeechTranscriptionArgs args{};
    args.size = sizeof(args);
    args.inputPath = input.c_str();
    args.modelId = u"fast-small-en-us-0-15";
    args.language = u"en-US";
    args.outputPath = output.c_str();
    OrvexToolsControlArgs request = Request(45);
    request.payload = &args;
    request.payloadSize = sizeof(args);
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    const Outcome done = Run(request, result);
    // Narrows the message one unit at a time, which is enough for plain English text and only
    // serves the failure output.
    ASSERT_EQ(done.code, OrvexToolsStatusOk) << std::string(done.message.begin(), done.message.end());
    ASSERT_EQ(result.count, 1u);
    const auto* document = static_cast<const OrvexToolsSubtitleDocumentDescriptor*>(result.items);
    EXPECT_EQ(Text(document->sourcePath), input);
    EXPECT_GE(document->cueCount, 1u);
    const std::u16string documentId = Text(document->documentId);
    OrvexToolsControlResult cues{};
    cues.size = sizeof(cues);
    // The transcription returns a document descriptor with a cue count; the spoken text has to be
    // fetched by document id with kind 37.
    ASSERT_EQ(Run(Request(37, documentId.c_str()), cues).code, OrvexToolsStatusOk);
    std::string heard;
    for (std::uint32_t i = 0; i < cues.count; ++i)
    {
        const std::u16string text = Text(static_cast<const OrvexToolsSubtitleCueDescriptor*>(cues.items)[i].text);
        // The added space keeps the last word of one cue apart from the first word of the next,
        // which would otherwise count as one wrong word.
        heard += std::string(text.begin(), text.end()) + " ";
    }
    // The sentence has seven words, so one wrong word (1/7, about 0.14) passes and two (about
    // 0.29) do not.
    EXPECT_LE(Orvex::Tests::Speech::WordErrorRate(sentence, heard), 0.2) << heard;

    // Flags other than zero end the operation with a refusal; nothing is transcribed.
    args.flags = 1;
    OrvexToolsControlResult refused{};
    refused.size = sizeof(refused);
    EXPECT_EQ(Run(request, refused).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(refused.owner, nullptr);
    orvex_tools_control_result_dispose(&cues);
    orvex_tools_control_result_dispose(&result);
}

} // namespace
