/*
 * Checks the planning side of provider visual filters, where scene nodes are turned into texture
 * requests, parameter values, an execution order, runtime keys, audio levels and face rectangles
 * without drawing anything. ProviderNode builds the marked nodes that the tests start from. Tests
 * of the ProviderVisualFilterPlanning fixture load provider modules first, because their answers
 * depend on the filter catalog or on a provider call; the other tests work on nodes, states and
 * analyses built by hand.
 */
#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include "support/FilterNodeBuilders.h"
#include "tests/core/providers/provider_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::ProviderVisualFilters;
using namespace Orvex::Tests::Graphics;
namespace Core = Orvex::Native::Core;

// Adds the provider marks to an ordinary node. Clearing catalogFlags afterwards is enough to make
// the planning functions treat it as a non-provider node, which several tests use.
SceneRenderFilterNode ProviderNode(std::wstring filterId, std::initializer_list<SceneRenderFilterParameter> parameters,
                                   std::wstring id = L"p", std::int64_t order = 0)
{
    SceneRenderFilterNode node = FilterNode(std::move(filterId), parameters, std::move(id), order);
    node.hasProviderEffect = true;
    node.isProviderVisualEffect = true;
    node.catalogFlags = kProviderVisualCatalogFlag;
    return node;
}

class ProviderVisualFilterPlanning : public ProviderTestSupport::ProviderFixture
{
protected:
    // The order matters: the base set-up comes first, and both modules are added before Load so
    // that their filters are in the catalog when a test begins.
    void SetUp() override
    {
        ProviderFixture::SetUp();
        AddModule("visual_inputs", "inputs.so");
        AddModule("visual", "visual.so");
        Load();
    }
};

TEST_F(ProviderVisualFilterPlanning, TextureRequestsFollowTheCatalogInputs)
{
    // Asks for the requests of one node, so that the cases below differ in nothing but their
    // parameters.
    const auto requests = [](std::initializer_list<SceneRenderFilterParameter> parameters) {
        return TextureRequests(ProviderNode(L"test_visual_inputs", parameters));
    };
    EXPECT_TRUE(requests({}).empty());
    // A source input and the file after it: the source wins and the file is consumed.
    EXPECT_EQ(requests({Text(L"source_a", L"cam"), Text(L"file_a", L"/a.png")}),
              (std::vector<TextureRequest>{{L"source_a", L"cam", TextureRequestSource}}));
    // The same file input that was consumed above is requested when no source is set before it.
    EXPECT_EQ(requests({Text(L"file_a", L"/a.png")}),
              (std::vector<TextureRequest>{{L"file_a", L"/a.png", TextureRequestFile}}));
    // An audio source is not a texture, and source_c is ignored because its value is a number
    // rather than text.
    EXPECT_EQ(requests({Text(L"file_b", L"/b.png"), Text(L"audio_source", L"mic"), Real(L"source_c", 3.0)}),
              (std::vector<TextureRequest>{{L"file_b", L"/b.png", TextureRequestFile}}));
    // The node names source_c first, yet file_b comes out first: the requests do not keep the
    // node's parameter order.
    EXPECT_EQ(requests({Text(L"source_c", L"c"), Text(L"file_b", L"/b.png")}),
              (std::vector<TextureRequest>{{L"file_b", L"/b.png", TextureRequestFile},
                                           {L"source_c", L"c", TextureRequestSource}}));
    try
    {
        // None of these inputs consumes another, so they add up to four requests, which is refused
        // with an exception rather than cut short.
        requests({Text(L"source_a", L"a"), Text(L"file_b", L"/b.png"), Text(L"source_c", L"c"),
                  Text(L"source_d", L"d")});
        FAIL() << "four inputs were accepted";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Provider visual filter requests too many auxiliary textures.");
    }
    // Without the provider flags, or for a filter the catalog lacks, nothing is asked for.
    SceneRenderFilterNode plain = ProviderNode(L"test_visual_inputs", {Text(L"source_a", L"cam")});
    // The two boolean marks stay set; losing the catalog flag alone stops the requests.
    plain.catalogFlags = 0;
    EXPECT_TRUE(TextureRequests(plain).empty());
    EXPECT_TRUE(TextureRequests(ProviderNode(L"no_such_filter", {Text(L"source_a", L"cam")})).empty());

    // The chain's referenced sources take the source requests of provider nodes.
    const std::vector<SceneRenderFilterNode> chain{
        ProviderNode(L"test_visual_inputs", {Text(L"source_c", L"cam"), Text(L"file_b", L"/b.png")}),
        FilterNode(L"orvex_composite_blur", {Text(L"background", L"cam")}, L"z", 5)};
    // Both nodes name "cam", one through source_c and one through the background, and it is listed
    // once. The file request adds no source.
    EXPECT_EQ(FilterComposition::ReferencedVisualSourceIds(chain), (std::vector<std::wstring>{L"cam"}));
}

