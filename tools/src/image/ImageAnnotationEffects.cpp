// The image effects of an image annotation document: adding, selecting, deleting,
// enabling, moving and resetting an effect, changing one of its settings (with a live
// preview that makes one undo step in all) and setting the four edges of a crop.

#include "tools/src/MediaToolDocumentStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace Orvex::Native::Tools
{

using Media::ImageAnnotationEffect;
using Media::ImageAnnotationEffectKind;
using Media::ImageAnnotationEffectProperty;
using Media::ImageAnnotationEffectPropertyKind;

namespace
{

// Each refusal made through here comes before its method's first change to the record, so the
// effects, the selection and the undo history are still as they were when the caller sees it.
ToolStatus Refuse(ToolStatusCode code, std::wstring_view key, std::wstring_view detail = {})
{
    return MakeLocalizedToolStatus(code, key, detail);
}

// Below this two numbers count as the same setting.
constexpr double unchangedBelow = 0.00001;

// Takes the first effect whose id matches exactly, or end() when there is none, so callers must
// test for end() before using the result. An iterator would not survive a change to the vector,
// which is why the editing methods below turn it into a position before they push history and look
// the effect up again by index.
std::vector<ImageAnnotationEffect>::iterator FindEffect(std::vector<ImageAnnotationEffect>& effects,
                                                        std::wstring_view id)
{
    return std::find_if(effects.begin(), effects.end(),
                        [id](const ImageAnnotationEffect& effect) { return effect.Id == id; });
}

// Gives a pointer straight into the effect's own property list, or null for an unknown key. The
// pointer lasts only until that list is replaced or resized, so it must not be kept across a reset
// of the effect.
ImageAnnotationEffectProperty* FindProperty(ImageAnnotationEffect& effect, std::wstring_view key)
{
    const auto found =
        std::find_if(effect.Properties.begin(), effect.Properties.end(),
                     [key](const ImageAnnotationEffectProperty& property) { return property.Key == key; });
    return found == effect.Properties.end() ? nullptr : &*found;
}

// Writes the text, its key and the detail together, so that a detail from an earlier action is not
// left beside a new message.
void SetStatus(MediaToolDocumentSnapshot& snapshot, std::wstring_view message, std::wstring_view key,
               std::wstring_view detail)
{
    snapshot.StatusMessage = message;
    snapshot.StatusMessageKey = key;
    snapshot.StatusDetail = detail;
}

} // namespace

// Builds the new effect with its default settings, puts it at the end of the list and selects it.
// The arguments are checked before the lock is taken, and the lock is then held until
// FinishImageEditLocked has returned.
ToolStatus MediaToolDocumentStore::AddImageAnnotationEffect(std::wstring_view documentId,
                                                            ImageAnnotationEffectKind kind)
{
    // The kind is checked as a plain number because an enum variable can hold a value that has no
    // enumerator. Both 1 and 12 are accepted; 0 and 13 are refused.
    const auto value = static_cast<std::uint32_t>(kind);
    if (IsBlank(documentId) || value < 1 || value > 12)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.4c131be90ea8dd0f");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.c773f70d4929",
                                                   L"native.MediaToolDocumentStore.9d7b76ac46a3", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    // History is pushed before the first change, so that what it takes from the record is the
    // state without the new effect. Pushed any later, an undo would come back to a half-made edit.
    PushImageAnnotationHistoryLocked(*record);
    // A new edit starts a new line of changes, and the old redo steps no longer follow from the
    // current state.
    record->RedoStack.clear();
    // The revision is raised once here to number the id and once more after the effect is in the
    // list. From revision 4 the new effect becomes \"effect-5\" and the record ends at 6, so the
    // next add, with nothing in between, makes \"effect-7\".
    record->EffectRevision += 1;
    ImageAnnotationEffect effect;
    effect.Id = L"effect-" + std::to_wstring(record->EffectRevision);
    // The count is read before the effect is appended: with two effects present, the name is
    // chosen from 2, not 3.
    effect.Name = Media::NextImageAnnotationEffectName(kind, record->Effects.size());
    effect.Kind = kind;
    effect.Enabled = true;
    effect.Properties = Media::ImageAnnotationTool::DefaultEffectProperties(kind);
    // The id must be copied before the next line moves the effect away, because the moved-from
    // string can no longer be relied on.
    record->SelectedEffectId = effect.Id;
    record->Effects.push_back(std::move(effect));
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    // The count in the detail is read after the append, so it includes the new effect.
    SetStatus(record->Snapshot, L"Effect added.", L"native.e1cab9f580522677",
              ImageEffectCountText(record->Effects.size()));
    return FinishImageEditLocked(documentId);
}

// Selecting is not an edit: it pushes no history, leaves the redo steps and revisions alone and
// draws nothing. Only the selected id and the status texts change.
ToolStatus MediaToolDocumentStore::SelectImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.c64df7e567b185dd");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.52a5d2690db2",
                                                   L"native.MediaToolDocumentStore.4c98049b6c5d", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    // A blank effect id is a valid request here, unlike in the other methods that take one: it
    // clears the selection.
    if (IsBlank(effectId))
    {
        record->SelectedEffectId.clear();
        record->Snapshot.StatusMessage = L"No effect selected.";
        record->Snapshot.StatusMessageKey = L"native.71265e36d23351bc";
        return {};
    }
    const auto effect = FindEffect(record->Effects, effectId);
    // An unknown id leaves the earlier selection in place.
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.a834813452b16a40", effectId);
    }
    record->SelectedEffectId = effect->Id;
    SetStatus(record->Snapshot, L"Effect selected.", L"native.57e7f4cf2e32b50f", effect->Name);
    return {};
}

