/*
 * Declares the C interface through which a host reads guest state from the runtime and sends
 * changes back. Reading goes through one snapshot: orvex_runtime_guest_get_snapshot fills it with
 * arrays of rooms, cards, screen shares and messages that share a single owner, and
 * orvex_runtime_guest_snapshot_dispose releases them together. Changes go the other way as small
 * argument records, each paired with a command that takes the runtime handle, while the job
 * records near the end travel as workspace jobs. Ids read from a snapshot are what the commands
 * expect back. The asserts after each record fix its layout, so both sides of the boundary must
 * agree on sizes and offsets.
 */
#ifndef ORVEX_RUNTIME_GUEST_H
#define ORVEX_RUNTIME_GUEST_H

/* Remote guests: the guest view the host draws its guest panels from, and the links of
 * remote sources. Records are laid out with natural alignment; texts are text views into
 * the record's owner, booleans are 0 or 1, and an empty array has a null pointer. */

#include "orvex/runtime/types.h"

/* One guest room as the guest session holds it; runtimeNote is always empty. */
typedef struct OrvexRuntimeGuestRoomView
{
    /* The total is 8 bytes of header, five text views of 24 bytes (120) and fourteen 32-bit fields
       (56), which makes 184. The rooms array of the snapshot uses this as its stride, so room 1
       starts 184 bytes after room 0. */
    uint32_t size; /* 184 */
    /* Names the four bytes between size and the first text, which starts at offset 8. */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView roomCode;
    /* The field keeps its 24 bytes although it carries nothing. Taking it out would move password
       from 104 to 80 and shift each later field, breaking hosts built against the present offsets. */
    OrvexRuntimeTextView runtimeNote;
    /* The text and the passwordEnabled switch are separate fields, so read the switch to learn
       whether the password is on rather than judging by the text. */
    OrvexRuntimeTextView password;
    /* Unsigned here, while OrvexRuntimeGuestRoomUpsertArgs takes width, height and fps as signed
       values above 0. A value that meets that rule, such as 1920, fits in this field unchanged. */
    uint32_t width;
    uint32_t height;
    uint32_t fps;
    /* Changed through OrvexRuntimeGuestRoomActiveArgs. The room upsert record has no field for it,
       so creating or editing a room says nothing about whether the room is on. */
    uint32_t active;
    uint32_t passwordEnabled;
    uint32_t waitingRoomEnabled;
    uint32_t lockSession;
    uint32_t askAllToUnmute;
    uint32_t muteParticipantsOnEntry;
    uint32_t allowParticipantsToUnmute;
    uint32_t allowParticipantsToRename;
    uint32_t allowParticipantsToStartVideo;
    /* OrvexRuntimeGuestRoomOptionsArgs has no field or mask bit for this switch, nor for
       passwordEnabled. Changing either one takes a full room upsert. */
    uint32_t playJoinLeaveSound;
    uint32_t hideProfilePictures;
} OrvexRuntimeGuestRoomView;

/* The layout is part of the binary contract, so adding, removing or widening a field stops the
   build here. The expected offsets rest on 64-bit pointers. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomView) == 184, "OrvexRuntimeGuestRoomView size");
/* The offset checks catch what the size check can't. Swapping two fields of equal width, such as
   width and height, would still give 184 bytes but would make an already built host read one for
   the other. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, size) == 0, "OrvexRuntimeGuestRoomView.size");
/* The texts follow each other in steps of 24 bytes: 8, 32, 56, 80 and 104. The fifth one ends at
   128, where the 32-bit fields begin and the step drops to 4. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, id) == 8, "OrvexRuntimeGuestRoomView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, name) == 32, "OrvexRuntimeGuestRoomView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, roomCode) == 56, "OrvexRuntimeGuestRoomView.roomCode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, runtimeNote) == 80,
                            "OrvexRuntimeGuestRoomView.runtimeNote");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, password) == 104, "OrvexRuntimeGuestRoomView.password");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, width) == 128, "OrvexRuntimeGuestRoomView.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, height) == 132, "OrvexRuntimeGuestRoomView.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, fps) == 136, "OrvexRuntimeGuestRoomView.fps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, active) == 140, "OrvexRuntimeGuestRoomView.active");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, passwordEnabled) == 144,
                            "OrvexRuntimeGuestRoomView.passwordEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, waitingRoomEnabled) == 148,
                            "OrvexRuntimeGuestRoomView.waitingRoomEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, lockSession) == 152,
                            "OrvexRuntimeGuestRoomView.lockSession");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, askAllToUnmute) == 156,
                            "OrvexRuntimeGuestRoomView.askAllToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, muteParticipantsOnEntry) == 160,
                            "OrvexRuntimeGuestRoomView.muteParticipantsOnEntry");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, allowParticipantsToUnmute) == 164,
                            "OrvexRuntimeGuestRoomView.allowParticipantsToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, allowParticipantsToRename) == 168,
                            "OrvexRuntimeGuestRoomView.allowParticipantsToRename");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, allowParticipantsToStartVideo) == 172,
                            "OrvexRuntimeGuestRoomView.allowParticipantsToStartVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, playJoinLeaveSound) == 176,
                            "OrvexRuntimeGuestRoomView.playJoinLeaveSound");
/* The last field ends at 184, exactly the record size, so there is no tail padding. A new field at
   the end would therefore change the size that both sides rely on. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomView, hideProfilePictures) == 180,
                            "OrvexRuntimeGuestRoomView.hideProfilePictures");

/* One participant card; stage and previousStage outside 2 to 6 read 1 (Waiting). */
typedef struct OrvexRuntimeGuestParticipantView
{
    /* Adds up as 8 bytes of header, six texts (144) up to 152, twelve 32-bit fields (48) up to
       200, two 64-bit activity values up to 216, one text up to 240, the display order up to 248
       and two 32-bit fields up to 256. */
    uint32_t size; /* 256 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    /* The snapshot holds one flat participants array, so this text is what ties a card to its
       room. The participant commands ask for the room id together with the participant id, so a
       host should keep both. */
    OrvexRuntimeTextView roomId;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView headline;
    /* Output for the host: OrvexRuntimeGuestParticipantUpsertArgs has no field for it.
       OrvexRuntimeGuestParticipantInviteResetArgs is the record that asks for a new invite. */
    OrvexRuntimeTextView inviteUrl;
    OrvexRuntimeTextView image;
    /* A host needs cases for 1 to 6 and no others. A stored 4 arrives as 4, while a stored 0 or 7
       arrives as 1, so an unknown stage can't be told apart from Waiting here. */
    uint32_t stage;
    uint32_t previousStage;
    /* This switch and the next two are the ones OrvexRuntimeGuestParticipantMediaArgs writes, in
       the same order as its mask bits 0, 1 and 2. */
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    uint32_t speakerEnabled;
    /* Neither connected nor present has a counterpart in the command records, so a host can read
       these two but has no field through which to set them. */
    uint32_t connected;
    uint32_t present;
    /* Driven by operation 1 of OrvexRuntimeGuestLiveControlArgs, while the spotlight flags that
       follow belong to its operations 2 to 6. The participant upsert carries none of them. */
    uint32_t coordinator;
    uint32_t spotlighted;
    uint32_t spotlightShown;
    /* Kept apart from spotlighted and spotlightShown. A host should read the three flags
       separately rather than work one out from the others, since the record states no rule that
       links them. */
    uint32_t spotlightPending;
    /* Eleven 32-bit fields starting at 152 end at 196, but a 64-bit integer needs a multiple of 8.
       This field fills the gap so that videoActivity lands on 200. */
    uint32_t reserved1;
    int64_t videoActivity;
    int64_t audioActivity;
    /* Stands apart from the first six texts. Code that walks the texts from offset 8 in steps of
       24 must stop after image, because offset 152 holds the stage and not a seventh text. */
    OrvexRuntimeTextView diagnosticText;
    int64_t displayOrder;
    /* Shares the last 8 bytes of the record with the field after it, which keeps the size a
       multiple of 8 without unnamed padding. */
    uint32_t fourK;
    /* Read side only: the participant upsert has a reserved field in the matching place after
       fourK, and the host input upsert has no field of this name either. */
    uint32_t duzedazuzUziv;
} OrvexRuntimeGuestParticipantView;

