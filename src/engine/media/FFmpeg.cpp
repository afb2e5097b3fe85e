#include "engine/FFmpeg.h"

#include "core/Unfinished.h"
#include "core/WriteFailure.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/NewFile.h"
#include "media/Libav.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <regex>
#include <string_view>
#include <system_error>
#include <thread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

extern char** environ;

namespace fs = std::filesystem;

namespace morphlane::FFmpeg {
namespace {

constexpr std::size_t logLimit = 4000; // characters of ffmpeg's error output kept for the failure sentence

std::string wholeKilo(double value)
{
    return std::to_string(static_cast<long long>(std::trunc(value))) + "k";
}

/// What the two pipe readers of one run share.
struct RunState {
    std::mutex lock;
    double duration = 0; // seconds; 0 until "Duration:" was seen
    std::string log;     // the last logLimit characters of the error stream
};

/// Keeps the last `limit` UTF-8 characters of `text` (continuation bytes do not count).
void keepTail(std::string& text, std::size_t limit)
{
    std::size_t characters = 0;
    std::size_t pos = text.size();
    while (pos > 0) {
        --pos;
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80 && ++characters == limit)
            break;
    }
    if (characters >= limit && pos > 0)
        text.erase(0, pos);
}

std::optional<double> readDouble(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

/// The duration in seconds written by ffmpeg as "Duration: hh:mm:ss.xx", if `text` holds one.
std::optional<double> findDuration(const std::string& text)
{
    static const std::regex pattern(R"(Duration: (\d+):(\d+):([\d.]+))");
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return std::nullopt;
    const auto h = readDouble(match.str(1));
    const auto m = readDouble(match.str(2));
    const auto s = readDouble(match.str(3));
    if (!h || !m || !s)
        return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

/// Splits complete lines off the front of `pending` (line feeds removed, a trailing carriage return too).
std::vector<std::string> takeLines(std::string& pending)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = pending.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    pending.erase(0, start);
    return lines;
}

void onErrorText(RunState& state, const std::string& chunk)
{
    if (chunk.empty())
        return;
    const std::lock_guard guard(state.lock);
    state.log += chunk;
    keepTail(state.log, logLimit);
    // The kept log is searched, not the chunk alone: a read can end in the middle of the "Duration:" line.
    if (state.duration == 0)
        if (const auto seconds = findDuration(state.log))
            state.duration = *seconds;
}

void onProgressLines(RunState& state, const std::vector<std::string>& lines, const Progress& progress)
{
    static constexpr std::string_view key = "out_time_us=";
    for (const std::string& line : lines) {
        if (!line.starts_with(key))
            continue;
        const auto micros = readDouble(std::string_view(line).substr(key.size()));
        if (!micros)
            continue;
        double duration = 0;
        {
            const std::lock_guard guard(state.lock);
            duration = state.duration;
        }
        // ffmpeg reports a negative time while the first packets are still before the start; the callback's
        // contract is a fraction from 0 to 1.
        if (duration > 0 && progress)
            progress(std::clamp(*micros / 1'000'000 / duration, 0.0, 1.0));
    }
}

/// Reads `fd` (non-blocking) until end of file, or until the process has exited and the pipe is drained:
/// a grandchild that inherited the pipe cannot hold the run open.
template <typename OnBytes> void readPipe(int fd, const std::atomic<bool>& exited, OnBytes onBytes)
{
    char buffer[16384];
    for (;;) {
        const bool processGone = exited.load(std::memory_order_acquire);
        pollfd pfd{fd, POLLIN, 0};
        if (!processGone)
            ::poll(&pfd, 1, 100);
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                onBytes(std::string(buffer, static_cast<std::size_t>(n)));
                continue;
            }
            if (n == 0)
                return; // every writer closed the pipe
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return;
            break;
        }
        if (processGone)
            return;
    }
}

/// A pipe whose ends are closed on destruction; both ends close on exec.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

/// Waits for `pid`, retrying on interruption; returns its wait status.
int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

/// Starts `program` with `args` (argv[0] included) writing its standard output and error to the pipes.
/// Only descriptors 0 to 2 are inherited; signals start with their default handling and none blocked. The child
/// is killed when the thread that started it ends, so it never writes on after the program is gone.
pid_t spawn(const fs::path& program, const std::vector<std::string>& args, const Pipe& out, const Pipe& err)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // No handler of this process may run in the child before exec.
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw std::system_error(error, std::generic_category(), "pipe");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out.write, STDOUT_FILENO);
        ::dup2(err.write, STDERR_FILENO);
        // Every other descriptor closes (the report pipe's on exec).
        if (report[1] > STDERR_FILENO + 1)
            ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(report[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv.data(), environ);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        throw std::system_error(forkError, std::generic_category(), "fork");
    }
    // The report pipe closes on exec; an error number arrives only when exec failed.
    int execError = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == sizeof execError) {
        reap(pid);
        throw std::system_error(execError, std::generic_category(), "exec");
    }
    return pid;
}

