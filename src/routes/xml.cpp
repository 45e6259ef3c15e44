/*
 * Feeds an input stream to expat a chunk at a time and passes elements to a handler, until the
 * handler pauses, the document ends or something fails. The callbacks and parse() share state_: a
 * refusal inside a callback stops expat, and settled() turns it into the result once expat
 * returns. After a pause, calling parse() again goes on from where it stopped, while failed and
 * ended are final. Two helpers at the end read decimal numbers and append text up to a fixed
 * length.
 */
#include "xml.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace gcnav::route_input {
namespace {

// Between a namespace URI and the local name in what expat hands on: a
// character that no namespace URI of a route format holds.
constexpr XML_Char kNamespaceSeparator = '|';

// A name such as "uri|wpt" gives {"uri", "wpt"}, and one without a namespace an empty first part.
// Both views point into the string expat passed, so they must not outlive the callback.
XmlName split_name(const XML_Char* name) {
  const std::string_view whole(name);
  const std::size_t cut = whole.find(kNamespaceSeparator);
  if (cut == std::string_view::npos) return {{}, whole};
  return {whole.substr(0, cut), whole.substr(cut + 1)};
}

// What a parse error means to the user, in their terms.
const char* meaning_of(XML_Error error) {
  switch (error) {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      return "the file ends in the middle of the document (cut short?)";
    case XML_ERROR_TAG_MISMATCH:
      return "an element is closed by the end tag of another: not well-formed XML";
    case XML_ERROR_UNDEFINED_ENTITY:
      return "an entity reference ('&name;') that XML does not define; write '&amp;' "
             "for '&'";
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_SYNTAX:
      return "not well-formed XML";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      return "text after the end of the document";
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
      return "an encoding that is not UTF-8, UTF-16, ISO-8859-1 or US-ASCII, or bytes "
             "that are not in the encoding declared";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      return "an element gives one attribute twice";
    case XML_ERROR_UNBOUND_PREFIX:
      return "a namespace prefix that is not declared";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
      return "entities that expand beyond any sound size";
    default:
      return "not well-formed XML";
  }
}

}  // namespace

XmlReader::XmlReader(std::FILE* in, InputPlace place)
    : parser_(XML_ParserCreateNS("UTF-8", kNamespaceSeparator)), in_(in), place_(place) {
  // Without a parser the state is failed from the start, so parse() returns at once and
  // refuse_at() never hands expat a null parser.
  if (parser_ == nullptr) {
    state_ = State::failed;
    std::fprintf(place_.messages, "gcnav: %s: cannot read XML: out of memory\n",
                 place_.input_name);
    return;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, on_start, on_end);
  XML_SetCharacterDataHandler(parser_, on_text);
  XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
  XML_SetEntityDeclHandler(parser_, on_entity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader() {
  if (parser_ != nullptr) XML_ParserFree(parser_);
}

unsigned long XmlReader::line() const {
  return parser_ != nullptr ? XML_GetCurrentLineNumber(parser_) : 0;
}

void XmlReader::refuse_at(unsigned long line, std::string_view what) {
  // Only the first refusal is printed. Expat may still make a callback or two after being stopped,
  // and those must not add a second message.
  if (state_ == State::failed) return;
  state_ = State::failed;
  std::fprintf(place_.messages, "gcnav: %s:%lu: error: %.*s\n", place_.input_name, line,
               static_cast<int>(what.size()), what.data());
  XML_StopParser(parser_, XML_FALSE);
}

void XmlReader::refuse(std::string_view what) { refuse_at(line(), what); }

void XmlReader::pause() {
  // Expat treats a second resumable stop of a suspended parser as an error, so repeated requests
  // before the pause takes effect are dropped.
  if (state_ != State::reading || want_pause_) return;
  want_pause_ = true;
  XML_StopParser(parser_, XML_TRUE);
}

// Meant to be called from a start handler, where depth_ is that element's own. Text is then
// gathered until the end tag at the same depth, including the text of nested elements: started at
// depth 3, a child's end at depth 4 does not stop it.
void XmlReader::keep_text() {
  keeping_text_ = true;
  text_depth_ = depth_;
  text_.clear();
}

// Expat lists names and values in turn and closes the list with a null. A prefixed attribute
// arrives with its namespace URI in front, so a plain name matches only an unprefixed one.
const char* XmlReader::attribute(const char** attributes, std::string_view name) {
  for (const char** at = attributes; *at != nullptr; at += 2) {
    if (name == at[0]) return at[1];
  }
  return nullptr;
}

void XmlReader::on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<XmlReader*>(self);
  if (reader->state_ == State::failed) return;
  if (++reader->depth_ > kDeepestElement) {
    reader->refuse("elements nested more than 256 deep: no route file nests so");
    return;
  }
  if (reader->handler_ != nullptr) {
    reader->handler_->start(split_name(name), attributes, reader->depth_);
  }
}

void XmlReader::on_end(void* self, const XML_Char* name) {
  auto* reader = static_cast<XmlReader*>(self);
  if (reader->state_ == State::failed) return;
  // The handler runs before the text stops being kept and before the depth drops, so it sees the
  // complete text and the same depth its start call was given.
  if (reader->handler_ != nullptr) {
    reader->handler_->end(split_name(name), reader->depth_);
  }
  if (reader->keeping_text_ && reader->depth_ == reader->text_depth_) {
    reader->keeping_text_ = false;
  }
  --reader->depth_;
}

void XmlReader::on_text(void* self, const XML_Char* text, int length) {
  auto* reader = static_cast<XmlReader*>(self);
  if (!reader->keeping_text_ || length <= 0) return;
  // Once cut, the text keeps no more: a later piece would not join it.
  if (append_kept(&reader->text_,
                  std::string_view(text, static_cast<std::size_t>(length)))) {
    reader->keeping_text_ = false;
  }
}

void XmlReader::on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                           int) {
  static_cast<XmlReader*>(self)->refuse(
      "a document type declaration ('<!DOCTYPE'): route files have none, and gcnav "
      "reads no entities declared in one");
}

