// Reads a JSON answer file into memory, decodes it as a list of maps and
// prints it as one line on standard output, the way a query command does.
// Per phase, the wall and CPU (user + system) seconds and the page faults go
// to standard error, then the peak resident size.
// Usage: json_roundtrip_bench [--huge-pages] ANSWER.json > OUT
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "helpers/json.h"
#include "mem/pages.h"

namespace {

// Wall clock, CPU time and page faults at one moment.
struct Mark {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  rusage usage = Usage();

  static rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
  }
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Prints "name wall cpu faults" for the phase that began at `start`.
void Report(const char* name, const Mark& start) {
  const Mark now;
  const double wall = std::chrono::duration<double>(now.wall - start.wall).count();
  const double cpu = Seconds(now.usage.ru_utime) + Seconds(now.usage.ru_stime) - Seconds(start.usage.ru_utime) -
                     Seconds(start.usage.ru_stime);
  std::fprintf(stderr, "%-6s wall %.3f cpu %.3f faults %ld\n", name, wall, cpu,
               now.usage.ru_minflt - start.usage.ru_minflt);
}

// The file's bytes read into a growing block, as an answer's body arrives
// (empty when it cannot be read).
mem::GrowingBlock ReadAnswer(const char* path) {
  mem::GrowingBlock block;
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return block;
  constexpr std::size_t kChunk = std::size_t{1} << 16;  // what a transfer hands over at once
  for (;;) {
    const ssize_t got = read(fd, block.Room(kChunk), kChunk);
    if (got <= 0) break;
    block.Commit(static_cast<std::size_t>(got));
  }
  close(fd);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  // --huge-pages: large mappings advised for huge pages, which zelk leaves out.
  const bool huge_pages = argc == 3 && std::string_view(argv[1]) == "--huge-pages";
  if (argc != 2 && !huge_pages) {
    std::fprintf(stderr, "usage: %s [--huge-pages] ANSWER.json > OUT\n", argv[0]);
    return 2;
  }
  mem::AdviseHugePages(huge_pages);
  const char* path = argv[argc - 1];
  Mark start;
  mem::GrowingBlock answer = ReadAnswer(path);
  if (answer.size() == 0) {
    std::perror(path);
    return 1;
  }
  Report("read", start);
  start = Mark();
  // The answer is used up as it is decoded, as in a command.
  json::Value body = helpers::UnmarshalJSONToSliceOfMap(std::move(answer));
  Report("decode", start);
  start = Mark();
  helpers::MarshalAndPrint(body, false);
  Report("write", start);
  start = Mark();
  body = json::Value();
  Report("free", start);
  std::fprintf(stderr, "peak_kb %ld\n", Mark::Usage().ru_maxrss);
  return 0;
}
