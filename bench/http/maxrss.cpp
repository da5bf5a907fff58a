// Runs a command in a fresh fork and writes its peak resident size (KiB) and CPU
// time (user + system seconds) to a file: measured from Python directly, the
// Python process's own pages would count. Exits with the command's status.
// Usage: bench_maxrss REPORT COMMAND [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld %.6f\n", usage.ru_maxrss, cpu);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
