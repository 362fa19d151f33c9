/*
 * Turns a private copy of a motion document, or of the changes to one, into flat arrays and text
 * views that the host reads through a record. An apply function checks the record, copies the
 * model from the session into a heap owner, fills the record from that owner and hands the owner
 * over last. The arrays are completed before their addresses go into the record, because a later
 * append could move them. A delta is first rebuilt as a document and sent through the snapshot
 * path, so both records view nodes, effects, data fields and animations the same way.
 */
#include "runtime/abi/views/MotionDocumentView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr const wchar_t* kSnapshotContract = L"Motion template document snapshot output did not match the MT1 ABI contract.";
constexpr const wchar_t* kDeltaContract = L"Motion template document delta output did not match the MT3 ABI contract.";

// A paused preview clock reads 3 whatever the state; playing (1) and paused (2) pass,
// every other state reads as stopped.
std::uint32_t PreviewStateView(bool clockPaused, std::int32_t state) noexcept
{
    // The pause test comes first, so a paused clock with state 1 gives 3, not 1. Otherwise state 2
    // gives 2, and states such as 5 or -1 give 0.
    if (clockPaused)
    {
        return 3;
    }
    return state == 1 || state == 2 ? static_cast<std::uint32_t>(state) : 0u;
}

// Layers, elements and groups pass; any other stored kind reads as an element.
std::uint32_t NodeKindView(Motion::MotionTemplateDocumentNodeKind kind) noexcept
{
    // Kinds 1 to 3 keep their value, while 0 or 7 gives 2. A negative kind would wrap to a large
    // unsigned number and also fall back to 2.
    const auto value = static_cast<std::uint32_t>(kind);
    return value >= 1 && value <= 3 ? value : 2u;
}

// Starts a view zeroed, so a member the caller does not set reads as 0 or null, and stamps it with
// the size of its own type.
template <typename View> View SizedView()
{
    View view{};
    view.size = sizeof(View);
    return view;
}

// Keeps the order of the texts. The characters belong to the text scope open at the time of the
// call, so the caller must have one open and keep its owner alive as long as the views.
std::vector<OrvexRuntimeTextView> TextViews(const std::vector<std::wstring>& texts)
{
    std::vector<OrvexRuntimeTextView> views;
    views.reserve(texts.size());
    for (const std::wstring& text : texts)
    {
        views.push_back(MakeTextView(text));
    }
    return views;
}

// Adds one node view and puts its properties in a list shared by the whole document. The
// properties of one node stay next to each other, in node order, and are tied to it by id rather
// than by index or pointer.
void AppendNode(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentNodeRecord& node)
{
    auto view = SizedView<OrvexRuntimeMotionTemplateDocumentNodeView>();
    view.id = MakeTextView(node.Id);
    view.parentId = MakeTextView(node.ParentId);
    view.name = MakeTextView(node.Name);
    view.kind = NodeKindView(node.Kind);
    view.zIndex = static_cast<std::int32_t>(node.ZIndex);
    view.visible = Flag(node.Visible);
    view.locked = Flag(node.Locked);
    view.x = node.X;
    view.y = node.Y;
    view.width = node.Width;
    view.height = node.Height;
    view.rotationDegrees = node.RotationDegrees;
    view.elementKind = MakeTextView(node.ElementKind);
    view.dataFieldId = MakeTextView(node.DataFieldId);
    owner.nodes.push_back(view);
    for (const Motion::MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        auto propertyView = SizedView<OrvexRuntimeMotionTemplateElementPropertyView>();
        propertyView.nodeId = view.id;
        propertyView.key = static_cast<std::uint32_t>(property.Key);
        propertyView.valueKind = property.ValueKind;
        propertyView.text = MakeTextView(property.Text);
        propertyView.number = property.Number;
        propertyView.boolean = Flag(property.Boolean);
        owner.elementProperties.push_back(propertyView);
    }
}