/// ffmpeg's name of the container a file named `out` is written in ("mp4", "matroska", "ipod" for .m4a):
/// the temporary file's name has no extension to tell it.
std::optional<std::string> muxerFor(const fs::path& out)
{
    const AVOutputFormat* format = av_guess_format(nullptr, out.filename().c_str(), nullptr);
    if (!format)
        return std::nullopt;
    return std::string(format->name);
}

/// What a source lacks for a run, as the sentence that says so; "" when nothing is known to be missing. A run whose
/// arguments leave the picture out ("-vn") needs the source's sound, every other run its picture. A source the
/// library cannot open is named unreadable only when `strict` (after a failed run; before one, ffmpeg may still
/// read what the library cannot).
std::string missingFromSource(const fs::path& input, bool wantsSound, bool strict)
{
    if (libav::aiffWithoutSampleSize(input))
        return "Couldn't read this audio file";
    libav::Input source;
    if (libav::openInput(input, source) < 0)
        return strict ? "Couldn't read this file" : "";
    const AVStream* picture = nullptr;
    for (unsigned i = 0; i < source->nb_streams && !picture; ++i)
        if (libav::isPicture(source->streams[i]))
            picture = source->streams[i];
    if (!wantsSound) {
        if (!picture)
            return "No video in this file";
        return avcodec_find_decoder(picture->codecpar->codec_id) ? "" : "Couldn't read this video";
    }
    const std::string noSound = picture ? "This video has no sound" : "This file has no sound";
    const int index = av_find_best_stream(source.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        // Sound streams whose codec this FFmpeg does not know count as sound that cannot be read.
        for (unsigned i = 0; i < source->nb_streams; ++i)
            if (source->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                return picture ? "Couldn't read this video" : "Couldn't read this audio file";
        return noSound;
    }
    const AVStream* sound = source->streams[index];
    if (!avcodec_find_decoder(sound->codecpar->codec_id))
        return picture ? "Couldn't read this video" : "Couldn't read this audio file";
    // A file that tells a length but holds no sound data (an AIFF without its sound chunk) gives no sound.
    constexpr int packetsToLookAt = 1000;
    if (!libav::givesPackets(source.get(), sound, packetsToLookAt) && libav::declaresDuration(source.get(), sound))
        return noSound;
    return "";
}

bool leavesThePictureOut(const std::vector<std::string>& formatArguments)
{
    return std::find(formatArguments.begin(), formatArguments.end(), "-vn") != formatArguments.end();
}

} // namespace

std::vector<std::string> h264(double bitrate)
{
    return {"-c:v", "libx264", "-b:v", wholeKilo(bitrate * 1000), "-pix_fmt", "yuv420p"};
}

