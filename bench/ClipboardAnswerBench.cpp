// How long a file manager takes to answer the copy shortcut by taking the clipboard, for 1, 50 and 500 selected
// files, and whether it takes the clipboard with nothing selected. Run through tests/platform/run-under-x11.sh
// (see bench/README.md). The time runs from the XTest release of C (Ctrl+C, with Ctrl pressed as a key or latched
// as Morphlane sends it) to the XFixes event that the clipboard's owner changed, as another client sees it.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int copies = 40;

/// The modifiers latched now (none once a key's press has used a latch up).
unsigned latchedModifiers(Display* display)
{
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    return state.latched_mods;
}

class Session {
public:
    Session()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        int eventBase = 0;
        int errorBase = 0;
        XFixesQueryExtension(m_display, &eventBase, &errorBase);
        int major = 5;
        int minor = 0;
        XFixesQueryVersion(m_display, &major, &minor);
        m_fixesEvent = eventBase + XFixesSelectionNotify;
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XFixesSelectSelectionInput(m_display, DefaultRootWindow(m_display), m_clipboard,
                                   XFixesSetSelectionOwnerNotifyMask);
        // Answers to _NET_WM_PING are sent to the root window for SubstructureNotify listeners.
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSync(m_display, False);
    }
    ~Session()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }
    unsigned latched() const { return latchedModifiers(m_display); }

    void key(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down, CurrentTime);
    }

    struct Answer {
        /// From the copy shortcut to the owner change.
        std::optional<double> owner;
        /// From the copy shortcut to the answer of a _NET_WM_PING sent right after it to the active window.
        std::optional<double> pong;
    };

    // Sends Ctrl+C, then a ping to the active window, and waits up to `limit` for the clipboard's owner to change.
    // Ctrl is either pressed and released as a key around C, or latched (a modifier state without a key event,
    // which C's press uses up), as Morphlane sends it.
    Answer copy(std::chrono::milliseconds limit, bool latchControl)
    {
        drain();
        if (latchControl) {
            XkbLatchModifiers(m_display, XkbUseCoreKbd, ControlMask, ControlMask);
            key(XK_c, true);
            key(XK_c, false);
        } else {
            key(XK_Control_L, true);
            key(XK_c, true);
            key(XK_c, false);
            key(XK_Control_L, false);
        }
        XSync(m_display, False);
        const auto sent = Clock::now();
        const Window target = activeWindow();
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = target;
        ping.xclient.message_type = m_protocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(m_ping);
        ping.xclient.data.l[1] = ++m_pingTime;
        ping.xclient.data.l[2] = static_cast<long>(target);
        XSendEvent(m_display, target, False, NoEventMask, &ping);
        XFlush(m_display);
        const auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - sent).count(); };
        Answer answer;
        const auto deadline = sent + limit;
        while (Clock::now() < deadline && !answer.owner) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_fixesEvent)
                    answer.owner = ms();
                else if (event.type == ClientMessage && event.xclient.message_type == m_protocols &&
                         static_cast<Atom>(event.xclient.data.l[0]) == m_ping && event.xclient.data.l[1] == m_pingTime)
                    answer.pong = ms();
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, 1);
        }
        return answer;
    }

    // Takes the clipboard, so that the file manager's next copy is a change of owner again.
    void takeClipboard()
    {
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        drain();
    }

    void keys(std::initializer_list<KeySym> combination)
    {
        for (KeySym k : combination)
            key(k, true);
        for (auto k = std::rbegin(combination); k != std::rend(combination); ++k)
            key(*k, false);
        XSync(m_display, False);
    }

    Window activeWindow()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        Window window = 0;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) == Success &&
            data && count > 0)
            window = *reinterpret_cast<Window*>(data);
        if (data)
            XFree(data);
        return window;
    }

    std::string activeClass()
    {
        const Window window = activeWindow();
        XClassHint hint{nullptr, nullptr};
        std::string name;
        if (window && XGetClassHint(m_display, window, &hint)) {
            name = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return name;
    }

private:
    void drain()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    Display* m_display = nullptr;
    int m_fixesEvent = 0;
    Atom m_clipboard = 0;
    Window m_window = 0;
    Atom m_protocols = 0;
    Atom m_ping = 0;
    long m_pingTime = 1;
};

