#pragma once

// What the command families of the workspace command model share: the context of one
// field list, the payload under construction with its readers and storage, and the
// family entry points the two dispatches call in their order.

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceSnapshot.h"

#include "orvex/runtime/core_edits.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

struct FieldContext
{
    CommandRegistry& registry;
    std::uint32_t commandId;
    const std::wstring& collectionId;
    // Read once, by the dispatch, before the families that offer workspace items.
    std::unique_ptr<Snapshot> snapshot;
    // The collection is at the Pro level.
    bool pro = false;
    CommandFieldList fields;

    const OrvexRuntimeCoreDomainSnapshot& View() const noexcept { return snapshot->View(); }
};

// The payload of one call. Texts, lists and setting records live here until the sink
// returns. Readers that meet a value of the wrong JSON type where a number or a
// boolean belongs, or a text cut short by U+0000, mark the payload refused: Finish
// then reports "assistant.workspace.invalid" instead of handing it over.
class PayloadBuilder
{
public:
    PayloadBuilder(CommandRegistry& registry, std::uint32_t commandId, const CommandParameters& parameters,
                   const CommandPayloadSink& sink, std::wstring& error, std::wstring_view collectionId);

    CommandRegistry& registry;
    const std::uint32_t commandId;
    const CommandParameters& parameters;
    const std::wstring collectionId;

    OrvexAutomationCoreDomainMutationPayload& Record() noexcept;

    // The members by their model names over the record's layout.
    void SetFlag(std::uint32_t value) noexcept;
    void SetInteger(int index, std::uint32_t value) noexcept;
    void SetListAction(std::uint32_t value) noexcept;
    void SetCreateTransform(double x, double y, double width, double height, double fifth) noexcept;
    // index 1 is the first identifier text, 2 the collection text, 3 to 9 the others.
    void SetText(int index, std::wstring_view text);
    void SetText(int index, const char16_t* stored) noexcept;
    void AddIdentifier(std::wstring_view text);

    // Absent or not a JSON string: the empty text.
    std::wstring ReadText(std::string_view key) const;
    // Throws std::out_of_range when absent.
    double ReadRequiredNumber(std::string_view key);
    // The low 32 bits of a JSON integer; 0 when absent.
    std::uint32_t ReadInteger(std::string_view key);
    // Throws std::out_of_range when absent.
    bool ReadRequiredBoolean(std::string_view key);
    bool ReadOptionalBoolean(std::string_view key, bool absent) const;
    bool Has(std::string_view key) const noexcept;
    // Null when absent; else the stored text (empty for another JSON type).
    const char16_t* ReadOptionalText(std::string_view key);

    // A stored UTF-16 copy; a text with U+0000 marks the payload refused.
    const char16_t* Store(std::wstring_view text);
    OrvexRuntimeCoreSourceSettingArg& AppendSetting(std::wstring_view name, std::uint32_t kind);
    void MarkInvalid() noexcept { invalid_ = true; }

    // Resolves the key into the error text; false.
    bool Refuse(std::wstring_view key);
    // Hands the payload over once (or refuses a marked one); clears the error text.
    bool Finish();
    // Hands over a payload of another kind whose record the caller filled, its texts
    // stored here; clears the error text.
    bool FinishRecord(std::uint32_t kind, const void* record, std::size_t size);
    // The general tail: target, second and name texts become the first three texts.
    bool Tail(std::wstring_view target, std::wstring_view second, std::wstring_view name);

private:
    const CommandPayloadSink& sink_;
    std::wstring& error_;
    OrvexAutomationCommandPayload payload_{};
    std::deque<std::u16string> texts_;
    std::vector<const char16_t*> identifiers_;
    std::vector<OrvexRuntimeCoreSourceSettingArg> settings_;
    bool invalid_ = false;
};

// UTF-8 to wide text; throws std::invalid_argument("Invalid workspace text").
std::wstring Wide(std::string_view utf8);

