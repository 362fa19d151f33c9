// Cue and transcript edits. Every text change records the words it took out and
// whether the cue still matches its import, which the JSON transcript shows.

#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include "tools/src/subtitles/SubtitleText.h"

#include <algorithm>
#include <iterator>
#include <locale>
#include <regex>

namespace Orvex::Native::Tools::Media
{

namespace
{

using SubtitleText::CleanEditedText;
using SubtitleText::IsBlank;
using SubtitleText::Trim;

// Must equal the default of SubtitleCueSnapshot::role, or RecomputeEdited would report untouched
// cues as edited.
constexpr std::wstring_view kNormalRole = L"Normal";
constexpr std::wstring_view kImportantRole = L"Important Point";

// The patterns follow the classic locale's character classes, never the process's.
std::wregex MakePattern(const wchar_t* pattern, std::regex_constants::syntax_option_type options)
{
    // The locale goes in before the pattern, because imbue on a std::basic_regex discards the
    // pattern already compiled.
    std::wregex regex;
    regex.imbue(std::locale::classic());
    regex.assign(pattern, options | std::regex_constants::ECMAScript);
    return regex;
}

const std::wregex& WhiteSpacePattern()
{
    // Compiled on first use and then shared; initialization of a local static is thread-safe, and
    // matching does not change the pattern.
    static const std::wregex pattern = MakePattern(L"\\s+", {});
    return pattern;
}

// Returned by reference to a static because regex iterators keep a pointer to their pattern; a
// temporary would leave them dangling.
const std::wregex& TokenPattern()
{
    static const std::wregex tokenPattern = MakePattern(L"\\S+", {});
    return tokenPattern;
}

// The boundaries keep words that merely contain a filler (likely, umbrella).
const std::wregex& CommonFillerPattern()
{
    static const std::wregex fillerPattern = MakePattern(
        L"\\b(um+|uh+|erm+|ah+|hmm+|like|you know|i mean|sort of|kind of)\\b[,\\s]*", std::regex_constants::icase);
    return fillerPattern;
}

// Times and inclusion do not count as edits. Removed words do, so a cue whose text was typed back
// to the original stays edited until RestoreOriginal clears the list.
void RecomputeEdited(SubtitleCueSnapshot& cue)
{
    cue.edited = cue.text != cue.originalText || cue.role != kNormalRole || !cue.removedWords.empty();
}

// An edit that empties the text excludes the cue; none includes it again.
void SetCueText(SubtitleCueSnapshot& cue, const std::wstring& text)
{
    cue.text = CleanEditedText(text);
    RecomputeEdited(cue);
    if (cue.text.empty())
    {
        cue.included = false;
    }
}

// Splits the removed text at white space and keeps punctuation: "Um, " is stored as "Um,", and
// "you know" as two entries. White space alone adds nothing.
void TrackRemovedWords(SubtitleCueSnapshot& cue, const std::wstring& removed)
{
    for (auto token = std::wsregex_iterator(removed.begin(), removed.end(), TokenPattern());
         token != std::wsregex_iterator(); ++token)
    {
        std::wstring word = Trim(token->str());
        if (!word.empty())
        {
            cue.removedWords.push_back(std::move(word));
        }
    }
}

// The characters of `before` that `after` no longer holds between their common
// prefix and common suffix: a deleted word whole, a corrected typo only its letters.
void TrackReplacedText(SubtitleCueSnapshot& cue, const std::wstring& before, const std::wstring& after)
{
    if (before == after)
    {
        return;
    }
    const auto mismatch = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    const std::size_t prefix = static_cast<std::size_t>(mismatch.first - before.begin());
    std::size_t beforeEnd = before.size();
    std::size_t afterEnd = after.size();
    // Both ends stop at the prefix so that no character is counted twice: for "aa" to "a" the
    // prefix takes one letter and the other is the removed one.
    while (beforeEnd > prefix && afterEnd > prefix && before[beforeEnd - 1] == after[afterEnd - 1])
    {
        --beforeEnd;
        --afterEnd;
    }
    if (beforeEnd > prefix)
    {
        TrackRemovedWords(cue, before.substr(prefix, beforeEnd - prefix));
    }
}

bool RemoveFillerWords(SubtitleCueSnapshot& cue)
{
    const std::wregex& filler = CommonFillerPattern();
    // A space takes the place of each filler and the separators matched with it, so "well,um,so"
    // becomes "well, so" and the neighbours do not run together.
    const std::wstring cleaned = CleanEditedText(std::regex_replace(cue.text, filler, L" "));
    // Compared with the cleaned text, not the raw one, so a cue that merely has untidy spacing is
    // reported as unchanged and keeps it.
    if (cleaned == CleanEditedText(cue.text))
    {
        return false;
    }
    // Runs before SetCueText, because the iterator reads cue.text in place and the fillers are
    // gone afterwards.
    for (auto match = std::wsregex_iterator(cue.text.begin(), cue.text.end(), filler); match != std::wsregex_iterator();
         ++match)
    {
        TrackRemovedWords(cue, match->str());
    }
    SetCueText(cue, cleaned);
    return true;
}

// Records no removed words, since only white space changes; the cue still becomes edited when the
// result differs from the import.
bool CleanSpacing(SubtitleCueSnapshot& cue)
{
    const std::wstring cleaned = CleanEditedText(cue.text);
    if (cleaned == cue.text)
    {
        return false;
    }
    SetCueText(cue, cleaned);
    return true;
}

// Brings back the text, the role and the word list, which also takes off an important mark. Times
// keep their edited values.
bool RestoreOriginal(SubtitleCueSnapshot& cue)
{
    if (cue.text == cue.originalText && cue.role == kNormalRole && cue.removedWords.empty())
    {
        return false;
    }
    cue.text = cue.originalText;
    cue.removedWords.clear();
    cue.role = kNormalRole;
    cue.edited = false;
    // A cue that an earlier edit emptied and excluded comes back in; one imported without text
    // stays out.
    cue.included = !cue.text.empty();
    return true;
}

bool MarkImportant(SubtitleCueSnapshot& cue)
{
    if (cue.role == kImportantRole)
    {
        return false;
    }
    cue.role = kImportantRole;
    cue.edited = true;
    return true;
}

// Offsets count characters of the current text, after earlier edits, not of the original. For "one
// two three", start 4 and length 3 record "two" and leave "one three". A range inside a word
// splits it: "abcdef" with 2 and 2 becomes "ab ef".
bool RemoveRange(SubtitleCueSnapshot& cue, std::uint32_t start, std::uint32_t length)
{
    if (length == 0 || start >= cue.text.size())
    {
        return false;
    }
    // The check above ensures that start lies inside the text, so the subtraction cannot wrap; a
    // length past the end is cut to what is left.
    const std::size_t count = std::min<std::size_t>(length, cue.text.size() - start);
    TrackRemovedWords(cue, cue.text.substr(start, count));
    std::wstring copy = cue.text;
    copy.replace(start, count, L" ");
    SetCueText(cue, copy);
    return true;
}

// Returns whether the cue changed, which the caller counts.
bool ApplyToCue(SubtitleCueSnapshot& cue, const SubtitleTextEditRequest& request)
{
    switch (request.operation)
    {
    case SubtitleTextEditOperation::RemoveFillerWords:
    case SubtitleTextEditOperation::RemoveCueFillerWords:
        return RemoveFillerWords(cue);
    case SubtitleTextEditOperation::CleanSpacing:
        return CleanSpacing(cue);
    case SubtitleTextEditOperation::RestoreOriginal:
        return RestoreOriginal(cue);
    case SubtitleTextEditOperation::MarkImportant:
        return MarkImportant(cue);
    case SubtitleTextEditOperation::RemoveRange:
        return RemoveRange(cue, request.rangeStart, request.rangeLength);
    }
    return false;
}

// An enum with a fixed underlying type can hold any 32-bit number, so the value is checked before
// use. A new operation needs this bound raised as well as a case in ApplyToCue.
bool IsKnownOperation(SubtitleTextEditOperation operation) noexcept
{
    const auto value = static_cast<std::uint32_t>(operation);
    return value >= 1 && value <= 6;
}

ToolStatus Refuse(ToolStatusCode code, std::wstring_view key)
{
    return MakeLocalizedToolStatus(code, key);
}

ToolStatus Succeeded()
{
    return MakeToolStatus(ToolStatusCode::Ok, {});
}

// Call it with the lock held and after the cues have changed, because the counts and duration are
// taken from them. BuildSnapshot carries the previous message over, so the new one is set
// afterwards.
void SetStatus(SubtitleDocumentStore::SubtitleDocumentRecord& record, std::wstring_view message, std::wstring_view key)
{
    record.snapshot = SubtitleDocumentStore::BuildSnapshot(record);
    record.snapshot.statusMessage = message;
    record.snapshot.statusMessageKey = key;
}

// The pointer leads into the record's vector: use it only under the lock and while no cue is added
// or removed.
SubtitleCueSnapshot* FindCue(SubtitleDocumentStore::SubtitleDocumentRecord& record, const std::wstring& cueId)
{
    const auto found = std::find_if(record.cues.begin(), record.cues.end(),
                                    [&](const SubtitleCueSnapshot& cue) { return cue.id == cueId; });
    return found == record.cues.end() ? nullptr : &*found;
}

} // namespace

// Line feeds are white space too, so a two-line cue that passes through here becomes one line.
std::wstring SubtitleText::CleanEditedText(const std::wstring& text)
{
    return Trim(std::regex_replace(text, WhiteSpacePattern(), L" "));
}

ToolStatus SubtitleDocumentStore::ClearDocument(const std::wstring& documentId)
{
    if (IsBlank(std::wstring_view(documentId)))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.737c945de3ffcd76");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(documentId);
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.22822f28a76eb698");
    }
    // The document itself stays in the map with its id, name and video; it is still listed, with
    // no cues and zero duration.
    found->second.cues.clear();
    SetStatus(found->second, L"Subtitle document cleared.", L"native.cddc6508533690a3");
    return Succeeded();
}

