/*
 * Merges an exported HTML bookmark file into the browser state and supplies the reading and icon
 * checks this needs. ImportBookmarkHtml walks the tags once, keeps a stack with the folder of each
 * open list, and gives links and headings to BookmarkImport, which reuses matching entries or adds
 * new ones. The work is done on a copy that replaces the caller's bookmarks only after the whole
 * file has passed, so a failed import changes nothing there. Icons are applied last, as far as the
 * size limit of the state document allows.
 */
#include "browser-common/OBrowserBookmarkImport.h"

#include "browser-common/OBrowserText.h"
#include "foundation/core/RandomIdentifier.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Takes the text between "<" and ">" and returns the first value of the named attribute, still
// undecoded, as a view into the tag. An attribute that is absent or has no "=" gives nullopt,
// while an empty value gives an empty view.
std::optional<std::string_view> BookmarkAttribute(std::string_view tag, std::string_view name)
{
    std::size_t i = 0;
    // Past the tag name.
    while (i < tag.size() && IsHtmlSpace(tag[i]))
    {
        ++i;
    }
    while (i < tag.size() && !IsHtmlSpace(tag[i]))
    {
        ++i;
    }
    while (i < tag.size())
    {
        while (i < tag.size() && IsHtmlSpace(tag[i]))
        {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < tag.size() && !IsHtmlSpace(tag[i]) && tag[i] != '=')
        {
            ++i;
        }
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        // Looks ahead for "=" with a second index, so that i still stands behind the name if there
        // is none and the next word is read as a new attribute.
        std::size_t j = i;
        while (j < tag.size() && IsHtmlSpace(tag[j]))
        {
            ++j;
        }
        if (j >= tag.size() || tag[j] != '=')
        {
            if (attribute.empty())
            {
                ++i;
            }
            continue;
        }
        ++j;
        while (j < tag.size() && IsHtmlSpace(tag[j]))
        {
            ++j;
        }
        std::string_view value;
        if (j < tag.size() && (tag[j] == '"' || tag[j] == '\''))
        {
            const char quote = tag[j];
            // A missing end quote extends the value to the end of the tag.
            const std::size_t end = tag.find(quote, j + 1);
            value = tag.substr(j + 1, (end == std::string_view::npos ? tag.size() : end) - j - 1);
            i = end == std::string_view::npos ? tag.size() : end + 1;
        }
        else
        {
            std::size_t end = j;
            while (end < tag.size() && !IsHtmlSpace(tag[end]))
            {
                ++end;
            }
            value = tag.substr(j, end - j);
            i = end;
        }
        // Both names are lower-cased, so "HREF" matches "href".
        if (!attribute.empty() && Core::Text::AsciiLowered(attribute) == Core::Text::AsciiLowered(name))
        {
            return value;
        }
    }
    return std::nullopt;
}

// Takes the part between "&" and ";": "#65" and "#x41" both give 65. Anything malformed gives
// nullopt, and DecodeBookmarkText then keeps it as literal text.
std::optional<std::uint32_t> NumericReference(std::string_view name)
{
    // Two characters at least, so digits[0] below exists.
    if (name.size() < 2 || name[0] != '#')
    {
        return std::nullopt;
    }
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X')
    {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty())
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits)
    {
        int digit = -1;
        if (c >= '0' && c <= '9')
        {
            digit = c - '0';
        }
        else if (base == 16 && c >= 'a' && c <= 'f')
        {
            digit = c - 'a' + 10;
        }
        else if (base == 16 && c >= 'A' && c <= 'F')
        {
            digit = c - 'A' + 10;
        }
        if (digit < 0)
        {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value stays small and cannot overflow however long the
        // number is.
        if (value > 0x10FFFF)
        {
            return std::nullopt;
        }
    }
    // Zero and the surrogate range are not characters that text can hold.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Standard base64 with padding, from the foundation's URL-safe form.
std::wstring StandardBase64(std::string_view bytes)
{
    std::string text = Security::Base64UrlEncode(std::as_bytes(std::span(bytes.data(), bytes.size())));
    for (char& c : text)
    {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // Pads to a multiple of four: two characters over get "==", three get "=".
    while (text.size() % 4 != 0)
    {
        text.push_back('=');
    }
    return std::wstring(text.begin(), text.end());
}

std::wstring IconFromAttribute(std::string_view icon)
{
    constexpr std::string_view kPrefix = "data:image/png;base64,";
    if (!icon.starts_with(kPrefix))
    {
        return {};
    }
    const std::string_view payload = icon.substr(kPrefix.size());
    // Limits the work before decoding. The largest icon EncodePngFavicon takes, 32768 bytes, needs
    // 43692 characters with padding and so still fits.
    if (payload.size() > 44000)
    {
        return {};
    }
    // Padding may stand only at the end, with at most two signs and a total length divisible by
    // four.
    if (const std::size_t pad = payload.find('='); pad != std::string_view::npos)
    {
        if (payload.size() % 4 != 0 || payload.size() - pad > 2 ||
            payload.substr(pad).find_first_not_of('=') != std::string_view::npos)
        {
            return {};
        }
    }
    std::vector<std::byte> decoded;
    if (!Security::Base64UrlDecode(payload, decoded))
    {
        return {};
    }
    // The decoded bytes are checked as a PNG and encoded again, so the stored text does not depend
    // on how the file wrote it.
    return EncodePngFavicon(std::string_view(reinterpret_cast<const char*>(decoded.data()), decoded.size()));
}

} // namespace

CoreResult ImportFailure()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"oBrowser.import.failed");
}

