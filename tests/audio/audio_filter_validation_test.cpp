// Chain validation of the built-in audio filter kinds, and the equality rules that
// decide between doing nothing, swapping nodes in place and preparing a new chain.

#include "runtime/audio/filters/AudioFilterProcessor.h"
#include "tests/audio/support/AudioFilterTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// A thrown failure is flattened into plain values so that one comparison covers both results. An
// empty message means the chain was accepted, and the code has no meaning then, so success must be
// read from the message.
struct Outcome
{
    std::string message;
    A::AudioErrorCode code{};
};

// Each call builds a fresh processor, so no case can depend on an earlier one. Only AudioException
// is turned into an Outcome; another exception type escapes and fails the running test.
Outcome Validate(const A::AudioFilterChain& chain)
{
    try
    {
        A::AudioFilterProcessor().ValidateChain(chain);
        return {};
    }
    catch (const A::AudioException& failure)
    {
        return {failure.what(), failure.Code()};
    }
}

// Replaces the parameter of the same name, or appends the value when the node has none. The node
// is taken by value, so the caller's copy stays as it was. A name that is already present is never
// added a second time, which is why the duplicate-parameter case lists its parameters through Node
// instead.
A::AudioFilterNodeConfig With(A::AudioFilterNodeConfig node, A::AudioFilterParameterValue value)
{
    for (A::AudioFilterParameterValue& p : node.parameters)
    {
        if (p.name == value.name)
        {
            // The loop compares against value.name, so the function has to return right after this
            // move and not go on with a moved-from value.
            p = std::move(value);
            return node;
        }
    }
    node.parameters.push_back(std::move(value));
    return node;
}

struct ValidationCase
{
    // Printed when a check fails, as the only hint to which row it was.
    const char* label;
    A::AudioFilterNodeConfig node;
    const char* message; // empty: valid
};