// Works like AppendNode: the effect's properties go to a shared list, each carrying the effect's
// id so that the host can match them.
void AppendEffect(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentEffectRecord& effect)
{
    auto view = SizedView<OrvexRuntimeMotionTemplateDocumentEffectView>();
    view.id = MakeTextView(effect.Id);
    view.nodeId = MakeTextView(effect.NodeId);
    view.name = MakeTextView(effect.Name);
    view.kind = MakeTextView(effect.Kind);
    view.order = effect.Order;
    view.enabled = Flag(effect.Enabled);
    owner.effects.push_back(view);
    for (const Motion::MotionTemplateEffectPropertyRecord& property : effect.Properties)
    {
        auto propertyView = SizedView<OrvexRuntimeMotionTemplateEffectPropertyView>();
        propertyView.effectId = view.id;
        propertyView.key = static_cast<std::uint32_t>(property.Key);
        propertyView.text = MakeTextView(property.Text);
        owner.effectProperties.push_back(propertyView);
    }
}

void AppendDataField(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentDataFieldRecord& field)
{
    auto view = SizedView<OrvexRuntimeMotionTemplateDocumentDataFieldView>();
    view.id = MakeTextView(field.Id);
    view.key = MakeTextView(field.Key);
    view.name = MakeTextView(field.Name);
    view.kind = MakeTextView(field.Kind);
    view.defaultValue = MakeTextView(field.DefaultValue);
    view.sourceName = MakeTextView(field.SourceName);
    view.order = field.Order;
    view.runtimeVisible = Flag(field.RuntimeVisible);
    view.exposed = Flag(field.Exposed);
    owner.dataFields.push_back(view);
}

// The parameters the animation's preset defines, each with the animation's own value or
// the preset's default.
std::vector<OrvexRuntimeMotionAnimationParameterView>
ParameterViews(const Motion::MotionTemplateDocumentAnimationRecord& animation)
{
    // The preset decides which parameters are listed, so a value the animation holds for some
    // other parameter does not appear. A count of 0 skips the loop and returns an empty list.
    const auto [descriptors, count] = Motion::MotionAnimationParameters(animation.PresetId);
    std::vector<OrvexRuntimeMotionAnimationParameterView> views;
    views.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
    {
        const Motion::MotionAnimationParameterDescriptor& descriptor = descriptors[index];
        auto view = SizedView<OrvexRuntimeMotionAnimationParameterView>();
        view.key = MakeTextView(std::wstring(descriptor.Name));
        view.labelKey = MakeTextView(std::wstring(descriptor.LabelKey));
        view.minimum = descriptor.Minimum;
        view.maximum = descriptor.Maximum;
        view.valueKind = static_cast<std::uint32_t>(descriptor.ValueType);
        const std::optional<double> value = Motion::ReadMotionAnimationParameter(animation, descriptor);
        // With a default of 0.5 and no value of its own, the animation reports 0.5 with hasValue
        // clear; an own value of 0.5 reports the same number with hasValue set. The flag is what
        // tells the two apart.
        view.value = value.value_or(descriptor.DefaultValue);
        view.hasValue = Flag(value.has_value());
        views.push_back(view);
    }
    return views;
}

void AppendAnimation(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentAnimationRecord& animation)
{
    auto view = SizedView<OrvexRuntimeMotionTemplateDocumentAnimationView>();
    view.id = MakeTextView(animation.Id);
    view.targetNodeId = MakeTextView(animation.TargetNodeId);
    view.storyboard = MakeTextView(animation.Storyboard);
    view.presetId = MakeTextView(animation.PresetId);
    view.displayName = MakeTextView(animation.DisplayName);
    view.direction = MakeTextView(animation.Direction);
    view.easing = MakeTextView(animation.Easing);
    view.order = animation.Order;
    view.delaySeconds = animation.DelaySeconds;
    view.durationSeconds = animation.DurationSeconds;
    view.speed = animation.Speed;
    view.enabled = Flag(animation.Enabled);
    view.reverse = Flag(animation.Reverse);
    view.hasStartKeyframe = Flag(animation.HasStartKeyframe);
    view.hasEndKeyframe = Flag(animation.HasEndKeyframe);
    // The outer list was reserved, so earlier arrays do not move.
    const std::vector<OrvexRuntimeMotionAnimationParameterView>& parameters =
        owner.parameters.emplace_back(ParameterViews(animation));
    // The view stores the address of the inner array's elements, so that array must already be in
    // the owner and must not grow afterwards. The copy pushed into the animation list points at
    // the same elements.
    view.parameters = DataOrNull(parameters);
    view.parameterCount = parameters.size();
    owner.animations.push_back(view);
}

