// Feeds any bytes to the JSON reader and to the text forms. An exception that escapes is a finding too.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <regex>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "service/configuration.hpp"

namespace tolvane::test {
namespace {

// Aborting is what makes the fuzzer record the input as a finding; an ordinary return would count
// as success.
void require(bool holds, std::string_view property) {
  if (holds) return;
  std::cerr << "Broken: " << property << '\n';
  std::abort();
}

/// Asks the C library, which shares nothing with the code under test. UTF-16 has no room for anything ill-formed.
bool isWellFormedUtf8(std::string text) {
  // Opened once and reused for later inputs. The explicit byte order keeps a byte order mark out
  // of the output, which would need room of its own.
  static auto* const converter = ::iconv_open("UTF-16LE", "UTF-8");
  // Two bytes per input byte are enough: sequences of one to three bytes become one unit of two
  // bytes, and four bytes become two units. So the output cannot run out of room, and the check
  // below accepts just the errors for invalid and for truncated input.
  std::string converted(2 * text.size(), '\0');
  char* in = text.data();
  char* out = converted.data();
  std::size_t inLeft = text.size();
  std::size_t outLeft = converted.size();
  const bool wellFormed = ::iconv(converter, &in, &inLeft, &out, &outLeft) == 0;
  require(wellFormed || errno == EILSEQ || errno == EINVAL, "the C library converts UTF-8");
  return wellFormed;
}

bool isStatedFailure(const Exception& failure) {
  // The whole text must match, for example "JsonParsingError: input(1, 4) Error: ] expected".
  // Lines count from 1, but a column may be 0, as it is for empty input.
  static const std::regex stated{
      R"(JsonParsingError: input\([1-9]\d*, \d+\) Error: )"
      R"((\{|\}|\]|:|EOF|string literal as key|nesting of at most 2000 levels) expected)"
      R"(|OverflowError: over- or underflow)"
      R"(|AssertionError: node\.kind == JObject )"
      R"(|Exception: RunRequest missing key (projectName|stepName|buildRef|workspaceDir|forceRebuild))"};
  return std::regex_match(failure.typeName() + ": " + failure.message(), stated);
}

void readAsDocument(std::string_view bytes) {
  json::Value document;
  try {
    // Assigned before the request is read, so a document that is no valid request still goes
    // through the round trip below.
    document = json::parse(bytes);
    std::ignore = parseRunRequest(bytes);
  } catch (const Exception& failure) {
    require(isStatedFailure(failure), "only the stated failures come out");
  }
  // Outside the `try`, because whatever the writer prints must parse again; a failure here escapes
  // as a finding.
  std::ignore = json::parse(json::pretty(document));
}

void writeAsField(std::string_view bytes) {
  const Text text{bytes};
  // The texts left out are written as null, so their keys are present and the loader does not
  // complain.
  const RunRequest request = parseRunRequest(toText(RunRequest{.buildRef = text}));
  const json::Value status = json::parse(toText(BuildStatus{.details = text}));
  if (isWellFormedUtf8(*text)) {
    require(request.buildRef == text && getIfExists(status, "details").asText() == text, "UTF-8 comes back unchanged");
  }
}

}  // namespace
}  // namespace tolvane::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes{reinterpret_cast<const char*>(data), size};
  tolvane::test::readAsDocument(bytes);
  tolvane::test::writeAsField(bytes);
  return 0;
}