pid_t launch(const char* program, const fs::path& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp(program, program, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

} // namespace

int main()
{
    Session session;
    if (!session.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("morphlane-clipboard-bench-" + std::to_string(getpid()));
    struct Manager {
        const char* program;
        const char* windowClass;
    };
    const Manager managers[] = {{"Thunar", "Thunar"}, {"pcmanfm", "Pcmanfm"}};
    std::printf("| file manager | Ctrl | selected | owner change: median (ms) | 95th | worst | after the ping's "
                "answer: median (ms) | worst | load |\n|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const Manager& manager : managers) {
        for (int count : {1, 50, 500}) {
            const fs::path folder = root / (std::string(manager.program) + "-" + std::to_string(count));
            fs::create_directories(folder);
            for (int i = 0; i < count; ++i)
                std::ofstream(folder / ("file " + std::to_string(i) + ".txt")) << i;
            const pid_t pid = launch(manager.program, folder);
            const auto start = Clock::now();
            while (session.activeClass() != manager.windowClass && Clock::now() - start < std::chrono::seconds(60))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Select everything until a copy answers (the folder is listed asynchronously).
            std::this_thread::sleep_for(std::chrono::seconds(2));
            session.keys({XK_Control_L, XK_a});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // The two ways of sending Ctrl take turns, so that both meet the same load.
            struct Method {
                const char* name;
                bool latch;
                std::vector<double> times;
                std::vector<double> afterPong;
                int missing = 0;
                int latchLeft = 0;
            };
            Method methods[] = {{"pressed", false, {}, {}}, {"latched", true, {}, {}}};
            for (int i = 0; i < copies * 2; ++i) {
                Method& method = methods[i % 2];
                session.takeClipboard();
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + (i / 2 * 37) % 200));
                const auto answer = session.copy(std::chrono::seconds(5), method.latch);
                if (session.latched() != 0)
                    ++method.latchLeft;
                if (!answer.owner) {
                    ++method.missing;
                    continue;
                }
                method.times.push_back(*answer.owner);
                // An owner change before the ping's answer counts as 0.
                method.afterPong.push_back(answer.pong ? std::max(0.0, *answer.owner - *answer.pong) : 0.0);
            }
            for (Method& method : methods) {
                auto& times = method.times;
                auto& afterPong = method.afterPong;
                std::sort(times.begin(), times.end());
                std::sort(afterPong.begin(), afterPong.end());
                const char* note = method.latchLeft ? " (a latch outlived the copy)"
                                   : method.missing ? " (some copies unanswered)"
                                                    : "";
                if (times.empty()) {
                    std::printf("| %s | %s | %d | no answer | | | | | %.1f |%s\n", manager.program, method.name, count,
                                loadAverage(), note);
                } else {
                    const double median = times[times.size() / 2];
                    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
                    std::printf("| %s | %s | %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |%s\n", manager.program,
                                method.name, count, median, p95, times.back(), afterPong[afterPong.size() / 2],
                                afterPong.back(), loadAverage(), note);
                }
            }
            if (count == 1) {
                // Nothing selected: does the copy shortcut take the clipboard at all?
                session.keys({XK_Escape});
                session.keys({XK_Control_L, XK_Shift_L, XK_a});
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                session.takeClipboard();
                const auto answer = session.copy(std::chrono::seconds(3), true);
                std::printf("| %s | latched | nothing | %s | | | %s | | %.1f |\n", manager.program,
                            answer.owner ? "takes the clipboard" : "no owner change in 3 s",
                            answer.pong ? "ping answered" : "no ping answer", loadAverage());
            }
            std::fflush(stdout);
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            // Each launch above was the first instance (the one before has ended), so its windows end with it.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    fs::remove_all(root);
    return 0;
}
