// Change notification for one file on Linux's inotify (see watch.h). The
// folder's events name the file they concern; those for other files in the
// same folder are taken and dropped.
#include "platform/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

constexpr uint32_t FILEEVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t DIREVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                               IN_MOVED_FROM | IN_MOVED_TO;

std::string folderof(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastpart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool concerns(const FileWatch& w, const inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) return true;  // events were lost: any may have been ours
    if (ev.wd == w.filewd) return true;
    return ev.wd == w.dirwd && ev.len > 0 && w.name == ev.name;
}

}  // namespace

bool watchstart(FileWatch& w, const char* path) {
    watchstop(w);
    w.path = path;
    w.name = lastpart(w.path);
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) return false;
    w.filewd = inotify_add_watch(w.fd, path, FILEEVENTS);
    w.dirwd = inotify_add_watch(w.fd, folderof(w.path).c_str(), DIREVENTS | IN_ONLYDIR);
    if (w.filewd < 0 && w.dirwd < 0) {
        close(w.fd);
        w.fd = -1;
        return false;
    }
    return true;
}

void watchstop(FileWatch& w) {
    if (w.fd >= 0) close(w.fd);  // closing the instance removes its watches
    w = FileWatch{};
}

bool watching(const FileWatch& w, const char* path) { return !w.path.empty() && w.path == path; }

bool watchtake(FileWatch& w) {
    if (w.fd < 0) return false;
    alignas(inotify_event) char buf[4096];
    bool ours = false;
    for (;;) {
        ssize_t got = read(w.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return ours;
        // Each event is its fixed part and a NUL-padded name of ev->len bytes.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            if (concerns(w, *ev)) ours = true;
            at += ssize_t(sizeof(inotify_event)) + ev->len;
        }
    }
}

bool watchwait(FileWatch& w, int ms) {
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // Events about other files of the folder do not end the wait.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left < 0) left = 0;
        if (w.fd < 0) {
            poll(nullptr, 0, int(left));  // no notification: the wait only runs out
            return false;
        }
        pollfd p{w.fd, POLLIN, 0};
        int ready = poll(&p, 1, int(left));
        if (ready > 0 && watchtake(w)) return true;
        if (ready == 0 || left == 0) return false;
    }
}
