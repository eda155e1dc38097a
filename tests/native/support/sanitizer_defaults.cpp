// Linked into the native tests of a sanitizer build (-DULVO23_SANITIZE=ON).

// Allocation failure is part of what the tests check (a request beyond the
// address space must come back as a null pointer), so the allocator returns
// null instead of aborting.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

// The embedded interpreter and NumPy keep allocations until the process ends
// (interned objects, type caches, module state); those are not leaks of this
// project. An allocation is suppressed only when its stack passes through
// Python or NumPy, so leaks of project code called directly from the tests
// are still reported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libpython3\n"
           "leak:_multiarray_umath\n"
           "leak:_umath_linalg\n"
           "leak:numpy.libs\n";
}
