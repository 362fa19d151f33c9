/*
 * Turns a subtitle file into a list of timed cues and keeps it in memory beside a summary of the
 * document. An import decodes the bytes as UTF-8, parses the text into cues and only then takes
 * the mutex to number and store the document, so a refused file uses up no number. Listings return
 * the stored summary without recomputing it, so code that changes cues has to rebuild it through
 * BuildSnapshot under the same lock.
 */
#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include "tools/src/subtitles/SubtitleText.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <system_error>
#include <utility>

namespace Orvex::Native::Tools::Media
{

namespace
{

using SubtitleText::IsBlank;
using SubtitleText::Trim;

ToolStatus Refuse(ToolStatusCode code, std::wstring_view key)
{
    return MakeLocalizedToolStatus(code, key);
}

// A line feed ends a line; one carriage return before it (or at the end of the last
// line) is dropped, so CR LF and LF files read alike.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t begin = 0;
    auto store = [&lines](std::wstring line)
    {
        if (!line.empty() && line.back() == L'\r')
        {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    };
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        if (text[index] == L'\n')
        {
            store(text.substr(begin, index - begin));
            begin = index + 1;
        }
    }
    // Text that ends in a line feed yields no extra empty line: "a\r\nb\n" gives "a" and "b".
    if (begin < text.size())
    {
        store(text.substr(begin));
    }
    return lines;
}

bool IsAllDigits(std::wstring_view text) noexcept
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

SubtitleCueSnapshot MakeCue(std::uint64_t number, std::uint64_t start, std::uint64_t end, std::wstring text)
{
    SubtitleCueSnapshot cue;
    cue.id = SubtitleDocumentStore::CueId(number);
    cue.startMilliseconds = start;
    cue.endMilliseconds = end;
    // Copied before the move below empties `text`; both fields start equal, so a fresh cue has
    // nothing to restore.
    cue.originalText = text;
    cue.text = std::move(text);
    return cue;
}

} // namespace

bool SubtitleText::IsBlank(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return true;
    }
    // A path that does not decode as UTF-8 counts as not blank and is left for the file system to
    // judge.
    std::wstring text;
    return Core::Text::TryUtf8ToWide(path.native(), text) && IsBlank(std::wstring_view(text));
}

bool TryParseSubtitleTimestamp(std::wstring_view text, std::uint64_t& milliseconds)
{
    std::wstring normalized = Trim(text);
    // SRT puts a comma before the milliseconds and WebVTT a dot; after this the check of `third`
    // covers both.
    std::replace(normalized.begin(), normalized.end(), L',', L'.');
    std::wistringstream stream(normalized);
    stream.imbue(std::locale::classic());
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t fraction = 0;
    wchar_t first = 0;
    wchar_t second = 0;
    wchar_t third = 0;
    // "01:02:03,004" reads as 1, 2, 3 and 4, and the sum below gives 3600000 + 120000 + 3000 + 4 =
    // 3723004. The last field is a whole number, so ".5" means 5 milliseconds, not half a second.
    // A field too large for 32 bits sets the fail state.
    stream >> hours >> first >> minutes >> second >> seconds >> third >> fraction;
    // Extraction accepts a minus sign, so negative fields are refused here, before the casts to
    // unsigned.
    if (stream.fail() || first != L':' || second != L':' || third != L'.' || hours < 0 || minutes < 0 || seconds < 0 ||
        fraction < 0)
    {
        return false;
    }
    // Each field is widened before it is multiplied; in 32 bits the hours would overflow from 597
    // on.
    milliseconds = static_cast<std::uint64_t>(hours) * 3600000 + static_cast<std::uint64_t>(minutes) * 60000 +
                   static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(fraction);
    return true;
}

SubtitleDocumentStore::SubtitleDocumentStore()
{
    documents_.max_load_factor(1.0F);
}

// Numbering restarts at 1 with every parse, so a cue id is unique only within its document and
// lookups need the document id too.
std::wstring SubtitleDocumentStore::CueId(std::uint64_t number)
{
    return L"subtitle-cue-" + std::to_wstring(number);
}

