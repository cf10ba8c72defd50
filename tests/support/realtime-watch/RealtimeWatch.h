#pragma once

// The interface of the realtime-watch library (RealtimeWatch.cpp): mark a thread as an audio
// thread, run it, read what it did that an audio thread must not.

#ifdef __cplusplus
extern "C" {
#endif

#define TZ5_WATCH_FRAMES 32
/** How many calls the record keeps with their stacks. */
#define TZ5_WATCH_RECORDED 16384

/** One forbidden call on a watched thread: what was called, and the stack that called it. */
typedef struct
{
    const char* what;
    int depth;
    void* frames[TZ5_WATCH_FRAMES];
} tz5_watch_event;

/** Watches the calling thread (on != 0) or stops watching it. */
void tz5_watch_thread(int on);
/** The calls recorded since the last clear (the first TZ5_WATCH_RECORDED keep their stacks). */
int tz5_watch_count(void);
const tz5_watch_event* tz5_watch_get(int index);
void tz5_watch_clear(void);
/** The `what` of a pthread_mutex_lock that found the mutex held by another thread and waited. */
extern const char* const tz5_watch_waited_lock;

#ifdef __cplusplus
}
#endif
