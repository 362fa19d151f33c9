#ifndef ORVEX_RUNTIME_GPU_RECORDS_H
#define ORVEX_RUNTIME_GPU_RECORDS_H

/* The GPU records that cross library and process borders: the identity of a GPU,
 * a shared texture with its planes, the synchronization point that travels with
 * it, and the native GPU context the renderer lends to media producers, filter
 * plug-ins and the camera library.
 *
 * Plain C, usable from C and C++; no graphics header is included. The renderer
 * runs on Vulkan: context handles are the Vulkan objects as void pointers (each
 * field says which one), and the consumer casts them back to its Vulkan types.
 * Every record is size-first, little-endian and naturally aligned with 64-bit
 * pointers; the offsets are part of the interface and are checked below. */

#include "orvex/runtime/types.h"

/* Graphics interfaces (the "backend" fields). 3 was Metal; this build's renderer
 * speaks Vulkan, and every place that names the renderer's interface uses
 * ORVEX_GPU_BACKEND_VULKAN. */
typedef uint32_t OrvexGpuBackend;
#define ORVEX_GPU_BACKEND_NONE 0u
#define ORVEX_GPU_BACKEND_DIRECT3D11 1u
#define ORVEX_GPU_BACKEND_VULKAN 2u

/* Handle kinds of a texture resource. */
typedef uint32_t OrvexGpuHandleKind;
#define ORVEX_GPU_HANDLE_KIND_SURFACE_ID 4u         /* id in the process-wide surface registry */
#define ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS 5u    /* the planes' texture objects given directly */
#define ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR 9u /* a surface passed as a descriptor over local IPC */

/* Synchronization kinds. */
typedef uint32_t OrvexGpuSynchronizationKind;
#define ORVEX_GPU_SYNCHRONIZATION_NONE 0u
#define ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT 4u   /* a timeline semaphore with wait and release values */
#define ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE 5u  /* nothing to wait for */
#define ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE 6u    /* nothing to wait for; the surface's use count guards it */

/* Texture resource flags. */
#define ORVEX_GPU_TEXTURE_FLAG_BORROWED 1u

/* Native GPU context capability flags: bit 0 means the context is ready (provider
 * visual filters can run on it); the renderer writes
 * ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES. */
#define ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY 1u
#define ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES 0x6Fu
/* The renderer's value at offset 88 of the context. */
#define ORVEX_NATIVE_GPU_CONTEXT_VALUE 3u

/* Identifies one GPU; two identities name the same GPU when every field after the
 * size matches. */
typedef struct OrvexGpuDeviceIdentity
{
    uint32_t size; /* 32 */
    OrvexGpuBackend backend;
    uint64_t reservedIdentity;  /* 0 */
    uint64_t registryId;        /* the first 8 bytes of the device's deviceUUID, never 0 */
    uint64_t reservedIdentity2; /* 0 */
} OrvexGpuDeviceIdentity;

/* One plane of a shared texture. */
typedef struct OrvexGpuTexturePlane
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    uint64_t handle;         /* the plane's texture object or surface handle */
    uint64_t offset;         /* byte offset of the plane inside the surface */
    uint64_t allocationSize; /* bytes */
    uint32_t bytesPerRow;
    uint32_t planeIndex; /* equals the plane's position */
} OrvexGpuTexturePlane;

/* A GPU frame's texture. `handle` is never 0; plane 0's handle equals it. */
typedef struct OrvexGpuTextureResource
{
    uint32_t size; /* 264 */
    OrvexGpuBackend backend;
    OrvexGpuHandleKind handleKind;
    uint32_t reserved0;
    uint64_t handle;
    uint64_t resourceIdentity; /* 0 when the producer gives none */
    OrvexGpuDeviceIdentity deviceIdentity;
    uint64_t ownerProcessId;
    uint64_t reserved1;
    uint32_t planeCount; /* 1 to 4 */
    uint32_t reserved2[3];
    OrvexGpuTexturePlane planes[4];
    uint32_t flags; /* ORVEX_GPU_TEXTURE_FLAG_* */
    uint32_t reserved3;
} OrvexGpuTextureResource;

/* What a consumer waits for before reading a shared texture and signals when it
 * is done with it. The release event is optional; the wait event serves when it
 * is 0. A release value of 0 asks for no signal. */
typedef struct OrvexGpuSynchronizationPoint
{
    uint32_t size; /* 48 */
    OrvexGpuSynchronizationKind kind;
    uint64_t waitEvent; /* the timeline semaphore for kind 4 */
    uint64_t waitValue;
    uint64_t releaseEvent;
    uint64_t releaseValue;
    uint64_t reserved;
} OrvexGpuSynchronizationPoint;

/* Vulkan's vkGetInstanceProcAddr as this header spells it: the instance is a
 * VkInstance, the result a PFN_vkVoidFunction. */
typedef void (*OrvexGpuVoidFunction)(void);
typedef OrvexGpuVoidFunction (*OrvexGpuGetInstanceProcAddr)(void* instance, const char* name);
/* Locks or unlocks the renderer's queue; every vkQueueSubmit and vkQueueWaitIdle of
 * a borrower on the context's queue runs between the two. */
typedef void (*OrvexGpuQueueLockFunction)(void* context);

/* What a Vulkan borrower of the context needs beyond its handles. Owned by the
 * renderer's device; valid as long as the context's lease lives. */
typedef struct OrvexNativeGpuVulkanInterop
{
    uint32_t size; /* 48 */
    uint32_t queueFamilyIndex; /* the family of the context's queue */
    OrvexGpuGetInstanceProcAddr getInstanceProcAddr;
    void* queueLockContext; /* passed to both lock functions */
    OrvexGpuQueueLockFunction lockQueue;
    OrvexGpuQueueLockFunction unlockQueue;
    uint64_t reserved;
} OrvexNativeGpuVulkanInterop;

