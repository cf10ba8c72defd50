// A library that watches chosen threads for what an audio thread must never do: allocate or
// free memory, take or wait on a lock (a mutex held by another thread is recorded as a wait),
// sleep, or read and write files. Linked into a test program ahead of the C library, its
// functions stand in front of the C library's for the whole process (plug-ins loaded later
// included); on a watched thread each call is recorded with its stack, then handed on.

#include "tests/support/realtime-watch/RealtimeWatch.h"

#include <atomic>
#include <cstddef>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
ssize_t __write(int, const void*, size_t);
ssize_t __read(int, void*, size_t);
int __nanosleep(const struct timespec*, struct timespec*);
}

namespace
{
// Initial-exec: reading these never allocates (the library is loaded with the program).
__attribute__((tls_model("initial-exec"))) thread_local bool watched = false;
__attribute__((tls_model("initial-exec"))) thread_local bool recording = false;

constexpr int maxEvents = TZ5_WATCH_RECORDED;
tz5_watch_event events[maxEvents];
std::atomic<int> numEvents { 0 };

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using MutexLock = int (*)(pthread_mutex_t*);
using RwLock = int (*)(pthread_rwlock_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using SemWait = int (*)(sem_t*);
using SemTimedWait = int (*)(sem_t*, const struct timespec*);
using ClockNanosleep = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
using Usleep = int (*)(useconds_t);
using SchedYield = int (*)();

MutexLock realMutexLock;
MutexLock realMutexTryLock;
RwLock realReadLock;
RwLock realWriteLock;
CondWait realCondWait;
CondTimedWait realCondTimedWait;
SemWait realSemWait;
SemTimedWait realSemTimedWait;
ClockNanosleep realClockNanosleep;
Usleep realUsleep;
SchedYield realSchedYield;

/** The C library's function, looked up on first use if a call comes before resolve() ran. */
template <typename Function>
Function real(Function& slot, const char* name)
{
    if (slot == nullptr)
        slot = next<Function>(name);
    return slot;
}

__attribute__((constructor)) void resolve()
{
    // backtrace loads its unwinder on first use; do it now, not inside a watched call.
    void* frames[4];
    backtrace(frames, 4);
    realMutexLock = next<MutexLock>("pthread_mutex_lock");
    realMutexTryLock = next<MutexLock>("pthread_mutex_trylock");
    realReadLock = next<RwLock>("pthread_rwlock_rdlock");
    realWriteLock = next<RwLock>("pthread_rwlock_wrlock");
    realCondWait = next<CondWait>("pthread_cond_wait");
    realCondTimedWait = next<CondTimedWait>("pthread_cond_timedwait");
    realSemWait = next<SemWait>("sem_wait");
    realSemTimedWait = next<SemTimedWait>("sem_timedwait");
    realClockNanosleep = next<ClockNanosleep>("clock_nanosleep");
    realUsleep = next<Usleep>("usleep");
    realSchedYield = next<SchedYield>("sched_yield");
}

void record(const char* what)
{
    if (! watched || recording)
        return;
    recording = true;
    const int index = numEvents.fetch_add(1);
    if (index < maxEvents)
    {
        auto& e = events[index];
        e.what = what;
        e.depth = backtrace(e.frames, TZ5_WATCH_FRAMES);
    }
    recording = false;
}
} // namespace

extern "C"
{
void tz5_watch_thread(int on) { watched = on != 0; }
int tz5_watch_count(void) { return numEvents.load(); }
const tz5_watch_event* tz5_watch_get(int index)
{
    return index >= 0 && index < numEvents.load() && index < maxEvents ? &events[index] : nullptr;
}
void tz5_watch_clear(void) { numEvents = 0; }
const char* const tz5_watch_waited_lock = "pthread_mutex_lock, held by another thread: waited";

void* malloc(size_t size)
{
    record("malloc");
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    record("calloc");
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    record("realloc");
    return __libc_realloc(pointer, size);
}
void free(void* pointer)
{
    if (pointer != nullptr)
        record("free");
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size)
{
    record("memalign");
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    record("aligned_alloc");
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size)
{
    record("posix_memalign");
    *result = __libc_memalign(alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    // On a watched thread, a lock that another thread holds is told apart: the block waits.
    if (watched && ! recording)
    {
        if (real(realMutexTryLock, "pthread_mutex_trylock")(mutex) == 0)
        {
            record("pthread_mutex_lock");
            return 0;
        }
        record(tz5_watch_waited_lock);
    }
    return real(realMutexLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    record("pthread_mutex_trylock");
    return real(realMutexTryLock, "pthread_mutex_trylock")(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    record("pthread_rwlock_rdlock");
    return real(realReadLock, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    record("pthread_rwlock_wrlock");
    return real(realWriteLock, "pthread_rwlock_wrlock")(lock);
}
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    record("pthread_cond_wait");
    return realCondWait(condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
{
    record("pthread_cond_timedwait");
    return realCondTimedWait(condition, mutex, time);
}
int sem_wait(sem_t* semaphore)
{
    record("sem_wait");
    return realSemWait(semaphore);
}
int sem_timedwait(sem_t* semaphore, const struct timespec* time)
{
    record("sem_timedwait");
    return realSemTimedWait(semaphore, time);
}
int nanosleep(const struct timespec* time, struct timespec* left)
{
    record("nanosleep");
    return __nanosleep(time, left);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* time, struct timespec* left)
{
    record("clock_nanosleep");
    return realClockNanosleep(clock, flags, time, left);
}
int usleep(useconds_t microseconds)
{
    record("usleep");
    return realUsleep(microseconds);
}
int sched_yield(void)
{
    record("sched_yield");
    return realSchedYield();
}
ssize_t write(int file, const void* data, size_t size)
{
    record("write");
    return __write(file, data, size);
}
ssize_t read(int file, void* data, size_t size)
{
    record("read");
    return __read(file, data, size);
}
}
