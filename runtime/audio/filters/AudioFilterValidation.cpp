/*
 * Decides whether a filter chain may run, and whether an edited chain can take over the running
 * chain's state. ValidateChain sends a node whose kind is in a constant rule table to a
 * table-driven check, and other nodes to a check against their record in the provider registry.
 * Both paths throw at the first fault and accept a node only if its parameter names match the
 * expected set, in whatever order. The comparison functions report through a bool instead.
 * CanUpdateParametersInPlace builds on node equality and uses the rule table again to tell
 * built-in kinds from provider kinds.
 */
#include "runtime/audio/filters/AudioFilterProcessor.h"

#include "runtime/core/filters/FilterProviderRegistry.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

namespace Orvex::Native::Audio
{
namespace
{

enum class ParameterType
{
    Number,
    Text,
    Boolean,
};

// A check some parameters carry after their type and range checks.
enum class ExtraCheck
{
    None,
    // The gate's open threshold must lie above its close threshold.
    OpenAboveClose,
    WholeDesktopSlot,
    DetectorOption,
    MethodOption,
    OutputName,
    OutputGroups,
};

// The range is inclusive and is read for Number rows only. Text rows that need an extra check
// write 0, 0 just to reach the last member.
struct ParameterRule
{
    std::wstring_view name;
    ParameterType type;
    double minimum = 0.0;
    double maximum = 0.0;
    ExtraCheck extra = ExtraCheck::None;
};

struct KindRule
{
    std::wstring_view kind;
    std::span<const ParameterRule> parameters;
};

using P = ParameterRule;
using T = ParameterType;
using X = ExtraCheck;

// The execution side's contract of every built-in kind, in check order. Every listed
// parameter is required and no other is accepted.
constexpr std::array kGain{P{L"db", T::Number, -30, 30}};
// sidechain_source has no extra check, so it must be present as Text, but an empty string passes.
constexpr std::array kCompressor{P{L"ratio", T::Number, 1, 32},         P{L"threshold", T::Number, -60, 0},
                                 P{L"attack_time", T::Number, 1, 500},  P{L"release_time", T::Number, 1, 1000},
                                 P{L"output_gain", T::Number, -32, 32}, P{L"sidechain_source", T::Text}};
constexpr std::array kLimiter{P{L"threshold", T::Number, -60, 0}, P{L"release_time", T::Number, 1, 1000},
                              P{L"lookahead_ms", T::Number, 1, 20}, P{L"true_peak", T::Boolean}};
// close_threshold must stay ahead of open_threshold. The open threshold's extra check dereferences
// the close value without a null test, relying on the earlier row having already rejected a
// missing one.
constexpr std::array kGate{
    P{L"close_threshold", T::Number, -96, 0}, P{L"open_threshold", T::Number, -96, 0, X::OpenAboveClose},
    P{L"attack_time", T::Number, 1, 500}, P{L"hold_time", T::Number, 1, 1000}, P{L"release_time", T::Number, 1, 1000}};
constexpr std::array kExpander{P{L"ratio", T::Number, 1, 20},         P{L"threshold", T::Number, -96, 0},
                               P{L"attack_time", T::Number, 1, 500},  P{L"release_time", T::Number, 1, 1000},
                               P{L"output_gain", T::Number, -32, 32}, P{L"detector", T::Text, 0, 0, X::DetectorOption}};
// The ratio ends at 1, where the compressor and expander ratios begin, and its lower bound keeps
// it above zero.
constexpr std::array kUpward{P{L"ratio", T::Number, 0.01, 1},       P{L"threshold", T::Number, -96, 0},
                             P{L"attack_time", T::Number, 1, 500},  P{L"release_time", T::Number, 1, 1000},
                             P{L"output_gain", T::Number, -32, 32}, P{L"knee_width", T::Number, 0, 20}};
constexpr std::array kEq{P{L"high_gain", T::Number, -30, 30}, P{L"mid_gain", T::Number, -30, 30},
                         P{L"low_gain", T::Number, -30, 30}};
constexpr std::array kVst3{P{L"plugin_path", T::Text}, P{L"open_interface", T::Boolean}};
constexpr std::array kRoomEcho{P{L"amount", T::Number, 0, 100}};
constexpr std::array kEchoCancel{P{L"desktop_slot", T::Number, 1, 16, X::WholeDesktopSlot},
                                 P{L"delay_ms", T::Number, 0, 500}};
constexpr std::array kEchoCleanup{P{L"desktop_slot", T::Number, 1, 16, X::WholeDesktopSlot},
                                  P{L"delay_ms", T::Number, 0, 500}, P{L"amount", T::Number, 0, 100}};
constexpr std::array kNoise{P{L"method", T::Text, 0, 0, X::MethodOption}, P{L"suppress_level", T::Number, -60, 0}};
constexpr std::array kNdi{P{L"ndi_name", T::Text, 0, 0, X::OutputName},
                          P{L"ndi_groups", T::Text, 0, 0, X::OutputGroups}};

// The spans point into the constant arrays above, which live as long as the program. Keep the size
// equal to the number of rows: a larger size would add blank rows whose empty kind matches a node
// with an empty kind, while a smaller one does not compile. A row with {} accepts no parameters at
// all.
constexpr std::array<KindRule, 14> kKinds{{
    {kAudioGainFilterKind, kGain},
    {kAudioInvertPolarityFilterKind, {}},
    {kAudioCompressorFilterKind, kCompressor},
    {kAudioLimiterFilterKind, kLimiter},
    {kAudioNoiseGateFilterKind, kGate},
    {kAudioExpanderFilterKind, kExpander},
    {kAudioUpwardCompressorFilterKind, kUpward},
    {kAudioThreeBandEqFilterKind, kEq},
    {kAudioVst3PluginFilterKind, kVst3},
    {kAudioRoomEchoFilterKind, kRoomEcho},
    {kAudioEchoCancelFilterKind, kEchoCancel},
    {kAudioEchoCleanupFilterKind, kEchoCleanup},
    {kAudioNoiseSuppressFilterKind, kNoise},
    {kAudioDedicatedNdiOutputFilterKind, kNdi},
}};

// Being noreturn matters to the callers: after a null test that ends here, they go on to use the
// pointer without an else branch.
[[noreturn]] void Invalid(const char* message)
{
    throw AudioException(message, AudioErrorCode::InvalidArgument);
}

// The match is exact, including case. A null result is not an error in itself: it marks a kind
// that a provider has to serve.
const KindRule* FindKind(std::wstring_view kind) noexcept
{
    for (const KindRule& rule : kKinds)
    {
        if (rule.kind == kind)
        {
            return &rule;
        }
    }
    return nullptr;
}

// Returns the first match, as a pointer into the node's own vector, so it is valid only until
// those parameters change.
const AudioFilterParameterValue* FindValue(const AudioFilterNodeConfig& node, std::wstring_view name) noexcept
{
    for (const AudioFilterParameterValue& value : node.parameters)
    {
        if (value.name == name)
        {
            return &value;
        }
    }
    return nullptr;
}

// Rejects names outside the rule and names given twice. Missing names are left to the caller's
// loop over the rule, and the two together force an exact match of the sets.
void CheckKnownParameters(const AudioFilterNodeConfig& node, const KindRule& rule)
{
    for (std::size_t i = 0; i < node.parameters.size(); ++i)
    {
        const std::wstring& name = node.parameters[i].name;
        bool known = false;
        for (const ParameterRule& parameter : rule.parameters)
        {
            known = known || parameter.name == name;
        }
        if (!known)
        {
            Invalid("Audio filter contains an unsupported setting.");
        }
        // Comparing only with later entries covers each pair once, since earlier pairs were tested
        // in previous rounds.
        for (std::size_t j = i + 1; j < node.parameters.size(); ++j)
        {
            if (node.parameters[j].name == name)
            {
                Invalid("Audio filter contains a duplicate parameter.");
            }
        }
    }
}

// Runs after the type and range checks, so the member read here is the one the value's kind uses,
// and a number is already finite and in range.
void CheckExtra(const AudioFilterNodeConfig& node, const ParameterRule& rule, const AudioFilterParameterValue& value)
{
    switch (rule.extra)
    {
    case ExtraCheck::None:
        return;
    // Equal thresholds are refused too: with close at -40, open at -40 fails and -39.5 passes. A
    // close threshold of 0 leaves no valid open threshold, because open may not exceed 0.
    case ExtraCheck::OpenAboveClose:
        // The close threshold comes first in check order, so it is present and valid.
        if (value.numberValue <= FindValue(node, L"close_threshold")->numberValue)
        {
            Invalid("Audio noise gate open threshold must be greater than the close threshold.");
        }
        return;
    // The range check has already limited the slot to 1 to 16, so only fractions remain to be
    // caught: 2.5 has the floor 2 and is refused, while 2.0 passes.
    case ExtraCheck::WholeDesktopSlot:
        if (value.numberValue != std::floor(value.numberValue))
        {
            Invalid("Select a whole desktop audio slot number.");
        }
        return;
    // Case counts: "rms" and "RMS" both pass, but "Peak" does not.
    case ExtraCheck::DetectorOption:
        if (value.textValue != L"rms" && value.textValue != L"RMS" && value.textValue != L"peak")
        {
            Invalid("Audio filter detector setting is outside the supported options.");
        }
        return;
    case ExtraCheck::MethodOption:
        if (value.textValue != L"adaptive" && value.textValue != L"low_cpu")
        {
            Invalid("Audio filter option setting is outside the supported options.");
        }
        return;
    case ExtraCheck::OutputName:
        // The length is counted in wchar_t units, so 1 to 255 of them pass.
        if (value.textValue.empty() || value.textValue.size() > 255)
        {
            Invalid("Dedicated audio output name is invalid.");
        }
        return;
    case ExtraCheck::OutputGroups:
        // Unlike the name, the groups text may be empty.
        if (value.textValue.size() > 128)
        {
            Invalid("Dedicated audio output groups setting is invalid.");
        }
        return;
    }
}

// Walks the rule rather than the node, so faults are reported in table order however the node
// orders its parameters.
void ValidateBuiltInNode(const AudioFilterNodeConfig& node, const KindRule& rule)
{
    CheckKnownParameters(node, rule);
    for (const ParameterRule& parameter : rule.parameters)
    {
        const AudioFilterParameterValue* value = FindValue(node, parameter.name);
        switch (parameter.type)
        {
        case ParameterType::Number:
            // The finite test has to come before the range test: NaN compares false with both
            // bounds and would otherwise pass as in range.
            if (value == nullptr || value->kind != AudioFilterValueKind::Number || !std::isfinite(value->numberValue))
            {
                Invalid("Audio filter requires a finite numeric parameter.");
            }
            if (value->numberValue < parameter.minimum || value->numberValue > parameter.maximum)
            {
                Invalid("Audio filter numeric setting is outside the supported range.");
            }
            break;
        case ParameterType::Text:
            if (value == nullptr || value->kind != AudioFilterValueKind::Text)
            {
                Invalid("Audio filter requires a text parameter.");
            }
            break;
        case ParameterType::Boolean:
            if (value == nullptr || value->kind != AudioFilterValueKind::Boolean)
            {
                Invalid("Audio filter requires a boolean parameter.");
            }
            break;
        }
        // The value cannot be null here, because each case above throws on a missing parameter.
        CheckExtra(node, parameter, *value);
    }
}

// Does for provider kinds what the rule table does for built-in ones, with the expected parameters
// taken from the registry record at run time.
void ValidateProviderNode(const AudioFilterNodeConfig& node)
{
    Core::FilterProviderRegistry& registry = Core::FilterProviderRegistry::Instance();
    // An unknown kind gets its own error code, UnsupportedFormat, so a caller can tell it from a
    // bad setting, which is InvalidArgument.
    if (!registry.IsAudioProviderFilter(node.kind))
    {
        throw AudioException("Audio filter execution does not support the requested filter kind.",
                             AudioErrorCode::UnsupportedFormat);
    }
    // The lookup is separate from the test above, so its result is checked on its own. Holding the
    // shared pointer keeps the record, and the definitions pointed to below, alive until the
    // function returns.
    const std::shared_ptr<const Core::FilterCatalogRecord> row = registry.Find(node.kind);
    if (row == nullptr || row->providerId.empty() || row->domain != Core::FilterProcessingDomain::Audio)
    {
        Invalid("Audio filter provider is unavailable.");
    }
    for (std::size_t i = 0; i < node.parameters.size(); ++i)
    {
        const AudioFilterParameterValue& value = node.parameters[i];
        for (std::size_t j = i + 1; j < node.parameters.size(); ++j)
        {
            if (node.parameters[j].name == value.name)
            {
                Invalid("Audio filter provider contains a duplicate parameter.");
            }
        }
        const Core::FilterParameterDefinitionRecord* definition = nullptr;
        for (const Core::FilterParameterDefinitionRecord& candidate : row->parameters)
        {
            if (candidate.id == value.name)
            {
                definition = &candidate;
                break;
            }
        }
        if (definition == nullptr)
        {
            Invalid("Audio filter provider contains an unsupported setting.");
        }
        switch (definition->kind)
        {
        // These five kinds all travel as Text, since AudioFilterValueKind has no members of their
        // own for them.
        case Core::FilterParameterKind::Text:
        case Core::FilterParameterKind::Color:
        case Core::FilterParameterKind::Enum:
        case Core::FilterParameterKind::Asset:
        case Core::FilterParameterKind::Source:
            if (value.kind != AudioFilterValueKind::Text)
            {
                Invalid("Audio filter provider setting requires a text value.");
            }
            break;
        case Core::FilterParameterKind::Boolean:
            if (value.kind != AudioFilterValueKind::Boolean)
            {
                Invalid("Audio filter provider parameter requires a boolean value.");
            }
            break;
        case Core::FilterParameterKind::Number:
            if (value.kind != AudioFilterValueKind::Number || !std::isfinite(value.numberValue))
            {
                Invalid("Audio filter provider parameter requires a finite number value.");
            }
            // Without a declared range, any finite number is accepted.
            if (definition->hasRange &&
                (value.numberValue < definition->minimum || value.numberValue > definition->maximum))
            {
                Invalid("Audio filter provider numeric setting is outside the supported range.");
            }
            break;
        default:
            Invalid("Audio filter provider setting is not recognized.");
        }
    }
    // The loop above proved that the node's values are known and unique; this one proves that no
    // definition lacks a value. Defaults are not filled in, so the node must spell out each
    // parameter.
    for (const Core::FilterParameterDefinitionRecord& definition : row->parameters)
    {
        if (FindValue(node, definition.id) == nullptr)
        {
            Invalid("Audio filter provider is missing a required setting.");
        }
    }
}

const AudioFilterParameterValue* FindParameter(const AudioFilterNodeConfig& node, std::wstring_view name) noexcept
{
    return FindValue(node, name);
}

// Both nodes carry the parameter and agree on it.
bool SameKeyParameter(const AudioFilterNodeConfig& a, const AudioFilterNodeConfig& b, std::wstring_view name) noexcept
{
    const AudioFilterParameterValue* left = FindParameter(a, name);
    const AudioFilterParameterValue* right = FindParameter(b, name);
    // A parameter missing on either side counts as a difference, which makes the caller refuse the
    // swap.
    return left != nullptr && right != nullptr && SameAudioFilterParameterValue(*left, *right);
}

} // namespace

// Wider than the echo test in CanUpdateParametersInPlace, which leaves out room echo because that
// kind has no desktop_slot.
bool IsEchoCleanupFilter(std::wstring_view kind) noexcept
{
    return kind == kAudioRoomEchoFilterKind || kind == kAudioEchoCancelFilterKind ||
           kind == kAudioEchoCleanupFilterKind;
}

bool IsBuiltInAudioFilterKind(std::wstring_view kind) noexcept
{
    return FindKind(kind) != nullptr;
}

// Members the kind does not use are compared as well, so a Number value with leftover text differs
// from one without. Numbers are compared exactly, and NaN does not even equal itself.
bool SameAudioFilterParameterValue(const AudioFilterParameterValue& a, const AudioFilterParameterValue& b) noexcept
{
    return a.name == b.name && a.kind == b.kind && a.booleanValue == b.booleanValue && a.numberValue == b.numberValue &&
           a.textValue == b.textValue;
}

// Parameters are compared by position: the same two settings in swapped order make the nodes
// differ.
bool SameAudioFilterNode(const AudioFilterNodeConfig& a, const AudioFilterNodeConfig& b) noexcept
{
    if (a.id != b.id || a.kind != b.kind || a.enabled != b.enabled || a.parameters.size() != b.parameters.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.parameters.size(); ++i)
    {
        if (!SameAudioFilterParameterValue(a.parameters[i], b.parameters[i]))
        {
            return false;
        }
    }
    return true;
}

// The enabled flag is not consulted, so a disabled node must be valid too.
void AudioFilterProcessor::ValidateChain(const AudioFilterChain& chain) const
{
    for (const AudioFilterNodeConfig& node : chain)
    {
        if (node.id.empty())
        {
            Invalid("Audio filter execution requires a stable filter node id.");
        }
        if (const KindRule* rule = FindKind(node.kind))
        {
            ValidateBuiltInNode(node, *rule);
        }
        else
        {
            ValidateProviderNode(node);
        }
    }
}

bool AudioFilterProcessor::SameChainConfiguration(const AudioFilterChain& a, const AudioFilterChain& b) const noexcept
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (!SameAudioFilterNode(a[i], b[i]))
        {
            return false;
        }
    }
    return true;
}

