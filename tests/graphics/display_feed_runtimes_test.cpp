/*
 * Checks when the state that filters keep between frames is reset or dropped. The tests put
 * entries and small textures straight into the backend's tables, render one frame with a chosen
 * scene state and look at what is left. An entry is tied to its filter by source id and filter id,
 * so the builders and the entries share the ids cam and f. Textures are looked up by key to see
 * whether they go with their entry.
 */
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"

#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

SceneRenderState StateWith(SceneRenderSource source)
{
    SceneRenderState state;
    SharedList<SceneRenderSource> sources;
    sources.push_back(std::move(source));
    state.sources = std::move(sources);
    return state;
}

// The showing value can be set because a recursion filter's reset depends on its change from 0 to
// 1 between frames.
SceneRenderSource Camera(std::vector<SceneRenderFilterNode> filters, std::uint32_t showing = 1)
{
    SceneRenderSource source;
    source.id = L"cam";
    source.showing = showing;
    source.active = 1;
    source.filters = std::move(filters);
    return source;
}

// The fixed id lets a test swap the effect or the enabled flag while the filter still matches its
// entry.
SceneRenderFilterNode Node(const wchar_t* effect, std::vector<SceneRenderSourceSetting> parameters,
                           bool enabled = true)
{
    SceneRenderFilterNode node;
    node.id = L"f";
    node.nodeKind = effect;
    node.enabled = enabled;
    node.parameters.assign(parameters.begin(), parameters.end());
    return node;
}

} // namespace

class DisplayFeedRuntimeTest : public BackendTest
{
protected:
    // One frame of an empty feed: the runtimes are retired before anything is resolved.
    void Frame(const SceneRenderState& state)
    {
        auto target = FrameTarget(4, 4);
        backend->RenderDisplayFeed(*device, *target, 4, 4, 2, DisplayFeedDescriptor{}, state, nullptr, nullptr,
                                   nullptr, 1.0, nullptr, nullptr);
        CommitAndWait(*target);
    }

    // Size and colour do not matter, as the tests ask whether the key still exists.
    void Texture(const std::wstring& key) { backend->AcquireResource(key) = TextureResource(SolidTexture(1, 1, {})); }
    bool HasTexture(const std::wstring& key) const { return backend->SourceTextures().contains(key); }

    // Can be called again after a reset: it finds the same entry and fills in the keys, size and
    // textures that were cleared. The size is nonzero so that a reset to 0 can be seen.
    MetalSceneRendererBackend::RecursionFilterRuntime& Recursion()
    {
        auto& runtime = backend->RecursionRuntimes()[L"rec"];
        runtime.sourceId = L"cam";
        runtime.filterId = L"f";
        runtime.historyKeys = {L"history-1", L"history-2"};
        runtime.scratchKey = L"scratch";
        runtime.historyWidth = 4;
        runtime.historyHeight = 4;
        for (const wchar_t* key : {L"history-1", L"history-2", L"scratch"})
        {
            Texture(key);
        }
        return runtime;
    }
};

TEST_F(DisplayFeedRuntimeTest, ARecursionRuntimeResetsOnItsTriggerAndGoesWithItsFilter)
{
    // Trigger 1: the source starts being shown. The first frame only primes.
    SceneRenderState state = StateWith(Camera({Node(L"orvex_recursion_effect", {Text(L"reset_trigger", L"1")})}, 0));
    Recursion();
    Frame(state);
    EXPECT_EQ(backend->RecursionRuntimes().at(L"rec").resetTrigger, 1u);
    EXPECT_TRUE(HasTexture(L"history-1"));
    Frame(state);
    EXPECT_TRUE(HasTexture(L"history-1")) << "nothing changed";
    state = StateWith(Camera({Node(L"orvex_recursion_effect", {Text(L"reset_trigger", L"1")})}, 1));
    Frame(state);
    EXPECT_FALSE(HasTexture(L"history-1")) << "shown: the history starts again";
    EXPECT_FALSE(HasTexture(L"scratch"));
    // The entry itself stays and loses just its contents.
    EXPECT_TRUE(backend->RecursionRuntimes().at(L"rec").historyKeys.empty());
    EXPECT_EQ(backend->RecursionRuntimes().at(L"rec").historyWidth, 0u);

    // Triggers beyond 5 are read as 5.
    state = StateWith(Camera({Node(L"orvex_recursion_effect", {Text(L"reset_trigger", L"9")})}, 1));
    Frame(state);
    EXPECT_EQ(backend->RecursionRuntimes().at(L"rec").resetTrigger, 5u);

    // A filter of another effect under the same id does not keep it.
    Recursion();
    // The entry was refilled just above, so the missing texture below comes from this frame and
    // not from the earlier reset.
    Frame(StateWith(Camera({Node(L"orvex_freeze_filter", {})})));
    EXPECT_FALSE(backend->RecursionRuntimes().contains(L"rec"));
    EXPECT_FALSE(HasTexture(L"history-2"));
}

