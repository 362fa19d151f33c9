/*
 * Turns the project JSON inside a motion template package into a document snapshot, refusing the
 * package at the first thing that breaks the schema. Nodes and data fields are read first and
 * checked as a graph, because animations and effects are then resolved against nodes already in
 * the document. Each reader fills one record, supplies defaults for optional values and returns a
 * result that the caller passes straight up. Once all records are in, effect references are
 * checked, order numbers are closed up and the selection is made consistent. The document is built
 * in a local variable and moved to the caller only at the end, so a failed read leaves the
 * caller's snapshot as it was.
 */
#include "foundation/text/Paths.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionProjectDocumentScanner.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

// Reading a package's project document into a validated, normalized document.
namespace Orvex::Native::Motion
{
namespace
{

using namespace Packages;
using Key = MotionTemplateElementPropertyKey;
using NodeKind = MotionTemplateDocumentNodeKind;

// Takes a localization key, while RefuseText takes the finished message. Both report
// UnsupportedContent, so callers see one error code for content that breaks the schema, whichever
// way the message is supplied.
MotionResult Refuse(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, key);
}

MotionResult RefuseText(std::wstring text)
{
    return MotionFailure(MotionErrorCode::UnsupportedContent, std::move(text));
}

// The fallback replaces only a value the extractor did not deliver. A string that is present but
// blank comes through unchanged, which is why callers that need content test it with IsBlank
// afterwards.
std::wstring Text(std::string_view object, std::string_view key, std::wstring fallback = {})
{
    return ExtractJsonString(object, key).value_or(std::move(fallback));
}

// True unless the value is present and false.
bool TrueUnlessFalse(std::string_view object, std::string_view key)
{
    return ExtractJsonBool(object, key).value_or(true);
}

// Used for flags that are off by default, such as Locked or Reverse: a missing value reads as
// false, the opposite of TrueUnlessFalse.
bool TrueOnlyIfTrue(std::string_view object, std::string_view key)
{
    return ExtractJsonBool(object, key).value_or(false);
}

// Raises `maximum` to the number after `prefix` in the id, when one follows.
void FoldOrdinal(std::wstring_view id, std::wstring_view prefix, std::uint32_t& maximum)
{
    // An id that is exactly the prefix, with nothing after it, also leaves the maximum alone.
    if (id.size() <= prefix.size() || id.substr(0, prefix.size()) != prefix)
    {
        return;
    }
    const std::wstring rest(id.substr(prefix.size()));
    const wchar_t* begin = rest.c_str();
    // Blanks are skipped by hand so that the digit test below looks at the first significant
    // character. wcstoull would skip them too, but it would also accept a sign, and the digit test
    // keeps "-5" or "+5" from counting.
    while (*begin == L' ' || *begin == L'\t' || *begin == L'\n' || *begin == L'\r' || *begin == L'\v' ||
           *begin == L'\f')
    {
        ++begin;
    }
    if (*begin < L'0' || *begin > L'9')
    {
        return;
    }
    // Parsing stops at the first non-digit, so "motion-node-12b" counts as 12. Only the low 32
    // bits are kept: a suffix of 4294967301 folds in as 5.
    const unsigned long long value = std::wcstoull(begin, nullptr, 10);
    maximum = std::max(maximum, static_cast<std::uint32_t>(value & 0xFFFFFFFFull));
}

// These keys are accepted on one kind of node beyond what its element kind allows: an "Empty"
// element whose name is exactly "Highlight". ReadElementProperties applies that exception.
bool IsSubtitleHighlightKey(Key key)
{
    return key == Key::SubtitleHighlightEnabled || key == Key::SubtitleHighlightMode ||
           key == Key::SubtitleActiveWordIndex || key == Key::SubtitleProgress ||
           key == Key::SubtitleHighlightCornerRadius;
}

bool HasProperty(const MotionTemplateDocumentNodeRecord& node, Key key)
{
    return std::any_of(node.Properties.begin(), node.Properties.end(), [&](const auto& p) { return p.Key == key; });
}

// Reads the typed property list of one element. ReadNode must already have set ElementKind, Name,
// Width and Height, because the schema test uses the first two and the text defaults are built
// from the size. Properties from the file are stored first, then the required keys are checked,
// and only then are missing optional ones filled in, so a stored value wins over a default.
MotionResult ReadElementProperties(std::string_view object, MotionTemplateDocumentNodeRecord& node)
{
    const std::vector<std::string_view> properties = ExtractTopLevelObjects(object, "Properties");
    // An element without any property object is refused outright, since position, size and
    // rotation are required below in any case.
    if (properties.empty())
    {
        return Refuse(L"native.2cd3163ad5a0b872");
    }
    // Holds the keys that really occurred in the file. The required-key check uses it instead of
    // node.Properties, so nothing added by a default can satisfy a requirement.
    std::unordered_set<std::uint32_t> seen;
    for (const std::string_view property : properties)
    {
        const std::wstring name = Text(property, "Key");
        // "Unknown" is the stored name of key 42, which no element kind allows.
        const Key key = TrimLower(name) == L"unknown" ? static_cast<Key>(42) : ElementPropertyKeyFromName(name);
        const auto number = static_cast<std::uint32_t>(key);
        // Valid key numbers run from 1 to 85. The name "unknown" maps to 42, passes this range
        // test and is then turned away by the schema test below, which gives it a different
        // message from a key outside the range.
        if (number < 1 || number > 85)
        {
            return Refuse(L"native.ccf2776217e73807");
        }
        const bool allowed = MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind, key) ||
                             (node.Name == L"Highlight" && node.ElementKind == L"Empty" && IsSubtitleHighlightKey(key));
        if (!allowed)
        {
            return RefuseText(L"Motion template project document contains an element property outside the native "
                              L"schema for its element kind.");
        }
        // The key alone decides the value kind. ValueKind in the file is optional, but when
        // present it must agree, so a number property declared as text is refused rather than
        // converted.
        const std::uint32_t valueKind = ElementPropertyValueKind(key);
        if (ExtractJsonUInt32(property, "ValueKind").value_or(valueKind) != valueKind)
        {
            return Refuse(L"native.614f4dd09c42bfba");
        }
        MotionTemplateElementPropertyRecord record;
        record.Key = key;
        record.ValueKind = valueKind;
        // Only the member that matches the value kind is read, so a stray "Text" on a number
        // property is ignored. A missing value becomes 0.0, false or an empty string instead of an
        // error.
        if (valueKind == kMotionElementValueNumber)
        {
            record.Number = ExtractJsonDouble(property, "Number").value_or(0.0);
        }
        else if (valueKind == kMotionElementValueBoolean)
        {
            record.Boolean = TrueOnlyIfTrue(property, "Boolean");
        }
        else
        {
            record.Text = Text(property, "Text");
        }
        // Keys that have a brand colour target carry a selection in their text, which must be
        // valid before it is stored. This is the one refusal in this function that reports
        // InvalidArgument.
        if (MotionTemplateElementBrandColorTarget(key) != Key::None &&
            !MotionTemplateBrandColorSelectionIsValid(record.Text))
        {
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.MotionSession.19e6da585599");
        }
        seen.insert(number);
        // The record goes into the property list and is also handed to the node, because some
        // values exist in both places. The two calls belong together: storing a property without
        // the second would let the node's own fields drift from the list.
        UpsertElementProperty(node.Properties, record);
        SynchronizeNodeFromElementProperty(node, record);
    }
    for (const Key required : {Key::X, Key::Y, Key::Width, Key::Height, Key::RotationZ, Key::OpacityPercent})
    {
        // Position, size and rotation are needed for each element kind. Opacity is needed only
        // where the schema allows it, otherwise a kind without opacity could never be read.
        const bool needed = required != Key::OpacityPercent ||
                            MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind, required);
        if (needed && seen.count(static_cast<std::uint32_t>(required)) == 0)
        {
            return Refuse(L"native.e48af6f76721e93f");
        }
    }
    // From here on, gaps are filled for properties a file may leave out. An absent compositing
    // mode means "Blend".
    if (!HasProperty(node, Key::CompositingMode))
    {
        node.Properties.push_back(ElementTextProperty(Key::CompositingMode, L"Blend"));
    }
    if (MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind, Key::CubeGeometry) &&
        !HasProperty(node, Key::CubeGeometry))
    {
        node.Properties.push_back(ElementBooleanProperty(Key::CubeGeometry, false));
    }
    if (MotionTemplateElementKindIsTextLike(node.ElementKind))
    {
        // The full default set is generated for this kind and size, but only the ticker, uppercase
        // and right-to-left keys are taken from it. Other missing text properties stay missing, so
        // a reader of the list can't assume the whole default set is there.
        for (const MotionTemplateElementPropertyRecord& fallback :
             DefaultElementProperties(node.ElementKind, node.Width, node.Height))
        {
            const Key k = fallback.Key;
            const bool completed = k == Key::TickerDirection || k == Key::TickerGap || k == Key::TickerSpeed ||
                                   k == Key::TickerLoop || k == Key::TickerPaused || k == Key::AutoUppercase ||
                                   k == Key::RightToLeft || k == Key::TickerAppend;
            if (completed && !HasProperty(node, k))
            {
                node.Properties.push_back(fallback);
            }
        }
    }
    return OkMotionResult();
}

