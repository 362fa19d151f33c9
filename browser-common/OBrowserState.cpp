#include "browser-common/OBrowserState.h"

#include "browser-common/OBrowserText.h"
#include "foundation/core/RandomIdentifier.h"
#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

CoreResult Invalid()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"oBrowser.bookmarks.invalid");
}

bool IsCleanTitle(std::wstring_view title)
{
    return title.size() <= kMaxBookmarkTitleLength &&
           std::none_of(title.begin(), title.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

bool IsBase64Text(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c)
                       {
                           return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                                  c == L'+' || c == L'/' || c == L'=';
                       });
}

bool IsRoot(std::wstring_view id)
{
    return id == kBookmarksBar || id == kOtherBookmarks;
}

// Renumbers the children of one parent 0..n-1 in their order, list order breaking ties.
void Order(std::vector<Bookmark>& bookmarks, std::wstring_view parent)
{
    std::vector<Bookmark*> children;
    for (Bookmark& bookmark : bookmarks)
    {
        if (bookmark.parent == parent)
        {
            children.push_back(&bookmark);
        }
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Bookmark* a, const Bookmark* b) { return a->order < b->order; });
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        children[i]->order = static_cast<std::int64_t>(i);
    }
}

Bookmark* FindBookmark(std::vector<Bookmark>& bookmarks, std::wstring_view id)
{
    const auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return b.id == id; });
    return found == bookmarks.end() ? nullptr : &*found;
}

void AppendDecimal(std::string& out, std::int64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

} // namespace

bool IsWebUrl(std::wstring_view text)
{
    if (text.size() > kMaxWebUrlLength)
    {
        return false;
    }
    std::size_t authority = 0;
    if (text.starts_with(L"https://"))
    {
        authority = 8;
    }
    else if (text.starts_with(L"http://"))
    {
        authority = 7;
    }
    else
    {
        return false;
    }
    if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c <= 0x20 || c == L'\\' || c == 0x7F; }))
    {
        return false;
    }
    const std::size_t end = text.find_first_of(L"/?#", authority);
    const std::wstring_view host = text.substr(authority, end == std::wstring_view::npos ? text.npos : end - authority);
    return !host.empty() && host.find(L'@') == std::wstring_view::npos;
}

CoreResult ValidateState(const OBrowserState& state)
{
    if (state.bookmarks.size() > kMaxBookmarks || state.history.size() > kMaxHistoryEntries)
    {
        return Invalid();
    }
    std::unordered_set<std::wstring> ids;
    for (const Bookmark& bookmark : state.bookmarks)
    {
        if (bookmark.id.empty() || bookmark.id.size() > 128 || IsRoot(bookmark.id) || !ids.insert(bookmark.id).second ||
            !IsCleanTitle(bookmark.title) || bookmark.order < 0 || bookmark.favicon.size() > kMaxFaviconLength ||
            !IsBase64Text(bookmark.favicon))
        {
            return Invalid();
        }
        if (bookmark.folder ? (bookmark.title.empty() || !bookmark.url.empty()) : !IsWebUrl(bookmark.url))
        {
            return Invalid();
        }
    }
    std::unordered_map<std::wstring_view, const Bookmark*> folders;
    for (const Bookmark& bookmark : state.bookmarks)
    {
        if (bookmark.folder)
        {
            folders.emplace(bookmark.id, &bookmark);
        }
    }
    for (const Bookmark& bookmark : state.bookmarks)
    {
        std::unordered_set<std::wstring_view> visited{bookmark.id};
        std::wstring_view parent = bookmark.parent;
        while (!IsRoot(parent))
        {
            if (!visited.insert(parent).second)
            {
                return Invalid();
            }
            const auto folder = folders.find(parent);
            if (folder == folders.end())
            {
                return Invalid();
            }
            parent = folder->second->parent;
        }
    }
    for (const HistoryEntry& entry : state.history)
    {
        if (!IsWebUrl(entry.url) || entry.title.size() > kMaxBookmarkTitleLength || entry.visitedUtc.size() > 64)
        {
            return Invalid();
        }
    }
    try
    {
        WriteState(state);
    }
    catch (const std::exception&)
    {
        return Invalid();
    }
    return CoreResult{};
}

std::wstring WriteState(const OBrowserState& state)
{
    std::string out = "{\"bookmarks\":[";
    for (std::size_t i = 0; i < state.bookmarks.size(); ++i)
    {
        const Bookmark& b = state.bookmarks[i];
        out += i == 0 ? "{\"id\":" : ",{\"id\":";
        out += Quote(b.id);
        out += ",\"parent\":" + Quote(b.parent);
        out += ",\"title\":" + Quote(b.title);
        out += ",\"url\":" + Quote(b.url);
        out += b.folder ? ",\"folder\":true,\"order\":" : ",\"folder\":false,\"order\":";
        AppendDecimal(out, b.order);
        out += ",\"favicon\":" + Quote(b.favicon) + "}";
        if (out.size() > kMaxStateDocumentBytes)
        {
            throw std::length_error("Browser state limit");
        }
    }
    out += "],\"history\":[";
    for (std::size_t i = 0; i < state.history.size(); ++i)
    {
        const HistoryEntry& h = state.history[i];
        out += i == 0 ? "{\"url\":" : ",{\"url\":";
        out += Quote(h.url);
        out += ",\"title\":" + Quote(h.title);
        out += ",\"visitedUtc\":" + Quote(h.visitedUtc) + "}";
    }
    out += "]}";
    if (out.size() > kMaxStateDocumentBytes)
    {
        throw std::length_error("Browser state limit");
    }
    return Wide(out);
}

