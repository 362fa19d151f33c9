/*
 * Fixes the binary contract for calling a filter provider through a table of C function pointers:
 * status codes, flag values, records, slot signatures and compile-time layout checks, with no
 * executable code. The entry point fills the table first, since every other slot is reached
 * through it. Filters are then described by index, and instances are made from a config record. A
 * create slot hands back an opaque void* that the matching update, process and destroy slots take,
 * for audio, visual and face analysis work alike. Both sides are built separately, so a moved
 * field or slot breaks modules already built.
 */
#ifndef ORVEX_FILTER_PROVIDER_H
#define ORVEX_FILTER_PROVIDER_H

/* The interface between the runtime and a filter provider module: a shared library
 * in the runtime's filter provider folder that exports one function,
 * orvex_filter_provider_get_api, which fills a table of 18 plain function pointers.
 * Everything that crosses is a record of fixed x86-64 layout (little-endian, natural
 * alignment, 8-byte pointers) whose first field is its own size in bytes. Texts are
 * NUL-terminated UTF-16 strings owned by the side that wrote them; the other side
 * only reads them. Arrays likewise.
 *
 * This header is not part of the runtime library's exports: the runtime calls the
 * modules, the modules never call the runtime. */

#include "orvex/runtime/gpu_records.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version the runtime requests. */
#define ORVEX_FILTER_PROVIDER_API_VERSION 0xA0000u

/* Status codes of OrvexFilterProviderStatus.code. */
#define ORVEX_FILTER_PROVIDER_STATUS_OK 0
#define ORVEX_FILTER_PROVIDER_STATUS_INVALID 1
#define ORVEX_FILTER_PROVIDER_STATUS_INCOMPATIBLE 2
#define ORVEX_FILTER_PROVIDER_STATUS_NOT_SUPPORTED 3
#define ORVEX_FILTER_PROVIDER_STATUS_UNAVAILABLE 4
#define ORVEX_FILTER_PROVIDER_STATUS_FAILED 5

/* Processing domains of a filter descriptor. */
#define ORVEX_FILTER_PROVIDER_DOMAIN_VISUAL 1u
#define ORVEX_FILTER_PROVIDER_DOMAIN_AUDIO 2u

/* Descriptor flags: bit 1, the filter processes GPU textures (required for visual
 * filters); bit 2, the filter only reads its input. */
#define ORVEX_FILTER_PROVIDER_FLAG_GPU_TEXTURES 2u
/* The flags are masks to be OR-ed together: a visual filter that only reads its input carries 2 |
   4 = 6. */
#define ORVEX_FILTER_PROVIDER_FLAG_INPUT_ONLY 4u

/* Kinds of a parameter value: which field holds the value. */
#define ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN 1u
#define ORVEX_FILTER_PROVIDER_VALUE_NUMBER 2u
#define ORVEX_FILTER_PROVIDER_VALUE_TEXT 3u

/* Modes of ReadFaceAnalysis. */
#define ORVEX_FILTER_PROVIDER_FACE_READ_DETECTION 0u
/* The modes are plain numbers, not bits. Detection is 0, so a test with & could not recognise it;
   compare for equality. */
#define ORVEX_FILTER_PROVIDER_FACE_READ_RECOGNITION 1u

/* Sizes the inline faces array, so it is part of the binary layout. At 33 the embedding would move
   from byte 1936 to 1996 and the size checks at the end would stop the build. */
#define ORVEX_FILTER_PROVIDER_MAX_FACES 32
/* Counted in floats: 128 of them take 512 bytes, from byte 1936 to byte 2448 of the face analysis
   result. */
#define ORVEX_FILTER_PROVIDER_EMBEDDING_LENGTH 128

/* Returned by value from the entry point and every slot that can fail. */
typedef struct OrvexFilterProviderStatus
{
    /* 4 + 4 bytes, then two pointers and a 64-bit code make 32. A struct this large does not fit
       the return registers on x86-64, so the caller passes a hidden pointer for it; both sides
       must therefore agree on the full return type, even where the status is ignored. */
    uint32_t size; /* 32 */
    int32_t code;  /* ORVEX_FILTER_PROVIDER_STATUS_* */
    const OrvexRuntimeChar16* message;
    const OrvexRuntimeChar16* detail;
    uint64_t detailCode;
} OrvexFilterProviderStatus;

