#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// The two switchers every Normal (level 0) collection owns, by their fixed names; their
// ids are the prefix followed by the collection id.
inline constexpr wchar_t kIntroAutoSwitcherName[] = L"Intro";
inline constexpr wchar_t kOutroAutoSwitcherName[] = L"Outro";
inline constexpr wchar_t kIntroAutoSwitcherIdPrefix[] = L"asw_intro_";
inline constexpr wchar_t kOutroAutoSwitcherIdPrefix[] = L"asw_outro_";

// Whether the name (ignoring case) is one a Normal collection keeps for its own intro or
// outro switcher and `switcherId` is not that switcher: such a user switcher would clash
// with the system one. False in collections of any other level.
bool IsReservedAutoSwitcherName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                std::wstring_view switcherId, std::wstring_view name);

// The name a user switcher that bears a reserved name takes: "<name> 2", "<name> 3", ...
// the first that no switcher of the collection bears (ignoring case) and that is not
// reserved itself.
std::wstring FreeAutoSwitcherName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view switcherId, const std::wstring& name);

// Some switcher has exactly that id and collection id.
bool AutoSwitcherExistsInCollection(const DomainSnapshot& snapshot, std::wstring_view switcherId,
                                    std::wstring_view collectionId) noexcept;

// Some switcher of the collection other than `excludedId` bears the name ignoring case.
bool AutoSwitcherNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                            std::wstring_view excludedId) noexcept;

// The stored form of a switcher: trimmed texts ("Auto Switcher" for an empty name), a run
// trigger no other switcher of the collection uses, loops only by hand, an id (`fallbackId`
// or a new one), a known collection, a name unique in it, and items with ids, scenes of
// the collection, bounded timings, normalised transitions, sorted by order then id and
// numbered 0, 1, 2, .... `output` is of no use after a failure.
CoreResult NormalizeAutoSwitcher(const DomainSnapshot& snapshot, const AutoSwitcherRecord& input,
                                 AutoSwitcherRecord& output, std::wstring_view fallbackId,
                                 DomainIdRandomSource& random = SecureDomainIdRandomSource());

// Normalises every switcher, drops repeats (the same id, or the same collection and name
// ignoring case; the first wins) and sorts them by collection id, then name. A user
// switcher of a Normal collection named like its intro or outro switcher is kept under a
// free name ("Intro 2", ...) instead. A refused switcher fails the pass and leaves the
// snapshot as it was.
CoreResult EnsureAutoSwitchers(DomainSnapshot& snapshot, DomainIdRandomSource& random = SecureDomainIdRandomSource());

} // namespace Orvex::Native::Core
