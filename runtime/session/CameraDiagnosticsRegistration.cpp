/*
 * Passes the camera library's log messages on to the diagnostic log while at least one
 * registration object exists. A counter under one mutex decides when: the constructor that takes
 * it from 0 to 1 installs the callback, and the destructor that takes it back to 0 removes it. The
 * callback does not take that mutex.
 */
#include "runtime/session/CameraDiagnosticsRegistration.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "runtime/ops/CrashDumpService.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::size_t kLongestMessage = 512;

std::mutex registrationMutex;
std::uint64_t registrations = 0;
// The library the callback lives in: the one the camera sources load from the payload
// root, so the sessions they open report through it. Kept loaded while installed and
// never freed at exit, when camera threads may still log.
Media::CameraNativeRuntime* logLibrary = nullptr;

// Runs with registrationMutex held, which also guards logLibrary. A null callback means remove.
void Install(OrvexCameraLogCallback callback) noexcept
{
    try
    {
        if (callback != nullptr)
        {
            std::filesystem::path path;
            // Logging then stays off while the count still rises, so the next attempt comes only
            // after the count has been back at 0.
            if (Media::ResolveCameraNativeRuntimePath({}, path).Failed())
            {
                return;
            }
            auto library = std::make_unique<Media::CameraNativeRuntime>(path);
            // If the library refuses the callback, the unique_ptr frees it and logLibrary stays
            // null, so the later removal does nothing.
            if (library->SetLogCallback(callback).Succeeded())
            {
                logLibrary = library.release();
            }
            return;
        }
        if (logLibrary != nullptr)
        {
            // The callback is cleared before the library object goes, as the call needs that
            // object.
            logLibrary->SetLogCallback(nullptr);
            delete logLibrary;
            logLibrary = nullptr;
        }
    }
    catch (...)
    {
    }
}

} // namespace

void RecordCameraDiagnostic(std::int32_t level, const char16_t* category, const char16_t* message) noexcept
{
    (void)category;
    if (message == nullptr)
    {
        return;
    }
    try
    {
        std::size_t length = 0;
        // The limit is tested before the character, so nothing past the first 512 units is read.
        while (length < kLongestMessage && message[length] != 0)
        {
            ++length;
        }
        std::wstring text;
        if (!Core::Text::TryUtf16ToWide(std::u16string_view(message, length), text))
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Camera",
                                                         L"Camera diagnostic information could not be read.");
            return;
        }
        for (wchar_t& character : text)
        {
            // Codes 0 to 31 include tabs and line breaks, which would otherwise split one event
            // over several lines.
            if (character <= 31)
            {
                character = L' ';
            }
        }
        Ops::CrashDumpService::AppendDiagnosticEvent(
            level < 2 ? Ops::DiagnosticLogLevel::Info : Ops::DiagnosticLogLevel::Warning, L"Camera", text);
    }
    catch (...)
    {
    }
}

CameraDiagnosticsRegistration::CameraDiagnosticsRegistration() noexcept
{
    std::lock_guard lock(registrationMutex);
    if (registrations++ == 0)
    {
        Install(&RecordCameraDiagnostic);
    }
}

CameraDiagnosticsRegistration::~CameraDiagnosticsRegistration()
{
    std::lock_guard lock(registrationMutex);
    if (registrations > 0 && --registrations == 0)
    {
        Install(nullptr);
    }
}

std::uint64_t CameraDiagnosticsRegistration::Count() noexcept
{
    std::lock_guard lock(registrationMutex);
    return registrations;
}

} // namespace Orvex::Native::Runtime