OrvexRuntimeMotionTemplateAnimationOptionView OptionView(const Motion::MotionTemplateAnimationOptionDescriptor& option)
{
    auto view = SizedView<OrvexRuntimeMotionTemplateAnimationOptionView>();
    view.id = MakeTextView(option.Id);
    // The label is looked up while the record is filled, so a later change of interface language
    // does not alter a view that already exists.
    view.displayName = MakeTextView(UiMessage(option.LocalizationKey));
    return view;
}

// Adds the storyboard, preset, direction and easing choices that came with the document copy. The
// delta path sets none of these catalogs and takes none of the resulting arrays.
void AppendCatalogs(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentSnapshot& document)
{
    for (const Motion::MotionTemplateAnimationStoryboardDescriptor& storyboard : document.StoryboardCatalog)
    {
        auto view = SizedView<OrvexRuntimeMotionTemplateAnimationStoryboardView>();
        view.id = MakeTextView(storyboard.Name);
        view.displayName = MakeTextView(UiMessage(storyboard.LocalizationKey));
        // The kind becomes one of two separate bits: 2 gives 2, and 1, 0 or 3 gives 1. A preset's
        // mask below is passed on unchanged, so a preset mask of 3 has a bit in common with both.
        view.storyboardMask = storyboard.Kind == 2 ? 2u : 1u;
        owner.storyboards.push_back(view);
    }
    for (const Motion::MotionTemplateAnimationPresetDescriptor& preset : document.PresetCatalog)
    {
        auto view = SizedView<OrvexRuntimeMotionTemplateAnimationPresetView>();
        view.id = MakeTextView(preset.Id);
        view.displayName = MakeTextView(UiMessage(preset.DisplayNameKey));
        view.category = MakeTextView(UiMessage(preset.CategoryKey));
        view.targetElementKind = MakeTextView(preset.RequiredElementKind);
        view.defaultDirection = MakeTextView(preset.DefaultDirection);
        view.defaultEasing = MakeTextView(preset.DefaultEasing);
        view.storyboardMask = static_cast<std::uint32_t>(preset.AllowedStoryboardKinds);
        view.defaultDurationSeconds = preset.DefaultDurationSeconds;
        view.catalogFlag = Flag(preset.Preferred);
        view.propertyMask = preset.AllowedProperties;
        owner.presets.push_back(view);
    }
    for (const Motion::MotionTemplateAnimationOptionDescriptor& option : document.DirectionCatalog)
    {
        owner.directionOptions.push_back(OptionView(option));
    }
    for (const Motion::MotionTemplateAnimationOptionDescriptor& option : document.EasingCatalog)
    {
        owner.easingOptions.push_back(OptionView(option));
    }
}

// Empties the arrays so that filling an owner twice does not append to the first result. The
// document copy stays, being the input. Array pointers in a record filled earlier from this owner
// are no longer valid after this.
void ClearViews(OwnedMotionDocumentSnapshot& owner)
{
    owner.selectedNodeIds.clear();
    owner.nodes.clear();
    owner.elementProperties.clear();
    owner.effects.clear();
    owner.effectProperties.clear();
    owner.dataFields.clear();
    owner.animations.clear();
    owner.parameters.clear();
    owner.storyboards.clear();
    owner.presets.clear();
    owner.directionOptions.clear();
    owner.easingOptions.clear();
}

