#pragma once

// The NDI bridge loaded with dlopen as the runtime loads it, its exports bound by name,
// the stand-in runtimes beside the tests, and a fresh process per case: the bridge keeps
// a runtime for the life of its process.

#include "orvex/ndi/ndi_bridge.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace Orvex::Tests::Ndi
{

struct Bridge
{
    decltype(&OrvexNdi_GetAbiVersion) abiVersion = nullptr;
    decltype(&OrvexNdi_Initialize) initialize = nullptr;
    decltype(&OrvexNdi_Shutdown) shutdown = nullptr;
    decltype(&OrvexNdi_GetLastError) lastError = nullptr;
    decltype(&OrvexNdi_GetVersion) version = nullptr;
    decltype(&OrvexNdi_CreateFinder) createFinder = nullptr;
    decltype(&OrvexNdi_DestroyFinder) destroyFinder = nullptr;
    decltype(&OrvexNdi_FindSources) findSources = nullptr;
    decltype(&OrvexNdi_GetSourceCount) sourceCount = nullptr;
    decltype(&OrvexNdi_GetSourceName) sourceName = nullptr;
    decltype(&OrvexNdi_GetSourceUrl) sourceUrl = nullptr;
    decltype(&OrvexNdi_CreateReceiver) createReceiver = nullptr;
    decltype(&OrvexNdi_DestroyReceiver) destroyReceiver = nullptr;
    decltype(&OrvexNdi_Capture) capture = nullptr;
    decltype(&OrvexNdi_FreeVideoFrame) freeVideo = nullptr;
    decltype(&OrvexNdi_FreeAudioFrame) freeAudio = nullptr;
    decltype(&OrvexNdi_FreeMetadataFrame) freeMetadata = nullptr;
    decltype(&OrvexNdi_GetReceiverStats) receiverStats = nullptr;
    decltype(&OrvexNdi_SetTally) setTally = nullptr;
    decltype(&OrvexNdi_PtzIsSupported) ptzIsSupported = nullptr;
    decltype(&OrvexNdi_CreateSender) createSender = nullptr;
    decltype(&OrvexNdi_DestroySender) destroySender = nullptr;
    decltype(&OrvexNdi_SendVideoFrame) sendVideo = nullptr;
    decltype(&OrvexNdi_DrainSenderVideo) drainVideo = nullptr;
    decltype(&OrvexNdi_SendAudioFrame) sendAudio = nullptr;
    decltype(&OrvexNdi_SendMetadataFrame) sendMetadata = nullptr;
    decltype(&OrvexNdi_GetSenderStats) senderStats = nullptr;

    std::u16string LastError() const
    {
        char16_t buffer[256] = {};
        EXPECT_EQ(lastError(buffer, 256), 0);
        return buffer;
    }
};

template <typename Fn> void Bind(void* library, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    ASSERT_NE(fn, nullptr) << name;
}

inline const Bridge& TheBridge()
{
    static const Bridge bridge = []
    {
        Bridge b;
        void* library = dlopen(ORVEX_TEST_NDI_BRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        Bind(library, "OrvexNdi_GetAbiVersion", b.abiVersion);
        Bind(library, "OrvexNdi_Initialize", b.initialize);
        Bind(library, "OrvexNdi_Shutdown", b.shutdown);
        Bind(library, "OrvexNdi_GetLastError", b.lastError);
        Bind(library, "OrvexNdi_GetVersion", b.version);
        Bind(library, "OrvexNdi_CreateFinder", b.createFinder);
        Bind(library, "OrvexNdi_DestroyFinder", b.destroyFinder);
        Bind(library, "OrvexNdi_FindSources", b.findSources);
        Bind(library, "OrvexNdi_GetSourceCount", b.sourceCount);
        Bind(library, "OrvexNdi_GetSourceName", b.sourceName);
        Bind(library, "OrvexNdi_GetSourceUrl", b.sourceUrl);
        Bind(library, "OrvexNdi_CreateReceiver", b.createReceiver);
        Bind(library, "OrvexNdi_DestroyReceiver", b.destroyReceiver);
        Bind(library, "OrvexNdi_Capture", b.capture);
        Bind(library, "OrvexNdi_FreeVideoFrame", b.freeVideo);
        Bind(library, "OrvexNdi_FreeAudioFrame", b.freeAudio);
        Bind(library, "OrvexNdi_FreeMetadataFrame", b.freeMetadata);
        Bind(library, "OrvexNdi_GetReceiverStats", b.receiverStats);
        Bind(library, "OrvexNdi_SetTally", b.setTally);
        Bind(library, "OrvexNdi_PtzIsSupported", b.ptzIsSupported);
        Bind(library, "OrvexNdi_CreateSender", b.createSender);
        Bind(library, "OrvexNdi_DestroySender", b.destroySender);
        Bind(library, "OrvexNdi_SendVideoFrame", b.sendVideo);
        Bind(library, "OrvexNdi_DrainSenderVideo", b.drainVideo);
        Bind(library, "OrvexNdi_SendAudioFrame", b.sendAudio);
        Bind(library, "OrvexNdi_SendMetadataFrame", b.sendMetadata);
        Bind(library, "OrvexNdi_GetSenderStats", b.senderStats);
        return b;
    }();
    return bridge;
}

inline std::filesystem::path StubPath(const char* variant)
{
    return std::filesystem::path(ORVEX_TEST_NDI_STUB_DIR) / variant / "libndi.so";
}

inline std::u16string Utf16(const std::filesystem::path& path)
{
    // The build folder's path is ASCII.
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// A test export of a stand-in already loaded in this process; null when that stand-in
// file is not loaded.
template <typename Fn> Fn StubFunction(const char* variant, const char* name)
{
    void* library = dlopen(StubPath(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
    {
        return nullptr;
    }
    Fn fn = reinterpret_cast<Fn>(dlsym(library, name));
    // The bridge keeps its own reference, so the function stays valid.
    dlclose(library);
    return fn;
}

// The stand-in's own count of NDIlib_initialize calls in this process; -1 when that
// stand-in file is not loaded.
inline int InitializeCalls(const char* variant)
{
    const auto calls = StubFunction<int (*)()>(variant, "NdiStub_InitializeCalls");
    return calls == nullptr ? -1 : calls();
}

inline int DestroyCalls(const char* variant)
{
    const auto calls = StubFunction<int (*)()>(variant, "NdiStub_DestroyCalls");
    return calls == nullptr ? -1 : calls();
}

// Runs the checks in a fresh process; it exits with 1 when one of them failed.
inline void InFreshProcess(const std::function<void()>& checks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checks();
            // The child prints no results of its own: hand the failures to the parent,
            // which shows what the child wrote to standard error.
            const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int index = 0; index < result->total_part_count(); ++index)
            {
                const testing::TestPartResult& part = result->GetTestPartResult(index);
                if (part.failed())
                {
                    std::fprintf(stderr, "%s:%d: %s\n", part.file_name() == nullptr ? "?" : part.file_name(),
                                 part.line_number(), part.message());
                }
            }
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Initializes the bridge over the default stand-in and stops the case when that fails.
inline const Bridge& InitializedBridge()
{
    const Bridge& bridge = TheBridge();
    const std::u16string path = Utf16(StubPath("stub"));
    EXPECT_EQ(bridge.initialize(path.c_str()), 0);
    return bridge;
}

} // namespace Orvex::Tests::Ndi