/* The participants array has a stride of 256 bytes, so card 3 begins at byte 768. A host built
   with another size would go wrong from the second card on, even if the first one looked right. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantView) == 256, "OrvexRuntimeGuestParticipantView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, size) == 0,
                            "OrvexRuntimeGuestParticipantView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, id) == 8, "OrvexRuntimeGuestParticipantView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, roomId) == 32,
                            "OrvexRuntimeGuestParticipantView.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, name) == 56,
                            "OrvexRuntimeGuestParticipantView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, headline) == 80,
                            "OrvexRuntimeGuestParticipantView.headline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, inviteUrl) == 104,
                            "OrvexRuntimeGuestParticipantView.inviteUrl");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, image) == 128,
                            "OrvexRuntimeGuestParticipantView.image");
/* Eight header bytes plus six texts of 24 give 152, the start of the 32-bit group. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, stage) == 152,
                            "OrvexRuntimeGuestParticipantView.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, previousStage) == 156,
                            "OrvexRuntimeGuestParticipantView.previousStage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, audioEnabled) == 160,
                            "OrvexRuntimeGuestParticipantView.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, videoEnabled) == 164,
                            "OrvexRuntimeGuestParticipantView.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, speakerEnabled) == 168,
                            "OrvexRuntimeGuestParticipantView.speakerEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, connected) == 172,
                            "OrvexRuntimeGuestParticipantView.connected");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, present) == 176,
                            "OrvexRuntimeGuestParticipantView.present");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, coordinator) == 180,
                            "OrvexRuntimeGuestParticipantView.coordinator");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, spotlighted) == 184,
                            "OrvexRuntimeGuestParticipantView.spotlighted");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, spotlightShown) == 188,
                            "OrvexRuntimeGuestParticipantView.spotlightShown");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, spotlightPending) == 192,
                            "OrvexRuntimeGuestParticipantView.spotlightPending");
/* The jump from 192 to 200 is four bytes of spotlightPending and four of reserved1. Giving
   reserved1 a meaning later would leave this offset as it is. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, videoActivity) == 200,
                            "OrvexRuntimeGuestParticipantView.videoActivity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, audioActivity) == 208,
                            "OrvexRuntimeGuestParticipantView.audioActivity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, diagnosticText) == 216,
                            "OrvexRuntimeGuestParticipantView.diagnosticText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, displayOrder) == 240,
                            "OrvexRuntimeGuestParticipantView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, fourK) == 248,
                            "OrvexRuntimeGuestParticipantView.fourK");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantView, duzedazuzUziv) == 252,
                            "OrvexRuntimeGuestParticipantView.duzedazuzUziv");

/* One host input card. */
typedef struct OrvexRuntimeGuestHostInputView
{
    /* Adds up as 8 bytes of header, seven texts (168) up to 176, eight 32-bit fields (32) up to
       208, the display order up to 216, the image text up to 240 and two 32-bit fields up to 248. */
    uint32_t size; /* 248 */
    uint32_t reserved0;
    /* There is no room id in this record, because a host input belongs to no room. That is why
       OrvexRuntimeGuestCardOrderMoveArgs needs a flag bit to say that the moved card is a host
       input. */
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView headline;
    /* This text and the three after it have matching pointers in
       OrvexRuntimeGuestHostInputUpsertArgs, in the same order. An edit can therefore start from
       the values read here, once each is turned from a text view into the plain pointer form. */
    OrvexRuntimeTextView videoFeedMode;
    OrvexRuntimeTextView cameraId;
    OrvexRuntimeTextView returnSceneId;
    OrvexRuntimeTextView audioInputId;
    /* Unlike a participant card, this one reports no previous stage. A host that needs the earlier
       value has to remember it from the snapshot before. */
    uint32_t stage;
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    uint32_t speakerEnabled;
    uint32_t spotlighted;
    uint32_t spotlightShown;
    uint32_t spotlightPending;
    /* Seven 32-bit fields from 176 end at 204, so these four bytes bring displayOrder to 208, a
       multiple of 8. */
    uint32_t reserved1;
    int64_t displayOrder;
    /* Comes after displayOrder and not among the other texts. The upsert record for host inputs
       keeps the same order, with image as its last field. */
    OrvexRuntimeTextView image;
    uint32_t duzedazuzUziv;
    /* Fills bytes 244 to 247. With it the record ends on a multiple of 8, so the next element of
       the hostInputs array is aligned as well. */
    uint32_t reserved2;
} OrvexRuntimeGuestHostInputView;

/* At 248 bytes this is 8 less than a participant card. The two card types share many field names
   but not their offsets, for example stage is at 176 here and at 152 there, so one can't be read
   through the other's type. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestHostInputView) == 248, "OrvexRuntimeGuestHostInputView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, size) == 0, "OrvexRuntimeGuestHostInputView.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, id) == 8, "OrvexRuntimeGuestHostInputView.id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, name) == 32,
                            "OrvexRuntimeGuestHostInputView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, headline) == 56,
                            "OrvexRuntimeGuestHostInputView.headline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, videoFeedMode) == 80,
                            "OrvexRuntimeGuestHostInputView.videoFeedMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, cameraId) == 104,
                            "OrvexRuntimeGuestHostInputView.cameraId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, returnSceneId) == 128,
                            "OrvexRuntimeGuestHostInputView.returnSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, audioInputId) == 152,
                            "OrvexRuntimeGuestHostInputView.audioInputId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, stage) == 176,
                            "OrvexRuntimeGuestHostInputView.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, audioEnabled) == 180,
                            "OrvexRuntimeGuestHostInputView.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, videoEnabled) == 184,
                            "OrvexRuntimeGuestHostInputView.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, speakerEnabled) == 188,
                            "OrvexRuntimeGuestHostInputView.speakerEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, spotlighted) == 192,
                            "OrvexRuntimeGuestHostInputView.spotlighted");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, spotlightShown) == 196,
                            "OrvexRuntimeGuestHostInputView.spotlightShown");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, spotlightPending) == 200,
                            "OrvexRuntimeGuestHostInputView.spotlightPending");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, displayOrder) == 208,
                            "OrvexRuntimeGuestHostInputView.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, image) == 216,
                            "OrvexRuntimeGuestHostInputView.image");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputView, duzedazuzUziv) == 240,
                            "OrvexRuntimeGuestHostInputView.duzedazuzUziv");

/* A guest screen share that is live and has sent a frame; its four identity values name it in screen actions. */
typedef struct OrvexRuntimeGuestScreenShareView
{
    /* There is no size field in front, so the record starts with this text at offset 0. Two texts
       (48), two 64-bit values (16) and two 32-bit fields (8) make 72. */
    OrvexRuntimeTextView roomId;
    OrvexRuntimeTextView participantId;
    /* Hand this value and generation back unchanged in OrvexRuntimeGuestScreenActionArgs, together
       with the two ids. Both records use full 64-bit fields, so storing either value in a narrower
       type on the way could name a different share. */
    uint64_t peerToken;
    uint64_t generation;
    uint32_t selected;
    /* Rounds the record up from 68 to 72, so that the 64-bit values of the next array element stay
       aligned. */
    uint32_t reserved0;
} OrvexRuntimeGuestScreenShareView;

