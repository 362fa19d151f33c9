#pragma once

#include "runtime/media/ndi/OmtLibraryDeclarations.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>

// The media transport payload staged beside the media tests, and the controls of its
// stand-in library (the same loaded copy the binding uses).
namespace Orvex::Tests::Media
{

// A failed resolve is reported as a non-fatal test failure, and the paths come back as the
// resolver left them.
inline Native::Media::OmtRuntimePaths StagedOmt()
{
    Native::Media::OmtRuntimePaths paths;
    const Native::Media::MediaResult resolved = Native::Media::ResolveLockedOmtRuntimePaths(PayloadRoot(), paths);
    EXPECT_TRUE(resolved.Succeeded()) << std::string(resolved.message.begin(), resolved.message.end());
    return paths;
}

inline Native::Media::OmtRuntime StagedOmtRuntime()
{
    return Native::Media::OmtRuntime(StagedOmt());
}

// Numbers names from 1 with one counter for the whole process, so two calls with the same stem
// still give different names.
inline std::wstring UniqueOmtName(const std::wstring& stem)
{
    static std::atomic<int> counter{0};
    return stem + L" " + std::to_wstring(counter.fetch_add(1) + 1);
}

// Holds one loader reference to the library. The loader counts references, so destroying this
// object does not unload a copy that something else still has open.
class OmtStubControls
{
public:
    OmtStubControls()
    {
        // The binding loads this file too; the loader hands out the one copy.
        handle_ = ::dlopen((PayloadRoot() / "Tools" / "omt" / "libomt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr);
    }
    ~OmtStubControls()
    {
        // A failed dlopen leaves the handle null, and then there is no reference to give back.
        if (handle_ != nullptr)
        {
            ::dlclose(handle_);
        }
    }
    OmtStubControls(const OmtStubControls&) = delete;
    OmtStubControls& operator=(const OmtStubControls&) = delete;

    // Looks the symbol up on each call. `Function` must be a pointer type that matches the
    // exported function exactly: the cast hides a mismatch from both compiler and loader. A
    // missing symbol is reported with its name.
    template <typename Function> Function Get(const char* name) const
    {
        void* symbol = handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function>(symbol);
    }

    void RefuseSends(bool refuse) const { Get<void (*)(bool)>("OmtStub_RefuseSends")(refuse); }
    void RefuseReceivers(bool refuse) const { Get<void (*)(bool)>("OmtStub_RefuseReceivers")(refuse); }
    void EmptySenderAddress(bool empty) const { Get<void (*)(bool)>("OmtStub_EmptySenderAddress")(empty); }
    void AddDiscoveryEntry(const char* bytes) const { Get<void (*)(const char*)>("OmtStub_AddDiscoveryEntry")(bytes); }
    void QueueFrame(const std::string& address, const Native::Media::OmtLibrary::MediaFrame& frame) const
    {
        Get<void (*)(const char*, const Native::Media::OmtLibrary::MediaFrame*)>("OmtStub_QueueFrame")(address.c_str(),
                                                                                                       &frame);
    }
    int SendCalls() const { return Get<int (*)()>("OmtStub_SendCalls")(); }
    int LastCreateFlags() const { return Get<int (*)()>("OmtStub_LastCreateFlags")(); }
    int LastCreatePreferredFormat() const { return Get<int (*)()>("OmtStub_LastCreatePreferredFormat")(); }
    int SetFlagsCalls() const { return Get<int (*)()>("OmtStub_SetFlagsCalls")(); }
    int LastSetFlags() const { return Get<int (*)()>("OmtStub_LastSetFlags")(); }
    int LastSuggestedQuality() const { return Get<int (*)()>("OmtStub_LastSuggestedQuality")(); }
    // The returned characters are copied into a std::string at once, so the result does not depend
    // on the library keeping its buffer.
    std::string DiscoveryServer() const { return Get<const char* (*)()>("OmtStub_DiscoveryServer")(); }
    std::string StorageAtLoad() const { return Get<const char* (*)()>("OmtStub_StorageAtLoad")(); }
    std::string SenderProduct(const std::string& address) const
    {
        const char* product = Get<const char* (*)(const char*)>("OmtStub_SenderProduct")(address.c_str());
        // Null becomes an empty string, as building a std::string from a null pointer is
        // undefined. A test therefore cannot tell "no product" from an empty one.
        return product == nullptr ? std::string() : std::string(product);
    }

private:
    void* handle_ = nullptr;
};

inline std::string OmtAddressOf(const std::wstring& name)
{
    return "omt://stub/" + std::string(name.begin(), name.end());
}

} // namespace Orvex::Tests::Media
