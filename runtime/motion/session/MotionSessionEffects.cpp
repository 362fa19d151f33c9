/*
 * Runs the edit commands on the effects of a document's nodes: add, toggle, move, duplicate,
 * remove, reset, rename and property update. Apart from adding, each command takes the session
 * lock, finds the effect by id and passes it through CheckEffect, which also yields the owner
 * node, then changes the record in place and ends in CommitDocumentEditLocked. Effects of all
 * nodes share the one vector document_.Effects, and their place within a node is held in Order,
 * not in the vector position. Commands that change the set or sequence of a node's effects
 * therefore renumber it through NormalizeEffectOrder before they commit.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Takes the key of a localized message, unlike Failure below, which takes the finished text.
MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

MotionResult Failure(std::wstring message)
{
    return MotionFailure(MotionErrorCode::InvalidArgument, std::move(message));
}

constexpr std::wstring_view kKindNotValidForTarget = L"Motion template effect kind is not valid for its native target.";
constexpr std::wstring_view kSingleOwner = L"Motion template effect kind has a single native owner per target.";

// The keys of the three refusals every effect command starts with.
struct EffectCheckKeys
{
    std::wstring_view NotFound;
    std::wstring_view OwnerNotFound;
    std::wstring_view Locked;
};

} // namespace

// The pointer refers into document_.Effects, so it is good only until an effect is added to or
// erased from that vector. An empty id finds nothing, even if a record has an empty id.
MotionTemplateDocumentEffectRecord* MotionSession::FindDocumentEffect(const std::wstring& effectId)
{
    if (effectId.empty())
        return nullptr;
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.Id == effectId)
            return &effect;
    }
    return nullptr;
}

// Rewrites the Order values of one node's effects as 0, 1, 2 and so on, without moving the records
// in the vector. Effects A, C and B with orders 5, 2 and 2 become B 0, C 1 and A 2, because equal
// orders are settled by name.
void MotionSession::NormalizeEffectOrder(const std::wstring& nodeId)
{
    std::vector<MotionTemplateDocumentEffectRecord*> effects;
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.NodeId == nodeId)
            effects.push_back(&effect);
    }
    // The sort is stable, so effects equal in both order and name keep their sequence in the
    // vector and repeated calls give the same numbers.
    std::stable_sort(effects.begin(), effects.end(),
                     [](const auto* left, const auto* right)
                     {
                         if (left->Order != right->Order)
                             return left->Order < right->Order;
                         return left->Name < right->Name;
                     });
    for (std::size_t index = 0; index < effects.size(); ++index)
        effects[index]->Order = static_cast<std::uint32_t>(index);
}

namespace
{

// The effect, its owner, or the refusal of the first check that fails.
struct CheckedEffect
{
    MotionTemplateDocumentEffectRecord* Effect = nullptr;
    MotionTemplateDocumentNodeRecord* Owner = nullptr;
    MotionResult Result;
};

// The checks run from missing effect to missing owner to locked owner, and the first that fails
// picks the message. Effect and Owner are set only when all three pass, so callers test Effect for
// null and may then use Owner without a test of its own.
CheckedEffect CheckEffect(MotionTemplateDocumentSnapshot& document, MotionTemplateDocumentEffectRecord* effect,
                          const EffectCheckKeys& keys)
{
    CheckedEffect checked;
    if (effect == nullptr)
    {
        checked.Result = Refusal(keys.NotFound);
        return checked;
    }
    MotionTemplateDocumentNodeRecord* owner =
        effect->NodeId.empty() ? nullptr : FindDocumentNode(document, effect->NodeId);
    if (owner == nullptr)
    {
        checked.Result = Refusal(keys.OwnerNotFound);
        return checked;
    }
    if (DesignerNodeLockedInHierarchy(document, *owner))
    {
        checked.Result = Refusal(keys.Locked);
        return checked;
    }
    checked.Effect = effect;
    checked.Owner = owner;
    return checked;
}

} // namespace

MotionResult MotionSession::AddDocumentEffect(const std::wstring& kind, const std::wstring& nodeId)
{
    std::lock_guard lock(sessionMutex_);
    const MotionTemplateDocumentNodeRecord* node = nodeId.empty() ? nullptr : FindDocumentNode(document_, nodeId);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.24a2bffac0cc");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.d63f7bc77e68");
    // The checks below and the new effect all use this normalized kind, so different spellings of
    // one kind are treated alike.
    const std::wstring normalized = NormalizeEffectKindForDefaults(kind);
    if (!IsCanonicalEffectKind(normalized))
        return Refusal(L"native.453972d7630e96bf");
    if (!MotionTemplateEffectKindIsAllowedForNode(normalized, *node))
        return Failure(L"Motion template effect kind is not valid for the selected native target.");
    // The scan of existing effects matters only for kinds limited to one per node. Other kinds may
    // be added repeatedly.
    if (MotionTemplateEffectKindHasSingleInstancePerNode(normalized) &&
        MotionTemplateNodeAlreadyHasEffectKind(document_.Effects, *node, normalized))
        return Failure(std::wstring(kSingleOwner));
    AddNewNodeDefaultEffect(*node, normalized);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::ToggleDocumentEffect(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.1d48c07bdd484a4c", L"native.3f97156e2be80d0c", L"native.MotionSession.0070261e5c48"});
    if (checked.Effect == nullptr)
        return checked.Result;
    // CheckedEffect is const here, but it holds a plain pointer, so the record in the document can
    // still be changed through it.
    checked.Effect->Enabled = !checked.Effect->Enabled;
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::MoveDocumentEffect(const std::wstring& effectId, int direction)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.dbcb8ea0c7a2", L"native.MotionSession.10b4fb7fa5dc",
                     L"native.MotionSession.9cc22e856461"});
    if (checked.Effect == nullptr)
        return checked.Result;
    const std::wstring nodeId = checked.Effect->NodeId;
    // Pointers are sorted rather than records, so the vector keeps its layout and checked.Effect
    // still points at the same effect.
    std::vector<MotionTemplateDocumentEffectRecord*> effects;
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.NodeId == nodeId)
            effects.push_back(&effect);
    }
    std::stable_sort(effects.begin(), effects.end(),
                     [](const auto* left, const auto* right) { return left->Order < right->Order; });
    const auto found = std::find(effects.begin(), effects.end(), checked.Effect);
    if (found == effects.end())
        return Refusal(L"native.0f7579a815ccfab0");
    const std::size_t index = static_cast<std::size_t>(found - effects.begin());
    // Only the sign of direction counts: a negative value moves one place towards the front, zero
    // or a positive value one place towards the back. With three effects, index 0 cannot go
    // forward and index 2 cannot go back, and both are refused without a change.
    if (direction < 0 ? index == 0 : index + 1 >= effects.size())
        return Refusal(L"native.2731c478abe1eb11");
    MotionTemplateDocumentEffectRecord* neighbour = effects[direction < 0 ? index - 1 : index + 1];
    // Swapping the two numbers is what moves the effect. With orders 0, 1 and 2, moving the last
    // one forward gives 0, 2 and 1.
    std::swap(checked.Effect->Order, neighbour->Order);
    NormalizeEffectOrder(nodeId);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::DuplicateDocumentEffect(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.6529d47ef8bb", L"native.MotionSession.917bd9d2cba3",
                     L"native.MotionSession.120927b8c799"});
    if (checked.Effect == nullptr)
        return checked.Result;
    // The kind is normalized just for this test. The copy keeps the kind as it is stored.
    if (MotionTemplateEffectKindHasSingleInstancePerNode(NormalizeEffectKindForDefaults(checked.Effect->Kind)))
        return Failure(std::wstring(kSingleOwner));
    // The copy is complete before the vector grows, since push_back may reallocate and leave
    // checked.Effect dangling.
    MotionTemplateDocumentEffectRecord copy = *checked.Effect;
    copy.Id = CreateEffectId();
    // A named effect "Glow" gives "Glow Copy", while an unnamed one gets the display name of its
    // kind with no suffix.
    copy.Name =
        checked.Effect->Name.empty() ? EffectDisplayName(checked.Effect->Kind) : checked.Effect->Name + L" Copy";
    copy.Order = checked.Effect->Order + 1;
    // Opens a gap directly after the source. With orders 0, 1 and 2, duplicating the first gives
    // the copy 1 and shifts the others to 2 and 3. Without the shift the copy would tie with the
    // next effect and the name would decide their order.
    for (MotionTemplateDocumentEffectRecord& effect : document_.Effects)
    {
        if (effect.NodeId == copy.NodeId && effect.Order >= copy.Order)
            ++effect.Order;
    }
    // Taken before the record is moved into the vector, because copy.NodeId can no longer be
    // relied on after that.
    const std::wstring nodeId = copy.NodeId;
    document_.Effects.push_back(std::move(copy));
    NormalizeEffectOrder(nodeId);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::RemoveDocumentEffect(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.aced7c3298c0", L"native.MotionSession.25eb0097cc29",
                     L"native.MotionSession.6df810a52787"});
    if (checked.Effect == nullptr)
        return checked.Result;
    // Saved by value because the erase below shifts or destroys the record that checked.Effect
    // points to.
    const std::wstring nodeId = checked.Effect->NodeId;
    std::erase_if(document_.Effects,
                  [&](const MotionTemplateDocumentEffectRecord& effect) { return effect.Id == effectId; });
    // Closes the gap: after removing the middle of 0, 1 and 2, the remaining effects are numbered
    // 0 and 1.
    NormalizeEffectOrder(nodeId);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::ResetDocumentEffect(const std::wstring& effectId)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.f92a73921117", L"native.MotionSession.f777bb6a0d05",
                     L"native.MotionSession.f1984ab95f97"});
    if (checked.Effect == nullptr)
        return checked.Result;
    MotionTemplateDocumentEffectRecord& effect = *checked.Effect;
    // The normalized kind stays even when the reset is refused below.
    effect.Kind = NormalizeEffectKindForDefaults(effect.Kind);
    if (!MotionTemplateEffectKindIsAllowedForNode(effect.Kind, *checked.Owner))
        return Failure(std::wstring(kKindNotValidForTarget));
    if (IsBlank(effect.Name))
        effect.Name = EffectDisplayName(effect.Kind);
    effect.Enabled = true;
    // All properties are replaced by the defaults for this kind and owner. The id, the order and a
    // name that isn't blank survive the reset.
    effect.Properties = DefaultEffectProperties(effect.Kind, checked.Owner);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::RenameDocumentEffect(const std::wstring& effectId, const std::wstring& name)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.334148cef735", L"native.MotionSession.21ac562af313",
                     L"native.MotionSession.836138d8966e"});
    if (checked.Effect == nullptr)
        return checked.Result;
    std::wstring trimmed = TrimWhitespace(name);
    // The emptiness test runs before the move, so the trimmed text is still intact when it is
    // tested. A name of spaces alone brings back the display name of the kind.
    checked.Effect->Name = trimmed.empty() ? EffectDisplayName(checked.Effect->Kind) : std::move(trimmed);
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::UpdateEffectProperty(const std::wstring& effectId, MotionTemplateEffectPropertyKey key,
                                                 const std::wstring& value)
{
    std::lock_guard lock(sessionMutex_);
    // An unknown key is refused before the effect is looked up, so this message wins even when the
    // effect id is wrong too.
    if (EffectPropertyKeyName(key) == L"Unknown")
        return Failure(L"Motion Template effect property key is outside the native MT1 property catalog.");
    const CheckedEffect checked =
        CheckEffect(document_, FindDocumentEffect(effectId),
                    {L"native.MotionSession.6db5dc39bd95", L"native.MotionSession.001d8b319e5b",
                     L"native.MotionSession.7a92a29b49d9"});
    if (checked.Effect == nullptr)
        return checked.Result;
    MotionTemplateDocumentEffectRecord& effect = *checked.Effect;
    // The normalized kind stays even when the edit is refused below.
    effect.Kind = NormalizeEffectKindForDefaults(effect.Kind);
    if (!MotionTemplateEffectKindIsAllowedForNode(effect.Kind, *checked.Owner))
        return Failure(std::wstring(kKindNotValidForTarget));
    // The kind must be normalized by this point, since both this test and the comparison with
    // "Corner" below go by its name.
    if (!MotionTemplateEffectPropertyIsAllowedForEffectKind(effect.Kind, key))
        return Failure(L"Motion template effect property is not valid for the selected native effect kind.");
    std::wstring normalized;
    if (MotionResult result = NormalizeMotionTemplateEffectPropertyValue(key, value, normalized); result.Failed())
        return result;
    // The reference check below needs the effect with the new value already in it, so the old
    // properties are kept for putting back if that check fails. The whole list is saved because
    // the corner step can alter more than the one property.
    std::vector<MotionTemplateEffectPropertyRecord> kept = effect.Properties;
    UpsertEffectProperty(effect.Properties, MotionTemplateEffectPropertyRecord{key, normalized});
    // Runs after the new value is stored, so that the corner properties are brought in line with
    // it and the check below sees the final set.
    if (effect.Kind == L"Corner")
        SynchronizeCornerPropertiesByReduceMode(effect.Properties, key, normalized);
    if (MotionResult result = ValidateMotionTemplateEffectReferences(document_, effect, *checked.Owner);
        result.Failed())
    {
        effect.Properties = std::move(kept);
        return result;
    }
    // The label names the effect and the property, such as "effect:e1:7" for key 7 of effect e1,
    // so edits of different properties carry different labels. The other effect commands pass an
    // empty one.
    return CommitDocumentEditLocked(L"effect:" + effect.Id + L":" + std::to_wstring(static_cast<std::uint32_t>(key)));
}

} // namespace Orvex::Native::Motion
