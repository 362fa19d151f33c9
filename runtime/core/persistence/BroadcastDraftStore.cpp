/*
 * Keeps broadcast form details in an XML file with a strict, fixed layout. A public operation
 * takes the lock, checks that a path is set, has ReadAllUnlocked parse the file into a fresh map,
 * and hands a changed map to WriteAllUnlocked. Nothing is cached between calls, so the path is the
 * only state the operations share and Open has to come first. Reader and writer both walk
 * kElements, which ties the order of elements in the file to that table. Outputs, remembered
 * defaults and pending markers live in the same map and differ only by key prefix.
 */
#include "runtime/core/persistence/BroadcastDraftStore.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"

#include <pugixml.hpp>

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <variant>

namespace Orvex::Native::Core
{

bool Security::IsValidLiveAdsMode(std::wstring_view mode) noexcept
{
    return mode == L"none" || mode == L"low" || mode == L"medium" || mode == L"high";
}

namespace
{

// Compared byte for byte when reading, so a file with another version number, other quotes or a
// byte order mark is refused. It already contains the root's opening tag, which is why the writer
// goes straight on to the profiles.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<broadcastCreateDrafts version=\"3\">";
constexpr std::string_view kRootEnd = "</broadcastCreateDrafts>";
constexpr std::wstring_view kDefaultsPrefix = L"form-defaults:";
constexpr std::wstring_view kPendingPrefix = L"form-pending:";
// Checked on reading as well as on writing, so that the writer does not leave a file behind that
// the reader would reject for its number of entries. The count covers defaults and pending markers
// too: a form for 128 outputs with remembered defaults can add 128 details, 128 markers, 128
// defaults and 1 whole-form entry, 385 in all.
constexpr std::size_t kMaxEntries = 1024;
constexpr std::size_t kMaxForms = 128;
// 4 MiB (4 * 1024 * 1024), applied to the file size before reading and to the finished document
// before writing.
constexpr std::uintmax_t kMaxFileBytes = 4194304;

using TextField = std::wstring BroadcastCreateDefaultsRecord::*;
using FlagField = bool BroadcastCreateDefaultsRecord::*;

// Ties an element name to the record member it fills. The variant's alternative tells reader and
// writer whether the member is plain text or a flag spelled "true" or "false".
struct Element
{
    const char* name;
    std::variant<TextField, FlagField> field;
};

// The elements of one profile in file order; the output profile id (the map key) comes
// first and is not a member of the record.
constexpr std::array<Element, 13> kElements = {{
    {"rememberForNext", &BroadcastCreateDefaultsRecord::rememberForNext},
    {"title", &BroadcastCreateDefaultsRecord::title},
    {"description", &BroadcastCreateDefaultsRecord::description},
    {"tagsOrKeywords", &BroadcastCreateDefaultsRecord::tagsOrKeywords},
    {"privacyStatus", &BroadcastCreateDefaultsRecord::privacyStatus},
    {"categoryId", &BroadcastCreateDefaultsRecord::categoryId},
    {"madeForKids", &BroadcastCreateDefaultsRecord::madeForKids},
    {"latency", &BroadcastCreateDefaultsRecord::latency},
    {"liveAds", &BroadcastCreateDefaultsRecord::liveAds},
    {"enableDvr", &BroadcastCreateDefaultsRecord::enableDvr},
    {"is360Video", &BroadcastCreateDefaultsRecord::is360Video},
    {"scheduledStartUtc", &BroadcastCreateDefaultsRecord::scheduledStartUtc},
    {"thumbnailFilePath", &BroadcastCreateDefaultsRecord::thumbnailFilePath},
}};

CoreResult DraftFailure(const wchar_t* message)
{
    return CoreFailure(CoreErrorCode::StorageFailed, message);
}

CoreResult InvalidFormat()
{
    return DraftFailure(L"Saved broadcast details have an invalid format.");
}

// A text shorter than the prefix is no error: substr clamps the length, and the shorter piece then
// compares unequal.
bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(std::string_view text)
{
    for (const char c : text)
    {
        if (!IsXmlSpace(c))
        {
            return false;
        }
    }
    return true;
}

// Replaces the five entities; any other "&" fails.
bool Unescape(std::string_view raw, std::string& text)
{
    // One pass over the input, and decoded characters are not looked at again. "&amp;lt;"
    // therefore becomes "&lt;" and not "<": the first five characters give '&', then "lt;" is
    // copied as it stands.
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    text.clear();
    for (std::size_t i = 0; i < raw.size();)
    {
        if (raw[i] != '&')
        {
            text.push_back(raw[i++]);
            continue;
        }
        bool matched = false;
        for (const auto& [entity, character] : kEntities)
        {
            // An entity cut off by the end of the text, such as "&am", gives a shorter substr and
            // matches nothing, so the text is refused.
            if (raw.substr(i, entity.size()) == entity)
            {
                text.push_back(character);
                i += entity.size();
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            return false;
        }
    }
    return true;
}

// Converts the whole value before appending, so a value that has no UTF-8 form adds nothing to the
// document. Escaping single bytes is sound because the five characters are ASCII, and no byte of a
// multi-byte UTF-8 sequence falls in that range.
bool AppendEscaped(std::wstring_view value, std::string& document)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(value, utf8))
    {
        return false;
    }
    for (const char c : utf8)
    {
        switch (c)
        {
        case '&': document += "&amp;"; break;
        case '<': document += "&lt;"; break;
        case '>': document += "&gt;"; break;
        case '"': document += "&quot;"; break;
        case '\'': document += "&apos;"; break;
        default: document.push_back(c); break;
        }
    }
    return true;
}

// On failure the opening tag is already in `document`, so the caller has to discard the whole
// document.
bool AppendElement(std::string& document, const char* name, std::wstring_view value)
{
    document += "    <";
    document += name;
    document += '>';
    if (!AppendEscaped(value, document))
    {
        return false;
    }
    document += "</";
    document += name;
    document += ">\n";
    return true;
}

// The text of an element that holds nothing but (escaped) character data.
bool ReadElement(const pugi::xml_node& node, const char* name, std::wstring& value)
{
    // A null node has the type node_null and fails here too, which is how a missing element turns
    // into a format error without a check in the callers.
    if (node.type() != pugi::node_element || std::string_view(node.name()) != name || node.first_attribute())
    {
        return false;
    }
    std::string_view raw;
    // An element without a child is an empty value, not an error. With a child, it must be one
    // single run of text: a nested element, CDATA or a comment inside is refused.
    if (const pugi::xml_node child = node.first_child())
    {
        if (child.type() != pugi::node_pcdata || child.next_sibling())
        {
            return false;
        }
        raw = child.value();
    }
    std::string text;
    return Unescape(raw, text) && Text::TryUtf8ToWide(text, value);
}

bool ReadBooleanElement(const pugi::xml_node& node, const char* name, bool& value)
{
    std::wstring text;
    // Exact, case-sensitive match: "True", "1" or an empty element fail and leave `value`
    // untouched.
    if (!ReadElement(node, name, text) || (text != L"true" && text != L"false"))
    {
        return false;
    }
    value = text == L"true";
    return true;
}

// The next element among the children of a profile or the root, skipping whitespace
// character data; anything else (text, comments, instructions) makes `valid` false.
pugi::xml_node NextElement(pugi::xml_node node, bool& valid)
{
    // The node passed in is itself a candidate, so callers pass a first child or a next sibling. A
    // null result means either the end or foreign content, and only `valid` tells them apart; it
    // is never set back to true here, so one flag can serve a whole walk.
    for (; node; node = node.next_sibling())
    {
        if (node.type() == pugi::node_element)
        {
            return node;
        }
        if (node.type() != pugi::node_pcdata || !IsBlank(node.value()))
        {
            valid = false;
            return {};
        }
    }
    return {};
}

// Reads strictly by position: `node` moves along the siblings in step with kElements, so a
// missing, swapped or repeated element fails. On failure `key` and `record` may be partly filled
// and must not be used.
bool ReadProfile(const pugi::xml_node& profile, std::wstring& key, BroadcastCreateDefaultsRecord& record)
{
    if (std::string_view(profile.name()) != "profile" || profile.first_attribute())
    {
        return false;
    }
    bool valid = true;
    pugi::xml_node node = NextElement(profile.first_child(), valid);
    if (!valid || !ReadElement(node, "outputProfileId", key) || key.empty())
    {
        return false;
    }
    node = NextElement(node.next_sibling(), valid);
    for (const Element& element : kElements)
    {
        const bool optional = std::string_view(element.name) == "liveAds";
        // Without an ad mode, `node` stays where it is and is matched against the next table
        // entry, enableDvr. After foreign content the remaining entries are passed over as well,
        // and the final return reports the failure.
        if (!valid || (optional && (!node || std::string_view(node.name()) != element.name)))
        {
            // Older files have no ad mode: the default stays.
            continue;
        }
        const bool read = std::visit(
            [&](auto field) {
                if constexpr (std::is_same_v<decltype(field), FlagField>)
                {
                    return ReadBooleanElement(node, element.name, record.*field);
                }
                else
                {
                    return ReadElement(node, element.name, record.*field);
                }
            },
            element.field);
        if (!read || (optional && !Security::IsValidLiveAdsMode(record.liveAds)))
        {
            return false;
        }
        node = NextElement(node.next_sibling(), valid);
    }
    // A node left over here is an element beyond the table, which makes the profile invalid.
    return valid && !node;
}

} // namespace