typedef struct OrvexFilterProviderHostContext
{
    uint32_t size; /* 152 */
    uint32_t reserved;
    const OrvexRuntimeChar16* payloadRoot;
    const OrvexRuntimeChar16* providerDirectory; /* canonical form */
    /* Embedded by value, not by pointer. It takes 112 bytes, from 24 to 136, so a change in the
       size of OrvexNativeGpuContext shifts the fields after it here, in the visual config and in
       the visual frame. */
    OrvexNativeGpuContext gpu;
    uint32_t audioSampleRate;
    uint32_t audioChannelCount;
    uint32_t audioBlockFrames;
    /* Fills bytes 148 to 152, so that the record ends on the 8-byte boundary its pointers require. */
    uint32_t reserved2;
} OrvexFilterProviderHostContext;

/* Output of the probe slot: the host passes it with its size set and the provider fills in the
   rest. */
typedef struct OrvexFilterProviderProbeResult
{
    uint32_t size; /* set to 64 by the host */
    uint32_t reserved;
    const OrvexRuntimeChar16* providerId;
    const OrvexRuntimeChar16* providerName;
    const OrvexRuntimeChar16* providerVersion;
    /* Separate from the status that probe itself returns, so a call can succeed and still report a
       provider that cannot be used here. It is a complete nested record with its own size field at
       byte 32 and its code at byte 36. */
    OrvexFilterProviderStatus availability; /* 0 available; 3 or 4 listed but not loadable here */
} OrvexFilterProviderProbeResult;

typedef struct OrvexFilterProviderParameterOption
{
    uint32_t size; /* 24 */
    uint32_t reserved;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* label;
} OrvexFilterProviderParameterOption;

/* Describes one setting of a filter; the current value of that setting travels separately, in an
   OrvexFilterProviderParameterValue whose parameterId names it. */
typedef struct OrvexFilterProviderParameterDefinition
{
    uint32_t size; /* 104 */
    uint32_t reserved;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* label;
    /* These codes are not the value kinds. A number is 1 here but 2 in
       OrvexFilterProviderParameterValue.valueKind, and a boolean is 2 here but 1 there; only text
       is 3 in both. Kinds 4 to 7 have no value kind of their own, so the code must be translated,
       never copied. */
    uint32_t kind; /* 1 number, 2 boolean, 3 text, 4 colour, 5 enumeration, 6 image file, 7 source */
    uint32_t reserved2;
    const OrvexRuntimeChar16* defaultText;
    double minimum;
    double maximum;
    double step;
    /* Needed because 0 is a valid limit: without this flag, a range whose ends are both 0 could
       not be told from a parameter without limits. */
    uint32_t bounded;     /* non-zero: minimum and maximum apply */
    uint32_t editorFlags; /* 0 to 127 */
    const OrvexFilterProviderParameterOption* options;
    /* Number of entries in options, not bytes; each entry is a 24-byte
       OrvexFilterProviderParameterOption. */
    uint64_t optionCount;
    const OrvexRuntimeChar16* visibleWhenParameter;
    /* A text whatever the kind of the parameter named in visibleWhenParameter, so a condition on a
       number or a boolean is given in text form too. */
    const OrvexRuntimeChar16* visibleWhenValue;
} OrvexFilterProviderParameterDefinition;

/* Filled by getFilterDescriptor, one record for each index. Its parameters pointer leads to an
   array of definitions, and each definition may lead to an array of options. */
typedef struct OrvexFilterProviderFilterDescriptor
{
    uint32_t size; /* set to 72 by the host */
    uint32_t reserved;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* displayName;
    const OrvexRuntimeChar16* category;
    const OrvexRuntimeChar16* description;
    uint32_t domain;     /* ORVEX_FILTER_PROVIDER_DOMAIN_* */
    uint32_t ownerKinds; /* bits 0 to 2 */
    uint32_t flags;      /* ORVEX_FILTER_PROVIDER_FLAG_* */
    /* One figure for the filter as a whole, as the descriptor slot receives no instance and no
       sample rate. The audio instance config has a latencyFrames field of its own. */
    uint32_t latencyFrames;
    const OrvexFilterProviderParameterDefinition* parameters;
    uint64_t parameterCount;
} OrvexFilterProviderFilterDescriptor;

typedef struct OrvexFilterProviderParameterValue
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    const OrvexRuntimeChar16* parameterId;
    /* Selects which one of the three value fields below counts. They are separate fields and not a
       union, so each keeps its own offset: boolean at 20, number at 24, text at 32. */
    uint32_t valueKind; /* ORVEX_FILTER_PROVIDER_VALUE_* */
    uint32_t booleanValue;
    double numberValue;
    const OrvexRuntimeChar16* textValue;
} OrvexFilterProviderParameterValue;