// Removes one effect as a single undo step and picks a new selection if the deleted effect was the
// selected one.
ToolStatus MediaToolDocumentStore::DeleteImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId)
{
    if (IsBlank(documentId) || IsBlank(effectId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.c0e1433aa33a2fd2");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.f5d2dcbf8989",
                                                   L"native.MediaToolDocumentStore.7e23143fcc96", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.5c3ed6356ef2", effectId);
    }
    // The place is kept as a number because it stays meaningful across the history push, whatever
    // that does with the record, while an iterator might not.
    const std::size_t position = static_cast<std::size_t>(effect - record->Effects.begin());
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    record->Effects.erase(record->Effects.begin() + static_cast<std::ptrdiff_t>(position));
    // The selection moves only if it pointed at the deleted effect, and then to the last one left,
    // not to a neighbour. Deleting a selected A from A, B, C selects C; deleting B while A is
    // selected leaves A. With nothing left the id becomes empty, so it does not name an effect
    // that is gone.
    if (record->SelectedEffectId == effectId)
    {
        record->SelectedEffectId = record->Effects.empty() ? std::wstring() : record->Effects.back().Id;
    }
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    SetStatus(record->Snapshot, L"Effect deleted.", L"native.c040916968cb2248",
              ImageEffectCountText(record->Effects.size()));
    return FinishImageEditLocked(documentId);
}

// Switches an effect on or off without touching its settings or its place, and selects it when the
// state really changes.
ToolStatus MediaToolDocumentStore::SetImageAnnotationEffectEnabled(std::wstring_view documentId,
                                                                   std::wstring_view effectId, bool enabled)
{
    if (IsBlank(documentId) || IsBlank(effectId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.b719d70523170ccf");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.f83ab648b63d",
                                                   L"native.MediaToolDocumentStore.32730186f915", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.842b751f066c", effectId);
    }
    // Asking for the state the effect already has returns success before the history push.
    // Otherwise a repeated call would add an undo step that changes nothing and would throw away
    // the redo steps.
    if (effect->Enabled == enabled)
    {
        return {};
    }
    const std::size_t position = static_cast<std::size_t>(effect - record->Effects.begin());
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    ImageAnnotationEffect& changed = record->Effects[position];
    changed.Enabled = enabled;
    record->SelectedEffectId = changed.Id;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    if (enabled)
    {
        SetStatus(record->Snapshot, L"Effect enabled.", L"native.b766f10befed6ec8", changed.Name);
    }
    else
    {
        SetStatus(record->Snapshot, L"Effect disabled.", L"native.46f27628bf2d33ec", changed.Name);
    }
    return FinishImageEditLocked(documentId);
}

// Moves an effect to another place in the list. The move code must be 1 to 4;
// MovedImageAnnotationPosition turns it into a target index from the present place and the number
// of effects.
ToolStatus MediaToolDocumentStore::MoveImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId,
                                                             std::uint32_t move)
{
    if (IsBlank(documentId) || IsBlank(effectId) || move < 1 || move > 4)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.e461379bf62d6a66");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.da43687d3bcf",
                                                   L"native.MediaToolDocumentStore.9b5f0b37f852", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.ee4154252ebc", effectId);
    }
    const std::size_t from = static_cast<std::size_t>(effect - record->Effects.begin());
    const std::size_t to = MovedImageAnnotationPosition(from, record->Effects.size(), move);
    // A move that leads back to the same place succeeds without an undo step, and the selection
    // stays as it was.
    if (to == from)
    {
        return {};
    }
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    // From here the effect stands at index \"to\", and the status below reads its name there.
    // Index \"from\" may now hold a different effect.
    MoveImageAnnotationElement(record->Effects, from, to);
    record->SelectedEffectId = std::wstring(effectId);
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    SetStatus(record->Snapshot, L"Effect moved.", L"native.17cb2262de24f31b", record->Effects[to].Name);
    return FinishImageEditLocked(documentId);
}

