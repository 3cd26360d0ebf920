// libc++abi for wasm32 is built single-threaded and lacks __cxa_thread_atexit, which clang
// calls to register the destructor of a thread_local object (vdom's per-thread render memory
// and its exit hook, for one; the signal collector slot is a plain global there instead). A browser client has one thread that never exits, so those destructors would never
// run anyway; registering nothing is exactly right.
extern "C" int __cxa_thread_atexit(void (*)(void*), void*, void*) { return 0; }
