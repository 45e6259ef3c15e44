// The XML plumbing of the GPX and RTZ readers: expat, fed from the input in
// chunks, with the defences a file from anywhere needs.
//
// - No document type declaration is read at all: a route file has no use
//   for one, and refusing it at "<!DOCTYPE" refuses every entity declared
//   in it, so that neither an expansion ("billion laughs") nor an external
//   entity (SYSTEM "file:///etc/passwd") is ever expanded, read or fetched.
// - Elements nest at most kDeepestElement deep.
// - A single token (a start tag with its attributes, a comment) may hold
//   at most kLongestToken bytes: expat keeps a token whole in memory.
// - Text is kept only where a handler asks for it, and only kLongestText
//   bytes of it.
// So memory stays flat on any input. Every refusal is one message naming the
// file and the line where the parse stopped.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "read.h"

namespace gcnav::route_input {

constexpr int kDeepestElement = 256;
constexpr std::size_t kLongestToken = std::size_t{1} << 20;  // bytes
constexpr std::size_t kLongestText = 256;                    // bytes kept
constexpr std::size_t kXmlChunk = std::size_t{1} << 16;      // bytes read at a time

// An element's name split at the namespace separator expat is given.
struct XmlName {
  std::string_view space;  // the namespace URI, empty for none
  std::string_view local;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `depth` counts from 1 for the root element.
  virtual void start(const XmlName& name, const char** attributes, int depth) = 0;
  virtual void end(const XmlName& name, int depth) = 0;
};

class XmlReader {
 public:
  XmlReader(std::FILE* in, InputPlace place);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  void set_handler(XmlHandler* handler) { handler_ = handler; }

  enum class Progress { paused, ended, failed };
  // Parses until a handler pauses, the document ends or the parse fails
  // (said on standard error, once).
  Progress parse();

  // From a handler: parse() returns `paused` soon (events of the current
  // token may still come).
  void pause();
  // From a handler: refuse the file with one message at the current line.
  // `what` follows "error: ".
  void refuse(std::string_view what);
  void refuse_at(unsigned long line, std::string_view what);
  bool refused() const { return state_ == State::failed; }

  // From a handler: keep the text of the current element (up to
  // kLongestText bytes) until its end; text() then holds it.
  void keep_text();
  std::string_view text() const { return text_; }

  unsigned long line() const;
  const InputPlace& place() const { return place_; }

  // The value of an attribute without a namespace, or null.
  static const char* attribute(const char** attributes, std::string_view name);

 private:
  static void on_start(void* self, const XML_Char* name, const XML_Char** attributes);
  static void on_end(void* self, const XML_Char* name);
  static void on_text(void* self, const XML_Char* text, int length);
  static void on_doctype(void* self, const XML_Char* name, const XML_Char* system_id,
                         const XML_Char* public_id, int has_internal_subset);
  static void on_entity(void* self, const XML_Char* name, int is_parameter,
                        const XML_Char* value, int length, const XML_Char* base,
                        const XML_Char* system_id, const XML_Char* public_id,
                        const XML_Char* notation);
  bool settled(XML_Status status, Progress* progress);
  void say_parse_error();

  enum class State { reading, suspended, ended, failed };
  XML_Parser parser_;
  std::FILE* in_;
  InputPlace place_;
  XmlHandler* handler_ = nullptr;
  State state_ = State::reading;
  bool final_fed_ = false;
  bool want_pause_ = false;
  int depth_ = 0;
  bool keeping_text_ = false;
  int text_depth_ = 0;
  std::string text_;
};

// Reads a decimal number as XML writes one (xsd:decimal or xsd:double:
// an optional sign, digits with an optional point, an optional exponent),
// blanks around it allowed; false for anything else or a value that is not
// finite.
bool read_decimal(std::string_view text, double* value);

// Appends `text` to `kept` up to kLongestText bytes in all, cut on a UTF-8
// character boundary; true when it was cut.
bool append_kept(std::string* kept, std::string_view text);

}  // namespace gcnav::route_input
