#include <gtest/gtest.h>

#include "framework/core/SwapSequence.h"

#include <atomic>
#include <thread>

using vantrel::SwapSequence;

// Where a read falls against a write decides whether it is whole: reads that overlap any part
// of a write, or that begin while one is under way, are not.
TEST(SwapSequence, AReadIsWholeOnlyWhenNoWriteBeganOrRanSinceItBegan)
{
    SwapSequence sequence;

    const auto beforeAnyWrite = sequence.beginRead();
    EXPECT_TRUE(sequence.isWhole(beforeAnyWrite));

    const auto beganBeforeTheWrite = sequence.beginRead();
    sequence.beginWrite();
    EXPECT_TRUE(sequence.isWriting());
    EXPECT_FALSE(sequence.isWhole(beganBeforeTheWrite)) << "checked while the write runs";
    const auto beganDuringTheWrite = sequence.beginRead();
    sequence.endWrite();
    EXPECT_FALSE(sequence.isWriting());
    EXPECT_FALSE(sequence.isWhole(beganBeforeTheWrite)) << "checked after the write ended";
    EXPECT_FALSE(sequence.isWhole(beganDuringTheWrite));

    const auto beganAfterTheWrite = sequence.beginRead();
    EXPECT_TRUE(sequence.isWhole(beganAfterTheWrite));
    {
        const SwapSequence::ScopedWrite write(sequence);
        EXPECT_FALSE(sequence.isWhole(beganAfterTheWrite));
    }
    EXPECT_FALSE(sequence.isWriting());
    EXPECT_TRUE(sequence.isWhole(sequence.beginRead()));
}

// A writer keeps replacing a pair of values that belong together; a reader that never waits
// must see the pair whole whenever the sequence says so.
TEST(SwapSequence, AWholeReadNeverMixesTwoWrites)
{
    SwapSequence sequence;
    std::atomic<int> first { 0 }, second { 0 };
    std::atomic<bool> done { false };

    std::thread writer([&] {
        for (int n = 1; n <= 200000; ++n)
        {
            const SwapSequence::ScopedWrite write(sequence);
            first.store(n, std::memory_order_relaxed);
            second.store(n, std::memory_order_relaxed);
        }
        done = true;
    });

    int whole = 0, mixed = 0, discarded = 0;
    while (! done || whole == 0)
    {
        const auto begun = sequence.beginRead();
        const int a = first.load(std::memory_order_relaxed);
        const int b = second.load(std::memory_order_relaxed);
        if (! sequence.isWhole(begun))
            ++discarded;
        else if (a == b)
            ++whole;
        else
            ++mixed;
    }
    writer.join();

    EXPECT_EQ(mixed, 0) << whole << " whole reads, " << discarded << " discarded";
    EXPECT_GT(whole, 0);
}