CoreResult BroadcastCreateDraftStore::Open(const std::filesystem::path& path)
{
    const std::lock_guard lock(lock_);
    // A second Open fails until Close has cleared the path, so the store cannot switch files
    // unnoticed.
    if (!path_.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8b731e02e0ef22fd");
    }
    // A path that ends in a separator, such as "folder/", has no file name and is refused.
    if (path.empty() || !path.has_filename())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1b93ff4bd16c8b4d");
    }
    path_ = path;
    return CoreOk();
}

void BroadcastCreateDraftStore::Close()
{
    const std::lock_guard lock(lock_);
    // There is nothing to flush, since changes are written within the operation that makes them.
    // Later operations fail with NotOpen until the next Open.
    path_.clear();
}

bool BroadcastCreateDraftStore::IsOpen() const
{
    const std::lock_guard lock(lock_);
    return !path_.empty();
}

CoreResult BroadcastCreateDraftStore::Load(std::wstring_view key, BroadcastCreateDefaultsRecord& record)
{
    const std::lock_guard lock(lock_);
    // Reset before the checks, so the caller holds plain defaults after a failure too, and not the
    // values of an earlier call.
    record = BroadcastCreateDefaultsRecord{};
    if (path_.empty())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.432c613361648771");
    }
    if (key.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.c7adfa9ddf7dd769");
    }
    DraftMap drafts;
    if (CoreResult read = ReadAllUnlocked(drafts); read.Failed())
    {
        return read;
    }
    // An unknown key is a success with hasSavedDetails left false. A pending marker is reported
    // only along with saved details; SaveForm stores both together.
    if (const auto found = drafts.find(std::wstring(key)); found != drafts.end())
    {
        record = found->second;
        record.hasSavedDetails = true;
        record.hasPendingForm = drafts.contains(std::wstring(kPendingPrefix) + std::wstring(key));
    }
    return CoreOk();
}