std::vector<std::string> arguments(OutputFormat target, double quality)
{
    const auto join = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    switch (target) {
    case OutputFormat::gif:
        return {"-vf", "fps=15,scale='min(640,iw)':-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                "-loop", "0"};
    case OutputFormat::mp3: {
        const long long q = std::clamp(static_cast<long long>(std::trunc((1 - quality) * 9)), 0LL, 9LL);
        return {"-vn", "-c:a", "libmp3lame", "-q:a", std::to_string(q)};
    }
    case OutputFormat::m4a: return {"-vn", "-c:a", "aac", "-b:a", wholeKilo(std::trunc(quality * 192) + 128)};
    case OutputFormat::opus: return {"-vn", "-c:a", "libopus", "-b:a", wholeKilo(std::trunc(quality * 128) + 64)};
    case OutputFormat::wav:
    case OutputFormat::caf: return {"-vn", "-c:a", "pcm_s16le"};
    case OutputFormat::aiff: return {"-vn", "-c:a", "pcm_s16be"};
    case OutputFormat::flac: return {"-vn", "-c:a", "flac"};
    case OutputFormat::mp4:
        return join(h264(8 * quality + 4), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
    case OutputFormat::mov:
    case OutputFormat::mkv: return join(h264(8 * quality + 4), {"-c:a", "aac", "-b:a", "192k"});
    default: return {};
    }
}

namespace {

/// One run of the program writing `temporary`; `out` is the name the result will take.
void runProgram(const fs::path& program, const fs::path& input, const std::vector<std::string>& formatArguments,
                const fs::path& out, const fs::path& temporary, const Progress& progress)
{
    // Absolute paths: a relative name such as "-x.mp4" or "http:clip.mkv" would read as an option or a protocol.
    // No "-y": the temporary name is free, and ffmpeg must never replace a file that took it meanwhile.
    const std::string inputPath = fs::absolute(input).string();
    const std::string outputPath = fs::absolute(temporary).string();
    std::vector<std::string> args = {program.string(), "-hide_banner", "-nostdin", "-i", inputPath};
    args.insert(args.end(), formatArguments.begin(), formatArguments.end());
    for (const char* arg : {"-progress", "pipe:1", "-nostats"})
        args.emplace_back(arg);
    if (const std::optional<std::string> muxer = muxerFor(out)) {
        args.emplace_back("-f");
        args.push_back(*muxer);
    }
    args.push_back(outputPath);

    Pipe outPipe;
    Pipe errPipe;
    const pid_t pid = spawn(program, args, outPipe, errPipe);
    Unfinished::Entry child;
    try {
        child = Unfinished::addChild(pid);
    } catch (const std::system_error&) {
        ::kill(pid, SIGKILL); // the program is closing: this run must not write on
    }
    // Only the child holds the write ends now: the readers see end of file when it closes them.
    outPipe.closeWrite();
    errPipe.closeWrite();
    for (int fd : {outPipe.read, errPipe.read})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    RunState state;
    std::atomic<bool> exited = false;
    int status = -1;
    {
        std::jthread errorReader;
        std::jthread progressReader;
        try {
            errorReader = std::jthread(
                [&] { readPipe(errPipe.read, exited, [&](const std::string& chunk) { onErrorText(state, chunk); }); });
            progressReader = std::jthread([&] {
                std::string pending;
                readPipe(outPipe.read, exited, [&](const std::string& chunk) {
                    pending += chunk;
                    onProgressLines(state, takeLines(pending), progress);
                });
            });
        } catch (...) {
            // No reader: close the pipes so ffmpeg cannot block on a full one, and still reap it.
            exited = true;
            if (errorReader.joinable())
                errorReader.join();
            outPipe.closeRead();
            errPipe.closeRead();
            reap(pid);
            throw;
        }
        status = reap(pid);
        child.release();
        exited.store(true, std::memory_order_release);
    } // the readers drain what is left and end here

    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        struct stat info {};
        if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            return;
        throw ConvertError("ffmpeg failed"); // a run that wrote nothing has no result
    }

    if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        throw WriteFailure(EFBIG); // the file size limit of this process, which the child shares
    std::string log;
    {
        const std::lock_guard guard(state.lock);
        log = state.log;
    }
    log += '\n';
    const std::vector<std::string> lines = takeLines(log);
    // A refused write is told somewhere in the log, not always on its last line; lines about the source are
    // about reading it.
    for (const std::string& line : lines) {
        if (line.find(inputPath) != std::string::npos)
            continue;
        if (const std::optional<int> error = refusedWriteIn(line))
            throw WriteFailure(*error);
    }
    // ffmpeg's own words are for the log; the user reads what is wrong with the source, if that is known.
    std::fprintf(stderr, "morphlane: ffmpeg failed on %s: %s\n", inputPath.c_str(),
                 lines.empty() ? "(nothing logged)" : lines.back().c_str());
    const std::string missing = missingFromSource(input, leavesThePictureOut(formatArguments), true);
    throw ConvertError(missing.empty() ? "Export failed" : missing);
}

} // namespace

fs::path run(const fs::path& input, const std::vector<std::string>& formatArguments, const fs::path& out,
             const Progress& progress)
{
    const std::optional<fs::path> program = Capabilities::ffmpeg();
    if (!program)
        throw ConvertError("ffmpeg isn't installed (install the ffmpeg package)");
    // ffmpeg turns a source without sound data into a sound file without sound, and calls it a success.
    if (leavesThePictureOut(formatArguments))
        if (const std::string missing = missingFromSource(input, true, false); !missing.empty())
            throw ConvertError(missing);
    return writeNewFile(
        out, [&](const fs::path& temporary) { runProgram(*program, input, formatArguments, out, temporary, progress); },
        NewFileStart::nameOnly);
}

} // namespace morphlane::FFmpeg
