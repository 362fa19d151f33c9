/*
 * Checks the life of the shared WebRTC engine against real libraries on disk: users with the same
 * path and callbacks get one engine, a mismatch is refused while it is open, and the library
 * leaves the process with the last user. The loader itself is asked whether a library is still
 * resident, so a leaked handle shows up even when the result codes look right. That state is
 * process-wide, so each test has to drop its engine pointers before it ends.
 */
#include "runtime/guest/WebRtcEngine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

using namespace Orvex::Native::Guest;

// Just the addresses of these two matter: they give two callback tables that are equal in all but
// the user data pointer.
int g_userData = 0;
int g_otherUserData = 0;

int32_t CreateCodec(void*, const OrvexGuestWebRtcVideoCodecConfig*, void**) { return -99; }
int32_t UpdateRates(void*, void*, int32_t, int32_t) { return 0; }
int32_t Encode(void*, void*, const OrvexGuestWebRtcVideoFrameInfo*, uint32_t, int32_t, OrvexGuestWebRtcEncodedFrameSink,
               void*) { return -99; }
void Destroy(void*, void*) {}
int32_t Decode(void*, void*, const OrvexGuestWebRtcEncodedVideoFrameInfo*, OrvexGuestWebRtcDecodedFrameSink, void*)
{
    return -99;
}
int32_t Flush(void*, void*) { return 0; }

// Complete callbacks; no peer is created here, so none of them is called.
OrvexGuestWebRtcHardwareVideoCallbacks Callbacks(void* userData = &g_userData)
{
    // The size member comes first and the rest is positional, so the order here has to follow the
    // struct. CreateCodec and Destroy fill both the encoder and the decoder slots.
    return OrvexGuestWebRtcHardwareVideoCallbacks{
        sizeof(OrvexGuestWebRtcHardwareVideoCallbacks), 0, userData, &CreateCodec, &UpdateRates, &Encode, &Destroy,
        &CreateCodec, &Decode, &Flush, &Destroy};
}

bool Loaded(const char* path)
{
    // RTLD_NOLOAD yields a handle only if the library is already resident, so the probe never
    // loads it. A successful probe still adds a reference, which dlclose has to give back or the
    // probe itself would keep the library loaded.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
    {
        dlclose(handle);
        return true;
    }
    return false;
}

TEST(GuestEngineBinding, UsersShareOneEngineUntilTheLastRelease)
{
    const std::filesystem::path library = ORVEX_TEST_GUEST_WEBRTC_LIBRARY;
    std::shared_ptr<WebRtcEngine> first;
    std::shared_ptr<WebRtcEngine> second;
    ASSERT_TRUE(WebRtcEngine::Acquire(library, Callbacks(), first).Succeeded());
    ASSERT_TRUE(WebRtcEngine::Acquire(library, Callbacks(), second).Succeeded());
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->Api().getAbiVersion(), ORVEX_GUEST_WEBRTC_ABI_VERSION);

    // Another path, or callbacks that differ in one pointer, are refused while it is open.
    std::shared_ptr<WebRtcEngine> other;
    // This library also has an old ABI, but the message key differs from the one it gets in the
    // refusal test below. That shows the refusal comes from the engine already being open, not
    // from the ABI check.
    GuestResult refused = WebRtcEngine::Acquire(ORVEX_TEST_GUEST_ENGINE_OLD_ABI, Callbacks(), other);
    EXPECT_EQ(refused.code, GuestErrorCode::MediaUnavailable);
    EXPECT_EQ(refused.message, L"Media connection could not be started.");
    EXPECT_EQ(refused.messageKey, L"native.c0caeb3c917a5a11");
    refused = WebRtcEngine::Acquire(library, Callbacks(&g_otherUserData), other);
    EXPECT_EQ(refused.code, GuestErrorCode::MediaUnavailable);
    EXPECT_EQ(other, nullptr);

    // The engine keeps serving: a session can be made through the table.
    OrvexGuestWebRtcSessionConfig config{};
    config.size = sizeof(config);
    config.maximumPeers = 1;
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(first->Api().createSession(&config, &session), 0);
    EXPECT_EQ(first->Api().destroySession(session), 0);

    first.reset();
    // The second user still holds the engine, so dropping the first pointer must not unload
    // anything. The session was destroyed before this point, while the table was still callable.
    EXPECT_TRUE(Loaded(library.c_str()));
    second.reset();
    EXPECT_FALSE(Loaded(library.c_str()));

    // A later user opens it again from scratch.
    ASSERT_TRUE(WebRtcEngine::Acquire(library, Callbacks(&g_otherUserData), first).Succeeded());
    // The callbacks used for this engine are the ones refused above; with nothing open there is no
    // earlier table to conflict with.
    ASSERT_EQ(first->Api().createSession(&config, &session), 0);
    EXPECT_EQ(first->Api().destroySession(session), 0);
}

TEST(GuestEngineBinding, RefusedLibrariesAreUnloadedAgain)
{
    struct Case
    {
        const char* path;
        OrvexGuestWebRtcHardwareVideoCallbacks callbacks;
        const wchar_t* key;
    };
    OrvexGuestWebRtcHardwareVideoCallbacks incomplete = Callbacks();
    // One null pointer is enough for a refusal. The library of that case is the good one, so its
    // failure can only come from the callbacks, and it shares its key with the old ABI case.
    incomplete.decodeFrame = nullptr;
    for (const Case& c : {Case{ORVEX_TEST_GUEST_ENGINE_NO_SCREEN, Callbacks(), L""},
                          Case{ORVEX_TEST_GUEST_ENGINE_OLD_ABI, Callbacks(), L"native.WebRtcEngine.46c5028dcde9"},
                          Case{ORVEX_TEST_GUEST_WEBRTC_LIBRARY, incomplete, L"native.WebRtcEngine.46c5028dcde9"},
                          Case{"/nonexistent/Orvex.Guest.WebRtc.Native.so", Callbacks(),
                               L"native.WebRtcEngine.c23a393995c2"}})
    {
        std::shared_ptr<WebRtcEngine> engine;
        const GuestResult result = WebRtcEngine::Acquire(c.path, c.callbacks, engine);
        EXPECT_EQ(result.code, GuestErrorCode::MediaUnavailable) << c.path;
        EXPECT_EQ(result.message, L"Media connection could not be started.") << c.path;
        EXPECT_EQ(result.messageKey, c.key) << c.path;
        EXPECT_EQ(engine, nullptr);
        // Checked after the refusal for the path just tried, so a handle kept on an error path
        // fails here. For the nonexistent file this holds trivially.
        EXPECT_FALSE(Loaded(c.path)) << "still loaded: " << c.path;
    }
}

TEST(GuestEngineBinding, LibraryLivesBelowThePayloadRoot)
{
    const std::filesystem::path path = DefaultGuestWebRtcLibraryPath();
    EXPECT_EQ(path.filename(), "Orvex.Guest.WebRtc.Native.so");
    EXPECT_EQ(path.parent_path().filename(), "x64");
    // The folder between "x64" and "webrtc" is skipped without a check, so its name may change
    // without breaking this test.
    EXPECT_EQ(path.parent_path().parent_path().parent_path().filename(), "webrtc");
}

} // namespace
