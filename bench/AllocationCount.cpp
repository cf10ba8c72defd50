#include "bench/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of the program is counted, so a benchmark can tell whether its timed blocks
// allocated. Each form of new takes memory from malloc and each form of delete gives it back
// through the plain delete, the one place that frees.
namespace
{
std::atomic<long long> allocationCount { 0 };
}

long long allocationsSoFar() noexcept { return allocationCount.load(std::memory_order_relaxed); }

void* operator new(std::size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
