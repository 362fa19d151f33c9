/*
 * Turns two scenes and a transition snapshot into the list of entries to draw at one progress
 * value. Items are first paired, then the pairings are sorted, and each is resolved in that order,
 * so the order of the entries is the draw order. A matched pair is offered to the camera grid move
 * and the changed source move before it is interpolated here. Two matched groups recurse into a
 * nested plan, whose items end up in a scene owned by the entry. The name helpers at the end
 * decide which differently named sources still count as the same.
 */
#include "runtime/graphics/composition/MoveTransitionPlan.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/MoveTransitionPairMoves.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

using Core::Text::IsWideSpace;

// Values of matchedTransitionType that need special handling. A value outside these three moves
// the pair with the eased progress at full opacity.
enum : std::uint32_t
{
    MatchedNone = 0,
    MatchedCut = 1,
    MatchedFade = 2,
};

enum class PairingKind
{
    Paired,
    Arriving,
    Leaving,
};

// One or two items of the transition. From is null when arriving and To is null when leaving, but
// one of them is set in each pairing. The pointers refer to items held by the scenes.
struct MovePairing
{
    PairingKind Kind = PairingKind::Paired;
    const SceneRenderItem* From = nullptr;
    const SceneRenderItem* To = nullptr;
};

// Appended to the ids of a generated group scene and its group item, so that neither equals the id
// it was made from. The hex escape ends before the m, which is no hex digit.
constexpr wchar_t kMoveSuffix[] = L"\x1Fmove";
constexpr double kMinimumExtent = 0.0001;

// std::clamp lets NaN through, so values are filtered here before they are clamped. Infinity
// becomes 0 as well, not the upper bound.
double FiniteOrZero(double value) noexcept
{
    return std::isfinite(value) ? value : 0.0;
}

// The switch point as a fraction 0..1 of the transition.
double SwitchFraction(const GraphicsMoveTransitionSettings& settings) noexcept
{
    return std::clamp(FiniteOrZero(settings.switchPointPercent), 0.0, 100.0) / 100.0;
}

// An empty string is found in any other, so Pairs rejects empty names before it asks.
bool ContainsEither(const std::wstring& p, const std::wstring& q)
{
    return p.find(q) != std::wstring::npos || q.find(p) != std::wstring::npos;
}

// An empty result never matches. Otherwise the names "12" and "34", both stripped of digits to
// nothing, would pair.
bool SameStripped(const std::wstring& p, const std::wstring& q, std::wstring (*strip)(const std::wstring&))
{
    const std::wstring a = strip(p);
    return !a.empty() && a == strip(q);
}

// Whether the outgoing item a and the incoming item b show the same thing.
bool Pairs(const SceneRenderState& state, const SceneRenderItem& a, const SceneRenderItem& b,
           const GraphicsMoveTransitionSettings& settings)
{
    // When both items carry text, the text alone decides: different texts do not pair even if the
    // source is the same. Text on one side only falls through to the source rules.
    if (!a.itemText.empty() && !b.itemText.empty())
    {
        return a.itemText == b.itemText;
    }
    // Two items without a source id are kept from pairing on equal empty ids.
    if (!a.sourceId.empty() && a.sourceId == b.sourceId)
    {
        return true;
    }
    const SceneRenderSource* sourceA = FindSource(state, a.sourceId);
    const SceneRenderSource* sourceB = FindSource(state, b.sourceId);
    if (sourceA == nullptr || sourceB == nullptr || sourceA->sourceType != sourceB->sourceType ||
        sourceA->name.empty())
    {
        return false;
    }
    // Names are compared in normalised form, and one made of white space alone becomes empty and
    // pairs with nothing. With the digits rule "cam 1" and "cam 2" both give "cam"; with the last
    // word rule "studio left" and "studio right" both give "studio".
    const std::wstring p = NormalizeMoveName(sourceA->name);
    const std::wstring q = NormalizeMoveName(sourceB->name);
    if (p.empty() || q.empty())
    {
        return false;
    }
    // Each looser rule that is switched on gets its turn.
    return p == q || (settings.matchByNameContains && ContainsEither(p, q)) ||
           (settings.matchByNameWithoutTrailingNumbers && SameStripped(p, q, StripMoveTrailingDigits)) ||
           (settings.matchByNameWithoutLastWord && SameStripped(p, q, StripMoveLastWord));
}