// Reads one entry of "Elements". The document's Width and Height must be set beforehand, since
// layers fall back to them. Parent and data field ids are only copied here; CheckStructure
// resolves them once everything is loaded, so a child may come before its parent in the file.
MotionResult ReadNode(std::string_view object, const MotionTemplateDocumentSnapshot& document,
                      MotionTemplateDocumentNodeRecord& node)
{
    node.Id = Text(object, "Id");
    node.ParentId = Text(object, "ParentId");
    // A missing name gets this default, but a name that is present and blank is refused below.
    node.Name = Text(object, "Name", L"Motion Template Item");
    const std::optional<std::wstring> kind = ExtractJsonString(object, "Kind");
    // The comparison is exact and case-sensitive, so "layer" is refused. It comes before
    // NodeKindFromText, which therefore sees only these three words.
    if (!kind || (*kind != L"Layer" && *kind != L"Group" && *kind != L"Element"))
    {
        return Refuse(L"native.1d18ae0852bc20d4");
    }
    node.Kind = NodeKindFromText(*kind);
    if (node.Kind == NodeKind::Element)
    {
        // The kind is normalized before the canonical test, and the normalized form is what the
        // property schema is later asked about.
        node.ElementKind = NormalizeMotionTemplateElementKind(Text(object, "ElementKind"));
        if (!IsCanonicalElementKind(node.ElementKind))
        {
            return Refuse(L"native.983dc0c2d69959b6");
        }
    }
    node.ZIndex = ExtractJsonUInt32(object, "ZIndex").value_or(0);
    node.Visible = TrueUnlessFalse(object, "Visible");
    node.Locked = TrueOnlyIfTrue(object, "Locked");
    node.X = ExtractJsonDouble(object, "X").value_or(0.0);
    node.Y = ExtractJsonDouble(object, "Y").value_or(0.0);
    const bool layer = node.Kind == NodeKind::Layer;
    // Only a layer may omit its size. In a 1920 by 1080 document, a layer without Width becomes
    // 1920 wide, while a group or element without it gets 0.0 and fails the size check below.
    node.Width = ExtractJsonDouble(object, "Width").value_or(layer ? document.Width : 0.0);
    node.Height = ExtractJsonDouble(object, "Height").value_or(layer ? document.Height : 0.0);
    node.RotationDegrees = ExtractJsonDouble(object, "RotationDegrees").value_or(0.0);
    node.DataFieldId = Text(object, "DataFieldId");
    if (IsBlank(node.Id))
    {
        return Refuse(L"native.7f9e1e9484f538bd");
    }
    if (IsBlank(node.Name))
    {
        return Refuse(L"native.9455781444e715f2");
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // "Width <= 0" would let NaN through.
    if (!(node.Width > 0))
    {
        return Refuse(L"native.bef4073396d8c006");
    }
    if (!(node.Height > 0))
    {
        return Refuse(L"native.4291ee4f0f23f4cf");
    }
    return node.Kind == NodeKind::Element ? ReadElementProperties(object, node) : OkMotionResult();
}

// Checks the rules that span several records: unique node ids, existing parents, no parent cycles,
// unique data field ids, existing field links and at least one layer. Later steps depend on it, as
// lookups by id are unambiguous only when ids are unique and the default selection needs a layer
// to fall back to.
MotionResult CheckStructure(const MotionTemplateDocumentSnapshot& document)
{
    // The map points into document.Nodes, which is valid because the vector isn't changed while
    // the map lives.
    std::unordered_map<std::wstring, const MotionTemplateDocumentNodeRecord*> nodes;
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (!nodes.emplace(node.Id, &node).second)
        {
            return Refuse(L"native.ce4e45b1c58ef557");
        }
    }
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (!node.ParentId.empty() && nodes.count(node.ParentId) == 0)
        {
            return Refuse(L"native.e7cff6ed7f42ab2d");
        }
        // Walks from the node up to its root. With A under B and B under A, starting at A reaches
        // B and then A again, which matches node.Id. For a node C that hangs below such a loop
        // without being in it, the visited set catches the repeat; without it the walk would never
        // end.
        std::unordered_set<std::wstring> visited;
        std::wstring current = node.ParentId;
        while (!current.empty())
        {
            if (current == node.Id || !visited.insert(current).second)
            {
                return Refuse(L"native.465fc8f2d216f864");
            }
            const auto parent = nodes.find(current);
            // An ancestor further up may name a parent that doesn't exist. The walk simply stops
            // here, and that ancestor is refused when the outer loop reaches it.
            if (parent == nodes.end())
            {
                break;
            }
            current = parent->second->ParentId;
        }
    }
    std::unordered_set<std::wstring> fields;
    for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        if (!fields.insert(field.Id).second)
        {
            return Refuse(L"native.42973c916c156298");
        }
    }
    // Node links to data fields can be tested only now that the set of field ids is complete. An
    // empty link means the node isn't bound to a field.
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (!node.DataFieldId.empty() && fields.count(node.DataFieldId) == 0)
        {
            return Refuse(L"native.f6eabb8eb8d2845e");
        }
    }
    // This also refuses a document without any nodes, since none_of is true for an empty list.
    if (std::none_of(document.Nodes.begin(), document.Nodes.end(),
                     [](const auto& node) { return node.Kind == NodeKind::Layer; }))
    {
        return Refuse(L"native.50ebea55ce11405e");
    }
    return OkMotionResult();
}