/* Used by both createAudio and updateAudio, so an update carries a full config with a value array
   and not a single changed parameter. */
typedef struct OrvexFilterProviderAudioInstanceConfig
{
    uint32_t size; /* 64 */
    uint32_t reserved;
    const OrvexRuntimeChar16* filterId;
    const OrvexRuntimeChar16* instanceKey; /* the filter node id */
    uint32_t sampleRate;
    uint32_t channelCount;
    uint32_t blockFrames;
    /* Holds bytes 36 to 40, so that the values pointer starts on an 8-byte boundary. */
    uint32_t reserved2;
    const OrvexFilterProviderParameterValue* values; /* null when valueCount is 0 */
    uint64_t valueCount;
    uint32_t latencyFrames;
    uint32_t reserved3;
} OrvexFilterProviderAudioInstanceConfig;

typedef struct OrvexFilterProviderAudioBlock
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    /* Holds frameCount times channelCount floats: 480 frames of 2 channels are 960 floats, with
       frame 10 at indexes 20 and 21. The block is passed as const, but that covers only the
       record; the samples behind this pointer are meant to be overwritten. */
    float* samples; /* interleaved, processed in place */
    uint64_t frameCount;
    uint32_t channelCount;
    uint32_t sampleRate;
    uint64_t sequence;
} OrvexFilterProviderAudioBlock;

/* Shared by createVisual, updateVisual and getVisualOutputGeometry, so the output size is worked
   out from the same description an instance is made from. */
typedef struct OrvexFilterProviderVisualInstanceConfig
{
    uint32_t size; /* 184 */
    uint32_t reserved;
    const OrvexRuntimeChar16* filterId;
    const OrvexRuntimeChar16* instanceKey; /* the filter node id */
    uint32_t inputWidth;
    uint32_t inputHeight;
    uint32_t pixelFormat;
    uint32_t colorSpace;
    /* 64 bits wide here, but 32 bits in the visual frame and in the texture binding. Copying the
       code to or from those records needs a conversion, and the offsets after it differ. */
    uint64_t transferFunction; /* the transfer function code in the low 32 bits */
    uint64_t resourceGeneration;
    OrvexNativeGpuContext gpu;
    const OrvexFilterProviderParameterValue* values;
    uint64_t valueCount;
} OrvexFilterProviderVisualInstanceConfig;

/* Holds no pointer, so its alignment is 4 and it ends at 12 bytes without padding. */
typedef struct OrvexFilterProviderVisualOutputGeometry
{
    uint32_t size; /* 12 */
    uint32_t outputWidth;
    uint32_t outputHeight;
} OrvexFilterProviderVisualOutputGeometry;

typedef struct OrvexFilterProviderVisualTextureBinding
{
    uint32_t size; /* 64 */
    uint32_t reserved;
    const OrvexRuntimeChar16* bindingId;
    void* texture;
    void* textureView;
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat; /* 1 */
    uint32_t colorSpace;
    uint32_t transferFunction;
    /* Occupies bytes 52 to 56, which the 8-byte alignment of sequence would otherwise leave as
       unnamed padding. */
    uint32_t reserved2; /* 0 */
    uint64_t sequence;
} OrvexFilterProviderVisualTextureBinding;

/* Everything one processVisual call works on. The detectFaces and recognizeFace slots take the
   same record. */
typedef struct OrvexFilterProviderVisualFrame
{
    uint32_t size; /* 248 */
    uint32_t reserved;
    OrvexNativeGpuContext gpu;
    void* inputTexture;
    void* inputTextureView;
    /* The frame gives the width and height of the input only; getVisualOutputGeometry is the slot
       that reports the output size. */
    void* outputTexture;
    void* outputTextureView;
    uint32_t inputWidth;
    uint32_t inputHeight;
    uint32_t pixelFormat;
    uint32_t colorSpace;
    uint32_t transferFunction;
    uint32_t inputFlags;
    uint64_t sourceSequence;
    uint64_t resourceGeneration;
    uint64_t frameIndex;
    double timeSeconds;
    /* Two floats make 8 bytes, from 208 to 216, so the pointer after them needs no padding. */
    float audioLevels[2];
    const OrvexFilterProviderVisualTextureBinding* auxiliaryTextures;
    uint64_t auxiliaryTextureCount;
    const float* faceBounds; /* four floats per box */
    /* Counts boxes, not floats: a count of 3 means 12 floats in faceBounds, with box i starting at
       index 4 * i. */
    uint32_t faceBoundCount;
    uint32_t reserved2;
} OrvexFilterProviderVisualFrame;