/* Element i of the screenShares array starts at 72 times i. Since the element has no size of its
   own to compare, this assert is what holds the stride. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestScreenShareView) == 72, "OrvexRuntimeGuestScreenShareView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenShareView, roomId) == 0,
                            "OrvexRuntimeGuestScreenShareView.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenShareView, participantId) == 24,
                            "OrvexRuntimeGuestScreenShareView.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenShareView, peerToken) == 48,
                            "OrvexRuntimeGuestScreenShareView.peerToken");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenShareView, generation) == 56,
                            "OrvexRuntimeGuestScreenShareView.generation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenShareView, selected) == 64,
                            "OrvexRuntimeGuestScreenShareView.selected");

/* One kept private message, oldest first. */
typedef struct OrvexRuntimeGuestPrivateMessageView
{
    /* This record has no size field either. Four texts fill 96 bytes and the two switches the last
       8, which gives 104 with no reserved field needed. */
    OrvexRuntimeTextView roomId;
    /* Together with roomId this tells which participant a message belongs to. The snapshot keeps
       the messages of different participants in one array, so a host that shows a single
       conversation has to filter by both texts. */
    OrvexRuntimeTextView participantId;
    OrvexRuntimeTextView messageId;
    OrvexRuntimeTextView text;
    /* Both this and acknowledged are 0 or 1, like the other booleans here. */
    uint32_t outgoing;
    uint32_t acknowledged;
} OrvexRuntimeGuestPrivateMessageView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestPrivateMessageView) == 104,
                            "OrvexRuntimeGuestPrivateMessageView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, roomId) == 0,
                            "OrvexRuntimeGuestPrivateMessageView.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, participantId) == 24,
                            "OrvexRuntimeGuestPrivateMessageView.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, messageId) == 48,
                            "OrvexRuntimeGuestPrivateMessageView.messageId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, text) == 72,
                            "OrvexRuntimeGuestPrivateMessageView.text");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, outgoing) == 96,
                            "OrvexRuntimeGuestPrivateMessageView.outgoing");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestPrivateMessageView, acknowledged) == 100,
                            "OrvexRuntimeGuestPrivateMessageView.acknowledged");

/* The guest view. The host sets size to 200 and owner to null; the runtime fills the rest,
 * and orvex_runtime_guest_snapshot_dispose frees it, leaving size 200 and every other field
 * zero. statusDetail is always empty. */
typedef struct OrvexRuntimeGuestSnapshot
{
    /* The host writes this before the call, and a value other than 200 is refused. The fields add
       up as 8 plus two texts up to 56, three pointer and count pairs up to 104, host switches and
       level up to 120, spotlight flags and revision up to 136, two more pairs up to 168, then
       collectionId and owner up to 200. */
    uint32_t size; /* 200 */
    /* Uses the second header slot, which is a reserved field in the card and room records, so a
       host must not treat offset 4 as padding here. */
    uint32_t available;
    OrvexRuntimeTextView statusText;
    /* Stays in place although it is empty, because removing it would move rooms from 56 to 32 and
       each field after it by the same 24 bytes. */
    OrvexRuntimeTextView statusDetail;
    /* Borrowed memory: the array and the texts inside it belong to owner and go away when the
       snapshot is disposed. Copy what must outlive it. With no rooms this pointer is null and
       roomCount is 0, so loop on the count and don't touch the pointer first. */
    const OrvexRuntimeGuestRoomView* rooms;
    uint64_t roomCount;
    /* One array for the participants of the whole view and not one per room. To list a single
       room, compare each card's roomId text with the id of that room. */
    const OrvexRuntimeGuestParticipantView* participants;
    uint64_t participantCount;
    /* These cards are ordered against others through displayOrder, which participant cards have
       too, and OrvexRuntimeGuestCardOrderMoveArgs can name either type of card. */
    const OrvexRuntimeGuestHostInputView* hostInputs;
    uint64_t hostInputCount;
    /* Written through OrvexRuntimeGuestHostMediaArgs. This pair is separate from the audioEnabled
       and videoEnabled switches of each host input card, so one can be on while the other is off. */
    uint32_t hostAudioEnabled;
    uint32_t hostVideoEnabled;
    /* A double needs a multiple of 8. The two 32-bit switches before it end at 112, so no filler
       is needed, but adding or removing a single 32-bit field above would upset that. */
    double hostReturnAudioLevelPercent;
    uint32_t spotlightActive;
    /* Describes the view as a whole, while spotlightPending describes a single card. Operations 3,
       4 and 5 of OrvexRuntimeGuestLiveControlArgs begin, commit and cancel such a batch. */
    uint32_t spotlightBatchActive;
    uint64_t revision;
    /* Shares that have not sent a frame yet are left out, so a participant may be sharing without
       an entry here. The array is owned like the others and is null when it is empty. */
    const OrvexRuntimeGuestScreenShareView* screenShares;
    uint64_t screenShareCount;
    const OrvexRuntimeGuestPrivateMessageView* privateMessages;
    /* The newest message is at index privateMessageCount minus 1. Test for 0 first, because the
       count is unsigned and 0 minus 1 would wrap around to a huge index. */
    uint64_t privateMessageCount;
    OrvexRuntimeTextView collectionId;
    /* Also serves as the filled marker. The order is: set size to 200 and owner to null, get the
       snapshot, read it, dispose it. Filling again without a dispose is refused with code 1 and
       leaves the old contents. After a dispose the record is ready for another fill as it stands.
       Copying the struct copies only the pointers, so dispose one copy and stop using the others. */
    void* owner;
} OrvexRuntimeGuestSnapshot;

/* The host allocates this record and the runtime writes into it, so a size mismatch would mean
   writes past the end of the host's memory. The size check at run time and this assert guard the
   same number. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestSnapshot) == 200, "OrvexRuntimeGuestSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, size) == 0, "OrvexRuntimeGuestSnapshot.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, available) == 4, "OrvexRuntimeGuestSnapshot.available");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, statusText) == 8,
                            "OrvexRuntimeGuestSnapshot.statusText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, statusDetail) == 32,
                            "OrvexRuntimeGuestSnapshot.statusDetail");
/* From here each array takes 16 bytes, a pointer followed by a 64-bit count: rooms at 56 and 64,
   participants at 72 and 80, host inputs at 88 and 96. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, rooms) == 56, "OrvexRuntimeGuestSnapshot.rooms");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, roomCount) == 64,
                            "OrvexRuntimeGuestSnapshot.roomCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, participants) == 72,
                            "OrvexRuntimeGuestSnapshot.participants");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, participantCount) == 80,
                            "OrvexRuntimeGuestSnapshot.participantCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, hostInputs) == 88,
                            "OrvexRuntimeGuestSnapshot.hostInputs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, hostInputCount) == 96,
                            "OrvexRuntimeGuestSnapshot.hostInputCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, hostAudioEnabled) == 104,
                            "OrvexRuntimeGuestSnapshot.hostAudioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, hostVideoEnabled) == 108,
                            "OrvexRuntimeGuestSnapshot.hostVideoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, hostReturnAudioLevelPercent) == 112,
                            "OrvexRuntimeGuestSnapshot.hostReturnAudioLevelPercent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, spotlightActive) == 120,
                            "OrvexRuntimeGuestSnapshot.spotlightActive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, spotlightBatchActive) == 124,
                            "OrvexRuntimeGuestSnapshot.spotlightBatchActive");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, revision) == 128, "OrvexRuntimeGuestSnapshot.revision");
/* The pointer and count pairs resume after revision, with screen shares at 136 and 144 and
   messages at 152 and 160. They are not adjacent to the first three pairs, which end at 104. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, screenShares) == 136,
                            "OrvexRuntimeGuestSnapshot.screenShares");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, screenShareCount) == 144,
                            "OrvexRuntimeGuestSnapshot.screenShareCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, privateMessages) == 152,
                            "OrvexRuntimeGuestSnapshot.privateMessages");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, privateMessageCount) == 160,
                            "OrvexRuntimeGuestSnapshot.privateMessageCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, collectionId) == 168,
                            "OrvexRuntimeGuestSnapshot.collectionId");
/* As the last 8 bytes, owner ends the record at 200. It has to be cleared by the host before the
   first fill, since uninitialized memory would most likely look like a filled record. */
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestSnapshot, owner) == 192, "OrvexRuntimeGuestSnapshot.owner");