TEST_F(DisplayFeedRuntimeTest, AFreezeRuntimeDropsItsFrameWhenDisabledAndGoesWithItsFilter)
{
    // Set up as if a frame had been frozen: both the runtime's flag and its state say so, and both
    // are expected to be cleared.
    auto& runtime = backend->FreezeRuntimes()[L"freeze"];
    runtime.sourceId = L"cam";
    runtime.filterId = L"f";
    runtime.capturedKey = L"held";
    runtime.captured = true;
    runtime.state.Initialized = true;
    runtime.state.WasEnabled = true;
    runtime.state.FreezeActive = true;
    runtime.state.HasCapture = true;
    runtime.state.LastFrame = 40;
    Texture(L"held");

    Frame(StateWith(Camera({Node(L"orvex_freeze_filter", {})})));
    EXPECT_TRUE(HasTexture(L"held")) << "an enabled freeze keeps its frame";
    EXPECT_TRUE(backend->FreezeRuntimes().at(L"freeze").state.FreezeActive);

    Frame(StateWith(Camera({Node(L"orvex_freeze_filter", {}, false)})));
    // ASSERT stops the test here, since at() in the next line would throw for a missing entry.
    ASSERT_TRUE(backend->FreezeRuntimes().contains(L"freeze")) << "a disabled freeze stays";
    const auto& kept = backend->FreezeRuntimes().at(L"freeze");
    EXPECT_FALSE(HasTexture(L"held"));
    EXPECT_FALSE(kept.captured);
    EXPECT_FALSE(kept.state.FreezeActive);
    EXPECT_FALSE(kept.state.HasCapture);
    EXPECT_EQ(kept.state.LastFrame, 0u);

    // The disabled frame removed this texture; it is put back so that the check below can tell
    // whether dropping the entry removes it.
    Texture(L"held");
    Frame(StateWith(Camera({})));
    EXPECT_FALSE(backend->FreezeRuntimes().contains(L"freeze"));
    EXPECT_FALSE(HasTexture(L"held"));
}

TEST_F(DisplayFeedRuntimeTest, ATemporalBlurRuntimeLastsWhileItsFilterBlursOverTime)
{
    struct Case
    {
        const char* name;
        std::vector<SceneRenderFilterNode> filters;
        bool kept;
    };
    // Setting 5 is the algorithm that keeps a history. A disabled blur loses its entry, unlike a
    // disabled freeze.
    const std::vector<Case> cases = {
        {"temporal blur", {Node(L"orvex_composite_blur", {Text(L"blur_algorithm", L"5")})}, true},
        {"another algorithm", {Node(L"orvex_composite_blur", {Text(L"blur_algorithm", L"2")})}, false},
        {"disabled", {Node(L"orvex_composite_blur", {Text(L"blur_algorithm", L"5")}, false)}, false},
        {"no filter", {}, false},
    };
    for (const Case& c : cases)
    {
        // Filled in anew for each case, because a case that drops the entry leaves nothing for the
        // next.
        auto& runtime = backend->CompositeBlurTemporalRuntimes()[L"blur"];
        runtime.sourceId = L"cam";
        runtime.filterId = L"f";
        runtime.historyKey = L"blur-history";
        runtime.scratchKey = L"blur-scratch";
        runtime.width = 4;
        Texture(L"blur-history");
        Texture(L"blur-scratch");
        Frame(StateWith(Camera(c.filters)));
        EXPECT_EQ(backend->CompositeBlurTemporalRuntimes().contains(L"blur"), c.kept) << c.name;
        EXPECT_EQ(HasTexture(L"blur-history"), c.kept) << c.name;
        EXPECT_EQ(HasTexture(L"blur-scratch"), c.kept) << c.name;
    }
}

TEST_F(DisplayFeedRuntimeTest, ProviderInstancesLastWhileTheStateUsesThem)
{
    SceneRenderFilterNode provider = Node(L"com.example.glow", {}, false);
    provider.isProviderVisualEffect = true;
    provider.catalogFlags = 2;
    const SceneRenderState state = StateWith(Camera({provider}));
    const std::wstring used = ProviderVisualFilters::RuntimeKey(L"source:cam", provider);
    const auto add = [&] {
        backend->ProviderVisualRuntimes()[used].filterId = provider.nodeKind;
        // The literal is split because a hex escape takes in as many hex digits as follow: without
        // the break, \x1F would swallow the f. This entry belongs to a source the state does not
        // contain.
        backend->ProviderVisualRuntimes()[L"source:gone\x1F" L"f"].filterId = provider.nodeKind;
    };
    // The first frame meets the device: instances made before it are all dropped.
    add();
    Frame(state);
    EXPECT_TRUE(backend->ProviderVisualRuntimes().empty());
    // Both entries are planted again; the device is known by now, so their use in the state
    // decides which one stays.
    add();
    Frame(state);
    EXPECT_TRUE(backend->ProviderVisualRuntimes().contains(used)) << "a disabled filter keeps its instance";
    EXPECT_EQ(backend->ProviderVisualRuntimes().size(), 1u);
}
