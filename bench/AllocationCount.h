#pragma once

/** How many times the program has called operator new (any form) since it started. Any thread.
    The counting replacements of the global operators live in AllocationCount.cpp, a translation
    unit of their own: the compiler sees new and delete only as the calls they are. */
long long allocationsSoFar() noexcept;
