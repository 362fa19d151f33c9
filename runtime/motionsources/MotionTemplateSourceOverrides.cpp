/*
 * Writes a source's element and effect overrides straight into the document snapshot it is handed.
 * Each element override looks up its node, then updates the matching property record or appends a
 * new one, and finally mirrors the geometry keys into the node's own fields. Effect overrides run
 * afterwards and carry text only. Lists are applied in order, so when two entries hit the same
 * target and key, the later text wins.
 */
#include "runtime/motionsources/MotionTemplateSourceOverrides.h"

#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Key = MotionTemplateElementPropertyKey;

// Consulted only when a property has to be appended; a record already in the document keeps its
// own kind. A key not listed here becomes text, so its Number and Boolean stay at 0 and false
// whatever the override says.
std::uint32_t ValueKindForKey(std::int32_t key)
{
    switch (key)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 27: case 28: case 30: case 31: case 34: case 35: case 38: case 39: case 54: case 56: case 57:
    case 59: case 62: case 66: case 71: case 72: case 73:
        return kMotionElementValueNumber;
    case 18: case 19: case 20: case 21: case 22: case 23: case 29: case 36: case 37: case 40: case 41:
    case 45: case 46: case 52: case 53: case 69: case 81: case 82: case 83: case 84:
        return kMotionElementValueBoolean;
    default:
        return kMotionElementValueText;
    }
}

MotionTemplateElementPropertyRecord* FindProperty(MotionTemplateDocumentNodeRecord& node, std::int32_t key)
{
    for (MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (static_cast<std::int32_t>(property.Key) == key)
        {
            return &property;
        }
    }
    return nullptr;
}

// The node's current value is the fallback, so unreadable text leaves the geometry as it was.
// Width and height are clamped after parsing: "-20" gives 0, and so does unreadable text on a node
// whose width was already negative.
void MoveNodeGeometry(MotionTemplateDocumentNodeRecord& node, std::int32_t key, std::wstring_view value)
{
    switch (key)
    {
    case 1:
        node.X = ParseTemplateOverrideNumber(value, node.X);
        break;
    case 2:
        node.Y = ParseTemplateOverrideNumber(value, node.Y);
        break;
    case 4:
        node.Width = std::max(ParseTemplateOverrideNumber(value, node.Width), 0.0);
        break;
    case 5:
        node.Height = std::max(ParseTemplateOverrideNumber(value, node.Height), 0.0);
        break;
    case 8:
        node.RotationDegrees = ParseTemplateOverrideNumber(value, node.RotationDegrees);
        break;
    default:
        break;
    }
}

} // namespace

double ParseTemplateOverrideNumber(std::wstring_view text, double fallback)
{
    const std::optional<double> number = ParseElementPropertyNumber(text);
    // The finiteness test keeps infinity and NaN out of node geometry and property numbers.
    return number && std::isfinite(*number) ? *number : fallback;
}

void UpdateElementPropertyValue(MotionTemplateElementPropertyRecord& property, std::wstring_view text)
{
    if (property.ValueKind == kMotionElementValueBoolean)
    {
        if (const std::optional<bool> flag = ParseElementPropertyBool(text))
        {
            property.Boolean = *flag;
        }
    }
    else if (property.ValueKind == kMotionElementValueNumber)
    {
        property.Number = ParseTemplateOverrideNumber(text, property.Number);
    }
    // Stored even when parsing failed, so text and number can differ: a number property of 12
    // given "abc" keeps 12 but now reads "abc".
    property.Text = std::wstring(text);
}

void ApplySourceLevelMotionTemplateOverrides(MotionTemplateDocumentSnapshot& document,
                                             const MotionTemplateSettings& settings)
{
    for (const MotionTemplateElementPropertyOverride& change : settings.elementOverrides)
    {
        // Takes the first node with this id; a further node with the same id stays untouched.
        const auto node = std::find_if(document.Nodes.begin(), document.Nodes.end(),
                                       [&](const MotionTemplateDocumentNodeRecord& n) { return n.Id == change.nodeId; });
        if (node == document.Nodes.end())
        {
            continue;
        }
        if (MotionTemplateElementPropertyRecord* property = FindProperty(*node, change.key))
        {
            UpdateElementPropertyValue(*property, change.value);
        }
        else
        {
            MotionTemplateElementPropertyRecord added;
            added.Key = static_cast<Key>(change.key);
            // The kind must be set before the update below, which branches on it to choose the
            // field to fill.
            added.ValueKind = ValueKindForKey(change.key);
            added.Text.clear();
            added.Number = 0.0;
            added.Boolean = false;
            UpdateElementPropertyValue(added, change.value);
            node->Properties.push_back(std::move(added));
        }
        // Needed for updated and appended properties alike, because the node holds its geometry
        // apart from its property list.
        MoveNodeGeometry(*node, change.key, change.value);
    }
    for (const MotionTemplateEffectPropertyOverride& change : settings.effectOverrides)
    {
        const auto effect =
            std::find_if(document.Effects.begin(), document.Effects.end(),
                         [&](const MotionTemplateDocumentEffectRecord& e) { return e.Id == change.effectId; });
        if (effect == document.Effects.end())
        {
            continue;
        }
        const auto property =
            std::find_if(effect->Properties.begin(), effect->Properties.end(), [&](const MotionTemplateEffectPropertyRecord& p) {
                return static_cast<std::int32_t>(p.Key) == change.key;
            });
        if (property != effect->Properties.end())
        {
            property->Text = change.value;
        }
        else
        {
            // A later override of the same effect and key finds this new entry and replaces its
            // text, so no duplicate is added.
            effect->Properties.push_back({static_cast<MotionTemplateEffectPropertyKey>(change.key), change.value});
        }
    }
}

} // namespace Orvex::Native::Motion::Sources
