// Decodes a JSON answer file as a list of maps and prints it as one line on
// standard output, the way a query command does. Per phase, the wall and CPU
// (user + system) seconds and the page faults go to standard error, then the
// peak resident size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "helpers/json.h"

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

// The file's bytes, mapped read-only.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      data_ = data == MAP_FAILED ? nullptr : data;
    }
    close(fd);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { Unmap(); }
  bool ok() const { return data_ != nullptr; }
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }
  void Unmap() {
    if (data_ != nullptr) munmap(data_, size_);
    data_ = nullptr;
  }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ANSWER.json > OUT\n", argv[0]);
    return 2;
  }
  Mark start;
  MappedFile answer(argv[1]);
  if (!answer.ok()) {
    std::perror(argv[1]);
    return 1;
  }
  Report("read", start);
  start = Mark();
  json::Value body = helpers::UnmarshalJSONToSliceOfMap(answer.text());
  Report("decode", start);
  answer.Unmap();  // the answer is no longer needed
  start = Mark();
  helpers::MarshalAndPrint(body, false);
  Report("write", start);
  start = Mark();
  body = json::Value();
  Report("free", start);
  std::fprintf(stderr, "peak_kb %ld\n", Mark::Usage().ru_maxrss);
  return 0;
}