// Pairs every incoming item with the first unpaired outgoing item it matches. Each scene
// keeps its own set of paired ids: a scene and an edited copy of it share item ids, and
// one common set would count an incoming item as paired because an outgoing item of the
// same id was, so both would vanish from the transition.
std::vector<MovePairing> PairItems(const SceneRenderState& state, const std::vector<const SceneRenderItem*>& from,
                                   const std::vector<const SceneRenderItem*>& to,
                                   const GraphicsMoveTransitionSettings& settings)
{
    std::vector<MovePairing> pairings;
    pairings.reserve(from.size() + to.size());
    std::unordered_set<std::wstring> pairedFrom;
    std::unordered_set<std::wstring> pairedTo;
    for (const SceneRenderItem* b : to)
    {
        for (const SceneRenderItem* a : from)
        {
            // An outgoing item serves one incoming item only. If a source appears twice in both
            // scenes, the first pairs with the first and the second, finding that one used, with
            // the second.
            if (pairedFrom.contains(a->id) || !Pairs(state, *a, *b, settings))
            {
                continue;
            }
            pairedFrom.insert(a->id);
            pairedTo.insert(b->id);
            pairings.push_back({PairingKind::Paired, a, b});
            break;
        }
    }
    for (const SceneRenderItem* b : to)
    {
        if (!pairedTo.contains(b->id))
        {
            pairings.push_back({PairingKind::Arriving, nullptr, b});
        }
    }
    for (const SceneRenderItem* a : from)
    {
        if (!pairedFrom.contains(a->id))
        {
            pairings.push_back({PairingKind::Leaving, a, nullptr});
        }
    }
    return pairings;
}

// Pairing indices in draw order: by the outgoing items' order before the switch point,
// by the incoming items' after it.
std::vector<std::size_t> DrawOrder(const std::vector<MovePairing>& pairings, bool early)
{
    // Falls back to the other side for an item that exists in one scene only, so arriving and
    // leaving items are sorted among the pairs by their own order.
    const auto decidingItem = [early](const MovePairing& pairing) {
        const SceneRenderItem* first = early ? pairing.From : pairing.To;
        return first != nullptr ? first : (early ? pairing.To : pairing.From);
    };
    std::vector<std::size_t> order(pairings.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        const SceneRenderItem* a = decidingItem(pairings[p]);
        const SceneRenderItem* b = decidingItem(pairings[q]);
        const std::int64_t orderA = a != nullptr ? a->displayOrder : std::numeric_limits<std::int64_t>::max();
        const std::int64_t orderB = b != nullptr ? b->displayOrder : std::numeric_limits<std::int64_t>::max();
        if (orderA != orderB)
        {
            return orderA < orderB;
        }
        // Equal display orders are settled by id and then by index. That leaves no ties, so
        // std::sort, which is not stable, gives the same order for the same pairings.
        const int byId = a != nullptr && b != nullptr ? a->id.compare(b->id) : 0;
        return byId != 0 ? byId < 0 : p < q;
    });
    return order;
}

// Drops entries that would draw nothing visible. Scales are tested by magnitude so that mirrored
// items with a negative scale stay. A NaN scale or opacity fails the comparison and is dropped
// too.
bool Keep(const MoveTransitionRenderEntry& entry) noexcept
{
    return entry.Scene != nullptr && std::abs(entry.Item.horizontalScale) > kMinimumExtent &&
           std::abs(entry.Item.verticalScale) > kMinimumExtent && entry.OpacityScale > kMinimumExtent;
}

