#include "core/services/knowledge/chunk_note_text.h"

#include "core/base/text.h"

namespace mor {

namespace {

// A text with the start of every scalar value, so it can be cut by character.
struct CharText {
  explicit CharText(std::string_view t) : text(t), chars(utf8_decode(t)), starts(scalar_starts(t)) {}
  size_t size() const { return chars.size(); }
  std::string_view slice(size_t from, size_t to) const { return text.substr(starts[from], starts[to] - starts[from]); }

  std::string_view text;
  std::vector<char32_t> chars;
  std::vector<size_t> starts;
};

// Chunk texts in the making: paragraphs join the pending text until the next does not fit.
class ChunkTexts {
 public:
  bool pending_empty() const { return pending_.empty(); }

  // Two line feeds before the next part when it fits beside what waits, else a chunk ends first.
  void make_room(size_t next_length) {
    if (pending_.empty()) return;
    if (pending_length_ + 2 + next_length <= kChunkLimit) {
      pending_ += "\n\n";
      pending_length_ += 2;
    } else {
      close();
    }
  }
  void append(std::string_view part, size_t length) {
    pending_ += part;
    pending_length_ += length;
  }
  void close() {
    std::string_view trimmed = trim_white_space(pending_);
    if (!trimmed.empty()) done_.emplace_back(trimmed);
    pending_.clear();
    pending_length_ = 0;
  }
  std::vector<std::string> take() { return std::move(done_); }

 private:
  std::string pending_;
  size_t pending_length_ = 0;
  std::vector<std::string> done_;
};

void add_paragraph(ChunkTexts& chunks, std::string_view paragraph) {
  CharText p(paragraph);
  size_t from = 0;
  while (p.size() - from > kChunkLimit) {
    // The last white space at 1199 … 600 of what is left, else a hard cut at 1200.
    size_t cut = kChunkLimit;
    for (size_t pos = kChunkLimit - 1;; --pos) {
      if (is_white_space(p.chars[from + pos])) {
        cut = pos;
        break;
      }
      if (pos == kEarliestCut) break;
    }
    chunks.make_room(cut);
    chunks.append(p.slice(from, from + cut), cut);
    chunks.close();
    from += cut;
    while (from < p.size() && is_white_space(p.chars[from])) ++from;
  }
  size_t rest = p.size() - from;
  chunks.make_room(rest);
  chunks.append(p.slice(from, p.size()), rest);
}

std::vector<std::string> split_long_body(std::string_view body) {
  ChunkTexts chunks;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find("\n\n", start);
    std::string_view paragraph = trim_white_space(body.substr(start, end == std::string_view::npos ? body.npos : end - start));
    if (!paragraph.empty()) add_paragraph(chunks, paragraph);
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  chunks.close();
  return chunks.take();
}

}  // namespace

std::vector<NoteChunk> chunk_note_text(std::string_view notebook_title, std::string_view note_title,
                                       std::string_view body) {
  std::string_view notebook = trim_white_space(notebook_title);
  std::string_view note = trim_white_space(note_title);
  std::string_view text = trim_white_space(body);

  std::string header;
  if (!note.empty()) {
    header = notebook.empty() ? std::string(note) : std::string(notebook) + " \u203a " + std::string(note);
  } else {
    if (text.empty()) return {};  // a notebook title alone makes no chunk
    header = std::string(notebook);
  }

  std::vector<std::string> texts;
  if (text.empty() || count_scalars(header) + count_scalars(text) <= kWholeNoteLimit) {
    texts.emplace_back(text);
  } else {
    texts = split_long_body(text);
    if (texts.size() > kMaxChunks) texts.resize(kMaxChunks);
  }

  std::vector<NoteChunk> out;
  out.reserve(texts.size());
  for (auto& t : texts) {
    NoteChunk chunk;
    chunk.embed_text = header.empty() ? t : header + "\n" + t;
    chunk.text = std::move(t);
    out.push_back(std::move(chunk));
  }
  return out;
}

}  // namespace mor