ToolStatus SubtitleDocumentStore::UpdateCue(const SubtitleCueMutation& mutation, SubtitleCueSnapshot& out)
{
    if (IsBlank(std::wstring_view(mutation.documentId)) || IsBlank(std::wstring_view(mutation.cueId)))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.49bf8508516fd761");
    }
    if (mutation.endMilliseconds <= mutation.startMilliseconds)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.14ccf424a0e01789");
    }
    // Cleaned before locking, as the regex work needs nothing from the store.
    const std::wstring text = CleanEditedText(mutation.text);
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(mutation.documentId);
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.SubtitleDocumentStore.d877f3bd055a");
    }
    SubtitleCueSnapshot* cue = FindCue(found->second, mutation.cueId);
    if (cue == nullptr)
    {
        return Refuse(ToolStatusCode::NotFound, L"native.fe7ef2c482262cbf");
    }
    cue->startMilliseconds = mutation.startMilliseconds;
    cue->endMilliseconds = mutation.endMilliseconds;
    // Has to come before SetCueText, which overwrites the old text this compares against.
    TrackReplacedText(*cue, cue->text, text);
    SetCueText(*cue, text);
    // SetCueText can only exclude, so the caller's choice is applied after it; this is how an
    // excluded cue is included again. Empty text overrides the choice.
    cue->included = mutation.included && !cue->text.empty();
    RecomputeEdited(*cue);
    out = *cue;
    SetStatus(found->second, L"Subtitle cue updated.", L"native.937554f939409de9");
    return Succeeded();
}

