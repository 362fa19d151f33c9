// The camera library's log callback lives as long as any registration: checked in a
// fresh process each, because the registration count and the callback are the
// process's.
#include "runtime/session/CameraDiagnosticsRegistration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace
{

using Orvex::Native::Runtime::CameraDiagnosticsRegistration;
using Orvex::Native::Runtime::RecordCameraDiagnostic;

// The library the camera sources load: the one beside the test program.
bool LibraryMapped()
{
    const std::filesystem::path path = std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "Orvex.Camera.Native.so";
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
    {
        return false;
    }
    dlclose(handle);
    return true;
}

TEST(CameraSourceDiagnostics, TheFirstRegistrationInstallsAndTheLastRemoves)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = !LibraryMapped() && CameraDiagnosticsRegistration::Count() == 0;
            std::optional<CameraDiagnosticsRegistration> first(std::in_place);
            ok = ok && LibraryMapped() && CameraDiagnosticsRegistration::Count() == 1;
            {
                const CameraDiagnosticsRegistration second;
                ok = ok && CameraDiagnosticsRegistration::Count() == 2;
            }
            ok = ok && LibraryMapped() && CameraDiagnosticsRegistration::Count() == 1;
            first.reset();
            ok = ok && !LibraryMapped() && CameraDiagnosticsRegistration::Count() == 0;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CameraSourceDiagnostics, TheCallbackTakesAnyMessageWithoutThrowing)
{
    const char16_t control[] = u"line one\nline\ttwo";
    RecordCameraDiagnostic(1, u"camera", control);
    RecordCameraDiagnostic(3, nullptr, control);
    RecordCameraDiagnostic(3, u"camera", nullptr);
    // A lone surrogate cannot be converted.
    const char16_t broken[] = {0xD800, u'x', 0};
    RecordCameraDiagnostic(2, u"camera", broken);
    SUCCEED();
}

} // namespace
