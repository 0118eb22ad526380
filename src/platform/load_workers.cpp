#include "platform/load_workers.h"

#include <unistd.h>

#include <memory>

#include "platform/thread.h"

namespace {

struct WorkerSlot {
  Thread thread;
  void (*work)(void*, size_t) = nullptr;
  void* context = nullptr;
  size_t worker = 0;
  bool started = false;
};

int32_t RunSlot(Thread* thread) {
  auto* slot = static_cast<WorkerSlot*>(thread->GetArgument());
  slot->work(slot->context, slot->worker);
  return 0;
}

}  // namespace

void LoadWorkers_Run(size_t count, void (*work)(void* context, size_t worker), void* context) {
  if (count == 0) return;
  std::unique_ptr<WorkerSlot[]> slots(new WorkerSlot[count]);
  for (size_t w = 1; w < count; ++w) {
    slots[w].work = work;
    slots[w].context = context;
    slots[w].worker = w;
    slots[w].started = slots[w].thread.Start(RunSlot, &slots[w]);
  }
  work(context, 0);
  // The loader's output does not depend on which thread did a share, so a share whose thread
  // did not start is simply done here.
  for (size_t w = 1; w < count; ++w) {
    if (slots[w].started) {
      slots[w].thread.WaitForExit();
    } else {
      work(context, w);
    }
  }
}

size_t LoadWorkers_Count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) return 1;
  return n > 8 ? 8 : static_cast<size_t>(n);
}