// Reads the whole file or fails with bytes left empty. An empty file succeeds.
CoreResult ReadImportFile(const std::filesystem::path& file, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The limit is applied before any memory is reserved for the content.
    if (error || size > limit)
    {
        return ImportFailure();
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        return ImportFailure();
    }
    bytes.resize(static_cast<std::size_t>(size));
    // A file that has become shorter since its size was taken fails here instead of leaving zero
    // bytes at the end.
    if (size != 0 && !stream.read(bytes.data(), static_cast<std::streamsize>(size)))
    {
        bytes.clear();
        return ImportFailure();
    }
    return CoreResult{};
}

// Indexes the existing entries so that importing the same file again finds them. Folders are known
// by parent and title, links by parent and address. The index holds positions, because pointers
// would go stale when the vector grows, and emplace keeps the first of equal entries.
BookmarkImport::BookmarkImport(OBrowserState& state) : state_(state)
{
    for (std::size_t i = 0; i < state_.bookmarks.size(); ++i)
    {
        const Bookmark& b = state_.bookmarks[i];
        index_.emplace(Key{b.parent, b.folder, b.folder ? b.title : b.url}, i);
    }
}

// Returns the matching or the new entry, or null when a link has no web address, the list is full,
// or no id could be made. The pointer holds only until the next Add, which may move the entries. A
// match keeps its own title.
Bookmark* BookmarkImport::Add(const std::wstring& parent, std::wstring title, std::wstring url, bool folder)
{
    if (!folder && !IsWebUrl(url))
    {
        return nullptr;
    }
    for (wchar_t& c : title)
    {
        if (c < 0x20 || c == 0x7F)
        {
            c = L' ';
        }
    }
    if (title.size() > kMaxBookmarkTitleLength)
    {
        // A title cut at 512 units could end in the first half of a surrogate pair; if unit 511 is
        // such a half, it is dropped too.
        const bool highSurrogate = title[511] >= 0xD800 && title[511] <= 0xDBFF;
        title.resize(highSurrogate ? 511 : 512);
    }
    // The name is set before the key is built, so unnamed folders under one parent become a single
    // folder.
    if (folder && title.empty())
    {
        title = L"Imported";
    }
    if (folder)
    {
        url.clear();
    }
    Key key{parent, folder, folder ? title : url};
    if (const auto found = index_.find(key); found != index_.end())
    {
        return &state_.bookmarks[found->second];
    }
    // Reached only for entries that are really new, so duplicates pass even when the list is full.
    // The flag lets the caller tell a full list from a skipped entry.
    if (state_.bookmarks.size() >= kMaxBookmarks)
    {
        limitReached_ = true;
        return nullptr;
    }
    Bookmark bookmark;
    if (!Core::Platform::TryCreateRandomIdentifier(L"bookmark", bookmark.id))
    {
        return nullptr;
    }
    bookmark.parent = parent;
    bookmark.title = std::move(title);
    bookmark.url = std::move(url);
    bookmark.folder = folder;
    bookmark.order = static_cast<std::int64_t>(state_.bookmarks.size());
    state_.bookmarks.push_back(std::move(bookmark));
    index_.emplace(std::move(key), state_.bookmarks.size() - 1);
    return &state_.bookmarks.back();
}

