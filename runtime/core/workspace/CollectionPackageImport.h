#pragma once

// The working state of one collection package import, shared by its phases. Included
// only by the session's own package import sources.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

struct PackageImportMaps
{
    DuplicatedIdMap presets;
    DuplicatedIdMap dynamicSourceGroups;
    DuplicatedIdMap transitions;
    DuplicatedIdMap layouts;
    DuplicatedIdMap sources;
    DuplicatedIdMap sceneGroups;
    DuplicatedIdMap scenes;
    DuplicatedIdMap contentGroups;
    DuplicatedIdMap contentItems;
    DuplicatedIdMap mediaTemplates;
    DuplicatedIdMap boardRules;
    DuplicatedIdMap sceneItems;
    DuplicatedIdMap multiviews;
    DuplicatedIdMap overlayChannels;
    DuplicatedIdMap underlayChannels;
    DuplicatedIdMap renderProfiles;
    DuplicatedIdMap outputProfiles;
    DuplicatedIdMap autoSwitchers;
    DuplicatedIdMap autoSwitcherItems;
    DuplicatedIdMap triggers;
    DuplicatedIdTree drawToolPresets;
    DuplicatedIdTree sceneTabs;
};

struct PackageImport
{
    PackageImport(const DomainSnapshot& from, DomainSnapshot& into, std::function<std::wstring(const wchar_t*)> ids,
                  std::function<bool(std::wstring_view)> secrets)
        : package(from), live(into), newId(std::move(ids)), secretRowExists(std::move(secrets))
    {
    }

    const DomainSnapshot& package;
    // The workspace the records go into; only the commit changes it.
    DomainSnapshot& live;
    // A fresh id with the prefix, empty when none could be made.
    std::function<std::wstring(const wchar_t*)> newId;
    // Whether the workspace holds a protected secret row with that id.
    std::function<bool(std::wstring_view)> secretRowExists;
    // False for a collection import, true for a layout package into an existing one.
    bool intoExistingCollection = false;
    std::wstring packageCollectionId;
    CollectionRecord collection;
    PackageImportMaps maps;
    // The records made so far, one vector per kind, until the commit.
    DomainSnapshot staged;
    // The live render and output profiles with every staged one, for unique names.
    DomainSnapshot names;

    const std::wstring& CollectionId() const noexcept { return collection.id; }
};

// The field takes its mapping when there is one, and otherwise stays as it was.
inline void MapOrKeep(const DuplicatedIdMap& map, std::wstring& field)
{
    if (std::wstring mapped = MapDuplicatedId(map, field); !mapped.empty())
    {
        field = std::move(mapped);
    }
}

template <typename Rows, typename Match> bool AnyRow(const Rows& rows, Match match)
{
    return std::any_of(rows.begin(), rows.end(), match);
}

// Presets, dynamic source groups, saved transitions, layouts, sources, scene groups and
// scenes with the scene references of scene sources, then dynamic content and media
// templates with their values and states.
CoreResult ImportPackageContent(PackageImport& import);
// Transition Board rules, scene items with their layout states, the second passes over
// items and scenes, multiviews and channels with their layers.
CoreResult ImportPackagePlacements(PackageImport& import);
// Render and output profiles, the layouts' destination lists, auto switchers, triggers,
// the panel rows, filter nodes and drawing tool presets.
CoreResult ImportPackageProfilesAndLinks(PackageImport& import);
// After the first staged kinds were appended to the live snapshot: the scene tabs, the
// remaining trigger targets and the shortcut bindings.
CoreResult ImportPackageTabsAndShortcuts(PackageImport& import);

} // namespace Orvex::Native::Core
