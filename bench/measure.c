/* Runs one command as a whole process and appends to RESULTS one line:
 * its wall time in microseconds, its CPU time (user + system) in
 * microseconds and its peak resident memory in KiB. Standard input and
 * output are the command's own, so the program and the floor are started
 * in exactly the same way.
 *
 *   measure RESULTS COMMAND [ARGUMENT...]
 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long microseconds(struct timespec t) { return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000; }

static long long cpuMicroseconds(const struct rusage* usage) {
    return (long long)(usage->ru_utime.tv_sec + usage->ru_stime.tv_sec) * 1000000 + usage->ru_utime.tv_usec +
           usage->ru_stime.tv_usec;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: measure RESULTS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child < 0) return perror("fork"), 1;
    if (child == 0) {
        execv(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) return perror("wait4"), 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    FILE* results = fopen(argv[1], "a");
    if (results == NULL) return perror(argv[1]), 1;
    fprintf(results, "%lld %lld %ld\n", microseconds(end) - microseconds(start), cpuMicroseconds(&usage),
            usage.ru_maxrss);
    fclose(results);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        fprintf(stderr, "measure: %s ended with status %d\n", argv[2], status);
        return 1;
    }
    return 0;
}
