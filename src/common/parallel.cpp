// parallel.cpp: worker threads for data-parallel stages (see parallel.h).
//
// The helpers are started once, on first use, and wait between jobs, so a
// stage that hands out work many times (thinning: four sub-passes per
// pass) does not pay for starting threads each time. The calling thread
// always works on its own job too, so the job ends even when no helper
// comes (none could be started, or the process was forked).
#include "common/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

namespace {

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Runs the job with up to `helpers` helper threads beside the caller.
  // False when another job is running (the caller then does it alone).
  bool Run(int32_t count, int32_t helpers, const std::function<void(int32_t)>& piece) {
    std::unique_lock<std::mutex> busy(run_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    Grow(helpers);
    {
      std::lock_guard<std::mutex> lock(m_);
      job_ = &piece;
      count_ = count;
      next_.store(0);
      seats_ = std::min<int32_t>(helpers, int32_t(threads_.size()));
      ++generation_;
    }
    wake_.notify_all();
    Work(piece, count);
    std::unique_lock<std::mutex> lock(m_);
    seats_ = 0;  // helpers that have not joined yet stay out
    done_.wait(lock, [&] { return active_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void Work(const std::function<void(int32_t)>& piece, int32_t count) {
    for (int32_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) piece(i);
  }

  void Grow(int32_t helpers) {
    // A thread the system refuses leaves its share to the others.
    try {
      while (int32_t(threads_.size()) < helpers) threads_.emplace_back([this] { Helper(); });
    } catch (...) {
    }
  }

  void Helper() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (generation_ != seen && seats_ > 0); });
      if (stop_) return;
      seen = generation_;
      --seats_;
      ++active_;
      const auto* piece = job_;
      const int32_t count = count_;
      lock.unlock();
      Work(*piece, count);
      lock.lock();
      if (--active_ == 0) done_.notify_all();
    }
  }

  std::mutex run_;  // one job at a time
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int32_t)>* job_ = nullptr;
  int32_t count_ = 0, seats_ = 0, active_ = 0;
  std::atomic<int32_t> next_{0};
  uint64_t generation_ = 0;
  bool stop_ = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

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
  if (threads > 1 && ThePool().Run(count, threads - 1, piece)) return;
  for (int32_t i = 0; i < count; ++i) piece(i);
}

}  // namespace common