// The scene that draws a paired group's own move: the nested plan's items as children of
// the entry's (suffixed) item.
std::unique_ptr<SceneRenderScene> OwnedGroupScene(const SceneRenderScene& entryScene, SceneRenderItem& entryItem,
                                                  MoveTransitionRenderPlan nested)
{
    auto scene = std::make_unique<SceneRenderScene>();
    scene->id = entryScene.id + kMoveSuffix;
    scene->layoutId = entryScene.layoutId;
    scene->width = entryScene.width;
    scene->height = entryScene.height;
    scene->colorProfile = entryScene.colorProfile;
    // The suffix must be added before the loop, because the children take this id as their parent.
    entryItem.id += kMoveSuffix;
    scene->items.reserve(nested.Entries.size());
    for (MoveTransitionRenderEntry& inner : nested.Entries)
    {
        SceneRenderItem item = std::move(inner.Item);
        item.parentGroupItemId = entryItem.id;
        // Renumbered from 0 because the items come from two groups whose display orders may clash;
        // the nested plan has already put them in draw order.
        item.displayOrder = static_cast<std::int64_t>(scene->items.size());
        // A scene item has no separate opacity factor, so it is folded in: opacity 0.8 with a
        // factor of 0.5 becomes 0.4.
        item.opacity *= inner.OpacityScale;
        scene->items.push_back(std::move(item));
    }
    return scene;
}

} // namespace

std::wstring NormalizeMoveName(const std::wstring& name)
{
    std::wstring result;
    result.reserve(name.size());
    bool separatorPending = false;
    for (const wchar_t c : name)
    {
        if (IsWideSpace(c))
        {
            // Leading white space sets nothing since the result is still empty, and a trailing run
            // is never followed by the character that would write it. "  Cam   A " becomes "cam
            // a".
            separatorPending = !result.empty();
            continue;
        }
        if (separatorPending)
        {
            result.push_back(L' ');
            separatorPending = false;
        }
        result.push_back(c);
    }
    return Core::Text::LowerCodePoints(result);
}

std::wstring StripMoveTrailingDigits(const std::wstring& name)
{
    std::size_t end = name.size();
    while (end > 0 && IsWideSpace(name[end - 1]))
    {
        --end;
    }
    // Only the last run of digits goes: "Camera 1 2" becomes "Camera 1". A name of digits alone
    // becomes empty.
    while (end > 0 && name[end - 1] >= L'0' && name[end - 1] <= L'9')
    {
        --end;
    }
    while (end > 0 && IsWideSpace(name[end - 1]))
    {
        --end;
    }
    return name.substr(0, end);
}

std::wstring StripMoveLastWord(const std::wstring& name)
{
    std::wstring normalized = NormalizeMoveName(name);
    // After normalising, a space is the one separator left and never stands at the end, so the
    // last one marks the start of the last word.
    const std::size_t space = normalized.rfind(L' ');
    if (space != std::wstring::npos)
    {
        normalized.resize(space);
    }
    return normalized;
}