CoreResult BroadcastCreateDraftStore::LoadFormDefaults(std::wstring_view key, BroadcastCreateDefaultsRecord& record)
{
    // Takes no lock here, because Load locks the same mutex and a second lock on this thread would
    // not be allowed. An empty key becomes the bare "form-defaults:", which passes Load's check
    // for empty keys and names the whole-form entry.
    CoreResult result = Load(std::wstring(kDefaultsPrefix) + std::wstring(key), record);
    record.hasPendingForm = false;
    return result;
}

CoreResult BroadcastCreateDraftStore::Save(std::wstring_view key, const BroadcastCreateDefaultsRecord& record)
{
    const std::lock_guard lock(lock_);
    if (path_.empty())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.BroadcastCreateDraftStore.77d6c7b33ac2");
    }
    if (key.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.BroadcastCreateDraftStore.12024dfbc24e");
    }
    DraftMap drafts;
    if (CoreResult read = ReadAllUnlocked(drafts); read.Failed())
    {
        return read;
    }
    // Saving "p1" replaces "p1" and drops "form-pending:p1", while remembered defaults under
    // "form-defaults:p1" stay as they are.
    drafts.insert_or_assign(std::wstring(key), record);
    drafts.erase(std::wstring(kPendingPrefix) + std::wstring(key));
    return WriteAllUnlocked(drafts);
}