// Accepts 0 and 600 themselves and refuses NaN, infinity and negative values. ReadAnimation
// applies the same range to Speed as well as to delay and duration.
bool WithinSeconds(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 600.0;
}

// Reads one animation against the nodes already in the document. The set of ids is owned by the
// caller and grows from call to call, which is how a duplicate is noticed across the whole list.
// Parameters are read last, because which ones are valid depends on the normalized preset.
MotionResult ReadAnimation(std::string_view object, const MotionTemplateDocumentSnapshot& document,
                           std::unordered_set<std::wstring>& ids, MotionTemplateDocumentAnimationRecord& animation)
{
    animation.Id = Text(object, "Id");
    animation.TargetNodeId = Text(object, "TargetNodeId");
    animation.Storyboard = NormalizeAnimationStoryboard(Text(object, "Storyboard"));
    animation.PresetId = NormalizeAnimationPresetId(Text(object, "PresetId"));
    animation.Direction = NormalizeAnimationDirection(Text(object, "Direction"));
    animation.Easing = NormalizeAnimationEasing(Text(object, "Easing"));
    animation.DisplayName = Text(object, "DisplayName");
    // Missing values give a half-second animation at speed 1 with no delay, which passes the range
    // check below.
    animation.Order = ExtractJsonUInt32(object, "Order").value_or(0);
    animation.DelaySeconds = ExtractJsonDouble(object, "DelaySeconds").value_or(0.0);
    animation.DurationSeconds = ExtractJsonDouble(object, "DurationSeconds").value_or(0.5);
    animation.Speed = ExtractJsonDouble(object, "Speed").value_or(1.0);
    animation.Enabled = TrueUnlessFalse(object, "Enabled");
    animation.Reverse = TrueOnlyIfTrue(object, "Reverse");
    animation.HasStartKeyframe = TrueOnlyIfTrue(object, "HasStartKeyframe");
    animation.HasEndKeyframe = TrueOnlyIfTrue(object, "HasEndKeyframe");
    // Keyframe data is looked at only when its flag is true. A flag without complete data refuses
    // the package, while data without a flag is ignored.
    if ((animation.HasStartKeyframe && !ReadAnimationKeyframe(object, "Start", animation.StartKeyframe)) ||
        (animation.HasEndKeyframe && !ReadAnimationKeyframe(object, "End", animation.EndKeyframe)))
    {
        return RefuseText(
            L"Motion template project document contains incomplete or invalid native animation keyframe data.");
    }
    const MotionTemplateDocumentNodeRecord* target = FindDocumentNode(document, animation.TargetNodeId);
    // Tests the id before inserting it, so the set holds only ids of animations that got this far.
    // The target test also guarantees that the pointer can be dereferenced in the preset check
    // below.
    if (IsBlank(animation.Id) || ids.count(animation.Id) != 0 || target == nullptr)
    {
        return Refuse(L"native.c9388c34f7c334db");
    }
    ids.insert(animation.Id);
    // An empty string after normalization counts as an unsupported value. The empty tests come
    // first, so the two preset checks run only on filled-in names.
    if (animation.Storyboard.empty() || animation.PresetId.empty() || animation.Direction.empty() ||
        animation.Easing.empty() || !AnimationPresetAllowedForStoryboard(animation.Storyboard, animation.PresetId) ||
        !AnimationPresetAllowedForTarget(animation.PresetId, *target) || !WithinSeconds(animation.DelaySeconds) ||
        !WithinSeconds(animation.DurationSeconds) || !WithinSeconds(animation.Speed))
    {
        return RefuseText(L"Motion template project document contains animation metadata outside the native MT1 "
                          L"schema.");
    }
    // Parameter names already used by this animation. A repeated name is refused instead of
    // letting the later value win.
    std::unordered_set<std::wstring> named;
    for (const std::string_view parameter : ExtractTopLevelObjects(object, "Parameters"))
    {
        const std::optional<std::wstring> key = ExtractJsonString(parameter, "Key");
        const std::optional<double> value = ExtractJsonDouble(parameter, "Value");
        const MotionAnimationParameterDescriptor* descriptor =
            key ? FindMotionAnimationParameter(animation.PresetId, *key) : nullptr;
        // The order of the tests matters: a missing key leaves the descriptor null, so the later
        // tests, which dereference both, are reached only when key, value and descriptor exist.
        // Parameters tied to a keyframe field are refused in this list, as is any of the rotation
        // direction type.
        if (!value || descriptor == nullptr || descriptor->KeyframeField != MotionAnimationKeyframeField::None ||
            descriptor->ValueType == MotionAnimationParameterValueType::RotationDirection ||
            !IsValidMotionAnimationParameter(*descriptor, *value) || !named.insert(*key).second)
        {
            return Refuse(L"motion.animation.parameter.packageInvalid");
        }
        SetMotionAnimationParameter(animation, *descriptor, *value, MotionTemplateAnimationKeyframeRecord{});
    }
    if (IsBlank(animation.DisplayName))
    {
        animation.DisplayName = AnimationPresetDisplayName(animation.PresetId);
    }
    return OkMotionResult();
}