// Each row expects exactly one sentence, so a node that breaks two rules also pins which check
// comes first. The noise row has both a bad method and a level of -100 and expects the option
// sentence, so the method is checked before the level.
TEST(AudioFilterValidationTest, EachKindEnforcesItsParametersTypesRangesAndOptions)
{
    // Ordered comparisons with NaN are false, so a plain below-minimum or above-maximum test would
    // let it pass. The table therefore expects the finite-number sentence for it, not the range
    // one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several limits are pinned from both sides: gain 30 passes and 30.5 fails, a name of 255
    // characters passes and 256 fails, groups of 128 pass and 129 fail. Echo slot 2.5 lies within
    // the range and so reaches the whole-number check, while 0 and 17 are stopped by the range
    // check before it.
    const ValidationCase cases[] = {
        {"gain in range", GainNode(L"g", 30), ""},
        {"gain above range", GainNode(L"g", 30.5), "Audio filter numeric setting is outside the supported range."},
        {"polarity without parameters", Node(L"p", A::kAudioInvertPolarityFilterKind, {}), ""},
        {"polarity with a parameter", Node(L"p", A::kAudioInvertPolarityFilterKind, {Num(L"db", 0)}),
         "Audio filter contains an unsupported setting."},
        {"unknown parameter", With(GainNode(L"g", 0), Num(L"extra", 1)),
         "Audio filter contains an unsupported setting."},
        {"parameter given twice", Node(L"g", A::kAudioGainFilterKind, {Num(L"db", 1), Num(L"db", 2)}),
         "Audio filter contains a duplicate parameter."},
        {"number sent as text", Node(L"g", A::kAudioGainFilterKind, {Txt(L"db", L"3")}),
         "Audio filter requires a finite numeric parameter."},
        {"NaN number", GainNode(L"g", nan), "Audio filter requires a finite numeric parameter."},
        {"missing number", Node(L"g", A::kAudioGainFilterKind, {}),
         "Audio filter requires a finite numeric parameter."},
        {"compressor sidechain as number", With(CompressorNode(L"c"), Num(L"sidechain_source", 1)),
         "Audio filter requires a text parameter."},
        {"compressor ratio 33", CompressorNode(L"c", 33),
         "Audio filter numeric setting is outside the supported range."},
        {"limiter true peak as number", With(LimiterNode(L"l"), Num(L"true_peak", 1)),
         "Audio filter requires a boolean parameter."},
        {"limiter lookahead 21", LimiterNode(L"l", -6, 21),
         "Audio filter numeric setting is outside the supported range."},
        {"gate thresholds equal", GateNode(L"n", -30, -30),
         "Audio noise gate open threshold must be greater than the close threshold."},
        {"gate open below range before the comparison", GateNode(L"n", -30, -97),
         "Audio filter numeric setting is outside the supported range."},
        {"expander detector RMS", ExpanderNode(L"e", L"RMS"), ""},
        {"expander detector peak", ExpanderNode(L"e", L"peak"), ""},
        {"expander detector Peak", ExpanderNode(L"e", L"Peak"),
         "Audio filter detector setting is outside the supported options."},
        {"upward ratio above 1", UpwardNode(L"u", 0, 1.5),
         "Audio filter numeric setting is outside the supported range."},
        {"upward knee 20", UpwardNode(L"u", 20), ""},
        {"eq low gain -31", EqNode(L"q", 0, 0, -31), "Audio filter numeric setting is outside the supported range."},
        {"vst3 empty path", Vst3Node(L"v", L""), ""},
        {"echo slot 2.5", EchoCancelNode(L"x", 2.5), "Select a whole desktop audio slot number."},
        {"echo slot 0 is a range fault first", EchoCancelNode(L"x", 0),
         "Audio filter numeric setting is outside the supported range."},
        {"echo slot 17", EchoCleanupNode(L"x", 17), "Audio filter numeric setting is outside the supported range."},
        {"echo delay 501", EchoCleanupNode(L"x", 1, 501),
         "Audio filter numeric setting is outside the supported range."},
        {"echo cleanup amount 101", EchoCleanupNode(L"x", 1, 0, 101),
         "Audio filter numeric setting is outside the supported range."},
        {"room echo amount 100", RoomEchoNode(L"r", 100), ""},
        {"noise method before level", NoiseNode(L"s", L"fast", -100),
         "Audio filter option setting is outside the supported options."},
        {"noise level -61", NoiseNode(L"s", L"low_cpu", -61),
         "Audio filter numeric setting is outside the supported range."},
        {"ndi name 255", NdiNode(L"o", std::wstring(255, L'n')), ""},
        {"ndi name 256", NdiNode(L"o", std::wstring(256, L'n')), "Dedicated audio output name is invalid."},
        {"ndi name empty", NdiNode(L"o", L""), "Dedicated audio output name is invalid."},
        {"ndi groups 128", NdiNode(L"o", L"Studio", std::wstring(128, L'g')), ""},
        {"ndi groups 129", NdiNode(L"o", L"Studio", std::wstring(129, L'g')),
         "Dedicated audio output groups setting is invalid."},
        {"empty node id", GainNode(L"", 0), "Audio filter execution requires a stable filter node id."},
    };
    for (const ValidationCase& c : cases)
    {
        // The inner braces make a chain of one node, so a message can only come from the node of
        // this row.
        const Outcome outcome = Validate({c.node});
        EXPECT_EQ(outcome.message, c.message) << c.label;
        // Accepted rows have an empty message and no code to compare.
        if (*c.message != 0)
        {
            EXPECT_EQ(outcome.code, A::AudioErrorCode::InvalidArgument) << c.label;
        }
    }
}

// Validation covers the whole chain whatever the enabled flags say, so a bad setting shows up
// before the node is switched on. An unknown kind gets UnsupportedFormat, which lets a caller tell
// it from a bad setting, reported as InvalidArgument.
TEST(AudioFilterValidationTest, DisabledNodesAreValidatedAndAnUnknownKindIsUnsupported)
{
    // 99 is far above the gain range, which already refuses 30.5, so only skipping disabled nodes
    // could let this chain pass.
    A::AudioFilterNodeConfig disabled = GainNode(L"g", 99);
    disabled.enabled = false;
    EXPECT_EQ(Validate({disabled}).message, "Audio filter numeric setting is outside the supported range.");

    // The unknown kind comes second, after a valid gain node, so this also shows that validation
    // goes on past the first node.
    const Outcome unknown = Validate({GainNode(L"a", 0), Node(L"b", L"vendor_audio_warp", {})});
    EXPECT_EQ(unknown.message, "Audio filter execution does not support the requested filter kind.");
    EXPECT_EQ(unknown.code, A::AudioErrorCode::UnsupportedFormat);

    // Kind ids are exact: a differently cased built-in id is no built-in kind.
    EXPECT_EQ(Validate({Node(L"g", L"ORVEX_AUDIO_GAIN", {Num(L"db", 0)})}).code, A::AudioErrorCode::UnsupportedFormat);
    // A chain without nodes is valid.
    EXPECT_EQ(Validate({}).message, "");
}

