#pragma once

// A lock the operating system holds on a file for one process: flock on Linux, LockFileEx on
// Windows. Taking it writes nothing to disk, and a process that ends in any way, killed included,
// lets go of it, so a lock left by a killed program is free at once. Free of Qt: the Windows host
// builds it too.
#include <filesystem>

namespace pelvora::platform {

class FileLock {
public:
    explicit FileLock(std::filesystem::path path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting, making the file where there is none: false where another
    // holder has it or the file cannot be opened. True again while this one holds it.
    bool tryLock();
    // The file stays: removing it could let a later start lock a file that another is about to open.
    void unlock();
    bool isLocked() const;

private:
    std::filesystem::path path;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

} // namespace pelvora::platform