// Reads one effect and resolves its owner first, because the allowed kinds and the default
// properties both depend on the owning node. The effect isn't in document.Effects yet; the caller
// appends it after success.
MotionResult ReadEffect(std::string_view object, const MotionTemplateDocumentSnapshot& document,
                        MotionTemplateDocumentEffectRecord& effect)
{
    effect.Id = Text(object, "Id");
    effect.NodeId = Text(object, "NodeId");
    effect.Kind = NormalizeEffectKindForDefaults(Text(object, "Kind"));
    if (!IsCanonicalEffectKind(effect.Kind))
    {
        return Refuse(L"native.aca033688a65ad7e");
    }
    const MotionTemplateDocumentNodeRecord* owner =
        IsBlank(effect.NodeId) ? nullptr : FindDocumentNode(document, effect.NodeId);
    if (IsBlank(effect.Id) || owner == nullptr)
    {
        return Refuse(L"native.d4d15802d836ed4f");
    }
    if (!MotionTemplateEffectKindIsAllowedForNode(effect.Kind, *owner))
    {
        return Refuse(L"native.ceb07398745bffda");
    }
    // Compares only with effects accepted earlier in the same read. For a kind limited to one per
    // node, the first entry is therefore kept in the document being built, and the second makes
    // the whole package fail.
    if (MotionTemplateEffectKindHasSingleInstancePerNode(effect.Kind) &&
        MotionTemplateNodeAlreadyHasEffectKind(document.Effects, *owner, effect.Kind))
    {
        return Refuse(L"native.2da7a48c9e2d8d88");
    }
    effect.Name = Text(object, "Name");
    effect.Order = ExtractJsonUInt32(object, "Order").value_or(0);
    effect.Enabled = TrueUnlessFalse(object, "Enabled");
    // Starts from the full defaults for this kind and owner, then overlays what the file states. A
    // file may list just the properties that differ, and the rest still have values.
    effect.Properties = DefaultEffectProperties(effect.Kind, owner);
    for (const std::string_view property : ExtractTopLevelObjects(object, "Properties"))
    {
        const MotionTemplateEffectPropertyKey key = EffectPropertyKeyFromName(Text(property, "Key"));
        if (key == MotionTemplateEffectPropertyKey::None)
        {
            return Refuse(L"native.173a6cd56f958690");
        }
        if (!MotionTemplateEffectPropertyIsAllowedForEffectKind(effect.Kind, key))
        {
            return Refuse(L"native.c33472ec49e76408");
        }
        std::wstring normalized;
        // Each value is normalized for its key before it is stored, so the list holds normalized
        // text and not the spelling used in the file. One bad value refuses the package; the
        // default is not used in its place.
        if (NormalizeMotionTemplateEffectPropertyValue(key, Text(property, "Text"), normalized).Failed())
        {
            return Refuse(L"native.ddb410dde3487383");
        }
        UpsertEffectProperty(effect.Properties, {key, std::move(normalized)});
    }
    if (IsBlank(effect.Name))
    {
        effect.Name = EffectDisplayName(effect.Kind);
    }
    return OkMotionResult();
}

