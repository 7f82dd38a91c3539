#pragma once
// Counts the heap allocations a thread makes while it asks for it, for tests
// that promise a steady frame allocates nothing. The global operator new and
// delete are replaced, so include this header in exactly ONE .cpp of a test
// binary; everything else (other threads, other times) allocates as usual.
//
//     testsupport::AllocationCount n;  // counting on this thread from here
//     ... a frame ...
//     EXPECT_EQ(n.allocations(), 0u);
#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport {

namespace countingdetail {
inline thread_local size_t* counter = nullptr;
inline void* allocate(size_t size) {
    if (counter) ++*counter;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
inline void* allocateAligned(size_t size, std::align_val_t align) {
    if (counter) ++*counter;
    const size_t a = static_cast<size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace countingdetail

// Counts this thread's allocations from construction until destruction
// (not nested: one at a time per thread).
class AllocationCount {
public:
    AllocationCount() { countingdetail::counter = &count_; }
    ~AllocationCount() { countingdetail::counter = nullptr; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    size_t allocations() const { return count_; }
    void restart() { count_ = 0; }

private:
    size_t count_ = 0;
};

}  // namespace testsupport

void* operator new(size_t size) { return testsupport::countingdetail::allocate(size); }
void* operator new[](size_t size) { return testsupport::countingdetail::allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::countingdetail::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::countingdetail::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t a) { return testsupport::countingdetail::allocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return testsupport::countingdetail::allocateAligned(size, a); }
// The replaced new takes its memory from malloc, so free is its match; GCC
// inlines a delete next to a new it takes for the built-in one and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
