// Decodes a JSON answer file as a list of maps and prints it as one line on
// standard output, the way a query command does. Phase times and the peak
// resident size go to standard error as "name seconds" lines.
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

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file's bytes, mapped read-only.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return;
    struct stat info{};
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
  auto start = std::chrono::steady_clock::now();
  MappedFile answer(argv[1]);
  if (!answer.ok()) {
    std::perror(argv[1]);
    return 1;
  }
  const double read_seconds = Since(start);
  start = std::chrono::steady_clock::now();
  json::Value body = helpers::UnmarshalJSONToSliceOfMap(answer.text());
  const double decode_seconds = Since(start);
  answer.Unmap();  // the answer is no longer needed
  start = std::chrono::steady_clock::now();
  helpers::MarshalAndPrint(body, false);
  const double write_seconds = Since(start);
  start = std::chrono::steady_clock::now();
  body = json::Value();
  const double free_seconds = Since(start);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "read %.3f\ndecode %.3f\nwrite %.3f\nfree %.3f\npeak_kb %ld\n", read_seconds,
               decode_seconds, write_seconds, free_seconds, usage.ru_maxrss);
  return 0;
}
