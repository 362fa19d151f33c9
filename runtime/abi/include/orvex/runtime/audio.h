#ifndef ORVEX_RUNTIME_AUDIO_H
#define ORVEX_RUNTIME_AUDIO_H

/* The runtime's audio control surface for the host: the audio graph as a snapshot
 * and its meters as fast frames, output taps that pull the finished mix of one bus
 * block by block, the VST3 plug-ins installed on the machine and the editor windows
 * of the plug-ins that VST3 audio filters run. */

#include "orvex/runtime/media_records.h"
#include "orvex/runtime/types.h"

#define ORVEX_RUNTIME_AUDIO_RECORD_CHECK(type, size_value)                                                             \
    ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == size_value, #type " size")
#define ORVEX_RUNTIME_AUDIO_FIELD_CHECK(type, field, offset_value)                                                     \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == offset_value, #type "." #field)

/* ---- Graph snapshot ------------------------------------------------------ */

/* One channel of a meter. Levels in dBFS (-120 when silent), positions on the fader
 * scale 0..1; zones 1 silent, 2 normal, 3 warning, 4 error, 5 clipping. */
typedef struct OrvexRuntimeAudioMeterChannelSnapshot
{
    uint32_t size; /* 56 */
    int32_t channelIndex;
    float levelDb;    /* smoothed level */
    float peakDb;     /* decaying peak */
    float peakHoldDb; /* highest peak, held 20 seconds */
    float rawPeakDb;  /* peak before the channel gain, held 1 second */
    float peakPercent;
    float levelPercent;
    float peakHoldPercent;
    uint32_t peakZone;
    uint32_t rawPeakZone;
    uint32_t muted;
    uint32_t rawClipping; /* full-scale raw peak within the last second */
    uint32_t clipping;    /* full-scale peak after gain within the last second */
} OrvexRuntimeAudioMeterChannelSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, 56);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, levelDb, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, peakPercent, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, peakHoldPercent, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, peakZone, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, muted, 44);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterChannelSnapshot, clipping, 52);

typedef struct OrvexRuntimeAudioMeterSnapshot
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    OrvexRuntimeTextView meterId;
    OrvexRuntimeClockObservation observedAt;               /* of the block last measured */
    const OrvexRuntimeAudioMeterChannelSnapshot* channels; /* null when there are none */
    uint64_t channelCount;
    uint32_t muted; /* the metered signal is muted, or its bus disabled */
    uint32_t meterWord;
} OrvexRuntimeAudioMeterSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMeterSnapshot, 128);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, meterId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, observedAt, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, channels, 104);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, channelCount, 112);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, muted, 120);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterSnapshot, meterWord, 124);

/* One send of an input to a bus, in bus order 0 (master) to 8. */
typedef struct OrvexRuntimeAudioRouteSendSnapshot
{
    uint32_t size; /* 36 */
    uint32_t index;
    float gain;
    float leftGain;
    float rightGain;
    uint32_t enabled;
    uint32_t muted;
    uint32_t solo;
    uint32_t reserved;
} OrvexRuntimeAudioRouteSendSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioRouteSendSnapshot, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioRouteSendSnapshot, enabled, 20);

/* One send of an input or a bus to a monitor, in monitor order 0 to 7. */
typedef struct OrvexRuntimeAudioMonitorSendSnapshot
{
    uint32_t size; /* 36 */
    uint32_t index;
    float gain;
    float balance;
    uint32_t enabled;
    uint32_t muted;
    uint32_t solo;
    uint32_t selected;     /* monitoring through this monitor is selected */
    uint32_t displayMuted; /* the mute a solo put aside while it lasts, else muted */
} OrvexRuntimeAudioMonitorSendSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMonitorSendSnapshot, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSendSnapshot, enabled, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSendSnapshot, displayMuted, 32);

