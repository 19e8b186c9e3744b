// The helper sets an embedder keeps between its encodes: each encode under
// way borrows one of its own and gives it back, so a later encode starts no
// threads (a short query pays none) and concurrent encodes never share one.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "embed/parallelism.h"
#include "embed/product_workers.h"

namespace mor::embed {

class KeptWorkers {
 public:
  explicit KeptWorkers(Parallelism parallelism) : parallelism_(std::move(parallelism)) {}

  // One set, lent until it goes out of scope.
  class Loan {
   public:
    Loan(KeptWorkers& owner, std::unique_ptr<ProductWorkers> workers)
        : owner_(owner), workers_(std::move(workers)) {}
    ~Loan() { owner_.give_back(std::move(workers_)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ProductWorkers& operator*() const { return *workers_; }

   private:
    KeptWorkers& owner_;
    std::unique_ptr<ProductWorkers> workers_;
  };

  // The idle set with the most helpers, or a new one without any when every
  // set is lent.
  Loan borrow();

 private:
  void give_back(std::unique_ptr<ProductWorkers> workers);

  Parallelism parallelism_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ProductWorkers>> idle_;
};

}  // namespace mor::embed
