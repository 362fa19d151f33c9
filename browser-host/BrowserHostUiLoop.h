#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Orvex::BrowserHost
{

// The host's UI thread: every session and page is changed only by tasks run here, in
// the order they were posted. Any thread may post; `Run` runs on the thread that
// becomes the UI thread until `Quit`.
class BrowserHostUiLoop
{
public:
    using Task = std::function<void()>;

    void Post(Task task);
    void PostDelayed(std::chrono::milliseconds delay, Task task);
    void Run();
    void Quit();
    bool OnUiThread() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::multimap<std::chrono::steady_clock::time_point, Task> delayed_;
    std::thread::id uiThread_;
    bool quit_ = false;
};

} // namespace Orvex::BrowserHost
