/*
 * Finds a name for a record being added to the workspace that differs, ignoring case, from the
 * names it must live beside. A builder trims the wanted name or takes a fallback, then passes a
 * test over the snapshot to the shared numbered-name search, which tries candidates until one is
 * free. If the numbers run out, a time stamp or a generated id completes the name. The snapshot is
 * only read, so a caller adding several records must insert each one before asking for the next
 * name.
 */
#include "runtime/core/workspace/rules/UniqueNames.h"

#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/workspace/NumberedNames.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/LayoutConfiguration.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Highest number tried for collections, layouts and render profiles; output profiles have a larger
// limit of their own.
constexpr int kLastImportNumber = 999;
constexpr int kLastOutputProfileNumber = 9999;

// Copies the trimmed view, so the result does not depend on the caller's buffer. L"  News " gives
// L"News", while L" \t" gives the fallback.
std::wstring BaseName(std::wstring_view name, std::wstring_view fallback)
{
    const std::wstring_view trimmed = TrimWhitespaceView(name);
    return std::wstring(trimmed.empty() ? fallback : trimmed);
}

// The base, else numbered from 2 to 999, else followed by the current time.
template <typename Taken> std::wstring ImportedName(const std::wstring& base, Taken&& taken)
{
    return FirstFreeNumberedName(base, base + L" ", kLastImportNumber, std::forward<Taken>(taken));
}

} // namespace

// With "Show" and "show 2" present, an imported "Show" becomes "Show 3", because the test ignores
// case.
std::wstring BuildImportedCollectionName(const DomainSnapshot& snapshot, std::wstring_view name)
{
    return ImportedName(BaseName(name, L"Imported Collection"),
                        [&](const std::wstring& candidate)
                        {
                            return std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                                               [&](const CollectionRecord& collection)
                                               { return EqualIgnoreCase(collection.name, candidate); });
                        });
}

std::wstring BuildImportedLayoutName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     std::wstring_view name)
{
    return ImportedName(BaseName(name, L"Imported Layout"), [&](const std::wstring& candidate)
                        { return LayoutNameExists(snapshot, collectionId, candidate, {}); });
}

// The suffix joins the stem before the first test, so "HD" with suffix " Copy" becomes "HD Copy"
// even when "HD" itself is free.
std::wstring BuildUniqueRenderProfileName(const DomainSnapshot& snapshot, std::wstring_view name,
                                          std::wstring_view suffix)
{
    const std::wstring stem = BaseName(name, L"Render Profile") + std::wstring(suffix);
    const auto taken = [&](const std::wstring& candidate) { return RenderProfileNameExists(snapshot, candidate, {}); };
    if (std::optional<std::wstring> free = FirstFreeNumberedCandidate(stem, stem + L" ", kLastImportNumber, taken))
    {
        return std::move(*free);
    }
    // Reached when the stem and its numbered forms are all taken; the generated id sets the name
    // apart, so it is not tested again.
    return stem + L" " + GenerateDomainId(L"rendername");
}

// Unlike render profiles, the suffix is used only after the plain base is found taken: "Main" with
// suffix " B" tries "Main", "Main B", then "Main B 2".
std::wstring BuildUniqueOutputProfileName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                          std::int32_t kind, std::wstring_view name, std::wstring_view suffix,
                                          std::wstring_view excludedId)
{
    const std::wstring base = BaseName(name, L"Output Profile");
    const auto taken = [&](const std::wstring& candidate)
    { return OutputProfileNameExists(snapshot, collectionId, kind, candidate, excludedId); };
    if (!taken(base))
    {
        return base;
    }
    const std::wstring stem = base + std::wstring(suffix);
    if (std::optional<std::wstring> free = FirstFreeNumberedCandidate(stem, stem + L" ", kLastOutputProfileNumber, taken))
    {
        return std::move(*free);
    }
    return stem + L" " + GenerateDomainId(L"name");
}

// Passing the record's own id lets it keep its name during an edit. Ids are compared exactly,
// names ignoring case.
bool MultiviewNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                         std::wstring_view excludedId)
{
    return std::any_of(snapshot.multiviews.begin(), snapshot.multiviews.end(),
                       [&](const MultiviewRecord& multiview)
                       {
                           return multiview.collection_id == collectionId && multiview.id != excludedId &&
                                  EqualIgnoreCase(multiview.name, name);
                       });
}

// Takes no collection id: render profile names are compared across the whole snapshot.
bool RenderProfileNameExists(const DomainSnapshot& snapshot, std::wstring_view name, std::wstring_view excludedId)
{
    return std::any_of(snapshot.render_profiles.begin(), snapshot.render_profiles.end(),
                       [&](const RenderProfileRecord& profile)
                       { return profile.id != excludedId && EqualIgnoreCase(profile.name, name); });
}

} // namespace Orvex::Native::Core