CoreResult ReadState(std::wstring_view text, OBrowserState& state)
{
    try
    {
        Security::JsonValue root;
        std::wstring error;
        if (!Security::ParseJson(Utf8(text), root, error, kMaxStateDocumentBytes) || root.ObjectValue() == nullptr)
        {
            return Invalid();
        }
        const auto* bookmarks = Security::JsonArrayValue(root.Find("bookmarks"));
        const auto* history = Security::JsonArrayValue(root.Find("history"));
        if (bookmarks == nullptr || history == nullptr)
        {
            return Invalid();
        }
        OBrowserState read;
        for (const Security::JsonValue& element : *bookmarks)
        {
            if (element.ObjectValue() == nullptr)
            {
                return Invalid();
            }
            Bookmark bookmark;
            bookmark.id = Text(&element, "id");
            bookmark.parent = Text(&element, "parent");
            bookmark.title = Text(&element, "title");
            bookmark.url = Text(&element, "url");
            bookmark.folder = Boolean(&element, "folder");
            bookmark.order = Integer(&element, "order", -1);
            bookmark.favicon = Text(&element, "favicon");
            read.bookmarks.push_back(std::move(bookmark));
        }
        for (const Security::JsonValue& element : *history)
        {
            read.history.push_back({Text(&element, "url"), Text(&element, "title"), Text(&element, "visitedUtc")});
        }
        if (CoreResult valid = ValidateState(read); valid.Failed())
        {
            return valid;
        }
        state = std::move(read);
        return CoreResult{};
    }
    catch (const std::invalid_argument&)
    {
        return Invalid();
    }
}

CoreResult SaveBookmark(OBrowserState& state, Bookmark bookmark, std::wstring& savedId)
{
    savedId.clear();
    OBrowserState copy = state;
    std::wstring oldParent;
    if (bookmark.id.empty())
    {
        if (!Core::Platform::TryCreateRandomIdentifier(L"bookmark", bookmark.id))
        {
            return Invalid();
        }
        bookmark.order = static_cast<std::int64_t>(copy.bookmarks.size());
        copy.bookmarks.push_back(bookmark);
    }
    else
    {
        Bookmark* stored = FindBookmark(copy.bookmarks, bookmark.id);
        if (stored == nullptr || stored->folder != bookmark.folder)
        {
            return Invalid();
        }
        oldParent = stored->parent;
        bookmark.order =
            bookmark.parent != stored->parent ? static_cast<std::int64_t>(copy.bookmarks.size()) : stored->order;
        *stored = bookmark;
    }
    if (CoreResult valid = ValidateState(copy); valid.Failed())
    {
        return valid;
    }
    Order(copy.bookmarks, bookmark.parent);
    Order(copy.bookmarks, oldParent);
    state = std::move(copy);
    savedId = bookmark.id;
    return CoreResult{};
}

CoreResult MoveBookmark(OBrowserState& state, std::wstring_view id, std::wstring_view newParent, std::int64_t index)
{
    OBrowserState copy = state;
    Bookmark* moved = FindBookmark(copy.bookmarks, id);
    if (moved == nullptr || index < 0)
    {
        return Invalid();
    }
    const std::wstring oldParent = moved->parent;
    moved->parent = newParent;
    if (CoreResult valid = ValidateState(copy); valid.Failed())
    {
        return valid;
    }
    std::vector<Bookmark*> siblings;
    for (Bookmark& bookmark : copy.bookmarks)
    {
        if (&bookmark != moved && bookmark.parent == newParent)
        {
            siblings.push_back(&bookmark);
        }
    }
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Bookmark* a, const Bookmark* b) { return a->order < b->order; });
    const auto at = static_cast<std::size_t>(std::min<std::int64_t>(index, static_cast<std::int64_t>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), moved);
    for (std::size_t i = 0; i < siblings.size(); ++i)
    {
        siblings[i]->order = static_cast<std::int64_t>(i);
    }
    Order(copy.bookmarks, oldParent);
    state = std::move(copy);
    return CoreResult{};
}

CoreResult RemoveBookmark(OBrowserState& state, std::wstring_view id)
{
    if (IsRoot(id) || FindBookmark(state.bookmarks, id) == nullptr)
    {
        return Invalid();
    }
    std::unordered_set<std::wstring> removed{std::wstring(id)};
    for (bool added = true; added;)
    {
        added = false;
        for (const Bookmark& bookmark : state.bookmarks)
        {
            if (removed.contains(bookmark.parent) && removed.insert(bookmark.id).second)
            {
                added = true;
            }
        }
    }
    std::erase_if(state.bookmarks, [&](const Bookmark& b) { return removed.contains(b.id); });
    std::vector<std::wstring> parents;
    for (const Bookmark& bookmark : state.bookmarks)
    {
        if (std::find(parents.begin(), parents.end(), bookmark.parent) == parents.end())
        {
            parents.push_back(bookmark.parent);
        }
    }
    for (const std::wstring& parent : parents)
    {
        Order(state.bookmarks, parent);
    }
    return CoreResult{};
}

void RecordVisit(OBrowserState& state, const std::wstring& address, const std::wstring& title)
{
    if (!IsWebUrl(address))
    {
        return;
    }
    std::erase_if(state.history, [&](const HistoryEntry& entry) { return entry.url == address; });
    state.history.insert(state.history.begin(),
                         HistoryEntry{address, title.substr(0, kMaxBookmarkTitleLength), UtcTimestampNow()});
    if (state.history.size() > kMaxHistoryEntries)
    {
        state.history.resize(kMaxHistoryEntries);
    }
}

} // namespace Orvex::Native::Core::OBrowser
