#include "foundation/platform/DesktopIntegration.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <gio/gio.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Orvex::Platform::DesktopIntegration
{
namespace
{

OperationResult Fail(int error) noexcept
{
    return Foundation::FailedResult(static_cast<std::uint32_t>(error));
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    return Orvex::Native::Core::Text::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Only web and mail links leave the engine: opening an arbitrary scheme or a file
// path handed over from outside could start any program the desktop associates.
bool IsOpenableLink(std::string_view url) noexcept
{
    std::string_view rest;
    if (StartsWithIgnoringCase(url, "http://"))
    {
        rest = url.substr(7);
    }
    else if (StartsWithIgnoringCase(url, "https://"))
    {
        rest = url.substr(8);
    }
    else if (StartsWithIgnoringCase(url, "mailto:"))
    {
        rest = url.substr(7);
    }
    else
    {
        return false;
    }
    if (rest.empty())
    {
        return false;
    }
    for (unsigned char c : url)
    {
        if (c < 0x20 || c == 0x7F || c == ' ')
        {
            return false;
        }
    }
    return true;
}

std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string_view remaining = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!remaining.empty())
    {
        const std::size_t colon = remaining.find(':');
        const std::string_view folder = remaining.substr(0, colon);
        remaining = colon == std::string_view::npos ? std::string_view{} : remaining.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
        {
            continue;
        }
        std::string candidate(folder);
        candidate += '/';
        candidate += program;
        if (access(candidate.c_str(), X_OK) == 0)
        {
            return candidate;
        }
    }
    return {};
}

bool IsMainThread() noexcept
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

// The service hands back an id; passing it again replaces that notification.
std::atomic<guint32> g_lastNotificationId{0};

} // namespace

OperationResult OpenExternalUrl(std::wstring_view url) noexcept
{
    try
    {
        if (url.empty() || url.find(L'\0') != std::wstring_view::npos)
        {
            return Fail(EINVAL);
        }
        std::string utf8;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(url, utf8) || !IsOpenableLink(utf8))
        {
            return Fail(EINVAL);
        }
        const std::string opener = FindOnPath("xdg-open");
        if (opener.empty())
        {
            return Fail(EIO);
        }

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // Its own session, so the opener outlives nothing of ours and gets no signals
        // meant for our process group.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(utf8.c_str()), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, opener.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
        {
            return Fail(EIO);
        }
        // Reap it whenever it ends so no zombie is left behind.
        std::thread(
            [pid]
            {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
        return Foundation::SucceededResult();
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
}

OperationResult ShowPassiveNotification(std::wstring_view title, std::wstring_view body) noexcept
{
    try
    {
        if (title.empty() || title.size() > 128 || body.empty() || body.size() > 512 ||
            title.find(L'\0') != std::wstring_view::npos || body.find(L'\0') != std::wstring_view::npos)
        {
            return Fail(EINVAL);
        }
        std::string utf8Title;
        std::string utf8Body;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(title, utf8Title) ||
            !Orvex::Native::Core::Text::TryWideToUtf8(body, utf8Body))
        {
            return Fail(EINVAL);
        }
        if (IsMainThread())
        {
            return Fail(ENOTSUP);
        }

        // A private connection per call: the process-wide session bus object would
        // remember a bus that went away.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (address == nullptr)
        {
            return Fail(ENOTSUP);
        }
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (bus == nullptr)
        {
            g_clear_error(&error);
            return Fail(ENOTSUP);
        }

        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("network.connected"));
        GVariant* reply =
            g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                        "org.freedesktop.Notifications", "Notify",
                                        g_variant_new("(susssasa{sv}i)", "Orvex", g_lastNotificationId.load(), "",
                                                      utf8Title.c_str(), utf8Body.c_str(), &actions, &hints, -1),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        OperationResult result = Foundation::SucceededResult();
        if (reply != nullptr)
        {
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            g_lastNotificationId.store(id);
            g_variant_unref(reply);
        }
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        {
            result = Fail(ETIMEDOUT);
        }
        else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        {
            result = Fail(ENOTSUP);
        }
        else
        {
            result = Fail(EACCES);
        }
        g_clear_error(&error);
        g_object_unref(bus);
        return result;
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
}

} // namespace Orvex::Platform::DesktopIntegration