TEST_F(ProviderVisualFilterPlanning, FrameEvaluationOfFiltersThatNeedAnInput)
{
    // Both inputs are present but empty, which counts as having no input.
    SceneRenderFilterNode node = ProviderNode(L"test_visual_inputs", {Text(L"file_b", L""), Text(L"source_a", L"")});
    EXPECT_TRUE(RequiresFrameEvaluation(node));
    // With this flag a filter without an input has nothing to do, so it no longer forces
    // evaluation on each frame.
    node.catalogFlags |= kRunsOnlyWithInputCatalogFlag;
    EXPECT_FALSE(RequiresFrameEvaluation(node));
    // One filled input out of the two is enough.
    node.parameters[0].textValue = L"/b.png";
    EXPECT_TRUE(RequiresFrameEvaluation(node));
    // Being disabled overrides the input that is now set.
    node.enabled = false;
    EXPECT_FALSE(RequiresFrameEvaluation(node));

    SceneRenderFilterNode unknown = ProviderNode(L"no_such_filter", {});
    // The catalog has no inputs to look up for this filter, so the flag cannot rule it out and the
    // node still asks for evaluation.
    unknown.catalogFlags |= kRunsOnlyWithInputCatalogFlag;
    EXPECT_TRUE(RequiresFrameEvaluation(unknown));
}

TEST_F(ProviderVisualFilterPlanning, ParameterValuesReachTheProvider)
{
    const SceneRenderFilterNode node =
        ProviderNode(L"test_visual", {Int(L"width", 3), Real(L"height", 5.0), Text(L"label", L"7"),
                                      Flag(L"on", true)});
    // The values keep the node's parameter order. Integers and reals both become Number, so the
    // integer 3 arrives as 3.0.
    const std::vector<Core::FilterProviderParameterValue> values = ParameterValues(node);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].parameterId, L"width");
    EXPECT_EQ(values[0].kind, Core::FilterProviderValueKind::Number);
    EXPECT_EQ(values[0].numberValue, 3.0);
    EXPECT_EQ(values[1].numberValue, 5.0);
    // Text stays text even when it looks like a number: "7" is not converted.
    EXPECT_EQ(values[2].kind, Core::FilterProviderValueKind::Text);
    EXPECT_EQ(values[2].textValue, L"7");
    EXPECT_EQ(values[3].kind, Core::FilterProviderValueKind::Boolean);
    EXPECT_TRUE(values[3].booleanValue);

    Core::FilterProviderVisualInstanceConfig config;
    config.filterId = L"test_visual";
    config.filterNodeId = node.id;
    // The input size differs from the expected result, so the answer below must come from the
    // parameters.
    config.frame.inputWidth = 1920;
    config.frame.inputHeight = 1080;
    config.frame.pixelFormat = 1;
    config.parameters = values;
    // The geometry packs the height into the upper 32 bits and the width into the lower: height 5
    // and width 3 give 5 * 2^32 + 3 = 21474836483. The ULL suffix is needed because shifting a
    // 32-bit int by 32 is undefined.
    EXPECT_EQ(Registry().GetVisualOutputGeometry(config, nullptr), (5ULL << 32) | 3ULL);
}