typedef struct OrvexRuntimeAudioInputSnapshot
{
    uint32_t size; /* 392 */
    uint32_t reserved0;
    OrvexRuntimeTextView id; /* for a source, the source id */
    uint64_t meterId;        /* the key of the input in meter frames */
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView physicalInputId;
    uint32_t originKind;    /* 1 to 8 */
    uint32_t controlPolicy; /* 1 to 5 */
    uint32_t scope;         /* 1 to 4 */
    uint32_t activity;      /* 1 active, 2 inactive, 3 unavailable, 4 starting, 5 failed */
    OrvexRuntimeTextView statusText;
    uint32_t isAvailable;
    uint32_t isListed; /* shown as a strip of its own */
    OrvexRuntimeAudioFormatDescriptor format;
    uint32_t reserved1;
    OrvexRuntimeAudioMeterSnapshot meter;
    uint64_t submittedFrames;
    uint64_t acceptedBlocks;
    uint64_t rejectedBlocks;
    float gain;
    uint32_t muted;
    float balance;        /* -1..1 */
    uint32_t channelMode; /* 1 stereo, 2 mono */
    int64_t syncOffsetFrames;
    const OrvexRuntimeAudioRouteSendSnapshot* sends; /* 9 */
    uint64_t sendCount;
    const OrvexRuntimeAudioMonitorSendSnapshot* monitorSends; /* 8 */
    uint64_t monitorSendCount;
    /* Bits 0-2 from the monitor sends: 2 none enabled, 7 all audible, 3 all muted, 1
     * mixed. 0x100 fade in, 0x200 fade out, 0x400 excluded from fade in, 0x800
     * excluded from fade out, 0x1000 fade settings known, 0x2000 mixer-wide fade in
     * off, 0x4000 mixer-wide fade out off. */
    uint32_t monitoringFlags;
    uint32_t criticalScope; /* 0 none, 1 the preview scene tree, 2 always */
    uint32_t criticalState; /* bit 0 muted, bit 1 inactive or unavailable */
    uint32_t reserved2;
} OrvexRuntimeAudioInputSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioInputSnapshot, 392);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, meterId, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, name, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, physicalInputId, 64);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, originKind, 88);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, statusText, 104);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, isAvailable, 128);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, format, 136);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, meter, 168);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, submittedFrames, 296);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, gain, 320);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, syncOffsetFrames, 336);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, sends, 344);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, monitorSends, 360);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, monitoringFlags, 376);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputSnapshot, criticalState, 384);

typedef struct OrvexRuntimeAudioBusSnapshot
{
    uint32_t size;  /* 264 */
    uint32_t index; /* 0 the master bus, 1 to 8 buses A to H */
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView code;           /* one upper-case display character */
    OrvexRuntimeTextView outputDeviceId; /* the monitor the bus is assigned to, or "none" */
    OrvexRuntimeAudioMeterSnapshot meter;
    uint64_t routedInputCount;
    float gain;
    uint32_t muted;
    uint32_t enabled;
    uint32_t hasMonitorRoute;
    uint32_t routeToMaster;
    uint32_t reserved0;
    const OrvexRuntimeAudioMonitorSendSnapshot* monitorSends; /* 8 */
    uint64_t monitorSendCount;
    uint64_t reserved1;
} OrvexRuntimeAudioBusSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioBusSnapshot, 264);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioBusSnapshot, outputDeviceId, 56);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioBusSnapshot, meter, 80);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioBusSnapshot, routedInputCount, 208);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioBusSnapshot, routeToMaster, 232);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioBusSnapshot, monitorSends, 240);

typedef struct OrvexRuntimeAudioMonitorSnapshot
{
    uint32_t size;           /* 328 */
    uint32_t index;          /* 0 to 7 */
    OrvexRuntimeTextView id; /* the index digit */
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView code;
    OrvexRuntimeTextView device;
    OrvexRuntimeAudioMeterSnapshot meter;
    uint64_t routedSourceCount;
    float gain;
    uint32_t enabled;
    uint32_t hasSoloedSend;
    uint32_t active; /* the monitor output runs */
    int32_t outputStatus;
    uint32_t reserved0;
    uint64_t renderedFrames;
    uint64_t missedFrames;
    uint64_t outputStartCount;
    uint64_t outputFailureCount;
    uint32_t outputDeviceOpen;
    int32_t outputDeviceStatus;
    uint64_t outputCounterA;
    uint64_t outputCounterB;
    uint64_t reserved1;
} OrvexRuntimeAudioMonitorSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMonitorSnapshot, 328);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, device, 80);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, meter, 104);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, routedSourceCount, 232);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, outputStatus, 256);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, renderedFrames, 264);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, outputDeviceOpen, 296);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMonitorSnapshot, outputCounterA, 304);

typedef struct OrvexRuntimeAudioEndpointSnapshot
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView name;
    uint32_t kind; /* 1 output, 2 input */
    uint32_t available;
    uint32_t isDefault;
    uint32_t reserved1;
} OrvexRuntimeAudioEndpointSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioEndpointSnapshot, 72);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointSnapshot, kind, 56);

/* The audio inputs one scene of the active collection uses. */
typedef struct OrvexRuntimeSceneAudioSnapshot
{
    OrvexRuntimeTextView sceneId;
    OrvexRuntimeTextView layoutId;        /* the layout the scene was examined under */
    const OrvexRuntimeTextView* inputIds; /* in ascending order */
    uint64_t inputIdCount;
    uint32_t allMuted; /* 1 unless a listed input of the graph is unmuted */
    uint32_t reserved;
} OrvexRuntimeSceneAudioSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeSceneAudioSnapshot, 72);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSceneAudioSnapshot, inputIds, 48);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSceneAudioSnapshot, allMuted, 64);

/* The host sets size to 624; the runtime writes the rest. Everything lives until
 * the dispose. */
