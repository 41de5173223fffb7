#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace morvin {

// A numbered failure as the BASIC runtime raised it, with the file it is about when there is
// one. Only ErrorHandler catches it; start-up failures before the handler is installed end the
// program.
class NumberedError : public std::runtime_error {
 public:
  explicit NumberedError(int number, std::string file = {})
      : std::runtime_error("error " + std::to_string(number)),
        number_(number),
        file_(std::move(file)) {}
  int number() const { return number_; }
  const std::string& file() const { return file_; }

 private:
  int number_;
  std::string file_;
};

[[noreturn]] inline void RaiseError(int number, std::string file = {}) {
  throw NumberedError(number, std::move(file));
}

// The error numbers the program raises.
namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DiskFull = 61;
inline constexpr int BadFileName = 64;
inline constexpr int PermissionDenied = 70;
inline constexpr int GifRawLimit = 253;
inline constexpr int GifDataLimit = 254;
inline constexpr int GifRawDataLimit = 255;
}  // namespace err

// A fixed table with declared bounds: an index outside them is error 9, as in BASIC.
template <typename T, std::size_t N>
class Table {
 public:
  T& operator[](long i) {
    if (i < 0 || static_cast<std::size_t>(i) >= N) RaiseError(err::SubscriptOutOfRange);
    return cells_[static_cast<std::size_t>(i)];
  }
  const T& operator[](long i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= N) RaiseError(err::SubscriptOutOfRange);
    return cells_[static_cast<std::size_t>(i)];
  }
  static constexpr std::size_t size() { return N; }
  void fill(const T& v) { cells_.fill(v); }
  std::array<T, N>& cells() { return cells_; }
  const std::array<T, N>& cells() const { return cells_; }

 private:
  std::array<T, N> cells_{};
};

}  // namespace morvin