// Changes are collected in a local map and written once at the end, so an id refused halfway
// through the loop leaves the file as it was.
CoreResult BroadcastCreateDraftStore::SaveForm(const std::map<std::wstring, BroadcastCreateDefaultsRecord>& forms,
                                               const BroadcastCreateDefaultsRecord& form)
{
    const std::lock_guard lock(lock_);
    if (path_.empty())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.BroadcastCreateDraftStore.2fe9742bf0b7");
    }
    if (forms.empty() || forms.size() > kMaxForms)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.BroadcastCreateDraftStore.fab7a0888fb5");
    }
    DraftMap drafts;
    if (CoreResult read = ReadAllUnlocked(drafts); read.Failed())
    {
        return read;
    }
    // Clears the defaults of all outputs, also of those not in `forms`. What is remembered
    // afterwards comes from this submission alone, or is nothing when the form does not ask for
    // it.
    std::erase_if(drafts, [](const auto& entry) { return StartsWith(entry.first, kDefaultsPrefix); });
    if (form.rememberForNext)
    {
        drafts.insert_or_assign(std::wstring(kDefaultsPrefix), form);
    }
    for (const auto& [id, submitted] : forms)
    {
        // An id starting with a reserved prefix would land among the defaults or markers and be
        // taken for one of them.
        if (id.empty() || StartsWith(id, kDefaultsPrefix) || StartsWith(id, kPendingPrefix))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.08790dbd65cbac30");
        }
        BroadcastCreateDefaultsRecord details = submitted;
        // The flag is kept only in the copies stored as defaults; an output's own details carry it
        // as false.
        details.rememberForNext = false;
        drafts.insert_or_assign(id, details);
        // Only the key of a marker matters. Its record holds default values, yet it is written as
        // a full profile because the reader accepts no shorter form.
        drafts.insert_or_assign(std::wstring(kPendingPrefix) + id, BroadcastCreateDefaultsRecord{});
        if (form.rememberForNext)
        {
            drafts.insert_or_assign(std::wstring(kDefaultsPrefix) + id, submitted);
        }
    }
    return WriteAllUnlocked(drafts);
}

CoreResult BroadcastCreateDraftStore::Delete(std::wstring_view key)
{
    const std::lock_guard lock(lock_);
    if (path_.empty())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.BroadcastCreateDraftStore.5f97e4a516e1");
    }
    if (key.empty())
    {
        // An empty key succeeds without reading the file, but only on an open store.
        return CoreOk();
    }
    DraftMap drafts;
    if (CoreResult read = ReadAllUnlocked(drafts); read.Failed())
    {
        return read;
    }
    // Remembered defaults of the output are left alone. The sum is 0, 1 or 2, and at 0 the file is
    // not rewritten.
    const std::size_t erased = drafts.erase(std::wstring(key)) + drafts.erase(std::wstring(kPendingPrefix) + std::wstring(key));
    return erased > 0 ? WriteAllUnlocked(drafts) : CoreOk();
}

CoreResult BroadcastCreateDraftStore::RetainProfiles(const std::set<std::wstring>& keep)
{
    const std::lock_guard lock(lock_);
    if (path_.empty())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.BroadcastCreateDraftStore.eab5c39e6a5a");
    }
    DraftMap drafts;
    if (CoreResult read = ReadAllUnlocked(drafts); read.Failed())
    {
        return read;
    }
    // Strips the prefix so that an entry is judged by its output. With "p1" in `keep`, "p1",
    // "form-defaults:p1" and "form-pending:p1" stay, while "form-defaults:p2" goes because "p2" is
    // not kept.
    const std::size_t erased = std::erase_if(drafts, [&](const auto& entry) {
        std::wstring_view id = entry.first;
        if (id == kDefaultsPrefix)
        {
            return false;
        }
        if (id.size() > kDefaultsPrefix.size() && StartsWith(id, kDefaultsPrefix))
        {
            id.remove_prefix(kDefaultsPrefix.size());
        }
        else if (id.size() > kPendingPrefix.size() && StartsWith(id, kPendingPrefix))
        {
            id.remove_prefix(kPendingPrefix.size());
        }
        return !keep.contains(std::wstring(id));
    });
    return erased > 0 ? WriteAllUnlocked(drafts) : CoreOk();
}