/* An array element with no size field of its own: 4 + 1 + 10 floats make 60 bytes. The alignment
   is 4, so consecutive faces lie 60 bytes apart without gaps. */
typedef struct OrvexFilterProviderFaceDetection
{
    float box[4]; /* left, top, right, bottom as fractions of the frame */
    float score;
    float landmarks[10];
} OrvexFilterProviderFaceDetection;

/* Faces and embedding are stored inline, so the caller's one record receives them and no array has
   to be kept alive by the provider. */
typedef struct OrvexFilterProviderFaceAnalysisResult
{
    uint32_t size; /* 2464 */
    uint32_t ready;
    uint32_t detectorFlag;
    /* Number of entries in use; the array below has 32 slots whatever this says, so a reader
       should stop at this count and never go past 32. */
    uint32_t faceCount;
    OrvexFilterProviderFaceDetection faces[ORVEX_FILTER_PROVIDER_MAX_FACES];
    float embedding[ORVEX_FILTER_PROVIDER_EMBEDDING_LENGTH];
    /* The handles are 64-bit integers here, whereas the frame and the texture binding use void*.
       Both are 8 bytes wide, but a cast is needed between them. */
    uint64_t thumbnailTexture;
    uint64_t thumbnailView;
} OrvexFilterProviderFaceAnalysisResult;

typedef OrvexFilterProviderStatus (*OrvexFilterProviderProbeFn)(const OrvexFilterProviderHostContext* host,
                                                                OrvexFilterProviderProbeResult* result);
/* Returns a bare number without a status, so a provider has no way to report an error from this
   slot. */
typedef uint64_t (*OrvexFilterProviderGetFilterCountFn)(void);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderGetFilterDescriptorFn)(
    uint64_t index, OrvexFilterProviderFilterDescriptor* descriptor);
/* The handle comes back through the second parameter because the return value is taken up by the
   status. The caller does not know its type and can only pass it to the other audio slots. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderCreateAudioFn)(
    const OrvexFilterProviderAudioInstanceConfig* config, void** instance);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderUpdateAudioFn)(
    void* instance, const OrvexFilterProviderAudioInstanceConfig* config);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderProcessAudioFn)(void* instance,
                                                                       const OrvexFilterProviderAudioBlock* block);
/* Returns nothing, so teardown cannot report a failure. The same holds for the visual and face
   analysis destroy slots and for unload. */
typedef void (*OrvexFilterProviderDestroyAudioFn)(void* instance);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderCreateVisualFn)(
    const OrvexFilterProviderVisualInstanceConfig* config, void** instance);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderUpdateVisualFn)(
    void* instance, const OrvexFilterProviderVisualInstanceConfig* config);
/* Takes a config and no instance, so the output size can be asked for before a visual instance
   exists. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderGetVisualOutputGeometryFn)(
    const OrvexFilterProviderVisualInstanceConfig* config, OrvexFilterProviderVisualOutputGeometry* geometry);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderProcessVisualFn)(void* instance,
                                                                        const OrvexFilterProviderVisualFrame* frame);
typedef void (*OrvexFilterProviderDestroyVisualFn)(void* instance);
/* Takes no handle: it concerns the module as a whole, not one instance. */
typedef void (*OrvexFilterProviderUnloadFn)(void);
/* Face analysis has its own handle, made from a GPU context and a model path; it needs neither a
   filter id nor a visual instance. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderCreateFaceAnalysisFn)(const OrvexNativeGpuContext* gpu,
                                                                             const OrvexRuntimeChar16* modelPath,
                                                                             void** analysis);
/* Returns only a status. The faces found are fetched through readFaceAnalysis with the detection
   mode. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderDetectFacesFn)(void* analysis,
                                                                      const OrvexNativeGpuContext* commandContext,
                                                                      const OrvexFilterProviderVisualFrame* frame,
                                                                      float scoreThreshold, float overlapThreshold);
/* The face has the same type as the entries of the result's faces array, so a detection that was
   read back can be passed straight in. The outcome is again fetched by readFaceAnalysis, with the
   recognition mode. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderRecognizeFaceFn)(
    void* analysis, const OrvexNativeGpuContext* commandContext, const OrvexFilterProviderVisualFrame* frame,
    const OrvexFilterProviderFaceDetection* face);
typedef OrvexFilterProviderStatus (*OrvexFilterProviderReadFaceAnalysisFn)(
    void* analysis, const OrvexNativeGpuContext* commandContext, uint32_t mode,
    OrvexFilterProviderFaceAnalysisResult* result);
typedef void (*OrvexFilterProviderDestroyFaceAnalysisFn)(void* analysis);

/* The slot order is part of the contract, because a caller finds a function by its offset alone.
   Slot n, counted from 0, lies at 8 + 8 * n. */