// Renumbers the records picked by `inGroup` 0, 1, 2 ... in the order of `before`,
// leaving their list positions alone.
template <class Record, class InGroup, class Before>
void Renumber(std::vector<Record>& records, InGroup inGroup, Before before)
{
    // Sorting pointers leaves the records where they are. The pointers stay valid because the
    // vector isn't resized here.
    std::vector<Record*> group;
    for (Record& record : records)
    {
        if (inGroup(record))
        {
            group.push_back(&record);
        }
    }
    // Sorting must finish before any Order is written, since the comparison reads Order. Records
    // in the group with orders 5, 2 and 9 end up with 1, 0 and 2.
    std::sort(group.begin(), group.end(), [&](const Record* a, const Record* b) { return before(*a, *b); });
    for (std::size_t i = 0; i < group.size(); ++i)
    {
        group[i]->Order = static_cast<std::uint32_t>(i);
    }
}

// Closes gaps and resolves equal order numbers within each group that is ordered on its own:
// effects per node, data fields across the document, and animations per node and storyboard. Equal
// numbers are decided by name, key or display name, so those defaults must already be filled in.
void NormalizeOrders(MotionTemplateDocumentSnapshot& document)
{
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        Renumber(
            document.Effects, [&](const auto& effect) { return effect.NodeId == node.Id; },
            [](const auto& a, const auto& b) { return std::tie(a.Order, a.Name) < std::tie(b.Order, b.Name); });
    }
    Renumber(
        document.DataFields, [](const auto&) { return true; },
        [](const auto& a, const auto& b) { return std::tie(a.Order, a.Key) < std::tie(b.Order, b.Key); });
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        // Each storyboard has its own sequence. A node with two animations in one storyboard and
        // one in another gets 0 and 1 in the first and 0 in the second.
        for (const MotionTemplateAnimationStoryboardDescriptor& storyboard : AnimationStoryboardCatalog())
        {
            Renumber(
                document.Animations,
                [&](const auto& animation)
                { return animation.TargetNodeId == node.Id && animation.Storyboard == storyboard.Name; },
                [](const auto& a, const auto& b)
                { return std::tie(a.Order, a.DisplayName) < std::tie(b.Order, b.DisplayName); });
        }
    }
}

