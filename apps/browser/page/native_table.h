// The functions that a page's scripts find in C++, without the engine that calls them.
#ifndef APPS_BROWSER_PAGE_NATIVE_TABLE_H_
#define APPS_BROWSER_PAGE_NATIVE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace browser {

// The memory of a typed array or an ArrayBuffer of the page. Valid during the call only.
struct Bytes {
  uint8_t* data = nullptr;  // null for anything else, or nothing
  size_t size = 0;
};

// What a page passes to a native function. Valid during the call only; a value that is absent or of
// another type reads as NaN, 0, false, "" or no bytes.
class Arguments {
 public:
  virtual ~Arguments() = default;
  virtual double number(size_t index) const = 0;
  virtual bool flag(size_t index) const = 0;
  virtual std::string text(size_t index) const = 0;
  virtual Bytes bytes(size_t index) const = 0;

  // Truncated, and limited to the range of int; 0 for NaN.
  int integer(size_t index) const;
};

// What a native function returns: undefined, a boolean, a number or a text (UTF-8).
using Value = std::variant<std::monostate, bool, double, std::string>;

using NativeFunction = std::function<Value(const Arguments&)>;

// A property `name` of the object `native` that every script of page/js gets.
struct NativeRow {
  std::string name;
  NativeFunction function;
};

// The functions of one document. Each room adds its rows; a name stands once.
using NativeTable = std::vector<NativeRow>;

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_NATIVE_TABLE_H_