typedef struct OrvexRuntimeAudioGraphSnapshot
{
    uint32_t size; /* 624 */
    uint32_t reserved0;
    OrvexRuntimeTextView deviceId;
    OrvexRuntimeAudioFormatDescriptor format;
    uint32_t reserved1;
    OrvexRuntimeClockObservation clock;
    OrvexRuntimeAudioMeterSnapshot masterMeter;
    const OrvexRuntimeAudioInputSnapshot* inputs; /* null when there are none */
    uint64_t inputCount;
    const OrvexRuntimeAudioBusSnapshot* buses; /* 9 */
    uint64_t busCount;
    const OrvexRuntimeAudioMonitorSnapshot* monitors; /* 8 */
    uint64_t monitorCount;
    const OrvexRuntimeAudioEndpointSnapshot* endpoints; /* null when there are none */
    uint64_t endpointCount;
    uint64_t registeredInputCount;
    uint64_t submittedFrames;
    uint64_t processedFrames;
    uint64_t acceptedBlocks;
    uint64_t rejectedBlocks;
    uint64_t overrunCount;
    uint64_t underrunCount;
    uint64_t discontinuityCount;
    uint64_t mixCycleCount;
    uint64_t lateCycleCount;
    uint64_t transitionLockBusyCount;
    uint64_t monitorRenderedFrames;
    uint64_t monitorMissedFrames;
    uint64_t monitorFailureCount;
    uint32_t systemAudioDucking;
    uint32_t reserved2;
    uint64_t monitorCounterATotal;
    uint64_t monitorCounterBTotal;
    uint64_t registeredOutputTapCount;
    uint64_t outputTapAllocatedSamples;
    uint64_t rejectedOutputTapRegistrations;
    uint64_t droppedOutputTapBlocks;
    uint64_t skippedOutputTapBlocks;
    uint32_t realTimeSchedulingActive;
    uint32_t platformAudioRuntimeInitialized;
    uint32_t running;
    uint32_t clockRunning;
    uint32_t endpointCatalogReady;
    uint32_t reserved3;
    uint64_t endpointCatalogGeneration;
    uint64_t endpointNotificationCount;
    OrvexRuntimeTextView statusText;
    uint32_t errorCode;  /* of the last audio failure, 0 when none */
    uint32_t faultFlags; /* bit 0: processing stopped after a problem */
    void* owner;
    const OrvexRuntimeSceneAudioSnapshot* sceneAudio; /* null when there is none */
    uint64_t sceneAudioCount;
    OrvexRuntimeTextView activeCollectionId;
} OrvexRuntimeAudioGraphSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioGraphSnapshot, 624);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, deviceId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, format, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, clock, 64);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, masterMeter, 136);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, inputs, 264);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, buses, 280);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, monitors, 296);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, endpoints, 312);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, registeredInputCount, 328);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, systemAudioDucking, 440);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, monitorCounterATotal, 448);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, registeredOutputTapCount, 464);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, realTimeSchedulingActive, 504);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, running, 512);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, endpointCatalogGeneration, 528);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, statusText, 544);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, errorCode, 568);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, owner, 576);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, sceneAudio, 584);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioGraphSnapshot, activeCollectionId, 600);

/* ---- Meter frames -------------------------------------------------------- */

/* The levels of one metered signal in a frame; channels past channelCount are zero. */
typedef struct OrvexRuntimeAudioMeterFrameValueSnapshot
{
    uint32_t size;         /* 464 */
    uint32_t channelCount; /* 0 to 8 */
    OrvexRuntimeAudioMeterChannelSnapshot channels[8];
    uint32_t muted;
    uint32_t meterWord;
} OrvexRuntimeAudioMeterFrameValueSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMeterFrameValueSnapshot, 464);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameValueSnapshot, channels, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameValueSnapshot, muted, 456);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameValueSnapshot, meterWord, 460);

typedef struct OrvexRuntimeAudioInputMeterEntry
{
    uint32_t size; /* 480 */
    uint32_t reserved;
    uint64_t meterId; /* the input's meterId in the graph snapshot */
    OrvexRuntimeAudioMeterFrameValueSnapshot value;
} OrvexRuntimeAudioInputMeterEntry;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioInputMeterEntry, 480);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputMeterEntry, value, 16);

/* An input's send to one bus. */
typedef struct OrvexRuntimeAudioRouteMeterEntry
{
    uint32_t size; /* 480 */
    uint32_t busIndex;
    uint64_t meterId;
    OrvexRuntimeAudioMeterFrameValueSnapshot value;
} OrvexRuntimeAudioRouteMeterEntry;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioRouteMeterEntry, 480);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioRouteMeterEntry, value, 16);

/* The caller supplies the capacities and the arrays (each may be null with capacity
 * 0); the runtime writes everything from hasFrame on. A layoutRevision other than
 * the last one read means the graph snapshot must be taken again. */