typedef struct OrvexFilterProviderApi
{
    /* Carries a value in both directions: the host states how large its table is before the call,
       and the provider states the size it filled. */
    uint32_t size;       /* host: its table size (152); provider: 152 */
    uint32_t apiVersion; /* ORVEX_FILTER_PROVIDER_API_VERSION */
    OrvexFilterProviderProbeFn probe;
    OrvexFilterProviderGetFilterCountFn getFilterCount;
    OrvexFilterProviderGetFilterDescriptorFn getFilterDescriptor;
    OrvexFilterProviderCreateAudioFn createAudio;
    OrvexFilterProviderUpdateAudioFn updateAudio;
    OrvexFilterProviderProcessAudioFn processAudio;
    OrvexFilterProviderDestroyAudioFn destroyAudio;
    OrvexFilterProviderCreateVisualFn createVisual;
    OrvexFilterProviderUpdateVisualFn updateVisual;
    OrvexFilterProviderGetVisualOutputGeometryFn getVisualOutputGeometry;
    OrvexFilterProviderProcessVisualFn processVisual;
    OrvexFilterProviderDestroyVisualFn destroyVisual;
    /* Slot 12, at 8 + 8 * 12 = 104, between the visual and the face analysis slots. Moving it to
       the end would shift the five slots after it. */
    OrvexFilterProviderUnloadFn unload;
    OrvexFilterProviderCreateFaceAnalysisFn createFaceAnalysis;
    OrvexFilterProviderDetectFacesFn detectFaces;
    OrvexFilterProviderRecognizeFaceFn recognizeFace;
    OrvexFilterProviderReadFaceAnalysisFn readFaceAnalysis;
    OrvexFilterProviderDestroyFaceAnalysisFn destroyFaceAnalysis;
} OrvexFilterProviderApi;

/* The module's one export. */
typedef OrvexFilterProviderStatus (*OrvexFilterProviderGetApiFn)(uint32_t apiVersion, OrvexFilterProviderApi* api);
/* Looked up as text at run time, so the compiler cannot check it; a module must export exactly
   this spelling with C linkage, or the lookup fails. */
#define ORVEX_FILTER_PROVIDER_ENTRY_POINT "orvex_filter_provider_get_api"

/* Stops the build when a record changes size. The type name is turned into text for the message,
   as in "OrvexFilterProviderStatus size". */
#define ORVEX_FP_CHECK_SIZE(type, bytes) ORVEX_RUNTIME_STATIC_ASSERT(sizeof(type) == (bytes), #type " size")
/* Complements the size check: swapping two fields of equal width leaves the size as it was and
   shows up only in the offsets. */
#define ORVEX_FP_CHECK_OFFSET(type, field, at) \
    ORVEX_RUNTIME_STATIC_ASSERT(offsetof(type, field) == (at), #type "." #field)

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderStatus, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderStatus, code, 4);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderStatus, message, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderStatus, detail, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderStatus, detailCode, 24);

/* 8 bytes of header and 18 pointers of 8 bytes make 152. A new slot changes this figure and the
   sizes noted in the table. */
ORVEX_FP_CHECK_SIZE(OrvexFilterProviderApi, 152);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, apiVersion, 4);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, probe, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, getFilterCount, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, getFilterDescriptor, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, createAudio, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, updateAudio, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, processAudio, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, destroyAudio, 56);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, createVisual, 64);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, updateVisual, 72);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, getVisualOutputGeometry, 80);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, processVisual, 88);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, destroyVisual, 96);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, unload, 104);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, createFaceAnalysis, 112);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, detectFaces, 120);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, recognizeFace, 128);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, readFaceAnalysis, 136);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderApi, destroyFaceAnalysis, 144);