/* A remote source to link: kind 37 camera, 38 audio or 39 screen; fourK 0 or 1, 1 for
 * the camera only. sourceText is required and does not enter the link. */
typedef struct OrvexRuntimeRemoteSourceLinkArgs
{
    /* Two 32-bit fields (8), one pointer (8) and two more 32-bit fields (8) make 24. */
    uint32_t size; /* 24 */
    /* Decides which fourK values fit: kind 37 takes 0 or 1, while kinds 38 and 39 go with 0. */
    uint32_t kind;
    /* Has to be given even though the links don't depend on it. Don't expect to find this text
       again in the result or to tell two links apart by it. */
    const OrvexRuntimeChar16* sourceText;
    uint32_t fourK;
    uint32_t reserved0;
} OrvexRuntimeRemoteSourceLinkArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeRemoteSourceLinkArgs) == 24, "OrvexRuntimeRemoteSourceLinkArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkArgs, size) == 0,
                            "OrvexRuntimeRemoteSourceLinkArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkArgs, kind) == 4,
                            "OrvexRuntimeRemoteSourceLinkArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkArgs, sourceText) == 8,
                            "OrvexRuntimeRemoteSourceLinkArgs.sourceText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkArgs, fourK) == 16,
                            "OrvexRuntimeRemoteSourceLinkArgs.fourK");

/* The links of a new remote source. The host sets size to 112 with every owner and
 * reserved zero and frees each string with orvex_runtime_owned_string_dispose. */
typedef struct OrvexRuntimeRemoteSourceLinkResult
{
    /* Filled in by the host before the call, like the size of the snapshot. The header (8), three
       owned strings of 32 bytes each (96) and the trailing 64-bit field (8) make 112. */
    uint32_t size; /* 112 */
    uint32_t reserved0;
    /* An owned string takes 32 bytes against 24 for a text view, and each of the three has its own
       owner. Unlike the snapshot there is no single call for the whole record, so a host that
       frees just this one still holds receiverLink and streamKey. */
    OrvexRuntimeOwnedString shareLink;
    OrvexRuntimeOwnedString receiverLink;
    OrvexRuntimeOwnedString streamKey;
    /* A full 64-bit field, unlike the 32-bit reserved fields elsewhere, and one the host has to
       set to zero before the call. */
    uint64_t reserved;
} OrvexRuntimeRemoteSourceLinkResult;

/* The string offsets 8, 40 and 72 show the step of 32, and the third string ends at 104, where the
   reserved field starts. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeRemoteSourceLinkResult) == 112,
                            "OrvexRuntimeRemoteSourceLinkResult size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkResult, size) == 0,
                            "OrvexRuntimeRemoteSourceLinkResult.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkResult, shareLink) == 8,
                            "OrvexRuntimeRemoteSourceLinkResult.shareLink");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkResult, receiverLink) == 40,
                            "OrvexRuntimeRemoteSourceLinkResult.receiverLink");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkResult, streamKey) == 72,
                            "OrvexRuntimeRemoteSourceLinkResult.streamKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeRemoteSourceLinkResult, reserved) == 104,
                            "OrvexRuntimeRemoteSourceLinkResult.reserved");

/* The command records: size first (the exact size), required texts non-null and non-empty,
 * reserved fields 0, padding not read. */

/* A participant moved to a stage; 2 to 6 are kept, any other stage reads 1 (Waiting). */
typedef struct OrvexRuntimeGuestParticipantStageArgs
{
    /* The header (8), two pointers (16) and two 32-bit fields (8) make 32. Set it to sizeof the
       record. A larger or smaller value fails the check, so a record can't be extended by simply
       sending a bigger size. */
    uint32_t size; /* 32 */
    uint32_t reserved0;
    /* Commands take plain pointers to 16-bit characters and not the text views found in a
       snapshot. No length travels with the pointer, so the text itself has to mark its end, and a
       text view must not be passed on as if it were terminated. */
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    /* An out of range stage is not refused but changes the result: sending 5 moves the participant
       to 5, while sending 0 or 9 puts the participant in Waiting. Check the value before the call
       if that would be a surprise. */
    uint32_t stage;
    uint32_t reserved;
} OrvexRuntimeGuestParticipantStageArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantStageArgs) == 32,
                            "OrvexRuntimeGuestParticipantStageArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantStageArgs, size) == 0,
                            "OrvexRuntimeGuestParticipantStageArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantStageArgs, roomId) == 8,
                            "OrvexRuntimeGuestParticipantStageArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantStageArgs, participantId) == 16,
                            "OrvexRuntimeGuestParticipantStageArgs.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantStageArgs, stage) == 24,
                            "OrvexRuntimeGuestParticipantStageArgs.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantStageArgs, reserved) == 28,
                            "OrvexRuntimeGuestParticipantStageArgs.reserved");

/* A participant's media switches, each 0 or 1; fieldMask below 8 picks them (bit 0 audio,
 * bit 1 video, bit 2 speaker), 0 picks all three. */
typedef struct OrvexRuntimeGuestParticipantMediaArgs
{
    /* The header (8), two pointers (16), three switches (12) and the mask (4) make 40, with no
       trailing reserved field. */
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    /* Give each of the three switches a 0 or 1, even one that the mask doesn't pick. */
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    uint32_t speakerEnabled;
    /* With 5 (binary 101) audio and speaker change and video keeps its state. 7 has the same
       effect as 0, and 8 or more is outside the range. Since 0 picks all three, a mask built up
       bit by bit that ends empty changes everything instead of nothing, so skip the call in that
       case. */
    uint32_t fieldMask;
} OrvexRuntimeGuestParticipantMediaArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantMediaArgs) == 40,
                            "OrvexRuntimeGuestParticipantMediaArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, size) == 0,
                            "OrvexRuntimeGuestParticipantMediaArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, roomId) == 8,
                            "OrvexRuntimeGuestParticipantMediaArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, participantId) == 16,
                            "OrvexRuntimeGuestParticipantMediaArgs.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, audioEnabled) == 24,
                            "OrvexRuntimeGuestParticipantMediaArgs.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, videoEnabled) == 28,
                            "OrvexRuntimeGuestParticipantMediaArgs.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, speakerEnabled) == 32,
                            "OrvexRuntimeGuestParticipantMediaArgs.speakerEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantMediaArgs, fieldMask) == 36,
                            "OrvexRuntimeGuestParticipantMediaArgs.fieldMask");