// Sameness is the stricter of the two questions. Equal values in another parameter order are no
// longer the same configuration, yet they can still be applied to the existing nodes.
TEST(AudioFilterValidationTest, EqualChainsAndNodeOrderDecideSameness)
{
    const A::AudioFilterProcessor p;
    const A::AudioFilterChain chain{GainNode(L"g", 3), CompressorNode(L"c")};
    EXPECT_TRUE(p.SameChainConfiguration(chain, chain));
    EXPECT_TRUE(p.SameChainConfiguration({}, {}));
    EXPECT_TRUE(p.CanUpdateParametersInPlace({}, {}));

    A::AudioFilterChain swapped = chain;
    // Needs a compressor node with at least two parameters. Only their order changes, not their
    // names or values.
    std::swap(swapped[1].parameters[0], swapped[1].parameters[1]);
    EXPECT_FALSE(p.SameChainConfiguration(chain, swapped));
    EXPECT_TRUE(p.CanUpdateParametersInPlace(chain, swapped));

    // The same object is passed on both sides, yet the answer must be false because NaN never
    // equals itself. A shortcut that compares addresses first would return true and break this.
    A::AudioFilterChain nan = {GainNode(L"g", std::numeric_limits<double>::quiet_NaN())};
    EXPECT_FALSE(p.SameChainConfiguration(nan, nan));
}

// The rows differ in one respect each, so a wrong answer points at a single rule. Limiter
// threshold -6 to -3 stays in place, while lookahead 5 to 6 does not; echo delay 0 to 20 stays in
// place, while slot 1 to 2 does not.
TEST(AudioFilterValidationTest, OnlyParametersThatBuildRuntimeObjectsForbidAnInPlaceUpdate)
{
    const A::AudioFilterProcessor p;
    struct Case
    {
        const char* label;
        A::AudioFilterNodeConfig before;
        A::AudioFilterNodeConfig after;
        bool inPlace;
    };
    // Matches the gain node it is compared with in everything but the enabled flag, so that flag
    // alone has to forbid the update.
    A::AudioFilterNodeConfig disabledGain = GainNode(L"g", 3);
    disabledGain.enabled = false;
    const Case cases[] = {
        {"gain value", GainNode(L"g", 3), GainNode(L"g", 6), true},
        {"compressor threshold", CompressorNode(L"c", 4, -20), CompressorNode(L"c", 4, -10), true},
        {"limiter threshold", LimiterNode(L"l", -6, 5), LimiterNode(L"l", -3, 5), true},
        {"limiter lookahead", LimiterNode(L"l", -6, 5), LimiterNode(L"l", -6, 6), false},
        {"echo cancel delay", EchoCancelNode(L"x", 1, 0), EchoCancelNode(L"x", 1, 20), true},
        {"echo cancel slot", EchoCancelNode(L"x", 1), EchoCancelNode(L"x", 2), false},
        {"echo cleanup slot", EchoCleanupNode(L"x", 1), EchoCleanupNode(L"x", 3), false},
        {"room echo amount", RoomEchoNode(L"r", 10), RoomEchoNode(L"r", 90), true},
        {"plug-in path", Vst3Node(L"v", L"/a.vst3"), Vst3Node(L"v", L"/b.vst3"), false},
        {"ndi name", NdiNode(L"o", L"One"), NdiNode(L"o", L"Two"), false},
        {"enabled toggled", GainNode(L"g", 3), disabledGain, false},
        {"node id", GainNode(L"g", 3), GainNode(L"h", 3), false},
        {"kind", GainNode(L"g", 3), EqNode(L"g"), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(p.CanUpdateParametersInPlace({c.before}, {c.after}), c.inPlace) << c.label;
    }
    // The first nodes match, so the differing chain lengths alone must rule out the update.
    EXPECT_FALSE(p.CanUpdateParametersInPlace({GainNode(L"g", 3)}, {GainNode(L"g", 3), GainNode(L"h", 3)}));
}

} // namespace