ToolStatus SubtitleDocumentStore::ApplyTextEdit(const SubtitleTextEditRequest& request, SubtitleTextEditResult& result)
{
    // Reset first, so a refused request does not leave an earlier result behind.
    result = SubtitleTextEditResult{};
    if (IsBlank(std::wstring_view(request.documentId)))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.d6c823bdc99d0cd7");
    }
    if (!IsKnownOperation(request.operation))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.7b0e34fcaf666529");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(request.documentId);
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.SubtitleDocumentStore.216fff042e02");
    }
    SubtitleDocumentRecord& record = found->second;
    const bool blankCue = IsBlank(std::wstring_view(request.cueId));
    // With a blank cue id this operation covers the whole document; with an id it goes on below
    // and treats that one cue.
    if (request.operation == SubtitleTextEditOperation::RemoveFillerWords && blankCue)
    {
        for (SubtitleCueSnapshot& cue : record.cues)
        {
            // Excluded cues are passed over here, while an edit that names its cue applies to
            // excluded ones too. The count is of changed cues, not of words.
            if (cue.included && ApplyToCue(cue, request))
            {
                ++result.changedCount;
            }
        }
        if (result.changedCount != 0)
        {
            SetStatus(record, L"Removed filler text from included transcript segments.", L"native.cec33669a956c63e");
        }
        else
        {
            SetStatus(record, L"No common filler words found in included transcript segments.",
                      L"native.68a76ecefa41d292");
        }
        return Succeeded();
    }
    if (blankCue)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.a03a4c9a405c5a67");
    }
    SubtitleCueSnapshot* cue = FindCue(record, request.cueId);
    if (cue == nullptr)
    {
        return Refuse(ToolStatusCode::NotFound, L"native.SubtitleDocumentStore.9d49e26b6455");
    }
    // An edit that finds nothing to do still succeeds; a count of 0 tells the caller so, and the
    // cue is returned either way.
    result.changedCount = ApplyToCue(*cue, request) ? 1 : 0;
    result.cue = *cue;
    result.hasCue = true;
    SetStatus(record, L"Subtitle text edit applied.", L"native.94387360d28158f2");
    return Succeeded();
}

} // namespace Orvex::Native::Tools::Media