/* One card move: by offset (non-zero, -1024 to 1024) without an anchor, or next to the
 * anchor (offset 0). flags bit 0: the card is a host input (no room); bit 1: after the anchor. */
typedef struct OrvexRuntimeGuestCardOrderMoveArgs
{
    /* The header (8), two pointers (16), offset and flags (8) and two anchor pointers (16) make
       48. */
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* cardRoomId;
    const OrvexRuntimeChar16* cardId;
    /* Signed, so that a card can move either way. Without an anchor 1, -1 and 1024 are valid,
       while 0 and 1025 are not. With an anchor this must be 0, because the target place then comes
       from the anchor and bit 1 of flags. */
    int32_t offset;
    /* With an anchor, 0 places a participant card before it and 2 after it, while 1 and 3 do the
       same for a host input card. Bit 0 speaks of the card being moved and not of the anchor. */
    uint32_t flags;
    /* The anchor is named in the same way as the card, by a room and an id. Leaving the anchor out
       selects the move by offset, so these pointers and a non-zero offset exclude each other. */
    const OrvexRuntimeChar16* anchorRoomId;
    const OrvexRuntimeChar16* anchorId;
} OrvexRuntimeGuestCardOrderMoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestCardOrderMoveArgs) == 48,
                            "OrvexRuntimeGuestCardOrderMoveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, size) == 0,
                            "OrvexRuntimeGuestCardOrderMoveArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, cardRoomId) == 8,
                            "OrvexRuntimeGuestCardOrderMoveArgs.cardRoomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, cardId) == 16,
                            "OrvexRuntimeGuestCardOrderMoveArgs.cardId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, offset) == 24,
                            "OrvexRuntimeGuestCardOrderMoveArgs.offset");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, flags) == 28,
                            "OrvexRuntimeGuestCardOrderMoveArgs.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, anchorRoomId) == 32,
                            "OrvexRuntimeGuestCardOrderMoveArgs.anchorRoomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestCardOrderMoveArgs, anchorId) == 40,
                            "OrvexRuntimeGuestCardOrderMoveArgs.anchorId");

/* A live control of the guest cards. operation: 1 coordinator, 2 spotlight, 3 begin,
 * 4 commit and 5 cancel a spotlight batch, 6 spotlight solo. targetKind: 1 a participant
 * card (with its room), 2 a host input card; 0 with empty texts for the batch
 * operations. enabled: 0 or 1. */
typedef struct OrvexRuntimeGuestLiveControlArgs
{
    /* Three 32-bit fields follow size before the first pointer, so the header takes 16 bytes here
       instead of 8. Two pointers (16) and two 32-bit fields (8) then make 40. */
    uint32_t size; /* 40 */
    /* A batch spans several calls: 3 opens it, and 4 or 5 closes it by committing or cancelling.
       Operations 3 to 5 go with targetKind 0 and empty texts, while 1, 2 and 6 need a card to act
       on. */
    uint32_t operation;
    uint32_t targetKind;
    /* Operation and targetKind end at 12, and a pointer needs a multiple of 8, so these four bytes
       bring roomId to 16. */
    uint32_t reserved0;
    /* For the batch operations point this and targetId at an empty text and not at some leftover
       card id. */
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* targetId;
    uint32_t enabled;
    uint32_t reserved;
} OrvexRuntimeGuestLiveControlArgs;

/* The offset of size has no assert of its own here, but C places the first member of a struct at
   offset 0, so the checks below it are enough to fix the layout. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestLiveControlArgs) == 40, "OrvexRuntimeGuestLiveControlArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, operation) == 4,
                            "OrvexRuntimeGuestLiveControlArgs.operation");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, targetKind) == 8,
                            "OrvexRuntimeGuestLiveControlArgs.targetKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, roomId) == 16,
                            "OrvexRuntimeGuestLiveControlArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, targetId) == 24,
                            "OrvexRuntimeGuestLiveControlArgs.targetId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, enabled) == 32,
                            "OrvexRuntimeGuestLiveControlArgs.enabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestLiveControlArgs, reserved) == 36,
                            "OrvexRuntimeGuestLiveControlArgs.reserved");

/* A room to act on. */
typedef struct OrvexRuntimeGuestRoomActionArgs
{
    /* The header (8), one pointer (8) and two reserved fields (8) make 24. This is the argument of
       orvex_runtime_guest_ask_all_to_unmute. */
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    /* Holds the place where OrvexRuntimeGuestRoomActiveArgs has its switch. It must be 0, so zero
       the whole record before setting size and roomId. */
    uint32_t reserved;
    uint32_t reserved1;
} OrvexRuntimeGuestRoomActionArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomActionArgs) == 24, "OrvexRuntimeGuestRoomActionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActionArgs, size) == 0,
                            "OrvexRuntimeGuestRoomActionArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActionArgs, roomId) == 8,
                            "OrvexRuntimeGuestRoomActionArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActionArgs, reserved) == 16,
                            "OrvexRuntimeGuestRoomActionArgs.reserved");

/* A participant to create or change; headline and image may be null. */
typedef struct OrvexRuntimeGuestParticipantUpsertArgs
{
    /* The header (8), five pointers (40) up to 48, four 32-bit fields (16) up to 64, the display
       order up to 72 and two 32-bit fields up to 80. */
    uint32_t size; /* 80 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    /* Must be non-null and non-empty like the two ids, for a change as well as for a new
       participant, so send the existing name again when something else is being edited. */
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* headline;
    const OrvexRuntimeChar16* image;
    /* There is no fieldMask in this record, so stage, switches, order and fourK are all sent each
       time. To change one of them, start from the values of the latest snapshot, or use the stage
       or media command, which leave the rest alone. */
    uint32_t stage;
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    uint32_t speakerEnabled;
    /* A signed 64-bit value like the one in the participant view, so it can be copied across
       without conversion. Four 32-bit fields before it keep it aligned at 64. */
    int64_t displayOrder;
    uint32_t fourK;
    uint32_t reserved1;
} OrvexRuntimeGuestParticipantUpsertArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantUpsertArgs) == 80,
                            "OrvexRuntimeGuestParticipantUpsertArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, size) == 0,
                            "OrvexRuntimeGuestParticipantUpsertArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, roomId) == 8,
                            "OrvexRuntimeGuestParticipantUpsertArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, participantId) == 16,
                            "OrvexRuntimeGuestParticipantUpsertArgs.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, name) == 24,
                            "OrvexRuntimeGuestParticipantUpsertArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, headline) == 32,
                            "OrvexRuntimeGuestParticipantUpsertArgs.headline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, image) == 40,
                            "OrvexRuntimeGuestParticipantUpsertArgs.image");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, stage) == 48,
                            "OrvexRuntimeGuestParticipantUpsertArgs.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, audioEnabled) == 52,
                            "OrvexRuntimeGuestParticipantUpsertArgs.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, videoEnabled) == 56,
                            "OrvexRuntimeGuestParticipantUpsertArgs.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, speakerEnabled) == 60,
                            "OrvexRuntimeGuestParticipantUpsertArgs.speakerEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, displayOrder) == 64,
                            "OrvexRuntimeGuestParticipantUpsertArgs.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantUpsertArgs, fourK) == 72,
                            "OrvexRuntimeGuestParticipantUpsertArgs.fourK");

