#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <string>
#include <vector>

// What the host and the motion graphics sources learn about one kind of motion source
// before they show its settings: the templates to choose from, the chosen template's
// size, document, data fields and custom events, the data keys a widget binds to and
// the fixed subtitle lists.
namespace Orvex::Native::Motion
{

struct MotionSourceOptionDescriptorRecord
{
    std::wstring Value;
    std::wstring Label;

    bool operator==(const MotionSourceOptionDescriptorRecord&) const = default;
};

struct MotionSourceFieldDescriptorRecord
{
    std::wstring Key;
    std::wstring Label;
    // "Text", "Image", "Color", "Number", "Boolean" or "Ticker".
    std::wstring Kind;
    std::wstring DefaultValue;
    std::uint32_t Reserved = 0;

    bool operator==(const MotionSourceFieldDescriptorRecord&) const = default;
};

struct MotionSourceEventDescriptorRecord
{
    std::wstring Id;
    std::wstring Name;

    bool operator==(const MotionSourceEventDescriptorRecord&) const = default;
};

struct MotionSourceDescriptorSnapshot
{
    std::uint32_t SourceType = 0;
    std::wstring SourceKind;
    std::wstring DisplayName;
    std::wstring TemplateName;
    std::uint32_t TemplateWidth = 1920;
    std::uint32_t TemplateHeight = 1080;
    std::uint32_t ItemLimit = 16;
    std::vector<MotionSourceOptionDescriptorRecord> Templates;
    std::vector<MotionSourceFieldDescriptorRecord> Fields;
    std::vector<MotionSourceOptionDescriptorRecord> DataBindings;
    std::vector<MotionSourceEventDescriptorRecord> Events;
    std::vector<MotionSourceOptionDescriptorRecord> Models;
    std::vector<MotionSourceOptionDescriptorRecord> AudioBuses;
    std::vector<MotionSourceOptionDescriptorRecord> Languages;
    bool HasDocument = false;
    MotionTemplateDocumentSnapshot Document;
    MotionResult Status;
};

} // namespace Orvex::Native::Motion