// Does not validate `next`; it only compares the two chains. Two empty chains give true.
bool AudioFilterProcessor::CanUpdateParametersInPlace(const AudioFilterChain& current,
                                                      const AudioFilterChain& next) const noexcept
{
    if (current.size() != next.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < current.size(); ++i)
    {
        const AudioFilterNodeConfig& a = current[i];
        const AudioFilterNodeConfig& b = next[i];
        // Nodes are paired by position, so a reordered chain is refused even when it holds the
        // same nodes.
        if (a.id != b.id || a.kind != b.kind || a.enabled != b.enabled)
        {
            return false;
        }
        // Must come before the kind tests: an unchanged plugin, output or provider node then does
        // not block a change elsewhere in the chain.
        if (SameAudioFilterNode(a, b))
        {
            continue;
        }
        // Only the parameters that runtime objects are built from forbid a swap.
        if (a.kind == kAudioEchoCancelFilterKind || a.kind == kAudioEchoCleanupFilterKind)
        {
            // A new delay_ms or amount may be swapped in, but moving from slot 1 to slot 2 may
            // not.
            if (!SameKeyParameter(a, b, L"desktop_slot"))
            {
                return false;
            }
        }
        else if (a.kind == kAudioLimiterFilterKind)
        {
            // Changing the threshold from -6 to -3 passes, while changing the look-ahead from 5 to
            // 10 does not.
            if (!SameKeyParameter(a, b, L"lookahead_ms"))
            {
                return false;
            }
        }
        else if (a.kind == kAudioVst3PluginFilterKind || a.kind == kAudioDedicatedNdiOutputFilterKind ||
                 FindKind(a.kind) == nullptr)
        {
            // For these kinds any difference is enough to refuse. Built-in kinds not named in this
            // chain of tests, such as gain or compressor, accept any parameter change.
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Audio