// Puts the default settings of the effect's kind back. Its id, name, place and enabled state stay.
// The old settings are not compared with the defaults, so resetting an effect that already has
// them still makes an undo step.
ToolStatus MediaToolDocumentStore::ResetImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId)
{
    if (IsBlank(documentId) || IsBlank(effectId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.4d2fe52c4116d1f7");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.431af1b5fde3",
                                                   L"native.MediaToolDocumentStore.d8bb38e490d6", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.27fdb1ab670e", effectId);
    }
    const std::size_t position = static_cast<std::size_t>(effect - record->Effects.begin());
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    ImageAnnotationEffect& changed = record->Effects[position];
    // The whole property list is replaced, so pointers or references to the old properties end
    // here.
    changed.Properties = Media::ImageAnnotationTool::DefaultEffectProperties(changed.Kind);
    record->SelectedEffectId = changed.Id;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    SetStatus(record->Snapshot, L"Effect reset.", L"native.8e0e69178ef93090", changed.Name);
    return FinishImageEditLocked(documentId);
}

// Changes one number or colour. While a control is dragged, calls come with preview set, and a
// last call without it ends the edit. The first real change pushes history and
// EffectPropertyEditActive holds back further pushes: previews of 10, 20 and 30 and a final 30
// make one undo step, back to the value before 10. The flag belongs to the document and not to a
// property, so one edit has to be ended before another setting gets an undo step of its own.
ToolStatus MediaToolDocumentStore::UpdateImageAnnotationEffectProperty(std::wstring_view documentId,
                                                                       std::wstring_view effectId,
                                                                       std::wstring_view propertyKey,
                                                                       ImageAnnotationEffectPropertyKind kind,
                                                                       double number, std::uint32_t color, bool preview)
{
    const bool numeric = kind == ImageAnnotationEffectPropertyKind::Number;
    if (IsBlank(documentId) || IsBlank(effectId) || IsBlank(propertyKey) ||
        (!numeric && kind != ImageAnnotationEffectPropertyKind::Color))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.6d3754de052b8369");
    }
    // Only a numeric change is tested, since a colour change ignores the number argument.
    if (numeric && !std::isfinite(number))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.d4134f40d8591219");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.cc0e13c1d6cb",
                                                   L"native.MediaToolDocumentStore.6ba9b80a9a97", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    if (effect == record->Effects.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.5c22688bf64e", effectId);
    }
    ImageAnnotationEffectProperty* property = FindProperty(*effect, propertyKey);
    if (property == nullptr)
    {
        return Refuse(ToolStatusCode::NotFound, L"native.1a73a1aa095dbc25", propertyKey);
    }
    // The caller's kind must match the stored one; otherwise a number would be written into the
    // Value of a colour property, or the other way round.
    if (property->Kind != kind)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.a936a693c1fac237");
    }
    // The normalised number is both compared and stored, so a request that normalises to the
    // present value counts as no change.
    const double value = numeric ? Media::ImageAnnotationTool::NormalizeEffectNumber(*effect, *property, number) : 0.0;
    // Numbers are compared with a small tolerance: 0.5 and 0.500005 are the same setting, 0.5 and
    // 0.501 are not. Colours must match exactly.
    const bool unchanged = numeric ? std::abs(property->Value - value) < unchangedBelow : property->ColorValue == color;
    if (unchanged)
    {
        // A repeated preview, or a final value with no edit open, has nothing to do. A final value
        // equal to the last preview still has to go on, because the previews changed the record
        // without writing the journal: the edit is closed and written here.
        if (preview || !record->EffectPropertyEditActive)
        {
            return {};
        }
        record->EffectPropertyEditActive = false;
        return PersistJournalLocked();
    }
    const std::size_t effectPosition = static_cast<std::size_t>(effect - record->Effects.begin());
    const std::size_t propertyPosition = static_cast<std::size_t>(property - effect->Properties.data());
    // This test must come before the flag is set below, or the first preview would already look
    // like a running edit and no history would be pushed. A single call without preview also
    // pushes here and leaves the flag off.
    if (!record->EffectPropertyEditActive)
    {
        PushImageAnnotationHistoryLocked(*record);
    }
    record->EffectPropertyEditActive = preview;
    record->RedoStack.clear();
    ImageAnnotationEffect& changed = record->Effects[effectPosition];
    ImageAnnotationEffectProperty& setting = changed.Properties[propertyPosition];
    if (numeric)
    {
        setting.Value = value;
    }
    else
    {
        setting.ColorValue = color;
    }
    record->SelectedEffectId = changed.Id;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    SetStatus(record->Snapshot, L"Effect property changed.", L"native.9ef27269ab8a591a",
              changed.Name + L" - " + setting.Label);
    // Previews are drawn too, so the picture follows the control. The journal is written only for
    // the final value, which spares a write for each step of a drag.
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return preview ? ToolStatus{} : PersistJournalLocked();
}

