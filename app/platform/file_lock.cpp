#include "app/platform/file_lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace pelvora::platform {

FileLock::FileLock(std::filesystem::path path) : path(std::move(path)) {}

FileLock::~FileLock() { unlock(); }

#ifdef _WIN32

bool FileLock::tryLock()
{
    if (handle)
        return true;
    // Shared for every kind of access: the lock is on the first byte, not on opening the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED start{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        CloseHandle(file);
        return false;
    }
    handle = file;
    return true;
}

void FileLock::unlock()
{
    if (!handle)
        return;
    OVERLAPPED start{};
    UnlockFileEx(handle, 0, 1, 0, &start);
    CloseHandle(handle);
    handle = nullptr;
}

bool FileLock::isLocked() const { return handle != nullptr; }

#else

bool FileLock::tryLock()
{
    if (descriptor >= 0)
        return true;
    // Each open has a lock of its own, so a second FileLock on the same file, in this process or
    // another, is refused; the descriptor is not handed to programs this one starts.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return false;
    }
    descriptor = file;
    return true;
}

void FileLock::unlock()
{
    if (descriptor < 0)
        return;
    // Closing the descriptor lets go of the lock.
    ::close(descriptor);
    descriptor = -1;
}

bool FileLock::isLocked() const { return descriptor >= 0; }

#endif

} // namespace pelvora::platform
