/*
 * Builds filter node configs in two layers: Num, Txt and Bool each make one typed parameter, and
 * the builders for the filter kinds pass lists of these to Node together with the kind constant.
 * The default arguments supply the usual settings, so a test names only what it wants to vary.
 * Values are passed on unchecked, which lets a test hand an out-of-range value to the code it
 * examines. The parameter names must match what each filter kind reads. No state is shared, and
 * each call returns an independent node.
 */
#pragma once

// Valid filter nodes of every built-in kind and small builders for their parameters,
// for the filter tests to change one thing at a time.

#include "runtime/audio/filters/AudioFilterRecords.h"

#include <string>
#include <vector>

namespace Orvex::Tests::Audio
{

namespace A = Orvex::Native::Audio;

// The kind tells which value field counts. The text and boolean fields keep their defaults, and
// the same holds the other way round in Txt and Bool.
inline A::AudioFilterParameterValue Num(std::wstring name, double value)
{
    A::AudioFilterParameterValue p;
    p.name = std::move(name);
    p.kind = A::AudioFilterValueKind::Number;
    p.numberValue = value;
    return p;
}

inline A::AudioFilterParameterValue Txt(std::wstring name, std::wstring value)
{
    A::AudioFilterParameterValue p;
    p.name = std::move(name);
    p.kind = A::AudioFilterValueKind::Text;
    p.textValue = std::move(value);
    return p;
}

inline A::AudioFilterParameterValue Bool(std::wstring name, bool value)
{
    A::AudioFilterParameterValue p;
    p.name = std::move(name);
    p.kind = A::AudioFilterValueKind::Boolean;
    p.booleanValue = value;
    return p;
}

// The kind arrives as a view and is copied into the node's own string, so the node does not depend
// on the view's storage.
inline A::AudioFilterNodeConfig Node(std::wstring id, std::wstring_view kind,
                                     std::vector<A::AudioFilterParameterValue> parameters, bool enabled = true)
{
    return A::AudioFilterNodeConfig{std::move(id), std::wstring(kind), enabled, std::move(parameters)};
}

inline A::AudioFilterNodeConfig GainNode(std::wstring id, double db)
{
    return Node(std::move(id), A::kAudioGainFilterKind, {Num(L"db", db)});
}

// An empty sidechain is still sent as a parameter with empty text, not left out. The numeric
// arguments are all doubles in the order of the list, so a swapped pair compiles without
// complaint.
inline A::AudioFilterNodeConfig CompressorNode(std::wstring id, double ratio = 4, double threshold = -20,
                                               double attack = 5, double release = 100, double output = 0,
                                               std::wstring sidechain = L"")
{
    return Node(std::move(id), A::kAudioCompressorFilterKind,
                {Num(L"ratio", ratio), Num(L"threshold", threshold), Num(L"attack_time", attack),
                 Num(L"release_time", release), Num(L"output_gain", output), Txt(L"sidechain_source", sidechain)});
}

// The argument order differs from the parameter list: release comes last here but second in the
// list. A number in the third place after the id converts silently to bool, so LimiterNode(id, -6,
// 5, 60) turns true peak on and leaves release at 60 by default.
inline A::AudioFilterNodeConfig LimiterNode(std::wstring id, double threshold = -6, double lookahead = 5,
                                            bool truePeak = false, double release = 60)
{
    return Node(std::move(id), A::kAudioLimiterFilterKind,
                {Num(L"threshold", threshold), Num(L"release_time", release), Num(L"lookahead_ms", lookahead),
                 Bool(L"true_peak", truePeak)});
}

// Close comes before open, and the defaults keep it 10 below: -40 against -30. Giving the two in
// the other order swaps the thresholds.
inline A::AudioFilterNodeConfig GateNode(std::wstring id, double close = -40, double open = -30, double attack = 1,
                                         double hold = 10, double release = 10)
{
    return Node(std::move(id), A::kAudioNoiseGateFilterKind,
                {Num(L"close_threshold", close), Num(L"open_threshold", open), Num(L"attack_time", attack),
                 Num(L"hold_time", hold), Num(L"release_time", release)});
}

// The detector comes first because it is the setting tests vary here. Attack, release and output
// gain are fixed at 1, 50 and 0; a test that needs others must edit the returned node.
inline A::AudioFilterNodeConfig ExpanderNode(std::wstring id, std::wstring detector = L"rms", double ratio = 4,
                                             double threshold = -40)
{
    return Node(std::move(id), A::kAudioExpanderFilterKind,
                {Num(L"ratio", ratio), Num(L"threshold", threshold), Num(L"attack_time", 1), Num(L"release_time", 50),
                 Num(L"output_gain", 0), Txt(L"detector", detector)});
}

// The knee comes first, before the ratio. The default ratio is below one, 0.5, unlike the 4 used
// for the compressor and the expander.
inline A::AudioFilterNodeConfig UpwardNode(std::wstring id, double knee = 0, double ratio = 0.5, double threshold = -30)
{
    return Node(std::move(id), A::kAudioUpwardCompressorFilterKind,
                {Num(L"ratio", ratio), Num(L"threshold", threshold), Num(L"attack_time", 1), Num(L"release_time", 1),
                 Num(L"output_gain", 0), Num(L"knee_width", knee)});
}

// The bands go from high to low, so a single extra argument changes the high band. With the
// defaults all three gains are 0.
inline A::AudioFilterNodeConfig EqNode(std::wstring id, double high = 0, double mid = 0, double low = 0)
{
    return Node(std::move(id), A::kAudioThreeBandEqFilterKind,
                {Num(L"high_gain", high), Num(L"mid_gain", mid), Num(L"low_gain", low)});
}

inline A::AudioFilterNodeConfig NoiseNode(std::wstring id, std::wstring method = L"adaptive", double level = -30)
{
    return Node(std::move(id), A::kAudioNoiseSuppressFilterKind,
                {Txt(L"method", method), Num(L"suppress_level", level)});
}

// The open_interface parameter is always false here. The enabled flag can be set so that a test
// can describe a plug-in node that is switched off.
inline A::AudioFilterNodeConfig Vst3Node(std::wstring id, std::wstring path, bool enabled = true)
{
    return Node(std::move(id), A::kAudioVst3PluginFilterKind,
                {Txt(L"plugin_path", std::move(path)), Bool(L"open_interface", false)}, enabled);
}

// The slot is a double because it travels as a number parameter like the rest, although it selects
// a whole-numbered slot.
inline A::AudioFilterNodeConfig EchoCancelNode(std::wstring id, double slot = 1, double delay = 0)
{
    return Node(std::move(id), A::kAudioEchoCancelFilterKind, {Num(L"desktop_slot", slot), Num(L"delay_ms", delay)});
}

// Takes the same slot and delay as EchoCancelNode, with the amount added as a third setting.
inline A::AudioFilterNodeConfig EchoCleanupNode(std::wstring id, double slot = 1, double delay = 0, double amount = 50)
{
    return Node(std::move(id), A::kAudioEchoCleanupFilterKind,
                {Num(L"desktop_slot", slot), Num(L"delay_ms", delay), Num(L"amount", amount)});
}

inline A::AudioFilterNodeConfig RoomEchoNode(std::wstring id, double amount = 50, bool enabled = true)
{
    return Node(std::move(id), A::kAudioRoomEchoFilterKind, {Num(L"amount", amount)}, enabled);
}

// Without groups the node still carries ndi_groups, with empty text.
inline A::AudioFilterNodeConfig NdiNode(std::wstring id, std::wstring name, std::wstring groups = L"")
{
    return Node(std::move(id), A::kAudioDedicatedNdiOutputFilterKind,
                {Txt(L"ndi_name", std::move(name)), Txt(L"ndi_groups", std::move(groups))});
}

} // namespace Orvex::Tests::Audio