TEST(ProviderVisualFilters, ExecutableOrderAndRuntimeKeys)
{
    // A disabled provider node is still a provider node but is not executable; a node without the
    // catalog flag is neither.
    SceneRenderFilterNode off = ProviderNode(L"f", {}, L"off", 0);
    off.enabled = false;
    SceneRenderFilterNode unflagged = ProviderNode(L"f", {}, L"plain", 0);
    unflagged.catalogFlags = 0;
    const std::vector<SceneRenderFilterNode> nodes{ProviderNode(L"f", {}, L"b", 1), ProviderNode(L"f", {}, L"a", 1),
                                                   off, unflagged, FilterNode(L"orvex_opacity", {}, L"o", 0)};
    EXPECT_FALSE(IsExecutable(off));
    EXPECT_TRUE(IsProviderNode(off));
    EXPECT_FALSE(IsProviderNode(unflagged));
    const auto ordered = OrderedExecutable(nodes);
    // Five nodes go in and two remain. Both have order 1, so the tie is broken by id and "a" comes
    // before "b", although "b" is listed first.
    ASSERT_EQ(ordered.size(), 2u);
    // The result points into the given vector, so that vector must outlive it and must not be
    // resized meanwhile.
    EXPECT_EQ(ordered[0], &nodes[1]);
    EXPECT_EQ(ordered[1], &nodes[0]);
    // The key joins the scope and the node id with 0x1F; the filter id is not part of it.
    EXPECT_EQ(RuntimeKey(L"source:cam", nodes[0]), L"source:cam\x1F" L"b");
}

TEST(ProviderVisualFilters, ParametersEqualComparesKindsAndValues)
{
    const std::vector<SceneRenderFilterParameter> a{Real(L"x", 1.0), Text(L"t", L"a"), Flag(L"f", true), Int(L"i", 2)};
    EXPECT_TRUE(ParametersEqual(a, a));
    EXPECT_TRUE(ParametersEqual({}, {}));
    // Starts from an equal copy each time and changes one thing, so a failing check names the
    // comparison that is missing.
    std::vector<SceneRenderFilterParameter> b = a;
    b[3].int64Value = 3;
    EXPECT_FALSE(ParametersEqual(a, b));
    b = a;
    // Key and number are the same as before, but Int and Real are different kinds and do not
    // compare equal.
    b[0] = Int(L"x", 1);
    EXPECT_FALSE(ParametersEqual(a, b));
    b = a;
    b[1].key = L"u";
    EXPECT_FALSE(ParametersEqual(a, b));
    b = a;
    b.pop_back();
    EXPECT_FALSE(ParametersEqual(a, b));
    // NaN is unequal to itself, so a list holding one does not even equal itself and counts as
    // changed in each comparison.
    const std::vector<SceneRenderFilterParameter> nan{Real(L"x", std::nan(""))};
    EXPECT_FALSE(ParametersEqual(nan, nan));
    std::vector<SceneRenderFilterParameter> odd{Text(L"x", L"a")};
    // Equality needs a kind the comparison knows; with 9 the list differs from itself although key
    // and text match.
    odd[0].kind = 9;
    EXPECT_FALSE(ParametersEqual(odd, odd));
}

TEST(ProviderVisualFilters, AudioLevelsOfTheNamedSource)
{
    SceneRenderState state;
    SceneRenderSource silent;
    silent.id = L"silent";
    SceneRenderSource loud;
    loud.id = L"loud";
    loud.hasAudioLevels = true;
    // Both levels lie outside the range on purpose: 1.4 must be cut to 1.0 and -0.2 raised to 0.0.
    loud.audioLevelLeft = 1.4F;
    loud.audioLevelRight = -0.2F;
    state.sources = {silent, loud};
    // Three ways to get no levels: no audio_source parameter, a source that has no levels, and an
    // id that is not in the state. An empty result is distinct from a level of zero.
    EXPECT_FALSE(ResolveAudioLevels(ProviderNode(L"f", {}), state));
    EXPECT_FALSE(ResolveAudioLevels(ProviderNode(L"f", {Text(L"audio_source", L"silent")}), state));
    EXPECT_FALSE(ResolveAudioLevels(ProviderNode(L"f", {Text(L"audio_source", L"missing")}), state));
    const auto levels = ResolveAudioLevels(ProviderNode(L"f", {Text(L"audio_source", L"loud")}), state);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->first, 1.0F);
    EXPECT_EQ(levels->second, 0.0F);
}