// Sets the four edges of a crop together, as one undo step. Unlike the other edits here, it puts
// the earlier record back if drawing or writing the journal fails.
ToolStatus MediaToolDocumentStore::UpdateImageAnnotationCrop(std::wstring_view documentId, std::wstring_view effectId,
                                                             double left, double top, double right, double bottom)
{
    const std::array<double, 4> edges{left, top, right, bottom};
    if (IsBlank(documentId) || IsBlank(effectId) ||
        !std::all_of(edges.begin(), edges.end(), [](double edge) { return std::isfinite(edge); }))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.adb36c38ae79f43a");
    }
    // Each edge may be 0 to 95, and two opposite edges may add up to 95 at most, so they can never
    // meet or cross. Left 50 with right 45 passes; left 50 with right 46 is refused although each
    // is in range alone.
    if (!std::all_of(edges.begin(), edges.end(), [](double edge) { return edge >= 0.0 && edge <= 95.0; }) ||
        left + right > 95.0 || top + bottom > 95.0)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.0c3d5876359a3b92");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.6267b0db028d",
                                                   L"native.MediaToolDocumentStore.21c8ca5ba4b4", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto effect = FindEffect(record->Effects, effectId);
    // An effect of another kind is answered just like a missing one, so a crop is never written
    // into its settings.
    if (effect == record->Effects.end() || effect->Kind != ImageAnnotationEffectKind::Crop)
    {
        return Refuse(ToolStatusCode::NotFound, L"native.5bd5845e0448bbe4");
    }
    // The order must match that of \"edges\", since one index picks both the key and the new
    // value.
    constexpr std::array<std::wstring_view, 4> keys{L"left", L"top", L"right", L"bottom"};
    std::array<ImageAnnotationEffectProperty*, 4> settings{};
    bool unchanged = true;
    // All four properties are found and checked before any is written, so a crop lacking one of
    // them is refused with nothing half set. The writing loop further down relies on this when it
    // uses the lookup without a null test.
    for (std::size_t index = 0; index < keys.size(); ++index)
    {
        settings[index] = FindProperty(*effect, keys[index]);
        if (settings[index] == nullptr || settings[index]->Kind != ImageAnnotationEffectPropertyKind::Number)
        {
            return Refuse(ToolStatusCode::Failed, L"native.eafeff7d567a57b8");
        }
        unchanged = unchanged && std::abs(settings[index]->Value - edges[index]) < unchangedBelow;
    }
    // One differing edge is enough to go on; only four equal edges end here without an undo step.
    if (unchanged)
    {
        return {};
    }
    const std::size_t position = static_cast<std::size_t>(effect - record->Effects.begin());
    // A crop that cannot be shown or kept is taken back whole.
    DocumentRecord kept = *record;
    // The copy was taken before this push, so putting it back also drops the new undo step and
    // returns the redo steps cleared on the next line.
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    ImageAnnotationEffect& changed = record->Effects[position];
    for (std::size_t index = 0; index < keys.size(); ++index)
    {
        // The properties are looked up afresh in the effect as it stands after the history push,
        // instead of through the pointers collected before it.
        FindProperty(changed, keys[index])->Value = edges[index];
    }
    record->SelectedEffectId = changed.Id;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    SetStatus(record->Snapshot, L"Crop changed.", L"native.c76ede00986354d5", changed.Name);
    ToolStatus status = RenderImageAnnotationSurfacesLocked(documentId);
    // The journal is written only once the crop has been drawn, so a crop that failed to draw does
    // not reach it from here.
    if (ToolStatusSucceeded(status))
    {
        status = PersistJournalLocked();
    }
    // After the record is put back, the surfaces are drawn again to match it. The result of that
    // drawing is dropped on purpose, because the caller needs the first failure.
    if (!ToolStatusSucceeded(status))
    {
        *record = std::move(kept);
        (void)RenderImageAnnotationSurfacesLocked(documentId);
    }
    return status;
}

} // namespace Orvex::Native::Tools