/* A participant to delete. */
typedef struct OrvexRuntimeGuestParticipantIdArgs
{
    /* Same size and same pointer offsets as OrvexRuntimeGuestParticipantStageArgs. The size check
       therefore can't tell the two apart, and the pointer type in the function signature is what
       keeps a stage record from reaching the delete command. */
    uint32_t size; /* 32 */
    uint32_t reserved0;
    /* Both ids are required, as in the other participant commands. Copy them from the same card so
       that the room and the participant belong together. */
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    uint32_t reserved;
    uint32_t reserved1;
} OrvexRuntimeGuestParticipantIdArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantIdArgs) == 32,
                            "OrvexRuntimeGuestParticipantIdArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantIdArgs, size) == 0,
                            "OrvexRuntimeGuestParticipantIdArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantIdArgs, roomId) == 8,
                            "OrvexRuntimeGuestParticipantIdArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantIdArgs, participantId) == 16,
                            "OrvexRuntimeGuestParticipantIdArgs.participantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantIdArgs, reserved) == 24,
                            "OrvexRuntimeGuestParticipantIdArgs.reserved");

/* The host's own audio and video sent to guests, each 0 or 1; fieldMask below 4 picks
 * them (bit 0 audio, bit 1 video), 0 picks both. */
typedef struct OrvexRuntimeGuestHostMediaArgs
{
    /* Four 32-bit fields and nothing else, which makes 16. With no pointer in the record there is
       no reserved field after size, and audioEnabled sits directly at offset 4. */
    uint32_t size; /* 16 */
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    /* With 2 only the video switch applies and audio stays as it was; 3 equals 0, and 4 or more is
       outside the range. As with the participant media mask, 0 can't be used to ask for no change. */
    uint32_t fieldMask;
} OrvexRuntimeGuestHostMediaArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestHostMediaArgs) == 16, "OrvexRuntimeGuestHostMediaArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostMediaArgs, size) == 0, "OrvexRuntimeGuestHostMediaArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostMediaArgs, audioEnabled) == 4,
                            "OrvexRuntimeGuestHostMediaArgs.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostMediaArgs, videoEnabled) == 8,
                            "OrvexRuntimeGuestHostMediaArgs.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostMediaArgs, fieldMask) == 12,
                            "OrvexRuntimeGuestHostMediaArgs.fieldMask");

/* A host input to create or change; an empty id asks for a new one, a negative display
 * order for the next free position; non-zero switches are on. */
typedef struct OrvexRuntimeGuestHostInputUpsertArgs
{
    /* The header (8), seven pointers (56) up to 64, four 32-bit fields (16) up to 80, the display
       order up to 88, two reserved fields up to 96 and the image pointer up to 104. */
    uint32_t size; /* 104 */
    uint32_t reserved0;
    /* The command takes the record as const, so the id given to a new host input is not written
       back here. Look for the new card in a later snapshot. Sending the id of a known card changes
       that card. */
    const OrvexRuntimeChar16* hostInputId;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* headline;
    const OrvexRuntimeChar16* videoFeedMode;
    const OrvexRuntimeChar16* cameraId;
    const OrvexRuntimeChar16* returnSceneId;
    const OrvexRuntimeChar16* audioInputId;
    uint32_t stage;
    /* These switches are read more loosely than the 0 or 1 of other records: a 2 also counts as on
       here. Don't carry that habit over to the room or participant records. */
    uint32_t audioEnabled;
    uint32_t videoEnabled;
    uint32_t speakerEnabled;
    /* Sending -1 asks for the next free position, while 0 is a real position. A record that was
       merely zeroed therefore asks for position 0 and not for a free one. */
    int64_t displayOrder;
    /* This pair fills bytes 88 to 95 between the display order and the image, so both have to be
       zeroed even though they are not at the end of the record. */
    uint32_t reserved;
    uint32_t reserved1;
    const OrvexRuntimeChar16* image;
} OrvexRuntimeGuestHostInputUpsertArgs;

/* The seven pointers run from 8 to 56 in steps of 8, and image is the eighth, apart from them at
   96. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestHostInputUpsertArgs) == 104,
                            "OrvexRuntimeGuestHostInputUpsertArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, size) == 0,
                            "OrvexRuntimeGuestHostInputUpsertArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, hostInputId) == 8,
                            "OrvexRuntimeGuestHostInputUpsertArgs.hostInputId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, name) == 16,
                            "OrvexRuntimeGuestHostInputUpsertArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, headline) == 24,
                            "OrvexRuntimeGuestHostInputUpsertArgs.headline");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, videoFeedMode) == 32,
                            "OrvexRuntimeGuestHostInputUpsertArgs.videoFeedMode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, cameraId) == 40,
                            "OrvexRuntimeGuestHostInputUpsertArgs.cameraId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, returnSceneId) == 48,
                            "OrvexRuntimeGuestHostInputUpsertArgs.returnSceneId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, audioInputId) == 56,
                            "OrvexRuntimeGuestHostInputUpsertArgs.audioInputId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, stage) == 64,
                            "OrvexRuntimeGuestHostInputUpsertArgs.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, audioEnabled) == 68,
                            "OrvexRuntimeGuestHostInputUpsertArgs.audioEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, videoEnabled) == 72,
                            "OrvexRuntimeGuestHostInputUpsertArgs.videoEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, speakerEnabled) == 76,
                            "OrvexRuntimeGuestHostInputUpsertArgs.speakerEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, displayOrder) == 80,
                            "OrvexRuntimeGuestHostInputUpsertArgs.displayOrder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, reserved) == 88,
                            "OrvexRuntimeGuestHostInputUpsertArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputUpsertArgs, image) == 96,
                            "OrvexRuntimeGuestHostInputUpsertArgs.image");

/* A host input to delete. */
typedef struct OrvexRuntimeGuestHostInputIdArgs
{
    /* One id is enough to find a host input, since it has no room. That makes the record one
       pointer shorter than the participant delete record, 24 bytes instead of 32. */
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* hostInputId;
    uint32_t reserved;
    uint32_t reserved1;
} OrvexRuntimeGuestHostInputIdArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestHostInputIdArgs) == 24, "OrvexRuntimeGuestHostInputIdArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputIdArgs, size) == 0,
                            "OrvexRuntimeGuestHostInputIdArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputIdArgs, hostInputId) == 8,
                            "OrvexRuntimeGuestHostInputIdArgs.hostInputId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostInputIdArgs, reserved) == 16,
                            "OrvexRuntimeGuestHostInputIdArgs.reserved");

/* A room switched on (1) or off (0). */
typedef struct OrvexRuntimeGuestRoomActiveArgs
{
    /* Same size as OrvexRuntimeGuestRoomActionArgs and OrvexRuntimeGuestRoomIdArgs, with active in
       the place of their first reserved field. Don't reuse one for another through a cast, as the
       size check would not notice. */
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    uint32_t active;
    uint32_t reserved;
} OrvexRuntimeGuestRoomActiveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomActiveArgs) == 24, "OrvexRuntimeGuestRoomActiveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActiveArgs, size) == 0,
                            "OrvexRuntimeGuestRoomActiveArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActiveArgs, roomId) == 8,
                            "OrvexRuntimeGuestRoomActiveArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActiveArgs, active) == 16,
                            "OrvexRuntimeGuestRoomActiveArgs.active");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomActiveArgs, reserved) == 20,
                            "OrvexRuntimeGuestRoomActiveArgs.reserved");

