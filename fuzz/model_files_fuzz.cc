// The search model's files as the program reads them from the model folder,
// which may hold any bytes (it is not checked against the digests when it is
// loaded), and the texts the tokenizer is given. The first byte chooses:
//   0  the vocabulary file
//   1  the weights file: its header, then each tensor it names read back
//   2  a text to tokenize with a small vocabulary
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "embed/safetensors.h"
#include "embed/tokenizer.h"
#include "embed/vocabulary.h"

namespace {

const mor::embed::SentenceModel& small_model() {
  static mor::embed::SentenceModel model = [] {
    mor::embed::SentenceModel m;
    const char* tokens[] = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "the", "garden", "##s", "bean", "a", "##b", "!"};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(tokens)); ++i) m.vocabulary.ids.emplace(tokens[i], i);
    m.unk_id = 1;
    m.cls_id = 2;
    m.sep_id = 3;
    return m;
  }();
  return model;
}

// The weights file is read from disk by position, so each input becomes a file of its own.
std::string weights_path() {
  static std::string path = [] {
    const char* base = std::getenv("MOR_FUZZ_TMP");
    std::string p = std::string(base && *base ? base : "/tmp") + "/mor-fuzz-weights-" + std::to_string(getpid());
    return p;
  }();
  return path;
}

void read_weights(std::string_view bytes) {
  const std::string path = weights_path();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
  auto table = mor::embed::TensorTable::open(path);
  if (!table) return;
  // Small expected shapes: the buffer is sized from what is asked, never from the header.
  const uint64_t shapes[][2] = {{2, 3}, {1, 1}, {4, 0}};
  for (const auto& [name, entry] : table->entries())
    for (const auto& shape : shapes) (void)mor::embed::tensor(*table, name, shape);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: (void)mor::embed::parse_vocabulary(rest); break;
    case 1: read_weights(rest); break;
    default: {
      auto ids = mor::embed::tokenize(small_model(), rest);
      if (ids.size() < 2 || ids.size() > mor::embed::kMaxTokens) std::abort();
      break;
    }
  }
  return 0;
}
