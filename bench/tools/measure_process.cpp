// Runs one command with its output discarded and prints what the kernel accounted for it:
// "<wall seconds> <peak resident KB> <user CPU seconds> <system CPU seconds>", the times to
// the microsecond. /usr/bin/time rounds CPU time to hundredths, too coarse for conversions
// that take a tenth of a second; a launcher written in a larger runtime would add its own
// resident pages and its own work between fork and exec to the child's figures, so this one
// does nothing between them but redirect the output. Exits with the command's status.
//
//   measure_process COMMAND [ARGUMENT ...]
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double seconds(const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double now() {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: measure_process COMMAND [ARGUMENT ...]\n");
        return 2;
    }
    double start = now();
    pid_t child = fork();
    if (child < 0) {
        perror("measure_process: fork");
        return 2;
    }
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
        perror("measure_process: wait4");
        return 2;
    }
    double wall = now() - start;
    printf("%.6f %ld %.6f %.6f\n", wall, usage.ru_maxrss, seconds(usage.ru_utime), seconds(usage.ru_stime));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
