/*
 * Runs posted tasks one at a time on the thread that calls Run. Plain tasks queue in order; a
 * delayed one joins the end of that queue once it is due. One mutex guards the queues, the quit
 * flag and the thread id, and Quit leaves tasks still queued unrun.
 */
#include "browser-host/BrowserHostUiLoop.h"

namespace Orvex::BrowserHost
{

void BrowserHostUiLoop::Post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void BrowserHostUiLoop::PostDelayed(std::chrono::milliseconds delay, Task task)
{
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    wake_.notify_one();
}

void BrowserHostUiLoop::Run()
{
    std::unique_lock lock(mutex_);
    uiThread_ = std::this_thread::get_id();
    while (!quit_)
    {
        const auto now = std::chrono::steady_clock::now();
        while (!delayed_.empty() && delayed_.begin()->first <= now)
        {
            tasks_.push_back(std::move(delayed_.begin()->second));
            delayed_.erase(delayed_.begin());
        }
        if (tasks_.empty())
        {
            if (delayed_.empty())
            {
                wake_.wait(lock);
            }
            else
            {
                wake_.wait_until(lock, delayed_.begin()->first);
            }
            continue;
        }
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        // Unlocked while the task runs, so the task can itself post, quit or ask OnUiThread, which
        // lock the same non-recursive mutex.
        lock.unlock();
        task();
        lock.lock();
    }
}

void BrowserHostUiLoop::Quit()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

bool BrowserHostUiLoop::OnUiThread() const
{
    std::lock_guard lock(mutex_);
    return uiThread_ == std::this_thread::get_id();
}

} // namespace Orvex::BrowserHost
