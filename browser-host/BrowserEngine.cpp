/*
 * Runs a browser engine as a child process and exchanges JSON messages with it, each ended by a
 * zero byte. Send numbers a command and files its handler in pending_; the reader thread cuts the
 * incoming bytes into messages in ReadLoop, and Dispatch hands each to the handler with its id or
 * to the event handler. Call is a Send that waits for the answer. Handlers run on the reader
 * thread, so they must not use Call, whose answer only that thread can deliver, nor Stop, which
 * joins it. mutex_ guards the state, writeMutex_ the outgoing channel.
 */
#include "browser-host/BrowserEngine.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/text/TextEncoding.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace Orvex::BrowserHost
{
namespace Json = ::Orvex::Native::Core::Security;
namespace Process = ::Orvex::Platform::Process;
using ::Orvex::Platform::Foundation::UniqueFd;

namespace
{

bool MakePipe(UniqueFd& read, UniqueFd& write)
{
    int ends[2] = {-1, -1};
    // Close-on-exec keeps other child processes from inheriting an end; a stray copy of the write
    // end would hide the engine's exit from the reader.
    if (::pipe2(ends, O_CLOEXEC) != 0)
    {
        return false;
    }
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
}

// The command direction is a socket pair, so a write after the engine's end fails
// with EPIPE instead of raising SIGPIPE in the host.
bool MakeCommandChannel(UniqueFd& engineEnd, UniqueFd& ourEnd)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        return false;
    }
    engineEnd.Reset(ends[0]);
    ourEnd.Reset(ends[1]);
    return true;
}

// Loops because a send may take only part of the bytes and may be interrupted by a signal.
// MSG_NOSIGNAL is what turns a vanished peer into an error return, and it works on sockets only,
// not on pipes.
bool SendAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent <= 0)
        {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace

// Destroying a std::thread that is still joinable ends the program, so the reader has to be joined
// first.
BrowserEngine::~BrowserEngine()
{
    Stop();
}

std::vector<std::wstring> BrowserEngine::EngineArguments(const BrowserEngineStartRequest& request)
{
    // With the debugging pipe switch the engine reads commands from descriptor 3 and writes to
    // descriptor 4; Start has to pass its ends under exactly these numbers.
    std::vector<std::wstring> arguments = {
        L"--headless=new",
        L"--remote-debugging-pipe",
        L"--user-data-dir=" + request.profileFolder.wstring(),
        L"--autoplay-policy=no-user-gesture-required",
        L"--no-first-run",
        L"--no-default-browser-check",
        L"--disable-session-crashed-bubble",
        L"--hide-scrollbars",
        L"--password-store=basic",
        L"--auto-accept-this-tab-capture",
        L"--disable-background-timer-throttling",
        L"--disable-renderer-backgrounding",
        L"--disable-backgrounding-occluded-windows",
        // Media keys, game pads and Bluetooth devices are no business of a page here.
        // Every main-frame navigation must bring a new document: the host sets up each
        // document (page scripts, title observer, audio capture), and a page the engine
        // restores from its back-forward cache keeps the old one and may never report
        // that it is shown again (a step forward then hangs halfway).
        L"--disable-features=HardwareMediaKeyHandling,EnableWindowsGamingInputDataFetcher,WebBluetooth,"
        L"BackForwardCache",
    };
    if (!request.diskCacheFolder.empty())
    {
        arguments.push_back(L"--disk-cache-dir=" + request.diskCacheFolder.wstring());
    }
    // The engine refuses its sandbox for the super user.
    if (::geteuid() == 0)
    {
        arguments.push_back(L"--no-sandbox");
    }
    arguments.push_back(L"about:blank");
    return arguments;
}

// Returns true only after the engine has answered a first command. An engine that has exited by
// itself still occupies process_, so Stop has to come before another Start.
bool BrowserEngine::Start(const BrowserEngineStartRequest& request, EventHandler events)
{
    std::error_code error;
    if (process_ || !std::filesystem::is_regular_file(request.executable, error))
    {
        return false;
    }
    UniqueFd engineReads;
    UniqueFd engineWrites;
    if (!MakeCommandChannel(engineReads, toEngine_) || !MakePipe(fromEngine_, engineWrites))
    {
        return false;
    }
    Process::ChildProcessStartRequest start;
    start.executable = request.executable;
    start.workingDirectory = request.profileFolder;
    start.arguments = EngineArguments(request);
    start.inheritedDescriptors = {{3, engineReads.Get()}, {4, engineWrites.Get()}};
    std::uint32_t startError = 0;
    auto process = std::make_shared<Process::ChildProcess>(Process::ChildProcess::Start(start, startError));
    if (startError != 0)
    {
        return false;
    }
    // Only the engine holds these ends now, so its exit ends our reads and writes.
    engineReads.Reset();
    engineWrites.Reset();
    {
        // Set before the reader starts and before the first command: the reader uses events_
        // without a lock, and Send refuses to work while ended_ is true.
        std::lock_guard lock(mutex_);
        process_ = process;
        events_ = std::move(events);
        ended_ = false;
    }
    reader_ = std::thread([this] { ReadLoop(); });

    // Serves as the handshake: an engine that exits, stays silent past the limit or answers
    // without a product name is stopped again. Events can already reach the handler during this
    // wait.
    const auto answer = Call("Browser.getVersion", {}, {}, kEngineStartMilliseconds);
    const std::string* product = answer ? Json::JsonString(Json::JsonFind(&*answer, "product")) : nullptr;
    std::wstring version;
    if (product == nullptr || !::Orvex::Native::Core::Text::TryUtf8ToWide(*product, version))
    {
        Stop();
        return false;
    }
    std::lock_guard lock(mutex_);
    version_ = std::move(version);
    return true;
}

std::wstring BrowserEngine::Version() const
{
    std::lock_guard lock(mutex_);
    return version_;
}

// Turns false as soon as the reader sees the end of the stream, even while the process object is
// still held.
bool BrowserEngine::Running() const
{
    std::lock_guard lock(mutex_);
    return process_ != nullptr && !ended_;
}

// Returns once the message is written, not when it is answered. paramsJson goes into the message
// unchanged and so must be valid JSON; an empty one leaves the member out.
bool BrowserEngine::Send(std::string_view method, std::string_view paramsJson, std::string_view sessionId,
                         ReplyHandler reply)
{
    std::int64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!process_ || ended_)
        {
            return false;
        }
        id = ++nextId_;
        // Filed before the write, because the reply can arrive on the reader thread before the
        // send has returned.
        pending_.emplace(id, std::move(reply));
    }
    std::string message;
    Json::JsonWriter writer(message);
    writer.BeginObject().Key("id").Integer(id).Key("method").String(method);
    if (!sessionId.empty())
    {
        writer.Key("sessionId").String(sessionId);
    }
    if (!paramsJson.empty())
    {
        writer.Key("params").Raw(paramsJson);
    }
    writer.EndObject();
    message.push_back('\0');
    // Its own lock keeps messages from mixing, while a write that blocks on a full channel leaves
    // mutex_ free for the reader. Messages may leave out of id order, which does not matter as
    // replies are matched by id. mutex_ is taken inside this lock below, so taking them the other
    // way round could deadlock.
    std::lock_guard writeLock(writeMutex_);
    if (!SendAll(toEngine_.Get(), message))
    {
        std::lock_guard lock(mutex_);
        pending_.erase(id);
        return false;
    }
    return true;
}

// Gives nothing when the command could not be sent, was answered with an error, ran out of time or
// lost its engine; the caller cannot tell these apart.
std::optional<Json::JsonValue> BrowserEngine::Call(std::string_view method, std::string_view paramsJson,
                                                   std::string_view sessionId, std::int64_t timeoutMilliseconds)
{
    // Shared with the handler, which stays in pending_ after a timeout and may still set the
    // promise when this call has long returned.
    auto answer = std::make_shared<std::promise<std::optional<Json::JsonValue>>>();
    auto future = answer->get_future();
    const bool sent = Send(method, paramsJson, sessionId,
                           [answer](const Json::JsonValue* result)
                           {
                               std::optional<Json::JsonValue> copy;
                               if (result != nullptr)
                               {
                                   // The result points into the tree that Dispatch drops when it
                                   // returns, so the waiting thread needs its own copy.
                                   copy = Json::JsonValue(*result);
                               }
                               answer->set_value(std::move(copy));
                           });
    if (!sent || future.wait_for(std::chrono::milliseconds(timeoutMilliseconds)) != std::future_status::ready)
    {
        return std::nullopt;
    }
    return future.get();
}

// The bytes from begin to end are the message still incomplete, and new ones are read in behind
// end. The loop finishes at the end of the stream, on a read error or on an oversized message, and
// then fails every command still waiting.
void BrowserEngine::ReadLoop()
{
    // A picture's message is megabytes long: the engine's bytes are read straight into
    // one growing buffer in large steps, only the bytes just read are searched for the
    // message end, and each message is parsed where it lies.
    constexpr std::size_t kInitialBytes = std::size_t{1} << 20;
    constexpr std::size_t kLeastRead = std::size_t{64} << 10;
    std::vector<char> buffer(kInitialBytes);
    std::size_t begin = 0;
    std::size_t end = 0;
    while (true)
    {
        // With 1 MiB of buffer, begin at 900 KiB and end at 1000 KiB, only 24 KiB are free: the
        // 100 KiB move to the front and no growth is needed.
        if (buffer.size() - end < kLeastRead)
        {
            // The message under way moves to the front; the buffer grows only when it
            // holds one message larger than itself.
            if (begin > 0)
            {
                std::memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
            }
            if (buffer.size() - end < kLeastRead)
            {
                buffer.resize(buffer.size() * 2);
            }
        }
        const ssize_t got = ::read(fromEngine_.Get(), buffer.data() + end, buffer.size() - end);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            break;
        }
        const std::size_t readEnd = end + static_cast<std::size_t>(got);
        for (std::size_t at = end; at < readEnd;)
        {
            const void* found = std::memchr(buffer.data() + at, '\0', readEnd - at);
            if (found == nullptr)
            {
                break;
            }
            const auto nul = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            // The view points into the buffer, which the next round may move or enlarge, so it
            // must not be kept beyond the call.
            Dispatch(std::string_view(buffer.data() + begin, nul - begin));
            begin = nul + 1;
            at = begin;
        }
        end = readEnd;
        // Everything was consumed, so the next read starts at the front without any bytes to move.
        if (begin == end)
        {
            begin = 0;
            end = 0;
        }
        // An unfinished message beyond the limit ends the connection, since the buffer would
        // otherwise keep doubling.
        if (end - begin > kEngineMessageMaxBytes)
        {
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before FailPending runs: a handler filed earlier is collected there,
        // and a later Send is refused, so none is left waiting.
        ended_ = true;
    }
    FailPending();
}

// A message with an id is a reply, one with a method alone is an event; what does not parse as an
// object is dropped.
void BrowserEngine::Dispatch(std::string_view message)
{
    Json::JsonValue value;
    std::wstring error;
    if (!Json::ParseJson(message, value, error, kEngineMessageMaxBytes) || value.ObjectValue() == nullptr)
    {
        return;
    }
    if (const std::int64_t* id = Json::JsonInteger(Json::JsonFind(&value, "id")))
    {
        ReplyHandler reply;
        {
            std::lock_guard lock(mutex_);
            const auto found = pending_.find(*id);
            if (found == pending_.end())
            {
                return;
            }
            // The handler is taken out under the lock but called after its release, so it can
            // itself use Send.
            reply = std::move(found->second);
            pending_.erase(found);
        }
        if (reply)
        {
            // An error reply reaches the handler as null, the same as a lost engine. Commands sent
            // without a handler, such as the closing one, have their reply dropped.
            reply(Json::JsonFind(&value, "error") != nullptr ? nullptr : Json::JsonFind(&value, "result"));
        }
        return;
    }
    const std::string* method = Json::JsonString(Json::JsonFind(&value, "method"));
    // Read without the lock, which works because Start sets events_ before the reader exists and
    // Stop clears it after the join.
    if (method == nullptr || !events_)
    {
        return;
    }
    const std::string* session = Json::JsonString(Json::JsonFind(&value, "sessionId"));
    // Stands in for absent params, so the event handler can always take a reference.
    static const Json::JsonValue kNoParams;
    const Json::JsonValue* params = Json::JsonFind(&value, "params");
    events_(*method, session != nullptr ? *session : std::string(), params != nullptr ? *params : kNoParams);
}

void BrowserEngine::FailPending()
{
    // Swapped out first so that the handlers run without the lock, and each is called once.
    std::map<std::int64_t, ReplyHandler> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(pending_);
    }
    for (auto& [id, reply] : pending)
    {
        if (reply)
        {
            reply(nullptr);
        }
    }
}

// Can be called again without effect: a second call finds no process and no thread to join. The
// order of the steps matters, as the reader ends only when the engine's side of the pipe closes.
void BrowserEngine::Stop()
{
    std::shared_ptr<Process::ChildProcess> process;
    {
        std::lock_guard lock(mutex_);
        // The shared pointer keeps the process object alive for the waits below, which run without
        // the lock so that the reader can go on delivering.
        process = process_;
    }
    if (process)
    {
        // The engine is asked to close by itself first and is terminated only if it is still there
        // after the time limit. If it has already ended, Send just returns false.
        Send("Browser.close", {}, {}, {});
        if (process->WaitForExit(kEngineCloseMilliseconds).status != Process::ProcessWaitStatus::Exited)
        {
            process->TerminateAndWait(1, kEngineCloseMilliseconds);
        }
    }
    {
        // Closed under the write lock, so no Send is in the middle of using the descriptor.
        std::lock_guard writeLock(writeMutex_);
        toEngine_.Reset();
    }
    if (reader_.joinable())
    {
        reader_.join();
    }
    // Only after the join, because the reader uses this descriptor until it returns.
    fromEngine_.Reset();
    std::lock_guard lock(mutex_);
    process_.reset();
    events_ = nullptr;
    ended_ = true;
}

} // namespace Orvex::BrowserHost
