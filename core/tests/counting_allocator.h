#ifndef ZIRADIZI_CORE_TESTS_COUNTING_ALLOCATOR_H
#define ZIRADIZI_CORE_TESTS_COUNTING_ALLOCATOR_H

// A program that links counting_allocator.cpp replaces the global operator
// new and delete by versions that count every allocation and the bytes it
// asked for, so a test or a benchmark can show that a path allocates
// nothing (or how much).

namespace counting_allocator {

// Allocations made by this process so far.
long count();
// Bytes asked of operator new by this process so far.
long bytes();

}  // namespace counting_allocator

#endif