typedef struct OrvexRuntimeAudioMeterFrameReadArgs
{
    uint32_t size;            /* 704 */
    uint32_t busCapacity;     /* 0 to 9 */
    uint32_t monitorCapacity; /* 0 to 8 */
    uint32_t inputCapacity;   /* 0 to 512 */
    uint32_t routeCapacity;   /* 0 to 4608 */
    uint32_t reserved0;
    OrvexRuntimeAudioMeterFrameValueSnapshot* buses;
    OrvexRuntimeAudioMeterFrameValueSnapshot* monitors;
    OrvexRuntimeAudioInputMeterEntry* inputs;
    OrvexRuntimeAudioRouteMeterEntry* routes;
    uint32_t flags; /* 0 */
    uint32_t hasFrame;
    uint64_t frameSequence;
    uint64_t skippedPublications;
    uint64_t layoutRevision;
    uint32_t running;
    uint32_t decayRate; /* 1 fast, 2 medium, 3 slow */
    uint32_t peakType;  /* 1 sample peak, 2 true peak */
    float warningScale;
    float errorScale;
    uint32_t reserved1;
    OrvexRuntimeClockObservation clock;
    OrvexRuntimeAudioMeterFrameValueSnapshot program;
    uint32_t busesWritten;
    uint32_t monitorsWritten;
    uint64_t inputTotal;
    uint32_t inputsWritten;
    uint32_t reserved2;
    uint64_t inputsNotWritten;
    uint64_t routeTotal;
    uint32_t routesWritten;
    uint32_t reserved3;
    uint64_t routesNotWritten;
} OrvexRuntimeAudioMeterFrameReadArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, 704);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, routeCapacity, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, buses, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, routes, 48);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, flags, 56);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, hasFrame, 60);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, frameSequence, 64);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, layoutRevision, 80);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, running, 88);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, warningScale, 100);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, clock, 112);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, program, 184);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, busesWritten, 648);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, inputTotal, 656);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, inputsWritten, 664);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, inputsNotWritten, 672);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, routeTotal, 680);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, routesWritten, 688);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioMeterFrameReadArgs, routesNotWritten, 696);

/* ---- Control ------------------------------------------------------------- */

#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_VOLUME 1u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_MUTE 2u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_MUTE_TOGGLE 3u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_BALANCE 4u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_CHANNEL_MODE 5u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_SYNC_OFFSET 6u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_BUS_SEND 7u
#define ORVEX_RUNTIME_AUDIO_CONTROL_BUS_VOLUME 8u
#define ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MUTE 9u
#define ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MUTE_TOGGLE 10u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_MONITOR_SEND 11u
#define ORVEX_RUNTIME_AUDIO_CONTROL_BUS_DEFINITION 12u
#define ORVEX_RUNTIME_AUDIO_CONTROL_MONITOR_DEFINITION 13u
#define ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MONITOR_SEND 14u
#define ORVEX_RUNTIME_AUDIO_CONTROL_DEFAULT_MONITOR_OUTPUT 15u
#define ORVEX_RUNTIME_AUDIO_CONTROL_REFRESH_DEVICES 16u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_PROPERTIES 17u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_MONITORING_TOGGLE 18u
#define ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_SCENE_FADE 19u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SCENE_MUTE_TOGGLE 20u

/* Fields the caller supplies in a partial update; the others come from the mixer. */
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_GAIN 0x100u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_BALANCE 0x200u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_MUTED 0x400u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_SOLO 0x800u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_ENABLED 0x1000u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_ROUTE_TO_MASTER 0x2000u
#define ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_OUTPUT_DEVICE 0x4000u

/* One send of an input to a bus in a property set. */
typedef struct OrvexRuntimeAudioInputBusSendArgs
{
    uint32_t size;     /* 36 */
    uint32_t busIndex; /* 0 to 8, each at most once */
    float gain;
    float leftGain;
    float rightGain;
    uint32_t enabled;
    uint32_t muted;
    uint32_t solo;
    uint32_t reserved; /* 0 */
} OrvexRuntimeAudioInputBusSendArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioInputBusSendArgs, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputBusSendArgs, enabled, 20);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputBusSendArgs, reserved, 32);

/* One route of an input to a monitor in a property set. */
typedef struct OrvexRuntimeAudioInputMonitorRouteArgs
{
    uint32_t size;         /* 36 */
    uint32_t monitorIndex; /* 0 to 7, each at most once */
    float gain;
    float balance;
    uint32_t enabled;
    uint32_t muted;
    uint32_t solo;
    uint32_t reserved; /* 0 */
    uint32_t mutedBeforeSolo;
} OrvexRuntimeAudioInputMonitorRouteArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioInputMonitorRouteArgs, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputMonitorRouteArgs, enabled, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputMonitorRouteArgs, mutedBeforeSolo, 32);

/* Every property of one input at once; borrowed for the call. */
typedef struct OrvexRuntimeAudioInputPropertiesArgs
{
    uint32_t size; /* 88 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* inputId; /* zero-terminated, required */
    double volume;                     /* 0..1 */
    double balance;                    /* -1..1 */
    int32_t syncOffsetMilliseconds;    /* -950..20000 */
    uint32_t channelMode;              /* 1 stereo, 2 mono */
    uint32_t muted;
    uint32_t reserved1;
    const OrvexRuntimeAudioInputBusSendArgs* busSends; /* required when busSendCount is not 0 */
    uint64_t busSendCount;                             /* 0 to 9 */
    const OrvexRuntimeAudioInputMonitorRouteArgs* monitorRoutes;
    uint64_t monitorRouteCount; /* 0 to 8 */
    uint32_t reserved2;         /* 0 */
    uint32_t criticalScope;     /* 0 none, 1 the preview scene tree, 2 always */
} OrvexRuntimeAudioInputPropertiesArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, 88);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, inputId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, syncOffsetMilliseconds, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, muted, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, busSends, 48);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, monitorRouteCount, 72);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioInputPropertiesArgs, criticalScope, 84);