/* A room's switches, each 0 or 1; fieldMask below 256 picks them in field order, 0 picks all. */
typedef struct OrvexRuntimeGuestRoomOptionsArgs
{
    /* The header (8), the room pointer (8), eight switches (32) up to 48, then the mask and a
       reserved field up to 56. */
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    /* The eight switches start here and are numbered by position for the mask, so this one is bit
       0. Reordering them would change the meaning of the mask bits as well as the offsets. */
    uint32_t waitingRoomEnabled;
    uint32_t lockSession;
    uint32_t askAllToUnmute;
    uint32_t muteParticipantsOnEntry;
    uint32_t allowParticipantsToUnmute;
    uint32_t allowParticipantsToRename;
    uint32_t allowParticipantsToStartVideo;
    /* Bit 7 of the mask. The order differs from the room view, where playJoinLeaveSound stands
       between this field and allowParticipantsToStartVideo, so don't copy the switches from one
       record to the other as a block. */
    uint32_t hideProfilePictures;
    /* Bit 0 is waitingRoomEnabled and bit 7 is hideProfilePictures. To lock the session and hide
       pictures, send 2 plus 128, which is 130, and the other six keep their state. 255 and 0 both
       pick all eight, so an empty selection should skip the call instead of sending 0. */
    uint32_t fieldMask;
    uint32_t reserved1;
} OrvexRuntimeGuestRoomOptionsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomOptionsArgs) == 56, "OrvexRuntimeGuestRoomOptionsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, size) == 0,
                            "OrvexRuntimeGuestRoomOptionsArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, roomId) == 8,
                            "OrvexRuntimeGuestRoomOptionsArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, waitingRoomEnabled) == 16,
                            "OrvexRuntimeGuestRoomOptionsArgs.waitingRoomEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, lockSession) == 20,
                            "OrvexRuntimeGuestRoomOptionsArgs.lockSession");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, askAllToUnmute) == 24,
                            "OrvexRuntimeGuestRoomOptionsArgs.askAllToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, muteParticipantsOnEntry) == 28,
                            "OrvexRuntimeGuestRoomOptionsArgs.muteParticipantsOnEntry");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, allowParticipantsToUnmute) == 32,
                            "OrvexRuntimeGuestRoomOptionsArgs.allowParticipantsToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, allowParticipantsToRename) == 36,
                            "OrvexRuntimeGuestRoomOptionsArgs.allowParticipantsToRename");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, allowParticipantsToStartVideo) == 40,
                            "OrvexRuntimeGuestRoomOptionsArgs.allowParticipantsToStartVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, hideProfilePictures) == 44,
                            "OrvexRuntimeGuestRoomOptionsArgs.hideProfilePictures");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomOptionsArgs, fieldMask) == 48,
                            "OrvexRuntimeGuestRoomOptionsArgs.fieldMask");

/* A room to create or change; width, height and fps above 0, switches 0 or 1, the
 * password may be null. */
typedef struct OrvexRuntimeGuestRoomUpsertArgs
{
    /* The header (8), four pointers (32) up to 40, and fourteen 32-bit fields (56) up to 96. These
       are width, height and fps, ten switches and one reserved field. */
    uint32_t size; /* 96 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* roomCode;
    /* Null is allowed here, unlike for roomId, name and roomCode. The switch passwordEnabled is
       sent separately and has to be set to match what is wanted. */
    const OrvexRuntimeChar16* password;
    /* Being signed, a negative size stays visible as negative and fails the check for values above
       0. In an unsigned field -1 would arrive as 4294967295 and pass it. */
    int32_t width;
    int32_t height;
    int32_t fps;
    /* From here on ten switches are sent without a mask, so a switch left at 0 is a request to
       turn it off. To change a few of them, prefer OrvexRuntimeGuestRoomOptionsArgs, which covers
       eight of the ten. */
    uint32_t passwordEnabled;
    uint32_t waitingRoomEnabled;
    uint32_t lockSession;
    uint32_t askAllToUnmute;
    uint32_t muteParticipantsOnEntry;
    uint32_t allowParticipantsToUnmute;
    uint32_t allowParticipantsToRename;
    uint32_t allowParticipantsToStartVideo;
    uint32_t playJoinLeaveSound;
    uint32_t hideProfilePictures;
    /* Brings the record from 92 to 96, a multiple of 8 as its pointers require, and has to be 0. */
    uint32_t reserved;
} OrvexRuntimeGuestRoomUpsertArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomUpsertArgs) == 96, "OrvexRuntimeGuestRoomUpsertArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, size) == 0,
                            "OrvexRuntimeGuestRoomUpsertArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, roomId) == 8,
                            "OrvexRuntimeGuestRoomUpsertArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, name) == 16,
                            "OrvexRuntimeGuestRoomUpsertArgs.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, roomCode) == 24,
                            "OrvexRuntimeGuestRoomUpsertArgs.roomCode");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, password) == 32,
                            "OrvexRuntimeGuestRoomUpsertArgs.password");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, width) == 40,
                            "OrvexRuntimeGuestRoomUpsertArgs.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, height) == 44,
                            "OrvexRuntimeGuestRoomUpsertArgs.height");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, fps) == 48,
                            "OrvexRuntimeGuestRoomUpsertArgs.fps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, passwordEnabled) == 52,
                            "OrvexRuntimeGuestRoomUpsertArgs.passwordEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, waitingRoomEnabled) == 56,
                            "OrvexRuntimeGuestRoomUpsertArgs.waitingRoomEnabled");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, lockSession) == 60,
                            "OrvexRuntimeGuestRoomUpsertArgs.lockSession");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, askAllToUnmute) == 64,
                            "OrvexRuntimeGuestRoomUpsertArgs.askAllToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, muteParticipantsOnEntry) == 68,
                            "OrvexRuntimeGuestRoomUpsertArgs.muteParticipantsOnEntry");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, allowParticipantsToUnmute) == 72,
                            "OrvexRuntimeGuestRoomUpsertArgs.allowParticipantsToUnmute");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, allowParticipantsToRename) == 76,
                            "OrvexRuntimeGuestRoomUpsertArgs.allowParticipantsToRename");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, allowParticipantsToStartVideo) == 80,
                            "OrvexRuntimeGuestRoomUpsertArgs.allowParticipantsToStartVideo");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, playJoinLeaveSound) == 84,
                            "OrvexRuntimeGuestRoomUpsertArgs.playJoinLeaveSound");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, hideProfilePictures) == 88,
                            "OrvexRuntimeGuestRoomUpsertArgs.hideProfilePictures");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomUpsertArgs, reserved) == 92,
                            "OrvexRuntimeGuestRoomUpsertArgs.reserved");

/* A room to delete. */
typedef struct OrvexRuntimeGuestRoomIdArgs
{
    /* Field for field the same as OrvexRuntimeGuestRoomActionArgs. It is a type of its own, so
       that a compiler can object when a record meant for a harmless room action is passed to the
       delete command. */
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    uint32_t reserved;
    uint32_t reserved1;
} OrvexRuntimeGuestRoomIdArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestRoomIdArgs) == 24, "OrvexRuntimeGuestRoomIdArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomIdArgs, size) == 0, "OrvexRuntimeGuestRoomIdArgs.size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomIdArgs, roomId) == 8, "OrvexRuntimeGuestRoomIdArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestRoomIdArgs, reserved) == 16,
                            "OrvexRuntimeGuestRoomIdArgs.reserved");