std::wstring DecodeBookmarkText(std::string_view bytes)
{
    std::wstring out;
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const std::size_t amp = bytes.find('&', i);
        out += Wide(bytes.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
        if (amp == std::string_view::npos)
        {
            break;
        }
        // The search covers 12 bytes, so a stray "&" does not pair with a distant ";". The
        // position counts from amp + 1: "&amp;" gives 3, and i moves on by 5.
        const std::size_t semicolon = bytes.substr(amp + 1, 12).find(';');
        bool replaced = false;
        if (semicolon != std::string_view::npos)
        {
            const std::string_view name = bytes.substr(amp + 1, semicolon);
            std::optional<std::uint32_t> value;
            if (name == "lt")
            {
                value = '<';
            }
            else if (name == "gt")
            {
                value = '>';
            }
            else if (name == "amp")
            {
                value = '&';
            }
            else if (name == "quot")
            {
                value = '"';
            }
            else if (name == "apos")
            {
                value = '\'';
            }
            else if (name == "nbsp")
            {
                value = 0xA0;
            }
            else
            {
                value = NumericReference(name);
            }
            if (value)
            {
                out.push_back(static_cast<wchar_t>(*value));
                i = amp + 1 + semicolon + 1;
                replaced = true;
            }
        }
        if (!replaced)
        {
            // An unknown or unfinished reference keeps its "&" and the scan goes on right behind
            // it, so "a=1&b=2" in an address survives.
            out.push_back(L'&');
            i = amp + 1;
        }
    }
    return out;
}