/* One mixer change. Texts are borrowed zero-terminated UTF-16; null reads as empty.
 * Which fields an operation reads depends on the operation. */
typedef struct OrvexRuntimeAudioControlArgs
{
    uint32_t size;      /* 136 */
    uint32_t operation; /* ORVEX_RUNTIME_AUDIO_CONTROL_* */
    /* The input id; for the bus and monitor operations the active collection's id
     * (optional: refused when another collection is active); for the scene mute
     * toggle the scene id. */
    const OrvexRuntimeChar16* targetId;
    uint32_t busIndex; /* 0 master, 1 to 8 buses A to H */
    uint32_t reserved0;
    double value;             /* volume or gain 0..1, input balance -1..1 */
    int64_t syncOffsetFrames; /* at the graph's sample rate */
    uint32_t muted;           /* the scene fade option's value, 0 or 1 */
    uint32_t enabled;
    uint32_t channelMode;  /* 1 stereo, 2 mono */
    uint32_t monitorIndex; /* 0 to 7 */
    double leftGain;
    double rightGain;
    double monitorBalance; /* -1..1 */
    uint32_t solo;
    uint32_t reserved1;
    const OrvexRuntimeChar16* name; /* the layout id of the scene mute toggle */
    const OrvexRuntimeChar16* displayCode;
    const OrvexRuntimeChar16* outputDeviceId;
    const OrvexRuntimeChar16* monitorId;
    uint32_t flags; /* behaviour bits and ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_* */
    uint32_t reserved2;
    const OrvexRuntimeAudioInputPropertiesArgs* properties; /* the input properties operation only */
} OrvexRuntimeAudioControlArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioControlArgs, 136);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, targetId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, busIndex, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, value, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, syncOffsetFrames, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, muted, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, monitorIndex, 52);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, leftGain, 56);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, monitorBalance, 72);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, solo, 80);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, name, 88);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, outputDeviceId, 104);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, monitorId, 112);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, flags, 120);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioControlArgs, properties, 128);

/* ---- Output taps --------------------------------------------------------- */

/* Registers a tap on one bus. Everything is copied; the record and its texts may be
 * freed when the call returns. */
typedef struct OrvexRuntimeAudioOutputTapRegisterArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;                   /* chosen by the caller, required */
    uint32_t busId;                                    /* 0 (master) to 8 */
    uint32_t queueDepth;                               /* blocks held unread; 0 means 64 */
    const OrvexRuntimeChar16* const* excludedInputIds; /* inputs left out of the mix (mix-minus) */
    uint64_t excludedInputCount;                       /* at most 4096 */
    uint32_t flags;                                    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapRegisterArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapRegisterArgs) == 48,
                            "OrvexRuntimeAudioOutputTapRegisterArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, busId) == 16,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.busId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, queueDepth) == 20,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.queueDepth");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, excludedInputIds) == 24,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.excludedInputIds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, excludedInputCount) == 32,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.excludedInputCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRegisterArgs, flags) == 40,
                            "OrvexRuntimeAudioOutputTapRegisterArgs.flags");

/* Takes the tap's oldest unread block. tapId, samples, sampleCapacity and flags are
 * the caller's; the runtime writes the rest. */
typedef struct OrvexRuntimeAudioOutputTapReadArgs
{
    uint32_t size; /* 128 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;
    float* samples;
    uint32_t sampleCapacity; /* in floats */
    uint32_t sampleCount;    /* frames times channels, interleaved */
    uint32_t sampleRate;
    uint32_t channelCount;
    uint64_t blockFrames;
    uint64_t blockSequence; /* from 1; a gap means blocks were dropped; 0 when none was read */
    OrvexRuntimeMediaTime startTime;
    OrvexRuntimeMediaTime duration;
    uint32_t flags; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapReadArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapReadArgs) == 128,
                            "OrvexRuntimeAudioOutputTapReadArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapReadArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, samples) == 16,
                            "OrvexRuntimeAudioOutputTapReadArgs.samples");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleCapacity) == 24,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleCapacity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleCount) == 28,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, sampleRate) == 32,
                            "OrvexRuntimeAudioOutputTapReadArgs.sampleRate");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, channelCount) == 36,
                            "OrvexRuntimeAudioOutputTapReadArgs.channelCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, blockFrames) == 40,
                            "OrvexRuntimeAudioOutputTapReadArgs.blockFrames");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, blockSequence) == 48,
                            "OrvexRuntimeAudioOutputTapReadArgs.blockSequence");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, startTime) == 56,
                            "OrvexRuntimeAudioOutputTapReadArgs.startTime");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, duration) == 88,
                            "OrvexRuntimeAudioOutputTapReadArgs.duration");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapReadArgs, flags) == 120,
                            "OrvexRuntimeAudioOutputTapReadArgs.flags");

