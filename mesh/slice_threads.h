// Measuring a large input in fixed slices on several threads. The input is
// cut into slices that do not depend on the thread count; the threads take
// them in increasing order, each with its own worker (its own file handle
// and buffers), and each slice's result goes to its own place, so that the
// caller combines them in slice order and the result is the same bits for
// any number of threads.
//
// The calling thread is one of the threads, and the only one that reports
// progress. When a slice fails, the threads take no new slices; since they
// are taken in order, every slice before the failed one is still finished,
// so the first failure in slice order is the one the caller finds.

#ifndef TARVENHOLM_MESH_SLICE_THREADS_H_
#define TARVENHOLM_MESH_SLICE_THREADS_H_

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace tarvenholm {

// The number of threads that measure `slices` slices when `threads` are
// asked for (0 or less: the calling thread alone): never more than there
// are slices, and at least one. How many processors the program may use is
// for the program's edge to find out and hand in.
inline unsigned SliceThreadCount(int threads, uint64_t slices) {
  const unsigned count = threads > 1 ? static_cast<unsigned>(threads) : 1u;
  return static_cast<unsigned>(
      std::max<uint64_t>(1, std::min<uint64_t>(count, slices)));
}

struct SliceRun {
  // Slices finished, the failed one included. Slices from this number on
  // were not measured.
  uint64_t done = 0;
  // Per thread, what stopped it before it took a slice (opening its file,
  // its buffers); such a thread leaves its slices to the others.
  std::vector<std::exception_ptr> thread_errors;
  // Why fewer threads started than were asked for; the calling thread
  // still does the rest.
  std::exception_ptr start_error;
};

// Measures slices 0 to `slices` - 1 on `threads` threads (SliceThreadCount).
// `make_worker()` is called once on each thread and returns its worker, a
// callable taking the slice number and returning false when the slice
// failed, which stops the run. A worker catches what its slices raise.
// `progress`, when set, is told the fraction of slices finished, on the
// calling thread only.
template <typename MakeWorker>
SliceRun RunSlices(uint64_t slices, unsigned threads,
                   const std::function<void(double fraction)>& progress,
                   const MakeWorker& make_worker) {
  SliceRun run;
  run.thread_errors.resize(threads);
  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> done{0};
  std::atomic<bool> stop{false};

  auto work = [&](unsigned index) {
    const bool report_progress = index == 0;
    try {
      auto worker = make_worker();
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        const uint64_t slice = next.fetch_add(1);
        if (slice >= slices) return;
        if (!worker(slice)) stop = true;
        const uint64_t finished = done.fetch_add(1) + 1;
        if (report_progress && progress) {
          progress(static_cast<double>(finished) / static_cast<double>(slices));
        }
      }
    } catch (...) {
      // Making the worker failed: the slices this thread would have taken
      // are left to the others.
      run.thread_errors[index] = std::current_exception();
    }
  };

  std::vector<std::thread> helpers;
  try {
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work, i);
  } catch (...) {
    // Fewer threads than asked for: the calling thread still does the rest.
    run.start_error = std::current_exception();
  }
  work(0);
  for (std::thread& helper : helpers) helper.join();
  run.done = done.load();
  return run;
}

// Calls `measure(slice)` for every slice on `threads` threads
// (SliceThreadCount), each slice's result going to its own place, and
// raises the first failure in slice order: a slice's, else what stopped a
// thread from taking any.
template <typename Measure>
void MeasureEachSlice(uint64_t slices, int threads, const Measure& measure) {
  std::vector<std::exception_ptr> errors(static_cast<size_t>(slices));
  const SliceRun run =
      RunSlices(slices, SliceThreadCount(threads, slices), {}, [&] {
        return [&](uint64_t slice) {
          try {
            measure(static_cast<size_t>(slice));
            return true;
          } catch (...) {
            errors[static_cast<size_t>(slice)] = std::current_exception();
            return false;
          }
        };
      });
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  for (const std::exception_ptr& error : run.thread_errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_SLICE_THREADS_H_
