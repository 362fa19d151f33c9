#pragma once

// The runtime's description of a motion source kind and, for a chosen template, of that
// template: its templates, natural size, data fields, chat bindings, audio buses and
// document. The configured source forms, checks and documents of the template-drawn
// kinds (motion template, widget, camera grid, platform chat, subtitle) read it.

#include "automation/src/sources/ConfiguredSourceModel.h"

#include "orvex/runtime/motion.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// An owned descriptor record, disposed with the object (and before each load).
class CommandMotionSourceDescriptor
{
public:
    CommandMotionSourceDescriptor() noexcept;
    ~CommandMotionSourceDescriptor();
    CommandMotionSourceDescriptor(const CommandMotionSourceDescriptor&) = delete;
    CommandMotionSourceDescriptor& operator=(const CommandMotionSourceDescriptor&) = delete;

    // The kind's descriptor for the template (none for an empty id); true when the
    // runtime described it. On failure every list reads as empty.
    bool Load(CommandRegistry& registry, SourceType kind, std::wstring_view templateId);

    const OrvexRuntimeMotionSourceDescriptor& Record() const noexcept { return record_; }
    std::span<const OrvexRuntimeMotionSourceOptionView> Templates() const noexcept;
    std::span<const OrvexRuntimeMotionSourceFieldView> Fields() const noexcept;
    std::span<const OrvexRuntimeMotionSourceOptionView> Bindings() const noexcept;
    std::span<const OrvexRuntimeMotionSourceOptionView> AudioBuses() const noexcept;
    // Whether an option's value equals the id exactly.
    static bool Lists(std::span<const OrvexRuntimeMotionSourceOptionView> options, std::wstring_view id);

private:
    void Reset() noexcept;
    OrvexRuntimeMotionSourceDescriptor record_;
};

// A template id of 1 to 512 characters that the runtime describes for the kind, with a
// name, and that the kind's template list offers.
bool LoadConfiguredTemplate(CommandRegistry& registry, SourceType kind, std::wstring_view templateId,
                            CommandMotionSourceDescriptor& descriptor);
// The same for a camera grid's guest info template, whose name may be empty.
bool LoadCameraGridTemplate(CommandRegistry& registry, std::wstring_view templateId,
                            CommandMotionSourceDescriptor& descriptor);
// The template has a data field of exactly that key.
bool CameraGridTemplateHasField(const CommandMotionSourceDescriptor& descriptor, std::wstring_view key);

// The template's natural size: a side of 0 counts as 1, larger sides stop at 8192.
std::pair<std::uint32_t, std::uint32_t> ConfiguredTemplateSize(const OrvexRuntimeMotionSourceDescriptor& descriptor) noexcept;
// Writes the size as "templateWidth" and "templateHeight"; with applyPlacement the new
// scene item takes that size at the origin.
void AppendConfiguredTemplateSize(const OrvexRuntimeMotionSourceDescriptor& descriptor, bool applyPlacement,
                                  ConfiguredSourceWrite& write);
// Loads the template and writes its size (a subtitle also its name and an empty package
// path); false when the template is refused.
bool PrepareConfiguredTemplateWrite(CommandRegistry& registry, SourceType kind, std::wstring_view templateId,
                                    bool applyPlacement, ConfiguredSourceWrite& write);

// The text without white space at either end.
std::wstring_view TrimSourceSettingText(std::wstring_view text) noexcept;
// "custom" in any letter case, once trimmed.
bool IsCustomSubtitleLanguage(std::wstring_view text) noexcept;
// 1 (or, for a custom code, 0) to 32 characters, each an ASCII letter, "_" or "-".
bool ValidSubtitleLanguageCode(std::wstring_view trimmed, bool allowEmpty) noexcept;

} // namespace Orvex::Native::Automation
