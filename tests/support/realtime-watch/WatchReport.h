#pragma once

// Reads what the realtime-watch library recorded, with each stack frame named: the library and,
// through addr2line, the function (inlined ones included), for assertions and for failure
// messages. Call it after the watched thread has stopped: it allocates and starts processes.

#include "tests/support/realtime-watch/RealtimeWatch.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace tz5test
{
/** How many calls the record keeps with their stacks. */
constexpr int recordedCalls = TZ5_WATCH_RECORDED;

struct WatchedCall
{
    std::string what;
    /** "library: function" per frame, innermost first; inlined functions each on a line. */
    std::vector<std::string> frames;

    /** A lock that another thread held: the call waited for it. */
    bool waited() const { return what == tz5_watch_waited_lock; }

    bool stackMentions(const std::string& text) const
    {
        for (const auto& f : frames)
            if (f.find(text) != std::string::npos)
                return true;
        return false;
    }
};

inline std::string functionsAt(const char* file, const void* offset)
{
    // Stacks repeat: each frame is looked up once.
    static std::map<std::pair<std::string, const void*>, std::string> known;
    const auto key = std::make_pair(std::string(file), offset);
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    char command[1024];
    std::snprintf(command, sizeof command, "addr2line -f -C -i -e '%s' %p 2>/dev/null", file, offset);
    std::string names;
    if (FILE* pipe = popen(command, "r"))
    {
        char line[1024];
        for (int i = 0; std::fgets(line, sizeof line, pipe) != nullptr; ++i)
            if (i % 2 == 0) // function names; file:line lines follow each
            {
                std::string name(line);
                if (! name.empty() && name.back() == '\n')
                    name.pop_back();
                names += (names.empty() ? "" : " < ") + name;
            }
        pclose(pipe);
    }
    return known[key] = names;
}

/** Every recorded call (those with stacks), named; then clears the record. */
inline std::vector<WatchedCall> takeWatchedCalls()
{
    std::vector<WatchedCall> calls;
    for (int i = 0; const auto* event = tz5_watch_get(i); ++i)
    {
        WatchedCall call { event->what, {} };
        for (int f = 0; f < event->depth; ++f)
        {
            Dl_info info {};
            if (dladdr(event->frames[f], &info) == 0 || info.dli_fname == nullptr)
            {
                call.frames.push_back("?");
                continue;
            }
            // One before the return address: the call instruction itself.
            const auto* offset = (const void*) ((const char*) event->frames[f] - (const char*) info.dli_fbase - 1);
            std::string name = info.dli_sname != nullptr ? info.dli_sname : functionsAt(info.dli_fname, offset);
            call.frames.push_back(std::string(info.dli_fname) + ": " + name);
        }
        calls.push_back(std::move(call));
    }
    tz5_watch_clear();
    return calls;
}

inline std::string describe(const std::vector<WatchedCall>& calls, size_t most = 5)
{
    std::string text;
    for (size_t i = 0; i < calls.size() && i < most; ++i)
    {
        text += calls[i].what + "\n";
        for (const auto& f : calls[i].frames)
            text += "    " + f + "\n";
    }
    if (calls.size() > most)
        text += "... and " + std::to_string(calls.size() - most) + " more\n";
    return text;
}

/** Watches the calling thread for its lifetime. */
struct ScopedWatch
{
    ScopedWatch() { tz5_watch_thread(1); }
    ~ScopedWatch() { tz5_watch_thread(0); }
    ScopedWatch(const ScopedWatch&) = delete;
    ScopedWatch& operator=(const ScopedWatch&) = delete;
};
} // namespace tz5test