// Makes SelectedNodeId and SelectedNodeIds agree: the primary id is the first entry of a list
// without blanks or duplicates. With primary "b" and list "a", "b", "a", the result is "b", "a".
// An id that names no node refuses the package.
MotionResult NormalizeSelection(MotionTemplateDocumentSnapshot& document)
{
    if (!document.SelectedNodeId.empty() && FindDocumentNode(document, document.SelectedNodeId) == nullptr)
    {
        return Refuse(L"native.94d523bd47823f5c");
    }
    std::vector<std::wstring> selection;
    const std::wstring primary = TrimWhitespace(document.SelectedNodeId);
    if (!primary.empty())
    {
        selection.push_back(primary);
    }
    for (const std::wstring& entry : document.SelectedNodeIds)
    {
        const std::wstring id = TrimWhitespace(entry);
        if (id.empty())
        {
            continue;
        }
        if (FindDocumentNode(document, id) == nullptr)
        {
            return Refuse(L"native.MotionSession.38e1ab0517a4");
        }
        if (std::find(selection.begin(), selection.end(), id) == selection.end())
        {
            selection.push_back(id);
        }
    }
    // With nothing selected, the first layer in document order is taken. CheckStructure has
    // already made sure that one exists.
    if (selection.empty())
    {
        const auto layer = std::find_if(document.Nodes.begin(), document.Nodes.end(),
                                        [](const auto& node) { return node.Kind == NodeKind::Layer; });
        if (layer != document.Nodes.end())
        {
            selection.push_back(layer->Id);
        }
    }
    // The list is replaced only after the loop that reads it. If the file gave a list but no
    // primary id, the first entry of the list becomes the primary one.
    document.SelectedNodeIds = selection;
    document.SelectedNodeId = selection.empty() ? std::wstring() : selection.front();
    return OkMotionResult();
}

// Without a known library root the answer is false, and the package path can't mark the document
// as a widget.
bool InsideLibraryWidgets(const std::filesystem::path& path)
{
    const std::optional<std::filesystem::path> root = MotionTemplateLibraryRoot();
    return root && IsPathInsideDirectoryTree(path, *root / "Widgets");
}

} // namespace

