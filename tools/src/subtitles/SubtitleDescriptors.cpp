/*
 * Turns subtitle document and cue snapshots into flat descriptor records for the tools interface,
 * and releases what those records hold. Each populate function fills a local record with newly
 * made strings, attaches a heap copy of the snapshot as its owner, and copies the result over the
 * caller's record. The matching dispose function frees the strings and that copy, and also cleans
 * up a half-filled record when populating throws. A filled record must be disposed before it is
 * populated again, because the final copy overwrites the old pointers without releasing them.
 */
#include "tools/src/subtitles/SubtitleDescriptors.h"

#include "foundation/text/Paths.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/ToolsAbiStatus.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Tools
{

namespace
{

// Newlines go only between entries, so "um" and "uh" give "um\nuh", and an empty list gives an
// empty string.
std::wstring JoinLines(const std::vector<std::wstring>& words)
{
    std::wstring joined;
    for (std::size_t index = 0; index < words.size(); ++index)
    {
        if (index != 0)
        {
            joined.push_back(L'\n');
        }
        joined += words[index];
    }
    return joined;
}

} // namespace

void PopulateSubtitleDocumentDescriptor(const Media::SubtitleDocumentSnapshot& s,
                                        OrvexToolsSubtitleDocumentDescriptor& out)
{
    // Built whole before anything is written, so a failure leaves the record as it was.
    OrvexToolsSubtitleDocumentDescriptor d{};
    auto copy = std::make_unique<Media::SubtitleDocumentSnapshot>(s);
    try
    {
        d.size = sizeof(OrvexToolsSubtitleDocumentDescriptor);
        d.documentId = MakeOwnedToolsString(s.id);
        d.name = MakeOwnedToolsString(s.displayName);
        d.sourcePath = MakeOwnedToolsString(Core::Paths::ToWideText(s.sourceVideo));
        d.cueCount = s.cueCount;
        d.includedCueCount = s.includedCueCount;
        d.durationMilliseconds = s.durationMilliseconds;
        d.statusText = MakeStatusTextString(Media::ResolveToolUiText(s.statusMessageKey, s.statusMessage));
    }
    catch (...)
    {
        // The owner is still null here, so this frees just the strings made so far; `copy`
        // releases the snapshot itself.
        DisposeSubtitleDocumentDescriptor(&d);
        throw;
    }
    d.owner = copy.release();
    std::memcpy(static_cast<void*>(&out), &d, sizeof(d));
}

void PopulateSubtitleCueDescriptor(const Media::SubtitleCueSnapshot& s, OrvexToolsSubtitleCueDescriptor& out)
{
    OrvexToolsSubtitleCueDescriptor d{};
    auto copy = std::make_unique<Media::SubtitleCueSnapshot>(s);
    try
    {
        d.size = sizeof(OrvexToolsSubtitleCueDescriptor);
        d.cueId = MakeOwnedToolsString(s.id);
        d.startMilliseconds = s.startMilliseconds;
        d.endMilliseconds = s.endMilliseconds;
        d.text = MakeOwnedToolsString(s.text);
        d.role = MakeOwnedToolsString(s.role);
        d.included = s.included ? 1u : 0u;
        d.edited = s.edited ? 1u : 0u;
        d.originalText = MakeOwnedToolsString(s.originalText);
        d.removedWords = MakeOwnedToolsString(JoinLines(s.removedWords));
        // The count tells an empty list from a list holding one empty word, which both join to
        // empty text.
        d.removedWordCount = static_cast<std::int32_t>(s.removedWords.size());
    }
    catch (...)
    {
        DisposeSubtitleCueDescriptor(&d);
        throw;
    }
    // Ownership moves only after the last step that can throw, so the snapshot never has two
    // owners.
    d.owner = copy.release();
    std::memcpy(static_cast<void*>(&out), &d, sizeof(d));
}

void DisposeSubtitleDocumentDescriptor(OrvexToolsSubtitleDocumentDescriptor* d) noexcept
{
    if (d == nullptr)
    {
        return;
    }
    for (OrvexToolsOwnedString* text : {&d->documentId, &d->name, &d->sourcePath, &d->statusText})
    {
        DisposeOwnedToolsString(text);
    }
    delete static_cast<Media::SubtitleDocumentSnapshot*>(d->owner);
    // Zeroing clears the owner, so a repeated call deletes a null pointer.
    std::memset(static_cast<void*>(d), 0, sizeof(*d));
}

void DisposeSubtitleCueDescriptor(OrvexToolsSubtitleCueDescriptor* d) noexcept
{
    if (d == nullptr)
    {
        return;
    }
    for (OrvexToolsOwnedString* text : {&d->cueId, &d->text, &d->role, &d->originalText, &d->removedWords})
    {
        DisposeOwnedToolsString(text);
    }
    // The cast must match the type the populate function released into `owner`, since delete runs
    // that type's destructor.
    delete static_cast<Media::SubtitleCueSnapshot*>(d->owner);
    std::memset(static_cast<void*>(d), 0, sizeof(*d));
}

} // namespace Orvex::Native::Tools
