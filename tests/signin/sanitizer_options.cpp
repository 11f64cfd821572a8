// Under AddressSanitizer, freed memory keeps its old contents until it is handed out again, and
// Qt itself is not instrumented: a QPointer made from a screen that is already deleted reads the
// stale object inside Qt and quietly finds it gone. In a normal build that memory has been reused
// and the same read crashes. Filling freed blocks makes the sanitized run fail the way the
// program does, so a coroutine that touches its deleted screen cannot pass by luck.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "max_free_fill_size=4096:free_fill_byte=190";
}
#endif
