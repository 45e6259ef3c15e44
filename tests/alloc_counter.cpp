// A heap-allocation counter to be loaded into gcnav with LD_PRELOAD.
//
// It stands in front of the C library's allocator, counts every call of
// malloc, calloc, realloc, free and the aligned allocators, follows the bytes
// in use and their peak, and when the process exits writes one line to the
// file named by GCNAV_ALLOC_COUNTS:
//
//   mallocs N callocs N reallocs N aligned N frees N peak_bytes N vm_hwm_kb N
//
// vm_hwm_kb is the peak resident set size of the process as the kernel reports
// it (VmHWM in /proc/self/status). It is read here, in the process itself,
// because the rusage of a child that was forked from a larger parent carries
// the parent's resident pages into ru_maxrss.
//
// Nothing in here may allocate: the counts are formatted by hand and written
// with plain system calls. gcnav is single-threaded, so the counters are plain
// integers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
// The C library's own allocator, under the names it exports for exactly this
// use (wrapping it without looking it up through the dynamic linker, which
// itself allocates).
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
std::size_t malloc_usable_size(void* block) noexcept;
}

namespace {

struct Counts {
  std::uint64_t mallocs;
  std::uint64_t callocs;
  std::uint64_t reallocs;
  std::uint64_t aligned;
  std::uint64_t frees;
  std::int64_t bytes_in_use;
  std::int64_t peak_bytes;
};

Counts counts;

std::int64_t usable_size(void* block) {
  return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
}

void gained(void* block) {
  counts.bytes_in_use += usable_size(block);
  if (counts.bytes_in_use > counts.peak_bytes) counts.peak_bytes = counts.bytes_in_use;
}

void released(void* block) { counts.bytes_in_use -= usable_size(block); }

// Appends the decimal digits of value; returns the new end.
char* append_number(char* end, std::uint64_t value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *end++ = digits[--count];
  return end;
}

char* append_text(char* end, const char* text) {
  while (*text != '\0') *end++ = *text++;
  return end;
}

// The number after "VmHWM:" in /proc/self/status, in kB; 0 when unreadable.
std::uint64_t peak_resident_kb() {
  char status[4096];
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t length = read(fd, status, sizeof status - 1);
  close(fd);
  if (length <= 0) return 0;
  status[length] = '\0';
  constexpr char kKey[] = "VmHWM:";
  for (const char* line = status; *line != '\0';) {
    std::size_t i = 0;
    while (kKey[i] != '\0' && line[i] == kKey[i]) ++i;
    if (kKey[i] == '\0') {
      const char* p = line + i;
      while (*p == ' ' || *p == '\t') ++p;
      std::uint64_t kb = 0;
      for (; *p >= '0' && *p <= '9'; ++p)
        kb = kb * 10 + static_cast<std::uint64_t>(*p - '0');
      return kb;
    }
    while (*line != '\0' && *line != '\n') ++line;
    if (*line == '\n') ++line;
  }
  return 0;
}

// Runs as the process exits, after main has returned and its stream buffers
// have been flushed.
__attribute__((destructor)) void write_counts() {
  const char* name = nullptr;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const char* v = *variable;
    constexpr char kVariable[] = "GCNAV_ALLOC_COUNTS=";
    std::size_t i = 0;
    while (kVariable[i] != '\0' && v[i] == kVariable[i]) ++i;
    if (kVariable[i] == '\0') name = v + i;
  }
  if (name == nullptr) return;

  char line[256];
  char* end = line;
  end = append_number(append_text(end, "mallocs "), counts.mallocs);
  end = append_number(append_text(end, " callocs "), counts.callocs);
  end = append_number(append_text(end, " reallocs "), counts.reallocs);
  end = append_number(append_text(end, " aligned "), counts.aligned);
  end = append_number(append_text(end, " frees "), counts.frees);
  end = append_number(append_text(end, " peak_bytes "),
                      static_cast<std::uint64_t>(counts.peak_bytes));
  end = append_number(append_text(end, " vm_hwm_kb "), peak_resident_kb());
  *end++ = '\n';

  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = write(fd, line, static_cast<std::size_t>(end - line));
  static_cast<void>(written);
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  ++counts.mallocs;
  void* block = __libc_malloc(size);
  gained(block);
  return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  ++counts.callocs;
  void* block = __libc_calloc(count, size);
  gained(block);
  return block;
}

void* realloc(void* block, std::size_t size) noexcept {
  ++counts.reallocs;
  const std::int64_t before = usable_size(block);
  void* moved = __libc_realloc(block, size);
  // A failed realloc keeps the old block; realloc(p, 0) frees it.
  if (moved != nullptr || size == 0) {
    counts.bytes_in_use -= before;
    gained(moved);
  }
  return moved;
}

void free(void* block) noexcept {
  if (block == nullptr) return;
  ++counts.frees;
  released(block);
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  ++counts.aligned;
  void* block = __libc_memalign(alignment, size);
  gained(block);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* aligned = memalign(alignment, size);
  if (aligned == nullptr) return ENOMEM;
  *block = aligned;
  return 0;
}

}  // extern "C"
