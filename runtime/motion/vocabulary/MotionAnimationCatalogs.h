#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The four fixed animation catalogs (storyboards, presets, directions, easings), the
// only vocabulary an animation's texts may take, and their lookups. Queries are
// trimmed and lower-cased (ASCII letters) and know no other aliases.
namespace Orvex::Native::Motion
{

const std::vector<MotionTemplateAnimationStoryboardDescriptor>& AnimationStoryboardCatalog();
const std::vector<MotionTemplateAnimationPresetDescriptor>& AnimationPresetCatalog();
const std::vector<MotionTemplateAnimationOptionDescriptor>& AnimationDirectionCatalog();
const std::vector<MotionTemplateAnimationOptionDescriptor>& AnimationEasingCatalog();

const MotionTemplateAnimationStoryboardDescriptor* FindAnimationStoryboardDescriptor(std::wstring_view text);
const MotionTemplateAnimationPresetDescriptor* FindAnimationPresetDescriptor(std::wstring_view text);

std::wstring NormalizeAnimationStoryboard(std::wstring_view text);
std::wstring NormalizeAnimationPresetId(std::wstring_view text);
std::wstring AnimationPresetDisplayName(std::wstring_view presetText);
std::wstring AnimationDefaultDirection(std::wstring_view presetText);
// "None" when no preset is found.
std::wstring AnimationDefaultEasing(std::wstring_view presetText);
bool AnimationPresetAllowedForStoryboard(std::wstring_view storyboardText, std::wstring_view presetText);
bool AnimationPresetAllowedForTarget(std::wstring_view presetText, const MotionTemplateDocumentNodeRecord& node);
// Every requested bit lies in the preset's AllowedProperties; an unknown preset allows
// nothing.
bool AnimationPresetAllowsProperty(std::wstring_view presetText, std::uint32_t bits);
std::wstring NormalizeAnimationDirection(std::wstring_view text);
std::wstring NormalizeAnimationEasing(std::wstring_view text);

} // namespace Orvex::Native::Motion