// Sizes the lists before the helpers append to them. Nested properties have to be added up first:
// nodes with 3, 0 and 2 properties need 5 places in the shared list. The parameter list gets one
// place per animation, even for an animation whose array will be empty.
void Reserve(OwnedMotionDocumentSnapshot& owner, const Motion::MotionTemplateDocumentSnapshot& document)
{
    std::size_t nodeProperties = 0;
    for (const Motion::MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        nodeProperties += node.Properties.size();
    }
    std::size_t effectProperties = 0;
    for (const Motion::MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        effectProperties += effect.Properties.size();
    }
    owner.nodes.reserve(document.Nodes.size());
    owner.elementProperties.reserve(nodeProperties);
    owner.effects.reserve(document.Effects.size());
    owner.effectProperties.reserve(effectProperties);
    owner.dataFields.reserve(document.DataFields.size());
    owner.animations.reserve(document.Animations.size());
    owner.parameters.reserve(document.Animations.size());
    owner.storyboards.reserve(document.StoryboardCatalog.size());
    owner.presets.reserve(document.PresetCatalog.size());
    owner.directionOptions.reserve(document.DirectionCatalog.size());
    owner.easingOptions.reserve(document.EasingCatalog.size());
}

// Record must be a plain type, since its bytes are overwritten directly. An owner pointer would be
// zeroed without being freed, so use this only on a record that owns nothing.
template <typename Record> void ResetRecord(Record& record) noexcept
{
    std::memset(static_cast<void*>(&record), 0, sizeof(Record));
    record.size = sizeof(Record);
}

// Fills the record; a failure part-way leaves it zeroed with its size, since the views
// it held would point into the owner the caller is about to free.
template <typename Record, typename Fill> void FillOrReset(Record& record, Fill&& fill)
{
    ResetRecord(record);
    try
    {
        fill();
    }
    catch (...)
    {
        // The reset runs while the caller's unique_ptr still holds the owner, which is freed only
        // as the rethrown exception unwinds the stack.
        ResetRecord(record);
        throw;
    }
}

} // namespace

// Rebuilds the views from owner.document, then writes the record in one pass at the end. Leaving
// `size` and `owner` to the caller lets the same function fill a record that owns its memory and
// one embedded in another owner.
void PopulateMotionDocumentSnapshot(OwnedMotionDocumentSnapshot& owner,
                                    OrvexRuntimeMotionTemplateDocumentSnapshot& record)
{
    // The scope has to be open before the first MakeTextView call, including those in the helpers,
    // as it decides which owner keeps the characters.
    RuntimeAbiTextScope scope(owner.texts);
    ClearViews(owner);
    const Motion::MotionTemplateDocumentSnapshot& document = owner.document;
    owner.selectedNodeIds = TextViews(document.SelectedNodeIds);
    // This must follow ClearViews and precede the append loops, since AppendAnimation counts on
    // the reserved parameter list.
    Reserve(owner, document);
    for (const Motion::MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        AppendNode(owner, node);
    }
    for (const Motion::MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        AppendEffect(owner, effect);
    }
    for (const Motion::MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        AppendDataField(owner, field);
    }
    for (const Motion::MotionTemplateDocumentAnimationRecord& animation : document.Animations)
    {
        AppendAnimation(owner, animation);
    }
    AppendCatalogs(owner, document);

    // From here on no array of the owner grows, so the addresses stored below stay valid until the
    // owner is freed or filled again.
    record.documentId = MakeTextView(document.DocumentId);
    record.title = MakeTextView(document.Title);
    record.sourceTemplateId = MakeTextView(document.SourceTemplateId);
    record.packagePath = MakeTextView(document.PackagePath);
    record.selectedNodeId = MakeTextView(document.SelectedNodeId);
    record.selectedNodeIds = DataOrNull(owner.selectedNodeIds);
    record.selectedNodeIdCount = owner.selectedNodeIds.size();
    record.width = document.Width;
    record.height = document.Height;
    record.dirty = Flag(document.HasUnsavedChanges);
    record.widgetTemplate = Flag(document.WidgetTemplate);
    record.revision = document.Revision;
    record.previewState = PreviewStateView(document.MasterClockPaused, document.PreviewState);
    record.previewTargetId = MakeTextView(document.PreviewTargetId);
    record.previewTimeSeconds = document.PreviewTimeSeconds;
    record.previewDurationSeconds = document.PreviewDurationSeconds;
    record.nodes = DataOrNull(owner.nodes);
    record.nodeCount = owner.nodes.size();
    record.effects = DataOrNull(owner.effects);
    record.effectCount = owner.effects.size();
    record.dataFields = DataOrNull(owner.dataFields);
    record.dataFieldCount = owner.dataFields.size();
    record.animations = DataOrNull(owner.animations);
    record.animationCount = owner.animations.size();
    record.storyboards = DataOrNull(owner.storyboards);
    record.storyboardCount = owner.storyboards.size();
    record.presets = DataOrNull(owner.presets);
    record.presetCount = owner.presets.size();
    record.directionOptions = DataOrNull(owner.directionOptions);
    record.directionOptionCount = owner.directionOptions.size();
    record.easingOptions = DataOrNull(owner.easingOptions);
    record.easingOptionCount = owner.easingOptions.size();
    record.elementProperties = DataOrNull(owner.elementProperties);
    record.elementPropertyCount = owner.elementProperties.size();
    record.effectProperties = DataOrNull(owner.effectProperties);
    record.effectPropertyCount = owner.effectProperties.size();
}