// Scene and source list commands, the general section and the scene activation.
bool SceneTargetScene(const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId) noexcept;
bool SceneCanActivate(const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId) noexcept;
bool SceneActivationFields(FieldContext& context);
void GeneralSectionFields(FieldContext& context);
std::optional<bool> SceneActivationPayload(PayloadBuilder& builder);
bool GeneralSectionPayload(PayloadBuilder& builder, std::wstring second = {});

// Source settings and placement options, appended after the general target field.
struct PlacementOptionRow
{
    std::uint32_t commandId;
    std::uint32_t operation;
    const wchar_t* labelKey;
    std::vector<const wchar_t*> choices;
};
const PlacementOptionRow* PlacementOption(std::uint32_t commandId) noexcept;
bool IsInstanceCommand(std::uint32_t commandId) noexcept;
bool IsSourceAddressedCommand(std::uint32_t commandId) noexcept;
bool InlineTextSource(const OrvexRuntimeCoreSourceView& source) noexcept;
void PlacementFields(FieldContext& context);
// False when refused.
bool PlacementPayload(PayloadBuilder& builder, std::wstring& second);

// The transition, guest and replay transition sound commands.
bool TransitionSoundFields(FieldContext& context);
std::optional<bool> TransitionSoundPayload(PayloadBuilder& builder);

// Layouts, action cards, preview guides.
bool PreviewGuideFields(FieldContext& context);
std::optional<bool> PreviewGuidePayload(PayloadBuilder& builder);
bool WorkspaceLayoutFields(FieldContext& context);
std::optional<bool> WorkspaceLayoutPayload(PayloadBuilder& builder);

// Draw sources and their presets; scene zoom sources.
struct SceneZoomControlRow
{
    std::uint32_t kind;
    double step;
    bool usesPosition;
};
// 0 clear, 1 undo, 2 redo, 3 preset list, 4 create, 5 update, 6 apply, 7 remove.
std::optional<std::uint32_t> DrawSourceControl(std::uint32_t commandId) noexcept;
std::optional<SceneZoomControlRow> SceneZoomControl(std::uint32_t commandId) noexcept;
std::set<std::wstring> DrawWorkflowSources(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId);
bool DrawSourceSupportsHistory(const OrvexRuntimeCoreSourceView& source);
bool DrawZoomFields(FieldContext& context);
std::optional<bool> DrawZoomPayload(PayloadBuilder& builder);

// Scene references and the Normal-mode placements.
bool SceneReferenceFields(FieldContext& context);
std::optional<bool> SceneReferencePayload(PayloadBuilder& builder);

// Scene tabs: the action code of each command, 0 to 9.
std::optional<std::uint32_t> SceneTabAction(std::uint32_t commandId) noexcept;
bool SceneTabColor(std::wstring_view text) noexcept;
bool SceneTabFields(FieldContext& context);
std::optional<bool> SceneTabPayload(PayloadBuilder& builder);

// Virtual sets and multilayer sources: the layered action code of a command (0 for
// none) and whether it addresses one layer.
std::uint32_t LayeredAction(std::uint32_t commandId) noexcept;
bool EditsLayer(std::uint32_t commandId) noexcept;
const OrvexRuntimeCoreSourceView* LayeredPresetSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                      const OrvexRuntimeCoreSceneItemView& item) noexcept;
bool LayeredSourceFields(FieldContext& context);
std::optional<bool> LayeredSourcePayload(PayloadBuilder& builder);

// Overlay and underlay channels. Lane 0 is the overlay, 1 the underlay.
struct SceneChannelControl
{
    std::uint32_t commandId;
    std::uint32_t operation;
    std::uint32_t action;
    std::uint32_t lane;
};
const SceneChannelControl* FindSceneChannelControl(std::uint32_t commandId) noexcept;
std::vector<LocalControlCommandOption> SceneChannelMoveChoices();
bool SceneChannelSceneAvailable(const OrvexRuntimeCoreDomainSnapshot& snapshot, const SceneChannelControl& control,
                                const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId,
                                bool ignoreAddRules);
bool SceneChannelFields(FieldContext& context);
std::optional<bool> SceneChannelPayload(PayloadBuilder& builder);

