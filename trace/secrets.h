// What a trace must not show.
//
// A secret is replaced by a text of the same length, made of its checksum, before it is recorded:
// equal secrets stay equal, and a replay goes the same way with the replacement.
#ifndef TRACE_SECRETS_H_
#define TRACE_SECRETS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace trace {

// Which kinds of secret are kept all the same.
struct SecretsKept {
  bool url_credentials = false;  // user and password in URLs
  bool custom_data = false;      // of the page, and of the licence server
  bool licence_request = false;
  bool licence_answer = false;

  // Reads names joined by commas: "url-credentials,custom-data,licence-request,licence-answer".
  // Returns false for an unknown one, the others are read.
  static bool parse(std::string_view names, SecretsKept* kept);
  bool any() const { return url_credentials || custom_data || licence_request || licence_answer; }
};

// "secret-1a2b3c4d-secret-...", as long as `secret`; letters, digits and '-' only.
std::string replacementOf(std::string_view secret);

// Whether `text` is such a replacement.
bool isReplacement(std::string_view text);

// User and password of every "scheme://user:password@host" in `text`.
std::string withoutCredentials(std::string_view text);

// The content of every element CustomData, as markup.
std::string withoutCustomData(std::string_view text);

// All but the tags that the library looks for.
std::string withoutAnswer(std::string_view text);

// A line of a log: credentials, elements, and what follows "custom_data:".
std::string withoutSecrets(std::string_view line, const SecretsKept& kept);

}  // namespace trace

#endif  // TRACE_SECRETS_H_
