// Inside the renderer: independent jobs shared out among threads.
#pragma once

#include <cstddef>
#include <functional>

// Whether this build can start threads at all: a WebAssembly build without them cannot, and
// there even a refused start would end the program.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool ThreadsCanStart = false;
#else
inline constexpr bool ThreadsCanStart = true;
#endif

// job(i) for every i below count, on up to threads threads, the calling one among them; returns
// once every job is done. The jobs must not throw. Threads that cannot be started leave their
// share to the others.
void runOnThreads(std::size_t count, int threads, const std::function<void(std::size_t)>& job);
