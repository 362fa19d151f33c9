#pragma once

// The kind-specific properties of saved scene transitions (move, stinger, shader and
// browser) as the typed transition editors name them: one ordered table of keys,
// value forms, bounds and choices, the rule that tells when each is in effect, and
// the classifiers of the editor commands with the check of a desktop editor's draft.

#include "orvex/automation/automation.h"
#include "orvex/runtime/core_domain.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Orvex::Native::Automation
{

// 0 number, 1 integer, 2 boolean, 3 colour text, 4 choice (its index in the list).
enum class SavedTransitionValueKind : std::uint32_t
{
    Number = 0,
    Integer = 1,
    Boolean = 2,
    Text = 3,
    Choice = 4,
};

struct SavedTransitionProperty
{
    const char* key;
    const wchar_t* wideKey;
    // The transition kind that has it: 5 move, 6 stinger, 9 shader, 10 browser.
    std::uint32_t kind;
    // 0 to 19; see SavedTransitionPropertyApplies.
    std::uint32_t rule;
    SavedTransitionValueKind valueKind;
    double minimum;
    double maximum;
    // A choice's value is its index; an empty entry is a reserved index.
    std::span<const std::wstring_view> choices;
};

std::span<const SavedTransitionProperty> SavedTransitionProperties() noexcept;

// Calls visitor(property) once per row, in table order.
template <typename Visitor> void VisitSavedTransitionProperties(Visitor&& visitor)
{
    for (const SavedTransitionProperty& property : SavedTransitionProperties())
    {
        visitor(property);
    }
}

// The values of a saved transition that the rules read; choices are indexes.
struct SavedTransitionRuleState
{
    std::uint32_t kind = 0;
    std::uint32_t moveAppearingPosition = 0;
    std::uint32_t moveDisappearingPosition = 0;
    std::uint32_t shaderPreset = 0;
    std::uint32_t stingerPointType = 0;
    bool stingerTrackMatteEnabled = false;
    bool browserUseCustomFrameRate = false;
    bool browserTrackMatteEnabled = false;
    std::uint32_t browserTransitionPointType = 0;
    bool browserControlAudioViaMixer = false;
};

// The transition is of the property's kind and the property's rule holds on it; a rule
// above 19 never holds.
bool SavedTransitionPropertyApplies(const SavedTransitionProperty& property,
                                    const SavedTransitionRuleState& transition) noexcept;

// The kind texts 0 (empty) to 10 and the direction texts 0 (empty) to 4; empty beyond.
std::wstring_view SavedTransitionKindChoice(std::uint32_t index) noexcept;
std::wstring_view SavedTransitionDirectionChoice(std::uint32_t index) noexcept;

// The twelve create and update editors: their kind (5, 6, 8, 9 or 10; 0 for the generic
// editors and any other command) and whether they create.
std::uint32_t SavedTransitionEditorKind(std::uint32_t commandId) noexcept;
bool IsSavedTransitionEditorWrite(std::uint32_t commandId) noexcept;
bool CreatesSavedTransition(std::uint32_t commandId) noexcept;

// The first setting of the source under the key, or null.
const OrvexRuntimeCoreSourceSettingView* SavedTransitionSourceSetting(const OrvexRuntimeCoreSourceView& source,
                                                                      std::wstring_view key) noexcept;
// The source's "filePath" text when the source is of the type; an empty view otherwise.
OrvexRuntimeTextView SavedTransitionSourcePath(const OrvexRuntimeCoreSourceView& source,
                                               std::uint32_t sourceType) noexcept;

// A whole transition as the desktop host's editors send it: operation 82 to create,
// 83 to update, the kind of the editor (or a kind without an editor of its own for
// the generic ones), a name, the collection and no setting list.
bool ValidateDesktopSavedTransitionDraft(std::uint32_t commandId,
                                         const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;

// The rule of a finished editor or read payload (operation 145) against the active
// collection: the target is absent for a creation and 1 to 512 characters otherwise;
// a read carries no settings, an edit 1 to 29.
bool ValidateSavedTransitionEditorPayload(std::uint32_t commandId,
                                          const OrvexAutomationCoreDomainMutationPayload& payload,
                                          std::wstring_view collection);

} // namespace Orvex::Native::Automation
