// Everything the run-time must never do, in one place: the wall check is run
// on this file and its library to show that it sees each breach.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

extern "C" int SDL_Init(unsigned flags);
extern "C" void emscripten_sleep(unsigned ms);

int reach_outside() {
    std::FILE* f = std::fopen("ulpa.bas", "wb");
    if (f) std::fclose(f);
    std::cout << "out";
    if (::write(1, "x", 1) < 0) std::exit(1);
    emscripten_sleep(0);
    return SDL_Init(0);
}
