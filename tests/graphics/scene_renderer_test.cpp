/*
 * Drives a SceneRenderer against a backend that draws nothing, to pin down when the renderer
 * composes a program picture, when it reuses one and when it lets one go. The fixture hands one
 * mutable state to its renders; the renderer decides whether to ask the backend for a composition
 * before it asks for the display, and both requests land in a shared BackendLog. Tests then
 * compare the log and the renderer's counters with the effect a change of state must have.
 * BeginFrame and EndFrame bracket a frame, and renders outside one take their scope and revision
 * another way. Because the log outlives the backend, the order of destruction can be checked too.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/SceneRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

// What the renderer asked of its backend, kept beyond the backend's life.
struct BackendLog
{
    // One call of RenderFeedComposition. Both pointers are strong, so a texture cannot be released
    // while its entry is in the log; a test that watches for the release must clear the log first.
    struct Composition
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        DisplayFeedDescriptor descriptor;
        OrvexRuntimePixelFormat pixelFormat = 0;
        std::shared_ptr<void> previous;
        std::shared_ptr<void> made;
    };
    // One call of RenderDisplayFeed that got as far as drawing. The raw transform pointer serves
    // only to compare addresses, since what it points to may end with the call; the values are
    // read from the copy taken during the call.
    struct Display
    {
        DisplayFeedDescriptor descriptor;
        std::shared_ptr<void> composition;
        const GraphicsOutputTransform* transform = nullptr;
        std::optional<GraphicsOutputTransform> transformCopy;
    };

    // Scope numbers in the order they were set. A 0 closes the scope before it, so a completed
    // frame leaves a pair such as 1, 0.
    std::vector<std::uint64_t> scopes;
    std::vector<Composition> compositions;
    std::vector<Display> displays;
    std::vector<std::wstring> events; // removals, commands, prunes, releases, destruction
    std::vector<std::wstring> preparedSources;
    std::wstring refusedSource;
    // Makes RenderDisplayFeed throw before it records anything, so a failed display leaves no
    // entry in displays.
    bool throwOnDisplay = false;
};

// A backend of our own that draws nothing and records every call; each composition is a
// fresh object whose release is logged.
class RecordingBackend final : public SceneRendererPlatformBackend
{
public:
    explicit RecordingBackend(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {}
    // The body runs before the members are destroyed, so log_ can still be used here. The event
    // marks the backend's place in the order of destruction.
    ~RecordingBackend() override { log_->events.push_back(L"backend destroyed"); }

    void SetRenderFrameScope(std::uint64_t scope) override { log_->scopes.push_back(scope); }
    // The id is recorded before the answer is given, so preparedSources lists the attempts,
    // including the one that is refused.
    bool PrepareStillImage(GraphicsDevice&, const SceneRenderSource& source) override
    {
        log_->preparedSources.push_back(source.id);
        return source.id != log_->refusedSource;
    }
    void RemoveSourceTexture(const std::wstring& sourceId) override { log_->events.push_back(L"remove " + sourceId); }
    void QueueDrawSourceCommand(DrawSources::Command) override { log_->events.push_back(L"draw command"); }
    void QueueSceneZoomSourceCommand(SceneZoomSources::Command command) override
    {
        log_->events.push_back(L"zoom command " + command.sourceId);
    }
    // Only the size of the set is logged: two live ids give "prune 2", whichever ids they are.
    void PruneSourceTextures(const std::set<std::wstring>& live) override
    {
        log_->events.push_back(L"prune " + std::to_wstring(live.size()));
    }
    void ReleaseDeviceResources(GraphicsDevice&) override { log_->events.push_back(L"release"); }
    SceneRendererResourceDiagnostics ResourceDiagnosticsSnapshot() const override { return {}; }
    std::shared_ptr<void> RenderFeedComposition(GraphicsDevice&, RenderTarget&, std::uint32_t width,
                                                std::uint32_t height, const DisplayFeedDescriptor& descriptor,
                                                const SceneRenderState&, SourceFrameCache*,
                                                const GraphicsTransitionSnapshot*, OrvexRuntimePixelFormat pixelFormat,
                                                const std::shared_ptr<void>& previous) override
    {
        // The deleter must not own the log. The log stores the texture, so a strong pointer here
        // would close a ring of log, texture and deleter, and none of them would be freed. When
        // the log itself is being destroyed, lock() gives null and the deleter leaves the dying
        // event list alone.
        std::weak_ptr<BackendLog> log = log_;
        // Each call allocates a new object, so comparing pointers is enough to tell which
        // composition a display was given. The stored number is the composition's index in the
        // log.
        std::shared_ptr<void> made(new int(static_cast<int>(log_->compositions.size())), [log](int* texture) {
            if (const auto held = log.lock())
            {
                held->events.push_back(L"texture released");
            }
            delete texture;
        });
        log_->compositions.push_back({width, height, descriptor, pixelFormat, previous, made});
        return made;
    }
    void RenderEmptyScene(GraphicsDevice&, RenderTarget&, std::uint32_t, std::uint32_t) const override
    {
        log_->events.push_back(L"empty scene");
    }
    // Records what the renderer handed over and answers with fixed values, so whatever else a test
    // finds in the result was added by the renderer.
    DisplayRenderState RenderDisplayFeed(GraphicsDevice&, RenderTarget&, std::uint32_t, std::uint32_t, std::uint32_t,
                                         const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                                         SourceFrameCache*, const GraphicsTransitionSnapshot*,
                                         const MotionDesignerRenderState*, double,
                                         const std::shared_ptr<void>& composition,
                                         const GraphicsOutputTransform* transform) override
    {
        if (log_->throwOnDisplay)
        {
            throw GraphicsException("The display could not be drawn.", 5);
        }
        // The copy starts empty and is filled only for a non-null transform, which keeps "no
        // transform" apart from a transform with default values.
        BackendLog::Display display{descriptor, composition, transform, std::nullopt};
        if (transform != nullptr)
        {
            display.transformCopy = *transform;
        }
        log_->displays.push_back(std::move(display));
        DisplayRenderState result;
        result.FrameNumber = state.frameNumber;
        // A constant cost for the display alone. The renderer adds its composition time on top, so
        // a test can subtract 7 to get that part back.
        result.DisplayRenderNanoseconds = 7;
        result.Resolved = true;
        return result;
    }
    void RenderMotionDesignerDocumentFrame(GraphicsDevice&, RenderTarget&, std::uint32_t, std::uint32_t,
                                           const MotionDesignerRenderState&, SourceFrameCache*,
                                           const SceneRenderState*, const SceneRenderSource*,
                                           const std::wstring& documentSourceId,
                                           std::vector<Orvex::Native::Runtime::Av::VideoFrameRegion>*) override
    {
        log_->events.push_back(L"document " + documentSourceId);
    }
    void RenderMotionDesignerDesignerFrame(GraphicsDevice&, RenderTarget&, std::uint32_t, std::uint32_t,
                                           const MotionDesignerRenderState&) override
    {
        log_->events.push_back(L"designer");
    }

private:
    std::shared_ptr<BackendLog> log_;
};

DisplayFeedDescriptor Feed(std::uint32_t kind, std::wstring layoutId = L"L")
{
    DisplayFeedDescriptor descriptor;
    descriptor.kind = kind;
    descriptor.layoutId = std::move(layoutId);
    return descriptor;
}

// A renderer on a recording backend and a state with layouts L and M, each showing its
// program scene "prog", in frame 1.
class SceneRendererTest : public ::testing::Test
{
protected:
    SceneRendererTest() : renderer(std::make_unique<RecordingBackend>(log))
    {
        // Leaves the two program scenes at index 0 for layout L and index 1 for layout M, with
        // "other" at index 2. Tests edit index 0 and erase index 1, so this order must stay as it
        // is.
        for (const wchar_t* layout : {L"L", L"M"})
        {
            SceneRenderScene scene;
            scene.id = L"prog";
            scene.layoutId = layout;
            scene.width = 1280;
            scene.height = 720;
            // Composing needs resolved colours: with an empty profile the renderer throws instead.
            // The program scenes therefore carry a full one.
            scene.colorProfile = {1, 3, 2, 2};
            state.scenes.push_back(scene);
        }
        SceneRenderScene other;
        other.id = L"other";
        other.layoutId = L"L";
        state.scenes.push_back(other);
        state.layoutId = L"L";
        state.programSceneId = L"prog";
        // The preview names a different scene from the program, so a preview feed that shares the
        // program composition does so because of the mode flags and not because the scene ids
        // happen to match.
        state.previewSceneId = L"other";
        state.colorProfile = {1, 3, 2, 2};
        state.frameNumber = 1;
        state.frameTimeSeconds = 1.0 / 60.0;
        MultiviewRenderDefinition multiview;
        multiview.id = L"mv";
        multiview.showPreview = true;
        state.multiviews.push_back(multiview);
    }

    // The target is always 1920 by 1080 while the program scenes are 1280 by 720, so a logged
    // composition size shows which of the two it was taken from. There is no source cache, and
    // therefore no cache revision either.
    DisplayRenderState Render(const DisplayFeedDescriptor& descriptor, const GraphicsOutputTransform* transform = nullptr,
                              const GraphicsTransitionSnapshot* transition = nullptr)
    {
        return renderer.RenderDisplayFeed(device, target, 1920, 1080, 1, descriptor, state, nullptr, transition,
                                          nullptr, 1.0, transform);
    }

    // Ends the open frame before beginning the next. The new frame is begun with the state's own
    // number, so the first call begins frame 2 whatever value the test gave to its first
    // BeginFrame. Other fields of the state stay as they were.
    void NextFrame()
    {
        renderer.EndFrame();
        ++state.frameNumber;
        renderer.BeginFrame(state.frameNumber);
    }

    SceneRendererResourceDiagnostics Counters() const { return renderer.ResourceDiagnosticsSnapshot(); }

    // Members are initialised in the order they are declared, and the renderer's backend is built
    // from the log, so the log has to stand above the renderer.
    std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
    SceneRenderer renderer;
    GraphicsDevice device;
    RenderTarget target;
    SceneRenderState state;
};

TEST_F(SceneRendererTest, ProgramDisplaysOfOneFrameShareOneComposition)
{
    renderer.BeginFrame(40);
    const DisplayRenderState first = Render(Feed(2));
    ASSERT_EQ(log->compositions.size(), 1u);
    // A copy and not a reference: the second frame appends to the vector, which may move its
    // elements.
    const BackendLog::Composition composition = log->compositions[0];
    EXPECT_EQ(composition.width, 1280u);
    EXPECT_EQ(composition.height, 720u);
    EXPECT_EQ(composition.descriptor, Feed(2));
    EXPECT_EQ(composition.pixelFormat, 1u);
    // Nothing was composed for this layout before, so there is no old texture to draw into.
    EXPECT_EQ(composition.previous, nullptr);
    EXPECT_EQ(log->displays[0].composition, composition.made);
    EXPECT_EQ(first.DisplayRenderNanoseconds - 7, first.SceneRenderNanoseconds); // the composition time, on both

    const DisplayRenderState second = Render(Feed(2));
    EXPECT_EQ(log->compositions.size(), 1u);
    EXPECT_EQ(log->displays[1].composition, composition.made);
    // A reused composition costs no scene time, which leaves only the backend's 7 nanoseconds for
    // the display.
    EXPECT_EQ(second.SceneRenderNanoseconds, 0u);
    EXPECT_EQ(second.DisplayRenderNanoseconds, 7u);
    SceneRendererResourceDiagnostics counters = Counters();
    EXPECT_EQ(counters.SceneCompositionCount, 1u);
    EXPECT_EQ(counters.SceneCompositionReuseCount, 1u);
    EXPECT_EQ(counters.LiveProgramCompositions, 1u);

    // The next frame composes again and offers the old texture.
    NextFrame();
    Render(Feed(2));
    ASSERT_EQ(log->compositions.size(), 2u);
    // The entry outlives its frame. Its picture is stale, but its texture goes to the backend as
    // the one to draw into again.
    EXPECT_EQ(log->compositions[1].previous, composition.made);
    counters = Counters();
    EXPECT_EQ(counters.SceneCompositionCount, 2u);
    EXPECT_EQ(counters.SceneCompositionReuseCount, 1u);
}

TEST_F(SceneRendererTest, ANewSourceFrameOrANanTimeComposesAgain)
{
    renderer.BeginFrame(40);
    Render(Feed(2));
    NextFrame(); // revision 2 now; the frame is the same but for the number
    // NaN does not compare equal to itself, so a key holding it matches nothing, not even the key
    // of the render just before. Both renders below compose, which with the one in the first frame
    // makes three compositions and no reuse.
    state.frameTimeSeconds = std::numeric_limits<double>::quiet_NaN();
    Render(Feed(2));
    Render(Feed(2));
    EXPECT_EQ(Counters().SceneCompositionReuseCount, 0u);
    EXPECT_EQ(Counters().SceneCompositionCount, 3u);

    // Outside a frame the cache's own revision counts: 0 without a cache.
    state.frameTimeSeconds = 2.0;
    renderer.EndFrame();
    Render(Feed(2));
    Render(Feed(2));
    EXPECT_EQ(Counters().SceneCompositionReuseCount, 1u);
}

// Changes one input at a time and renders twice after each change. The first render must compose,
// which shows the input is part of the key; the second must reuse, which shows the key settles
// again. A new field in the key needs a new row in the table.
TEST_F(SceneRendererTest, EveryKeyFieldDecidesReuse)
{
    renderer.BeginFrame(1);
    GraphicsTransitionSnapshot transition;
    Render(Feed(2), nullptr, &transition);
    Render(Feed(2), nullptr, &transition);
    ASSERT_EQ(log->compositions.size(), 1u); // unchanged: reused
    // Reads the preview settings as a whole, changes one member and writes them all back, so each
    // row that uses it differs from the row before in that single member.
    const auto preview = [this](auto change) {
        TransitionPreviewRenderSettings settings = TransitionPreviewSettingsOf(state.transition);
        change(settings);
        SetTransitionPreviewSettings(state.transition, settings);
    };
    struct Change
    {
        const char* field;
        std::function<void()> apply;
    };
    // The rows build on each other and are never undone, so a value must differ from what earlier
    // rows left behind. The lambdas hold references to the local transition and the fixture's
    // state, and must not outlive this test.
    const std::vector<Change> changes{
        {"revision", [&] {
             // The flag and the value change in one step. The state's own generation counts here
             // although the open frame was begun with revision 1.
             state.generationSet = true;
             state.generation = 9;
         }},
        {"workspace revision", [&] { state.workspaceRevision = 3; }},
        {"frame time", [&] { state.frameTimeSeconds = 5.0; }},
        {"transition sequence", [&] { transition.generation = 4; }},
        {"transition start frame", [&] { transition.startFrame = 4; }},
        {"transition duration", [&] { transition.durationFrames = 4; }},
        {"transition completions", [&] { transition.completedCount = 4; }},
        {"transition cancellations", [&] { transition.cancelledCount = 4; }},
        {"transition progress", [&] { transition.progress = 0.5; }},
        {"transition kind", [&] { transition.kind = 9; }},
        {"transition active", [&] { transition.active = true; }},
        {"transition manual", [&] { transition.manual = true; }},
        {"preview sequence", [&] { state.transition.sequence = 6; }},
        {"preview kind", [&] { state.transition.kind = 8; }},
        {"preview running", [&] { state.transition.running = true; }},
        {"preview option", [&] { state.transition.option = true; }},
        {"preview from", [&] { state.transition.fromSceneId = L"a"; }},
        {"preview to", [&] { state.transition.toSceneId = L"b"; }},
        {"preview width", [&] { preview([](auto& s) { s.width = 640; }); }},
        {"preview height", [&] { preview([](auto& s) { s.height = 360; }); }},
        {"preview format", [&] { preview([](auto& s) { s.pixelFormat = 4; }); }},
        {"preview space", [&] { preview([](auto& s) { s.colorSpace = 2; }); }},
        {"preview range", [&] { preview([](auto& s) { s.colorRange = 1; }); }},
        {"preview transfer", [&] { preview([](auto& s) { s.transferFunction = 3; }); }},
        {"scene width", [&] { state.scenes.Edit(0).width = 640; }},
        {"scene height", [&] { state.scenes.Edit(0).height = 360; }},
        {"scene format", [&] { state.scenes.Edit(0).colorProfile.pixelFormat = 3; }},
        {"scene space", [&] { state.scenes.Edit(0).colorProfile.colorSpace = 2; }},
        {"scene range", [&] { state.scenes.Edit(0).colorProfile.colorRange = 1; }},
        {"scene transfer", [&] { state.scenes.Edit(0).colorProfile.transferFunction = 1; }},
    };
    // Starts at 1 for the composition made before the loop. The thirty rows bring it to 31, the
    // other program scene to 32 and the missing transition to 33.
    std::size_t compositions = 1;
    for (const Change& change : changes)
    {
        change.apply();
        Render(Feed(2), nullptr, &transition);
        // The expected count is raised inside the comparison, so the check after the second render
        // compares with the same, already raised number.
        EXPECT_EQ(log->compositions.size(), ++compositions) << change.field;
        Render(Feed(2), nullptr, &transition);
        EXPECT_EQ(log->compositions.size(), compositions) << change.field << " reused after the change";
    }
    // The program scene itself: another id on the layout.
    SceneRenderScene other = state.scenes[0];
    // The copy keeps the size and colours that the rows above left in scene 0, so the id is the
    // only difference that can force a new composition.
    other.id = L"prog2";
    state.scenes.push_back(other);
    state.programSceneId = L"prog2";
    Render(Feed(2), nullptr, &transition);
    EXPECT_EQ(log->compositions.size(), ++compositions);
    // A transition given or not.
    Render(Feed(2));
    EXPECT_EQ(log->compositions.size(), ++compositions);
}

TEST_F(SceneRendererTest, OutputTransformEntriesAreSweptByGeneration)
{
    renderer.BeginFrame(1);
    GraphicsOutputTransform transform;
    transform.enabled = true;
    transform.id = L"out";
    // A scene feed has no program composition to fall back on, so the enabled transform makes the
    // renderer keep an entry of its own for it. That entry is what this test follows.
    DisplayFeedDescriptor scene = Feed(3);
    scene.sceneId = L"prog";
    Render(scene, &transform);
    ASSERT_EQ(log->compositions.size(), 1u);
    NextFrame();
    Render(scene, &transform); // used in the last generation: its texture is offered
    ASSERT_EQ(log->compositions.size(), 2u);
    EXPECT_EQ(log->compositions[1].previous, log->compositions[0].made);
    NextFrame();
    // The program feed is rendered here in place of the scene feed, so the generations advance
    // while the transform's entry goes unused.
    Render(Feed(2));
    NextFrame();
    Render(Feed(2)); // two generations unused: gone
    Render(scene, &transform);
    // Two compositions of the scene feed, two of the program feed in the frames between, then the
    // scene feed again at index 4. It gets no old texture because its entry was last used in the
    // second frame and swept by the fourth.
    ASSERT_EQ(log->compositions.size(), 5u);
    EXPECT_EQ(log->compositions[4].descriptor, scene);
    EXPECT_EQ(log->compositions[4].previous, nullptr);
}

TEST_F(SceneRendererTest, FeedsThatShowTheProgramPicture)
{
    renderer.BeginFrame(1);
    // Makes the one program composition. The feeds below either share it or go without, so the
    // count is still 1 after the loop.
    Render(Feed(2));
    struct Case
    {
        DisplayFeedDescriptor feed;
        bool studioMode;
        bool separatePreview;
        bool previewCompositionDisabled;
        bool shares;
    };
    DisplayFeedDescriptor multiview = Feed(5, L"");
    multiview.multiviewId = L"mv";
    DisplayFeedDescriptor unknownMultiview = multiview;
    unknownMultiview.multiviewId = L"nope";
    // A feed of kind 1 shares the program picture only while all three flags are off, so each flag
    // is raised alone. The multiview shares it outside studio mode. An unknown multiview id and a
    // feed of kind 3 get no composition at all.
    for (const Case& c : {Case{Feed(1), false, false, false, true}, Case{Feed(1), true, false, false, false},
                          Case{Feed(1), false, true, false, false}, Case{Feed(1), false, false, true, false},
                          Case{multiview, false, false, false, true}, Case{multiview, true, false, false, false},
                          Case{unknownMultiview, false, false, false, false}, Case{Feed(3), false, false, false, false}})
    {
        state.studioMode = c.studioMode;
        state.separatePreviewScene = c.separatePreview;
        state.previewCompositionDisabled = c.previewCompositionDisabled;
        Render(c.feed);
        EXPECT_EQ(log->displays.back().composition != nullptr, c.shares)
            << c.feed.kind << " " << c.studioMode << c.separatePreview << c.previewCompositionDisabled;
    }
    EXPECT_EQ(log->compositions.size(), 1u);

    state.studioMode = true;
    // Studio mode took the program picture from this multiview in the loop. Showing the program as
    // well gives it back, with no other setting changed.
    state.multiviews.Edit(0).showProgram = true;
    Render(multiview);
    EXPECT_NE(log->displays.back().composition, nullptr);
}

TEST_F(SceneRendererTest, EntriesAreSweptByGenerationAndLayout)
{
    renderer.BeginFrame(1);
    Render(Feed(2, L"L"));
    Render(Feed(2, L"M"));
    EXPECT_EQ(Counters().LiveProgramCompositions, 2u);

    // Entries are dropped by age in frames: M was last used in the first frame, survives the
    // second and is gone after the render in the third.
    NextFrame(); // M unused for one generation: kept
    Render(Feed(2, L"L"));
    EXPECT_EQ(Counters().LiveProgramCompositions, 2u);
    NextFrame(); // two generations: removed
    Render(Feed(2, L"L"));
    EXPECT_EQ(Counters().LiveProgramCompositions, 1u);

    // A removed entry offers no old texture; a layout that lost its scenes loses its
    // entry at once, even when it was used in this generation.
    Render(Feed(2, L"M"));
    EXPECT_EQ(log->compositions.back().descriptor.layoutId, L"M");
    EXPECT_EQ(log->compositions.back().previous, nullptr);
    EXPECT_EQ(Counters().LiveProgramCompositions, 2u);
    // Index 1 is the only scene of layout M. The render of L that follows is what drops M's entry,
    // although M was used a moment ago in the same frame.
    state.scenes.erase(state.scenes.begin() + 1);
    Render(Feed(2, L"L"));
    EXPECT_EQ(Counters().LiveProgramCompositions, 1u);
}

TEST_F(SceneRendererTest, InvalidationComposesAgainIntoTheOldTexture)
{
    renderer.BeginFrame(1);
    Render(Feed(2));
    // Invalidation makes the picture stale but keeps the entry and its texture, unlike the queued
    // commands further down, which drop both.
    renderer.InvalidateProgramCompositions();
    EXPECT_EQ(Counters().LiveProgramCompositions, 1u); // the texture is kept
    Render(Feed(2));
    ASSERT_EQ(log->compositions.size(), 2u);
    EXPECT_EQ(log->compositions[1].previous, log->compositions[0].made);
    EXPECT_EQ(log->displays[1].composition, log->compositions[1].made);

    // Queued commands and removals empty the caches.
    renderer.QueueDrawSourceCommand({});
    EXPECT_EQ(Counters().LiveProgramCompositions, 0u);
    Render(Feed(2));
    renderer.RemoveSourceTexture(L"cam");
    EXPECT_EQ(Counters().LiveProgramCompositions, 0u);
    Render(Feed(2));
    renderer.ReleaseDeviceResources(device);
    EXPECT_EQ(Counters().LiveProgramCompositions, 0u);
    Render(Feed(2));
    SceneZoomSources::Command zoom;
    zoom.sourceId = L"zoom";
    renderer.QueueSceneZoomSourceCommand(zoom);
    EXPECT_EQ(Counters().LiveProgramCompositions, 0u);
    Render(Feed(2));
    renderer.PruneSourceTextures({L"a", L"b"});
    EXPECT_EQ(Counters().LiveProgramCompositions, 1u); // pruning keeps them
    // Index 4 is the render right after ReleaseDeviceResources. It must start without an old
    // texture, since that one belonged to the released resources.
    EXPECT_EQ(log->compositions[4].previous, nullptr);
    const std::vector<std::wstring> forwarded{L"draw command", L"remove cam", L"release", L"zoom command zoom",
                                              L"prune 2"};
    std::vector<std::wstring> seen;
    for (const std::wstring& event : log->events)
    {
        // Texture releases are left out, so that only the forwarded calls and their order are
        // compared.
        if (event != L"texture released")
        {
            seen.push_back(event);
        }
    }
    EXPECT_EQ(seen, forwarded);
}

TEST_F(SceneRendererTest, FrameScopes)
{
    renderer.EndFrame(); // without a frame it still closes the scope
    EXPECT_EQ(log->scopes, (std::vector<std::uint64_t>{0}));

    renderer.BeginFrame(5);
    // A render inside an open frame uses that frame's scope and sets none of its own, so the log
    // gains only the 1 from BeginFrame and the 0 from EndFrame. The numbers come from the
    // renderer's own count, not from the 5 given here.
    Render(Feed(2));
    renderer.EndFrame();
    EXPECT_EQ(log->scopes, (std::vector<std::uint64_t>{0, 1, 0}));

    // A capture outside the frame loop opens and closes its own scope, also when it throws.
    Render(Feed(3));
    EXPECT_EQ(log->scopes, (std::vector<std::uint64_t>{0, 1, 0, 2, 0}));
    // The failed capture still takes number 3 and closes it with 0. Without that 0, the backend
    // would go on treating later work as part of the broken scope.
    log->throwOnDisplay = true;
    EXPECT_THROW(Render(Feed(3)), GraphicsException);
    EXPECT_EQ(log->scopes, (std::vector<std::uint64_t>{0, 1, 0, 2, 0, 3, 0}));
}

TEST_F(SceneRendererTest, AFailedCompositionLeavesNoTextureAndIsRenderedAgain)
{
    renderer.BeginFrame(1);
    Render(Feed(2));
    renderer.InvalidateProgramCompositions();
    // The renderer throws before it reaches the backend, so this attempt is neither logged nor
    // counted. That is why one good render afterwards brings both totals to 2 and not 3.
    state.scenes.Edit(0).colorProfile = {}; // the scene's colours are not resolved
    EXPECT_THROW(Render(Feed(2)), GraphicsException);
    // The entry is dropped with its old texture, so a later display cannot show the picture from
    // before the failure.
    EXPECT_EQ(Counters().LiveProgramCompositions, 0u);
    state.scenes.Edit(0).colorProfile = {1, 3, 2, 2};
    Render(Feed(2));
    EXPECT_EQ(log->compositions.size(), 2u);
    EXPECT_EQ(Counters().SceneCompositionCount, 2u);
}

TEST_F(SceneRendererTest, OutputTransforms)
{
    renderer.BeginFrame(1);
    GraphicsOutputTransform transform;
    transform.id = L"out";
    // A value that matches no scene, so the 1280 found later can only have been filled in by the
    // renderer.
    transform.contentWidth = 99;
    Render(Feed(3), &transform); // not enabled: handed on as it is, no entry
    EXPECT_EQ(log->displays.back().transform, &transform);
    EXPECT_TRUE(log->compositions.empty());

    // An enabled transform of a feed without a program composition gets a composition of
    // its own, at the feed scene's size, every time.
    transform.enabled = true;
    DisplayFeedDescriptor scene = Feed(3);
    scene.sceneId = L"prog";
    Render(scene, &transform);
    ASSERT_EQ(log->compositions.size(), 1u);
    EXPECT_EQ(log->compositions[0].descriptor, scene);
    EXPECT_EQ(log->compositions[0].width, 1280u);
    ASSERT_TRUE(log->displays.back().transformCopy.has_value());
    // The backend gets the renderer's own transform with the content size filled in, and not the
    // caller's object.
    EXPECT_NE(log->displays.back().transform, &transform);
    EXPECT_EQ(log->displays.back().transformCopy->contentWidth, 1280u);
    EXPECT_EQ(log->displays.back().composition, log->compositions[0].made);
    // The same feed in the same frame composes again, whereas a program feed would be reused. Only
    // the texture is carried over.
    Render(scene, &transform);
    ASSERT_EQ(log->compositions.size(), 2u);
    EXPECT_EQ(log->compositions[1].previous, log->compositions[0].made);

    // A program feed uses the program composition instead.
    Render(Feed(2), &transform);
    EXPECT_EQ(log->compositions.size(), 3u);
    EXPECT_EQ(log->compositions[2].descriptor, Feed(2));
    // The transform is not part of the program composition's key: the picture composed for the
    // transformed feed also serves the plain one.
    Render(Feed(2));
    EXPECT_EQ(log->compositions.size(), 3u);
}

TEST_F(SceneRendererTest, StillImagesAndForwardedDrawing)
{
    for (const wchar_t* id : {L"a", L"b", L"c"})
    {
        SceneRenderSource source;
        source.id = id;
        state.sources.push_back(source);
    }
    EXPECT_TRUE(renderer.PrepareStillImages(device, state, {}));
    // An unknown id makes the result false but does not stop the loop, so "c" is still prepared.
    // The list checked below also shows that the empty request before it prepared nothing and
    // counted as a success.
    EXPECT_FALSE(renderer.PrepareStillImages(device, state, {L"a", L"missing", L"c"}));
    EXPECT_EQ(log->preparedSources, (std::vector<std::wstring>{L"a", L"c"}));
    log->refusedSource = L"a";
    // A refusal by the backend is treated like an unknown id: the result is false, and "b" is
    // prepared all the same.
    EXPECT_FALSE(renderer.PrepareStillImages(device, state, {L"a", L"b"}));
    EXPECT_EQ(log->preparedSources.back(), L"b");

    renderer.RenderEmptyScene(device, target, 4, 4);
    renderer.RenderMotionDesignerDocumentFrame(device, target, 4, 4, MotionDesignerRenderState{}, nullptr, nullptr,
                                               nullptr, L"doc", nullptr);
    renderer.RenderMotionDesignerDesignerFrame(device, target, 4, 4, MotionDesignerRenderState{});
    EXPECT_EQ(log->events, (std::vector<std::wstring>{L"empty scene", L"document doc", L"designer"}));
}

TEST(SceneRendererLifetime, RefusesAMissingBackendAndDestroysTheBackendFirst)
{
    try
    {
        // A null backend is refused in the constructor, so the later methods can rely on having
        // one.
        SceneRenderer renderer(nullptr);
        ADD_FAILURE() << "constructed without a backend";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The native GPU scene renderer is unavailable.");
    }

    auto log = std::make_shared<BackendLog>();
    {
        SceneRenderer renderer(std::make_unique<RecordingBackend>(log));
        SceneRenderState state;
        SceneRenderScene scene;
        scene.id = L"prog";
        scene.layoutId = L"L";
        scene.colorProfile = {1, 3, 2, 2};
        state.scenes.push_back(scene);
        state.programSceneId = L"prog";
        GraphicsDevice device;
        RenderTarget target;
        renderer.RenderDisplayFeed(device, target, 8, 8, 1, Feed(2), state, nullptr, nullptr, nullptr, 1.0, nullptr);
        // The log's entries also own the texture. If they stayed, the release would not happen
        // while the renderer is destroyed and the second event would be absent.
        log->compositions.clear(); // only the renderer holds the texture now
        log->displays.clear();
    }
    // The renderer destroys its backend before its cached compositions, so a texture must be able
    // to go without help from the backend.
    EXPECT_EQ(log->events, (std::vector<std::wstring>{L"backend destroyed", L"texture released"}));
}

} // namespace
