#ifndef ORVEX_TOOLS_SUBTITLES_H
#define ORVEX_TOOLS_SUBTITLES_H

/* The subtitle and transcript documents of a tools session: imported from SRT, WebVTT
 * or plain text files, edited cue by cue or as a whole transcript, and written out as
 * SRT, WebVTT, TTML, plain text or a JSON transcript.
 *
 * Every record passed in or filled out starts with its size, which must match; a flags
 * field must be zero. Texts passed in are zero-terminated UTF-16, a null pointer
 * reading as empty. Times are milliseconds from the start of the media. A filled
 * descriptor owns copies of everything it shows: dispose it before it is filled again.
 * Out values and descriptors are left as they were when an export fails. */

#include "orvex/tools/tools.h"

/* Edit kinds of orvex_tools_subtitle_apply_text_edit; any other value means kind 1. */
#define ORVEX_TOOLS_SUBTITLE_EDIT_REMOVE_FILLER_WORDS 1 /* an empty cue id: every included cue */
#define ORVEX_TOOLS_SUBTITLE_EDIT_REMOVE_CUE_FILLER_WORDS 2
#define ORVEX_TOOLS_SUBTITLE_EDIT_CLEAN_SPACING 3
#define ORVEX_TOOLS_SUBTITLE_EDIT_RESTORE_ORIGINAL 4
#define ORVEX_TOOLS_SUBTITLE_EDIT_MARK_IMPORTANT 5
#define ORVEX_TOOLS_SUBTITLE_EDIT_REMOVE_RANGE 6

/* Export formats; 3 and 4 write the same TTML document. */
#define ORVEX_TOOLS_SUBTITLE_FORMAT_SRT 1u
#define ORVEX_TOOLS_SUBTITLE_FORMAT_WEBVTT 2u
#define ORVEX_TOOLS_SUBTITLE_FORMAT_TTML 3u
#define ORVEX_TOOLS_SUBTITLE_FORMAT_TTML_ALTERNATE 4u
#define ORVEX_TOOLS_SUBTITLE_FORMAT_PLAIN_TEXT 5u
#define ORVEX_TOOLS_SUBTITLE_FORMAT_JSON_TRANSCRIPT 6u

typedef struct OrvexToolsSubtitleDocumentDescriptor
{
    uint32_t size; /* 128 */
    uint32_t padding;
    void* owner;
    OrvexToolsOwnedString documentId;
    OrvexToolsOwnedString name;       /* the imported file's name */
    OrvexToolsOwnedString sourcePath; /* the media the subtitles belong to */
    uint32_t cueCount;
    uint32_t includedCueCount;
    uint64_t durationMilliseconds;    /* the latest cue end; 0 without cues */
    OrvexToolsOwnedString statusText; /* the outcome of the last operation on the document */
} OrvexToolsSubtitleDocumentDescriptor;

typedef struct OrvexToolsSubtitleCueDescriptor
{
    uint32_t size; /* 168 */
    uint32_t padding0;
    void* owner;
    OrvexToolsOwnedString cueId;
    uint64_t startMilliseconds;
    uint64_t endMilliseconds;
    OrvexToolsOwnedString text; /* lines separated by a line feed */
    OrvexToolsOwnedString role; /* "Normal" or "Important Point" */
    uint32_t included;          /* 1 when the subtitle formats write the cue */
    uint32_t edited;            /* 1 when the cue differs from its import */
    OrvexToolsOwnedString originalText;
    OrvexToolsOwnedString removedWords; /* the words edits took out, a line feed between two */
    int32_t removedWordCount;
    uint32_t padding1;
} OrvexToolsSubtitleCueDescriptor;

typedef struct OrvexToolsSubtitleCueUpdateArgs
{
    uint32_t size; /* 56 */
    uint32_t padding;
    const OrvexToolsChar16* documentId;
    const OrvexToolsChar16* cueId;
    uint64_t startMilliseconds;
    uint64_t endMilliseconds; /* later than the start */
    const OrvexToolsChar16* text;
    int32_t included; /* non-zero asks for the cue to be written; an empty text never is */
    uint32_t flags;   /* 0 */
} OrvexToolsSubtitleCueUpdateArgs;

