#pragma once

// The writes under way in this process: hidden temporary files and folders, and the ffmpeg programs writing
// them. Everything here may be abandoned at once from a signal handler, so the registry is a fixed table of
// slots with atomic states and the removal uses system calls only.

#include <filesystem>
#include <sys/types.h>

namespace morphlane::Unfinished {

/// A registered entry; released (and so no longer abandoned) when it goes out of scope.
class Entry final {
public:
    Entry() = default;
    ~Entry() { release(); }
    Entry(Entry&& other) noexcept
        : m_slot(other.m_slot)
    {
        other.m_slot = -1;
    }
    Entry& operator=(Entry&& other) noexcept
    {
        if (this != &other) {
            release();
            m_slot = other.m_slot;
            other.m_slot = -1;
        }
        return *this;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    /// Forgets the entry: it is finished (renamed into place) or removed by its owner.
    void release() noexcept;

private:
    friend Entry addPath(const std::filesystem::path&, bool);
    friend Entry addChild(pid_t);
    explicit Entry(int slot)
        : m_slot(slot)
    {
    }
    int m_slot = -1;
};

/// Registers a temporary file, or a temporary folder whose entries are removed with it. Throws
/// std::system_error (ECANCELED) once the writes were abandoned: a write must not start after that.
Entry addPath(const std::filesystem::path& path, bool folder);

/// Registers a child process that is killed (SIGKILL, then waited for) when the writes are abandoned.
Entry addChild(pid_t pid);

/// Kills the registered children, waits for them to end, removes the registered temporaries, and refuses
/// every later registration. Async-signal-safe; may be called more than once.
void abandonAll() noexcept;

} // namespace morphlane::Unfinished
