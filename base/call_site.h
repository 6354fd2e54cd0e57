// Where in the sources a function was called from, for log lines that name their origin.
#ifndef BASE_CALL_SITE_H_
#define BASE_CALL_SITE_H_

namespace vexa {

// As the last parameter `CallSite site = CallSite::here()`, it is the place of the call: a piece of
// an operation writes its lines under that operation's name.
// Owns: nothing; the texts live as long as the program.
struct CallSite {
  const char* file;
  const char* function;
  int line;

  static constexpr CallSite here(const char* file = __builtin_FILE(),
                                 const char* function = __builtin_FUNCTION(),
                                 int line = __builtin_LINE()) {
    return {file, function, line};
  }
};

}  // namespace vexa

#endif  // BASE_CALL_SITE_H_