// The caller holds mutex_, which guards the counter.
std::wstring SubtitleDocumentStore::NextDocumentIdLocked()
{
    return L"subtitle-document-" + std::to_wstring(nextDocumentNumber_++);
}

ToolStatus SubtitleDocumentStore::ReadTextFile(const std::filesystem::path& file, std::wstring& text)
{
    std::error_code error;
    // The error_code overload reports instead of throwing; a missing path, a folder and a failed
    // query all end as NotFound.
    if (!std::filesystem::is_regular_file(file, error))
    {
        return Refuse(ToolStatusCode::NotFound, L"native.566fcb3a711e38fd");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        return Refuse(ToolStatusCode::Failed, L"native.9e1d6a1aa81afac1");
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
    {
        return Refuse(ToolStatusCode::Failed, L"native.9e1d6a1aa81afac1");
    }
    std::string_view content(bytes);
    // A UTF-8 byte-order mark only at the very start.
    if (content.starts_with("\xEF\xBB\xBF"))
    {
        content.remove_prefix(3);
    }
    if (!Core::Text::TryUtf8ToWide(content, text))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.2d9cbdc5a7c1a770");
    }
    return MakeToolStatus(ToolStatusCode::Ok, {});
}

// Each round skips blank lines, then takes either a timed cue with its text block or one plain
// line. The format is not decided up front, so a file may mix both. Cues gather in `parsed` and
// reach `cues` only at the end, which keeps a refusal halfway from leaving a partial result.
ToolStatus SubtitleDocumentStore::ParseSubtitleText(const std::wstring& text, std::vector<SubtitleCueSnapshot>& cues)
{
    const std::vector<std::wstring> lines = SplitLines(text);
    std::vector<SubtitleCueSnapshot> parsed;
    std::uint64_t number = 1;
    std::size_t index = 0;
    bool firstPass = true;
    for (;;)
    {
        while (index < lines.size() && IsBlank(std::wstring_view(lines[index])))
        {
            ++index;
        }
        if (index >= lines.size())
        {
            break;
        }
        // Only a first line that is not blank can be a WebVTT header.
        if (firstPass && index == 0 && Trim(lines[0]).starts_with(L"WEBVTT"))
        {
            firstPass = false;
            index = 1;
            continue;
        }
        firstPass = false;
        // A line of digits is taken as an SRT counter and dropped, whatever its value, since cues
        // are renumbered here. On the last line nothing can follow it, so there it stays as text.
        if (IsAllDigits(Trim(lines[index])) && index + 1 < lines.size())
        {
            ++index;
        }
        const std::wstring& line = lines[index];
        const std::size_t arrow = line.size() >= 3 ? line.find(L"-->") : std::wstring::npos;
        if (arrow != std::wstring::npos)
        {
            std::uint64_t start = 0;
            std::uint64_t end = 0;
            // One unreadable or non-positive time range refuses the whole file. Both halves keep
            // their outer spaces, which the timestamp parser trims.
            if (!TryParseSubtitleTimestamp(std::wstring_view(line).substr(0, arrow), start) ||
                !TryParseSubtitleTimestamp(std::wstring_view(line).substr(arrow + 3), end) || end <= start)
            {
                return Refuse(ToolStatusCode::InvalidArgument, L"native.26a13388f299f5e2");
            }
            std::wstring cueText;
            ++index;
            // The text block runs to the next blank line or the end of the file, so cue text never
            // holds a blank line; the SRT and WebVTT writers rely on that.
            for (bool first = true; index < lines.size() && !IsBlank(std::wstring_view(lines[index]));
                 ++index, first = false)
            {
                if (!first)
                {
                    cueText.push_back(L'\n');
                }
                cueText += Trim(lines[index]);
            }
            parsed.push_back(MakeCue(number, start, end, std::move(cueText)));
            ++number;
            continue;
        }
        std::wstring plain = Trim(line);
        // Empty when a skipped counter was followed by a blank line; no cue is made then.
        if (!plain.empty())
        {
            // Plain lines carry no times, so each gets a two-second slot by its number: cue 3 runs
            // from 4000 to 6000.
            parsed.push_back(MakeCue(number, (number - 1) * 2000, number * 2000, std::move(plain)));
            ++number;
        }
        ++index;
    }
    if (parsed.empty())
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.0f5b4b6cf502af51");
    }
    cues.insert(cues.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return MakeToolStatus(ToolStatusCode::Ok, {});
}