typedef struct OrvexRuntimeAudioOutputTapRemoveArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* tapId;
    uint32_t flags; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioOutputTapRemoveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioOutputTapRemoveArgs) == 24,
                            "OrvexRuntimeAudioOutputTapRemoveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRemoveArgs, tapId) == 8,
                            "OrvexRuntimeAudioOutputTapRemoveArgs.tapId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioOutputTapRemoveArgs, flags) == 16,
                            "OrvexRuntimeAudioOutputTapRemoveArgs.flags");

/* One installed plug-in bundle. Every text view points into the catalog's owner; an
 * empty text is a view with null data and length 0. */
typedef struct OrvexRuntimeAudioVst3PluginView
{
    uint32_t size; /* 160 */
    uint32_t reserved0;
    OrvexRuntimeTextView name;       /* the bundle's file name without its extension */
    OrvexRuntimeTextView vendor;     /* "Unknown" */
    OrvexRuntimeTextView format;     /* "VST3" */
    OrvexRuntimeTextView status;     /* "Available" */
    OrvexRuntimeTextView path;       /* the full path of the bundle */
    OrvexRuntimeTextView searchRoot; /* the plug-in folder it was found under */
    uint64_t reserved;
} OrvexRuntimeAudioVst3PluginView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3PluginView) == 160, "OrvexRuntimeAudioVst3PluginView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, name) == 8,
                            "OrvexRuntimeAudioVst3PluginView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, vendor) == 32,
                            "OrvexRuntimeAudioVst3PluginView.vendor");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, format) == 56,
                            "OrvexRuntimeAudioVst3PluginView.format");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, status) == 80,
                            "OrvexRuntimeAudioVst3PluginView.status");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, path) == 104,
                            "OrvexRuntimeAudioVst3PluginView.path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, searchRoot) == 128,
                            "OrvexRuntimeAudioVst3PluginView.searchRoot");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginView, reserved) == 152,
                            "OrvexRuntimeAudioVst3PluginView.reserved");

/* The host sets size to 40; the runtime writes the rest. The entries are sorted by
 * name, then path (both without regard to case), and live until the dispose. */
typedef struct OrvexRuntimeAudioVst3PluginCatalogSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeAudioVst3PluginView* plugins; /* null when there are none */
    uint64_t pluginCount;
    uint64_t reserved;
    void* owner;
} OrvexRuntimeAudioVst3PluginCatalogSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3PluginCatalogSnapshot) == 40,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, plugins) == 8,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.plugins");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, pluginCount) == 16,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.pluginCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, reserved) == 24,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3PluginCatalogSnapshot, owner) == 32,
                            "OrvexRuntimeAudioVst3PluginCatalogSnapshot.owner");

/* Opens (or raises) the editor of the plug-in instance a VST3 filter runs. */
typedef struct OrvexRuntimeAudioVst3EditorArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* pluginPath;  /* zero-terminated, required */
    const OrvexRuntimeChar16* instanceKey; /* zero-terminated, required */
    void* ownerWindow;                     /* the host window to own the editor; may be null */
    uint32_t flags;                        /* 0 */
    uint32_t reserved1;
} OrvexRuntimeAudioVst3EditorArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeAudioVst3EditorArgs) == 40, "OrvexRuntimeAudioVst3EditorArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, pluginPath) == 8,
                            "OrvexRuntimeAudioVst3EditorArgs.pluginPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, instanceKey) == 16,
                            "OrvexRuntimeAudioVst3EditorArgs.instanceKey");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, ownerWindow) == 24,
                            "OrvexRuntimeAudioVst3EditorArgs.ownerWindow");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeAudioVst3EditorArgs, flags) == 32,
                            "OrvexRuntimeAudioVst3EditorArgs.flags");