// Builds the shared data for the face test: a two-second clip and a still that have the same file
// size and write time, so the path has to tell them apart.
std::shared_ptr<const Core::Faces::Analysis> TwoClipAnalysis()
{
    auto analysis = std::make_shared<Core::Faces::Analysis>();
    Core::Faces::Asset clip;
    clip.path = L"/clips/a.mp4";
    clip.fileSize = 100;
    clip.lastWriteTime = 77;
    Core::Faces::Asset still = clip;
    still.path = L"/stills/b.png";
    still.stillImage = true;
    analysis->assets = {clip, still};
    // Clip frames at 0 and 1 s; the still has one frame.
    analysis->frames = {{0, 0, 1000000000, 0, 2}, {0, 1000000000, 1000000000, 2, 1}, {1, 0, 1, 3, 1}};
    // A row starts with the face number, followed by its bounds. The last two values of a frame
    // row choose its rows here by first index and count: 0 and 2 give faces 2 and 7, 2 and 1 give
    // face 2 again, 3 and 1 give face 0.
    analysis->observations = {{2, {0.1F, 0.2F, 0.3F, 0.4F}, 1.0F},
                              {7, {0.5F, 0.5F, 0.6F, 0.6F}, 1.0F},
                              {2, {0.2F, 0.2F, 0.4F, 0.4F}, 1.0F},
                              {0, {0.7F, 0.7F, 0.9F, 0.9F}, 1.0F}};
    return analysis;
}

TEST(ProviderVisualFilters, SelectedFaceBoundsFromTheAnalysis)
{
    // The position in the string is the face number and 1 selects it, so "0010" selects face 2.
    // Face 7 lies past the end and counts as not selected.
    SceneRenderFilterNode node = ProviderNode(L"orvex_blur_selected_face", {Text(L"selected_faces", L"0010")});
    node.sharedState = TwoClipAnalysis();
    Core::MediaFrameOrigin origin;
    origin.MediaKey = L"/clips/a.mp4";
    // The two identity values are matched against the asset's file size and last write time, here
    // 100 and 77.
    origin.MediaIdentityA = 100;
    origin.MediaIdentityB = 77;
    origin.HasMediaTime = true;
    origin.MediaTimeNanoseconds = 500000000;
    // Whole-frame bounds are the fallback when the analysis cannot be applied to the frame. An
    // empty list means something else: the analysis applies, but no selected face is visible.
    const std::vector<float> whole{0.0F, 0.0F, 1.0F, 1.0F};

    EXPECT_EQ(SelectedFaceBounds(node, origin), (std::vector<float>{0.1F, 0.2F, 0.3F, 0.4F})); // face 7 ignored
    // 1.5 s falls into the second clip frame, which spans 1 s to 2 s.
    origin.MediaTimeNanoseconds = 1500000000;
    EXPECT_EQ(SelectedFaceBounds(node, origin), (std::vector<float>{0.2F, 0.2F, 0.4F, 0.4F}));
    // A frame index takes precedence over the time: 0 gives the first frame although the time
    // still says 1.5 s.
    origin.FrameIndex = 0;
    EXPECT_EQ(SelectedFaceBounds(node, origin), (std::vector<float>{0.1F, 0.2F, 0.3F, 0.4F}));
    // The analysis has a third frame, but it belongs to the still. The index counts within the
    // clip, so 2 is out of range.
    origin.FrameIndex = 2; // past the clip's frames
    EXPECT_EQ(SelectedFaceBounds(node, origin), whole);
    // A negative index hands the choice back to the media time, still 1.5 s.
    origin.FrameIndex = -1;
    origin.MediaIdentityA = 0; // any
    EXPECT_EQ(SelectedFaceBounds(node, origin), (std::vector<float>{0.2F, 0.2F, 0.4F, 0.4F}));
    // A nonzero value has to match exactly; 101 against 100 means a different file, so its
    // analysis is not used.
    origin.MediaIdentityA = 101;
    EXPECT_EQ(SelectedFaceBounds(node, origin), whole);
    origin.MediaIdentityA = 100;
    origin.MediaTimeNanoseconds = 5000000000;
    EXPECT_TRUE(SelectedFaceBounds(node, origin).empty()); // no frame there: no selected face visible

    // The still is timeless.
    Core::MediaFrameOrigin still;
    still.MediaKey = L"/stills/b.png";
    still.MediaIdentityB = 77;
    still.HasMediaTime = true;
    // The still's only frame starts at 0 and lasts 1 ns, so a lookup by time would miss it here.
    still.MediaTimeNanoseconds = 999999999;
    node.parameters[0].textValue = L"1";
    EXPECT_EQ(SelectedFaceBounds(node, still), (std::vector<float>{0.7F, 0.7F, 0.9F, 0.9F}));

    // Without a media time and with a negative frame index there is no way to choose a frame, so
    // the whole frame is returned.
    Core::MediaFrameOrigin invalid = origin;
    invalid.HasMediaTime = false;
    EXPECT_EQ(SelectedFaceBounds(node, invalid), whole);
    SceneRenderFilterNode bare = node;
    bare.sharedState.reset();
    EXPECT_EQ(SelectedFaceBounds(bare, origin), whole);
    node.parameters[0].textValue = L"0000";
    EXPECT_TRUE(SelectedFaceBounds(node, origin).empty());
    // Another filter id gives no bounds at all, not the whole-frame fallback, even though it has
    // no analysis either.
    EXPECT_TRUE(SelectedFaceBounds(ProviderNode(L"other", {Text(L"selected_faces", L"1")}), origin).empty());
}