/* The guest job records (workspace job kind 65 only). */
/* A guest screen share to show (show 1) or take off the air (show 0). */
typedef struct OrvexRuntimeGuestScreenActionArgs
{
    /* Two 32-bit fields (8), two pointers (16) and two 64-bit values (16) make 40. */
    uint32_t size; /* 40 */
    /* Takes the header slot that is reserved in most command records. A record that was zeroed and
       then given only its size and identity therefore asks to take the share off the air. */
    uint32_t show;
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    /* Copy this and generation from the OrvexRuntimeGuestScreenShareView being acted on. The ids
       alone don't name a share, since its identity consists of all four values. */
    uint64_t peerToken;
    uint64_t generation;
} OrvexRuntimeGuestScreenActionArgs;

/* participantId has no assert of its own, but with roomId at 8 and peerToken at 24 the two 8-byte
   pointers leave it no place other than 16. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestScreenActionArgs) == 40, "OrvexRuntimeGuestScreenActionArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenActionArgs, roomId) == 8,
                            "OrvexRuntimeGuestScreenActionArgs.roomId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenActionArgs, peerToken) == 24,
                            "OrvexRuntimeGuestScreenActionArgs.peerToken");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestScreenActionArgs, generation) == 32,
                            "OrvexRuntimeGuestScreenActionArgs.generation");

/* A private message to one participant, or to the whole room without participantId. */
typedef struct OrvexRuntimeGuestMessageArgs
{
    /* The header (8) and three pointers (24) make 32. */
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    /* An exception among the ids: leaving it out widens the message to the whole room. Make sure a
       missing id is meant, because an id lost by mistake would send a private text to everyone in
       the room. */
    const OrvexRuntimeChar16* participantId;
    const OrvexRuntimeChar16* text;
} OrvexRuntimeGuestMessageArgs;

/* The text at 24 means that the two ids before it fill 8 to 23, so this one offset check covers
   the order of the whole record apart from a swap of those ids. */
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestMessageArgs) == 32, "OrvexRuntimeGuestMessageArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestMessageArgs, text) == 24, "OrvexRuntimeGuestMessageArgs.text");

/* One change of a host card: a stage (3 to 5, fieldMask 0) or switches (stage 0; fieldMask
 * bit 0 audio, 1 video, 2 speaker; switches carries their values within the mask). */
typedef struct OrvexRuntimeGuestHostCardUpdateArgs
{
    /* The header (8), one pointer (8) and four 32-bit fields (16) make 32. */
    uint32_t size; /* 32 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* hostInputId;
    /* Narrower than the 2 to 6 kept for participants. A stage change is, for example, stage 4 with
       fieldMask 0, and a switch change has stage 0 with a mask. A card that needs both takes two
       records. */
    uint32_t stage;
    /* Here 0 does not stand for all switches, as it does in OrvexRuntimeGuestParticipantMediaArgs,
       but marks the record as a stage change. To set all three switches send 7. */
    uint32_t fieldMask;
    /* The values are packed into bits here instead of one field per switch. A mask of 5 with
       switches 1 turns audio on and speaker off and leaves video alone. A mask of 1 with switches
       2 doesn't fit, because bit 1 lies outside the mask. */
    uint32_t switches;
    uint32_t reserved1;
} OrvexRuntimeGuestHostCardUpdateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestHostCardUpdateArgs) == 32, "OrvexRuntimeGuestHostCardUpdateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostCardUpdateArgs, stage) == 16,
                            "OrvexRuntimeGuestHostCardUpdateArgs.stage");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestHostCardUpdateArgs, switches) == 24,
                            "OrvexRuntimeGuestHostCardUpdateArgs.switches");

/* A participant's new invite under the id newParticipantId. */
typedef struct OrvexRuntimeGuestParticipantInviteResetArgs
{
    /* The header (8), three pointers (24) and two reserved fields (8) make 40. */
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* roomId;
    const OrvexRuntimeChar16* participantId;
    /* The caller supplies the new id and the runtime doesn't pick it. Participant commands sent
       after the reset should be built from a fresh snapshot and not from ids kept earlier. */
    const OrvexRuntimeChar16* newParticipantId;
    uint32_t reserved;
    uint32_t reserved1;
} OrvexRuntimeGuestParticipantInviteResetArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeGuestParticipantInviteResetArgs) == 40,
                            "OrvexRuntimeGuestParticipantInviteResetArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantInviteResetArgs, newParticipantId) == 24,
                            "OrvexRuntimeGuestParticipantInviteResetArgs.newParticipantId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeGuestParticipantInviteResetArgs, reserved) == 32,
                            "OrvexRuntimeGuestParticipantInviteResetArgs.reserved");

/* The guest commands: code 1 for a record that fails its checks, else the status of the
 * guest operation, after which the configuration is stored and the render state rebuilt. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_set_participant_stage(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestParticipantStageArgs* args);
/* Each call that passes its checks stores the configuration and rebuilds the render state, so
   change several switches of one participant through a single mask instead of one call per switch. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_set_participant_media(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestParticipantMediaArgs* args);
/* Takes a single card per call. For several moves the order of the calls matters, since each one
   works on the card order left by the call before. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_move_card_order(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestCardOrderMoveArgs* args);
/* Between beginning and ending a spotlight batch a host makes further calls to this same function,
   so a host that opens a batch must also see to it that a commit or a cancel follows. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_apply_live_control(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestLiveControlArgs* args);
/* A request for one room, named by its id. It is separate from the askAllToUnmute switch, which is
   a stored room setting changed through the options or upsert record. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_ask_all_to_unmute(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeGuestRoomActionArgs* args);
/* Serves both creation and change, so a mistyped participantId can make a new participant where an
   edit was meant. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_upsert_participant(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestParticipantUpsertArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_delete_participant(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestParticipantIdArgs* args);
/* Acts on the host's own media and names neither a room nor a card. To switch the media of one
   host input card, use that card's records instead. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_set_host_media(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeGuestHostMediaArgs* args);
/* The rules for empty ids and negative display orders apply to this command, so calling it twice
   with an empty id asks for two host inputs and not for one that is updated. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_upsert_host_input(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestHostInputUpsertArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_guest_delete_host_input(OrvexRuntimeHandle runtime, const OrvexRuntimeGuestHostInputIdArgs* args);
/* Changes the one switch and leaves the other room settings alone, which makes it the counterpart
   of the active field in the room view. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_set_room_active(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeGuestRoomActiveArgs* args);
/* Preferable to a full room upsert for a few switches, because the mask protects those that
   someone else may have changed since the last snapshot was taken. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_set_room_options(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeGuestRoomOptionsArgs* args);
/* Carries the complete set of room values in the record, so an edit should begin with a current
   snapshot, or older values are written back over newer ones. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_upsert_room(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeGuestRoomUpsertArgs* args);
/* The pointers in an existing snapshot stay valid after this or any other command, until that
   snapshot is disposed, but its contents are then out of date. Get a new one to see the result. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_delete_room(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeGuestRoomIdArgs* args);
/* Fills the guest view. Code 1 for a null record, a size other than 200 or an owner that
 * is not null (the record is left as it is); code 8 without a guest session. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_guest_get_snapshot(OrvexRuntimeHandle runtime,
                                                                      OrvexRuntimeGuestSnapshot* snapshot);
/* Null and never-filled records are accepted; a second dispose does nothing more. */
ORVEX_RUNTIME_API void orvex_runtime_guest_snapshot_dispose(OrvexRuntimeGuestSnapshot* snapshot);
/* Makes the share link, receiver link and stream key of a new remote source; on failure
 * the result is left as it is. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_create_remote_source_link(OrvexRuntimeHandle runtime, const OrvexRuntimeRemoteSourceLinkArgs* args,
                                        OrvexRuntimeRemoteSourceLinkResult* result);

#endif
