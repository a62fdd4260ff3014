// parallel.cpp: worker threads for data-parallel stages (see parallel.h).
#include "common/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace common {

int32_t WorkerThreads() {
  if (const char* env = std::getenv("DRAWMILL_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 1 && n <= 256) return int32_t(n);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n >= 1) return n;
  }
  const unsigned h = std::thread::hardware_concurrency();
  return h >= 1 ? int32_t(std::min(h, 256u)) : 1;
}

void RunPieces(int32_t count, const std::function<void(int32_t)>& piece) {
  if (count <= 0) return;
  const int32_t threads = std::min(WorkerThreads(), count);
  if (threads <= 1) {
    for (int32_t i = 0; i < count; ++i) piece(i);
    return;
  }
  std::atomic<int32_t> next{0};
  auto work = [&] {
    for (int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) piece(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(threads - 1));
  // A thread the system refuses leaves its share to the others.
  try {
    for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (...) {
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace common
