#include "foundation/security/MasterKeyStore.h"

#include "foundation/io/FileDescriptor.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/security/SecretProtection.h"
#include "foundation/security/SecureErase.h"

#include <libsecret/secret.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace Orvex::Platform::SecretProtection::KeyStore
{

using Foundation::FailedResult;
using Foundation::SucceededResult;

namespace
{

constexpr char kServiceIdentifier[] = "com.orvex.native.secret-protection";
constexpr char kAccount[] = "UserDataKey.v1";
constexpr char kItemLabel[] = "Orvex secret protection key";
constexpr char kKeyFileName[] = "UserDataKey.v1";
constexpr char kLockFileName[] = "UserDataKey.v1.lock";
constexpr char kLocationFileName[] = "UserDataKey.v1.location";
constexpr std::string_view kSecretServiceLocation = "secret-service\n";

std::atomic<StoreSelection> selectedStores{StoreSelection::Automatic};

OperationResult StatusResult(std::int32_t status) noexcept
{
    return FailedResult(static_cast<std::uint32_t>(status));
}

OperationResult ErrnoResult() noexcept
{
    return FailedResult(errno != 0 ? static_cast<std::uint32_t>(errno) : EIO);
}

void LogStoreFailure(std::int32_t status) noexcept
{
    ::syslog(LOG_ERR, "Orvex protected storage unavailable: status=%d", status);
}

using Descriptor = Foundation::UniqueFd;

// ---- The key folder -----------------------------------------------------------------

// Opens the key folder without following a link. With `create`, makes it (and the
// data root) first. A folder that does not belong to this user is refused; one that
// others may enter is closed to them.
OperationResult OpenKeyFolder(bool create, int& folder, bool& exists) noexcept
{
    folder = -1;
    exists = false;
    std::filesystem::path path;
    try
    {
        path = KeyFolder();
        if (create)
        {
            std::error_code ignored;
            std::filesystem::create_directories(path.parent_path(), ignored);
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            {
                return ErrnoResult();
            }
        }
    }
    catch (...)
    {
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
    {
        if (errno == ENOENT && !create)
        {
            return SucceededResult();
        }
        return ErrnoResult();
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid())
    {
        ::close(descriptor);
        return FailedResult(EACCES);
    }
    if ((status.st_mode & 077) != 0 && ::fchmod(descriptor, 0700) != 0)
    {
        const OperationResult failure = ErrnoResult();
        ::close(descriptor);
        return failure;
    }
    folder = descriptor;
    exists = true;
    return SucceededResult();
}

OperationResult ReadKeyFile(int folder, SecureBytes& key, bool& found) noexcept
{
    found = false;
    Descriptor file(::openat(folder, kKeyFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
    {
        return errno == ENOENT ? SucceededResult() : ErrnoResult();
    }
    struct stat status
    {
    };
    if (::fstat(file.Get(), &status) != 0)
    {
        return ErrnoResult();
    }
    if (!S_ISREG(status.st_mode) || status.st_size != static_cast<off_t>(kMasterKeySize))
    {
        return StatusResult(MasterKeyStatus::StoredKeyInvalid);
    }
    try
    {
        key.assign(kMasterKeySize, std::byte{0});
    }
    catch (...)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    std::size_t filled = 0;
    while (filled < kMasterKeySize)
    {
        const ssize_t count = ::read(file.Get(), key.data() + filled, kMasterKeySize - filled);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            const OperationResult failure = count < 0 ? ErrnoResult() : StatusResult(MasterKeyStatus::StoredKeyInvalid);
            Foundation::SecureErase(key.data(), key.size());
            key.clear();
            return failure;
        }
        filled += static_cast<std::size_t>(count);
    }
    found = true;
    return SucceededResult();
}

bool SyncDescriptor(int descriptor) noexcept
{
    while (::fsync(descriptor) != 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    return true;
}

// Writes `content` into a new private file of the folder and returns its name.
OperationResult WriteTemporaryFile(int folder, std::span<const std::byte> content, std::string& name) noexcept
{
    name.clear();
    std::array<std::uint8_t, 8> random{};
    if (const OperationResult drawn = Foundation::FillSecureRandom(std::span<std::uint8_t>(random)); !drawn.succeeded)
    {
        return drawn;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    try
    {
        name = ".pending-";
        for (const std::uint8_t value : random)
        {
            name.push_back(kDigits[value >> 4]);
            name.push_back(kDigits[value & 0x0F]);
        }
    }
    catch (...)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0)
    {
        const OperationResult failure = ErrnoResult();
        name.clear();
        return failure;
    }
    if (Foundation::WriteAll(file.Get(), content.data(), content.size()) != 0 || !SyncDescriptor(file.Get()))
    {
        const OperationResult failure = ErrnoResult();
        ::unlinkat(folder, name.c_str(), 0);
        name.clear();
        return failure;
    }
    return SucceededResult();
}

// Publishes a complete key file under its final name unless one is there already;
// linking never replaces an existing file, so the first writer wins.
OperationResult CreateKeyFileExclusively(int folder, std::span<const std::byte> key) noexcept
{
    std::string pending;
    if (const OperationResult written = WriteTemporaryFile(folder, key, pending); !written.succeeded)
    {
        return written;
    }
    const int linked = ::linkat(folder, pending.c_str(), folder, kKeyFileName, 0);
    const int linkError = errno;
    ::unlinkat(folder, pending.c_str(), 0);
    if (linked != 0 && linkError != EEXIST)
    {
        return FailedResult(static_cast<std::uint32_t>(linkError));
    }
    SyncDescriptor(folder);
    return SucceededResult();
}

bool LocationRecordNamesSecretService(int folder) noexcept
{
    Descriptor file(::openat(folder, kLocationFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
    {
        return false;
    }
    std::array<char, 64> buffer{};
    const ssize_t count = ::read(file.Get(), buffer.data(), buffer.size());
    return count > 0 && std::string_view(buffer.data(), static_cast<std::size_t>(count)) == kSecretServiceLocation;
}

OperationResult WriteLocationRecord(int folder) noexcept
{
    std::string pending;
    const auto content = std::as_bytes(std::span(kSecretServiceLocation.data(), kSecretServiceLocation.size()));
    if (const OperationResult written = WriteTemporaryFile(folder, content, pending); !written.succeeded)
    {
        return written;
    }
    if (::renameat(folder, pending.c_str(), folder, kLocationFileName) != 0)
    {
        const OperationResult failure = ErrnoResult();
        ::unlinkat(folder, pending.c_str(), 0);
        return failure;
    }
    SyncDescriptor(folder);
    return SucceededResult();
}

// ---- The Secret Service -------------------------------------------------------------

const SecretSchema* KeySchema() noexcept
{
    static const SecretSchema schema = {
        "com.orvex.native.SecretProtection",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

template <class T, void (*Release)(T*)> struct Owned
{
    T* value = nullptr;
    Owned() noexcept = default;
    explicit Owned(T* value) noexcept : value(value) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (value != nullptr)
        {
            Release(value);
        }
    }
};

void UnrefObject(void* object)
{
    g_object_unref(object);
}
void FreeItemList(GList* list)
{
    g_list_free_full(list, g_object_unref);
}
void UnrefValue(SecretValue* value)
{
    secret_value_unref(value);
}

using OwnedError = Owned<GError, g_error_free>;
using OwnedTable = Owned<GHashTable, g_hash_table_unref>;
using OwnedList = Owned<GList, FreeItemList>;
using OwnedValue = Owned<SecretValue, UnrefValue>;

struct OwnedObject
{
    void* value = nullptr;
    ~OwnedObject()
    {
        if (value != nullptr)
        {
            UnrefObject(value);
        }
    }
};

// Errors that mean nobody answers for the Secret Service, as opposed to a service
// that answers and refuses.
bool MeansServiceAbsent(const GError* error) noexcept
{
    if (error == nullptr)
    {
        return false;
    }
    if (error->domain == G_IO_ERROR)
    {
        return true;
    }
    if (error->domain == G_DBUS_ERROR)
    {
        switch (error->code)
        {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The shared Secret Service connection, or null with `available` false when no
// session bus or no service answers.
::SecretService* ConnectService(bool& available, OwnedError& error) noexcept
{
    available = false;
    ::SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.value);
    if (service == nullptr)
    {
        return nullptr;
    }
    available = true;
    return service;
}

GHashTable* KeyAttributes() noexcept
{
    return secret_attributes_build(KeySchema(), "service", kServiceIdentifier, "account", kAccount, nullptr);
}

// Orders items so that every process picks the same one when several exist: the
// oldest first, then by object path.
bool ComesFirst(SecretItem* a, SecretItem* b) noexcept
{
    const guint64 createdA = secret_item_get_created(a);
    const guint64 createdB = secret_item_get_created(b);
    if (createdA != createdB)
    {
        return createdA < createdB;
    }
    const char* pathA = g_dbus_proxy_get_object_path(G_DBUS_PROXY(a));
    const char* pathB = g_dbus_proxy_get_object_path(G_DBUS_PROXY(b));
    return std::strcmp(pathA != nullptr ? pathA : "", pathB != nullptr ? pathB : "") < 0;
}

} // namespace

void SelectStoresForTesting(StoreSelection selection) noexcept
{
    selectedStores.store(selection);
}

std::filesystem::path KeyFolder()
{
    return Foundation::ResolveApplicationDataRoot() / "Keys";
}

namespace SecretService
{

OperationResult Read(SecureBytes& key, bool& available, bool& found) noexcept
{
    Foundation::SecureErase(key.data(), key.size());
    key.clear();
    available = false;
    found = false;

    OwnedError error;
    OwnedObject service{ConnectService(available, error)};
    if (service.value == nullptr)
    {
        return SucceededResult();
    }
    OwnedTable attributes(KeyAttributes());
    if (attributes.value == nullptr)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    // Locked items count too: a key that exists but is locked must never be taken for
    // a missing one.
    OwnedList items(secret_service_search_sync(static_cast<::SecretService*>(service.value), KeySchema(),
                                               attributes.value, SECRET_SEARCH_ALL, nullptr, &error.value));
    if (error.value != nullptr)
    {
        if (MeansServiceAbsent(error.value))
        {
            available = false;
            return SucceededResult();
        }
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    if (items.value == nullptr)
    {
        return SucceededResult();
    }

    SecretItem* chosen = nullptr;
    for (GList* entry = items.value; entry != nullptr; entry = entry->next)
    {
        auto* item = static_cast<SecretItem*>(entry->data);
        if (chosen == nullptr || ComesFirst(item, chosen))
        {
            chosen = item;
        }
    }
    if (secret_item_get_locked(chosen))
    {
        GList single = {chosen, nullptr, nullptr};
        secret_service_unlock_sync(static_cast<::SecretService*>(service.value), &single, nullptr, nullptr,
                                   &error.value);
        if (error.value != nullptr || secret_item_get_locked(chosen))
        {
            return StatusResult(MasterKeyStatus::StoreUnavailable);
        }
    }
    if (!secret_item_load_secret_sync(chosen, nullptr, &error.value))
    {
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    OwnedValue value(secret_item_get_secret(chosen));
    if (value.value == nullptr)
    {
        return StatusResult(MasterKeyStatus::StoredKeyInvalid);
    }
    gsize length = 0;
    const gchar* data = secret_value_get(value.value, &length);
    if (data == nullptr || length != kMasterKeySize)
    {
        return StatusResult(MasterKeyStatus::StoredKeyInvalid);
    }
    try
    {
        key.assign(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + length);
    }
    catch (...)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    found = true;
    return SucceededResult();
}

OperationResult Create(std::span<const std::byte> key, bool& available) noexcept
{
    OwnedError error;
    OwnedObject service{ConnectService(available, error)};
    if (service.value == nullptr)
    {
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    OwnedObject collection{secret_collection_for_alias_sync(static_cast<::SecretService*>(service.value),
                                                            SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                                            &error.value)};
    if (collection.value == nullptr)
    {
        available = !MeansServiceAbsent(error.value);
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    OwnedTable attributes(KeyAttributes());
    OwnedValue value(secret_value_new(reinterpret_cast<const gchar*>(key.data()), static_cast<gssize>(key.size()),
                                      "application/octet-stream"));
    if (attributes.value == nullptr || value.value == nullptr)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    OwnedObject item{secret_item_create_sync(static_cast<SecretCollection*>(collection.value), KeySchema(),
                                             attributes.value, kItemLabel, value.value, SECRET_ITEM_CREATE_NONE,
                                             nullptr, &error.value)};
    if (item.value == nullptr)
    {
        available = !MeansServiceAbsent(error.value);
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    return SucceededResult();
}

} // namespace SecretService

namespace
{

struct LookupOutcome
{
    bool found = false;
    bool serviceAvailable = false;
    bool serviceHoldsKey = false;
};

// Both places, the key file first: a key file is the key of this data root even
// when the Secret Service holds another one.
OperationResult LookupInFolder(int folder, SecureBytes& key, LookupOutcome& outcome) noexcept
{
    outcome = {};
    if (folder >= 0)
    {
        if (const OperationResult read = ReadKeyFile(folder, key, outcome.found); !read.succeeded || outcome.found)
        {
            return read;
        }
    }
    if (selectedStores.load() == StoreSelection::FileOnly)
    {
        return SucceededResult();
    }
    const OperationResult read = SecretService::Read(key, outcome.serviceAvailable, outcome.found);
    if (!read.succeeded)
    {
        return read;
    }
    outcome.serviceHoldsKey = outcome.found;
    if (!outcome.serviceAvailable && folder >= 0 && LocationRecordNamesSecretService(folder))
    {
        // The key lives in a Secret Service that does not answer now.
        return StatusResult(MasterKeyStatus::StoreUnavailable);
    }
    return SucceededResult();
}

OperationResult ReportLookupFailure(const OperationResult& result) noexcept
{
    // A key of the wrong size is reported to the caller only; everything else means
    // the store itself could not be used.
    if (!result.succeeded && result.nativeError != static_cast<std::uint32_t>(MasterKeyStatus::StoredKeyInvalid))
    {
        LogStoreFailure(static_cast<std::int32_t>(result.nativeError));
    }
    return result;
}

} // namespace

OperationResult LookupMasterKey(SecureBytes& key, bool& found) noexcept
{
    found = false;
    int folderValue = -1;
    bool folderExists = false;
    if (const OperationResult opened = OpenKeyFolder(false, folderValue, folderExists); !opened.succeeded)
    {
        return ReportLookupFailure(opened);
    }
    Descriptor folder(folderValue);
    LookupOutcome outcome;
    const OperationResult result = LookupInFolder(folder.Get(), key, outcome);
    found = result.succeeded && outcome.found;
    return ReportLookupFailure(result);
}

OperationResult LoadOrCreateMasterKey(SecureBytes& key) noexcept
{
    int folderValue = -1;
    bool folderExists = false;
    if (const OperationResult opened = OpenKeyFolder(true, folderValue, folderExists); !opened.succeeded)
    {
        return ReportLookupFailure(opened);
    }
    Descriptor folder(folderValue);
    Descriptor lock(::openat(folder.Get(), kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
    {
        return ErrnoResult();
    }
    while (::flock(lock.Get(), LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            return ErrnoResult();
        }
    }
    // The lock is released when the descriptor closes.

    LookupOutcome outcome;
    if (const OperationResult looked = LookupInFolder(folder.Get(), key, outcome); !looked.succeeded)
    {
        return ReportLookupFailure(looked);
    }
    if (outcome.found)
    {
        if (outcome.serviceHoldsKey && !LocationRecordNamesSecretService(folder.Get()))
        {
            WriteLocationRecord(folder.Get());
        }
        return SucceededResult();
    }

    SecureBytes fresh;
    try
    {
        fresh.assign(kMasterKeySize, std::byte{0});
    }
    catch (...)
    {
        return StatusResult(MasterKeyStatus::AllocationFailed);
    }
    if (const OperationResult drawn = Foundation::FillSecureRandom(std::span<std::byte>(fresh)); !drawn.succeeded)
    {
        return drawn;
    }

    if (outcome.serviceAvailable)
    {
        // The record goes first: should the process end between the two steps, a later
        // run without the Secret Service reports the key unavailable instead of making
        // a second one.
        if (const OperationResult recorded = WriteLocationRecord(folder.Get()); !recorded.succeeded)
        {
            return recorded;
        }
        bool stillAvailable = true;
        if (SecretService::Create(fresh, stillAvailable).succeeded)
        {
            bool available = false;
            bool found = false;
            const OperationResult reread = SecretService::Read(key, available, found);
            if (!reread.succeeded)
            {
                return ReportLookupFailure(reread);
            }
            return found ? SucceededResult() : StatusResult(MasterKeyStatus::KeyNotFound);
        }
        // A Secret Service that answers but cannot store (no default collection, a
        // prompt nobody can answer) leaves the key to the file.
        ::unlinkat(folder.Get(), kLocationFileName, 0);
    }

    if (const OperationResult created = CreateKeyFileExclusively(folder.Get(), fresh); !created.succeeded)
    {
        return created;
    }
    bool found = false;
    if (const OperationResult reread = ReadKeyFile(folder.Get(), key, found); !reread.succeeded)
    {
        return ReportLookupFailure(reread);
    }
    return found ? SucceededResult() : StatusResult(MasterKeyStatus::KeyNotFound);
}

} // namespace Orvex::Platform::SecretProtection::KeyStore