// Four filters go in and one comes out: the others are disabled, lack the provider marks or have
// another filter id.
TEST(ProviderVisualFilters, SelectedFaceFiltersAreEnabledProviderCopies)
{
    SceneRenderFilterNode off = ProviderNode(L"orvex_blur_selected_face", {}, L"off");
    off.enabled = false;
    const SceneRenderSource source =
        SourceWithFilters({ProviderNode(L"orvex_blur_selected_face", {}, L"a"), off,
                           FilterNode(L"orvex_blur_selected_face", {}, L"builtin"), ProviderNode(L"f", {}, L"x")});
    const std::vector<SceneRenderFilterNode> faces = SelectedFaceFilters(source);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].id, L"a");
}

// A key that is missing from this set marks an instance as no longer in use, so a disabled filter
// must keep its key while its node exists.
TEST(ProviderVisualFilters, ActiveRuntimeKeysKeepDisabledInstances)
{
    SceneRenderState state;
    SceneRenderSource cam;
    cam.id = L"cam";
    SceneRenderFilterNode off = ProviderNode(L"f", {}, L"camOff");
    off.enabled = false;
    cam.filters = {ProviderNode(L"f", {}, L"camFx"), off, FilterNode(L"orvex_blur", {}, L"builtin")};
    state.sources = {cam};
    SceneRenderScene scene;
    scene.id = L"scene";
    scene.filters = {ProviderNode(L"f", {}, L"sceneFx")};
    SceneRenderItem cropped;
    cropped.id = L"cropped";
    cropped.sourceId = L"cam";
    // This item has its own crop and filters, so the source's filters are keyed under the item
    // too, apart from those shared through the source.
    cropped.cropLeft = 10.0;
    cropped.filters = {ProviderNode(L"f", {}, L"itemFx")};
    SceneRenderItem whole;
    whole.id = L"whole";
    whole.sourceId = L"cam";
    scene.items = {cropped, whole};
    state.scenes = {scene};

    // The filter camFx appears under two scopes: the cropped item has an instance of its own,
    // while the plain item uses the one of the source. The scene's filter is keyed with the
    // "source:" prefix as well, and the built-in blur has no key.
    const std::set<std::wstring> expected{
        L"item:cropped\x1F" L"camFx", L"item:cropped\x1F" L"camOff", L"item:cropped\x1F" L"itemFx",
        L"source:cam\x1F" L"camFx",   L"source:cam\x1F" L"camOff",   L"source:scene\x1F" L"sceneFx"};
    EXPECT_EQ(ActiveRuntimeKeys(state), expected);
}

} // namespace
