/*
 * Makes a complete model folder out of generated numbers and words, so that tests can load a model
 * without the real files. Each file gets exactly the size that MODEL_FILES lists for it: the JSON
 * parts are padded with spaces, the vocabulary with filler words. One list of tensors drives both
 * the weights header and the data after it, so the offsets fit by construction. The shared folder
 * and the shared model are made on first use and kept until the process ends.
 */
#include "embed/testing/synthetic_model.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "embed/load_model.h"
#include "embed/model_files.h"

namespace mor::embed::testing {

namespace {

// An unknown name is a mistake in the calling code, hence the exception and no error value.
uint64_t file_size_of(std::string_view name) {
  for (const auto& file : MODEL_FILES)
    if (file.name == name) return file.size;
  throw std::logic_error("no such model file");
}

// splitmix64: fast, and the same numbers on every machine.
struct Generator {
  // Starts as the seed and moves on with each number drawn, so equal seeds give equal sequences.
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [-1, 1).
  float uniform() { return static_cast<float>(static_cast<double>(next() >> 40) / double(1ull << 23) - 1.0); }
};

// A tensor to generate. With center 1 and spread 0.1 its values lie between 0.9 and 1.1.
struct SyntheticTensor {
  std::string name;
  std::vector<uint64_t> shape;
  float center;  // values are center + spread × uniform
  float spread;
};

// The order of this list is the order in the file, and also the order in which tensors draw from
// the generator. A tensor added or moved therefore changes the values of those after it.
std::vector<SyntheticTensor> synthetic_tensors() {
  std::vector<SyntheticTensor> tensors;
  auto linear = [&](const std::string& name, uint64_t in, uint64_t out) {
    // Stored as `out` rows of `in` floats, the file's layout, which loading then turns.
    tensors.push_back({name + ".weight", {out, in}, 0.0f, 0.06f});
    tensors.push_back({name + ".bias", {out}, 0.0f, 0.02f});
  };
  auto norm = [&](const std::string& name) {
    // Scales stay close to 1 and shifts close to 0, so a norm changes its input only a little.
    tensors.push_back({name + ".weight", {HIDDEN_SIZE}, 1.0f, 0.1f});
    tensors.push_back({name + ".bias", {HIDDEN_SIZE}, 0.0f, 0.05f});
  };
  tensors.push_back({"embeddings.word_embeddings.weight", {VOCABULARY_SIZE, HIDDEN_SIZE}, 0.0f, 0.1f});
  tensors.push_back({"embeddings.position_embeddings.weight", {POSITION_COUNT, HIDDEN_SIZE}, 0.0f, 0.1f});
  tensors.push_back({"embeddings.token_type_embeddings.weight", {TOKEN_TYPE_COUNT, HIDDEN_SIZE}, 0.0f, 0.1f});
  norm("embeddings.LayerNorm");
  for (size_t i = 0; i < LAYER_COUNT; ++i) {
    std::string layer = "encoder.layer." + std::to_string(i) + ".";
    linear(layer + "attention.self.query", HIDDEN_SIZE, HIDDEN_SIZE);
    linear(layer + "attention.self.key", HIDDEN_SIZE, HIDDEN_SIZE);
    linear(layer + "attention.self.value", HIDDEN_SIZE, HIDDEN_SIZE);
    linear(layer + "attention.output.dense", HIDDEN_SIZE, HIDDEN_SIZE);
    norm(layer + "attention.output.LayerNorm");
    linear(layer + "intermediate.dense", HIDDEN_SIZE, INTERMEDIATE_SIZE);
    linear(layer + "output.dense", INTERMEDIATE_SIZE, HIDDEN_SIZE);
    norm(layer + "output.LayerNorm");
  }
  linear("pooler.dense", HIDDEN_SIZE, HIDDEN_SIZE);  // not read by the encoder
  return tensors;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  const char* base = getenv("MOR_TEST_TMP");
  // An unset or empty variable falls back to the system's folder for temporary files.
  std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(root);
  std::string pattern = (root / "embed-XXXXXX").string();
  // mkdtemp replaces the six X in place, so afterwards `pattern` holds the name of the new folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The error_code form does not throw for a file that cannot be removed, which matters in a
  // destructor; the folder then stays behind.
  std::filesystem::remove_all(path_, ec);
}

const std::vector<std::string>& synthetic_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    // Printable ASCII without the space. Dropping letters and digits leaves the 32 punctuation
    // marks; capitals are not added back below.
    for (char c = 0x21; c < 0x7F; ++c)
      if (!std::isalnum(static_cast<unsigned char>(c))) out.emplace_back(1, c);
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) out.emplace_back(1, c);
    // With each letter and digit both alone and as a continuation, a lower-case word that is not
    // listed can still be split into known pieces.
    for (char c = 'a'; c <= 'z'; ++c) out.push_back(std::string("##") + c);
    for (char c = '0'; c <= '9'; ++c) out.push_back(std::string("##") + c);
    for (const char* word : {"represent", "this", "sentence", "for", "searching", "relevant", "passages", "the",
                             "of", "and", "glacier", "glaciers", "flow", "slowly", "down", "valley", "river",
                             "stone", "bakery", "bread", "morning", "notes", "meaning", "##ing", "##ed",
                             "##ly", "quiet", "harbor", "lantern", "orchard", "compass", "meadow"})
      out.emplace_back(word);
    return out;
  }();
  return words;
}

