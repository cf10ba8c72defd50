#pragma once

#include <atomic>
#include <cstdint>

namespace vantrel
{

/**
    Lets a thread that must never wait (the audio thread) read a set of values that another
    thread replaces as a whole, without a lock: the writer brackets its replacement with
    beginWrite() and endWrite(); a reader brackets its reads with beginRead() and isWhole(), and
    discards what it read when isWhole() says false (a replacement began or was under way
    meanwhile), to read again later. Whatever the reader reads must itself be safe to read while
    it is written (atomics): the sequence only tells whether the reads belong to one set.

    One writer at a time (the caller serialises writers); any number of readers. Lock-free, no
    allocation, no waiting, on either side.

    Memory order. The count is odd while a write is under way. The writer's opening increment is
    an acquire read-modify-write, so none of the writes after it can move ahead of it; its closing
    increment is a release, so none can move after it. The reader's beginRead() is an acquire
    load: a count it sees as even and equal to an earlier write's end makes all of that write's
    values visible to the reads after it. The reader's isWhole() is a release read-modify-write
    that adds 0: it keeps the reads before it ahead of it, and since every operation on the count
    is a read-modify-write or a load of one modification order, a writer's opening increment that
    comes after it in that order synchronises with it, so no value that write stores can have
    been read; an opening increment that came before it changed the count the reader compares.
    (No standalone fences, the textbook way: ThreadSanitizer does not model them.)
*/
class SwapSequence
{
public:
    /** The writer, before it stores the first value of a new set. */
    void beginWrite() noexcept { count.fetch_add(1, std::memory_order_acquire); }
    /** The writer, after it stored the last value of the set. */
    void endWrite() noexcept { count.fetch_add(1, std::memory_order_release); }

    /** A reader, before its first read. Pass the result to isWhole(). */
    std::uint32_t beginRead() const noexcept { return count.load(std::memory_order_acquire); }
    /** A reader, after its last read: true when no write began or was under way since
        beginRead() returned `begun`, so the reads all belong to one set. */
    bool isWhole(std::uint32_t begun) const noexcept
    {
        return (begun & 1u) == 0 && count.fetch_add(0, std::memory_order_release) == begun;
    }

    /** True while a write is under way. Any thread; for checks and tests. */
    bool isWriting() const noexcept { return (count.load(std::memory_order_acquire) & 1u) != 0; }

    /** A write for the scope's lifetime. */
    class ScopedWrite
    {
    public:
        explicit ScopedWrite(SwapSequence& s) noexcept : sequence(s) { sequence.beginWrite(); }
        ~ScopedWrite() { sequence.endWrite(); }
        ScopedWrite(const ScopedWrite&) = delete;
        ScopedWrite& operator=(const ScopedWrite&) = delete;

    private:
        SwapSequence& sequence;
    };

private:
    /** Counted up by the writer only; isWhole() adds 0, so it is mutable. */
    mutable std::atomic<std::uint32_t> count { 0 };
};

} // namespace vantrel