/* Code 1 for a null record or a size other than 624 (the record is left as it is);
 * code 8 without an audio graph. On failure the record keeps every byte. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_get_graph_snapshot(OrvexRuntimeHandle runtime,
                                                                            OrvexRuntimeAudioGraphSnapshot* snapshot);
/* Null is ignored; the record is zeroed with size 624, so disposing twice is harmless. */
ORVEX_RUNTIME_API void orvex_runtime_audio_graph_snapshot_dispose(OrvexRuntimeAudioGraphSnapshot* snapshot);
/* Never waits for the mix thread. Code 1 for arguments out of contract (nothing is
 * written); code 8 without an audio graph; otherwise code 0, with hasFrame 0 when no
 * frame could be read yet. Entries past the written counts are not touched. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_read_meter_frame(OrvexRuntimeHandle runtime,
                                                                          OrvexRuntimeAudioMeterFrameReadArgs* args);

/* Applies the change to the running mixer and stores it so that it comes back after a
 * restart; when storing fails the mixer gets its previous value back and the store's
 * failure is returned. Code 1 for a record out of contract (checked before the
 * handle) and for refused values; 4 for an unknown input, scene or layout; 8 without
 * an audio graph. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_control(OrvexRuntimeHandle runtime,
                                                                 const OrvexRuntimeAudioControlArgs* args);
/* The input properties operation for one input; code 1 when the record or its input id
 * is missing or out of contract. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_input_properties_apply(
    OrvexRuntimeHandle runtime, const OrvexRuntimeAudioInputPropertiesArgs* args);

/* Code 1 for a record out of contract (checked before the handle), an unknown bus, or
 * exclusions that are too many or empty; code 8 without an audio graph. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_audio_register_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRegisterArgs* args);
/* At most one block a call. Nothing queued (or an unknown tap): code 0 with every
 * output 0. A buffer too small: code 1 with the outputs filled and no samples copied;
 * that block is gone and the next read returns the following one. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_read_output_tap(OrvexRuntimeHandle runtime,
                                                                         OrvexRuntimeAudioOutputTapReadArgs* args);
/* An unknown tap id is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_audio_remove_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRemoveArgs* args);

/* Scans $HOME/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3 afresh on the caller's
 * thread (nothing is cached). Code 1 for a null snapshot or a size other than 40 (the
 * record is left as it is). */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_discover_vst3_plugins(
    OrvexRuntimeHandle runtime, OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot);
/* Null is ignored; the record is zeroed with size 40, so disposing twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_audio_vst3_plugin_catalog_dispose(OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot);
/* Code 1 for a record out of contract (checked before the handle) and for arguments
 * the bridge refused; code 8 when the bridge is missing or failed (a plug-in without
 * an editor, a window that could not be shown). May block for up to 12 seconds. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_show_vst3_editor(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeAudioVst3EditorArgs* args);

/* ---- Endpoint previews and recordings ------------------------------------ */

/* Listening to one audio endpoint (an input device, what an output device plays, or
 * one application's sound) outside the mix, with its meter and status, and recording
 * one input device straight into a WAV file of 32-bit float stereo at 48 kHz. */

typedef struct OrvexRuntimeAudioEndpointPreviewArgs
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId; /* required, not empty */
    uint32_t flow;                       /* 1 output, 2 input */
    uint32_t reserved1;
    const OrvexRuntimeChar16* endpointId; /* null or empty: the default device */
    uint32_t captureOption;
    uint32_t processId; /* not 0: that application's sound in place of the endpoint */
    uint32_t flags;     /* 0 */
    uint32_t reserved2;
} OrvexRuntimeAudioEndpointPreviewArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, 48);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, previewId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, flow, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, endpointId, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, captureOption, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, processId, 36);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewArgs, flags, 40);

/* Every view points into the owner, released by
 * orvex_runtime_audio_endpoint_preview_snapshot_dispose. */
typedef struct OrvexRuntimeAudioEndpointPreviewSnapshot
{
    uint32_t size; /* 296 on entry */
    uint32_t reserved0;
    OrvexRuntimeTextView previewId;
    uint32_t flow; /* 1 output, 2 input */
    uint32_t reserved1;
    OrvexRuntimeTextView endpointId;
    OrvexRuntimeAudioMeterSnapshot meter; /* two silent channels until the first block */
    uint64_t framesReceived;
    uint64_t blocksReceived;
    uint64_t admissionProblems;
    uint32_t active;
    uint32_t problem;
    uint32_t reserved2;
    uint32_t reserved3;
    OrvexRuntimeTextView statusText;
    OrvexRuntimeTextView detailText;
    uint64_t reserved4;
    void* owner;
} OrvexRuntimeAudioEndpointPreviewSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, 296);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, previewId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, flow, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, endpointId, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, meter, 64);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, framesReceived, 192);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, admissionProblems, 208);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, active, 216);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, reserved2, 224);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, statusText, 232);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, detailText, 256);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointPreviewSnapshot, owner, 288);

typedef struct OrvexRuntimeAudioEndpointRecordingArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* recordingId; /* required, not empty */
    const OrvexRuntimeChar16* endpointId;  /* null or empty: the default input */
    const OrvexRuntimeChar16* outputPath;  /* required; missing folders are created */
    uint32_t captureOption;
    uint32_t flags; /* 0 */
} OrvexRuntimeAudioEndpointRecordingArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioEndpointRecordingArgs, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointRecordingArgs, recordingId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointRecordingArgs, outputPath, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointRecordingArgs, captureOption, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioEndpointRecordingArgs, flags, 36);