// Appends filler words until the text has exactly `line_count` lines and `bytes` bytes, each line
// ending in a newline. The given lines come first, so their line numbers, which serve as ids, do
// not move.
std::string exact_size_vocabulary(const std::vector<std::string>& lines, size_t line_count, size_t bytes) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  // Must come before the subtraction, which would wrap for an unsigned count.
  if (lines.size() > line_count) throw std::logic_error("more lines than asked for");
  size_t fillers = line_count - lines.size();
  std::vector<std::string> filler(fillers);
  size_t total = text.size();
  for (size_t i = 0; i < fillers; ++i) {
    // The number keeps the fillers distinct, also after letters are appended to it.
    filler[i] = "~" + std::to_string(i);
    total += filler[i].size() + 1;
  }
  // Text can only be added, so too many bytes cannot be mended, and without fillers there is
  // nothing to stretch.
  if (total > bytes || (fillers == 0 && total != bytes)) throw std::logic_error("the vocabulary does not fit");
  // Spread the bytes still wanted over the fillers.
  size_t extra = bytes - total;
  for (size_t i = 0; i < fillers; ++i) {
    // Divides what is left by the fillers left, so the last one takes the rest: 7 bytes over 3
    // fillers go out as 2, 2 and 3.
    size_t add = extra / (fillers - i);
    filler[i].append(add, 'x');
    extra -= add;
    text += filler[i] + "\n";
  }
  return text;
}

std::string synthetic_vocabulary_text() {
  std::vector<std::string> lines{"[PAD]"};
  // Fills ids 1 to 99, which puts [UNK] at 100, [CLS] at 101, [SEP] at 102, [MASK] at 103 and the
  // first word at 104.
  for (int i = 1; i < 100; ++i) lines.push_back("[unused" + std::to_string(i) + "]");
  for (const char* special : {"[UNK]", "[CLS]", "[SEP]", "[MASK]"}) lines.emplace_back(special);
  for (const auto& word : synthetic_words()) lines.push_back(word);
  return exact_size_vocabulary(lines, VOCABULARY_SIZE, file_size_of("vocab.txt"));
}

std::string weights_file_bytes(std::string_view header, std::string_view data) {
  std::string out(8, '\0');
  uint64_t n = header.size();
  // Low byte first: a header of 300 bytes, 0x12C, starts the file with 2C 01. The data is not
  // counted.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  out.append(header);
  out.append(data);
  return out;
}

void write_file(const std::filesystem::path& path, std::string_view contents, uint64_t size) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // Runs after the stream is closed, so no buffered bytes are still to come. The added part reads
  // as zeros; a `size` no larger than the contents changes nothing.
  if (size > contents.size()) std::filesystem::resize_file(path, size);
}

void write_synthetic_model(const std::filesystem::path& folder, uint64_t seed) {
  std::filesystem::create_directories(folder);
  std::string config = R"({"architectures": ["SyntheticEncoder"], "hidden_size": 384, "num_hidden_layers": 12})";
  config.resize(file_size_of("config.json"), ' ');
  write_file(folder / "config.json", config);
  write_file(folder / "vocab.txt", synthetic_vocabulary_text());

  auto tensors = synthetic_tensors();
  nlohmann::ordered_json header;
  header["__metadata__"] = {{"format", "pt"}};
  uint64_t offset = 0;
  for (const auto& t : tensors) {
    uint64_t count = 1;
    for (uint64_t d : t.shape) count *= d;
    // Each tensor begins where the one before ended, without gaps; a shape of {2, 3} takes 24
    // bytes.
    header[t.name] = {{"dtype", "F32"}, {"shape", t.shape}, {"data_offsets", {offset, offset + count * 4}}};
    offset += count * 4;
  }
  std::string header_text = header.dump();
  uint64_t total = file_size_of("model.safetensors");
  // Checked before the padding, as otherwise the new length could wrap or cut the header's JSON
  // short.
  if (8 + header_text.size() + offset > total) throw std::logic_error("the synthetic weights do not fit");
  // Puts the spare bytes into the header as white space: 8 + (total - 8 - offset) + offset is
  // exactly `total`.
  header_text.resize(total - 8 - offset, ' ');

  std::ofstream out(folder / "model.safetensors", std::ios::binary | std::ios::trunc);
  std::string prefix = weights_file_bytes(header_text, "");
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  Generator generator{seed};
  std::vector<float> values;
  // Must follow the same order as the header loop, since the offsets written there are what a
  // reader goes by.
  for (const auto& t : tensors) {
    uint64_t count = 1;
    for (uint64_t d : t.shape) count *= d;
    values.resize(count);
    for (float& v : values) v = t.center + t.spread * generator.uniform();
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(count * 4));
  }
  // A failed write leaves the stream in its failed state, so this one check covers the writes
  // above.
  if (!out) throw std::runtime_error("cannot write the synthetic weights");
}

const std::filesystem::path& shared_synthetic_folder() {
  // Static, so the folder outlives the calls and is removed when the process ends.
  static ScratchFolder scratch;
  static const std::filesystem::path folder = [] {
    auto path = scratch.path() / "model";
    write_synthetic_model(path, 20261219);
    return path;
  }();
  return folder;
}

// Loads the model once and gives each caller the same read-only copy. If loading throws, nothing
// is kept and the next call tries again.
std::shared_ptr<const SentenceModel> shared_synthetic_model() {
  static const std::shared_ptr<const SentenceModel> model = [] {
    auto loaded = load_model(shared_synthetic_folder());
    if (!loaded) throw std::runtime_error("the synthetic model does not load: " + loaded.error());
    return std::make_shared<const SentenceModel>(std::move(*loaded));
  }();
  return model;
}

}  // namespace mor::embed::testing