// Returns the bytes as base64 when they start like a PNG of 1 to 128 pixels a side, or empty. Only
// the start is checked; the image data is not decoded.
std::wstring EncodePngFavicon(std::string_view bytes)
{
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // 33 bytes are the 8-byte signature and the complete 25-byte header chunk, so the reads at 16
    // and 20 stay inside.
    if (bytes.size() < 33 || bytes.size() > 32768 || !bytes.starts_with(kSignature))
    {
        return {};
    }
    const auto be32 = [&](std::size_t at)
    {
        return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
               (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
               (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
               std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
    };
    // Signature (8), chunk length (4) and chunk type (4) come before the width; PNG stores numbers
    // with the high byte first.
    const std::uint32_t width = be32(16);
    const std::uint32_t height = be32(20);
    if (width < 1 || width > 128 || height < 1 || height > 128)
    {
        return {};
    }
    return StandardBase64(bytes);
}

CoreResult ImportBookmarkHtml(const std::filesystem::path& file, OBrowserState& state, std::size_t& imported,
                              std::size_t& icons)
{
    imported = 0;
    icons = 0;
    std::string bytes;
    if (CoreResult read = ReadImportFile(file, kMaxBookmarkFileBytes, bytes); read.Failed())
    {
        return read;
    }
    try
    {
        // Everything below changes only this copy; each early return leaves the caller's state as
        // it was.
        OBrowserState copy = state;
        BookmarkImport import(copy);
        // Holds the folder id that entries of each open list go into, innermost last.
        std::vector<std::wstring> stack;
        // The folder of the last heading, waiting for the list that holds its entries.
        std::wstring pending;
        // Keyed by position, since entries move as the vector grows; the first icon for an entry
        // stays.
        std::map<std::size_t, std::wstring> favicons;
        bool sawList = false;
        std::size_t at = 0;
        while ((at = bytes.find('<', at)) != std::string::npos)
        {
            // Comments are skipped whole, so tags inside them do not open lists or add entries.
            if (bytes.compare(at + 1, 3, "!--") == 0)
            {
                const std::size_t end = bytes.find("-->", at + 4);
                if (end == std::string::npos)
                {
                    return ImportFailure();
                }
                at = end + 3;
                continue;
            }
            std::size_t close = at + 1;
            // A ">" inside quotes belongs to an attribute value and does not end the tag.
            char quote = 0;
            for (; close < bytes.size(); ++close)
            {
                const char c = bytes[close];
                if (quote != 0)
                {
                    quote = c == quote ? 0 : quote;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }
            if (close >= bytes.size())
            {
                return ImportFailure();
            }
            const std::string_view tag = std::string_view(bytes).substr(at + 1, close - at - 1);
            std::size_t nameStart = 0;
            while (nameStart < tag.size() && IsHtmlSpace(tag[nameStart]))
            {
                ++nameStart;
            }
            std::size_t nameEnd = nameStart;
            while (nameEnd < tag.size() && !IsHtmlSpace(tag[nameEnd]))
            {
                ++nameEnd;
            }
            const std::string name = Core::Text::AsciiLowered(tag.substr(nameStart, nameEnd - nameStart));
            at = close + 1;
            if (name == "/dl")
            {
                // A heading without a list of its own must not hand its folder to a later list.
                pending.clear();
                if (stack.empty())
                {
                    return ImportFailure();
                }
                stack.pop_back();
                continue;
            }
            if (name == "dl")
            {
                if (stack.size() >= kMaxBookmarkListDepth)
                {
                    return ImportFailure();
                }
                // A list goes into the folder of the heading before it. Without one, the outermost
                // list fills the other bookmarks and an inner list shares its parent's folder.
                stack.push_back(!pending.empty() ? pending
                                : stack.empty()  ? std::wstring(kOtherBookmarks)
                                                 : stack.back());
                pending.clear();
                sawList = true;
                continue;
            }
            if (stack.empty() || (name != "a" && name != "h3"))
            {
                continue;
            }
            // The name ends at the next tag of any kind. The position is not moved past it, so the
            // loop reads that tag next.
            const std::size_t textEnd = bytes.find('<', at);
            if (textEnd == std::string::npos)
            {
                return ImportFailure();
            }
            const std::wstring text = DecodeBookmarkText(std::string_view(bytes).substr(at, textEnd - at));
            if (name == "a")
            {
                const auto href = BookmarkAttribute(tag, "href");
                const std::wstring url = href ? DecodeBookmarkText(*href) : std::wstring();
                if (Bookmark* entry = import.Add(stack.back(), text, url, false))
                {
                    if (const auto icon = BookmarkAttribute(tag, "icon"))
                    {
                        std::wstring favicon = IconFromAttribute(*icon);
                        // Turned into a position at once, because the next Add may invalidate the
                        // pointer.
                        const auto position = static_cast<std::size_t>(entry - copy.bookmarks.data());
                        if (!favicon.empty())
                        {
                            favicons.emplace(position, std::move(favicon));
                        }
                    }
                }
            }
            else
            {
                const auto toolbar = BookmarkAttribute(tag, "personal_toolbar_folder");
                // Only a toolbar heading in the outermost list maps to the existing bookmarks bar;
                // a deeper one becomes an ordinary folder.
                if (stack.size() == 1 && toolbar && Core::Text::AsciiLowered(*toolbar) == "true")
                {
                    pending = kBookmarksBar;
                }
                else if (Bookmark* folder = import.Add(stack.back(), text, L"", true))
                {
                    pending = folder->id;
                }
            }
            // A full list fails the whole import instead of leaving part of the file imported.
            if (import.LimitReached())
            {
                return ImportFailure();
            }
        }
        // Text without any list is no bookmark file, and an open list at the end means it was cut
        // short.
        if (!sawList || !stack.empty())
        {
            return ImportFailure();
        }
        if (CoreResult valid = ValidateState(copy); valid.Failed())
        {
            return ImportFailure();
        }
        std::size_t changed = 0;
        if (!favicons.empty())
        {
            // The document is written out once, and each accepted icon then adjusts the length:
            // 1000 bytes with a 100-character icon replaced by one of 400 gives 1300.
            std::size_t length = Utf8(WriteState(copy)).size();
            for (const auto& [position, favicon] : favicons)
            {
                Bookmark& entry = copy.bookmarks[position];
                if (favicon == entry.favicon)
                {
                    continue;
                }
                const std::size_t next = length + favicon.size() - entry.favicon.size();
                // An icon that does not fit is left out without failing the import, and a smaller
                // one later may still fit.
                if (next <= kMaxStateDocumentBytes)
                {
                    entry.favicon = favicon;
                    length = next;
                    ++changed;
                }
            }
        }
        // Entries are only added to the copy, so the difference is the number of new links and
        // folders. It must be taken before the move below.
        imported = copy.bookmarks.size() - state.bookmarks.size();
        icons = changed;
        state.bookmarks = std::move(copy.bookmarks);
        state.history = std::move(copy.history);
        return CoreResult{};
    }
    catch (const std::exception&)
    {
        imported = 0;
        icons = 0;
        return ImportFailure();
    }
}

} // namespace Orvex::Native::Core::OBrowser
