// A library that has nothing of its own.
namespace {
[[maybe_unused]] void nothing() {}
}  // namespace