void XmlReader::on_entity(void* self, const XML_Char*, int, const XML_Char*, int,
                          const XML_Char*, const XML_Char*, const XML_Char*,
                          const XML_Char*) {
  static_cast<XmlReader*>(self)->refuse("an entity declaration: gcnav reads none");
}

void XmlReader::say_parse_error() {
  if (state_ == State::failed) return;
  const XML_Error error = XML_GetErrorCode(parser_);
  refuse(meaning_of(error));
}

// After a call into expat: whether to return, and what.
bool XmlReader::settled(XML_Status status, Progress* progress) {
  // Tested before the status, because a refusal also makes expat return an error, which would
  // otherwise be taken for a parse error.
  if (state_ == State::failed) {
    *progress = Progress::failed;
    return true;
  }
  if (status == XML_STATUS_ERROR) {
    say_parse_error();
    *progress = Progress::failed;
    return true;
  }
  if (status == XML_STATUS_SUSPENDED) {
    state_ = State::suspended;
    want_pause_ = false;
    *progress = Progress::paused;
    return true;
  }
  // The whole buffer is parsed.
  if (final_fed_) {
    // final_fed_ outlives a pause, so a resume that finishes the last buffer ends the document
    // here instead of reading the stream again.
    state_ = State::ended;
    *progress = Progress::ended;
    return true;
  }
  state_ = State::reading;
  if (want_pause_) {
    want_pause_ = false;
    *progress = Progress::paused;
    return true;
  }
  return false;
}

XmlReader::Progress XmlReader::parse() {
  Progress progress = Progress::failed;
  for (;;) {
    if (state_ == State::failed) return Progress::failed;
    if (state_ == State::ended) return Progress::ended;
    if (state_ == State::suspended) {
      // Set before resuming, since pause() ignores requests in any other state and the handler may
      // pause again during this very call.
      state_ = State::reading;
      if (settled(XML_ResumeParser(parser_), &progress)) return progress;
      continue;
    }
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(kXmlChunk));
    if (buffer == nullptr) {
      refuse("cannot read XML: out of memory");
      return Progress::failed;
    }
    const std::size_t got = std::fread(buffer, 1, kXmlChunk, in_);
    if (got < kXmlChunk && std::ferror(in_) != 0) {
      const int error = errno != 0 ? errno : EIO;
      state_ = State::failed;
      std::fprintf(place_.messages, "gcnav: cannot read input file '%s': %s\n",
                   place_.input_name, std::strerror(error));
      return Progress::failed;
    }
    // A short read without an error is the end of the input. When the length is an exact multiple
    // of the chunk, the next read gets 0 bytes and an empty final buffer closes the document.
    final_fed_ = got < kXmlChunk;
    if (settled(XML_ParseBuffer(parser_, static_cast<int>(got),
                                final_fed_ ? XML_TRUE : XML_FALSE),
                &progress)) {
      return progress;
    }
    // A token that never ends would grow expat's buffer without bound.
    int offset = 0;
    int size = 0;
    // The size covers what expat still holds in its buffer, including a token not yet complete, so
    // one chunk is allowed on top of the limit.
    if (XML_GetInputContext(parser_, &offset, &size) != nullptr &&
        static_cast<std::size_t>(size) > kLongestToken + kXmlChunk) {
      refuse("a tag, comment or other piece of markup longer than 1 MiB");
      return Progress::failed;
    }
  }
}

// Accepts a finite number with blanks around it and leaves *value untouched on failure: " +5.5 "
// gives 5.5, while "1.5.2", "12 34" and "1e999" are refused.
bool read_decimal(std::string_view text, double* value) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes no leading plus, so it is removed here; without the check that follows,
  // "+-5" would be read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  // Only figures, one point, a sign and an exponent: no "inf", "nan" or hex.
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E')) {
      return false;
    }
  }
  double read = 0;
  const auto [end, failure] =
      std::from_chars(text.data(), text.data() + text.size(), read);
  if (failure != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(read)) {
    return false;
  }
  *value = read;
  return true;
}

// Returns true when the text had to be cut. With room for 5 bytes, "abcd" and a two-byte
// character, the byte at index 5 is a continuation, so the cut moves back to 4 and only "abcd" is
// added.
bool append_kept(std::string* kept, std::string_view text) {
  const std::size_t room = kLongestText - std::min(kept->size(), kLongestText);
  if (text.size() <= room) {
    kept->append(text);
    return false;
  }
  // Back to the start of a UTF-8 character.
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  kept->append(text.substr(0, cut));
  return true;
}

}  // namespace gcnav::route_input
