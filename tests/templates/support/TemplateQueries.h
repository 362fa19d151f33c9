#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Reading a built template document in the family tests: nodes by name, their typed
// properties, effects, fields, animations and boxes.
namespace Orvex::Tests::Templates
{

using Document = Native::Motion::MotionTemplateDocumentSnapshot;
using Node = Native::Motion::MotionTemplateDocumentNodeRecord;
using ElementKey = Native::Motion::MotionTemplateElementPropertyKey;
using EffectKey = Native::Motion::MotionTemplateEffectPropertyKey;

// ASCII for test messages; any other character shows as '?'.
inline std::string Narrow(std::wstring_view text)
{
    std::string narrow;
    for (const wchar_t c : text)
    {
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

// The first node of the name; null when none.
inline const Node* Named(const Document& d, std::wstring_view name)
{
    const auto found = std::find_if(d.Nodes.begin(), d.Nodes.end(), [name](const Node& n) { return n.Name == name; });
    return found == d.Nodes.end() ? nullptr : &*found;
}

inline std::vector<std::wstring> ElementNames(const Document& d)
{
    std::vector<std::wstring> names;
    for (const Node& node : d.Nodes)
    {
        if (node.Kind == Native::Motion::MotionTemplateDocumentNodeKind::Element)
        {
            names.push_back(node.Name);
        }
    }
    return names;
}

inline const Native::Motion::MotionTemplateElementPropertyRecord* PropertyOf(const Node& node, ElementKey key)
{
    const auto found =
        std::find_if(node.Properties.begin(), node.Properties.end(), [key](const auto& p) { return p.Key == key; });
    return found == node.Properties.end() ? nullptr : &*found;
}

// "<absent>" for a property the node lacks.
inline std::wstring TextOf(const Node& node, ElementKey key)
{
    const auto* property = PropertyOf(node, key);
    return property == nullptr ? L"<absent>" : property->Text;
}

// NaN for a property the node lacks.
inline double NumberOf(const Node& node, ElementKey key)
{
    const auto* property = PropertyOf(node, key);
    return property == nullptr ? NAN : property->Number;
}

// A text wraps unless its word wrap is set off.
inline bool Wraps(const Node& node)
{
    const auto* property = PropertyOf(node, ElementKey::WordWrap);
    return property == nullptr || property->Boolean;
}

// The text of the first effect of the kind on the node: "<none>" without such an
// effect, "<absent>" when the effect lacks the property.
inline std::wstring EffectText(const Document& d, std::wstring_view nodeId, std::wstring_view kind, EffectKey key)
{
    for (const auto& e : d.Effects)
    {
        if (e.NodeId == nodeId && e.Kind == kind)
        {
            for (const auto& p : e.Properties)
            {
                if (p.Key == key)
                {
                    return p.Text;
                }
            }
            return L"<absent>";
        }
    }
    return L"<none>";
}

inline std::vector<std::wstring> FieldKeys(const Document& d)
{
    std::vector<std::wstring> keys;
    for (const auto& f : d.DataFields)
    {
        keys.push_back(f.Key);
    }
    return keys;
}

inline std::size_t CountStoryboard(const Document& d, std::wstring_view storyboard)
{
    return static_cast<std::size_t>(std::count_if(d.Animations.begin(), d.Animations.end(),
                                                  [storyboard](const auto& a) { return a.Storyboard == storyboard; }));
}

struct Box
{
    const wchar_t* Name;
    double X, Y, Width, Height;
};

// Each named node has the box, and its typed properties carry the same geometry.
inline void ExpectBoxes(const Document& d, std::initializer_list<Box> boxes)
{
    for (const Box& box : boxes)
    {
        SCOPED_TRACE(Narrow(box.Name));
        const Node* node = Named(d, box.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->X, box.X, 1e-9);
        EXPECT_NEAR(node->Y, box.Y, 1e-9);
        EXPECT_NEAR(node->Width, box.Width, 1e-9);
        EXPECT_NEAR(node->Height, box.Height, 1e-9);
        EXPECT_EQ(NumberOf(*node, ElementKey::X), node->X);
        EXPECT_EQ(NumberOf(*node, ElementKey::Y), node->Y);
        EXPECT_EQ(NumberOf(*node, ElementKey::Width), node->Width);
        EXPECT_EQ(NumberOf(*node, ElementKey::Height), node->Height);
    }
}

} // namespace Orvex::Tests::Templates
