// Linked into the native tests of a sanitizer build. The embedded interpreter
// and NumPy keep allocations until the process ends (interned objects, type
// caches, module state); those are not leaks of this project. An allocation
// is suppressed only when its stack passes through Python or NumPy, so leaks
// of project code called directly from the tests are still reported.

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libpython3\n"
           "leak:_multiarray_umath\n"
           "leak:_umath_linalg\n"
           "leak:numpy.libs\n";
}
