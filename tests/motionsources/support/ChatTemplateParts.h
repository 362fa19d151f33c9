/*
 * Fills template document records by plain assignment, so that a test states only the values it
 * cares about. Elements hang under a parent with the id layer-1, which is not built here.
 */
#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <cstdint>
#include <string>

// The parts the chat source tests build their templates from: an element of the first
// layer, optionally bound to a data field, and a text data field.
namespace Orvex::Tests::MotionSources
{

struct ChatElementBox
{
    double x = 10;
    double y = 10;
    double width = 200;
    double height = 50;
};

inline Native::Motion::MotionTemplateDocumentNodeRecord
ChatElement(std::wstring id, std::wstring kind, std::wstring dataFieldId = {}, ChatElementBox box = {})
{
    Native::Motion::MotionTemplateDocumentNodeRecord node;
    // Copied and not moved, because the id also serves as the name and the kind is needed again
    // for the default properties.
    node.Id = id;
    node.ParentId = L"layer-1";
    node.Name = id;
    node.Kind = Native::Motion::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = kind;
    node.X = box.x;
    node.Y = box.y;
    node.Width = box.width;
    node.Height = box.height;
    // The defaults depend on kind and size, so they are given the same box that sets the node's
    // width and height.
    node.Properties = Native::Motion::DefaultElementProperties(kind, box.width, box.height);
    node.DataFieldId = std::move(dataFieldId);
    return node;
}

inline Native::Motion::MotionTemplateDocumentDataFieldRecord ChatField(std::wstring id, std::wstring key,
                                                                       std::uint32_t order = 0)
{
    Native::Motion::MotionTemplateDocumentDataFieldRecord field;
    field.Id = std::move(id);
    field.Key = std::move(key);
    // Reads the field and not the parameter, which has just been moved from.
    field.Name = field.Key;
    field.Kind = L"Text";
    field.DefaultValue = L"template text";
    field.Order = order;
    return field;
}

} // namespace Orvex::Tests::MotionSources