// Fills the delta record in three steps: rebuild a document from the changed records, view it
// through the snapshot function, then copy those views and add the removed ids. The copied
// pointers lead into owner.document, so that member must stay as it is while the record is in use.
void PopulateMotionDocumentDelta(OwnedMotionDocumentDelta& owner, OrvexRuntimeMotionTemplateDocumentDelta& record)
{
    // This scope serves the removed ids below. The nested snapshot call opens and closes its own
    // scope on owner.document, where the texts of the changed records are kept.
    RuntimeAbiTextScope scope(owner.texts);
    const Motion::MotionTemplateDocumentDelta& delta = owner.delta;

    // The changed records are given the shape of a document, so that they are viewed
    // exactly as the snapshot views them.
    owner.document = OwnedMotionDocumentSnapshot{};
    // Only what a delta carries is set here. The source template, the widget flag and the catalogs
    // keep their defaults, and the delta record takes none of them.
    Motion::MotionTemplateDocumentSnapshot& document = owner.document.document;
    document.DocumentId = delta.DocumentId;
    document.Title = delta.Title;
    document.PackagePath = delta.PackagePath;
    document.SelectedNodeId = delta.SelectedNodeId;
    document.SelectedNodeIds = delta.SelectedNodeIds;
    document.Width = delta.Width;
    document.Height = delta.Height;
    document.HasUnsavedChanges = delta.HasUnsavedChanges;
    document.Revision = delta.Revision;
    document.MasterClockPaused = delta.MasterClockPaused;
    document.PreviewState = delta.PreviewState;
    document.PreviewTargetId = delta.PreviewTargetId;
    document.PreviewTimeSeconds = delta.PreviewTimeSeconds;
    document.PreviewDurationSeconds = delta.PreviewDurationSeconds;
    document.Nodes = delta.Nodes;
    document.Effects = delta.Effects;
    document.DataFields = delta.DataFields;
    document.Animations = delta.Animations;
    document.LastResult = delta.Result;
    // The snapshot function does not write the size, so it is set here; the same call clears
    // anything left from an earlier fill.
    ResetRecord(owner.documentRecord);
    PopulateMotionDocumentSnapshot(owner.document, owner.documentRecord);

    owner.removedNodeIds = TextViews(delta.NodeIds);
    owner.removedEffectIds = TextViews(delta.EffectIds);
    owner.removedDataFieldIds = TextViews(delta.DataFieldIds);
    owner.removedAnimationIds = TextViews(delta.AnimationIds);

    // Copying from this view copies pointers and counts, not elements, so both records refer to
    // the same arrays.
    const OrvexRuntimeMotionTemplateDocumentSnapshot& view = owner.documentRecord;
    record.documentId = view.documentId;
    record.title = view.title;
    record.packagePath = view.packagePath;
    record.selectedNodeId = view.selectedNodeId;
    record.selectedNodeIds = view.selectedNodeIds;
    record.selectedNodeIdCount = view.selectedNodeIdCount;
    record.width = view.width;
    record.height = view.height;
    record.dirty = view.dirty;
    record.revision = view.revision;
    record.previewState = view.previewState;
    record.previewTargetId = view.previewTargetId;
    record.previewTimeSeconds = view.previewTimeSeconds;
    record.previewDurationSeconds = view.previewDurationSeconds;
    // The values above are filled whatever these flags say: width and height are present even when
    // canvasChanged is clear.
    record.documentChanged = Flag(delta.DocumentChanged);
    record.selectionChanged = Flag(delta.SelectionChanged);
    record.canvasChanged = Flag(delta.CanvasChanged);
    record.previewChanged = Flag(delta.PreviewChanged);
    record.nodes = view.nodes;
    record.nodeCount = view.nodeCount;
    record.removedNodeIds = DataOrNull(owner.removedNodeIds);
    record.removedNodeIdCount = owner.removedNodeIds.size();
    record.effects = view.effects;
    record.effectCount = view.effectCount;
    record.removedEffectIds = DataOrNull(owner.removedEffectIds);
    record.removedEffectIdCount = owner.removedEffectIds.size();
    record.dataFields = view.dataFields;
    record.dataFieldCount = view.dataFieldCount;
    record.removedDataFieldIds = DataOrNull(owner.removedDataFieldIds);
    record.removedDataFieldIdCount = owner.removedDataFieldIds.size();
    record.animations = view.animations;
    record.animationCount = view.animationCount;
    record.removedAnimationIds = DataOrNull(owner.removedAnimationIds);
    record.removedAnimationIdCount = owner.removedAnimationIds.size();
    record.elementProperties = view.elementProperties;
    record.elementPropertyCount = view.elementPropertyCount;
    record.effectProperties = view.effectProperties;
    record.effectPropertyCount = view.effectPropertyCount;
}