typedef struct OrvexToolsSubtitleTextEditArgs
{
    uint32_t size; /* 40 */
    uint32_t padding;
    const OrvexToolsChar16* documentId;
    const OrvexToolsChar16* cueId; /* may be empty only for kind 1 */
    int32_t editKind;
    uint32_t position; /* kind 6: the first code point removed */
    uint32_t length;   /* kind 6: how many code points */
    uint32_t flags;    /* 0 */
} OrvexToolsSubtitleTextEditArgs;

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSubtitleDocumentDescriptor) == 128,
                          "OrvexToolsSubtitleDocumentDescriptor size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, owner) == 8,
                          "OrvexToolsSubtitleDocumentDescriptor.owner");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, documentId) == 16,
                          "OrvexToolsSubtitleDocumentDescriptor.documentId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, name) == 40,
                          "OrvexToolsSubtitleDocumentDescriptor.name");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, sourcePath) == 64,
                          "OrvexToolsSubtitleDocumentDescriptor.sourcePath");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, cueCount) == 88,
                          "OrvexToolsSubtitleDocumentDescriptor.cueCount");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, includedCueCount) == 92,
                          "OrvexToolsSubtitleDocumentDescriptor.includedCueCount");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, durationMilliseconds) == 96,
                          "OrvexToolsSubtitleDocumentDescriptor.durationMilliseconds");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleDocumentDescriptor, statusText) == 104,
                          "OrvexToolsSubtitleDocumentDescriptor.statusText");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSubtitleCueDescriptor) == 168, "OrvexToolsSubtitleCueDescriptor size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, owner) == 8,
                          "OrvexToolsSubtitleCueDescriptor.owner");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, cueId) == 16,
                          "OrvexToolsSubtitleCueDescriptor.cueId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, startMilliseconds) == 40,
                          "OrvexToolsSubtitleCueDescriptor.startMilliseconds");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, endMilliseconds) == 48,
                          "OrvexToolsSubtitleCueDescriptor.endMilliseconds");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, text) == 56,
                          "OrvexToolsSubtitleCueDescriptor.text");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, role) == 80,
                          "OrvexToolsSubtitleCueDescriptor.role");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, included) == 104,
                          "OrvexToolsSubtitleCueDescriptor.included");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, edited) == 108,
                          "OrvexToolsSubtitleCueDescriptor.edited");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, originalText) == 112,
                          "OrvexToolsSubtitleCueDescriptor.originalText");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, removedWords) == 136,
                          "OrvexToolsSubtitleCueDescriptor.removedWords");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueDescriptor, removedWordCount) == 160,
                          "OrvexToolsSubtitleCueDescriptor.removedWordCount");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSubtitleCueUpdateArgs) == 56, "OrvexToolsSubtitleCueUpdateArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, documentId) == 8,
                          "OrvexToolsSubtitleCueUpdateArgs.documentId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, cueId) == 16,
                          "OrvexToolsSubtitleCueUpdateArgs.cueId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, startMilliseconds) == 24,
                          "OrvexToolsSubtitleCueUpdateArgs.startMilliseconds");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, endMilliseconds) == 32,
                          "OrvexToolsSubtitleCueUpdateArgs.endMilliseconds");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, text) == 40,
                          "OrvexToolsSubtitleCueUpdateArgs.text");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, included) == 48,
                          "OrvexToolsSubtitleCueUpdateArgs.included");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleCueUpdateArgs, flags) == 52,
                          "OrvexToolsSubtitleCueUpdateArgs.flags");

ORVEX_TOOLS_STATIC_ASSERT(sizeof(OrvexToolsSubtitleTextEditArgs) == 40, "OrvexToolsSubtitleTextEditArgs size");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, documentId) == 8,
                          "OrvexToolsSubtitleTextEditArgs.documentId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, cueId) == 16,
                          "OrvexToolsSubtitleTextEditArgs.cueId");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, editKind) == 24,
                          "OrvexToolsSubtitleTextEditArgs.editKind");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, position) == 28,
                          "OrvexToolsSubtitleTextEditArgs.position");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, length) == 32,
                          "OrvexToolsSubtitleTextEditArgs.length");
ORVEX_TOOLS_STATIC_ASSERT(offsetof(OrvexToolsSubtitleTextEditArgs, flags) == 36,
                          "OrvexToolsSubtitleTextEditArgs.flags");

/* Imports a subtitle file as a new document whose source is the file itself. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_import(OrvexToolsHandle handle, const OrvexToolsChar16* path,
                                                             OrvexToolsSubtitleDocumentDescriptor* descriptor);
/* Empties a document; the document itself stays. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_clear(OrvexToolsHandle handle,
                                                            const OrvexToolsChar16* document_id);
/* Documents are indexed by id as text, from 0, in a fresh listing on every call. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_get_document_count(OrvexToolsHandle handle, int32_t* count);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_get_document(OrvexToolsHandle handle, uint32_t index,
                                                                   OrvexToolsSubtitleDocumentDescriptor* descriptor);
/* An unknown document has no cues. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_get_cue_count(OrvexToolsHandle handle,
                                                                    const OrvexToolsChar16* document_id,
                                                                    int32_t* count);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_get_cue(OrvexToolsHandle handle,
                                                              const OrvexToolsChar16* document_id, uint32_t index,
                                                              OrvexToolsSubtitleCueDescriptor* descriptor);
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_update_cue(OrvexToolsHandle handle,
                                                                 const OrvexToolsSubtitleCueUpdateArgs* args,
                                                                 OrvexToolsSubtitleCueDescriptor* descriptor);
/* The descriptor may be null; it is filled only by an edit of one named cue. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_apply_text_edit(OrvexToolsHandle handle,
                                                                      const OrvexToolsSubtitleTextEditArgs* args,
                                                                      OrvexToolsSubtitleCueDescriptor* descriptor,
                                                                      int32_t* changed_count);
/* Writes the document to output_path (no extension is added) in one of the formats. */
ORVEX_TOOLS_API OrvexToolsStatus orvex_tools_subtitle_export(OrvexToolsHandle handle,
                                                             const OrvexToolsChar16* document_id,
                                                             const OrvexToolsChar16* output_path, uint32_t format,
                                                             OrvexToolsSubtitleDocumentDescriptor* descriptor);
ORVEX_TOOLS_API void orvex_tools_subtitle_document_descriptor_dispose(OrvexToolsSubtitleDocumentDescriptor* descriptor);
ORVEX_TOOLS_API void orvex_tools_subtitle_cue_descriptor_dispose(OrvexToolsSubtitleCueDescriptor* descriptor);

#endif /* ORVEX_TOOLS_SUBTITLES_H */