MoveTransitionRenderPlan BuildMoveTransitionRenderPlan(const SceneRenderState& state,
                                                       const SceneRenderScene& fromScene,
                                                       const SceneRenderScene& toScene,
                                                       const GraphicsTransitionSnapshot& snapshot,
                                                       SourceFrameCache* frameCache)
{
    const GraphicsMoveTransitionSettings& settings = snapshot.effect.moveSettings;
    const double t = std::clamp(FiniteOrZero(snapshot.progress), 0.0, 1.0);
    const std::vector<const SceneRenderItem*> from = OrderedVisibleItems(fromScene);
    const std::vector<const SceneRenderItem*> to = OrderedVisibleItems(toScene);
    const std::vector<MovePairing> pairings = PairItems(state, from, to, settings);

    const double switchFraction = SwitchFraction(settings);
    // At exactly the switch point the incoming order already applies. With a switch point of 40, t
    // = 0.39 is early and t = 0.4 is not.
    const bool early = t * 100.0 < std::clamp(FiniteOrZero(settings.switchPointPercent), 0.0, 100.0);
    const std::vector<std::size_t> order = DrawOrder(pairings, early);

    // The drawing scene changes at half progress, whatever the switch point is. The base item
    // passed to InterpolateMoveItem uses the same test; both must change together, or an item of
    // one scene would be drawn with the other.
    const SceneRenderScene& pairedScene = t <= 0.5 ? fromScene : toScene;
    const double eased = EaseMoveProgress(t, settings.matchedEasing, settings.matchedEasingFunction);
    const std::uint32_t type = settings.matchedTransitionType;
    // How far the pair has travelled, 0 being the old placement and 1 the new. It is not clamped,
    // so an easing that overshoots carries the item past its end, while the fade below clamps the
    // same value.
    const double geometry = type == MatchedNone ? 1.0 : type == MatchedCut ? (t < switchFraction ? 0.0 : 1.0) : eased;

    MoveTransitionRenderPlan plan;
    plan.Entries.reserve(pairings.size());
    for (const std::size_t index : order)
    {
        const MovePairing& pairing = pairings[index];
        MoveTransitionRenderEntry entry;
        if (pairing.Kind == PairingKind::Leaving)
        {
            entry = ResolveUnmatchedMoveTransitionItem(*pairing.From, fromScene, settings, false, t);
        }
        else if (pairing.Kind == PairingKind::Arriving)
        {
            entry = ResolveUnmatchedMoveTransitionItem(*pairing.To, toScene, settings, true, t);
        }
        else
        {
            const SceneRenderItem& a = *pairing.From;
            const SceneRenderItem& b = *pairing.To;
            // The second move is asked only if the first declines. Whichever accepts has appended
            // its entries at this place in the draw order, so nothing more may be added for the
            // pair; those entries do not pass through Keep.
            if (AppendCameraGridMove(plan, state, fromScene, a, toScene, b, settings, t, geometry, frameCache) ||
                AppendChangedSourceMove(plan, state, fromScene, a, toScene, b, settings, t, geometry, frameCache))
            {
                continue;
            }
            entry.Item = InterpolateMoveItem(a, b, t <= 0.5 ? a : b, geometry, settings.matchedCurve,
                                             settings.scaleType);
            entry.Scene = &pairedScene;
            entry.OpacityScale = type == MatchedFade ? std::clamp(FiniteOrZero(eased), 0.0, 1.0)
                                 : type == MatchedCut ? (switchFraction <= t ? 1.0 : 0.0)
                                                      : 1.0;
            const SceneRenderSource* sourceA = FindSource(state, a.sourceId);
            const SceneRenderSource* sourceB = FindSource(state, b.sourceId);
            if (IsSourceGroup(sourceA) && IsSourceGroup(sourceB))
            {
                // Both group scenes are locals. That is enough because OwnedGroupScene takes over
                // the nested items and not the scene pointers of the nested entries. The same
                // snapshot is passed on, so children move at the same progress as their group.
                const SceneRenderScene groupFrom = BuildSourceGroupScene(fromScene, a);
                const SceneRenderScene groupTo = BuildSourceGroupScene(toScene, b);
                if (!groupFrom.items.empty() || !groupTo.items.empty())
                {
                    entry.OwnedScene =
                        OwnedGroupScene(pairedScene, entry.Item,
                                        BuildMoveTransitionRenderPlan(state, groupFrom, groupTo, snapshot, frameCache));
                }
            }
        }
        if (Keep(entry))
        {
            plan.Entries.push_back(std::move(entry));
        }
    }
    return plan;
}

} // namespace Orvex::Native::Graphics::Composition
