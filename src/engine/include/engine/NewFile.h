#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace morphlane {

/// What a writer finds at the temporary name it is given.
enum class NewFileStart {
    emptyFile, ///< an empty file, made for it
    nameOnly,  ///< nothing: a free hidden name, for a writer that creates the file itself and refuses to replace one
    folder,    ///< an empty folder: the result is a folder
};

/// Fills the temporary file (or folder) it is given.
using NewFileWriter = std::function<void(const std::filesystem::path& temporary)>;

/// The one write rule of every result: never replaces anything and leaves nothing partial. `write` fills a hidden
/// temporary beside the result, which then takes the first free name of Converter::uniqueURL(dir, base, ext)
/// with a no-replace rename; when that name was taken meanwhile, the next free one. Returns the name taken.
/// On every failure the temporary is removed and nothing appears under any name. A write the system refuses
/// (the folder is gone, not writable, or full) throws ConvertError with one sentence naming the folder or the
/// result ("The folder “gone” no longer exists."); any other failure throws what `write` threw. While it runs,
/// the temporary is registered to be removed if the program is stopped (abandonUnfinishedWrites).
/// Synchronous, any thread.
std::filesystem::path writeNewFile(const std::filesystem::path& dir, const std::string& base, const std::string& ext,
                                   const NewFileWriter& write, NewFileStart start = NewFileStart::emptyFile);

/// The same with the wanted name `wanted`: its folder, its name without the last extension, and that extension.
std::filesystem::path writeNewFile(const std::filesystem::path& wanted, const NewFileWriter& write,
                                   NewFileStart start = NewFileStart::emptyFile);

/// The sentence for the system error `error` (an errno value) met while saving `name` in the folder `dir`:
/// "You don't have permission to save in “dir”.", "The folder “dir” no longer exists.", "There isn't enough
/// space to save “name”.", else "Couldn't save “name”.".
std::string saveErrorSentence(int error, const std::filesystem::path& dir, const std::string& name);

/// Kills the ffmpeg programs started for writes under way, removes the temporaries of every write under way
/// and makes later writes fail. For the way out of the program; async-signal-safe.
void abandonUnfinishedWrites() noexcept;

/// Calls abandonUnfinishedWrites on SIGTERM, SIGINT and SIGHUP (then ends the process by that signal as it
/// would have ended without the handler) and at exit(). Call once from main, before any work starts.
void abandonUnfinishedWritesOnExit();

} // namespace morphlane