// The caller must hold the lock. A missing or empty file is an empty store and succeeds; a file
// that breaks the format fails with `drafts` cleared, so no caller goes on with half of the
// entries.
CoreResult BroadcastCreateDraftStore::ReadAllUnlocked(DraftMap& drafts) const
{
    drafts.clear();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path_, error);
    std::string content;
    if (std::filesystem::exists(status))
    {
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        if (error || size > kMaxFileBytes)
        {
            return DraftFailure(L"Saved broadcast details are unavailable.");
        }
        std::ifstream in(path_, std::ios::binary);
        if (!in)
        {
            return DraftFailure(L"Saved broadcast details could not be opened.");
        }
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
        {
            return DraftFailure(L"Saved broadcast details could not be read.");
        }
    }
    else if (error && error != std::errc::no_such_file_or_directory)
    {
        return DraftFailure(L"Saved broadcast details could not be checked.");
    }
    if (content.empty())
    {
        return CoreOk();
    }
    // The closing tag has to be the very last bytes, so even a trailing newline is refused. This
    // also catches a file that was cut short.
    if (!content.starts_with(kHeader) || content.size() < kHeader.size() + kRootEnd.size() ||
        content.rfind(kRootEnd) != content.size() - kRootEnd.size())
    {
        return InvalidFormat();
    }

    // Entities are left in place (only the five of the writer are taken, below), and
    // whitespace-only text is kept where it is an element's whole content.
    pugi::xml_document document;
    // Comments, CDATA and processing instructions are requested as nodes so that the checks can
    // see and refuse them; pugixml would otherwise skip them silently. The XML declaration is not
    // requested, which leaves the root as the document's first child.
    const unsigned flags = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;
    if (!document.load_buffer(content.data(), content.size(), flags, pugi::encoding_utf8))
    {
        return InvalidFormat();
    }
    const pugi::xml_node root = document.first_child();
    if (root.type() != pugi::node_element || root.next_sibling())
    {
        return InvalidFormat();
    }
    bool valid = true;
    for (pugi::xml_node profile = NextElement(root.first_child(), valid); profile;
         profile = NextElement(profile.next_sibling(), valid))
    {
        std::wstring key;
        BroadcastCreateDefaultsRecord record;
        // The size is tested before the insert, so entry 1025 fails. emplace does not overwrite,
        // so a key that occurs twice makes the file invalid instead of letting one entry win.
        if (drafts.size() >= kMaxEntries || !ReadProfile(profile, key, record) ||
            !drafts.emplace(std::move(key), std::move(record)).second)
        {
            drafts.clear();
            return InvalidFormat();
        }
    }
    // The loop also ends at foreign content between profiles, and only this flag distinguishes
    // that from the regular end.
    if (!valid)
    {
        drafts.clear();
        return InvalidFormat();
    }
    return CoreOk();
}

// The caller must hold the lock and pass the complete map, since entries missing from it are gone
// from the file afterwards. The document is built and measured in memory first, so bad text or too
// much of it fails before the disk is touched.
CoreResult BroadcastCreateDraftStore::WriteAllUnlocked(const DraftMap& drafts) const
{
    std::error_code error;
    if (drafts.empty())
    {
        // remove returns false without an error when there was no file, which counts as cleared.
        if (!std::filesystem::remove(path_, error) && error && error != std::errc::no_such_file_or_directory)
        {
            return DraftFailure(L"Saved broadcast details could not be cleared.");
        }
        return CoreOk();
    }
    if (drafts.size() > kMaxEntries)
    {
        return DraftFailure(L"Too many broadcast details are saved.");
    }
    std::string document(kHeader);
    document += '\n';
    for (const auto& entry : drafts)
    {
        const BroadcastCreateDefaultsRecord& record = entry.second;
        document += "  <profile>\n";
        bool written = AppendElement(document, "outputProfileId", entry.first);
        for (const Element& element : kElements)
        {
            // Once one element has failed, `written` short-circuits the rest of the table.
            written = written && std::visit(
                                     [&](auto field) {
                                         if constexpr (std::is_same_v<decltype(field), FlagField>)
                                         {
                                             return AppendElement(document, element.name,
                                                                  record.*field ? L"true" : L"false");
                                         }
                                         else
                                         {
                                             return AppendElement(document, element.name, record.*field);
                                         }
                                     },
                                     element.field);
        }
        if (!written)
        {
            return DraftFailure(L"Saved broadcast details contain invalid text.");
        }
        document += "  </profile>\n";
    }
    // No newline may follow, because the reader expects the file to end with this tag.
    document += kRootEnd;
    if (document.size() > kMaxFileBytes)
    {
        return DraftFailure(L"Too many broadcast details are saved.");
    }

    if (const std::filesystem::path folder = path_.parent_path(); !folder.empty())
    {
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return DraftFailure(L"Saved broadcast details folder is unavailable.");
        }
    }
    std::filesystem::path temporary = path_;
    // Placed next to the target, so the replace stays within one folder.
    temporary += ".tmp";
    // Clears a leftover of an interrupted write. The result is ignored, as opening the file below
    // decides whether writing can go on.
    std::filesystem::remove(temporary, error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return DraftFailure(L"Saved broadcast details could not be created.");
        }
        out.write(document.data(), static_cast<std::streamsize>(document.size()));
        out.flush();
        if (!out)
        {
            // Closed by hand because Windows normally refuses to delete a file that is still open
            // in the stream.
            out.close();
            std::filesystem::remove(temporary, error);
            return DraftFailure(L"Saved broadcast details could not be written.");
        }
    }
    const auto replaced = ::Orvex::Platform::Foundation::ReplaceFileAtomically(temporary, path_);
    // When the replace fails, the new content is discarded with the temporary file, and the
    // system's error code is passed on to the caller.
    if (!replaced.succeeded)
    {
        std::filesystem::remove(temporary, error);
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.c8a47279ccbd6f78", {}, replaced.nativeError);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