// Dynamic source groups, scene groups and smart views.
bool DynamicSourceGroupFields(FieldContext& context);
bool GroupSmartViewFields(FieldContext& context);
std::optional<bool> DynamicSourceGroupPayload(PayloadBuilder& builder);
std::optional<bool> GroupSmartViewPayload(PayloadBuilder& builder);

// Output marking: the manual mark commands (operation 153) and the saved mark
// sessions (operation 154).
bool OutputMarkingFields(FieldContext& context);
std::optional<bool> OutputMarkingPayload(PayloadBuilder& builder);

// The transition board's rules, switch and archive (operation 144).
bool IsTransitionBoardCommand(std::uint32_t commandId) noexcept;
bool TransitionBoardFields(FieldContext& context);
std::optional<bool> TransitionBoardPayload(PayloadBuilder& builder);

// The seven controls of one saved transition, and the T-bar's release and cancel.
bool SavedTransitionControl(std::uint32_t commandId) noexcept;
bool TransitionBarRelease(std::uint32_t commandId) noexcept;
// 5 run, 6 quick run, 7 T-bar, 3 release, 4 cancel; 0 for the others.
std::uint32_t SavedTransitionStudioAction(std::uint32_t commandId) noexcept;
bool SavedTransitionControlFields(FieldContext& context);
std::optional<bool> SavedTransitionControlPayload(PayloadBuilder& builder);

// Trigger rules (operations 168 and 169) and the trigger vocabularies: each row's
// text is both a choice's value and its label.
struct TriggerVocabularyRow
{
    std::wstring_view text;
    std::uint32_t value;
};
struct ApplicationTriggerEvent
{
    const wchar_t* key;
    const wchar_t* group;
    const wchar_t* event;
};
const std::vector<TriggerVocabularyRow>& TriggerScopeKinds();
const std::vector<TriggerVocabularyRow>& TriggerEventKinds();
const std::vector<ApplicationTriggerEvent>& ApplicationTriggerCatalog();
// The collection's scenes as "Scene / <name>" target choices; their names by id.
std::map<std::wstring, std::wstring> AppendTriggerSceneTargets(const FieldContext& context,
                                                               LocalControlCommandField& field);
// Every source name of the workspace by source id.
std::map<std::wstring, std::wstring> SourceNamesById(const OrvexRuntimeCoreDomainSnapshot& snapshot);
bool IsTriggerRuleCommand(std::uint32_t commandId) noexcept;
bool TriggerRuleFields(FieldContext& context);
std::optional<bool> TriggerRulePayload(PayloadBuilder& builder);

// Automatic switchers (operations 164 to 167) and the fields of starting one.
bool AutoSwitcherFields(FieldContext& context);
std::optional<bool> AutoSwitcherPayload(PayloadBuilder& builder);

// Shortcut bindings (operation 171) and templates (172); binding edits and template
// requests travel as payload kinds 34 and 35.
// A command open to local controls (0x01) and to shortcuts (0x80) that no more than an
// operator's origin (kind word 2) may start.
bool ShortcutCommandAssignable(const OrvexAutomationCommandDescriptor& command) noexcept;
bool ShortcutFields(FieldContext& context);
std::optional<bool> ShortcutPayload(PayloadBuilder& builder);

// Trigger actions (operation 170), with the action kinds in their offered order.
const std::vector<TriggerVocabularyRow>& TriggerActionKinds();
bool IsTriggerActionCommand(std::uint32_t commandId) noexcept;
bool TriggerActionFields(FieldContext& context);
std::optional<bool> TriggerActionPayload(PayloadBuilder& builder);

// Output profiles (operations 147 to 152, 155 to 157, 160 and 161).
bool OutputProfileFields(FieldContext& context);
std::optional<bool> OutputProfilePayload(PayloadBuilder& builder);

// Render profiles (operation 158) and component presets (159).
bool RenderPresetFields(FieldContext& context);
std::optional<bool> RenderPresetPayload(PayloadBuilder& builder);

// The saved transition editors and the read of one transition (operation 145).
bool SavedTransitionEditorFields(FieldContext& context);
std::optional<bool> SavedTransitionEditorPayload(PayloadBuilder& builder);

} // namespace Orvex::Native::Automation
