#include "core/Unfinished.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace morphlane::Unfinished {
namespace {

enum State : int { freeSlot = 0, filling = 1, live = 2 };
enum Kind : int { file = 0, folder = 1, child = 2 };

struct Slot {
    std::atomic<int> state{freeSlot};
    int kind = file;
    pid_t pid = 0;
    char path[PATH_MAX] = {};
};

// Enough for every write the program runs at once (the pool has a thread per core; a conversion holds at most
// a folder, a file in it and a child). A write beyond it simply goes unregistered: its own unwinding still
// removes its temporary.
constexpr std::size_t slotCount = 128;
std::array<Slot, slotCount> table;
std::atomic<bool> abandoned{false};

int claim()
{
    if (abandoned.load(std::memory_order_acquire))
        throw std::system_error(ECANCELED, std::generic_category(), "The program is closing");
    for (std::size_t i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (table[i].state.compare_exchange_strong(expected, filling, std::memory_order_acq_rel))
            return static_cast<int>(i);
    }
    return -1;
}

// Removes the entries of a flat folder and the folder itself, with system calls only.
void removeFolder(const char* path) noexcept
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (bool removed = true; removed;) {
            removed = false;
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long offset = 0; offset < n;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short length = 0;
                std::memcpy(&length, buffer + offset + 16, sizeof length);
                const char* name = buffer + offset + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && ::unlinkat(fd, name, 0) == 0)
                    removed = true;
                offset += length;
            }
            ::lseek(fd, 0, SEEK_SET); // read again from the start while entries go: removal changes the listing
        }
        ::close(fd);
    }
    ::rmdir(path);
}

} // namespace

void Entry::release() noexcept
{
    if (m_slot >= 0)
        table[static_cast<std::size_t>(m_slot)].state.store(freeSlot, std::memory_order_release);
    m_slot = -1;
}

Entry addPath(const std::filesystem::path& path, bool isFolder)
{
    const std::string absolute = std::filesystem::absolute(path).string();
    const int slot = claim();
    if (slot < 0 || absolute.size() >= PATH_MAX) {
        if (slot >= 0)
            table[static_cast<std::size_t>(slot)].state.store(freeSlot, std::memory_order_release);
        return Entry();
    }
    Slot& entry = table[static_cast<std::size_t>(slot)];
    entry.kind = isFolder ? folder : file;
    std::memcpy(entry.path, absolute.c_str(), absolute.size() + 1);
    entry.state.store(live, std::memory_order_release);
    return Entry(slot);
}

Entry addChild(pid_t pid)
{
    const int slot = claim();
    if (slot < 0)
        return Entry();
    Slot& entry = table[static_cast<std::size_t>(slot)];
    entry.kind = child;
    entry.pid = pid;
    entry.state.store(live, std::memory_order_release);
    return Entry(slot);
}

void abandonAll() noexcept
{
    const int savedErrno = errno;
    abandoned.store(true, std::memory_order_release);
    // The children first, and until they are gone: a writer still running could create its file again.
    for (Slot& slot : table) {
        if (slot.state.load(std::memory_order_acquire) == live && slot.kind == child)
            ::kill(slot.pid, SIGKILL);
    }
    for (Slot& slot : table) {
        if (slot.state.load(std::memory_order_acquire) == live && slot.kind == child) {
            siginfo_t info;
            // WNOWAIT: the thread that started the child still reaps it.
            while (::waitid(P_PID, static_cast<id_t>(slot.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
        }
    }
    for (Slot& slot : table) {
        if (slot.state.load(std::memory_order_acquire) != live)
            continue;
        if (slot.kind == file)
            ::unlink(slot.path);
        else if (slot.kind == folder)
            removeFolder(slot.path);
    }
    errno = savedErrno;
}

} // namespace morphlane::Unfinished