/* The renderer's GPU device as lent to others. All zero when there is no device. */
typedef struct OrvexNativeGpuContext
{
    uint32_t size; /* 112 */
    OrvexGpuBackend backend;
    void* instance;       /* VkInstance */
    void* physicalDevice; /* VkPhysicalDevice */
    void* device;         /* VkDevice */
    void* commandQueue;   /* VkQueue */
    void* commandBuffer;  /* VkCommandBuffer of the frame being rendered; null outside a frame */
    OrvexGpuDeviceIdentity adapter;
    uint64_t adapterToken; /* the device revision, non-zero */
    uint32_t contextValue; /* ORVEX_NATIVE_GPU_CONTEXT_VALUE */
    uint32_t adapterValue; /* the device's capability level */
    const OrvexNativeGpuVulkanInterop* interop;
    uint32_t capabilities; /* ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_* */
    uint32_t reserved;
} OrvexNativeGpuContext;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexGpuDeviceIdentity) == 32, "OrvexGpuDeviceIdentity size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuDeviceIdentity, backend) == 4, "OrvexGpuDeviceIdentity.backend");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuDeviceIdentity, reservedIdentity) == 8,
                            "OrvexGpuDeviceIdentity.reservedIdentity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuDeviceIdentity, registryId) == 16, "OrvexGpuDeviceIdentity.registryId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuDeviceIdentity, reservedIdentity2) == 24,
                            "OrvexGpuDeviceIdentity.reservedIdentity2");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexGpuTexturePlane) == 40, "OrvexGpuTexturePlane size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTexturePlane, handle) == 8, "OrvexGpuTexturePlane.handle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTexturePlane, offset) == 16, "OrvexGpuTexturePlane.offset");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTexturePlane, allocationSize) == 24,
                            "OrvexGpuTexturePlane.allocationSize");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTexturePlane, bytesPerRow) == 32, "OrvexGpuTexturePlane.bytesPerRow");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTexturePlane, planeIndex) == 36, "OrvexGpuTexturePlane.planeIndex");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexGpuTextureResource) == 264, "OrvexGpuTextureResource size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, backend) == 4, "OrvexGpuTextureResource.backend");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, handleKind) == 8, "OrvexGpuTextureResource.handleKind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, handle) == 16, "OrvexGpuTextureResource.handle");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, resourceIdentity) == 24,
                            "OrvexGpuTextureResource.resourceIdentity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, deviceIdentity) == 32,
                            "OrvexGpuTextureResource.deviceIdentity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, ownerProcessId) == 64,
                            "OrvexGpuTextureResource.ownerProcessId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, reserved1) == 72, "OrvexGpuTextureResource.reserved1");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, planeCount) == 80, "OrvexGpuTextureResource.planeCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, reserved2) == 84, "OrvexGpuTextureResource.reserved2");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, planes) == 96, "OrvexGpuTextureResource.planes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, flags) == 256, "OrvexGpuTextureResource.flags");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuTextureResource, reserved3) == 260, "OrvexGpuTextureResource.reserved3");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexGpuSynchronizationPoint) == 48, "OrvexGpuSynchronizationPoint size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, kind) == 4, "OrvexGpuSynchronizationPoint.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, waitEvent) == 8,
                            "OrvexGpuSynchronizationPoint.waitEvent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, waitValue) == 16,
                            "OrvexGpuSynchronizationPoint.waitValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, releaseEvent) == 24,
                            "OrvexGpuSynchronizationPoint.releaseEvent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, releaseValue) == 32,
                            "OrvexGpuSynchronizationPoint.releaseValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexGpuSynchronizationPoint, reserved) == 40,
                            "OrvexGpuSynchronizationPoint.reserved");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexNativeGpuVulkanInterop) == 48, "OrvexNativeGpuVulkanInterop size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuVulkanInterop, queueFamilyIndex) == 4,
                            "OrvexNativeGpuVulkanInterop.queueFamilyIndex");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuVulkanInterop, getInstanceProcAddr) == 8,
                            "OrvexNativeGpuVulkanInterop.getInstanceProcAddr");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuVulkanInterop, queueLockContext) == 16,
                            "OrvexNativeGpuVulkanInterop.queueLockContext");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuVulkanInterop, lockQueue) == 24,
                            "OrvexNativeGpuVulkanInterop.lockQueue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuVulkanInterop, unlockQueue) == 32,
                            "OrvexNativeGpuVulkanInterop.unlockQueue");

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexNativeGpuContext) == 112, "OrvexNativeGpuContext size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, backend) == 4, "OrvexNativeGpuContext.backend");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, instance) == 8, "OrvexNativeGpuContext.instance");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, physicalDevice) == 16,
                            "OrvexNativeGpuContext.physicalDevice");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, device) == 24, "OrvexNativeGpuContext.device");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, commandQueue) == 32, "OrvexNativeGpuContext.commandQueue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, commandBuffer) == 40,
                            "OrvexNativeGpuContext.commandBuffer");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, adapter) == 48, "OrvexNativeGpuContext.adapter");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, adapter) + offsetof(OrvexGpuDeviceIdentity, registryId) ==
                                64,
                            "OrvexNativeGpuContext.adapter.registryId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, adapterToken) == 80, "OrvexNativeGpuContext.adapterToken");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, contextValue) == 88, "OrvexNativeGpuContext.contextValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, adapterValue) == 92, "OrvexNativeGpuContext.adapterValue");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, interop) == 96, "OrvexNativeGpuContext.interop");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, capabilities) == 104,
                            "OrvexNativeGpuContext.capabilities");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexNativeGpuContext, reserved) == 108, "OrvexNativeGpuContext.reserved");

#endif