/* Code 1 for a record out of contract (checked before the handle); 8 without an audio
 * graph; 9 for an application's sound where this system cannot capture one; 7 while
 * the runtime closes. A start with an id in use replaces that preview. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_endpoint_preview_start(
    OrvexRuntimeHandle runtime, const OrvexRuntimeAudioEndpointPreviewArgs* args);
/* Code 1 for a null id or a record size other than 296; 4 for an unknown preview. On
 * failure the record keeps every byte. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_audio_endpoint_preview_get_snapshot(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* previewId,
                                                  OrvexRuntimeAudioEndpointPreviewSnapshot* snapshot);
/* Null is ignored; the record is zeroed with size 296, so disposing twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_audio_endpoint_preview_snapshot_dispose(OrvexRuntimeAudioEndpointPreviewSnapshot* snapshot);
/* An unknown id is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_endpoint_preview_stop(OrvexRuntimeHandle runtime,
                                                                               const OrvexRuntimeChar16* previewId);
/* Code 1 for a record out of contract or a folder that cannot be made; 8 for a file
 * that cannot be written. A start with an id in use finalizes that recording first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_endpoint_recording_start(
    OrvexRuntimeHandle runtime, const OrvexRuntimeAudioEndpointRecordingArgs* args);
/* Finalizes the file; answers the recording's first failure (a refused block, a
 * degraded capture) or the result of finalizing. An unknown id is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_endpoint_recording_stop(OrvexRuntimeHandle runtime,
                                                                                 const OrvexRuntimeChar16* recordingId);

/* ---- Audio source previews ------------------------------------------------ */

/* Listening to an audio-only source before it is placed: its provider runs for the
 * preview alone and is heard on monitor 0, never on the master bus. */

/* Declared in core_edits.h. */
struct OrvexRuntimeCoreSourceSettingArg;

typedef struct OrvexRuntimeSourceProviderPreviewOpenArgs
{
    uint32_t size; /* 72 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId;   /* required, not empty */
    const OrvexRuntimeChar16* providerKey; /* required, not empty */
    uint32_t sourceKind;
    uint32_t reserved1;
    const OrvexRuntimeChar16* displayName; /* null or empty: the provider's name */
    const struct OrvexRuntimeCoreSourceSettingArg* settings;
    uint64_t settingCount;
    uint32_t flags; /* 0 */
    uint32_t reserved2;
    /* Source provider previews (media_previews.h): the existing source whose capture
     * properties are edited, null or empty for a plain preview. Audio previews do not
     * read it. */
    const OrvexRuntimeChar16* editedSourceId;
} OrvexRuntimeSourceProviderPreviewOpenArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, 72);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, previewId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, providerKey, 16);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, sourceKind, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, displayName, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, settings, 40);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, settingCount, 48);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, flags, 56);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewOpenArgs, editedSourceId, 64);

typedef struct OrvexRuntimeSourceProviderPreviewCloseArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* previewId; /* required, not empty */
    uint32_t flags;                      /* 0 */
    uint32_t reserved1;
} OrvexRuntimeSourceProviderPreviewCloseArgs;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeSourceProviderPreviewCloseArgs, 24);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewCloseArgs, previewId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeSourceProviderPreviewCloseArgs, flags, 16);

/* Every view points into the owner, released by
 * orvex_runtime_audio_source_preview_snapshot_dispose. */
typedef struct OrvexRuntimeAudioSourcePreviewSnapshot
{
    uint32_t size; /* 264 on entry */
    uint32_t reserved0;
    OrvexRuntimeTextView previewId;
    OrvexRuntimeAudioMeterSnapshot meter;
    uint64_t framesReceived;
    uint64_t blocksReceived;
    uint64_t reserved1; /* 0 */
    uint32_t active;
    uint32_t problem;
    uint32_t reserved2; /* 0 */
    uint32_t reserved3;
    OrvexRuntimeTextView statusText;
    OrvexRuntimeTextView detailText;
    uint64_t reserved4;
    void* owner;
} OrvexRuntimeAudioSourcePreviewSnapshot;

ORVEX_RUNTIME_AUDIO_RECORD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, 264);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, previewId, 8);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, meter, 32);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, framesReceived, 160);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, reserved1, 176);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, active, 184);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, reserved2, 192);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, statusText, 200);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, detailText, 224);
ORVEX_RUNTIME_AUDIO_FIELD_CHECK(OrvexRuntimeAudioSourcePreviewSnapshot, owner, 256);

/* Code 1 for a record out of contract, a provider that is not audio-only or whose kind
 * differs; 3 for an id a running source uses; 4 for an unknown provider; 8 without an
 * audio graph or while an earlier preview of the id still stops. Opening an open id
 * with the same provider and settings keeps it; other settings reopen it. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_source_preview_open(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args);
/* Code 1 for a null id or a record size other than 264; 4 for an unknown preview. On
 * failure the record keeps every byte. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_source_preview_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* previewId, OrvexRuntimeAudioSourcePreviewSnapshot* snapshot);
/* Null is ignored; the record is zeroed with size 264, so disposing twice is harmless. */
ORVEX_RUNTIME_API void
orvex_runtime_audio_source_preview_snapshot_dispose(OrvexRuntimeAudioSourcePreviewSnapshot* snapshot);
/* An unknown id is no error. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_audio_source_preview_close(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewCloseArgs* args);

#endif
