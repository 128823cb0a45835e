// peak_memory PROGRAM [ARGS...]: runs PROGRAM and prints the most memory it
// held resident, in kilobytes, on standard output; its own output goes where
// this program's does, and its exit status is this program's.
//
// The figure a test could take for its own child would be its own at the
// fork: the kernel counts the memory of a process from before its exec on.
// This program is small when it starts PROGRAM, so that the figure is
// PROGRAM's.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: peak_memory PROGRAM [ARGS...]\n", stderr);
        return 125;
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 126;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 125;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