SubtitleDocumentSnapshot SubtitleDocumentStore::BuildSnapshot(const SubtitleDocumentRecord& record)
{
    SubtitleDocumentSnapshot snapshot = record.snapshot;
    snapshot.cueCount = static_cast<std::uint32_t>(record.cues.size());
    snapshot.includedCueCount = static_cast<std::uint32_t>(std::count_if(
        record.cues.begin(), record.cues.end(), [](const SubtitleCueSnapshot& cue) { return cue.included; }));
    snapshot.durationMilliseconds = 0;
    for (const SubtitleCueSnapshot& cue : record.cues)
    {
        // The latest end, not the last cue's end, because file order need not be time order;
        // excluded cues count too.
        snapshot.durationMilliseconds = std::max(snapshot.durationMilliseconds, cue.endMilliseconds);
    }
    if (snapshot.statusMessage.empty())
    {
        snapshot.statusMessage = L"Ready.";
        snapshot.statusMessageKey = L"native.SubtitleDocumentStore.ba27151e9eb9";
    }
    return snapshot;
}

ToolStatus SubtitleDocumentStore::ImportDocument(const std::filesystem::path& subtitleFile,
                                                 const std::filesystem::path& sourceVideo,
                                                 SubtitleDocumentSnapshot& out)
{
    if (SubtitleText::IsBlank(subtitleFile))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.b0c6e272630a0d22");
    }
    if (SubtitleText::IsBlank(sourceVideo))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.424c110bd264a7e6");
    }
    std::wstring text;
    ToolStatus status = ReadTextFile(subtitleFile, text);
    if (!ToolStatusSucceeded(status))
    {
        return status;
    }
    SubtitleDocumentRecord record;
    status = ParseSubtitleText(text, record.cues);
    if (!ToolStatusSucceeded(status))
    {
        return status;
    }
    record.snapshot.displayName = Core::Paths::ToWideText(subtitleFile.filename());
    record.snapshot.sourceVideo = sourceVideo;
    record.snapshot.statusMessage = L"Subtitle document imported.";
    record.snapshot.statusMessageKey = L"native.5122fb03dcd80099";

    // Reading and parsing are done by now, so a slow file does not hold up other callers.
    std::lock_guard lock(mutex_);
    record.snapshot.id = NextDocumentIdLocked();
    record.snapshot = BuildSnapshot(record);
    // Copied before the record is moved into the map; `out` is written only on success.
    SubtitleDocumentSnapshot copy = record.snapshot;
    documents_.emplace(record.snapshot.id, std::move(record));
    out = std::move(copy);
    return MakeToolStatus(ToolStatusCode::Ok, {});
}

std::vector<SubtitleDocumentSnapshot> SubtitleDocumentStore::SnapshotDocuments() const
{
    std::vector<SubtitleDocumentSnapshot> snapshots;
    {
        std::lock_guard lock(mutex_);
        snapshots.reserve(documents_.size());
        for (const auto& [id, record] : documents_)
        {
            snapshots.push_back(record.snapshot);
        }
    }
    // The hash map has no useful order; sorting the copies needs no lock.
    std::sort(snapshots.begin(), snapshots.end(),
              [](const SubtitleDocumentSnapshot& a, const SubtitleDocumentSnapshot& b) { return a.id < b.id; });
    return snapshots;
}

// A cleared document also gives an empty list, so the result does not tell it from an unknown id.
std::vector<SubtitleCueSnapshot> SubtitleDocumentStore::SnapshotCues(const std::wstring& documentId) const
{
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(documentId);
    return found == documents_.end() ? std::vector<SubtitleCueSnapshot>() : found->second.cues;
}

} // namespace Orvex::Native::Tools::Media
