/*
 * Keeps one background thread running JUCE's dispatch loop and probes for a usable X display.
 * Starting, running and stopping meet in a single state object: the starter waits until the new
 * thread reports that it runs, and the stopper ends the loop and joins.
 */
#include "Vst3HostPlatform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace orvex::vst3::platform
{
namespace
{

struct MessageThread
{
    std::mutex mutex;
    std::condition_variable ready;
    std::thread thread;
    bool started = false;
    bool running = false;
};

MessageThread& Thread()
{
    // Never deleted: destroying a std::thread that is still joinable at process exit would
    // terminate the program.
    static MessageThread* thread = new MessageThread();
    return *thread;
}

} // namespace

bool ensureEditorMessageThread()
{
    MessageThread& state = Thread();
    std::unique_lock lock(state.mutex);
    if (state.running)
    {
        return true;
    }
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // Someone else's message loop: use it as it is.
        return true;
    }
    if (!state.started)
    {
        // Not reset anywhere, so the thread is launched at most once per process.
        state.started = true;
        state.thread = std::thread(
            [&state]
            {
                // Makes this thread the JUCE message thread; it has to outlive the dispatch loop
                // below.
                juce::ScopedJuceInitialiser_GUI gui;
                {
                    std::lock_guard inner(state.mutex);
                    state.running = true;
                }
                state.ready.notify_all();
                juce::MessageManager::getInstance()->runDispatchLoop();
                std::lock_guard inner(state.mutex);
                state.running = false;
            });
    }
    // Waiting releases the mutex, which the new thread needs in order to set running.
    state.ready.wait_for(lock, std::chrono::seconds(12), [&] { return state.running; });
    return state.running;
}

bool allowRuntimeCreationWithoutMessageManager()
{
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr;
}

bool setEditorWindowOwner(void*, void*)
{
    return true;
}

bool editorDisplayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        return false;
    }
    // A set DISPLAY proves little, so a connection is actually tried. The library is loaded at run
    // time, and without it the answer is simply false.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
    {
        return false;
    }
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    const auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
    bool available = false;
    if (open != nullptr && close != nullptr)
    {
        if (void* connection = open(display))
        {
            available = true;
            close(connection);
        }
    }
    dlclose(x11);
    return available;
}

bool editorMessageThreadRunning()
{
    MessageThread& state = Thread();
    std::lock_guard lock(state.mutex);
    return state.running;
}

void stopEditorMessageThread()
{
    MessageThread& state = Thread();
    std::thread thread;
    {
        std::lock_guard lock(state.mutex);
        if (!state.thread.joinable())
        {
            return;
        }
        // Moved out so that the join happens without the mutex: the ending thread locks it to
        // clear running, and joining under it would deadlock. A second call finds nothing joinable
        // and returns.
        thread = std::move(state.thread);
    }
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
    {
        manager->stopDispatchLoop();
    }
    thread.join();
}

} // namespace orvex::vst3::platform