// Gives the host the open document as a record that owns its memory. Both early returns happen
// before the record is written, and the unique_ptr frees the owner if the copy fails or the fill
// throws.
OrvexRuntimeStatus ApplyWorkspaceMotionDocument(const ApplicationSession& session,
                                                OrvexRuntimeMotionTemplateDocumentSnapshot* record)
{
    // A record that already has an owner is refused, because overwriting that pointer would lose
    // the memory behind it.
    if (!IsEmptyRecordOfSize(record))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSnapshotContract);
    }
    auto owner = std::make_unique<OwnedMotionDocumentSnapshot>();
    if (const RuntimeResult copied = session.CopyMotionTemplateDocumentSnapshot(owner->document); copied.Failed())
    {
        return ToStatus(copied);
    }
    FillOrReset(*record, [&] { PopulateMotionDocumentSnapshot(*owner, *record); });
    // Ownership moves only after the fill has succeeded. The owner keeps its heap address, so the
    // pointers already in the record stay valid.
    record->owner = owner.release();
    return OkStatus();
}

OrvexRuntimeStatus ApplyWorkspaceMotionDelta(const ApplicationSession& session,
                                             OrvexRuntimeMotionTemplateDocumentDelta* record)
{
    // The check has to come before the copy: reading a delta starts the next one, so a refused
    // record must not use up the collected changes.
    if (!IsEmptyRecordOfSize(record))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kDeltaContract);
    }
    auto owner = std::make_unique<OwnedMotionDocumentDelta>();
    if (const RuntimeResult copied = session.CopyMotionTemplateDocumentDelta(owner->delta); copied.Failed())
    {
        return ToStatus(copied);
    }
    FillOrReset(*record, [&] { PopulateMotionDocumentDelta(*owner, *record); });
    record->owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