// Reads with revision 1 and drops the ordinals, for callers that want only the document.
MotionResult MotionSession::ReadDocumentPackageSnapshot(const std::filesystem::path& path,
                                                        MotionTemplateDocumentSnapshot& snapshot)
{
    MotionTemplateDocumentPackageOrdinals ordinals;
    return ReadDocumentPackageSnapshotInternal(path, 1, snapshot, &ordinals);
}

// Runs the whole read in a fixed order: package check, header, nodes, data fields, structure,
// animations, effects, then normalization. Both outputs are written only after the last check. The
// ordinals pointer may be null; otherwise it receives the highest number found in ids of each
// "motion-...-" form.
MotionResult MotionSession::ReadDocumentPackageSnapshotInternal(const std::filesystem::path& path,
                                                                std::uint64_t revision,
                                                                MotionTemplateDocumentSnapshot& snapshot,
                                                                MotionTemplateDocumentPackageOrdinals* ordinals)
{
    if (path.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.708357af6f919108");
    }
    const Templates::MotionTemplatePackageReadResult checked =
        Templates::MotionTemplatePackageReader{}.ReadPackage(path, L"General", {true, true});
    if (checked.Result.Failed())
    {
        return checked.Result;
    }
    // The path reported by the package reader is used from here on, not the argument. It is a
    // reference into the checked result, which therefore has to stay alive.
    const std::filesystem::path& packagePath = checked.Package.PackagePath;

    std::vector<std::uint8_t> projectBytes;
    {
        // The inner scope ends the archive's lifetime as soon as the project bytes are copied out,
        // so it isn't held open during parsing.
        MotionZipReader archive;
        if (!archive.Open(packagePath))
        {
            return MotionFailure(MotionErrorCode::CorruptData,
                                 L"Motion template package is not a readable ZIP archive.");
        }
        const MotionResult read = ReadZipEntryBytes(archive, kProjectEntryName, projectBytes);
        if (read.Failed())
        {
            return read;
        }
    }
    // This is a view, not a copy, and the object views taken from it below are passed on in the
    // same way. projectBytes must outlive them and must not be resized.
    const std::string_view text(reinterpret_cast<const char*>(projectBytes.data()), projectBytes.size());

    if (ExtractJsonString(text, "Format").value_or(L"") != L"Orvex.MotionTemplate.Document")
    {
        return RefuseText(L"Motion template project document does not match the current native MT1 document format.");
    }
    const std::optional<std::uint32_t> schema = ExtractJsonUInt32(text, "SchemaVersion");
    const std::optional<std::wstring> sourceTemplateId = ExtractJsonString(text, "SourceTemplateId");
    const std::optional<std::wstring> title = ExtractJsonString(text, "Title");
    const std::optional<std::uint32_t> width = ExtractJsonUInt32(text, "Width");
    const std::optional<std::uint32_t> height = ExtractJsonUInt32(text, "Height");
    // Missing numbers are read as 0, which is refused for the size. SourceTemplateId has to be
    // present but may be empty, while Title must have visible content.
    if (schema.value_or(0) != kMotionTemplatePackageSchemaVersion || !sourceTemplateId || !title || IsBlank(*title) ||
        width.value_or(0) == 0 || height.value_or(0) == 0)
    {
        return RefuseText(L"Motion template project document does not match the current native document schema.");
    }
    const MotionTemplateAuthoringRenderSettings settings = ReadAuthoringRenderSettingsFromProjectJson(text);
    if (ValidateAuthoringRenderSettings(settings).Failed())
    {
        return Refuse(L"native.7b07a81a8ca6b244");
    }
    const std::wstring documentId = Text(text, "DocumentId");
    if (IsBlank(documentId))
    {
        return RefuseText(L"Motion template project document is missing the required native document identity.");
    }

    // The header fields are set before any element is read, since ReadNode takes the fallback
    // layer size from Width and Height.
    MotionTemplateDocumentSnapshot document;
    document.DocumentId = documentId;
    document.Title = *title;
    document.SourceTemplateId = *sourceTemplateId;
    document.PackagePath = Core::Paths::ToWideText(packagePath);
    document.Width = *width;
    document.Height = *height;
    document.AuthoringRenderSettings = settings;
    document.SelectedNodeId = Text(text, "SelectedNodeId");
    document.SelectedNodeIds = ExtractJsonStringArray(text, "SelectedNodeIds").value_or(std::vector<std::wstring>{});
    document.HasUnsavedChanges = false;
    document.Revision = revision;
    document.LastResult = OkMotionResult();
    // Any one of three signs makes this a widget template: the flag in the file, a source id that
    // starts with the given prefix, or a package stored below the library's "Widgets" folder.
    // rfind with position 0 tests only the start of the id.
    document.WidgetTemplate = TrueOnlyIfTrue(text, "WidgetTemplate") ||
                              document.SourceTemplateId.rfind(L"orvex-built-in-professional-widget-", 0) == 0 ||
                              InsideLibraryWidgets(packagePath);

    MotionTemplateDocumentPackageOrdinals found;
    for (const std::string_view object : ExtractTopLevelObjects(text, "Elements"))
    {
        MotionTemplateDocumentNodeRecord node;
        const MotionResult read = ReadNode(object, document, node);
        if (read.Failed())
        {
            return read;
        }
        // The id is folded in before the node is moved into the list, because the move may leave
        // node.Id empty. The other three lists follow the same order.
        FoldOrdinal(node.Id, L"motion-node-", found.MaxNodeOrdinal);
        document.Nodes.push_back(std::move(node));
    }
    for (const std::string_view object : ExtractTopLevelObjects(text, "DataFields"))
    {
        MotionTemplateDocumentDataFieldRecord field;
        field.Id = Text(object, "Id");
        field.Key = NormalizeDataFieldKey(Text(object, "Key"));
        field.Name = Text(object, "Name");
        field.Kind = Text(object, "Kind");
        field.DefaultValue = Text(object, "DefaultValue");
        field.SourceName = Text(object, "SourceName");
        field.Order = ExtractJsonUInt32(object, "Order").value_or(0);
        field.RuntimeVisible = TrueUnlessFalse(object, "RuntimeVisible");
        field.Exposed = TrueOnlyIfTrue(object, "Exposed");
        // Only the id is required of a data field. A blank name, kind or source is replaced, and
        // the name is derived from the normalized key, so the key has to be read first.
        if (IsBlank(field.Id))
        {
            return Refuse(L"native.ac9deee61f1a8a1a");
        }
        if (IsBlank(field.Name))
        {
            field.Name = DataFieldDisplayName(field.Key);
        }
        if (IsBlank(field.Kind))
        {
            field.Kind = L"Text";
        }
        if (IsBlank(field.SourceName))
        {
            field.SourceName = L"Runtime";
        }
        FoldOrdinal(field.Id, L"motion-data-field-", found.MaxDataFieldOrdinal);
        document.DataFields.push_back(std::move(field));
    }
    // Has to run after both lists are complete and before animations and effects, which look up
    // their nodes by id.
    const MotionResult structure = CheckStructure(document);
    if (structure.Failed())
    {
        return structure;
    }
    std::unordered_set<std::wstring> animationIds;
    for (const std::string_view object : ExtractTopLevelObjects(text, "Animations"))
    {
        MotionTemplateDocumentAnimationRecord animation;
        const MotionResult read = ReadAnimation(object, document, animationIds, animation);
        if (read.Failed())
        {
            return read;
        }
        FoldOrdinal(animation.Id, L"motion-animation-", found.MaxAnimationOrdinal);
        document.Animations.push_back(std::move(animation));
    }
    for (const std::string_view object : ExtractTopLevelObjects(text, "Effects"))
    {
        MotionTemplateDocumentEffectRecord effect;
        const MotionResult read = ReadEffect(object, document, effect);
        if (read.Failed())
        {
            return read;
        }
        FoldOrdinal(effect.Id, L"motion-effect-", found.MaxEffectOrdinal);
        document.Effects.push_back(std::move(effect));
    }
    // A second pass over the effects, made once all of them are in the document, so the check sees
    // the complete list whatever their order in the file. The lookup can be dereferenced because
    // ReadEffect refused effects without an existing owner.
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        const MotionResult references =
            ValidateMotionTemplateEffectReferences(document, effect, *FindDocumentNode(document, effect.NodeId));
        if (references.Failed())
        {
            // Keeps the message but replaces the error code, so the caller gets UnsupportedContent
            // as for other schema errors.
            return MotionFailure(MotionErrorCode::UnsupportedContent, references.Message);
        }
    }
    // Runs after the last record is added, because a record appended later would keep its raw
    // order number.
    NormalizeOrders(document);
    const MotionResult selection = NormalizeSelection(document);
    if (selection.Failed())
    {
        return selection;
    }
    if (ordinals != nullptr)
    {
        *ordinals = found;
    }
    // No check follows this point, so the caller's snapshot is replaced only by a complete
    // document.
    snapshot = std::move(document);
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion
