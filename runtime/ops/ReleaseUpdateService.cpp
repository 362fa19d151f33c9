/*
 * Keeps the release-update panel's snapshot current by checking for releases daily and on request.
 * Execute must receive Initialize first, which restores preferences and cached results and starts
 * the worker. After that, Execute passes slow work to the worker through request flags, and Run
 * either opens the update page or lets Check fetch the catalog and notes, save them as settings
 * and publish them. One mutex guards the state that callers and worker share, and it is released
 * during network and shell work. After Stop, commands are refused but Snapshot still answers.
 */
#include "runtime/ops/ReleaseUpdateService.h"

#include "foundation/network/HttpClient.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/ReleaseCatalog.h"

#include <stdexcept>
#include <vector>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

using Snap = ReleaseUpdateSnapshot;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kManualCheckSpacing = 30 * kSecond;

[[noreturn]] void Fail(const char* text)
{
    throw std::runtime_error(text);
}

// "1.4.0-beta+5" becomes "1.4.0"; without a "+" or "-" the search gives npos and the whole text is
// kept.
std::wstring WithoutSuffix(std::wstring_view argument)
{
    return std::wstring(argument.substr(0, argument.find_first_of(L"+-")));
}

// Paths appended to an origin begin with "/", so a slash left here would be doubled.
std::wstring TrimmedOrigin(std::wstring origin)
{
    while (!origin.empty() && origin.back() == L'/')
    {
        origin.pop_back();
    }
    return origin;
}

bool ReadSetting(const Core::CoreSession& core, std::wstring_view key, Core::SettingValue& value)
{
    return core.GetSettingValue(key, value).Succeeded();
}

bool WriteSettings(Core::CoreSession& core, std::vector<Core::SettingSnapshot> updates)
{
    return core.ApplySettingsAtomically(updates, L"").Succeeded();
}

Core::SettingSnapshot Setting(std::wstring key, Core::SettingValue value)
{
    Core::SettingSnapshot setting;
    setting.key = std::move(key);
    setting.value = std::move(value);
    return setting;
}

} // namespace

// Works in seconds and returns 20 to 86,400. A last attempt of zero or less counts as none. An
// attempt 10,000 seconds ago leaves 76,400; one 86,390 seconds ago would leave 10, which is raised
// to 20 so that a check never starts immediately.
std::int64_t AutomaticReleaseCheckDelay(std::int64_t lastAttempt, std::int64_t now) noexcept
{
    if (lastAttempt <= 0)
    {
        return 20;
    }
    if (now < lastAttempt)
    {
        return kDay;
    }
    const std::int64_t elapsed = now - lastAttempt;
    if (elapsed >= kDay)
    {
        return 20;
    }
    return std::max<std::int64_t>(kDay - elapsed, 20);
}

ReleaseUpdateService::ReleaseUpdateService(Core::CoreSession& core, ReleaseUpdateHosts hostsIn,
                                           ReleaseUpdateClock clockIn)
    : coreSession(core), hosts(std::move(hostsIn)), clock(std::move(clockIn))
{
    hosts.catalogOrigin = TrimmedOrigin(std::move(hosts.catalogOrigin));
    hosts.websiteOrigin = TrimmedOrigin(std::move(hosts.websiteOrigin));
    if (!hosts.websiteOrigin.empty())
    {
        updatePageUrl = hosts.websiteOrigin + L"/releases/?platform=" + target;
    }
    snapshot.texts[Snap::kMessage] = L"Release information has not been checked yet.";
    snapshot.texts[Snap::kActionLabel] = L"Open update page";
    snapshot.texts[Snap::kDelivery] =
        L"Use the official signed release for this system. Save your work and quit Orvex before replacing the "
        L"application.";
}

ReleaseUpdateService::~ReleaseUpdateService()
{
    // The worker uses the other members, so it must be joined before they are destroyed.
    Stop();
}

std::int64_t ReleaseUpdateService::UnixNow() const
{
    if (clock.unixSeconds)
    {
        return clock.unixSeconds();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Intervals are measured on this clock so that a change of the system time moves neither the
// manual spacing nor the next check. UnixNow serves the times kept in settings, which must outlive
// the process.
std::int64_t ReleaseUpdateService::MonotonicNow() const
{
    if (clock.monotonicNanoseconds)
    {
        return clock.monotonicNanoseconds();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ReleaseUpdateService::Execute(ReleaseUpdateCommand command, std::wstring_view argument)
{
    std::unique_lock lock(mutex);
    if (stopped)
    {
        Fail("Update service stopped");
    }
    if (command == ReleaseUpdateCommand::Initialize)
    {
        if (!initialized)
        {
            Initialize(argument);
        }
        return;
    }
    if (!initialized)
    {
        Fail("Update service not initialized");
    }
    switch (command)
    {
    case ReleaseUpdateCommand::CheckNow:
    {
        // A check asked for too early is ignored without an error: after one at 100 s, a request
        // at 129 s is dropped and one at 130 s accepted. hasManualCheck is needed because a
        // monotonic clock may start at any value, so no time could stand for "not yet".
        const std::int64_t now = MonotonicNow();
        if (snapshot.flags[Snap::kChecking] || checkRequested ||
            (hasManualCheck && now - lastManualCheck < kManualCheckSpacing))
        {
            return;
        }
        hasManualCheck = true;
        lastManualCheck = now;
        checkRequested = true;
        // Raised here and not just in Run, so a snapshot taken before the worker wakes already
        // shows the check.
        snapshot.flags[Snap::kChecking] = true;
        snapshot.texts[Snap::kMessage] = L"Checking release information...";
        wake.notify_all();
        return;
    }
    case ReleaseUpdateCommand::RemindTomorrow:
    {
        const std::int64_t value = UnixNow() + kDay;
        // Saving comes before the member changes, so a failed write leaves the present reminder in
        // force.
        if (!WriteSettings(coreSession, {Setting(L"updates.remindAfter", Core::SettingValue::Int64(value))}))
        {
            Fail("Could not save reminder");
        }
        remindAfter = value;
        return;
    }
    case ReleaseUpdateCommand::Acknowledge:
    {
        if (snapshot.texts[Snap::kInstalledNotes].empty())
        {
            return;
        }
        const std::wstring& current = snapshot.texts[Snap::kCurrentVersion];
        if (!WriteSettings(coreSession, {Setting(L"updates.acknowledgedVersion", Core::SettingValue::Text(current))}))
        {
            Fail("Could not save release preference");
        }
        acknowledgedVersion = current;
        // Acknowledging concerns the installed version's notes, so a notice about a newer release
        // stays.
        if (!snapshot.flags[Snap::kNewerRelease])
        {
            snapshot.texts[Snap::kNotice].clear();
        }
        return;
    }
    case ReleaseUpdateCommand::OpenDistribution:
        // Requests made while the page is being opened are dropped, and several waiting ones
        // collapse into one.
        if (!opening)
        {
            openRequested = true;
        }
        wake.notify_all();
        return;
    default:
        Fail("Invalid update request");
    }
}

// Runs under the mutex that Execute holds. A throw leaves `initialized` false, so the command can
// be sent again.
void ReleaseUpdateService::Initialize(std::wstring_view argument)
{
    const std::wstring version = WithoutSuffix(argument);
    if (!ParseReleaseVersion(version))
    {
        Fail("Invalid update request");
    }
    snapshot.texts[Snap::kCurrentVersion] = version;

    Core::SettingValue remind;
    Core::SettingValue acknowledged;
    Core::SettingValue lastAttempt;
    if (!ReadSetting(coreSession, L"updates.remindAfter", remind) ||
        !ReadSetting(coreSession, L"updates.acknowledgedVersion", acknowledged) ||
        !ReadSetting(coreSession, L"updates.lastAttemptUtc", lastAttempt))
    {
        Fail("Update preferences unavailable");
    }
    remindAfter = remind.int64Value;
    acknowledgedVersion = acknowledged.textValue;

    const std::int64_t now = UnixNow();
    std::int64_t attempt = lastAttempt.int64Value;
    // A stored attempt in the future means the system clock has moved back since. Replacing it
    // with the present time limits the wait to one day and corrects the setting for later starts.
    if (attempt > now)
    {
        if (!WriteSettings(coreSession, {Setting(L"updates.lastAttemptUtc", Core::SettingValue::Int64(now))}))
        {
            Fail("Update check schedule unavailable");
        }
        attempt = now;
    }

    const auto read = [this](std::wstring_view key)
    {
        Core::SettingValue value;
        if (!ReadSetting(coreSession, key, value))
        {
            Fail("Update cache unavailable");
        }
        return value.textValue;
    };
    // The cache counts only if it was written for this target. An empty latest version is then a
    // valid result, meaning that the last check found no release, whereas text that does not parse
    // leaves the cache unused.
    if (read(L"updates.cachedTarget") == target)
    {
        const std::wstring latest = read(L"updates.cachedLatestVersion");
        if (latest.empty() || ParseReleaseVersion(latest))
        {
            snapshot.texts[Snap::kLatestVersion] = latest;
            snapshot.texts[Snap::kNotes] = read(L"updates.cachedLatestNotes");
            // After an upgrade the cached installed notes belong to the previous version and must
            // not appear as news about this one.
            if (read(L"updates.cachedInstalledVersion") == version)
            {
                snapshot.texts[Snap::kInstalledNotes] = read(L"updates.cachedInstalledNotes");
            }
            UpdateAnnouncementLocked();
        }
    }

    nextCheck = MonotonicNow() + AutomaticReleaseCheckDelay(attempt, now) * kSecond;
    // The new thread waits for the mutex at the start of Run until Execute releases it, so it
    // cannot see a half-initialized service.
    worker = Core::Threading::JoiningThread([this](Core::Threading::StopToken stop) { Run(stop); });
    initialized = true;
}

ReleaseUpdateSnapshot ReleaseUpdateService::Snapshot() const
{
    std::lock_guard lock(mutex);
    ReleaseUpdateSnapshot copy = snapshot;
    // For whole nanoseconds, "> spacing - 1" equals ">= spacing", the exact opposite of the test
    // in Execute, so the flag and the command agree at the 30-second mark.
    copy.flags[Snap::kCanCheck] = initialized && !stopped && !snapshot.flags[Snap::kChecking] && !checkRequested &&
                                  (!hasManualCheck || MonotonicNow() - lastManualCheck > kManualCheckSpacing - 1);
    // The reminder hides the notice in the copy alone; the stored text reappears once the time has
    // passed.
    if (UnixNow() < remindAfter)
    {
        copy.texts[Snap::kNotice].clear();
    }
    return copy;
}

void ReleaseUpdateService::Stop()
{
    // The worker is taken out under the mutex so that concurrent calls join it once;
    // it is joined (when it runs) as `running` goes out of scope, outside the mutex.
    Core::Threading::JoiningThread running;
    {
        // Run needs this mutex to leave its wait, so joining while holding it would deadlock.
        std::lock_guard lock(mutex);
        stopped = true;
        worker.RequestStop();
        running = std::move(worker);
    }
    wake.notify_all();
}

void ReleaseUpdateService::Run(Core::Threading::StopToken stop)
{
    std::unique_lock lock(mutex);
    while (!stop.StopRequested())
    {
        // The monotonic clock may be injected, so the wait polls it in short steps.
        while (!checkRequested && !openRequested && !stop.StopRequested() && MonotonicNow() < nextCheck)
        {
            wake.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (stop.StopRequested())
        {
            return;
        }
        // Opening goes before a due check; `continue` leaves a pending checkRequested for the next
        // round.
        if (openRequested)
        {
            openRequested = false;
            opening = true;
            const std::wstring url = updatePageUrl;
            lock.unlock();
            bool opened = false;
            // An exception leaving the thread function would end the process, so it counts as a
            // page that did not open.
            try
            {
                opened = OperationsService::OpenProcessShellTarget(url, L"Updates").Succeeded();
            }
            catch (...)
            {
            }
            lock.lock();
            opening = false;
            if (!opened)
            {
                snapshot.texts[Snap::kMessage] = L"The update page could not be opened. Please try again.";
            }
            continue;
        }
        checkRequested = false;
        snapshot.flags[Snap::kChecking] = true;
        lock.unlock();
        bool failed = false;
        try
        {
            // The attempt is stored before any request goes out, so a failed or interrupted check
            // also counts and a restart does not repeat it at once.
            if (!WriteSettings(coreSession, {Setting(L"updates.lastAttemptUtc", Core::SettingValue::Int64(UnixNow()))}))
            {
                Fail("Could not save update check schedule");
            }
            Check(stop);
        }
        catch (...)
        {
            failed = true;
        }
        lock.lock();
        if (failed)
        {
            snapshot.texts[Snap::kMessage] =
                L"Release information could not be loaded. Check your connection and try again.";
        }
        snapshot.flags[Snap::kChecking] = false;
        // The day is counted from the end of this check, whether it was manual or automatic and
        // whether or not it failed.
        nextCheck = MonotonicNow() + kDay * kSecond;
    }
}

std::string ReleaseUpdateService::Fetch(std::wstring_view url, Core::Threading::StopToken stop) const
{
    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = url;
    request.timeoutMilliseconds = 10000;
    request.maxResponseBytes = 1048576;
    // A redirect is not followed and its status is not 200, so it fails like other errors, and the
    // body can come only from the URL asked for.
    request.followRedirects = false;
    request.isCancelled = [stop] { return stop.StopRequested(); };
    Platform::Network::HttpResponse response;
    if (url.empty() ||
        Platform::Network::SendHttpRequest(request, response).code != Platform::Network::HttpResultCode::Success ||
        response.statusCode != 200)
    {
        Fail("Release request failed");
    }
    return std::move(response.body);
}

// Runs on the worker without the mutex and takes it only to read or publish the snapshot. A throw
// leaves the earlier texts in place, and Run then sets the failure message.
void ReleaseUpdateService::Check(Core::Threading::StopToken stop)
{
    std::wstring current;
    {
        std::lock_guard lock(mutex);
        current = snapshot.texts[Snap::kCurrentVersion];
    }
    // Without a catalog origin the URL stays empty, which Fetch refuses before sending anything.
    const std::wstring catalogUrl =
        hosts.catalogOrigin.empty() ? std::wstring() : hosts.catalogOrigin + L"/releases/catalog.json";
    const ReleaseCatalogSelection selection =
        SelectReleaseCatalog(Fetch(catalogUrl, stop), current, target, hosts.catalogOrigin + L"/releases/");
    std::wstring latestNotes;
    std::wstring installedNotes;
    if (selection.latest)
    {
        latestNotes = ReadReleaseNotes(Fetch(selection.latest->notesUrl, stop), *selection.latest, target);
    }
    if (selection.installed)
    {
        // When both selections name the same notes URL, as when the installed release is the
        // latest, the text is reused instead of fetched twice.
        installedNotes =
            selection.latest && selection.latest->notesUrl == selection.installed->notesUrl
                ? latestNotes
                : ReadReleaseNotes(Fetch(selection.installed->notesUrl, stop), *selection.installed, target);
    }
    if (stop.StopRequested())
    {
        return;
    }
    const std::wstring latestVersion = selection.latest ? selection.latest->version : std::wstring();
    // The five values go in as one atomic update because Initialize trusts them as a set: notes
    // saved without their version or target could be shown for the wrong release.
    if (!WriteSettings(coreSession,
                       {Setting(L"updates.cachedTarget", Core::SettingValue::Text(target)),
                        Setting(L"updates.cachedLatestVersion", Core::SettingValue::Text(latestVersion)),
                        Setting(L"updates.cachedLatestNotes", Core::SettingValue::Text(latestNotes)),
                        Setting(L"updates.cachedInstalledVersion", Core::SettingValue::Text(current)),
                        Setting(L"updates.cachedInstalledNotes", Core::SettingValue::Text(installedNotes))}))
    {
        Fail("Could not save release information");
    }
    std::lock_guard lock(mutex);
    snapshot.texts[Snap::kLatestVersion] = latestVersion;
    snapshot.texts[Snap::kNotes] = latestNotes;
    snapshot.texts[Snap::kInstalledNotes] = installedNotes;
    UpdateAnnouncementLocked();
}

// The caller must hold the mutex. A newer release takes precedence over news about the installed
// one: with 1.4.0 installed, a latest 1.4.1 gives "New release: 1.4.1". If 1.4.0 is also the
// latest, its notes are announced until acknowledgedVersion equals "1.4.0".
void ReleaseUpdateService::UpdateAnnouncementLocked()
{
    const std::wstring& latestText = snapshot.texts[Snap::kLatestVersion];
    const std::wstring& currentText = snapshot.texts[Snap::kCurrentVersion];
    // Empty text does not parse, so a catalog without a matching release takes the first branch
    // below.
    const std::optional<ReleaseVersion> latest = ParseReleaseVersion(latestText);
    bool newer = false;
    if (!latest)
    {
        snapshot.texts[Snap::kMessage] = L"No stable release has been announced for this platform yet.";
    }
    else
    {
        const std::optional<ReleaseVersion> current = ParseReleaseVersion(currentText);
        newer = current && *latest > *current;
        snapshot.texts[Snap::kMessage] = newer ? L"A newer release has been announced: " + latestText
                                               : std::wstring(L"No newer stable release has been announced for this "
                                                              L"platform.");
    }
    snapshot.flags[Snap::kNewerRelease] = newer;
    if (newer)
    {
        snapshot.texts[Snap::kNotice] = L"New release: " + latestText;
    }
    else if (!snapshot.texts[Snap::kInstalledNotes].empty() && acknowledgedVersion != currentText)
    {
        snapshot.texts[Snap::kNotice] = L"What's new in Orvex " + currentText;
    }
    else
    {
        snapshot.texts[Snap::kNotice].clear();
    }
}

} // namespace Orvex::Native::Runtime::Ops
