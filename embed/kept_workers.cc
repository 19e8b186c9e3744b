#include "embed/kept_workers.h"

#include <algorithm>

namespace mor::embed {

KeptWorkers::Loan KeptWorkers::borrow() {
  std::unique_ptr<ProductWorkers> workers;
  {
    std::lock_guard lock(mutex_);
    // The set with the most helpers, so that a query finds its threads ready.
    auto most = std::ranges::max_element(idle_, {}, [](const auto& w) { return w->helpers(); });
    if (most != idle_.end()) {
      workers = std::move(*most);
      idle_.erase(most);
    }
  }
  if (!workers) workers = std::make_unique<ProductWorkers>(parallelism_, 0);
  return {*this, std::move(workers)};
}

void KeptWorkers::give_back(std::unique_ptr<ProductWorkers> workers) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(workers));
}

}  // namespace mor::embed