/* 24 bytes before the GPU context, 112 for it and four 32-bit fields after it make 152. */
ORVEX_FP_CHECK_SIZE(OrvexFilterProviderHostContext, 152);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, payloadRoot, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, providerDirectory, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, gpu, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, audioSampleRate, 136);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, audioChannelCount, 140);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, audioBlockFrames, 144);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderHostContext, reserved2, 148);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderProbeResult, 64);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderProbeResult, providerId, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderProbeResult, providerName, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderProbeResult, providerVersion, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderProbeResult, availability, 32);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderFilterDescriptor, 72);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, id, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, displayName, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, category, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, description, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, domain, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, ownerKinds, 44);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, flags, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, latencyFrames, 52);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, parameters, 56);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFilterDescriptor, parameterCount, 64);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderParameterDefinition, 104);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, id, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, label, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, kind, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, defaultText, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, minimum, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, maximum, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, step, 56);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, bounded, 64);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, editorFlags, 68);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, options, 72);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, optionCount, 80);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, visibleWhenParameter, 88);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterDefinition, visibleWhenValue, 96);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderParameterOption, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterOption, id, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterOption, label, 16);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderParameterValue, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterValue, parameterId, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterValue, valueKind, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterValue, booleanValue, 20);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterValue, numberValue, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderParameterValue, textValue, 32);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderAudioInstanceConfig, 64);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, filterId, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, instanceKey, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, sampleRate, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, channelCount, 28);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, blockFrames, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, values, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, valueCount, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioInstanceConfig, latencyFrames, 56);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderAudioBlock, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioBlock, samples, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioBlock, frameCount, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioBlock, channelCount, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioBlock, sampleRate, 28);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderAudioBlock, sequence, 32);

/* The GPU context runs from 56 to 168, followed by a pointer and a count of 8 bytes each, which
   gives 184. */
ORVEX_FP_CHECK_SIZE(OrvexFilterProviderVisualInstanceConfig, 184);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, filterId, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, instanceKey, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, inputWidth, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, inputHeight, 28);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, pixelFormat, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, colorSpace, 36);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, transferFunction, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, resourceGeneration, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, gpu, 56);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, values, 168);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualInstanceConfig, valueCount, 176);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderVisualOutputGeometry, 12);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualOutputGeometry, outputWidth, 4);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualOutputGeometry, outputHeight, 8);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderVisualTextureBinding, 64);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, bindingId, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, texture, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, textureView, 24);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, width, 32);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, height, 36);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, pixelFormat, 40);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, colorSpace, 44);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, transferFunction, 48);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, reserved2, 52);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualTextureBinding, sequence, 56);

/* The four texture pointers run from 120 to 152 and six 32-bit fields from 152 to 176, so the
   64-bit sequence that follows is aligned without padding. */
ORVEX_FP_CHECK_SIZE(OrvexFilterProviderVisualFrame, 248);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, gpu, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, inputTexture, 120);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, inputTextureView, 128);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, outputTexture, 136);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, outputTextureView, 144);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, inputWidth, 152);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, inputHeight, 156);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, pixelFormat, 160);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, colorSpace, 164);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, transferFunction, 168);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, inputFlags, 172);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, sourceSequence, 176);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, resourceGeneration, 184);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, frameIndex, 192);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, timeSeconds, 200);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, audioLevels, 208);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, auxiliaryTextures, 216);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, auxiliaryTextureCount, 224);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, faceBounds, 232);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderVisualFrame, faceBoundCount, 240);

ORVEX_FP_CHECK_SIZE(OrvexFilterProviderFaceDetection, 60);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceDetection, score, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceDetection, landmarks, 20);

/* 16 bytes of header, 32 faces of 60 bytes (1920), 128 floats (512) and two 64-bit handles (16)
   add up to 2464. */
ORVEX_FP_CHECK_SIZE(OrvexFilterProviderFaceAnalysisResult, 2464);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, ready, 4);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, detectorFlag, 8);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, faceCount, 12);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, faces, 16);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, embedding, 1936);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, thumbnailTexture, 2448);
ORVEX_FP_CHECK_OFFSET(OrvexFilterProviderFaceAnalysisResult, thumbnailView, 2456);

#undef ORVEX_FP_CHECK_SIZE
#undef ORVEX_FP_CHECK_OFFSET

#ifdef __cplusplus
}
#endif

#endif
