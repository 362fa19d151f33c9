#include "foundation/platform/DesktopIntegration.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Orvex::Platform::DesktopIntegration;
namespace fs = std::filesystem;

namespace
{

// Sets a variable for the length of a scope and then restores it, telling a variable that was
// unset from one that was empty. The name is kept as a bare pointer and must outlive the object,
// which string literals do.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        const char* previous = std::getenv(name);
        m_had = previous != nullptr;
        // The old value has to be copied before setenv runs, because that call may invalidate the
        // pointer returned by getenv.
        m_previous = m_had ? previous : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
        {
            setenv(m_name, m_previous.c_str(), 1);
        }
        else
        {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_previous;
};

// Polls for up to 200 rounds of 10 ms, about two seconds, because the opener is a separate process
// that may write its file after the call under test has returned. A timeout yields an empty
// string, which then fails the caller's comparison.
std::string ReadWhenPresent(const fs::path& file)
{
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        std::ifstream in(file);
        std::string line;
        // An empty line means "not yet": the shell creates the file for the redirection before
        // printf writes into it.
        if (in && std::getline(in, line) && !line.empty())
        {
            return line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// Runs a call on a thread other than the main one, as the host does.
template <typename F> auto OffMainThread(F call)
{
    // The async policy is essential. A deferred call would run inside get(), on the calling
    // thread, and so on the main thread after all.
    return std::async(std::launch::async, call).get();
}

} // namespace

TEST(OpenExternalUrl, OpensOnlyWebAndMailLinksThroughTheDesktopOpener)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("orvex-open-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path record = folder / "opened.txt";
    {
        // The inner scope closes the script before it is used. Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record.string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    // The test folder comes first, so its xdg-open is found before an installed one and no real
    // browser starts.
    ScopedEnvironment path("PATH", folder.string() + ":/usr/bin:/bin");

    struct Case
    {
        const wchar_t* url;
        bool opens;
    };
    const Case cases[] = {
        {L"https://example.com/watch?v=1", true},
        {L"HTTP://example.com", true},
        {L"mailto:studio@example.com", true},
        {L"ftp://example.com/file", false},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"/usr/bin/xterm", false},
        {L"example.com", false},
        {L"https://", false},
        {L"https://example.com/a b", false},
        {L"", false},
    };
    for (const Case& c : cases)
    {
        // Clears the record of the previous row, which ReadWhenPresent would otherwise return at
        // once. Removing a file that does not exist is no error.
        fs::remove(record);
        const auto result = OpenExternalUrl(c.url);
        EXPECT_EQ(result.succeeded, c.opens) << std::string(c.url, c.url + std::wcslen(c.url));
        if (c.opens)
        {
            const std::wstring url(c.url);
            EXPECT_EQ(ReadWhenPresent(record), std::string(url.begin(), url.end()));
        }
        else
        {
            EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
        }
    }
    const wchar_t withNul[] = {L'h', L't', L't', L'p', L':', L'/', L'/', L'a', L'\0', L'b'};
    EXPECT_EQ(OpenExternalUrl(std::wstring_view(withNul, 10)).nativeError, static_cast<std::uint32_t>(EINVAL));
    // 0xDC00 is half of a surrogate pair and no character by itself, so it has no valid UTF-8 form
    // to hand to the opener.
    const wchar_t lone[] = {L'h', L't', L't', L'p', L':', L'/', L'/', static_cast<wchar_t>(0xDC00), 0};
    EXPECT_EQ(OpenExternalUrl(lone).nativeError, static_cast<std::uint32_t>(EINVAL));
    fs::remove_all(folder);
}

TEST(OpenExternalUrl, WithoutAnOpenerReportsFailure)
{
    // The link is valid and only the program is missing, so the expected error is EIO and not the
    // EINVAL of a refused link.
    ScopedEnvironment path("PATH", "/nonexistent-orvex");
    EXPECT_EQ(OpenExternalUrl(L"https://example.com").nativeError, static_cast<std::uint32_t>(EIO));
}

TEST(PassiveNotification, RefusesBadTextsAndTheMainThread)
{
    const std::wstring longTitle(129, L'a');
    // The bad texts are sent from another thread so that EINVAL can only come from the texts. The
    // last call turns this round, with good texts on the main thread, and expects ENOTSUP.
    EXPECT_EQ(OffMainThread([&] { return ShowPassiveNotification(longTitle, L"body"); }).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(OffMainThread([] { return ShowPassiveNotification(L"", L"body"); }).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    const std::wstring longBody(513, L'b');
    EXPECT_EQ(OffMainThread([&] { return ShowPassiveNotification(L"t", longBody); }).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(ShowPassiveNotification(L"Remote control", L"A controller connected.").nativeError,
              static_cast<std::uint32_t>(ENOTSUP));
}

TEST(PassiveNotification, WithoutASessionBusIsNotSupported)
{
    // The address names a socket that does not exist, so connecting fails and no notification
    // appears on the desktop of whoever runs the test.
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-orvex-bus");
    EXPECT_EQ(OffMainThread([] { return ShowPassiveNotification(L"t", L"b"); }).nativeError,
              static_cast<std::uint32_t>(ENOTSUP));
}

namespace
{

// A session bus of our own with a minimal notification service on it.
class NotificationService
{
public:
    NotificationService()
    {
        // With --fork the daemon goes on in the background while the launching command ends. It
        // prints the address first and the process id second, and the two reads below depend on
        // that order. If nothing is printed, the address stays empty and Start returns false.
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (daemon == nullptr)
        {
            return;
        }
        char line[512] = {};
        if (fgets(line, sizeof(line), daemon) != nullptr)
        {
            m_address = line;
            // fgets keeps the line break, which would otherwise become part of the address.
            while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r'))
            {
                m_address.pop_back();
            }
        }
        if (fgets(line, sizeof(line), daemon) != nullptr)
        {
            m_daemonPid = std::atoi(line);
        }
        pclose(daemon);
    }

    // The order matters: stop the loop, wait for the thread, then end the daemon. The thread uses
    // this object's members and its bus connection until it finishes, and destroying a std::thread
    // that is still joinable would terminate the process.
    ~NotificationService()
    {
        if (m_loop != nullptr)
        {
            g_main_loop_quit(m_loop);
        }
        if (m_thread.joinable())
        {
            m_thread.join();
        }
        // The check protects kill, for which 0 means the own process group and -1 means every
        // process it may signal. The id stays -1 if no second line arrived, and atoi gives 0 for
        // text that is no number.
        if (m_daemonPid > 0)
        {
            kill(m_daemonPid, SIGTERM);
        }
    }

    // Starts the service thread and blocks until it reports whether the name was requested on the
    // bus. Call it once per object, since assigning to a running std::thread terminates the
    // process. m_refuse is set before the thread exists and not changed later, so it needs no
    // lock.
    bool Start(bool refuse)
    {
        if (m_address.empty())
        {
            return false;
        }
        m_refuse = refuse;
        std::promise<bool> ready;
        auto started = ready.get_future();
        // The promise lives on this stack frame and is lent by reference, so Run must not touch it
        // after setting the value.
        m_thread = std::thread([this, &ready] { Run(ready); });
        return started.get();
    }

    const std::string& Address() const { return m_address; }

    std::string LastSummary()
    {
        std::lock_guard lock(m_mutex);
        return m_summary;
    }
    guint32 LastReplacesId()
    {
        std::lock_guard lock(m_mutex);
        return m_replaces;
    }

private:
    void Run(std::promise<bool>& ready)
    {
        GMainContext* context = g_main_context_new();
        // GDBus delivers method calls to the context that is the thread's default at registration.
        // With a context of its own, OnCall runs in this thread's loop and not in the main one.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (bus == nullptr)
        {
            g_clear_error(&error);
            // Each way out before the loop must set the promise, or Start would not get its
            // answer. m_loop is still null here, so the destructor skips the quit and only joins.
            ready.set_value(false);
            return;
        }
        static const char* xml = "<node><interface name='org.freedesktop.Notifications'>"
                                 "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
                                 "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
                                 "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
                                 "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
                                 "<arg type='u' direction='out'/></method></interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {&NotificationService::OnCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a client that can find the
        // name also finds the Notify method behind it. Passing this makes the service available to
        // the static OnCall.
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        // The wait is limited to 2000 ms, so a bus that does not answer makes Start return false
        // instead of hanging the test.
        GVariant* owned =
            g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (owned != nullptr)
        {
            g_variant_unref(owned);
        }
        m_loop = g_main_loop_new(context, FALSE);
        // m_loop must be assigned before this line. Setting the promise releases Start, and the
        // destructor reads m_loop from the other thread afterwards.
        ready.set_value(owned != nullptr);
        g_main_loop_run(m_loop);
        g_main_loop_unref(m_loop);
        g_dbus_node_info_unref(info);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* service = static_cast<NotificationService*>(self);
        const gchar* app = nullptr;
        guint32 replaces = 0;
        const gchar* icon = nullptr;
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        // The & in the format borrows strings that belong to parameters, so they are not freed and
        // must be copied to be kept. The actions, hints and timeout are skipped by passing null.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                      nullptr);
        {
            // The values are stored before the reply goes out, so a test that has seen its call
            // return can read them straight away. The lock covers only the copy, as the getters
            // run on the test's thread.
            std::lock_guard lock(service->m_mutex);
            service->m_summary = summary;
            service->m_replaces = replaces;
        }
        if (service->m_refuse)
        {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "no");
            return;
        }
        // The reply is the fixed id 41, which the next notification should send back as the one to
        // replace.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 41u));
    }

    std::string m_address;
    int m_daemonPid = -1;
    bool m_refuse = false;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_summary;
    guint32 m_replaces = 0;
};

} // namespace

TEST(PassiveNotification, IsDeliveredAndReplacesTheEarlierOne)
{
    NotificationService service;
    if (!service.Start(false))
    {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    // Declared after the service, so it is destroyed first: the environment is restored before the
    // bus goes away.
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", service.Address());
    const auto first = OffMainThread([] { return ShowPassiveNotification(L"Remote control", L"Connected."); });
    EXPECT_TRUE(first.succeeded) << first.nativeError;
    EXPECT_EQ(service.LastSummary(), "Remote control");
    const auto second = OffMainThread([] { return ShowPassiveNotification(L"Remote control \u2713", L"Again."); });
    EXPECT_TRUE(second.succeeded);
    // The check mark U+2713 must arrive as the three UTF-8 bytes E2 9C 93, which shows that the
    // wide title was converted and not cut.
    EXPECT_EQ(service.LastSummary(), "Remote control \xE2\x9C\x93");
    // The id from the first reply has to be remembered between two separate calls, even though
    // each ran on its own short-lived thread.
    EXPECT_EQ(service.LastReplacesId(), 41u);
}

TEST(PassiveNotification, ARefusalIsReported)
{
    NotificationService service;
    if (!service.Start(true))
    {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", service.Address());
    // The service answers with the D-Bus error AccessDenied, which must reach the caller as EACCES
    // and not as the ENOTSUP of a missing bus.
    EXPECT_EQ(OffMainThread([] { return ShowPassiveNotification(L"t", L"b"); }).nativeError,
              static_cast<std::uint32_t>(EACCES));
}
